/*
 * Checks the plane geometry and small raster helpers that map building uses, with inputs small
 * enough to work out by hand. The triangle tests pass a segment to be filled in and compare its
 * ends within a tolerance. The raster tests compare exact cells, pixels and sizes, including the
 * order in which a line visits its cells. Each test builds its own input, so they share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "AI/PathFinding/BitImage.h"
#include "AI/PathFinding/MapBuildGeometry.h"

namespace mapbuildgeometrytest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

void expectNear(const Vec3& got, const Vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Ends in either order.
void expectSegment(const MapSegment& s, const Vec3& a, const Vec3& b) {
    // The summed axis distance from s.a to a picks the pairing. If neither order fits, the
    // reversed pairing is compared and fails, so a wrong segment cannot slip through.
    const bool forward = std::fabs(s.a.x - a.x) + std::fabs(s.a.y - a.y) + std::fabs(s.a.z - a.z) < 1e-3f;
    expectNear(forward ? s.a : s.b, a);
    expectNear(forward ? s.b : s.a, b);
}

TEST(MapBuildGeometryTest, TrianglesAreSlicedByTheFirstTwoEdgesMeetingTheHeight) {
    const Vec3 a(0, 0, 0), b(4, 4, 0), c(0, 4, 4);
    MapSegment s;
    ASSERT_TRUE(sliceTriangle(a, b, c, 2.0f, s));
    // Edge a-b climbs from 0 to 4, so height 2 is halfway, at (2, 2, 0). Edge b-c is flat and is
    // passed over, which leaves c-a to give the second end.
    expectNear(s.a, Vec3(2, 2, 0));
    expectNear(s.b, Vec3(0, 2, 2));
    // At a corner's height the edges through it meet there.
    ASSERT_TRUE(sliceTriangle(a, b, c, 0.0f, s));
    expectNear(s.a, a);
    expectNear(s.b, a);
    EXPECT_FALSE(sliceTriangle(a, b, c, 4.5f, s));
    // A flat edge never meets the plane: a triangle lying in it gives nothing.
    EXPECT_FALSE(sliceTriangle(Vec3(0, 1, 0), Vec3(1, 1, 0), Vec3(0, 1, 1), 1.0f, s));
}

TEST(MapBuildGeometryTest, TwoTrianglesMeetAlongTheOverlapOfTheirSpans) {
    // A wall in the plane z = 0 from x 0 to 4, and a floor at y = 1 reaching from z -2 to 2 over x 1 to 3.
    const MapTriangle wall(Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(0, 4, 0));
    const MapTriangle floor(Vec3(1, 1, -2), Vec3(3, 1, -2), Vec3(1, 1, 2));
    MapSegment s;
    ASSERT_TRUE(intersectTriangles(wall, floor, s));
    // The floor spans x 1 to 3 at z 0 (its hypotenuse there is at x 2); the wall spans 0 to 3 at y 1.
    expectSegment(s, Vec3(1, 1, 0), Vec3(2, 1, 0));
    EXPECT_TRUE(intersectTriangles(floor, wall, s));
    expectSegment(s, Vec3(1, 1, 0), Vec3(2, 1, 0));

    const MapTriangle parallel(Vec3(0, 0, 1), Vec3(4, 0, 1), Vec3(0, 4, 1));
    EXPECT_FALSE(intersectTriangles(wall, parallel, s));
    // This plane does cross the wall's, but at y 1, z 0 the triangle spans x 6 to 7 and the wall 0
    // to 3, so the spans never overlap.
    const MapTriangle beside(Vec3(6, 1, -2), Vec3(8, 1, -2), Vec3(6, 1, 2));
    EXPECT_FALSE(intersectTriangles(wall, beside, s));
}

TEST(MapBuildGeometryTest, AHalvedImageKeepsEveryPixelItCovers) {
    BitImage image(5, 3);
    image.set(4, 2, true);
    image.set(1, 0, true);
    // Sizes round up, so 5 by 3 becomes 3 by 2. Pixel (4, 2) lands in (2, 1), a column and row
    // that rounding down would drop.
    const BitImage half = halveBitImage(image);
    ASSERT_EQ(half.width, 3u);
    ASSERT_EQ(half.height, 2u);
    std::vector<std::pair<uint32_t, uint32_t>> set;
    for (uint32_t j = 0; j < half.height; ++j)
        for (uint32_t i = 0; i < half.width; ++i)
            if (half.get(i, j)) set.emplace_back(i, j);
    EXPECT_EQ(set, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {2, 1}}));
    EXPECT_EQ(halveBitImage(BitImage(1, 1)).width, 1u);
}

TEST(MapBuildGeometryTest, LinesVisitEveryCellOnceFromTheStart) {
    const struct {
        int32_t x0, z0, x1, z1;
        std::vector<std::pair<int64_t, int64_t>> cells;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {2, 5, 2, 2, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
        {1, 1, 1, 1, {{1, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int64_t, int64_t>> visited;
        walkLine(c.x0, c.z0, c.x1, c.z1, [&](int64_t x, int64_t z) { visited.emplace_back(x, z); });
        EXPECT_EQ(visited, c.cells) << c.x0 << "," << c.z0 << " to " << c.x1 << "," << c.z1;
    }
}

TEST(MapBuildGeometryTest, ObjectImagesAreThePowerOfTwoAboveTheLargerExtent) {
    const struct {
        float x, z;
        uint32_t side;
    } cases[] = {{0.0f, 0.0f, 2}, {1.0f, 0.5f, 2}, {3.9f, 1.0f, 4}, {4.0f, 1.0f, 8}, {1.0f, 100.0f, 128},
                 {4095.0f, 1.0f, 4096}, {4096.0f, 1.0f, 0}, {1.0f, INFINITY, 0}};
    // The side must exceed the extent: 3.9 fits in 4, but 4.0 needs 8. The smallest side is 2, and
    // 0 reports an extent that would need more than 4096.
    for (const auto& c : cases) EXPECT_EQ(ObjectImage::sideFor(c.x, c.z), c.side) << c.x << " × " << c.z;

    ObjectImage image(4);
    // The ends lie outside the 4-pixel row, so only x 0 to 3 are drawn. The next line clears the
    // single pixel at x 2.
    image.drawLine(-2, 1, 5, 1, true);
    image.drawLine(2, 1, 2, 1, false);
    const std::vector<uint8_t> row1(image.getPixels().begin() + 4, image.getPixels().begin() + 8);
    EXPECT_EQ(row1, (std::vector<uint8_t>{127, 127, 0, 127}));
    EXPECT_EQ(image.getPixels()[0], 0);

    for (const char* name : {"a/b", "a\\b", "..", "x..y"}) EXPECT_FALSE(isPlainFileName(name)) << name;
    for (const char* name : {"crate", "tank.hull", "a b"}) EXPECT_TRUE(isPlainFileName(name)) << name;
}

}  // namespace
}  // namespace mapbuildgeometrytest
