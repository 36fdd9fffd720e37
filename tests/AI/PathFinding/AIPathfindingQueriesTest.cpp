#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/IPathBuffer.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/IObjectManager.h"
#include "MapBuildFakes.h"
#include "PathServiceWorld.h"
#include "SearchMapsFixture.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedMapGeometry.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

// The path-finding service's region and search queries over the maps it builds of a 256 world: dry land with a
// wet wall at x = 100 and 101 for z below 200 (which splits the cells it crosses in two) and a wet strategic cell
// at its north-east corner, for a land map of levels 0 to 2 and one tank on level 0.
namespace aipathfindingqueriestest {
namespace {

using kesk::orn2::globalRandom;
using kesk::orn2::RandomGenerator;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

using searchmapsfixture::text;

constexpr int32_t c_tank = 0;
constexpr int32_t c_loose = 1;

struct Recorded final : IPathBuffer {
    void addPoint(const MapPos& point) override { points.push_back(point); }
    std::vector<MapPos> points;
};

class AIPathfindingQueriesTest : public ::testing::Test {
protected:
    AIPathfindingQueriesTest() {
        terrain.waterAt = [](float x, float z) {
            const bool wall = x >= 100 && x < 102 && z < 200;
            const bool corner = x >= 192 && z >= 192;
            return wall || corner ? 20.0f : 0.0f;
        };
        service.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2);
        service.addSearchType("tank", 0, 0);
        service.addSearchType("loose", -1, 0);
        service.setNumAStarResources(2);
        service.createAllMaps();
        service.acquireAStarResource(m_resource);
    }
    ~AIPathfindingQueriesTest() override { service.releaseAStarResource(m_resource); }

    vdtest::RestoreGlobal<RandomGenerator> m_random{globalRandom};
    mapbuildfakes::PathServiceWorld m_world;
    mapbuildfakes::MapTerrain& terrain = m_world.terrain;
    AIPathfinding service;
    uint32_t m_resource = ~0u;
};

// The revision a kept validity answer is checked against: the same while nothing the answers read changes, and a
// new one after a write to the tank's cells (also one that puts a cell back), another map geometry (also the old
// one put back), another search type and the maps cleared.
TEST_F(AIPathfindingQueriesTest, TheValidityRevisionChangesWithWhatTheAnswersRead) {
    CellMap& cells = *service.getVehicleTask(c_tank)->getLevelMap(0);
    std::unique_ptr<vdtest::ScopedMapGeometry> wider;
    struct Case {
        const char* name;
        std::function<void()> change;
        bool changes;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a cell blocked", [&] { cells.setValue(MapPos{10, 0, 10}, 1); }, true},
        {"a query", [&] { EXPECT_FALSE(service.isCellValid(c_tank, MapPos{10, 0, 10})); }, false},
        {"the cell freed", [&] { cells.setValue(MapPos{10, 0, 10}, 0); }, true},
        {"a wider geometry", [&] { wider = std::make_unique<vdtest::ScopedMapGeometry>(9); }, true},
        {"the geometry put back", [&] { wider.reset(); }, true},
        {"another search type", [&] { service.addSearchType("jeep", 0, 1); }, true},
        {"the maps cleared", [&] { service.clearMaps(); }, true},
    };
    uint64_t before = service.getValidityRevision(c_tank);
    std::vector<uint64_t> seen{before};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const uint64_t now = service.getValidityRevision(c_tank);
        EXPECT_EQ(now != before, c.changes);
        // Never one handed out before.
        if (c.changes) {
            EXPECT_EQ(std::count(seen.begin(), seen.end(), now), 0);
        }
        seen.push_back(now);
        before = now;
    }
}

// Cell (1, 0) is cut by the wall: region 0 west of it (point (98, 34)), region 1 east (point (106, 34)).
TEST_F(AIPathfindingQueriesTest, RegionQueriesAnswerFromTheStrategicMap) {
    bool crowded = true;
    EXPECT_EQ(service.getRegionCount(c_tank, MapPos{70, 0, 10}, &crowded), 2);
    EXPECT_FALSE(crowded);
    EXPECT_EQ(service.getRegionCount(c_tank, MapPos{220, 0, 220}, nullptr), 0) << "the wet cell";
    for (int32_t vehicle : {c_loose, -1, 7}) EXPECT_EQ(service.getRegionCount(vehicle, MapPos{70, 0, 10}, nullptr), 0);
    EXPECT_EQ(service.getRegionCount(c_tank, MapPos{300, 0, 10}, nullptr), 0) << "outside the map";

    EXPECT_EQ(service.getNextRegion(c_tank, 1, MapPos{70, 0, 10}), 1);
    EXPECT_EQ(service.getNextRegion(c_tank, 2, MapPos{70, 0, 10}), 2) << "none from 2 on: 2 itself";
    EXPECT_EQ(service.getRegionPoint(c_tank, MapPos{70, 0, 10}, 1), (MapPos{106, 1, 34}));
    EXPECT_EQ(service.getRegionPoint(c_tank, MapPos{70, 0, 10}, 5), (MapPos{70, 0, 10}));

    MapPos out;
    EXPECT_TRUE(service.getRegionPoint(c_tank, MapPos{70, 1, 10}, out));
    EXPECT_EQ(out, (MapPos{106, 1, 34}));
    EXPECT_FALSE(service.getRegionPoint(c_tank, MapPos{70, 3, 10}, out)) << "no region 3 there";
    EXPECT_TRUE(service.getRegionPointOfCell(c_tank, MapPos{110, 0, 20}, out));
    EXPECT_EQ(out, (MapPos{106, 1, 34}));
    EXPECT_TRUE(service.getRegionOfCell(c_tank, MapPos{110, 0, 20}, out));
    EXPECT_EQ(out, (MapPos{110, 1, 20}));
    struct NoRegion {
        int32_t vehicle;
        MapPos cell;
        const char* what;
    } const none[] = {{c_tank, {100, 0, 20}, "the wall"},
                      {c_tank, {300, 0, 20}, "outside"},
                      {c_tank, {-1, 0, 20}, "outside"},
                      {c_loose, {10, 0, 10}, "a vehicle without a type"},
                      {9, {10, 0, 10}, "a vehicle beyond the list"}};
    for (const NoRegion& c : none) {
        EXPECT_FALSE(service.getRegionPointOfCell(c.vehicle, c.cell, out)) << c.what;
        EXPECT_FALSE(service.getRegionOfCell(c.vehicle, c.cell, out)) << c.what;
    }
    EXPECT_TRUE(service.checkStrategicPositionForAll(MapPos{10, 0, 10}));
    for (const MapPos& cell : {MapPos{220, 0, 220}, MapPos{100, 0, 20}, MapPos{300, 0, 20}, MapPos{-1, 0, 20}})
        EXPECT_FALSE(service.checkStrategicPositionForAll(cell)) << text({cell});
    AIPathfinding empty;
    EXPECT_TRUE(empty.checkStrategicPositionForAll(MapPos{-5, 0, 9000})) << "no search type refuses it";

    // y carries the region: one strategic cell, a region it has, the same region.
    EXPECT_TRUE(service.isSameRegion(c_tank, MapPos{70, 1, 10}, MapPos{90, 1, 60}));
    EXPECT_FALSE(service.isSameRegion(c_tank, MapPos{70, 1, 10}, MapPos{90, 0, 60}));
    EXPECT_FALSE(service.isSameRegion(c_tank, MapPos{10, 0, 10}, MapPos{70, 0, 10})) << "two strategic cells";
    EXPECT_FALSE(service.isSameRegion(c_tank, MapPos{10, 2, 10}, MapPos{20, 2, 10})) << "a region the cell lacks";
    EXPECT_FALSE(service.isSameRegion(c_loose, MapPos{10, 0, 10}, MapPos{20, 0, 10}));

    std::vector<MapPos> near;
    EXPECT_FALSE(service.collectRegionsInRadius(c_tank, MapPos{300, 0, 10}, 10.0f, near));
    EXPECT_TRUE(service.collectRegionsInRadius(c_tank, MapPos{10, 0, 10}, 0.0f, near));
    EXPECT_TRUE(near.empty());
    EXPECT_TRUE(service.collectRegionsInRadius(c_tank, MapPos{10, 0, 10}, 10.0f, near));
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.front(), (MapPos{34, 0, 34}));
}

// The cells about a cell that lie in its own region: within the radius, on its side of the wall and inside its own
// strategic cell.
TEST_F(AIPathfindingQueriesTest, TheCellsAroundACellAreThoseOfItsRegionWithinTheRadius) {
    struct Case {
        const char* name;
        int32_t vehicle;
        MapPos cell;
        float radius;
        bool onMap;
        size_t count;
        int32_t leastX, mostX;
    };
    const Case cases[] = {
        // 55 cells of the disc of radius 5 lie west of the wall.
        {"beside the wall: its far side left out", c_tank, {98, 0, 34}, 5.0f, true, 55, 93, 99},
        // 64 of its 81 cells lie east of the strategic cell's edge at x = 64.
        {"beside a strategic cell's edge: only its own cell's", c_tank, {66, 0, 34}, 5.0f, true, 64, 64, 71},
        {"radius 0: none", c_tank, {98, 0, 34}, 0.0f, true, 0, 0, 0},
        {"a negative radius: none", c_tank, {98, 0, 34}, -4.0f, true, 0, 0, 0},
        {"a radius of no number: none", c_tank, {98, 0, 34}, std::nanf(""), true, 0, 0, 0},
        {"a cell in no region: none", c_tank, {100, 0, 34}, 5.0f, true, 0, 0, 0},
        {"a vehicle without a type: none", c_loose, {98, 0, 34}, 5.0f, true, 0, 0, 0},
        {"off the map", c_tank, {-1, 0, 34}, 5.0f, false, 0, 0, 0},
        {"far off the map", c_tank, {INT32_MIN, 0, INT32_MIN}, 5.0f, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<MapPos> cells{MapPos{1, 2, 3}};
        EXPECT_EQ(service.collectCellsAround(c.vehicle, c.cell, c.radius, cells), c.onMap) << c.name;
        ASSERT_FALSE(cells.empty()) << "appended to: " << c.name;
        EXPECT_EQ(cells.front(), (MapPos{1, 2, 3})) << c.name;
        cells.erase(cells.begin());
        EXPECT_EQ(cells.size(), c.count) << c.name << " " << text(cells);
        for (const MapPos& p : cells) {
            const float dx = float(p.x - c.cell.x), dz = float(p.z - c.cell.z);
            EXPECT_LE(dx * dx + dz * dz, c.radius * c.radius) << c.name << " " << text({p});
            EXPECT_GE(p.x, c.leastX) << c.name << " " << text({p});
            EXPECT_LE(p.x, c.mostX) << c.name << " " << text({p});
        }
    }
}

// The cell itself when valid; else a region point of its strategic cell (its own region's, the nearest of the
// cell's when it has none), a cell outside the map first moved onto its edge; else a region point of a strategic
// cell drawn from the nearest ring that has regions; false when no cell has any.
TEST_F(AIPathfindingQueriesTest, AValidCellIsFoundNearAnInvalidOne) {
    struct Case {
        MapPos at, expected;
        const char* what;
    } const cases[] = {
        {{10, 0, 10}, {10, 0, 10}, "valid"},
        {{100, 0, 10}, {98, 0, 34}, "on the wall: the nearer region point"},
        {{-20, 0, 10}, {34, 0, 34}, "outside: the region of the edge cell"},
    };
    for (const Case& c : cases) {
        MapPos out;
        ASSERT_TRUE(service.findValidCell(c_tank, c.at, out)) << c.what;
        EXPECT_EQ(out, c.expected) << c.what;
    }
    const std::vector<MapPos> ring{{162, 0, 162}, {226, 0, 162}, {162, 0, 226}};
    const uint32_t before = globalRandom.state();
    MapPos out;
    ASSERT_TRUE(service.findValidCell(c_tank, MapPos{220, 0, 220}, out));
    EXPECT_NE(globalRandom.state(), before) << "the cell was drawn";
    EXPECT_TRUE(out == ring[0] || out == ring[1] || out == ring[2]) << text({out});

    AIPathfinding bare;
    bare.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2);
    bare.addSearchType("tank", 0, 0);
    CellMap* level = bare.getVehicleTask(c_tank)->getLevelMap(0);
    level->makeTilesPrivate(MapPos{10, 0, 10}, MapPos{10, 0, 10});
    level->setValue(MapPos{10, 0, 10}, 1);
    EXPECT_FALSE(bare.findValidCell(c_tank, MapPos{10, 0, 10}, out)) << "a strategic map without regions";
}

// The free box about a point grows in the cells of its coarsest free level (4 here) and stops at the wall: its
// east corner is the last free cell's, 96, moved out by one cell.
TEST_F(AIPathfindingQueriesTest, TheLocalSearchBoxStopsAtTheWall) {
    EXPECT_TRUE(service.isInLocalSearchRange(c_tank, Vec3(90, 0, 10), Vec3(99, 0, 10)));
    EXPECT_FALSE(service.isInLocalSearchRange(c_tank, Vec3(90, 0, 10), Vec3(105, 0, 10)));
    EXPECT_FALSE(service.isInLocalSearchRange(c_tank, MapPos{100, 0, 10}, MapPos{90, 0, 10})) << "from the wall";
    EXPECT_FALSE(service.isInLocalSearchRange(c_loose, MapPos{90, 0, 10}, MapPos{91, 0, 10}));

    Vec2 min, max, centre;
    ASSERT_TRUE(service.getLocalSearchArea(c_tank, Vec2(90, 10), min, max, centre));
    EXPECT_EQ(max.x, 100.0f);
    EXPECT_EQ(centre.x, min.x + (max.x - min.x) / 2);
    EXPECT_EQ(centre.y, min.y + (max.y - min.y) / 2);
    EXPECT_FALSE(service.getLocalSearchArea(c_tank, Vec2(100.5f, 10), min, max, centre));
    EXPECT_TRUE(min.x == 100.5f && max.x == 100.5f && centre.x == 100.5f && centre.y == 10.0f);

    MapPos boxMin, boxMax;
    service.getLocalSearchBox(c_tank, MapPos{90, 0, 10}, boxMax, boxMin);
    EXPECT_EQ(boxMax.x, 100);
    service.getLocalSearchBox(c_tank, MapPos{100, 0, 10}, boxMax, boxMin);
    EXPECT_TRUE(boxMax == (MapPos{100, 0, 10}) && boxMin == boxMax) << "on the wall: the cell itself";
    boxMax = boxMin = MapPos{-7, -7, -7};
    service.getLocalSearchBox(c_tank, MapPos{300, 0, 10}, boxMax, boxMin);
    EXPECT_TRUE(boxMax == (MapPos{-7, -7, -7}) && boxMin == boxMax) << "outside: left as they were";
}

// Sliced on a lent resource: a slice of no time leaves the search running, the next ends it and writes the path
// into the buffer, start first and goal last, (x, level, z).
TEST_F(AIPathfindingQueriesTest, ALocalSearchRunsInSlicesIntoTheBuffer) {
    Recorded buffer;
    bool running = false;
    double budget = 0.0;
    MapPos from{10, 0, 10};
    ASSERT_TRUE(service.searchLocal(m_resource, c_tank, from, MapPos{120, 0, 10}, 0.0f, budget, buffer, &running,
                                    false, {}));
    EXPECT_TRUE(running);
    EXPECT_TRUE(buffer.points.empty());
    budget = 10.0;
    ASSERT_TRUE(service.searchLocal(m_resource, c_tank, from, MapPos{120, 0, 10}, 0.0f, budget, buffer, &running,
                                    true, {}));
    EXPECT_FALSE(running);
    ASSERT_GE(buffer.points.size(), 3u);
    EXPECT_EQ(buffer.points.front(), (MapPos{10, 2, 10}));
    EXPECT_EQ(buffer.points.back().x, 120);
    EXPECT_EQ(buffer.points.back().z, 10);
    for (const MapPos& p : buffer.points) EXPECT_TRUE(p.x < 100 || p.x > 101 || p.z >= 200) << text(buffer.points);

    // Out of a circle about the start; refused for a goal inside one, a cell on the wall or an unknown resource.
    Recorded escaped;
    MapPos inside{30, 0, 30};
    const std::vector<GroundCircle> circle{{30.0f, 30.0f, 3.0f}};
    ASSERT_TRUE(service.searchLocal(m_resource, c_tank, inside, MapPos{60, 0, 30}, 0.0f, budget, escaped, &running,
                                    false, circle));
    EXPECT_NE(inside, (MapPos{30, 0, 30})) << "moved out of the circle";
    EXPECT_FALSE(service.searchLocal(m_resource, c_tank, from, MapPos{30, 0, 30}, 0.0f, budget, escaped, &running,
                                     false, circle));
    EXPECT_FALSE(service.searchLocal(m_resource, c_tank, from, MapPos{100, 0, 10}, 0.0f, budget, escaped, &running,
                                     false, {}));
    EXPECT_FALSE(service.searchLocal(9, c_tank, from, MapPos{120, 0, 10}, 0.0f, budget, escaped, &running, false, {}));
}

// The strategic route round the wall's north end: the region points (x, region, z), each in a cell beside the one
// before; the world form finds the two regions itself.
TEST_F(AIPathfindingQueriesTest, AStrategicSearchGoesRoundTheWall) {
    Recorded buffer;
    bool running = true;
    double budget = 10.0;
    ASSERT_TRUE(service.searchStrategic(m_resource, c_tank, MapPos{10, 0, 10}, MapPos{200, 0, 10}, 0.01f, budget,
                                        buffer, &running, false));
    EXPECT_FALSE(running);
    const std::vector<MapPos>& route = buffer.points;
    ASSERT_GE(route.size(), 8u) << text(route);
    EXPECT_EQ(route.front(), (MapPos{34, 0, 34}));
    EXPECT_EQ(route.back(), (MapPos{226, 0, 34}));
    bool roundTheEnd = false;
    for (size_t i = 1; i < route.size(); ++i) {
        EXPECT_EQ(std::abs((route[i].x >> 6) - (route[i - 1].x >> 6)) + std::abs((route[i].z >> 6) - (route[i - 1].z >> 6)),
                  1)
            << text(route);
        roundTheEnd = roundTheEnd || route[i].z >= 192;
    }
    EXPECT_TRUE(roundTheEnd) << text(route);

    MapPos points[64];
    uint16_t count = 0;
    ASSERT_TRUE(service.findStrategicPath(m_resource, c_tank, Vec3(10, 0, 10), Vec3(200, 0, 10), 64, points, count,
                                          0.01f));
    ASSERT_GE(count, 2);
    EXPECT_EQ(points[0], route.front());
    EXPECT_EQ(points[count - 1], route.back());
    EXPECT_FALSE(service.findStrategicPath(m_resource, c_tank, Vec3(100.5f, 0, 10), Vec3(200, 0, 10), 64, points,
                                           count, 0.01f))
        << "a start in no region";
    EXPECT_EQ(count, 0);
}

// A whole local search: its points from the start, at most as many as asked, counted; none when no way leads to
// the goal. The ring form appends them to the caller's ring.
TEST_F(AIPathfindingQueriesTest, AWholeLocalSearchFillsTheCallersPoints) {
    MapPos points[256];
    uint16_t count = 0;
    const uint64_t before = service.getLocalPathSearchCount();
    ASSERT_TRUE(service.findLocalPath(m_resource, c_tank, Vec3(10, 0, 10), Vec3(120, 0, 10), 0.0f, 256, points,
                                      count));
    ASSERT_GE(count, 3);
    EXPECT_EQ(points[0], (MapPos{10, points[0].y, 10}));
    EXPECT_EQ(points[count - 1].x, 120);
    ASSERT_TRUE(service.findLocalPath(m_resource, c_tank, MapPos{10, 0, 10}, MapPos{120, 0, 10}, 0.0f, 2, points,
                                      count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(service.findLocalPath(m_resource, c_tank, MapPos{10, 0, 10}, MapPos{220, 0, 220}, 0.0f, 256, points,
                                       count))
        << "a goal in the wet corner";
    EXPECT_EQ(count, 0);

    // West of the wall the way fits the ring behind its contents; round the wall it does not, and the ring is
    // emptied.
    std::vector<MapPos> places(64);
    AStarPointRing ring{64, 5, 5, places.data()};
    bool appended = false;
    ASSERT_TRUE(service.findLocalPath(m_resource, c_tank, MapPos{10, 0, 10}, MapPos{90, 0, 10}, 0.0f, ring, appended));
    EXPECT_TRUE(appended);
    ASSERT_GT(ring.end, 7);
    EXPECT_EQ(places[5], (MapPos{10, places[5].y, 10}));
    EXPECT_EQ(places[size_t(ring.end - 1)].x, 90);
    ring.first = ring.end = 5;
    appended = false;
    ASSERT_TRUE(service.findLocalPath(m_resource, c_tank, MapPos{10, 0, 10}, MapPos{120, 0, 10}, 0.0f, ring, appended));
    EXPECT_TRUE(appended);
    EXPECT_EQ(ring.end, ring.first) << "more than 63 points";
    EXPECT_EQ(service.getLocalPathSearchCount(), before + 5);
    EXPECT_FALSE(service.findLocalPath(m_resource, c_loose, MapPos{10, 0, 10}, MapPos{120, 0, 10}, 0.0f, 256, points,
                                       count));
}

// Consistent maps give no line; a region point on a cell the level map blocks makes its search type's line.
TEST_F(AIPathfindingQueriesTest, ValidationNamesTheTypesWhoseRegionsTheLevelMapBlocks) {
    EXPECT_EQ(service.validateMaps(), "");
    CellMap* level = service.getVehicleTask(c_tank)->getLevelMap(0);
    level->makeTilesPrivate(MapPos{98, 0, 34}, MapPos{98, 0, 34});
    level->setValue(MapPos{98, 0, 34}, 1);
    EXPECT_EQ(service.validateMaps(), "land:tank is incompatible\n");
}

}  // namespace
}  // namespace aipathfindingqueriestest
