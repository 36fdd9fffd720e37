/*
 * Times the making and deleting of short-lived objects and the look-up of objects by name, each
 * beside a yardstick: a heap-allocated class for the first, a std::unordered_map for the second. A
 * World puts a new manager and object pool into the globals for one run, and its keepers restore
 * the earlier values afterwards. It has to exist before a run makes its first object.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/World/Object.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/WorldFakes.h"
#include "support/RestoreGlobal.h"

namespace objectmanagerbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_objectsPerTick = 10000;

// The same object on the general heap, to weigh the pool against.
class HeapObject final : public BObject<IObject> {
public:
    explicit HeapObject(IObjectTemplate* t) : BObject<IObject>(t) {}
    uint32_t addRef() override { return ++m_refs; }
    // The count is copied because m_refs is gone once the object has deleted itself.
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }

private:
    // Private, so outside code cannot delete the object or put it on the stack; its life ends
    // through release.
    ~HeapObject() override = default;
    uint32_t m_refs = 1;
};

// A manager with null cullers and, for the pooled objects, objectPool.
struct World {
    World() {
        worldtest::registerFakeCullers();
        manager = new ObjectManager();
        objectManager = manager;
        pool.init(c_objectPoolElementSize, c_objectPoolElementSize * 1024, 0);
        objectPool = &pool;
    }
    ~World() {
        // Runs before any member is destroyed, so the manager is released while the pool and both
        // globals are still in place.
        manager->release();
        pool.release();
    }
    // Both keepers are initialised before the constructor body runs, and so take the old globals
    // before it overwrites them.
    vdtest::RestoreGlobal<IObjectManager*> keepManager{objectManager};
    vdtest::RestoreGlobal<IAllocator*> keepPool{objectPool};
    ObjectManager* manager;
    MemoryPool& pool = *new MemoryPool();
};

// One tick's churn of short-lived objects: made, initialised into the grid, killed and deleted at the step's end.
template <typename T>
void BM_ObjectChurnPerTick(benchmark::State& state) {
    World world;
    worldtest::FakeTemplate crate("crate");
    for (auto _ : state) {
        for (int i = 0; i < c_objectsPerTick; ++i) {
            IObject* o = new T(&crate);
            o->init();
            o->kill();
        }
        world.manager->updateCullers();
        // The killed objects are deleted only here, so all 10000 exist at once and the allocator
        // cannot serve the tick by reusing one slot.
        world.manager->deleteKilledObjects();
    }
    state.SetItemsProcessed(state.iterations() * c_objectsPerTick);
    // An inverted rate is time divided by value: 10 iterations in 20 ms give 0.02 / (10 * 10000 *
    // 1e-9) = 200 ns.
    state.counters["ns_per_object"] =
        benchmark::Counter(double(state.iterations()) * c_objectsPerTick * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_ObjectChurnPerTick, Object)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ObjectChurnPerTick, HeapObject)->Unit(benchmark::kMillisecond);

std::vector<std::string> names() {
    std::vector<std::string> out;
    // 7919 shares no factor with 100000, so the 10000 names are distinct but out of order: 13
    // gives 102947 % 100000, "Object_2947".
    for (int i = 0; i < c_objectsPerTick; ++i) out.push_back("Object_" + std::to_string(i * 7919 % 100000));
    return out;
}

void BM_GetObjectByName(benchmark::State& state) {
    World world;
    const std::vector<std::string> all = names();
    for (const std::string& name : all) (new Object(nullptr))->setName(name);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world.manager->getObjectByName(all[i]));
        if (++i == all.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetObjectByName);

void BM_UnorderedMapByName(benchmark::State& state) {
    const std::vector<std::string> all = names();
    std::unordered_map<std::string, IObject*> map;
    for (const std::string& name : all) map.emplace(name, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(all[i]));
        if (++i == all.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapByName);

}  // namespace
}  // namespace objectmanagerbench
