#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/Mesh/ParticleSystem.h"
#include "Engine/World/Effects/Particle.h"
#include "Engine/World/Effects/SpriteParticle.h"
#include "Engine/World/Module.h"
#include "Engine/World/Object.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/PointPhysicsNode.h"
#include "Engine/World/WorldFakes.h"
#include "MallocCount.h"
#include "support/RestoreGlobal.h"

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

MemoryPool* pool(uint32_t elementSize, uint32_t count) {
    auto* made = new MemoryPool();
    made->init(elementSize, elementSize * count, 0);
    return made;
}

// A manager with null cullers, a node manager, and every pool the three kinds of objects come from, of the sizes
// the modules make them.
struct World {
    World() {
        worldtest::registerFakeCullers();
        objectManager = manager;
        physicsNodeManager = nodes;
    }
    ~World() {
        manager->removeAllObjects();
        manager->deleteKilledObjects();
        manager->release();
        nodes->release();
        for (IAllocator* made : {objectPool, pointPhysicsNodePool}) made->release();
        for (IMemoryPool* made : {particlePool, spriteParticlePool, geom::particleSystemPool}) made->release();
    }

    vdtest::RestoreGlobal<IObjectManager*> keepManager{objectManager};
    vdtest::RestoreGlobal<IPhysicsNodeManager*> keepNodes{physicsNodeManager};
    vdtest::RestoreGlobal<IAllocator*> objects{objectPool, pool(c_objectPoolElementSize, 4096)};
    vdtest::RestoreGlobal<IMemoryPool*> particles{particlePool, pool(c_effectObjectElementSize, 4096)};
    vdtest::RestoreGlobal<IMemoryPool*> sprites{spriteParticlePool, pool(c_effectObjectElementSize, 4096)};
    vdtest::RestoreGlobal<IAllocator*> points{pointPhysicsNodePool, pool(sizeof(PointPhysicsNode), 4096)};
    vdtest::RestoreGlobal<IMemoryPool*> systems{
        geom::particleSystemPool, pool(sizeof(geom::ParticleSystem), geom::c_particleSystemsPerBlock)};
    ObjectManager* manager = new ObjectManager();
    PhysicsNodeManager* nodes = new PhysicsNodeManager();
};

// Each iteration pre-caches every template as a level's load does (one object made, initialised and killed) and
// deletes the killed objects, as the load does right after; the templates are marked unused again for the next.
template <typename T>
void BM_PreCacheTemplates(benchmark::State& state) {
    World world;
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
