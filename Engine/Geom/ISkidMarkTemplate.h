#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IGeometryTemplate.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ISkidMarkTemplate = 0xAD3366FC;
constexpr uint32_t IID_ISkidMark = 0x047F7400;

// A skid-mark template's values at construction, which the skid-mark settings report while they hold none:
constexpr float c_skidMarkPatchSize = 0.5f;
constexpr uint32_t c_skidMarkNumPatches = 50;
constexpr bool c_skidMarkShowBump = true;
// The ground materials 0 to 31 have a look each.
constexpr int32_t c_skidMarkMaterials = 32;

// The look of all the skid marks wheels leave and the ring of strips they use in turn. Material setters ignore a
// material outside 0 to 31.
class ISkidMarkTemplate : public IGeometryTemplate {
public:
    virtual void setTexture(const std::string& name) = 0;
    virtual void setBumpTexture(const std::string& name) = 0;
    // The shortest segment a mark commits.
    virtual void setPatchSize(float size) = 0;
    virtual float getPatchSize() const = 0;
    // The most segments one strip holds.
    virtual void setNumPatches(uint32_t count) = 0;
    virtual uint32_t getNumPatches() const = 0;
    virtual void setShowBump(bool on) = 0;
    virtual bool getShowBump() const = 0;
    virtual void setMaterialSkidMarkExtraWidth(int32_t material, float width) = 0;
    virtual void setMaterialMaxAlpha(int32_t material, float alpha) = 0;
    virtual void setExtraFactor(float factor) = 0;
    virtual float getExtraFactor() const = 0;
    virtual void setMaterialColor(int32_t material, const Vec3& color) = 0;
    // Null for a material outside the table.
    virtual const Vec3* getMaterialColor(int32_t material) const = 0;
    // The ring holds this many strips, all emptied.
    virtual void setNumSkidMarks(uint32_t count) = 0;
    virtual uint32_t getNumSkidMarks() const = 0;

protected:
    ~ISkidMarkTemplate() override = default;
};

// One mark: the chain of vertex pairs a wheel's two edges leave on the ground.
class ISkidMark : public IGeometry {
public:
    // The first pair, at the wheel's left and right edge relative to the origin.
    virtual void startMark(const Vec3& origin, const Vec3& left, const Vec3& right, uint32_t material, float alpha) = 0;
    // The next pair, committed once it has moved a patch from the last committed one (or when alpha is 0);
    // false when the strip is full (or no longer this mark's), and the owner starts a new mark.
    virtual bool continueMark(const Vec3& origin, const Vec3& left, const Vec3& right, uint32_t material,
                              float alpha) = 0;
    virtual void setExtraFactor(float factor) = 0;
    virtual float getExtraFactor() const = 0;

protected:
    ~ISkidMark() override = default;
};

}  // namespace kesk::orn2::geom
