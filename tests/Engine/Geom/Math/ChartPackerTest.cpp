#include "Engine/Geom/Math/ChartPacker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace chartpackertest {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::geom::Chart;
using kesk::orn2::geom::ChartCoordinates;
using kesk::orn2::geom::ChartPacker;
using kesk::orn2::geom::ChartTriangle;

// What a record holds before the packer writes it.
constexpr float c_unset = -7.0f;

std::vector<ChartCoordinates> unset(size_t count) {
    ChartCoordinates c;
    c.u0 = c.v0 = c.u1 = c.v1 = c.u2 = c.v2 = c_unset;
    return std::vector<ChartCoordinates>(count, c);
}

void expectCorners(const ChartCoordinates& c, std::vector<float> expected) {
    const float actual[] = {c.u0, c.v0, c.u1, c.v1, c.u2, c.v2};
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "coordinate " << i;
}

void expectUnset(const ChartCoordinates& c) {
    expectCorners(c, {c_unset, c_unset, c_unset, c_unset, c_unset, c_unset});
}

// A right triangle in the ground plane facing down, w along x and d along z from the corner.
ChartTriangle flat(float x, float z, float w, float d) { return {{x, 0, z}, {x + w, 0, z}, {x, 0, z + d}}; }

// At the first scale the triangle's long side spans all 8 cells, which the unused last column leaves no room for,
// so it is placed after one step, 7 by 4 cells at (0, 0).
TEST(ChartPackerTest, ASingleTriangleIsPlacedAfterOneStep) {
    ChartPacker packer;
    std::vector<ChartCoordinates> coordinates = unset(1);
    ASSERT_TRUE(packer.pack(8, {flat(0, 0, 2, 1)}, coordinates, 0));
    ASSERT_EQ(packer.getCharts().size(), 1u);
    const Chart& chart = packer.getCharts()[0];
    EXPECT_EQ(packer.getScaleSteps(), 1u);
    EXPECT_EQ(chart.projection, 4u);
    EXPECT_EQ(chart.cellW, 7u);
    EXPECT_EQ(chart.cellH, 4u);
    EXPECT_EQ(chart.cellX, 0u);
    EXPECT_EQ(chart.cellY, 0u);
    EXPECT_FALSE(chart.rotated);
    expectCorners(coordinates[0], {0, 0, 0.875f, 0, 0, 0.5f});
}

// Two halves of a unit square meet along its diagonal; the second one decides whether they make one chart.
TEST(ChartPackerTest, NeighboursFacingTheSameWayShareAChart) {
    const ChartTriangle first{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    struct Case {
        const char* what;
        ChartTriangle second;
        size_t charts;
    };
    const Case cases[] = {
        {"sameAxisAndSign", {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, 1},
        {"oppositeSign", {{1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, 2},
        {"otherAxis", {{1, 0, 0}, {0, 0, 1}, {0.5f, 5, 0.5f}}, 2},
        {"noSharedEdge", {{1, 0, 0}, {1, 0, 1}, {0, 0, 1.5f}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChartPacker packer;
        std::vector<ChartCoordinates> coordinates = unset(2);
        ASSERT_TRUE(packer.pack(8, {first, c.second}, coordinates, 0));
        EXPECT_EQ(packer.getCharts().size(), c.charts);
    }
    // One chart of the whole square: 8 cells at the first scale, 7 after the area pass.
    ChartPacker packer;
    std::vector<ChartCoordinates> coordinates = unset(2);
    ASSERT_TRUE(packer.pack(8, {first, cases[0].second}, coordinates, 0));
    expectCorners(coordinates[0], {0, 0, 0.875f, 0, 0, 0.875f});
    expectCorners(coordinates[1], {0.875f, 0, 0.875f, 0.875f, 0, 0.875f});
}

// Three triangles on one edge: the chart takes the larger of the two beyond it and only that one, and the charts
// come largest first, whatever order they were made in.
TEST(ChartPackerTest, AnEdgeAddsItsLargestCandidateOnly) {
    const std::vector<ChartTriangle> triangles{
        {{0, 0, 0}, {1, 0, 0}, {0, 0, -3}},  // the seed, facing up
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}},   // beyond its first edge, smaller
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 2}},   // beyond the same edge, larger
        {{10, 0, 10}, {10, 0, 16}, {10.2f, 0, 10}},  // a thin sliver of less area but the longest side
    };
    ChartPacker packer;
    std::vector<ChartCoordinates> coordinates = unset(triangles.size());
    ASSERT_TRUE(packer.pack(64, triangles, coordinates, 0));
    const std::vector<Chart>& charts = packer.getCharts();
    ASSERT_EQ(charts.size(), 3u);
    EXPECT_EQ(charts[0].triangles, (std::vector<uint16_t>{3}));
    EXPECT_FLOAT_EQ(charts[0].size, 6.0f);
    EXPECT_EQ(charts[1].triangles, (std::vector<uint16_t>{0, 2}));
    EXPECT_FLOAT_EQ(charts[1].size, 5.0f);
    EXPECT_EQ(charts[2].triangles, (std::vector<uint16_t>{1}));
    for (const Chart& c : charts) EXPECT_EQ(c.projection, 1u);
}

// Zero-area triangles are never charted and keep their records; a mesh of nothing else packs to nothing.
TEST(ChartPackerTest, ZeroAreaTrianglesKeepTheirCoordinates) {
    const ChartTriangle collinear{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    const ChartTriangle repeated{{3, 0, 0}, {3, 0, 0}, {4, 0, 1}};
    ChartPacker packer;
    std::vector<ChartCoordinates> coordinates = unset(3);
    ASSERT_TRUE(packer.pack(8, {collinear, flat(0, 0, 1, 1), repeated}, coordinates, 0));
    ASSERT_EQ(packer.getCharts().size(), 1u);
    expectUnset(coordinates[0]);
    expectCorners(coordinates[1], {0, 0, 0.875f, 0, 0, 0.875f});
    expectUnset(coordinates[2]);

    coordinates = unset(2);
    EXPECT_TRUE(packer.pack(8, {collinear, repeated}, coordinates, 0));
    EXPECT_TRUE(packer.getCharts().empty());
    expectUnset(coordinates[0]);
    expectUnset(coordinates[1]);
}

// The square chart fills the top rows; the tall one finds no column free enough but fits turned on its side
// below, so its U and V are exchanged.
TEST(ChartPackerTest, AChartThatOnlyFitsTurnedIsPlacedRotated) {
    ChartPacker packer;
    std::vector<ChartCoordinates> coordinates = unset(2);
    ASSERT_TRUE(packer.pack(10, {flat(0, 0, 1, 0.4f), flat(5, 5, 0.22f, 0.78f)}, coordinates, 0));
    const std::vector<Chart>& charts = packer.getCharts();
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_FALSE(charts[0].rotated);
    EXPECT_EQ(charts[0].cellW, 9u);
    EXPECT_EQ(charts[0].cellH, 4u);
    ASSERT_TRUE(charts[1].rotated);
    EXPECT_EQ(charts[1].cellW, 2u);
    EXPECT_EQ(charts[1].cellH, 7u);
    EXPECT_EQ(charts[1].cellX, 0u);
    EXPECT_EQ(charts[1].cellY, 4u);
    expectCorners(coordinates[1], {0, 0.4f, 0, 0.6f, 0.7f, 0.4f});
}

// A 3 x 3 grid has 2 x 2 usable cells: four charts fit at one cell each, a fifth makes the search give up.
TEST(ChartPackerTest, MoreChartsThanTheGridHoldsFail) {
    for (size_t count : {4u, 5u}) {
        SCOPED_TRACE(count);
        std::vector<ChartTriangle> triangles;
        for (size_t i = 0; i < count; ++i) triangles.push_back(flat(3.0f * static_cast<float>(i), 0, 1, 1));
        ChartPacker packer;
        std::vector<ChartCoordinates> coordinates = unset(count);
        EXPECT_EQ(packer.pack(3, triangles, coordinates, 0), count == 4);
        // Two steps bring the charts down to one cell; the third would take the scale to 0.
        EXPECT_EQ(packer.getScaleSteps(), count == 4 ? 2u : 3u);
        if (count == 4) {
            for (const Chart& c : packer.getCharts()) EXPECT_EQ(c.cellW * c.cellH, 1u);
        } else {
            for (const ChartCoordinates& c : coordinates) expectUnset(c);
        }
    }
}

TEST(ChartPackerTest, RefusesInputItCannotPack) {
    struct Case {
        const char* what;
        uint32_t n;
        size_t triangles, records;
    };
    const Case cases[] = {
        {"noGrid", 0, 1, 1},
        {"oneCell", 1, 1, 1},
        {"fewerRecords", 8, 2, 1},
        {"moreThan16BitIndexes", 8, 65537, 65537},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ChartTriangle> triangles(c.triangles, flat(0, 0, 1, 1));
        std::vector<ChartCoordinates> coordinates = unset(c.records);
        ChartPacker packer;
        EXPECT_FALSE(packer.pack(c.n, triangles, coordinates, 0));
        ASSERT_EQ(coordinates.size(), c.records);
        expectUnset(coordinates[0]);
    }
}

// A plane of 60 x 60 quads grows into one chart across thousands of edge steps and fills the usable grid.
TEST(ChartPackerTest, AConnectedPlaneIsOneChart) {
    std::vector<ChartTriangle> triangles;
    for (int i = 0; i < 60; ++i) {
        for (int j = 0; j < 60; ++j) {
            const float x = static_cast<float>(i), z = static_cast<float>(j);
            triangles.push_back({{x, 0, z}, {x + 1, 0, z}, {x, 0, z + 1}});
            triangles.push_back({{x + 1, 0, z}, {x + 1, 0, z + 1}, {x, 0, z + 1}});
        }
    }
    ChartPacker packer;
    std::vector<ChartCoordinates> coordinates = unset(triangles.size());
    ASSERT_TRUE(packer.pack(32, triangles, coordinates, 0));
    ASSERT_EQ(packer.getCharts().size(), 1u);
    EXPECT_EQ(packer.getCharts()[0].triangles.size(), triangles.size());
    EXPECT_EQ(packer.getCharts()[0].cellW, 31u);
    // The far corner of the plane lands on the edge of the used cells.
    const ChartCoordinates& last = coordinates.back();
    EXPECT_NEAR(last.u1, 31.0f / 32.0f, 1e-5f);
    EXPECT_NEAR(last.v1, 31.0f / 32.0f, 1e-5f);
}

}  // namespace
}  // namespace chartpackertest
