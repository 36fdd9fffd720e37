#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AI/PathFinding/AStarLocalSearch.h"
#include "AI/PathFinding/AStarResource.h"
#include "Engine/Core/RandomGenerator.h"
#include "SearchMapsFixture.h"
#include "support/RestoreGlobal.h"

// The local search over small hand-drawn level maps: which cells it steps to from a node and at what cost, where
// it ends, how it keeps out of circles and escapes one it starts in, and the free box about a point.
namespace astarlocalsearchtest {
namespace {

using kesk::orn2::globalRandom;
using kesk::orn2::RandomGenerator;
using kesk::vd::ai::AStarLocalSearch;
using kesk::vd::ai::AStarNode;
using kesk::vd::ai::AStarResource;
using kesk::vd::ai::GroundCircle;
using kesk::vd::ai::MapPos;
using searchmapsfixture::SearchMaps;

// A neighbour or a path point: where, and at which level.
struct Cell {
    int32_t x, z, level;
    friend bool operator==(const Cell&, const Cell&) = default;
};

std::string text(const std::vector<Cell>& cells) {
    std::ostringstream out;
    for (const Cell& c : cells) out << "(" << c.x << "," << c.z << " L" << c.level << ")";
    return out.str();
}

// The path of a search run to its end on the engine, start first; empty when it failed.
std::vector<Cell> pathOn(AStarResource& engine, AStarLocalSearch& search) {
    if (!engine.search(search)) return {};
    std::vector<MapPos> points(4096);
    std::vector<int32_t> keys(4096);
    const int32_t n = engine.getPath(points.data(), int32_t(points.size()), keys.data());
    std::vector<Cell> path;
    for (int32_t i = 0; i < n; ++i) path.push_back({points[size_t(i)].x, points[size_t(i)].z, keys[size_t(i)]});
    return path;
}

std::vector<Cell> pathOf(AStarLocalSearch& search) {
    AStarResource engine;
    return pathOn(engine, search);
}

// The neighbours of the search's start node, as the engine would ask for them after setting the two ends up.
struct Expanded {
    std::vector<Cell> cells;
    std::vector<float> costs;
    std::vector<int32_t> h;
};
Expanded expandStart(AStarLocalSearch& search) {
    AStarNode goal{}, start{};
    search.initGoal(goal);
    search.initStart(start);
    std::vector<AStarNode> records(256);
    std::vector<AStarNode*> places;
    for (AStarNode& r : records) places.push_back(&r);
    std::vector<float> costs(256);
    const int32_t n = search.getNeighbours(start, places.data(), costs.data());
    Expanded e;
    for (int32_t i = 0; i < n; ++i) {
        e.cells.push_back({records[size_t(i)].x, records[size_t(i)].z, records[size_t(i)].key});
        e.costs.push_back(costs[size_t(i)]);
        e.h.push_back(records[size_t(i)].h);
    }
    return e;
}

class AStarLocalSearchTest : public ::testing::Test {
protected:
    vdtest::RestoreGlobal<RandomGenerator> m_random{globalRandom};
};

// A start and a goal in one free cell above the first level: the start already stands for the goal's cell and is
// moved onto the goal itself.
TEST_F(AStarLocalSearchTest, AStartInTheGoalsFreeCellIsMovedOntoTheGoal) {
    SearchMaps maps(0, 3, 7);
    AStarLocalSearch search;
    search.setup(&maps.vehicle, MapPos{9, 0, 9}, MapPos{13, 0, 14}, 0.0f, -1.0f);
    EXPECT_EQ(text(pathOf(search)), text({{13, 14, 3}}));
}

// The four directions in order north, east, south, west: the coarsest cell beyond an ancestor's side the node
// lies on, else the cell of its own level, else the halves along a blocked side down to the first level. A
// candidate inside a circle ends the coarser tries at once.
TEST_F(AStarLocalSearchTest, NeighboursAreTheCoarsestFreeCellsOnEachSide) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> blocked;
        MapPos start;
        std::vector<GroundCircle> circles;
        std::vector<Cell> expected;
    } const cases[] = {
        {"a level-1 node on its ancestor's north and east sides",
         {{1, 1}},
         {3, 0, 3},
         {},
         {{2, 6, 2}, {6, 2, 2}, {3, 1, 1}, {1, 3, 1}}},
        {"halves along a blocked east side",
         {{4, 0}},
         {2, 0, 2},
         {},
         {{2, 6, 2}, {4, 1, 0}, {5, 3, 1}}},
        {"a level-0 node on two ancestors' east sides", {{2, 2}}, {3, 0, 3}, {}, {{2, 6, 2}, {6, 2, 2}, {3, 2, 0}, {2, 3, 0}}},
        {"the coarsest east cell inside a circle",
         {{2, 2}},
         {3, 0, 3},
         {{6.0f, 2.0f, 1.0f}},
         {{2, 6, 2}, {4, 3, 0}, {3, 2, 0}, {2, 3, 0}}},
    };
    for (const Case& c : cases) {
        SearchMaps maps(0, 2, 7);
        for (const auto& [x, z] : c.blocked) maps.block(x, z);
        AStarLocalSearch search;
        MapPos start = c.start;
        if (c.circles.empty()) search.setup(&maps.vehicle, start, MapPos{100, 0, 100}, 0.0f, -1.0f);
        else ASSERT_TRUE(search.setupAvoiding(&maps.vehicle, start, MapPos{100, 0, 100}, c.circles, 0.0f, 1.0f));
        EXPECT_EQ(text(expandStart(search).cells), text(c.expected)) << c.name;
    }
}

// A step costs (2^L + the level's extra cost) × 16 and 16 × (7 (1 - |n.y|)² + 3 × the climb); onto the halves of a
// blocked side the climb is counted from 0, so ground at 2.5 adds 48 × 2.5. The estimate is 16 × the distance.
TEST_F(AStarLocalSearchTest, StepsCostTheirLevelTheSlopeAndTheClimb) {
    SearchMaps maps(0, 2, 7);
    maps.terrain.height = 2.5f;
    maps.terrain.normal = kesk::orn2::Vec3(0.0f, 0.5f, 0.0f);
    maps.vehicle.setLocalLevelCost({0, 4, 0});
    maps.block(4, 0);
    AStarLocalSearch search;
    search.setup(&maps.vehicle, MapPos{2, 0, 2}, MapPos{30, 0, 30}, 0.0f, -1.0f);
    const Expanded e = expandStart(search);
    ASSERT_EQ(text(e.cells), text({{2, 6, 2}, {4, 1, 0}, {5, 3, 1}}));
    // 64 + 28; 16 + 28 + 120; 96 + 28 + 120.
    EXPECT_EQ(e.costs, (std::vector<float>{92.0f, 164.0f, 244.0f}));
    EXPECT_EQ(e.h, (std::vector<int32_t>{16 * 52, 16 * 55, 16 * 52}));
}

// The goal radius is how near the goal the path must end; with 0 it ends on the goal, by its cell or, at level 0,
// on it exactly.
TEST_F(AStarLocalSearchTest, TheGoalRadiusSetsHowNearThePathEnds) {
    struct Case {
        const char* name;
        bool goalAtLevel0;
        float radius;
    } const cases[] = {
        {"radius 0, the goal's level-2 cell", false, 0.0f},
        {"radius 0, the goal a level-0 cell", true, 0.0f},
        {"radius 4", false, 4.0f},
    };
    for (const Case& c : cases) {
        SearchMaps maps(0, 2, 7);
        if (c.goalAtLevel0) maps.block(41, 1);
        AStarLocalSearch search;
        search.setup(&maps.vehicle, MapPos{1, 0, 1}, MapPos{40, 0, 1}, c.radius, -1.0f);
        const std::vector<Cell> path = pathOf(search);
        ASSERT_FALSE(path.empty()) << c.name;
        const Cell& last = path.back();
        if (c.radius == 0.0f) {
            EXPECT_EQ(last.x, 40) << c.name << ": " << text(path);
            EXPECT_EQ(last.z, 1) << c.name << ": " << text(path);
        } else {
            const int32_t dx = std::abs(last.x - 40), dz = std::abs(last.z - 1);
            EXPECT_TRUE(dx <= 4 && dz <= 4 && dx + dz <= 5) << c.name << ": " << text(path);
            EXPECT_LT(last.x, 40) << c.name << ": it ends on the first node within the radius, " << text(path);
        }
    }
}

// Through the one gap of a wall: every point of the path is a free cell of its level, each step moves to a cell
// beside the one before, and the path passes the gap.
TEST_F(AStarLocalSearchTest, APathGoesThroughTheGapOnFreeCells) {
    SearchMaps maps(0, 3, 7);
    maps.blockRectangle(60, 0, 61, 99);
    maps.blockRectangle(60, 101, 61, 127);
    AStarLocalSearch search;
    search.setup(&maps.vehicle, MapPos{20, 0, 20}, MapPos{100, 0, 20}, 0.0f, -1.0f);
    const std::vector<Cell> path = pathOf(search);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), (Cell{100, 20, path.back().level}));
    bool throughGap = false;
    for (size_t i = 0; i < path.size(); ++i) {
        const Cell& p = path[i];
        EXPECT_TRUE(maps.isFree(p.x, p.z, uint32_t(p.level))) << text(path);
        throughGap = throughGap || (p.x >= 60 && p.x <= 61 && p.z == 100);
        if (i == 0) continue;
        // Neighbouring cells: the centres lie at most half of both cells' sizes apart on each axis.
        const Cell& q = path[i - 1];
        const int32_t reach = ((1 << p.level) + (1 << q.level)) / 2 + 1;
        EXPECT_TRUE(std::abs(p.x - q.x) <= reach && std::abs(p.z - q.z) <= reach) << text(path);
    }
    EXPECT_TRUE(throughGap) << text(path);

    // Walled off completely, or from a start blocked at every level, there is no path.
    maps.block(60, 100);
    AStarLocalSearch walled;
    walled.setup(&maps.vehicle, MapPos{20, 0, 20}, MapPos{100, 0, 20}, 0.0f, -1.0f);
    EXPECT_TRUE(pathOf(walled).empty());
    AStarLocalSearch blockedStart;
    blockedStart.setup(&maps.vehicle, MapPos{60, 0, 50}, MapPos{20, 0, 20}, 0.0f, -1.0f);
    EXPECT_TRUE(pathOf(blockedStart).empty());
}

// Around a circle: no point of the path lies inside it (its octagon), and the path still reaches the goal.
TEST_F(AStarLocalSearchTest, APathAvoidingACircleGoesRoundIt) {
    SearchMaps maps(0, 3, 7);
    const std::vector<GroundCircle> circles{{64.0f, 64.0f, 12.0f}};
    AStarLocalSearch search;
    MapPos start{30, 0, 64};
    ASSERT_TRUE(search.setupAvoiding(&maps.vehicle, start, MapPos{100, 0, 64}, circles, 0.0f, 1.0f));
    const std::vector<Cell> path = pathOf(search);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), (Cell{100, 64, path.back().level}));
    for (const Cell& p : path) {
        const int32_t dx = std::abs(p.x - 64), dz = std::abs(p.z - 64);
        EXPECT_FALSE(dx < 12 && dz < 12 && dx + dz < 16) << text(path);
    }
}

// One engine runs searches of other set-ups one after another, as a bot's resource does: each finds what a fresh
// engine finds, whatever ran before it (the engine keeps its copy of the last search and takes it over).
TEST_F(AStarLocalSearchTest, AnEngineFindsEachSearchAsAFreshOneWhateverRanBefore) {
    SearchMaps maps(0, 3, 7);
    maps.blockRectangle(60, 0, 61, 99);
    maps.blockRectangle(60, 101, 61, 127);
    const std::vector<GroundCircle> circles{{30.0f, 30.0f, 8.0f}};
    std::vector<AStarLocalSearch> searches(4);
    searches[0].setup(&maps.vehicle, MapPos{20, 0, 20}, MapPos{100, 0, 20}, 0.0f, -1.0f);
    MapPos start{10, 0, 30};
    ASSERT_TRUE(searches[1].setupAvoiding(&maps.vehicle, start, MapPos{50, 0, 30}, circles, 0.0f, 1.0f));
    searches[2].setup(&maps.vehicle, MapPos{60, 0, 50}, MapPos{20, 0, 20}, 0.0f, -1.0f);
    searches[3].setup(&maps.vehicle, MapPos{9, 0, 9}, MapPos{13, 0, 14}, 0.0f, -1.0f);
    AStarResource engine;
    for (int round = 0; round < 2; ++round)
        for (AStarLocalSearch& search : searches) {
            // Ties between equal paths are drawn: both runs draw from the same state.
            AStarLocalSearch fresh = search;
            globalRandom.setSeed(1000u + uint32_t(round));
            const std::string reused = text(pathOn(engine, search));
            globalRandom.setSeed(1000u + uint32_t(round));
            EXPECT_EQ(reused, text(pathOf(fresh))) << "round " << round;
        }
    EXPECT_TRUE(pathOn(engine, searches[2]).empty()) << "a blocked start still fails after a found path";
}

// A goal deeper inside a circle than the goal radius refuses the set-up; a start inside one is moved to the
// nearest free first-level point outside every circle on the smallest square about it that offers one whose
// straight way out crosses no circle, the first of equals in the order west, east, south, north.
TEST_F(AStarLocalSearchTest, AStartInsideACircleMovesOutOnTheSmallestSquare) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> blocked;
        std::vector<GroundCircle> circles;
        MapPos expected;
    } const cases[] = {
        {"one circle: the first corner of the second square", {}, {{20.0f, 20.0f, 3.0f}}, {18, 0, 18}},
        {"that corner blocked: the next in the scan", {{18, 18}}, {{20.0f, 20.0f, 3.0f}}, {18, 0, 22}},
        {"a second circle over the way to it", {{18, 18}}, {{20.0f, 20.0f, 3.0f}, {17.0f, 23.0f, 2.0f}}, {22, 0, 18}},
        {"nothing outside the circles: the start stays", {}, {{20.0f, 20.0f, 3.0f}, {20.0f, 20.0f, 200.0f}}, {20, 0, 20}},
    };
    for (const Case& c : cases) {
        SearchMaps maps(0, 0, 6);
        for (const auto& [x, z] : c.blocked) maps.block(x, z);
        AStarLocalSearch search;
        MapPos start{20, 0, 20};
        // The goal lies inside the big circle but within the goal radius of its edge.
        EXPECT_TRUE(search.setupAvoiding(&maps.vehicle, start, MapPos{60, 0, 60}, c.circles, 300.0f, 1.0f))
            << c.name;
        EXPECT_EQ(start, c.expected) << c.name << ": " << start.x << "," << start.z;
        EXPECT_EQ(search.getStart(), c.expected) << c.name;
    }

    SearchMaps maps(0, 0, 6);
    AStarLocalSearch search;
    MapPos start{5, 0, 5};
    const std::vector<GroundCircle> circle{{40.0f, 40.0f, 3.0f}};
    EXPECT_FALSE(search.setupAvoiding(&maps.vehicle, start, MapPos{41, 0, 40}, circle, 1.0f, 1.0f))
        << "one cell from the centre lies deeper than 3 - 1";
    EXPECT_TRUE(search.setupAvoiding(&maps.vehicle, start, MapPos{41, 0, 40}, circle, 2.5f, 1.0f))
        << "but not deeper than 3 - 2.5";
}

// The free box: the largest of the boxes grown from the point's cell, one cell of margin about it; at most 32
// turns of growth each; none for a point free at no level.
TEST_F(AStarLocalSearchTest, TheFreeBoxIsTheLargestGrownBoxWithAMargin) {
    MapPos min, max;
    {
        SearchMaps walled(0, 0, 6);
        walled.blockRectangle(10, 10, 20, 10);
        walled.blockRectangle(10, 20, 20, 20);
        walled.blockRectangle(10, 11, 10, 19);
        walled.blockRectangle(20, 11, 20, 19);
        ASSERT_TRUE(AStarLocalSearch::growFreeBox(walled.vehicle, MapPos{15, 0, 15}, min, max));
        EXPECT_EQ(min, (MapPos{10, 0, 10}));
        EXPECT_EQ(max, (MapPos{20, 0, 20}));
        EXPECT_FALSE(AStarLocalSearch::growFreeBox(walled.vehicle, MapPos{10, 0, 15}, min, max));
    }
    {
        SearchMaps open(0, 0, 6);
        ASSERT_TRUE(AStarLocalSearch::growFreeBox(open.vehicle, MapPos{30, 0, 30}, min, max));
        EXPECT_EQ(min, (MapPos{21, 0, 21})) << "8 cells a side in 32 turns, and the margin";
        EXPECT_EQ(max, (MapPos{39, 0, 39}));
    }
    {
        // Coarser levels grow by their own cells.
        SearchMaps coarse(0, 2, 7);
        coarse.block(0, 40);
        ASSERT_TRUE(AStarLocalSearch::growFreeBox(coarse.vehicle, MapPos{2, 0, 33}, min, max));
        EXPECT_EQ(min.x, -4) << "the map's edge stops the growth west";
        EXPECT_EQ(max.z, 40) << "the row of cells holding the block stops the growth north";
    }
}

// The free box is kept for the last point and vehicle it was asked for.
TEST_F(AStarLocalSearchTest, TheFreeBoxOfOnePointIsWorkedOutOnce) {
    SearchMaps maps(0, 0, 6);
    kesk::vd::ai::Vehicle other(maps.levels, 1, 0, 0);
    AStarLocalSearch search;
    MapPos min, max;
    search.freeBoxAround(&maps.vehicle, MapPos{30, 0, 30});
    search.getFreeBox(min, max);
    EXPECT_EQ(max, (MapPos{39, 0, 39}));
    maps.block(35, 30);
    search.freeBoxAround(&maps.vehicle, MapPos{30, 0, 30});
    search.getFreeBox(min, max);
    EXPECT_EQ(max, (MapPos{39, 0, 39})) << "the same point again is not worked out again";
    search.freeBoxAround(&other, MapPos{30, 0, 30});
    search.getFreeBox(min, max);
    EXPECT_EQ(max.x, 35) << "another vehicle's";
    search.forgetFreeBox();
    maps.block(30, 33);
    search.freeBoxAround(&other, MapPos{30, 0, 30});
    search.getFreeBox(min, max);
    EXPECT_EQ(max.z, 33) << "forgotten";
}

// A free-box set-up expands nothing: a search only answers whether its start lies in the box.
TEST_F(AStarLocalSearchTest, AFreeBoxSetUpHasNoNeighbours) {
    SearchMaps maps(0, 0, 6);
    maps.blockRectangle(0, 25, 63, 25);
    AStarLocalSearch search;
    search.setupFreeBox(&maps.vehicle, MapPos{30, 0, 15}, MapPos{30, 0, 10});
    EXPECT_TRUE(expandStart(search).cells.empty());
    EXPECT_FALSE(pathOf(search).empty()) << "(30, 15) lies in the box about (30, 10)";
    search.setupFreeBox(&maps.vehicle, MapPos{30, 0, 30}, MapPos{30, 0, 10});
    EXPECT_TRUE(pathOf(search).empty()) << "(30, 30) lies beyond the wall";
}

}  // namespace
}  // namespace astarlocalsearchtest
