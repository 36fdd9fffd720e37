#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "EffectBenchWorld.h"
#include "Engine/Core/IModule.h"
#include "Engine/World/Effects/Particle.h"
#include "Engine/World/Effects/SpriteParticle.h"
#include "Engine/World/Object.h"
#include "MallocCount.h"

namespace effectprecachebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_templates = 500;

// A template whose objects are plain world objects from the world pool: what pre-caching costs without effects.
class PlainTemplate final : public ObjectTemplate {
public:
    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override {
        const uint32_t left = --m_refCount;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override { return answerTemplateInterface(iid); }
    IObject* createObject() override { return new Object(this); }

private:
    ~PlainTemplate() override = default;
    uint32_t m_refCount = 1;
};

// Each iteration pre-caches every template as a level's load does (one object made, initialised and killed) and
// deletes the killed objects, as the load does right after; the templates are marked unused again for the next.
template <typename T>
void BM_PreCacheTemplates(benchmark::State& state) {
    effectbench::World world;
    std::vector<IObjectTemplate*> templates;
    for (int i = 0; i < c_templates; ++i)
        templates.push_back(static_cast<IObjectTemplate*>(createObject<T>(IID_IObjectTemplate, 0)));
    auto round = [&] {
        for (IObjectTemplate* t : templates) {
            t->setFlags(0, templateHasBeenUsed);
            t->preCache();
        }
        world.manager->updateCullers();
        world.manager->deleteKilledObjects();
    };
    round();  // warm-up: the pools' blocks and the manager's nodes exist
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        for (IObjectTemplate* t : templates) t->release();
        return;
    }
    for (auto _ : state) round();
    g_countAllocations = false;
    state.counters["allocations_per_object"] = double(g_allocations) / double(state.iterations() * c_templates);
    state.counters["ns_per_object"] = benchmark::Counter(double(state.iterations()) * c_templates * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_templates);
    for (IObjectTemplate* t : templates) t->release();
}
BENCHMARK_TEMPLATE(BM_PreCacheTemplates, ParticleTemplate)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_PreCacheTemplates, SpriteParticleNewTemplate)->Unit(benchmark::kMicrosecond);
// The baseline: plain objects from the world pool.
BENCHMARK_TEMPLATE(BM_PreCacheTemplates, PlainTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace effectprecachebench
