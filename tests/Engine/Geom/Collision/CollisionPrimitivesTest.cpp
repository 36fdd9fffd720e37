#include "Engine/Geom/Collision/CollisionPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace collisionprimitivestest {
namespace {

using namespace kesk::orn2::geom;

using kesk::orn2::Vec3;

// The ground-plane triangle (x, z in [0, 1], x + z <= 1) unless a case brings its own.
constexpr Vec3 c_a(0, 0, 0), c_b(1, 0, 0), c_c(0, 0, 1);
const float c_steep = std::sqrt(1.0f - 0.7f * 0.7f);
const float c_level = std::sqrt(1.0f - 0.3f * 0.3f);

struct TriangleCase {
    const char* what;
    Vec3 a, b, c, n, start, end;
    bool ignoreFacing;
    bool hit;
    Vec3 point{};
    float endPlane = 0.0f;
    float travelDepth = 0.0f;
};

class SegmentTriangleTest : public ::testing::TestWithParam<TriangleCase> {};

TEST_P(SegmentTriangleTest, CrossesOnlyFromTheFrontInsideTheEdges) {
    const TriangleCase& t = GetParam();
    Vec3 point;
    float endPlane = 99.0f, travelDepth = 99.0f;
    ASSERT_EQ(segmentTriangleIntersect(t.a, t.b, t.c, t.n, t.start, t.end, point, endPlane, travelDepth,
                                       t.ignoreFacing),
              t.hit);
    if (!t.hit) return;
    EXPECT_NEAR(point.x, t.point.x, 1e-5f);
    EXPECT_NEAR(point.y, t.point.y, 1e-5f);
    EXPECT_NEAR(point.z, t.point.z, 1e-5f);
    EXPECT_NEAR(endPlane, t.endPlane, 1e-5f);
    EXPECT_NEAR(travelDepth, t.travelDepth, 1e-5f);
}

// The projection cases give a normal that does not match the vertices: the triangle is flat in the two axes that
// the wrong projection would keep, so only the right one finds the point inside.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentTriangleTest,
    ::testing::Values(
        TriangleCase{"throughFromAbove", c_a, c_b, c_c, {0, 1, 0}, {0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, false, true,
                     {0.2f, 0, 0.2f}, -1.0f, -1.0f},
        TriangleCase{"zeroLength", c_a, c_b, c_c, {0, 1, 0}, {0.2f, 0, 0.2f}, {0.2f, 0, 0.2f}, false, false},
        TriangleCase{"startOnPlane", c_a, c_b, c_c, {0, 1, 0}, {0.2f, 0, 0.2f}, {0.2f, -1, 0.2f}, false, false},
        TriangleCase{"endOnPlane", c_a, c_b, c_c, {0, 1, 0}, {0.2f, 1, 0.2f}, {0.2f, 0, 0.2f}, false, true,
                     {0.2f, 0, 0.2f}, 0.0f, 0.0f},
        TriangleCase{"endInFront", c_a, c_b, c_c, {0, 1, 0}, {0.2f, 2, 0.2f}, {0.2f, 1, 0.2f}, false, false},
        TriangleCase{"fromBehind", c_a, c_b, c_c, {0, 1, 0}, {0.2f, -1, 0.2f}, {0.2f, 1, 0.2f}, false, false},
        TriangleCase{"fromBehindIgnoringFacing", c_a, c_b, c_c, {0, 1, 0}, {0.2f, -1, 0.2f}, {0.2f, 1, 0.2f},
                     true, false},
        TriangleCase{"outsideTheEdges", c_a, c_b, c_c, {0, 1, 0}, {0.8f, 1, 0.8f}, {0.8f, -1, 0.8f}, false,
                     false},
        TriangleCase{"onAnEdge", c_a, c_b, c_c, {0, 1, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, false, true,
                     {0.5f, 0, 0}, -1.0f, -1.0f},
        TriangleCase{"onAVertex", c_a, c_b, c_c, {0, 1, 0}, {1, 1, 0}, {1, -3, 0}, false, true, {1, 0, 0}, -3.0f,
                     -3.0f},
        TriangleCase{"yAtThresholdUsesXZ", c_a, c_b, c_c, {0, 0.7f, c_steep}, {0.2f, 1, 0.2f}, {0.2f, -1, 0.2f},
                     false, true, {0.2f, -0.2f * c_steep / 0.7f, 0.2f}, -0.7f + 0.2f * c_steep,
                     -(1.0f - 0.2f * c_steep / 0.7f)},
        TriangleCase{"yBelowThresholdUsesXY", c_a, c_b, c_c, {0, std::nextafter(0.7f, 0.0f), c_steep},
                     {0.2f, 1, 0.2f}, {0.2f, -1, 0.2f}, false, false},
        TriangleCase{"zAtThresholdUsesYZ", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {c_level, 0, 0.3f}, {1, 0.2f, 0.2f},
                     {-1, 0.2f, 0.2f}, false, true, {-0.06f / c_level, 0.2f, 0.2f}, -c_level + 0.06f,
                     -(1.0f - 0.06f / c_level)},
        TriangleCase{"zAboveThresholdUsesXY", {0, 0, 0}, {0, 1, 0}, {0, 0, 1},
                     {c_level, 0, std::nextafter(0.3f, 1.0f)}, {1, 0.2f, 0.2f}, {-1, 0.2f, 0.2f}, false, false}),
    [](const ::testing::TestParamInfo<TriangleCase>& c) { return std::string(c.param.what); });

TEST(RayTriangleTest, GivesTheBarycentricWeightsAndTheParameterOnEitherSide) {
    float t = 0, u = 0, v = 0;
    const Vec3 down[2] = {{0.2f, 1, 0.3f}, {0, -1, 0}};
    ASSERT_TRUE(rayTriangleIntersect(c_a, c_b, c_c, down, t, u, v));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_FLOAT_EQ(u, 0.2f);
    EXPECT_FLOAT_EQ(v, 0.3f);

    // Behind the origin is still a hit, with a negative parameter.
    const Vec3 up[2] = {{0.2f, 1, 0.3f}, {0, 2, 0}};
    ASSERT_TRUE(rayTriangleIntersect(c_a, c_b, c_c, up, t, u, v));
    EXPECT_FLOAT_EQ(t, -0.5f);

    const Vec3 parallel[2] = {{0.2f, 1, 0.3f}, {1, 0, 0}};
    EXPECT_FALSE(rayTriangleIntersect(c_a, c_b, c_c, parallel, t, u, v));
    const Vec3 outside[2] = {{0.8f, 1, 0.8f}, {0, -1, 0}};
    EXPECT_FALSE(rayTriangleIntersect(c_a, c_b, c_c, outside, t, u, v));
}

// The collision code's cross product is the engine's: right-handed, zero for parallel vectors, antisymmetric.
TEST(CrossTest, IsRightHandedAndAntisymmetric) {
    EXPECT_EQ(cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), Vec3(0, 0, 1));
    const Vec3 a(1.5f, -2, 3), b(-4, 0.5f, 2);
    EXPECT_EQ(cross(a, a), Vec3(0, 0, 0));
    const Vec3 ab = cross(a, b), ba = cross(b, a);
    EXPECT_EQ(ab, Vec3(-ba.x, -ba.y, -ba.z));
}

TEST(SegmentSphereTest, AppendsTheCrossingsInsideTheSegment) {
    std::vector<float> out{-7.0f};
    segmentSphereIntersect({0, 0, 0}, 1.0f, {-2, 0, 0}, {2, 0, 0}, out);
    EXPECT_EQ(out, (std::vector<float>{-7.0f, 0.25f, 0.75f}));

    // Starting inside: the entry lies before the segment and is dropped.
    out.clear();
    segmentSphereIntersect({0, 0, 0}, 1.0f, {0, 0, 0}, {2, 0, 0}, out);
    EXPECT_EQ(out, (std::vector<float>{0.5f}));

    out.clear();
    segmentSphereIntersect({0, 5, 0}, 1.0f, {-2, 0, 0}, {2, 0, 0}, out);
    EXPECT_TRUE(out.empty());
}

TEST(PointSegmentTest, MeasuresToTheNearerEndOutsideTheSpan) {
    float s = 0;
    EXPECT_FLOAT_EQ(pointSegmentDistance({1, 2, 0}, {0, 0, 0}, {4, 0, 0}, s), 2.0f);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(pointSegmentDistance({-3, 4, 0}, {0, 0, 0}, {4, 0, 0}, s), 5.0f);
    EXPECT_FLOAT_EQ(s, -0.75f);
    EXPECT_FLOAT_EQ(pointSegmentDistance({7, 4, 0}, {0, 0, 0}, {4, 0, 0}, s), 5.0f);
    EXPECT_FLOAT_EQ(s, 1.75f);
}

TEST(SegmentSegmentTest, CrossingSkewAndParallelSegments) {
    float s = -1, t = -1, d = -1;
    // Skew: x axis at height 0 against a z-parallel segment at height 3 over x = 2.
    segmentSegmentDistance({0, 0, 0}, {4, 0, 0}, {2, 3, -1}, {2, 3, 1}, s, t, d);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(d, 3.0f);

    // The lines' crossing lies beyond the first segment: the parameters are reported as found, the distance
    // is taken at the clamped ends.
    segmentSegmentDistance({0, 0, 0}, {1, 0, 0}, {3, 0, -1}, {3, 0, 1}, s, t, d);
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(d, 2.0f);

    // Parallel and overlapping: the first end point that projects inside the other gives the distance, and the
    // parameters are left alone.
    s = t = -1;
    segmentSegmentDistance({0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {6, 1, 0}, s, t, d);
    EXPECT_FLOAT_EQ(d, 1.0f);
    EXPECT_EQ(s, -1.0f);
    EXPECT_EQ(t, -1.0f);
    // Parallel and apart along their line: the nearest pair of ends.
    segmentSegmentDistance({0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {5, 0, 0}, s, t, d);
    EXPECT_FLOAT_EQ(d, 3.0f);

    EXPECT_TRUE(capsulesOverlap({0, 0, 0}, {4, 0, 0}, {2, 3, -1}, {2, 3, 1}, 1.0f, 2.0f, s, t, d));
    EXPECT_FALSE(capsulesOverlap({0, 0, 0}, {4, 0, 0}, {2, 3, -1}, {2, 3, 1}, 1.0f, 1.9f, s, t, d));
}

}  // namespace
}  // namespace collisionprimitivestest
