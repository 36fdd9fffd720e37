#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/AStarStrategicSearch.h"
#include "AI/PathFinding/StrategicMap.h"
#include "Engine/Core/RandomGenerator.h"
#include "SearchMapsFixture.h"
#include "support/RestoreGlobal.h"

// The strategic search over strategic maps built from small hand-drawn level maps of a 256 world: region points
// as nodes, links read from whichever of two cells keeps them, and the rectangle it is confined to.
namespace astarstrategicsearchtest {
namespace {

using kesk::orn2::globalRandom;
using kesk::orn2::RandomGenerator;
using kesk::vd::ai::AStarNode;
using kesk::vd::ai::AStarResource;
using kesk::vd::ai::AStarStrategicSearch;
using kesk::vd::ai::MapPos;
using kesk::vd::ai::StrategicMap;
using searchmapsfixture::SearchMaps;
using searchmapsfixture::text;

// The region points of a found path, start first, with their regions; empty when the search failed.
std::vector<MapPos> pathOf(AStarStrategicSearch& search, std::vector<MapPos>* visited = nullptr) {
    AStarResource engine;
    const bool found = engine.search(search);
    if (visited) {
        visited->resize(4096);
        visited->resize(size_t(engine.getVisitedNodes(visited->data(), 4096)));
    }
    if (!found) return {};
    std::vector<MapPos> points(256);
    points.resize(size_t(engine.getPath(points.data(), 256, nullptr)));
    return points;
}

class AStarStrategicSearchTest : public ::testing::Test {
protected:
    AStarStrategicSearch& setUp(const MapPos& start, const MapPos& goal, MapPos regionMin = {},
                                MapPos regionMax = {}) {
        search.setup(&maps.vehicle, start, goal, 0.01f, regionMin, regionMax);
        return search;
    }

    vdtest::RestoreGlobal<RandomGenerator> m_random{globalRandom};
    SearchMaps maps{0, 2, 8};
    AStarStrategicSearch search;
};

TEST_F(AStarStrategicSearchTest, AGoalInTheStartsRegionIsThatRegionsPoint) {
    maps.buildStrategicMap();
    EXPECT_EQ(text(pathOf(setUp(MapPos{10, 0, 10}, MapPos{50, 0, 60}))), "(34,0,34)");
}

// Each pair of neighbours keeps its link in the southern or western cell: a way east or north reads the cell's
// own bits, a way back west or south the neighbour's, so both directions of a link are usable.
TEST_F(AStarStrategicSearchTest, LinksAreUsedBothWays) {
    maps.buildStrategicMap();
    EXPECT_EQ(text(pathOf(setUp(MapPos{10, 0, 10}, MapPos{200, 0, 10}))),
              "(34,0,34)(98,0,34)(162,0,34)(226,0,34)");
    EXPECT_EQ(text(pathOf(setUp(MapPos{200, 0, 10}, MapPos{10, 0, 10}))),
              "(226,0,34)(162,0,34)(98,0,34)(34,0,34)");
    EXPECT_EQ(text(pathOf(setUp(MapPos{10, 0, 200}, MapPos{10, 0, 10}))),
              "(34,0,226)(34,0,162)(34,0,98)(34,0,34)");
}

// A rectangle that leaves out a cell makes every move into it impossible: it is never expanded, and a way that
// needs it is not found.
TEST_F(AStarStrategicSearchTest, ACellOutsideTheRectangleIsNeverEntered) {
    // A wall between the bottom row's second and third cells: the way east climbs into the row above.
    maps.blockRectangle(128, 0, 128, 63);
    maps.buildStrategicMap();
    const std::vector<MapPos> round = pathOf(setUp(MapPos{10, 0, 10}, MapPos{200, 0, 10}));
    ASSERT_EQ(round.size(), 6u) << text(round);
    EXPECT_EQ(round.front(), (MapPos{34, 0, 34}));
    EXPECT_EQ(round.back(), (MapPos{226, 0, 34}));

    struct Case {
        MapPos max;
        bool found;
    } const cases[] = {{{256, 0, 128}, true}, {{256, 0, 64}, false}, {{0, 0, 128}, true}};
    for (const Case& c : cases) {
        std::vector<MapPos> visited;
        const bool found = !pathOf(setUp(MapPos{10, 0, 10}, MapPos{200, 0, 10}, MapPos{}, c.max), &visited).empty();
        EXPECT_EQ(found, c.found) << c.max.z;
        // A failed search keeps no nodes to look at.
        EXPECT_EQ(visited.empty(), !c.found);
        for (const MapPos& p : visited) EXPECT_LT(p.z, c.max.z) << text(visited);
    }
}

// A neighbouring cell's four regions, each linked, are four neighbours, each with the cost of its own point.
TEST_F(AStarStrategicSearchTest, FourRegionsOfANeighbourAreFourNeighbours) {
    for (int32_t z : {80, 96, 112}) maps.blockRectangle(64, z, 127, z);
    StrategicMap& map = maps.buildStrategicMap();
    const auto* east = map.cellAtIndex(1, 1);
    ASSERT_EQ(StrategicMap::regionCount(*east), 4);
    setUp(MapPos{10, 0, 100}, MapPos{200, 0, 10});
    AStarNode current{};
    current.x = 34;
    current.z = 98;
    current.y = 0;
    std::vector<AStarNode> records(32);
    std::vector<AStarNode*> places;
    for (AStarNode& r : records) places.push_back(&r);
    std::vector<float> costs(32);
    const int32_t n = search.getNeighbours(current, places.data(), costs.data());
    std::vector<MapPos> eastward;
    std::vector<float> eastCosts;
    for (int32_t i = 0; i < n; ++i)
        if (records[size_t(i)].x >= 64 && records[size_t(i)].x < 128) {
            eastward.push_back({records[size_t(i)].x, records[size_t(i)].key, records[size_t(i)].z});
            eastCosts.push_back(costs[size_t(i)]);
        }
    std::vector<MapPos> expected;
    std::vector<float> expectedCosts;
    for (int32_t q = 0; q < 4; ++q) {
        const MapPos p = StrategicMap::regionPoint(MapPos{64, 0, 64}, *east, q);
        expected.push_back(p);
        expectedCosts.push_back(float(std::abs(p.x - 34) + std::abs(p.z - 98)));
    }
    EXPECT_EQ(text(eastward), text(expected));
    EXPECT_EQ(eastCosts, expectedCosts);
}

}  // namespace
}  // namespace astarstrategicsearchtest
