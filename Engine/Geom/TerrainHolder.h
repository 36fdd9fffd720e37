#pragma once
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

// What the world reads of the terrain when it samples the ground under static objects.
class ITerrainHolder {
public:
    virtual ~ITerrainHolder() = default;
    // The largest object box that is still given a ground sample ("Terrain.shadowStaticObjectsCullBox").
    virtual const Vec3& getShadowSamplingBox() = 0;
    virtual float getSampleValue(const Vec3& position) = 0;
    virtual float getWaterHeight(float, float) { return -1.0e30f; }
    virtual float getHeightAndNormal(float, float, Vec3& normal) { return normal = Vec3(0, 1, 0), -1.0e30f; }
};

// Null while no terrain exists.
inline ITerrainHolder* terrain = nullptr;

}  // namespace kesk::orn2::geom
