#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

// Asked of a geometry component: what the terrain's shadow sampling reads and writes of it.
constexpr uint32_t IID_IGeometrySampling = 0x492FE0FF;

class IGeometrySampling : public IBase {
public:
    // Corners in the object's own coordinates.
    virtual void getBoundingBox(Vec3& min, Vec3& max) = 0;
    virtual void setTerrainSample(float value, float second) = 0;
};

}  // namespace kesk::orn2::geom
