#include "Engine/Geom/Terrain/TerrainMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Geom/Collision/CollisionPrimitives.h"
#include "Engine/Geom/Terrain/PatchTerrain.h"
#include "TerrainFixture.h"

namespace terrainmathtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

void expectVec(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vec3 unit(Vec3 v) {
    v.normalize();
    return v;
}

class TerrainNormalsTest : public terraintest::TerrainFixture {
protected:
    // An 8 x 8 map over a world of 32 (cell size 4) where one height unit is one world unit.
    RefPtr<PatchTerrain> load(const std::vector<uint16_t>& samples) {
        writeMap("map", samples);
        m_template = makeTemplate("map", 32.0f, 256.0f);
        RefPtr<PatchTerrain> ground = createTerrain(*m_template);
        EXPECT_TRUE(ground);
        return ground;
    }
    static std::vector<uint16_t> flat() { return std::vector<uint16_t>(64, 100); }
    // Flat but for sample (4, 4) raised by 40.
    static std::vector<uint16_t> bump() {
        std::vector<uint16_t> samples = flat();
        samples[4 * 8 + 4] = 140;
        return samples;
    }
    RefPtr<PatchTerrainTemplate> m_template;
};

TEST_F(TerrainNormalsTest, SmoothedNormalsAverageTheNeighbourhood) {
    RefPtr<PatchTerrain> level = load(flat());
    ASSERT_TRUE(level);
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {3, 5}, {7, 7}, {-1, 9}}) {
        expectVec(level->getVertexNormal(i, j), {0, 1, 0});
        expectVec(level->getSmoothedVertexNormal(i, j), {0, 1, 0});
    }

    // A slope of 5 height units a cell of 4 along x: all nine neighbours share the plane's normal, and so does
    // their average once it is scaled back to unit length.
    std::vector<uint16_t> slope(64);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) slope[static_cast<size_t>(j * 8 + i)] = static_cast<uint16_t>(10 + 5 * i);
    RefPtr<PatchTerrain> sloped = load(slope);
    ASSERT_TRUE(sloped);
    const Vec3 plane = unit({-5, 4, 0});
    expectVec(sloped->getVertexNormal(3, 3), plane);
    expectVec(sloped->getSmoothedVertexNormal(3, 3), plane);

    // Two samples from the bump the sample's own triangle is flat, but its neighbours lean away from the bump.
    RefPtr<PatchTerrain> bumped = load(bump());
    ASSERT_TRUE(bumped);
    expectVec(bumped->getVertexNormal(2, 4), {0, 1, 0});
    const Vec3 smoothed = bumped->getSmoothedVertexNormal(2, 4);
    EXPECT_LT(smoothed.x, -0.01f);
    EXPECT_NEAR(length(smoothed), 1.0f, 1e-5f);
    expectVec(bumped->getVertexNormal(4, 2), {0, 1, 0});
    EXPECT_LT(bumped->getSmoothedVertexNormal(4, 2).z, -0.01f);
}

// The vertex normal of a sample is the ground normal a query exactly there answers.
TEST_F(TerrainNormalsTest, VertexNormalsAreTheGroundNormalAtTheSample) {
    RefPtr<PatchTerrain> ground = load(bump());
    ASSERT_TRUE(ground);
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{4, 4}, {3, 4}, {4, 3}, {3, 3}, {5, 5}, {4, 5}}) {
        Vec3 n;
        ground->getNormal(4.0f * static_cast<float>(i), 4.0f * static_cast<float>(j), n);
        expectVec(ground->getVertexNormal(i, j), n, 0.0f);
    }
}

// The blend is off unless asked for, so every normal is the flat triangle's; on, normals run smoothly from one
// corner's vertex normal to the next.
TEST_F(TerrainNormalsTest, TheNormalBlendIsOffUnlessTurnedOn) {
    RefPtr<PatchTerrain> ground = load(bump());
    ASSERT_TRUE(ground);
    EXPECT_FALSE(ground->getBlendVertexNormals());
    Vec3 triangle;
    ground->getNormal(13.0f, 14.0f, triangle);
    const float slope = ground->getSlope(13.0f, 14.0f);

    ground->setBlendVertexNormals(true);
    Vec3 atSample;
    expectVec(ground->getNormal(16.0f, 12.0f, atSample), ground->getVertexNormal(4, 3));
    // Half way along a cell's edge: the two corners' vertex normals in equal parts.
    Vec3 halfway;
    ground->getNormal(14.0f, 16.0f, halfway);
    expectVec(halfway, unit(add(ground->getVertexNormal(3, 4), ground->getVertexNormal(4, 4))));
    Vec3 blended;
    ground->getNormal(13.0f, 14.0f, blended);
    EXPECT_GT(std::fabs(blended.x - triangle.x) + std::fabs(blended.z - triangle.z), 1e-3f);
    EXPECT_NEAR(ground->getSlope(13.0f, 14.0f), std::acos(blended.y), 1e-5f);

    ground->setBlendVertexNormals(false);
    Vec3 again;
    expectVec(ground->getNormal(13.0f, 14.0f, again), triangle, 0.0f);
    EXPECT_EQ(ground->getSlope(13.0f, 14.0f), slope);
}

// The terrain's form of the test answers as the collision code's on the same triangles and rays.
TEST(TerrainMathTest, RayTriangleAgreesWithTheCollisionTest) {
    struct Case {
        const char* what;
        Vec3 a, b, c, origin, direction;
        bool hit;
    };
    const Case cases[] = {
        {"downOntoAGroundTriangle", {0, 0, 0}, {4, 0, 0}, {0, 1, 4}, {1, 10, 1}, {0, -1, 0}, true},
        {"fromBelowTheOtherWay", {0, 0, 0}, {4, 0, 0}, {0, 1, 4}, {1, -10, 1}, {0, 1, 0}, true},
        {"behindTheOrigin", {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {1, -3, 1}, {0, -2, 0}, true},
        {"slanted", {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, {-5, 1, 1}, {3, 0.2f, 0.1f}, true},
        {"outsideTheFarEdge", {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {3, 10, 3}, {0, -1, 0}, false},
        {"besideTheFirstCorner", {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {-0.5f, 10, 1}, {0, -1, 0}, false},
        {"parallel", {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {1, 1, 1}, {1, 0, 0.3f}, false},
        {"grazingWithinTheDeterminantLimit", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.2f, 1, 0.2f}, {0, -5e-6f, 1}, false},
        // Straight through its middle, but the triangle is so small that the determinant stays within the limit.
        {"tinyTriangle", {0, 0, 0}, {1e-3f, 0, 0}, {0, 0, 1e-3f}, {2e-4f, 1, 2e-4f}, {0, -1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 ray[2] = {c.origin, c.direction};
        float t = 0.0f, u = 0.0f, v = 0.0f, mine = 0.0f;
        ASSERT_EQ(rayTriangleIntersect(c.a, c.b, c.c, ray, t, u, v), c.hit);
        ASSERT_EQ(rayHitsTriangle(c.origin, c.direction, c.a, c.b, c.c, mine), c.hit);
        if (c.hit) {
            EXPECT_NEAR(mine, t, 1e-5f * std::fabs(t) + 1e-6f);
        }
    }

    // A sweep of rays through a few triangles, well away from their edges where rounding may decide.
    uint32_t state = 7;
    const auto next = [&](float low, float high) {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        const Vec3 a(next(-2, 2), next(-2, 2), next(-2, 2));
        const Vec3 b(next(-2, 2), next(-2, 2), next(-2, 2));
        const Vec3 c(next(-2, 2), next(-2, 2), next(-2, 2));
        const Vec3 origin(next(-5, 5), next(-5, 5), next(-5, 5));
        // Every other ray is aimed at a point of the triangle (or just beside it).
        const float wb = next(-0.2f, 1), wc = next(-0.2f, 1);
        const Vec3 target = add(a, add(scale(sub(b, a), wb), scale(sub(c, a), wc)));
        const Vec3 direction = i % 2 ? sub(target, origin) : Vec3(next(-1, 1), next(-1, 1), next(-1, 1));
        const Vec3 ray[2] = {origin, direction};
        float t = 0.0f, u = 0.0f, v = 0.0f, mine = 0.0f;
        const bool theirs = rayTriangleIntersect(a, b, c, ray, t, u, v);
        const bool ours = rayHitsTriangle(origin, direction, a, b, c, mine);
        if (theirs && (u < 1e-3f || v < 1e-3f || u + v > 1.0f - 1e-3f)) continue;
        ASSERT_EQ(ours, theirs) << i;
        if (theirs) {
            ++hits;
            EXPECT_NEAR(mine, t, 1e-4f * std::fabs(t) + 1e-5f) << i;
        }
    }
    EXPECT_GT(hits, 50);
}

TEST(TerrainMathTest, PowersOfTwoAndBitLengths) {
    struct Case {
        uint32_t v;
        bool power;
        int bits;
    };
    const Case cases[] = {
        {0, true, 0},           {1, true, 1},           {2, true, 2},  {3, false, 2},          {1024, true, 11},
        {1000, false, 10},      {0x80000000u, true, 32}, {0x80000001u, false, 32}, {0xFFFFFFFFu, false, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPowerOfTwo(c.v), c.power) << c.v;
        EXPECT_EQ(bitLength(c.v), c.bits) << c.v;
    }
}

TEST(TerrainMathTest, WaveHeightFollowsThePhase) {
    TerrainWater water;
    water.level = 12.0f;
    water.waveHeight = 2.0f;
    struct Case {
        float phase, height;
    };
    const Case cases[] = {
        {0.0f, 0.0f},
        {0.25f, 2.0f},
        {0.5f, 0.0f},
        {0.75f, -2.0f},
        {-0.25f, -2.0f},
        // Far phases are held at an argument of 1000 (or -1000).
        {1.0e6f, 2.0f * std::sin(1000.0f)},
        {-3.0e5f, -2.0f * std::sin(1000.0f)},
    };
    for (const Case& c : cases) EXPECT_NEAR(getWaveHeightAt(water, c.phase), c.height, 1e-5f) << c.phase;
    // The template gives every terrain a wave height of 0.
    water.waveHeight = 0.0f;
    EXPECT_EQ(getWaveHeightAt(water, 0.25f), 0.0f);
}

}  // namespace
}  // namespace terrainmathtest
