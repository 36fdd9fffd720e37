// Path maps built in process over the AI sample level as it stands: its patch terrain, its placed crates and its
// spawn points, written to the level's files and loaded back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../HostedAISampleLevel.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/AIMeshLoader.h"
#include "AI/PathFinding/AStarLocalSearch.h"
#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/AStarStrategicSearch.h"
#include "AI/PathFinding/BitImage.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/LevelMapSet.h"
#include "AI/PathFinding/StrategicMap.h"
#include "AI/PathFinding/Vehicle.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"

namespace samplelevelmapstest {
namespace {

using kesk::orn2::Vec2;
namespace orn2 = kesk::orn2;
using namespace kesk::vd::ai;

class Checks {
public:
    void expect(bool holds, const std::string& what) {
        if (!holds) m_failures << what << "\n";
    }
    bool passed() const {
        if (!m_failures.str().empty()) std::cerr << m_failures.str();
        return m_failures.str().empty();
    }

private:
    std::ostringstream m_failures;
};

bool blockedAt(const LevelMapSet& set, uint32_t level, int32_t x, int32_t z) {
    return set.getLevelMap(level)->getValue(MapPos{x, 0, z}) != 0;
}

// Cell by cell over the set's kept levels.
bool sameLevels(const LevelMapSet& a, const LevelMapSet& b) {
    for (uint32_t level = a.getFirstLevel(); level <= a.getLastLevel(); ++level)
        for (int32_t z = 0; z < AIMapGeometry::sizeZ; z += 1 << level)
            for (int32_t x = 0; x < AIMapGeometry::sizeX; x += 1 << level)
                if (blockedAt(a, level, x, z) != blockedAt(b, level, x, z)) return false;
    return true;
}

bool checkMaps(kesk::vd::GameServer&) {
    Checks check;
    check.expect(AIMapGeometry::sizeXLog2 == 10 && AIMapGeometry::sizeZLog2 == 10,
                 "the AI's geometry is not the level's 1024 world");
    std::vector<Vec2> spawns;
    for (const auto& [id, object] : kesk::orn2::world::objectManager->getAllObjects())
        if (object->m_template && object->m_template->getName().rfind("spawnpoint", 0) == 0)
            spawns.emplace_back(object->getPosition().x, object->getPosition().z);
    // Two at each base, team 1's lakeside point and team 2's forward one, dry ground on this level.
    check.expect(spawns.size() == 6, "spawn points: " + std::to_string(spawns.size()));

    // As the path-finding service builds a search map: with a loader of AI meshes (the level has none), a brush of
    // 3 × 3, the two slice heights and the default passes.
    AIMeshLoader loader;
    BitImage brush(3, 3);
    for (uint32_t j = 0; j < 3; ++j)
        for (uint32_t i = 0; i < 3; ++i) brush.set(i, j, true);
    const float heights[2] = {0.5f, 1.5f};
    LevelMapSet soldiers("Soldier", kesk::orn2::geom::terrain, false, 1.0f, 30.0f, 0, 3, AIMapGeometry::sizeXLog2,
                         AIMapGeometry::sizeZLog2);
    soldiers.build(brush, spawns, heights, 2, 15, true);
    size_t blocked = 0;
    for (int32_t z = 0; z < 1024; ++z)
        for (int32_t x = 0; x < 1024; ++x) {
            const bool here = blockedAt(soldiers, 0, x, z);
            blocked += here;
            if (here && !blockedAt(soldiers, 1, x & ~1, z & ~1))
                check.expect(false, "a blocked cell under a free parent at " + std::to_string(x) + "," +
                                        std::to_string(z));
        }
    check.expect(blocked > 0 && blocked < 1024u * 1024u, "level 0 blocks " + std::to_string(blocked) + " cells");
    for (const Vec2& spawn : spawns)
        check.expect(!blockedAt(soldiers, 0, int32_t(spawn.x), int32_t(spawn.y)),
                     "a spawn point's cell is blocked at " + std::to_string(spawn.x) + "," + std::to_string(spawn.y));
    std::cerr << "soldier level 0: " << blocked << " of " << 1024 * 1024 << " cells blocked\n";

    check.expect(soldiers.saveAll("Pathfinding/"), "the levels were not saved");
    check.expect(soldiers.write8BitAll("Pathfinding/"), "the images were not written");
    LevelMapSet loaded("Soldier", kesk::orn2::geom::terrain, false, 1.0f, 30.0f, 0, 3, AIMapGeometry::sizeXLog2,
                       AIMapGeometry::sizeZLog2);
    check.expect(loaded.loadAll("Pathfinding/"), "the levels did not load back");
    check.expect(sameLevels(soldiers, loaded), "the levels loaded back differ from those built");

    // The objects alone, with a brush of one cell: each crate (a cube of side 2 at 480/34.7/500 and 520/34.4/500) is
    // its square outline about its centre, which stays free.
    BitImage dot(1, 1);
    dot.set(0, 0, true);
    LevelMapSet objects("Objects", kesk::orn2::geom::terrain, false, 1.0f, 30.0f, 0, 0, AIMapGeometry::sizeXLog2,
                        AIMapGeometry::sizeZLog2);
    objects.build(dot, {}, heights, 2, MBFObjectLines, true);
    for (int32_t crateX : {480, 520}) {
        for (int32_t dz = -1; dz <= 1; ++dz)
            for (int32_t dx = -1; dx <= 1; ++dx)
                check.expect(blockedAt(objects, 0, crateX + dx, 500 + dz) == (dx != 0 || dz != 0),
                             "crate at " + std::to_string(crateX) + ": cell " + std::to_string(dx) + "," +
                                 std::to_string(dz));
    }
    check.expect(!blockedAt(objects, 0, 300, 300), "open ground blocked by the objects");
    check.expect(loader.cachedCount() > 0, "map building asked the loader for no AI mesh");
    return check.passed();
}

// The level's AI script loaded the maps the build shipped in the level's archive: the soldiers' map blocks cells
// about each crate and leaves the teams' spawn areas and the open ground between them free.
bool checkShippedMaps(kesk::vd::GameServer&) {
    Checks check;
    check.expect(aiPathfinding && aiPathfinding->getNVehicles() == 1, "the level's script declared no one vehicle");
    if (!aiPathfinding) return check.passed();
    check.expect(aiPathfinding->getNumAStarResources() == 2, "the level's two search resources");
    const int32_t soldier = aiPathfinding->getVehicleIndex("Soldier");
    check.expect(soldier == 0 && aiPathfinding->isVehicleUsed(soldier), "no Soldier vehicle with a search type");
    for (const Vec2& spawn : {Vec2(200, 200), Vec2(210, 200), Vec2(820, 820), Vec2(810, 820), Vec2(300, 300)})
        check.expect(aiPathfinding->isPositionValid(soldier, spawn),
                     "blocked at " + std::to_string(spawn.x) + "," + std::to_string(spawn.y));
    for (int32_t crateX : {480, 520}) {
        int32_t blocked = 0;
        for (int32_t dz = -3; dz <= 3; ++dz)
            for (int32_t dx = -3; dx <= 3; ++dx)
                blocked += !aiPathfinding->isCellValid(soldier, MapPos{crateX + dx, 0, 500 + dz});
        check.expect(blocked > 0, "nothing blocked about the crate at " + std::to_string(crateX));
    }
    // A level map of the same name read straight from the archive holds what the service loaded.
    LevelMapSet fromArchive("Soldier", kesk::orn2::geom::terrain, false, 1.0f, 45.0f, 0, 3, AIMapGeometry::sizeXLog2,
                            AIMapGeometry::sizeZLog2);
    check.expect(fromArchive.loadAll(AIPathfinding::mapFolder()), "the shipped maps did not load from the archive");
    Vehicle* task = aiPathfinding->getVehicleTask(soldier);
    check.expect(task && sameLevels(task->getLevelMaps(), fromArchive), "the loaded maps differ from the archive's");
    return check.passed();
}

// The soldiers' strategic map built here over the level maps the level's script loaded: a strategic search from
// one team's spawn area to the other's, then a local search from each of its points to the next, joins the two
// on cells the soldiers may use.
bool checkSearchesBetweenTheSpawns(kesk::vd::GameServer&) {
    Checks check;
    Vehicle* task = aiPathfinding ? aiPathfinding->getVehicleTask(0) : nullptr;
    check.expect(task != nullptr, "no soldiers' vehicle");
    if (!task) return check.passed();
    StrategicMap map("Soldier", *task, AIMapGeometry::sizeXLog2, AIMapGeometry::sizeZLog2);
    StrategicMap* const shipped = task->getStrategicMap();
    task->setStrategicMap(&map);
    map.build();
    const MapPos from{200, 0, 200}, to{820, 0, 820};
    const int32_t fromRegion = map.regionOf(from), toRegion = map.regionOf(to);
    check.expect(fromRegion >= 0 && toRegion >= 0, "a spawn area in no region");

    AStarResource engine;
    AStarStrategicSearch strategic;
    strategic.setup(task, MapPos{from.x, fromRegion, from.z}, MapPos{to.x, toRegion, to.z}, 0.01f, MapPos{}, MapPos{});
    std::vector<MapPos> route(512);
    const bool routed = engine.search(strategic);
    route.resize(routed ? size_t(engine.getPath(route.data(), int32_t(route.size()), nullptr)) : 0);
    engine.reset();
    check.expect(routed && route.size() >= 10, "strategic route of " + std::to_string(route.size()) + " points");
    for (size_t i = 1; i < route.size(); ++i) {
        const int32_t cells = std::abs((route[i].x >> 6) - (route[i - 1].x >> 6)) +
                              std::abs((route[i].z >> 6) - (route[i - 1].z >> 6));
        check.expect(cells == 1, "route points " + std::to_string(i - 1) + " and " + std::to_string(i) +
                                     " are not in neighbouring cells");
    }

    // From the start through every region point after the start's to the goal.
    std::vector<MapPos> targets(route.size() > 1 ? route.begin() + 1 : route.end(), route.end());
    targets.push_back(to);
    MapPos at = from;
    size_t nodes = 0;
    for (const MapPos& target : targets) {
        AStarLocalSearch local;
        local.setup(task, at, MapPos{target.x, 0, target.z}, 0.0f, -1.0f);
        std::vector<MapPos> points(4096);
        std::vector<int32_t> levels(4096);
        const bool found = engine.search(local);
        const int32_t n = found ? engine.getPath(points.data(), int32_t(points.size()), levels.data()) : 0;
        engine.reset();
        check.expect(n > 0, "no local path from " + std::to_string(at.x) + "," + std::to_string(at.z) + " to " +
                                std::to_string(target.x) + "," + std::to_string(target.z));
        if (n == 0) break;
        for (int32_t i = 0; i < n; ++i) {
            const CellMap* level = task->getLevelMap(uint32_t(levels[size_t(i)]));
            check.expect(level && level->getValue(points[size_t(i)]) == 0, "a local path through a blocked cell");
        }
        nodes += size_t(n);
        at = MapPos{points[size_t(n - 1)].x, 0, points[size_t(n - 1)].z};
    }
    check.expect(at == to, "the searches ended at " + std::to_string(at.x) + "," + std::to_string(at.z));
    std::cerr << "spawn to spawn: " << route.size() << " strategic points, " << nodes << " local nodes\n";
    task->setStrategicMap(shipped);
    return check.passed();
}

// The maps the level's script loaded from the archive, strategic map included: the service's whole searches join
// the two teams' spawn areas, a strategic path first and then a local path from each of its points to the next.
bool checkShippedPathsBetweenTheSpawns(kesk::vd::GameServer&) {
    Checks check;
    IAIPathfinding* service = aiPathfinding;
    uint32_t resource = ~0u;
    check.expect(service && service->acquireAStarResource(resource), "no search resource to be had");
    if (!check.passed()) return false;
    MapPos region;
    check.expect(service->getRegionOfCell(0, MapPos{200, 0, 200}, region) &&
                     service->getRegionOfCell(0, MapPos{820, 0, 820}, region),
                 "the shipped strategic map gives a spawn area no region");
    MapPos route[256];
    uint16_t count = 0;
    check.expect(service->findStrategicPath(resource, 0, orn2::Vec3(200, 0, 200), orn2::Vec3(820, 0, 820), 256,
                                            route, count, 0.01f) &&
                     count >= 10,
                 "strategic path of " + std::to_string(count) + " points");
    MapPos at{200, 0, 200};
    for (uint16_t i = 1; i <= count && count > 0; ++i) {
        const MapPos target = i < count ? MapPos{route[i].x, 0, route[i].z} : MapPos{820, 0, 820};
        MapPos points[4096];
        uint16_t n = 0;
        const bool found = service->findLocalPath(resource, 0, at, target, 0.0f, 4096, points, n);
        check.expect(found && n > 0, "no local path to " + std::to_string(target.x) + "," + std::to_string(target.z));
        if (!found || n == 0) break;
        for (uint16_t j = 0; j < n; ++j)
            check.expect(service->isCellValid(0, points[j], 0), "a local path through a blocked cell");
        at = MapPos{points[n - 1].x, 0, points[n - 1].z};
    }
    check.expect(at == (MapPos{820, 0, 820}), "the paths ended at " + std::to_string(at.x) + "," + std::to_string(at.z));
    service->releaseAStarResource(resource);
    return check.passed();
}

TEST(SampleLevelMapsTest, TheShippedMapsGivePathsBetweenTheTeamsSpawnAreas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkShippedPathsBetweenTheSpawns), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

TEST(SampleLevelMapsTest, StrategicThenLocalSearchesJoinTheTeamsSpawnAreas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkSearchesBetweenTheSpawns), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

TEST(SampleLevelMapsTest, TheShippedMapsAreLoadedByTheLevelsScript) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkShippedMaps), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

TEST(SampleLevelMapsTest, MapsBuiltOverTheLevelSaveAndLoadBackEqual) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(hostedaisamplelevel::hostAndCheck(&checkMaps), ::testing::ExitedWithCode(0),
                hostedaisamplelevel::c_answered);
}

}  // namespace
}  // namespace samplelevelmapstest
