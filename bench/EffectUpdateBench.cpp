#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "EffectBenchWorld.h"
#include "Engine/Core/IModule.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/Effects/EffectBundle.h"
#include "Engine/World/Effects/Emitter.h"
#include "Engine/World/Effects/SpriteParticle.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "MallocCount.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/TestTerrain.h"

namespace effectupdatebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_bundles = 1000;
constexpr float c_tick = 1.0f / 30.0f;

template <typename T>
T* makeTemplate(const char* name) {
    auto* made = static_cast<T*>(static_cast<IObjectTemplate*>(createObject<T>(IID_IObjectTemplate, 0)));
    made->setName(name);
    return made;
}

// A thousand effect bundles with a long life and a water range, half of them under the surface with their parts
// started and half above it: a tick counts every life down and tests every bundle's depth, with no start or stop.
void BM_EffectBundlesPerTick(benchmark::State& state) {
    effectbench::World world;
    testsupport::TestTerrain water;
    water.waterLevel = 70.0f;
    vdtest::RestoreGlobal<geom::ITerrain*> ground(geom::terrain, &water);
    EffectBundleTemplate* t = makeTemplate<EffectBundleTemplate>("wake");
    t->m_timeToLive = RandomDistribution(CRD_NONE, 1.0e9f, 0.0f, false);
    t->m_minDistanceUnderWaterSurface = 0.0f;
    t->m_maxDistanceUnderWaterSurface = 5.0f;
    std::vector<IObject*> bundles;
    for (int i = 0; i < c_bundles; ++i) {
        IObject* b = t->createObject();
        b->setPosition(Vec3(float(i), i % 2 ? 67.0f : 75.0f, 0.0f));
        b->init();
        bundles.push_back(b);
    }
    for (int warm = 0; warm < 3; ++warm) world.manager->updateObjects(c_tick, 0, 3);
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        world.manager->removeAllObjects();
        t->release();
        return;
    }
    for (auto _ : state) world.manager->updateObjects(c_tick, 0, 3);
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    state.counters["bundles"] = c_bundles;
    state.counters["tick_share"] = benchmark::Counter(double(state.iterations()) / 30.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_bundles);
    world.manager->removeAllObjects();
    t->release();
}
BENCHMARK(BM_EffectBundlesPerTick)->Unit(benchmark::kMicrosecond);

// The networked game a spawn effect needs; it makes each child it is asked for, or none.
class SpawningGame final : public testsupport::NeutralSimpleObjectGame {
public:
    bool isNetworked() override { return true; }
    IObject* createObjectAt(IObjectTemplate* t, const Vec3&, const Vec3&) override {
        if (refuse) return nullptr;
        IObject* object = t->createObject();
        if (object) object->init();
        return object;
    }
    bool refuse = false;
};

// One spawn effect at 1,000 children a second, its child template given through the seam: each tick's update
// emits the 33 or 34 children due, with their seven draws, their placement and the turn of the axes, and the draw
// of the next interval. With a sprite child every child after the first is a particle of one sprite object; with
// refused children the loop runs the same steps without any object.
void BM_EmitterSpawnLoop(benchmark::State& state) {
    const bool sprites = state.range(0) != 0;
    effectbench::World world;
    SpawningGame game;
    game.refuse = !sprites;
    vdtest::RestoreGlobal<ISimpleObjectGame*> keepGame(simpleObjectGame, &game);
    auto* child = makeTemplate<SpriteParticleNewTemplate>("puff");
    auto* t = makeTemplate<EmitterTemplate>("smoke");
    t->m_isSpawnEffect = true;
    t->m_looping = true;
    // Cycles of 100 s keep the clock's floats fine enough for intervals of a millisecond.
    t->m_timeToLive = RandomDistribution(CRD_NONE, 100.0f, 0.0f, false);
    t->m_intensity = RandomDistribution(CRD_NONE, 1000.0f, 0.0f, false);
    t->m_positionalSpeedInUp = RandomDistribution(CRD_UNIFORM, 1.0f, 2.0f, false);
    t->m_relativePositionInRight = RandomDistribution(CRD_UNIFORM, -0.5f, 0.5f, false);
    auto* e = static_cast<Emitter*>(t->createObject());
    e->init();
    e->setChildTemplate(child);
    for (int warm = 0; warm < 3; ++warm) e->update(c_tick, 3);
    const auto done = [&] {
        world.manager->removeAllObjects();
        t->release();
        child->release();
    };
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        done();
        return;
    }
    for (auto _ : state) e->update(c_tick, 3);
    g_countAllocations = false;
    // A constant rate: 1,000 a second of simulated time.
    const double children = double(state.iterations()) * c_tick * 1000.0;
    state.counters["allocations"] = double(g_allocations);
    state.counters["children_per_update"] = children / double(state.iterations());
    state.counters["ns_per_child"] =
        benchmark::Counter(children * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(children));
    done();
}
BENCHMARK(BM_EmitterSpawnLoop)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace effectupdatebench
