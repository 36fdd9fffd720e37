/*
 * Checks the AI's sigmoid curve and the helpers that work on the ground plane. A table pins the
 * curve at chosen inputs, and a sweep then tests its order and symmetry between them. The helper
 * checks use heights unlike their z values, so mixing up the two axes fails.
 */
#include "AI/AIGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace aigeometrytest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

struct CurveCase {
    const char* name;
    // A tolerance of 0 demands the exact result, as for NaN, which must give 0.
    float x;
    float expected;
    float tolerance;
};

const CurveCase c_curve[] = {
    {"below the range", -3.0f, 0.0f, 0.0f},
    {"at the start", 0.0f, 0.0f, 0.0f},
    {"a tenth in", 0.1f, 0.017f, 0.001f},
    {"half way", 0.5f, 0.5f, 1e-6f},
    {"nine tenths in", 0.9f, 0.983f, 0.001f},
    {"at the end", 1.0f, 1.0f, 0.0f},
    {"past the range", 7.5f, 1.0f, 0.0f},
    {"not a number", std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f},
    {"endless", std::numeric_limits<float>::infinity(), 1.0f, 0.0f},
};

TEST(AIGeometryTest, TheCurveRunsFromZeroToOneThroughItsTunedPoints) {
    for (const CurveCase& c : c_curve) EXPECT_NEAR(sigmoidCurve(c.x), c.expected, c.tolerance) << c.name;
}

TEST(AIGeometryTest, TheCurveRisesSteadilyAndIsTheSameFromBothEnds) {
    float last = 0.0f;
    for (int32_t i = 0; i <= 1000; ++i) {
        const float x = float(i) / 1000.0f;
        const float y = sigmoidCurve(x);
        // Equal neighbours pass, so flat stretches are allowed but no drop is.
        EXPECT_GE(y, last) << "x " << x;
        EXPECT_NEAR(y + sigmoidCurve(1.0f - x), 1.0f, 1e-5f) << "x " << x;
        last = y;
    }
}

struct Cell {
    int32_t x, y, z;
};

TEST(AIGeometryTest, GroundPlaneHelpersUseXAndZ) {
    // 3 squared plus 4 squared is 25; the height gap of 150 would add 22,500.
    EXPECT_FLOAT_EQ(distanceSquaredXZ(Vec3(1, 100, 2), Vec3(4, -50, 6)), 25.0f) << "height plays no part";
    Vec2 flat;
    EXPECT_EQ(&toVec2XZ(Vec3(3, 9, -4), flat), &flat);
    EXPECT_EQ(flat, Vec2(3, -4));
    // Starting at height 1 shows that the helper writes the 0 itself.
    Vec3 lifted(1, 1, 1);
    toVec3XZ(Vec2(3, -4), lifted);
    EXPECT_EQ(lifted, Vec3(3, 0, -4));
    EXPECT_EQ(intToVec2XZ(Cell{7, 99, -2}), Vec2(7, -2));
    // Facing +z (forward (0, 1) on the plane) the right hand is +x.
    EXPECT_EQ(perpendicular2D(Vec2(0, 1)), Vec2(1, 0));
    EXPECT_EQ(perpendicular2D(Vec2(1, 0)), Vec2(0, -1));
}

}  // namespace
}  // namespace aigeometrytest
