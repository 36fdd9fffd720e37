#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/BitImage.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/IAIMeshLoader.h"
#include "AI/PathFinding/Vehicle.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/IObjectManager.h"
#include "MapBuildFakes.h"
#include "PathServiceWorld.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedMapGeometry.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

// The path-finding service over a 256 × 256 world: what the scripts declare, the search resources it lends, the
// validity queries and line walks over its level maps, and its builds and loads in a working folder of the test.
namespace aipathfindingtest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr uint32_t c_none = ~0u;

class AIPathfindingTest : public ::testing::Test {
protected:

    // A land map of levels first to last, 30 degrees at most, a brush of one cell, slices at 1 and 3.
    bool addLand(const std::string& name = "land", uint32_t first = 0, uint32_t last = 2) {
        return service.addSearchMap(name, false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, first, last);
    }
    // Whether the map folder holds the file; names reach the disk in lower case.
    bool written(std::string file) const {
        for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
        return std::filesystem::exists(m_world.dir.path() / "pathfinding" / file);
    }
    // Blocks the cell at a level of the vehicle's map.
    void block(int32_t vehicle, int32_t x, int32_t z, uint32_t level) {
        CellMap* map = service.getVehicleTask(vehicle)->getLevelMap(level);
        map->makeTilesPrivate(MapPos{x, 0, z}, MapPos{x, 0, z});
        map->setValue(MapPos{x, 0, z}, 1);
    }

    // A 256 world of cells of one world unit, as the AI sets it for such a world.
    mapbuildfakes::PathServiceWorld m_world;
    mapbuildfakes::MapTerrain& terrain = m_world.terrain;
    AIPathfinding service;
};

TEST_F(AIPathfindingTest, TheServiceIsReachedThroughBothInterfacesWhileItLives) {
    EXPECT_EQ(aiPathfinding, static_cast<IAIPathfinding*>(&service));
    EXPECT_EQ(aiPathfindingSetup, static_cast<IAIPathfindingSetup*>(&service));
    {
        AIPathfinding fresh;
        EXPECT_EQ(aiPathfinding, static_cast<IAIPathfinding*>(&fresh));
    }
    EXPECT_EQ(aiPathfinding, nullptr) << "a service's end clears the pointer it took";
}

// Search maps: the levels a map may hold, and the names that are refused because file names are built from them.
TEST_F(AIPathfindingTest, SearchMapsTakeOnlyPlainNamesAndLevelsTheMapCanHold) {
    struct Case {
        const char* name;
        uint32_t first, last;
        bool added;
    } const cases[] = {
        {"land", 0, 2, true},       {"coarse", 2, 2, true},      {"one", 0, 0, true},
        {"inverted", 2, 1, false},  {"too coarse", 0, 3, false}, {"negative", c_none, 2, false},
        {"a/b", 0, 2, false},       {"a\\b", 0, 2, false},       {"..", 0, 2, false},
        {"/abs", 0, 2, false},      {"C:land", 0, 2, false},
    };
    vdtest::LogCapture log;
    uint32_t expected = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(addLand(c.name, c.first, c.last), c.added) << c.name;
        expected += c.added;
        EXPECT_EQ(service.getNSearchMaps(), expected) << c.name;
    }
    EXPECT_TRUE(log.contains({"AI.addSearchMap", "a/b", "not a plain name"}));
    EXPECT_TRUE(log.contains({"AI.addSearchMap", "too coarse", "refused"}));

    // A world of 2^14 lets a map span six levels but not seven.
    AIMapGeometry::setDimensionsLog2(14, 32, 14);
    EXPECT_TRUE(addLand("six", 1, 7));
    EXPECT_FALSE(addLand("seven", 0, 7));
}

// Vehicles: a new pair of map and level makes a search type, a second vehicle of the pair shares it, -1 makes a
// vehicle without one, and a level outside the map's or a map beyond the list adds nothing.
TEST_F(AIPathfindingTest, VehiclesShareTheSearchTypeOfTheirMapAndLevel) {
    ASSERT_TRUE(addLand("land", 1, 2));
    struct Case {
        const char* name;
        int32_t map;
        uint32_t level;
        bool result;
        uint32_t vehicles, types;
    } const cases[] = {
        {"tank", 0, 1, true, 1, 1},        {"jeep", 0, 1, false, 2, 1}, {"walker", -1, 0, false, 3, 1},
        {"crawler", 0, 0, false, 3, 1},    {"flyer", 0, 3, false, 3, 1}, {"ghost", 1, 1, false, 3, 1},
        {"apc", 0, 2, true, 4, 2},         {"default", 0, c_none, false, 5, 2}, {"a/b", 0, 2, false, 5, 2},
        {"other", -2, 1, false, 5, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(service.addSearchType(c.name, c.map, c.level), c.result) << c.name;
        EXPECT_EQ(service.getNVehicles(), c.vehicles) << c.name;
        EXPECT_EQ(service.getNSearchTypes(), c.types) << c.name;
    }
    EXPECT_EQ(service.getVehicleTask(0), service.getVehicleTask(1)) << "jeep shares the tank's type";
    EXPECT_EQ(service.getVehicleStrategicMapName(1), "tank") << "the type's strategic map bears the first name";
    EXPECT_EQ(service.getVehicleLocalMapName(1), "land");
    EXPECT_FALSE(service.isVehicleUsed(2));
    EXPECT_EQ(service.getVehicleTask(2), nullptr);
    EXPECT_EQ(service.getVehicleLocalMapName(2), "");
    EXPECT_TRUE(service.isVehicleUsed(-1));
    EXPECT_FALSE(service.isVehicleUsed(99));
    // Without a level the vehicle takes the map's first: the tank's type.
    EXPECT_EQ(service.getVehicleTask(4), service.getVehicleTask(0));
    EXPECT_EQ(service.getVehicleLevel(3), 2u);
    EXPECT_EQ(service.getVehicleMaxLevel(3), 2u);
    EXPECT_EQ(service.getVehicleTask(0)->getVehicleIndex(), 0u);
    EXPECT_EQ(service.getVehicleTask(3)->getVehicleIndex(), 3u);
    EXPECT_EQ(service.getSmoothing(0), 5u);
    EXPECT_EQ(service.getSmoothingLevel(3), 2u);
    EXPECT_EQ(service.getSmoothingLevel(2), 0u) << "a vehicle without a type smooths at level 0";
}

TEST_F(AIPathfindingTest, VehicleIndexesAreFoundByExactNameAndTheFirstOfEqualNames) {
    ASSERT_TRUE(addLand());
    service.addSearchType("Tank", 0, 0);
    service.addSearchType("tank", 0, 1);
    service.addSearchType("Tank", 0, 2);
    EXPECT_EQ(service.getVehicleIndex("Tank"), 0);
    EXPECT_EQ(service.getVehicleIndex("tank"), 1);
    EXPECT_EQ(service.getVehicleIndex("TANK"), -1);
    EXPECT_EQ(service.getVehicleName(1), "tank");
    EXPECT_EQ(service.getVehicleName(3), "");
}

// The smoothing level stays between the vehicle's level and the map's last; the level costs are the type's, so
// the vehicles sharing it see the same ones.
TEST_F(AIPathfindingTest, PerVehicleValuesKeepToTheirTypeAndLevels) {
    ASSERT_TRUE(service.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2));
    AIMapGeometry::setDimensionsLog2(10, 32, 10);
    ASSERT_TRUE(service.addSearchMap("big", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 3));
    service.addSearchType("a", 1, 1);
    service.addSearchType("b", 1, 1);
    service.addSearchType("loose", -1, 0);
    for (auto [asked, kept] : {std::pair{0u, 1u}, {2u, 2u}, {3u, 3u}, {9u, 3u}}) {
        service.setSmoothingLevel(0, asked);
        EXPECT_EQ(service.getSmoothingLevel(0), kept) << asked;
    }
    EXPECT_EQ(service.getVehicleTask(0)->getLevelCosts(), (std::vector<uint32_t>{3, 2, 1, 0}));
    service.setLocalLevelCost(0, {7, 8, 9, 10, 11});
    EXPECT_EQ(service.getVehicleTask(1)->getLevelCosts(), (std::vector<uint32_t>{7, 8, 9, 10}));
    service.setLocalLevelCost(1, {1, 2});
    EXPECT_EQ(service.getVehicleTask(0)->getLevelCosts(), (std::vector<uint32_t>{1, 2, 9, 10}));
    service.setSmoothing(2, 9);
    EXPECT_EQ(service.getSmoothing(2), 5u) << "a vehicle without a type takes no values";
    service.setSmoothing(1, 9);
    EXPECT_EQ(service.getSmoothing(1), 9u);
    EXPECT_EQ(service.getSmoothing(0), 5u) << "smoothing is the vehicle's own";
}

// Per map: the slope given with the map is in degrees, the one set later in radians; a map index beyond the list
// reads 0 and takes nothing.
TEST_F(AIPathfindingTest, PerMapValuesReadBackAndIgnoreAnIndexBeyondTheMaps) {
    ASSERT_TRUE(service.addSearchMap("land", false, 1.5f, 45.0f, -2.5f, 1.0f, 3.0f, false, 0, 2));
    EXPECT_NEAR(service.getSearchMapMaxSlope(0), 0.785398f, 1e-6f);
    EXPECT_EQ(service.getWaterCutOffDepth(0), 1.0e9f);
    EXPECT_EQ(service.getWaterDepth(0), 1.5f);
    EXPECT_EQ(service.getBrush(0), -2.5f);
    service.setSearchMapMaxSlope(0, 45.0f);
    service.setWaterDepth(0, 2.0f);
    service.setWaterCutOffDepth(0, 0.5f);
    service.setBrush(0, 3.0f);
    EXPECT_EQ(service.getSearchMapMaxSlope(0), 45.0f);
    EXPECT_EQ(service.getWaterDepth(0), 2.0f);
    EXPECT_EQ(service.getWaterCutOffDepth(0), 0.5f);
    EXPECT_EQ(service.getBrush(0), 3.0f);
    service.setSearchMapMaxSlope(1, 1.0f);
    service.setWaterDepth(1, 1.0f);
    service.setWaterCutOffDepth(1, 1.0f);
    service.setBrush(1, 1.0f);
    service.setMapSpawnPoints(1, {Vec2(1, 1)});
    EXPECT_EQ(service.getSearchMapMaxSlope(1), 0.0f);
    EXPECT_EQ(service.getWaterDepth(1), 0.0f);
    EXPECT_EQ(service.getWaterCutOffDepth(1), 0.0f);
    EXPECT_EQ(service.getBrush(1), 0.0f);
    EXPECT_EQ(service.getSearchMapMaxSlope(0), 45.0f);
}

// Two resources lent first in, first out; a third ask fails; one given back is lent again; one beyond a shrunk
// count stays with its borrower and goes when given back.
TEST_F(AIPathfindingTest, SearchResourcesAreLentFirstInFirstOutAndShrinkAsTheyComeBack) {
    uint32_t a = c_none, b = c_none, c = c_none;
    EXPECT_FALSE(service.acquireAStarResource(a)) << "no resources at first";
    ASSERT_TRUE(service.setNumAStarResources(2));
    ASSERT_TRUE(service.acquireAStarResource(a));
    ASSERT_TRUE(service.acquireAStarResource(b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_FALSE(service.acquireAStarResource(c));
    service.releaseAStarResource(a);
    EXPECT_EQ(a, c_none);
    ASSERT_TRUE(service.acquireAStarResource(c));
    EXPECT_EQ(c, 0u);

    service.setNumAStarResources(1);
    EXPECT_NE(service.getAStarResource(1), nullptr) << "the borrowed resource stays while in use";
    EXPECT_EQ(service.getNumAStarResources(), 1u);
    service.releaseAStarResource(b);
    EXPECT_EQ(service.getAStarResource(1), nullptr) << "given back beyond the count, it goes";
    EXPECT_EQ(b, c_none);
    service.releaseAStarResource(c);
    uint32_t again = c_none;
    EXPECT_TRUE(service.acquireAStarResource(again));
    EXPECT_EQ(again, 0u);
    EXPECT_FALSE(service.acquireAStarResource(c));

    // An index beyond the table, or one given back twice, only clears the caller's index.
    uint32_t stray = 40;
    service.releaseAStarResource(stray);
    EXPECT_EQ(stray, c_none);
    uint32_t copy = again;
    service.releaseAStarResource(again);
    service.releaseAStarResource(copy);
    EXPECT_EQ(service.getFreeResources().size(), 1u) << "a second release would lend one resource twice";

    vdtest::LogCapture log;
    EXPECT_FALSE(service.setNumAStarResources(65));
    EXPECT_EQ(service.getNumAStarResources(), 1u);
    EXPECT_TRUE(log.contains({"AI.numAStarResources", "65", "refused"}));
    EXPECT_TRUE(service.setNumAStarResources(64));
}

// Growing back over a resource still lent does not lend it twice; it comes back to the list when released.
TEST_F(AIPathfindingTest, GrowingBackOverALentResourceLeavesItWithItsBorrower) {
    service.setNumAStarResources(2);
    uint32_t a = c_none, b = c_none;
    service.acquireAStarResource(a);
    service.acquireAStarResource(b);
    service.setNumAStarResources(1);
    service.setNumAStarResources(3);
    EXPECT_EQ(service.getFreeResources(), (std::vector<uint32_t>{2}));
    service.releaseAStarResource(b);
    EXPECT_EQ(service.getFreeResources(), (std::vector<uint32_t>{2, 1}));
}

// A graph of one row: from x = 0 to the goal, one step at a time.
class RowSearch final : public AStarType {
public:
    explicit RowSearch(int32_t goal) : m_goal(goal) {}
    AStarType* clone() const override { return new RowSearch(*this); }
    int32_t heuristic(const AStarNode& node) override { return m_goal - node.x; }
    int32_t getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) override {
        *nodes[0] = AStarNode{};
        nodes[0]->x = current.x + 1;
        nodes[0]->h = m_goal - nodes[0]->x;
        costs[0] = 1.0f;
        return 1;
    }
    bool isGoal(AStarNode& node) override { return node.x == m_goal; }
    void initStart(AStarNode& node) override { node.x = node.y = node.z = node.key = 0; }
    void initGoal(AStarNode& node) override {
        node.x = m_goal;
        node.y = node.z = node.key = 0;
    }

private:
    int32_t m_goal;
};

// What a lent resource's last search closed, most recent first and no more than asked; nothing of a resource that
// does not exist.
TEST_F(AIPathfindingTest, VisitedCellsAreTheClosedNodesOfTheResourcesLastSearch) {
    service.setNumAStarResources(1);
    uint32_t index = c_none;
    ASSERT_TRUE(service.acquireAStarResource(index));
    RowSearch row(4);
    ASSERT_TRUE(service.getAStarResource(index)->search(row));
    MapPos points[16];
    uint32_t count = 99;
    service.getVisitedCells(index, 16, points, count);
    ASSERT_GE(count, 4u);
    EXPECT_EQ(points[count - 1].x, 0) << "the start was closed first";
    EXPECT_GT(points[0].x, points[1].x);
    service.getVisitedCells(index, 2, points, count);
    EXPECT_EQ(count, 2u);
    service.getVisitedCells(5, 16, points, count);
    EXPECT_EQ(count, 0u);
    service.releaseAStarResource(index);
}

TEST_F(AIPathfindingTest, ResetEmptiesTheListsAndResourcesAndRestoresTheObstacleValues) {
    ASSERT_TRUE(addLand());
    service.addSearchType("tank", 0, 0);
    service.setNumAStarResources(3);
    service.setObstacleMaxSpeed(4.0f);
    service.setObstacleMaxAge(2.0f);
    service.setMapObjectsRendering(false);
    service.clearMaps();
    EXPECT_EQ(service.getNVehicles() + service.getNSearchTypes() + service.getNSearchMaps(), 0u);
    EXPECT_EQ(service.getNumAStarResources(), 3u) << "clearing the maps keeps the service's values";
    ASSERT_TRUE(addLand("again"));
    EXPECT_EQ(service.getSearchMap(0)->levelMaps.getName(), "again");

    service.reset();
    EXPECT_EQ(service.getNSearchMaps(), 0u);
    EXPECT_EQ(service.getNumAStarResources(), 0u);
    EXPECT_EQ(service.getAStarResource(0), nullptr);
    EXPECT_TRUE(service.getFreeResources().empty());
    EXPECT_EQ(service.getObstacleMaxSpeed(), 1.0f);
    EXPECT_EQ(service.getObstacleMaxAge(), 10.0f);
    EXPECT_EQ(service.getMapDebugFlags(), 11u) << "the passes stay as set";
}

TEST_F(AIPathfindingTest, ThePassSwitchesAreOneBitEach) {
    EXPECT_EQ(service.getMapDebugFlags(), 15u);
    struct Switch {
        void (AIPathfinding::*set)(bool);
        bool (AIPathfinding::*get)() const;
        uint32_t bit;
    } const switches[] = {
        {&AIPathfinding::setMapLandscapeRendering, &AIPathfinding::isMapLandscapeRendering, 1},
        {&AIPathfinding::setMapFloodingRendering, &AIPathfinding::isMapFloodingRendering, 2},
        {&AIPathfinding::setMapObjectsRendering, &AIPathfinding::isMapObjectsRendering, 4},
        {&AIPathfinding::setMapTriRemovalRendering, &AIPathfinding::isMapTriRemovalRendering, 8},
        {&AIPathfinding::setMapObjectLocalRendering, &AIPathfinding::isMapObjectLocalRendering, 16},
    };
    for (const Switch& s : switches) {
        const uint32_t before = service.getMapDebugFlags();
        (service.*s.set)(!(before & s.bit));
        EXPECT_EQ(service.getMapDebugFlags(), before ^ s.bit) << s.bit;
        EXPECT_EQ((service.*s.get)(), !(before & s.bit)) << s.bit;
    }
    EXPECT_EQ(service.getMapDebugFlags(), 16u);
}

// Validity: -1 passes everywhere; a vehicle beyond the list, or without a type, nowhere; world coordinates are
// truncated toward zero, so -0.5 lies in cell 0 and -1.0 outside; x = 256 is outside.
TEST_F(AIPathfindingTest, CellsAndPositionsAreValidWhereTheVehiclesLevelMapIsFree) {
    ASSERT_TRUE(addLand());
    service.addSearchType("tank", 0, 1);
    service.addSearchType("loose", -1, 0);
    block(0, 10, 10, 1);
    struct Case {
        int32_t vehicle;
        Vec2 at;
        bool valid;
    } const cases[] = {
        {-1, Vec2(-50, 9000), true},  {0, Vec2(20, 20), true},    {0, Vec2(10.5f, 11.9f), false},
        {0, Vec2(-0.5f, 3), true},    {0, Vec2(-1.0f, 3), false}, {0, Vec2(256, 3), false},
        {0, Vec2(255.9f, 255.9f), true}, {1, Vec2(20, 20), false}, {7, Vec2(20, 20), false},
        {0, Vec2(1e30f, 3), false},   {0, Vec2(NAN, 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.isPositionValid(c.vehicle, c.at), c.valid) << c.vehicle << " " << c.at.x << "," << c.at.y;
    EXPECT_FALSE(service.isCellValid(0, MapPos{11, 0, 11}));
    EXPECT_TRUE(service.isCellValid(0, MapPos{11, 0, 11}, 2)) << "the level-2 map is free there";
    EXPECT_FALSE(service.isCellValid(0, MapPos{11, 0, 11}, 5)) << "a level the map does not keep";
    EXPECT_FALSE(service.isCellValid(0, MapPos{256, 0, 0}));
}

// The walk visits every cell the segment passes through, side cells included, in the order given by which side
// the line passes a corner on.
TEST_F(AIPathfindingTest, LineTracesWalkEveryCellTheSegmentCrosses) {
    ASSERT_TRUE(addLand());
    service.addSearchType("tank", 0, 0);
    Vec2 last(-9, -9);
    EXPECT_TRUE(service.traceLine(0, Vec2(5.5f, 5.5f), Vec2(5.2f, 5.9f), &last));
    EXPECT_EQ(last, Vec2(5, 5)) << "a trace to its own cell ends there";

    // From (0, 0) to (2, 1): (0, 0), (1, 0), the side cell (1, 1), then (2, 1).
    block(0, 1, 1, 0);
    EXPECT_FALSE(service.traceLine(0, Vec2(0, 0), Vec2(2, 1), &last));
    EXPECT_EQ(last, Vec2(1, 0));
    EXPECT_TRUE(service.traceLine(0, Vec2(0, 0), Vec2(2, 0), &last));
    EXPECT_EQ(last, Vec2(2, 0));
    EXPECT_FALSE(service.traceLine(0, Vec2(1.5f, 1.5f), Vec2(9, 9), &last));
    EXPECT_EQ(last, Vec2(1.5f, 1.5f)) << "from a cell that is not valid, the start comes back";
    EXPECT_TRUE(service.traceLine(0, Vec2(1.5f, 1.5f), Vec2(9, 9), 1, &last)) << "the level-1 map is free";
    EXPECT_FALSE(service.traceLine(0, Vec2(250, 10), Vec2(260, 10), nullptr)) << "the walk leaves the map";

    // Through a corner exactly, both side cells are tested: (0, 1) before (1, 0).
    Vec2 found;
    block(0, 5, 5, 0);
    EXPECT_TRUE(service.findValidOnLine(0, Vec2(5, 5), Vec2(7, 7), found));
    EXPECT_EQ(found, Vec2(5, 6));
    block(0, 5, 6, 0);
    EXPECT_TRUE(service.findValidOnLine(0, Vec2(5, 5), Vec2(7, 7), found));
    EXPECT_EQ(found, Vec2(6, 5));
    block(0, 6, 5, 0);
    EXPECT_TRUE(service.findValidOnLine(0, Vec2(5, 5), Vec2(7, 7), found));
    EXPECT_EQ(found, Vec2(6, 6));
    EXPECT_TRUE(service.findValidOnLine(0, Vec2(3.5f, 3.5f), Vec2(7, 7), found));
    EXPECT_EQ(found, Vec2(3.5f, 3.5f)) << "a valid start is its own answer";
    EXPECT_FALSE(service.findValidOnLine(0, Vec2(-5, -5), Vec2(-9, -2), found));
}

// The coarsest free level at a cell, from the vehicle's last level down to its own, and the cell moved to the
// centre of that level's cell.
TEST_F(AIPathfindingTest, TheCoarsestFreeLevelMovesTheCellToItsCentre) {
    ASSERT_TRUE(addLand());
    service.addSearchType("tank", 0, 1);
    MapPos cell{13, 7, 14};
    EXPECT_EQ(service.getCoarsestFreeLevel(0, cell), 2);
    EXPECT_EQ(cell, (MapPos{14, 0, 14}));
    block(0, 12, 12, 2);
    cell = MapPos{13, 0, 15};
    EXPECT_EQ(service.getCoarsestFreeLevel(0, cell), 1);
    EXPECT_EQ(cell, (MapPos{13, 0, 15}));
    block(0, 12, 14, 1);
    cell = MapPos{13, 0, 15};
    EXPECT_EQ(service.getCoarsestFreeLevel(0, cell), -1) << "blocked at the type's level and above";
    EXPECT_EQ(cell, (MapPos{13, 0, 15}));
    EXPECT_EQ(service.getCoarsestFreeLevel(0, Vec3(-3, 0, 5)), -1) << "outside the map";
    EXPECT_EQ(service.getCoarsestFreeLevel(5, Vec3(3, 0, 5)), -1);
}

TEST_F(AIPathfindingTest, TheBrushIsADiscOfTheRadiusWhateverItsSign) {
    struct Case {
        float radius;
        uint32_t side;
        std::vector<bool> corners;  // (0, 0) and the centre
    } const cases[] = {{0.0f, 1, {true, true}}, {0.9f, 1, {true, true}}, {1.0f, 3, {false, true}},
                       {-1.5f, 3, {true, true}}, {2.0f, 5, {false, true}},  {NAN, 1, {true, true}}};
    for (const Case& c : cases) {
        const BitImage image = AIPathfinding::brushImage(c.radius);
        EXPECT_EQ(image.width, c.side) << c.radius;
        EXPECT_EQ(image.height, c.side) << c.radius;
        EXPECT_EQ(image.get(0, 0), c.corners[0]) << c.radius;
        EXPECT_EQ(image.get(c.side / 2, c.side / 2), c.corners[1]) << c.radius;
    }
    const BitImage plus = AIPathfinding::brushImage(1.0f);
    EXPECT_TRUE(plus.get(1, 0) && plus.get(0, 1) && plus.get(2, 1) && plus.get(1, 2));
}

// Building writes every level of each map as its tiled file and its image into "Pathfinding/", and each search
// type's strategic map with its Info map; loading reads them back; the strategic step first loads the level maps
// and reports the one that does not load.
TEST_F(AIPathfindingTest, BuildsWriteTheLevelFilesThatLoadsReadBack) {
    ASSERT_TRUE(service.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 1, 2));
    ASSERT_TRUE(service.addSearchMap("sea", true, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 0));
    service.addSearchType("tank", 0, 1);
    service.addSearchType("boat", 1, 0);
    // Dry land with a wet square: the land map blocks it, the sea map blocks the rest.
    terrain.waterAt = [](float x, float z) { return x >= 64 && x < 96 && z >= 64 && z < 96 ? 20.0f : 0.0f; };

    EXPECT_EQ(service.createAllSearchTypes(),
              "Unable to load local map land that is necessary for the generation of the strategic map.");
    EXPECT_EQ(service.createSearchType(1), "Unable to load local map boat:sea");
    EXPECT_FALSE(service.loadMaps());
    EXPECT_FALSE(aiMeshLoader) << "no loader outside a build";

    EXPECT_EQ(service.createAllSearchMaps(), "Local search map land created \nLocal search map sea created \n");
    EXPECT_FALSE(aiMeshLoader) << "the build's own loader ends with it";
    for (const char* file : {"landLevel1Map.raw", "landLevel2Map.raw", "landLevel1Map8Bit.raw", "seaLevel0Map.raw",
                             "seaLevel0Map8Bit.raw"})
        EXPECT_TRUE(written(file)) << file;
    EXPECT_FALSE(written("landLevel0Map.raw"));
    EXPECT_FALSE(service.isCellValid(0, MapPos{70, 0, 70}));
    EXPECT_TRUE(service.isCellValid(1, MapPos{70, 0, 70}));
    EXPECT_FALSE(service.isCellValid(1, MapPos{10, 0, 10}));
    EXPECT_FALSE(written("tank.raw"));
    EXPECT_EQ(service.createAllSearchTypes(),
              "Strategic search map created for tank.\nStrategic search map created for boat.\n");
    for (const char* file : {"tank.raw", "tankInfo.raw", "boat.raw", "boatInfo.raw"}) EXPECT_TRUE(written(file)) << file;
    EXPECT_EQ(service.createSearchType(1), "Strategic search map created for boat:boat\n");
    MapPos region;
    EXPECT_TRUE(service.getRegionOfCell(1, MapPos{70, 0, 70}, region)) << "the boat's strategic map has the pond";
    EXPECT_FALSE(service.getRegionOfCell(1, MapPos{10, 0, 10}, region));

    // A fresh service over the same folder reads the maps built.
    AIPathfinding loaded;
    ASSERT_TRUE(loaded.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 1, 2));
    loaded.addSearchType("tank", 0, 1);
    EXPECT_TRUE(loaded.isCellValid(0, MapPos{70, 0, 70})) << "a new map is free everywhere";
    EXPECT_TRUE(loaded.loadSearchMaps());
    EXPECT_FALSE(loaded.isCellValid(0, MapPos{70, 0, 70}));
    EXPECT_TRUE(loaded.isCellValid(0, MapPos{10, 0, 10}));
    EXPECT_FALSE(loaded.getRegionOfCell(0, MapPos{10, 0, 10}, region)) << "no strategic map loaded yet";
    EXPECT_TRUE(loaded.loadMaps());
    EXPECT_TRUE(loaded.getRegionOfCell(0, MapPos{10, 0, 10}, region));
    EXPECT_FALSE(loaded.getRegionOfCell(0, MapPos{70, 0, 70}, region));
    std::filesystem::remove(m_world.dir.path() / "pathfinding" / "tankinfo.raw");
    EXPECT_FALSE(loaded.loadSearchTypes()) << "the Info map is missing";
    EXPECT_FALSE(loaded.getRegionOfCell(0, MapPos{10, 0, 10}, region));
}

// One vehicle's build: the texts name the vehicle and its map; the level maps of that map alone are written.
TEST_F(AIPathfindingTest, AVehiclesBuildReportsItsMaps) {
    ASSERT_TRUE(addLand("land", 0, 0));
    ASSERT_TRUE(addLand("other", 0, 0));
    service.addSearchType("tank", 0, 0);
    EXPECT_EQ(service.createMaps(0), "Loading maps for tank\nLocal search map for tank:land created\n"
                                     "Strategic search map created for tank:tank\n");
    EXPECT_TRUE(written("landLevel0Map.raw"));
    EXPECT_FALSE(written("otherLevel0Map.raw"));
    EXPECT_EQ(service.createSearchMap(3), "") << "a vehicle beyond the list builds nothing";
}

TEST_F(AIPathfindingTest, CompilingAIMeshesIsRefusedWithAWarningOnly) {
    vdtest::LogCapture log;
    ASSERT_TRUE(addLand());
    service.compileAIMeshes();
    EXPECT_EQ(log.texts(kesk::orn2::c_DTWarning), std::vector<std::string>{"Unsupported function"});
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
    EXPECT_EQ(service.getNSearchMaps(), 1u);
}

}  // namespace
}  // namespace aipathfindingtest
