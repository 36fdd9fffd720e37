#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/ObjectPool.h"
#include "support/NeutralSimpleObjectGame.h"
#include "Engine/World/VDSpawnPoint.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Engine/World/VehicleFinder.h"
#include "MallocCount.h"
#include "support/TestTerrain.h"

namespace spawngroupsbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;
using kesk::vd::SpawnGroup;
using kesk::vd::VDSpawnPoint;
using kesk::vd::VDSpawnPointManager;
using kesk::vd::VDSpawnPointTemplate;

// A point of a group, as the team count sees it: only that the group has one.
struct CountedPoint final : ISpawnPoint {
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    uint32_t getSpawnId() override { return 0; }
    bool spawnObject(IObject*, float) override { return false; }
    bool isSpawnBlocked(float) override { return false; }
};

VDSpawnPointManager* makeManager() {
    return static_cast<VDSpawnPointManager*>(
        static_cast<ISpawnPointManager*>(createObject<VDSpawnPointManager>(IID_ISpawnPointManager, 0)));
}

// The game status update counts both teams' groups every tick: 32 groups of 8 points, owned in turn by team 1,
// team 2 and nobody. The cost of one tick's count is one iteration, against the 33.3 ms tick.
void BM_GroupsOfBothTeamsPerTick(benchmark::State& state) {
    VDSpawnPointManager* spawns = makeManager();
    std::vector<CountedPoint> points(32 * 8);
    for (uint32_t g = 0; g < 32; ++g) {
        spawns->setCurrentGroup(g);
        SpawnGroup* group = spawns->getCurrentGroup();
        group->team = static_cast<int32_t>(g % 3);
        for (uint32_t p = 0; p < 8; ++p) group->spawnPoints.push_back(&points[g * 8 + p]);
    }
    benchmark::DoNotOptimize(spawns->getGroupsOfTeam(1).size() + spawns->getGroupsOfTeam(2).size());
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        spawns->release();
        return;
    }
    for (auto _ : state) {
        size_t counted = spawns->getGroupsOfTeam(1).size();
        counted += spawns->getGroupsOfTeam(2).size();
        counted += spawns->hasChangeableGroupNotOfTeam(1) ? 1 : 0;
        benchmark::DoNotOptimize(counted);
    }
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    spawns->release();
}
BENCHMARK(BM_GroupsOfBothTeamsPerTick);

// Vehicles a linear search looks through, as the vehicles' own finder will: the nearest one within the radius.
struct Vehicles final : IVehicleSearch {
    IObject* findNearest(const Vec3& position, float radius, int32_t, int32_t, IObject**) override {
        IObject* nearest = nullptr;
        float best = radius * radius;
        for (IObject* entry : entries) {
            const float d = distanceSquared(entry->getPosition(), position);
            if (d <= best) {
                best = d;
                nearest = entry;
            }
        }
        return nearest;
    }
    std::vector<IObject*> entries;
};

struct ServerView final : testsupport::NeutralSimpleObjectGame {
    bool hasServerPart() override { return true; }
    int32_t getMaterialToGiveDamage() override { return 7; }
    double getRoundTime() override { return 100.0; }
};

// A group of 16 points whose soldiers enter a vehicle on spawning, among 100 vehicles of which only the last
// lies near enough; made once for the process with its own pool.
struct SpawnWorld {
    SpawnWorld() {
        auto* objects = new MemoryPool();
        objects->init(c_objectPoolElementSize, c_objectPoolElementSize * 160, 0);
        objectPool = objects;
        ground.worldSize = 1024.0f;
        ground.waterLevel = 0.0f;
        auto* pointTemplate = static_cast<VDSpawnPointTemplate*>(
            static_cast<IObjectTemplate*>(VDSpawnPointTemplate::create(IID_IObjectTemplate, 0)));
        pointTemplate->m_group = 1;
        pointTemplate->m_enterOnSpawn = true;
        pointTemplate->m_minSpawnHeight = 0.0f;
        auto* vehicleTemplate = static_cast<SimpleObjectTemplate*>(
            static_cast<IObjectTemplate*>(SimpleObjectTemplate::create(IID_IObjectTemplate, 0)));
        spawns = makeManager();
        spawnPointManager = spawns;
        for (int i = 0; i < 16; ++i) {
            IObject* point = pointTemplate->createObject();
            point->init();
            point->setPosition(Vec3(100.0f + float(i), 20.0f, 100.0f));
        }
        for (int i = 0; i < 100; ++i) {
            IObject* entry = vehicleTemplate->createObject();
            entry->setPosition(i == 99 ? Vec3(110.0f, 20.0f, 102.0f) : Vec3(600.0f + float(i), 20.0f, 600.0f));
            vehicles.entries.push_back(entry);
        }
        group = spawns->findGroup(1);
        group->team = 1;
    }

    testsupport::TestTerrain ground;
    Vehicles vehicles;
    ServerView server;
    VDSpawnPointManager* spawns;
    SpawnGroup* group;
};

// One spawn attempt as the game server makes it: can a human spawn in the group, and at which free point. The cost
// of one attempt is one iteration, against the 33.3 ms tick.
void BM_SpawnAttemptOver16PointsAnd100Vehicles(benchmark::State& state) {
    static SpawnWorld* world = new SpawnWorld();
    geom::ITerrain* savedTerrain = geom::terrain;
    geom::terrain = &world->ground;
    ISimpleObjectGame* savedGame = simpleObjectGame;
    simpleObjectGame = &world->server;
    VehicleFinder::search = &world->vehicles;
    ISpawnPointManager* savedManager = spawnPointManager;
    spawnPointManager = world->spawns;
    for (auto _ : state) {
        const bool open = world->group->canSpawn(false);
        benchmark::DoNotOptimize(open ? world->group->pickRandomSpawnPoint(false) : nullptr);
    }
    state.counters["free"] = world->group->pickRandomSpawnPoint(false) ? 1 : 0;
    spawnPointManager = savedManager;
    VehicleFinder::search = nullptr;
    simpleObjectGame = savedGame;
    geom::terrain = savedTerrain;
}
BENCHMARK(BM_SpawnAttemptOver16PointsAnd100Vehicles)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace spawngroupsbench
