#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::geom {

// What the skid-mark settings hand on to the geometry template of skid marks, which keeps them. The template
// class comes with the skid-mark geometry; until it is built nothing implements this, which changes nothing on
// the server, whose start-up never hands the settings a template. Its values at construction, which the
// settings report while no such template exists:
constexpr float c_skidMarkPatchSize = 0.5f;
constexpr uint32_t c_skidMarkNumPatches = 50;
constexpr bool c_skidMarkShowBump = true;
// Materials 0 to 31 have an extra width each.
constexpr int32_t c_skidMarkMaterials = 32;

class ISkidMarkTemplate : public IBase {
public:
    virtual void setPatchSize(float size) = 0;
    virtual float getPatchSize() const = 0;
    virtual void setNumPatches(uint32_t count) = 0;
    virtual uint32_t getNumPatches() const = 0;
    virtual void setShowBump(bool on) = 0;
    virtual bool getShowBump() const = 0;
    virtual void setTexture(const std::string& name) = 0;
    virtual void setBumpTexture(const std::string& name) = 0;
    virtual void setMaterialSkidMarkExtraWidth(int32_t material, float width) = 0;

protected:
    ~ISkidMarkTemplate() override = default;
};

}  // namespace kesk::orn2::geom
