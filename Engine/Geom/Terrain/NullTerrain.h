/*
 * Answers terrain queries from one flat plane and a few constants, so callers can ask about the
 * ground without a level loaded. The water level is the only state that can change; the other
 * setters discard their argument. Height queries and the collision test share one ground height,
 * so they agree.
 */
#pragma once
#include <cstdint>

#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/Terrain/ITerrain.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_NullTerrain = 0x173BE5FF;
inline constexpr const char* c_nullTerrainClassName = "kesk.orn2.geom.Terrain.Null";

// Flat ground at height 10 with no extent and no material, and water at its water level (70 until set), so with
// the default level the whole null world lies under water.
class NullTerrain : public ITerrain, public IVectorCollider {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr float c_groundHeight = 10.0f;

    IBase* queryInterface(uint32_t interfaceId) override;

    // No extent: a range test of the form 0 <= x <= size accepts no position.
    float getWorldSizeX() override { return -1.0f; }
    float getWorldSizeZ() override { return -1.0f; }
    void setDebugRLEenabled(bool) override {}
    bool getDebugRLEenabled() override { return false; }
    void setShadowAmbient(const Vec3&) override {}
    const Vec3& getShadowAmbient() override { return m_zero; }
    void setShadowBorderFadeTime(float) override {}
    float getShadowBorderFadeTime() override { return 0.0f; }
    void setShadowSamplingCullY(float) override {}
    float getShadowSamplingCullY() override { return 0.0f; }
    // Null although getWaterHeight() still answers a level, so a null here does not mean a dry
    // world.
    TerrainWater* getWater() override { return nullptr; }
    void setShadowStaticObjectsCullBox(const Vec3&) override {}
    const Vec3& getShadowStaticObjectsCullBox() override { return m_zero; }
    float getShadowValue(const Vec3&) override { return 0.0f; }
    float getHeight(float, float) override { return c_groundHeight; }
    // Negative under the ground: a point at y 4 answers -6.
    float getHeightAbove(const Vec3& p) override { return p.y - c_groundHeight; }
    int getMaterial(float, float) override { return 0; }
    Vec3& getNormal(float, float, Vec3& out) override {
        out = Vec3(0.0f, 1.0f, 0.0f);
        return out;
    }
    float getHeightAndNormal(float x, float z, Vec3& out) override {
        getNormal(x, z, out);
        return c_groundHeight;
    }
    float getSlope(float, float) override { return 0.0f; }
    float getWaterHeight(float, float) override { return m_waterLevel; }
    void setWaterLevel(float level) override { m_waterLevel = level; }
    // There are no cells, so a caller must not divide by this.
    float getCellSize() override { return 0.0f; }
    float getTextureLodFactor() override { return 0.0f; }
    void setTextureLodFactor(float) override {}

    // Tests the start point of the movement, not its end.
    bool collide(bool ignoreFacing, const Mat4& transform, const Vec3& start, const Vec3& movement, Vec3& outNormal,
                 Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                 uint32_t* ioMaterial) override;

protected:
    ~NullTerrain() override = default;

private:
    float m_waterLevel = 70.0f;
    // Backs the getters that return a reference; a temporary would be gone before the caller could
    // read it.
    Vec3 m_zero;
};

}  // namespace kesk::orn2::geom
