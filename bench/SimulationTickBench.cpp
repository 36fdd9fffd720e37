#include <benchmark/benchmark.h>

#include <chrono>

#include "Engine/World/ObjectManager.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/TreeFakes.h"
#include "Game/GameServer/GameServer.h"

using namespace kesk;
using namespace kesk::orn2;
using namespace kesk::orn2::world;

namespace {

constexpr int c_worldObjects = 5000;
constexpr double c_tickSeconds = 1.0 / 30.0;

// An object whose update moves it a little, as the cheapest moving thing of a level would.
class MovingObject final : public BObject<IObject> {
public:
    MovingObject() : BObject<IObject>(nullptr) {}
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }
    void update(float dt, uint32_t) override { m_travelled += dt; }

private:
    ~MovingObject() override = default;
    uint32_t m_refs = 1;
    float m_travelled = 0.0f;
};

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
        physicsNodeManager = nullptr;
        physics->release();
        objectManager = nullptr;
        objects->release();
    }
    worldtest::ScopedObjectPool pool;
    worldtest::ScopedRelativeTransformPool transforms;
    ObjectManager* objects;
    PhysicsNodeManager* physics;
    vd::GameServer* game;
};

// One simulation tick of a playing game over a level's worth of updated objects, against the 33.3 ms a tick
// lasts at 30 ticks a second.
void BM_SimulationTick5000Objects(benchmark::State& state) {
    World world;
    for (int i = 0; i < c_worldObjects; ++i) (new MovingObject())->setFlags(hasUpdate, 0);
    double ticking = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.game->simulateFrame(static_cast<float>(c_tickSeconds));
        ticking += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perTick = ticking / static_cast<double>(state.iterations());
    state.counters["tick_us"] = perTick * 1e6;
    state.counters["share_of_tick_pct"] = 100.0 * perTick / c_tickSeconds;
    state.SetItemsProcessed(state.iterations() * c_worldObjects);
}
BENCHMARK(BM_SimulationTick5000Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
