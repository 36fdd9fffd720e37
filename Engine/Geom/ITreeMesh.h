#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IGeometryTemplate.h"
#include "Engine/Geom/UnsignedVectors.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ITreeMeshTemplate = 0xE1E1E7FB;
constexpr uint32_t IID_ITreeMesh = 0xA5C048FC;

using BillboardResolution = BaseVector3<uint32_t>;

// The template of trees: the ".tm" file it reads on first use and the drawing and sway settings the tree
// commands set. Nothing on the server draws a tree, so most settings are only kept and answered.
class ITreeMeshTemplate : public IGeometryTemplate {
public:
    // The file name without folder and extension.
    virtual void setFile(const std::string& file) = 0;
    virtual const std::string& getFile() = 0;
    virtual void setAlphaTestDistance(float distance) = 0;
    virtual float getAlphaTestDistance() = 0;
    virtual void setBillboard(bool on) = 0;
    virtual bool getBillboard() = 0;
    virtual void setBillboardResolution(const BillboardResolution& resolution) = 0;
    virtual const BillboardResolution& getBillboardResolution() = 0;
    virtual void setBillboardDistance(float distance) = 0;
    virtual float getBillboardDistance() = 0;
    // The colour new trees start with.
    virtual void setColor(const Vec3& color) = 0;
    virtual const Vec3& getColor() = 0;
    virtual void setLightColor(const Vec3& color) = 0;
    virtual const Vec3& getLightColor() = 0;
    virtual void setShadowColor(const Vec3& color) = 0;
    virtual const Vec3& getShadowColor() = 0;
    virtual void setSpecularColor(const Vec3& color) = 0;
    virtual const Vec3& getSpecularColor() = 0;
    virtual void setSpecularPower(float power) = 0;
    virtual float getSpecularPower() = 0;
    virtual void setGradiantFactor(float factor) = 0;
    virtual float getGradiantFactor() = 0;
    // Drops what was read and reads the file again, whatever trees exist.
    virtual void reload() = 0;
    // The sway settings live in the template's sway template.
    virtual void setSwayDirection(const Vec2& direction) = 0;
    virtual const Vec2& getSwayDirection() = 0;
    virtual void setSwayWindFactor(float factor) = 0;
    virtual float getSwayWindFactor() = 0;
    virtual void setSwayRangeDegrees(float degrees) = 0;
    virtual float getSwayRangeDegrees() = 0;
    // Also draws the sway template's second frequency.
    virtual void setSwayPeriodSeconds(float period) = 0;
    virtual float getSwayPeriodSeconds() = 0;
    virtual void setSwayForceRangeDegrees(float degrees) = 0;
    virtual float getSwayForceRangeDegrees() = 0;
    virtual void setSwayForcePeriodSeconds(float period) = 0;
    virtual float getSwayForcePeriodSeconds() = 0;
    virtual void setSwayForceLengthSeconds(float length) = 0;
    virtual float getSwayForceLengthSeconds() = 0;
    // The template's own flag, not its sway template's.
    virtual void setSwayEnable(bool on) = 0;
    virtual bool getSwayEnable() = 0;
    virtual void setMergeable(bool on) = 0;
    virtual bool getMergeable() = 0;
    // Added to each tree's light colour.
    virtual void setShadowAmbient(const Vec3& ambient) = 0;
    virtual const Vec3& getShadowAmbient() = 0;

protected:
    ~ITreeMeshTemplate() override = default;
};

// One tree: its colour and the two sway operations of the drawing side, which do nothing on the server.
class ITreeMesh : public IGeometry {
public:
    virtual void setColor(const Vec3& color) = 0;
    virtual const Vec3& getColor() = 0;
    virtual void applySwayForce(float force) = 0;
    virtual void applySway(const Vec2& direction, float force) = 0;

protected:
    ~ITreeMesh() override = default;
};

}  // namespace kesk::orn2::geom
