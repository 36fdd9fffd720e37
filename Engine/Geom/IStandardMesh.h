#pragma once
#include <cstdint>

#include "Engine/Geom/IGeometry.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IStandardMesh = 0x282B76FF;

// A rigid mesh made from a mesh template: its whole opacity can be set (a fading wreck uses it) and its template
// read again.
class IStandardMesh : public IGeometry {
public:
    // Reads the template's mesh file again ("Object.geometry.reload").
    virtual void reload() = 0;
    virtual void setAlpha(uint8_t alpha) = 0;
    virtual uint8_t getAlpha() = 0;
    // Reloads the light map a renderer would draw with; nothing on the server has one.
    virtual void reloadLightmap() = 0;

protected:
    ~IStandardMesh() override = default;
};

}  // namespace kesk::orn2::geom
