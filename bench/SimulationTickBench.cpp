/*
 * Measures how long GameServer::simulateFrame takes with 5,000 updated objects, first alone and
 * then with 64 AI players. Each benchmark installs fresh managers in the engine's globals, starts
 * a game, adds the objects and steps the game by one 30th of a second per iteration. Set-up and
 * teardown are order-bound: the globals are saved before they are replaced, and the game is
 * released before the managers. Beside the library's own timing, both add up clock readings to
 * report the mean tick and its share of the time a tick may last.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "AI/AIMain.h"
#include "Engine/Core/ClassManager.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/TreeFakes.h"
#include "TickObject.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerWorld.h"
#include "support/RestoreGlobal.h"

namespace simulationtickbench {
namespace {

using namespace kesk;
using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_worldObjects = 5000;
constexpr double c_tickSeconds = 1.0 / 30.0;

using benchobjects::TickObject;

// The members are initialised before the constructor's body runs, so keepObjects and keepPhysics
// save the old globals before the body overwrites them. On the way out the destructor's body
// releases the game and managers first, then the pools go, and the old globals come back last.
struct World {
    World() {
        worldtest::registerFakeCullers();
        objects = new ObjectManager();
        objectManager = objects;
        physics = new PhysicsNodeManager();
        physicsNodeManager = physics;
        game = new vd::GameServer();
        game->init();
        game->setGameStatus(1);
    }
    ~World() {
        game->release();
        physics->release();
        objects->release();
    }
    vdtest::RestoreGlobal<IObjectManager*> keepObjects{objectManager};
    vdtest::RestoreGlobal<IPhysicsNodeManager*> keepPhysics{physicsNodeManager};
    worldtest::ScopedObjectPool pool;
    worldtest::ScopedRelativeTransformPool transforms;
    ObjectManager* objects;
    PhysicsNodeManager* physics;
    vd::GameServer* game;
};

// One simulation tick of a playing game over a level's worth of updated objects, against the 33.3 ms a tick
// lasts at 30 ticks a second.
void BM_SimulationTick5000Objects(benchmark::State& state) {
    // Made before the objects, so that they are created with the pools and managers of this run in
    // place.
    World world;
    for (int i = 0; i < c_worldObjects; ++i) (new TickObject())->setFlags(hasUpdate, 0);
    double ticking = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.game->simulateFrame(static_cast<float>(c_tickSeconds));
        ticking += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perTick = ticking / static_cast<double>(state.iterations());
    state.counters["tick_us"] = perTick * 1e6;
    // A mean of 333 us gives 100 x 0.000333 x 30, about 1 %.
    state.counters["share_of_tick_pct"] = 100.0 * perTick / c_tickSeconds;
    state.SetItemsProcessed(state.iterations() * c_worldObjects);
}
BENCHMARK(BM_SimulationTick5000Objects)->Unit(benchmark::kMicrosecond);

// The same tick with 64 bots, each in its spectator camera, among the level's 5,000 updated objects: their
// input, their cameras and the world, against the 33.3 ms of a tick.
void BM_SimulationTick64Players5000Objects(benchmark::State& state) {
    IClassManager* saved = classManager;
    // Replaced outside the inner block, so that everything made inside is gone before this class
    // manager is released.
    classManager = static_cast<IClassManager*>(new ClassManager());
    {
        // Takes the old pointer before the new manager replaces it below, and puts it back when
        // the block ends.
        const vdtest::RestoreGlobal<IPhysicsNodeManager*> keepPhysics(physicsNodeManager);
        auto players = std::make_unique<vdtest::PlayerWorld>();
        auto physics = new PhysicsNodeManager();
        physicsNodeManager = physics;
        vd::ai::AIMain ai;
        auto* game = new vd::GameServer();
        game->init();
        game->setMaxNrOfPlayers(64);
        game->setGameStatus(1);
        int made = 0;
        // The last argument alternates between 1 and 2, 32 bots for each. A negative answer is not
        // counted, so a "players" counter below 64 shows that some bots were not made.
        for (int i = 0; i < 64; ++i) made += game->createUnspawnedAIPlayer("bot", 1 + i % 2) >= 0;
        for (int i = 0; i < c_worldObjects; ++i) (new TickObject())->setFlags(hasUpdate, 0);
        double ticking = 0.0;
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            game->simulateFrame(static_cast<float>(c_tickSeconds));
            ticking += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const double perTick = ticking / static_cast<double>(state.iterations());
        state.counters["players"] = made;
        state.counters["tick_us"] = perTick * 1e6;
        state.counters["share_of_tick_pct"] = 100.0 * perTick / c_tickSeconds;
        // Released by hand while `ai` and `players` still exist; those two are destroyed at the
        // closing brace.
        game->release();
        physics->release();
    }
    classManager->release();
    classManager = saved;
}
BENCHMARK(BM_SimulationTick64Players5000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace simulationtickbench
