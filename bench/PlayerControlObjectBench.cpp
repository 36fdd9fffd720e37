#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchTemplates.h"
#include "Engine/Core/MemoryPool.h"
#include "support/NeutralSimpleObjectGame.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/TestGamePlayer.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/Vehicles/PlayerControlObject.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "Engine/World/Vehicles/SoldiersOnFoot.h"
#include "MallocCount.h"

// The vehicles' half-second upkeep and their initialisation. A frame of the server is 33.3 ms.
namespace playercontrolobjectbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;
using benchtemplates::make;
using benchtemplates::Templates;

constexpr int c_vehicles = 200;
constexpr int c_players = 64;

// A soldier's template, as the nearby-soldier test knows one: by its class.
class SoldierTemplate final : public SimpleObjectTemplate {
public:
    static IBase* create(uint32_t, uint32_t) { return static_cast<IObjectTemplate*>(new SoldierTemplate()); }
    uint32_t getClassId() override { return CID_VDSoldierTemplate; }
};

// A player alive on foot in its soldier.
class WalkingPlayer final : public worldtest::TestGamePlayer {
public:
    WalkingPlayer(int32_t playerId, IObject* soldier)
        : TestGamePlayer(playerId, "walker" + std::to_string(playerId), 1), m_soldier(soldier) {
        alive = true;
    }
    IObject* getVehicle() override { return m_soldier; }

private:
    IObject* m_soldier;
};

// The game's damage road, counting what reaches it.
struct CountingServer final : testsupport::NeutralSimpleObjectGame {
    bool hasServerPart() override { return true; }
    bool damageObject(IObject*, float, int32_t, int32_t, int32_t, const Vec3&, int32_t, bool, bool) override {
        ++hits;
        return true;
    }
    int64_t hits = 0;
};

// 200 vehicles of a hull with a gunner's place, spread 10 apart, none near any of 64 soldiers on foot, all
// counting their time to live down; made once for the process.
struct Motorpool {
    Motorpool() {
        Workshop open(*this);
        make<PlayerControlObjectTemplate>(templates, "gunner");
        car = make<PlayerControlObjectTemplate>(templates, "car");
        car->addTemplate("gunner");
        soldierTemplate = static_cast<SoldierTemplate*>(
            static_cast<IObjectTemplate*>(SoldierTemplate::create(IID_IObjectTemplate, 0)));
        for (int i = 0; i < c_vehicles; ++i) {
            auto* v = static_cast<PlayerControlObject*>(car->createObject());
            v->init();
            v->setPosition(Vec3(float(i % 20) * 10.0f, 0.0f, float(i / 20) * 10.0f));
            v->setTimeToLive(1e9f);
            vehicles.push_back(v);
        }
        for (int i = 0; i < c_players; ++i) {
            IObject* soldier = soldierTemplate->createObject();
            soldier->init();
            soldier->setPosition(Vec3(float(i) * 3.0f + 1000.0f, 0.0f, 1000.0f));
            walkers.push_back(std::make_unique<WalkingPlayer>(i, soldier));
            players->addPlayer(walkers.back().get());
        }
    }

    // The motor pool's pools, templates, players and damage road in place of the others', while it lives.
    struct Workshop {
        explicit Workshop(Motorpool& m)
            : objects(objectPool), transforms(relativeTransformPool), templateManager(objectTemplateManager),
              savedPlayers(playerManager), server(simpleObjectGame) {
            objectPool = m.objects;
            relativeTransformPool = m.transforms;
            objectTemplateManager = &m.templates;
            playerManager = m.players;
            simpleObjectGame = &m.damage;
        }
        ~Workshop() {
            objectPool = objects;
            relativeTransformPool = transforms;
            objectTemplateManager = templateManager;
            playerManager = savedPlayers;
            simpleObjectGame = server;
        }
        IAllocator* objects;
        IAllocator* transforms;
        IObjectTemplateManager* templateManager;
        IPlayerManager* savedPlayers;
        ISimpleObjectGame* server;
    };

    IAllocator* objects = benchtemplates::pool(c_objectPoolElementSize, 4 * c_vehicles + c_players + 16);
    IAllocator* transforms = benchtemplates::pool(sizeof(Mat4), 4 * c_vehicles + c_players + 16);
    Templates templates;
    PlayerManager* players = new PlayerManager();
    CountingServer damage;
    PlayerControlObjectTemplate* car = nullptr;
    SoldierTemplate* soldierTemplate = nullptr;
    std::vector<PlayerControlObject*> vehicles;
    std::vector<std::unique_ptr<WalkingPlayer>> walkers;
};

Motorpool& motorpool() {
    static Motorpool* made = new Motorpool();
    return *made;
}

// One half-second upkeep of every vehicle: the spawner look-up, the nearby-soldier test over 64 players, the
// occupant test and the countdown. One iteration is one upkeep of all 200, each called on its own outside the
// world's frame pass, so every vehicle reads the 64 players itself.
void BM_PcoUpkeepOf200Vehicles(benchmark::State& state) {
    Motorpool& m = motorpool();
    Motorpool::Workshop open(m);
    for (auto _ : state)
        for (PlayerControlObject* v : m.vehicles) v->frameUpdate(PlayerControlObject::c_upkeepPeriod);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_vehicles);
}
BENCHMARK(BM_PcoUpkeepOf200Vehicles)->Unit(benchmark::kMicrosecond);

// The same upkeep as the server's frame runs it: in one pass of the world's frame updates, where the first
// vehicle gathers the 64 soldiers on foot and the others share the gathering. The pass, its gathering included,
// is inside the timed loop: one iteration is one frame in which all 200 vehicles run their upkeep.
void BM_PcoUpkeepOf200VehiclesInOneFramePass(benchmark::State& state) {
    Motorpool& m = motorpool();
    Motorpool::Workshop open(m);
    for (auto _ : state) {
        const SoldiersOnFootPass pass;
        for (PlayerControlObject* v : m.vehicles) v->frameUpdate(PlayerControlObject::c_upkeepPeriod);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_vehicles);
}
BENCHMARK(BM_PcoUpkeepOf200VehiclesInOneFramePass)->Unit(benchmark::kMicrosecond);

// The floor under them: the same 200 positions against the same 64 soldiers in a bare loop of squared distances.
void BM_PcoBareNearbyLoop(benchmark::State& state) {
    Motorpool& m = motorpool();
    Motorpool::Workshop open(m);
    std::vector<Vec3> at;
    for (PlayerControlObject* v : m.vehicles) at.push_back(v->getPosition());
    std::vector<Vec3> soldiers;
    for (const auto& w : m.walkers) soldiers.push_back(w->getVehicle()->getPosition());
    for (auto _ : state) {
        int near = 0;
        for (const Vec3& p : at)
            for (const Vec3& s : soldiers) {
                const Vec3 d = sub(s, p);
                if (dot(d, d) < 4.0f) ++near;
            }
        benchmark::DoNotOptimize(near);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_vehicles);
}
BENCHMARK(BM_PcoBareNearbyLoop)->Unit(benchmark::kMicrosecond);

// Initialising 200 vehicles: after the first, the walks of the position ids, cameras and parts reuse their
// containers, so what is left is the vehicles' own lists. Counted per vehicle.
void BM_PcoInitialise200Vehicles(benchmark::State& state) {
    Motorpool& m = motorpool();
    Motorpool::Workshop open(m);
    std::vector<IObject*> made(c_vehicles);
    for (IObject*& v : made) v = m.car->createObject();
    made.front()->init();
    const bool counting = startCountingAllocations();
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 1; i < made.size(); ++i) {
            made[i]->destroy();
            made[i] = m.car->createObject();
        }
        const uint64_t before = g_allocations;
        state.ResumeTiming();
        for (size_t i = 1; i < made.size(); ++i) made[i]->init();
        allocations = g_allocations - before;
    }
    g_countAllocations = false;
    for (IObject* v : made) v->destroy();
    if (counting) state.counters["allocationsPerVehicle"] = double(allocations) / double(c_vehicles - 1);
    state.SetItemsProcessed(int64_t(state.iterations()) * (c_vehicles - 1));
}
// Bounded: the remade vehicles' memory stays held while the process runs (about 0.4 MB an iteration here), and an
// unbounded run took several gigabytes.
BENCHMARK(BM_PcoInitialise200Vehicles)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace playercontrolobjectbench
