#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ITerrain = 0x5FC276FE;

// The level's water: a flat surface at one height everywhere.
struct TerrainWater {
    float level = 0.0f;
    float waveHeight = 0.0f;
};

// The world's ground, in world coordinates with y up. Queries never fail: a terrain answers every position by its
// own rules.
class ITerrain : public IBase {
public:
    virtual float getWorldSizeX() = 0;
    virtual float getWorldSizeZ() = 0;
    virtual void setDebugRLEenabled(bool enabled) = 0;
    virtual bool getDebugRLEenabled() = 0;
    virtual void setShadowAmbient(const Vec3& value) = 0;
    virtual const Vec3& getShadowAmbient() = 0;
    virtual void setShadowBorderFadeTime(float value) = 0;
    virtual float getShadowBorderFadeTime() = 0;
    virtual void setShadowSamplingCullY(float value) = 0;
    virtual float getShadowSamplingCullY() = 0;
    // Null when the terrain has no water of its own.
    virtual TerrainWater* getWater() = 0;
    virtual void setShadowStaticObjectsCullBox(const Vec3& value) = 0;
    // The largest object box that is still given a ground light sample.
    virtual const Vec3& getShadowStaticObjectsCullBox() = 0;
    virtual float getShadowValue(const Vec3& position) = 0;
    virtual float getHeight(float x, float z) = 0;
    virtual float getHeightAbove(const Vec3& p) = 0;
    // 0 where there is no material.
    virtual int getMaterial(float x, float z) = 0;
    virtual Vec3& getNormal(float x, float z, Vec3& out) = 0;
    virtual float getHeightAndNormal(float x, float z, Vec3& out) = 0;
    // Radians between the ground normal and the vertical.
    virtual float getSlope(float x, float z) = 0;
    virtual float getWaterHeight(float x, float z) = 0;
    virtual void setWaterLevel(float level) = 0;
    virtual float getCellSize() = 0;
    virtual float getTextureLodFactor() = 0;
    virtual void setTextureLodFactor(float value) = 0;

protected:
    ~ITerrain() override = default;
};

}  // namespace kesk::orn2::geom
