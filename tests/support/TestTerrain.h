#pragma once
#include <cmath>
#include <cstdint>

#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/Terrain/ITerrain.h"

namespace testsupport {

// Flat ground whose height, normal, material, water and extent a test sets; until then it answers as the null
// terrain does (height 10, normal straight up, material 0, water at 70, no extent). It counts its height queries, and its collider
// tests the moving point's segment against the ground plane.
class TestTerrain : public kesk::orn2::geom::ITerrain, public kesk::orn2::geom::IVectorCollider {
public:
    using Vec3 = kesk::orn2::Vec3;
    using Mat4 = kesk::orn2::Mat4;

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::IID_IBase || iid == kesk::orn2::geom::IID_ITerrain)
            return kesk::orn2::interfaceOf<ITerrain>(this);
        if (iid == kesk::orn2::geom::IID_IVectorCollider && hasCollider)
            return kesk::orn2::interfaceOf<IVectorCollider>(this);
        return nullptr;
    }

    float getWorldSizeX() override { return worldSize; }
    float getWorldSizeZ() override { return worldSize; }
    void setDebugRLEenabled(bool) override {}
    bool getDebugRLEenabled() override { return false; }
    void setShadowAmbient(const Vec3&) override {}
    const Vec3& getShadowAmbient() override { return m_zero; }
    void setShadowBorderFadeTime(float) override {}
    float getShadowBorderFadeTime() override { return 0.0f; }
    void setShadowSamplingCullY(float) override {}
    float getShadowSamplingCullY() override { return 0.0f; }
    kesk::orn2::geom::TerrainWater* getWater() override { return nullptr; }
    void setShadowStaticObjectsCullBox(const Vec3&) override {}
    const Vec3& getShadowStaticObjectsCullBox() override { return m_zero; }
    float getShadowValue(const Vec3&) override { return 0.0f; }
    float getHeight(float, float) override {
        ++heightQueries;
        return height;
    }
    float getHeightAbove(const Vec3& p) override { return p.y - getHeight(p.x, p.z); }
    int getMaterial(float, float) override { return material; }
    Vec3& getNormal(float, float, Vec3& out) override {
        out = normal;
        return out;
    }
    float getHeightAndNormal(float x, float z, Vec3& out) override {
        ++vertexQueries;
        getNormal(x, z, out);
        return getHeight(x, z);
    }
    float getSlope(float, float) override { return 0.0f; }
    float getWaterHeight(float, float) override { return waterLevel; }
    void setWaterLevel(float level) override { waterLevel = level; }
    float getCellSize() override { return 0.0f; }
    float getTextureLodFactor() override { return 0.0f; }
    void setTextureLodFactor(float) override {}

    // A hit when the segment starts at or above the ground and ends below it.
    bool collide(bool, const Mat4&, const Vec3& start, const Vec3& movement, Vec3& outNormal, Vec3& outContact,
                 float& outApproach, float& outDepth, float& outTravelDepth, uint32_t* ioMaterial) override {
        ++colliderQueries;
        const float endY = start.y + movement.y;
        if (start.y < height || endY > height || movement.y == 0.0f) return false;
        const float f = (start.y - height) / (start.y - endY);
        outNormal = normal;
        outContact = Vec3(start.x + movement.x * f, height, start.z + movement.z * f);
        outApproach = movement.y;
        outDepth = endY - height;
        outTravelDepth = -(1.0f - f) * std::abs(movement.y);
        if (ioMaterial) *ioMaterial = static_cast<uint32_t>(material);
        return true;
    }

    float height = 10.0f;
    float worldSize = -1.0f;
    Vec3 normal{0.0f, 1.0f, 0.0f};
    int material = 0;
    float waterLevel = 70.0f;
    bool hasCollider = true;
    // Every height asked for, and those asked with the normal (one per tested vertex).
    int heightQueries = 0;
    int vertexQueries = 0;
    int colliderQueries = 0;

private:
    Vec3 m_zero;
};

}  // namespace testsupport
