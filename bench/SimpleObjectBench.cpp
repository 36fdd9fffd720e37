/*
 * Times one update pass over 4,000 simple objects, half of them fading wrecks and half intact
 * armoured crates, and counts the heap allocations made meanwhile. Two templates produce the
 * objects, which draw on two memory pools of the benchmark's own; the pool globals are switched to
 * these for the set-up and again for each run. Every wreck gets its own fake mesh, and the alpha
 * of the first one is reported at the end as a sign of how far the fade went.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "MallocCount.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IStandardMesh.h"
#include "Engine/World/Armor.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "support/GeometryFake.h"
#include "support/RestoreGlobal.h"

namespace simpleobjectbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_fading = 2000;
constexpr int c_intact = 2000;

// A mesh that only keeps its alpha.
class Mesh final : public testsupport::StandardMeshFake {
public:
    // Both answers are fixed, so no object's release can free a mesh: the vector in World owns
    // them.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == geom::IID_IGeometry || iid == geom::IID_IStandardMesh) return interfaceOf<geom::IStandardMesh>(this);
        return nullptr;
    }
};

// Wrecks that stay in their fade for the whole run, beside armoured objects that are intact. Made once and kept,
// with their pools, which are installed while they are made and while a run updates them.
struct World {
    World() {
        objects = new MemoryPool();
        // Room for all 4,000 objects and 8 spare; the armour pool below is sized for the 2,000
        // crates alone.
        objects->init(c_objectPoolElementSize, c_objectPoolElementSize * (c_fading + c_intact + 8), 0);
        armors = new MemoryPool();
        armors->init(sizeof(Armor), sizeof(Armor) * (c_intact + 8), 0);
        const vdtest::RestoreGlobal<IAllocator*> keepObjects(objectPool, objects);
        const vdtest::RestoreGlobal<IMemoryPool*> keepArmors(armorPool, armors);
        wreck = make();
        wreck->m_destroyed = true;
        // At 1/30 s a tick, 1.0e7 s take 300 million ticks, so the wrecks outlast a run, while a
        // fade start of 0 has them fading at once.
        wreck->m_timeToLiveAfterDeath = 1.0e7f;
        wreck->m_timeToStartFadeAfterDeath = 0.0f;
        crate = make();
        crate->m_hasArmor = true;
        // Sized before any address is handed out: growing the vector later would move the meshes
        // and leave the objects with dangling pointers.
        meshes.resize(c_fading);
        for (int i = 0; i < c_fading; ++i) {
            auto* object = static_cast<SimpleObject*>(wreck->createObject());
            object->setComponent(IID_IGeometryComponent, static_cast<geom::IGeometry*>(&meshes[size_t(i)]));
            all.push_back(object);
        }
        for (int i = 0; i < c_intact; ++i) all.push_back(static_cast<SimpleObject*>(crate->createObject()));
    }
    static SimpleObjectTemplate* make() {
        IBase* made = SimpleObjectTemplate::create(IID_IObjectTemplate, 0);
        return static_cast<SimpleObjectTemplate*>(static_cast<IObjectTemplate*>(made));
    }

    MemoryPool* objects;
    MemoryPool* armors;
    SimpleObjectTemplate* wreck;
    SimpleObjectTemplate* crate;
    std::vector<Mesh> meshes;
    std::vector<SimpleObject*> all;
};

// One simulation tick over every object; the cost of a tick is one iteration, against 1 % of the 33.3 ms tick
// (333 us).
void BM_SimpleObjectTick(benchmark::State& state) {
    // The library may call this function several times to settle its iteration count; the static
    // keeps one world for all of them.
    static World* world = new World();
    const vdtest::RestoreGlobal<IAllocator*> keepObjects(objectPool, world->objects);
    const vdtest::RestoreGlobal<IMemoryPool*> keepArmors(armorPool, world->armors);
    // Untimed ticks, so that one-off work in the first updates is neither timed nor counted.
    for (int warm = 0; warm < 3; ++warm)
        for (SimpleObject* object : world->all) object->update(1.0f / 30.0f, 0);
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    for (auto _ : state)
        for (SimpleObject* object : world->all) object->update(1.0f / 30.0f, 0);
    // Stopped before the counters are filled, since adding them can allocate too. The count is the
    // run's total, not a figure per tick.
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    state.counters["objects"] = c_fading + c_intact;
    state.counters["alpha"] = world->meshes.front().alpha;
    state.SetItemsProcessed(int64_t(state.iterations()) * (c_fading + c_intact));
}
BENCHMARK(BM_SimpleObjectTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace simpleobjectbench
