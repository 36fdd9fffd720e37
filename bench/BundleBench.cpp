#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "BenchTemplates.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"

namespace bundlebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_parts = 20;

using benchtemplates::make;
using benchtemplates::Templates;

MemoryPool* pool(uint32_t elementSize) { return benchtemplates::pool(elementSize, c_parts + 8); }

// A hull with a turret that carries a gun and 17 further parts: 20 objects, as a vehicle is respawned, beside the
// same 20 parts made one by one. Made once and kept for the process.
struct Garage {
    Garage() {
        Workshop open(*this);
        part = make<SimpleObjectTemplate>(templates, "Part");
        auto* gunMount = make<BundleTemplate>(templates, "Turret");
        gunMount->addTemplate("Part");
        gunMount->setChildPosition(Vec3(0.0f, 0.5f, 1.5f), 0);
        hull = make<BundleTemplate>(templates, "Hull");
        hull->addTemplate("Turret");
        hull->setChildPosition(Vec3(0.0f, 1.2f, 0.0f), 0);
        for (int i = 0; i < c_parts - 3; ++i) {
            const int32_t at = hull->addTemplate("Part");
            hull->setChildPosition(Vec3(float(i), 0.0f, 1.0f), at);
            hull->setChildRotation(Vec3(float(i * 10), 0.0f, 0.0f), at);
        }
    }

    // The garage's pools and templates in place of whatever the other benchmarks installed, while it lives.
    struct Workshop {
        explicit Workshop(Garage& g)
            : objects(objectPool), transforms(relativeTransformPool), nodes(staticPhysicsNodePool),
              templateManager(objectTemplateManager) {
            objectPool = g.objects;
            relativeTransformPool = g.transforms;
            staticPhysicsNodePool = g.nodes;
            objectTemplateManager = &g.templates;
        }
        ~Workshop() {
            objectPool = objects;
            relativeTransformPool = transforms;
            staticPhysicsNodePool = nodes;
            objectTemplateManager = templateManager;
        }
        IAllocator* objects;
        IAllocator* transforms;
        IAllocator* nodes;
        IObjectTemplateManager* templateManager;
    };

    IAllocator* objects = pool(c_objectPoolElementSize);
    IAllocator* transforms = pool(sizeof(Mat4));
    IAllocator* nodes = pool(sizeof(StaticPhysicsNode));
    Templates templates;
    SimpleObjectTemplate* part;
    BundleTemplate* hull;
};

Garage& garage() {
    static Garage* made = new Garage();
    return *made;
}

// Counts the objects of a tree, so a vehicle that lost parts cannot pass for one.
int count(IObject* object) {
    int n = 1;
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) n += count(child);
    return n;
}

void BM_BundleCreateVehicle(benchmark::State& state) {
    Garage& g = garage();
    Garage::Workshop open(g);
    int made = 0;
    for (auto _ : state) {
        IObject* vehicle = g.hull->createObject();
        vehicle->init();
        made = count(vehicle);
        vehicle->destroy();
    }
    if (made != c_parts) state.SkipWithError("the vehicle did not get all its parts");
    state.counters["objects"] = made;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_BundleCreateVehicle)->Unit(benchmark::kMicrosecond);

// The floor under the vehicle: its 20 objects made and initialised alone, without a tree.
void BM_BundlePartsAlone(benchmark::State& state) {
    Garage& g = garage();
    Garage::Workshop open(g);
    IObject* parts[c_parts];
    for (auto _ : state) {
        for (IObject*& p : parts) {
            p = g.part->createObject();
            p->init();
        }
        for (IObject* p : parts) p->destroy();
    }
    state.counters["objects"] = c_parts;
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_BundlePartsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bundlebench
