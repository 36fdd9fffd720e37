#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AllocationCount.h"
#include "BenchTemplates.h"
#include "Engine/Animation/SkeletonPools.h"
#include "Engine/World/BundleTemplate.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "support/FakeStateMachine.h"
#include "support/ScopedFileManager.h"
#include "support/SoldierSkeletonBytes.h"
#include "support/TempDir.h"

namespace soldierbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_parts = 12;
// The bones a soldier's rules look up, and as many more.
constexpr int c_bones = 30;
constexpr int c_players = 64;

using benchtemplates::make;
using benchtemplates::Templates;

// A soldier template of 12 parts on a skeleton of 30 bones, four of the parts bound to bones, beside a plain bundle
// template of the same 12 parts; the pools they take from, and a state machine of the states a soldier looks up.
// Made once and kept for the process.
struct Barracks {
    Barracks() {
        Open open(*this);
        // Read once: the template keeps its skeleton.
        vdtest::TempDir dir;
        vdtest::ScopedWorkingFolder folder{dir.path()};
        vdtest::ScopedFileManager files;
        dir.write("soldier.ske", vdtest::soldierSkeletonBytes(c_bones - 5));
        make<SimpleObjectTemplate>(templates, "Part");
        soldier = make<VDSoldierTemplate>(templates, "Soldier");
        bundle = make<BundleTemplate>(templates, "Squad");
        soldier->createSkeleton("soldier.ske");
        for (int i = 0; i < c_parts; ++i) {
            soldier->addTemplate("Part");
            bundle->addTemplate("Part");
            if (i % 3 == 0) soldier->bindToSkeletonPart("Bip01_Extra_" + std::to_string(i), 0);
        }
        soldier->setDefaultInitState(0, "Lb_SitInVehicle");
    }

    // The barracks' pools, templates and state machine in place of whatever the other benchmarks installed,
    // while it lives.
    struct Open {
        explicit Open(Barracks& b)
            : objects(objectPool), transforms(relativeTransformPool), nodes(staticPhysicsNodePool),
              skeletons(animationTools::skeletonPool), largeBones(animationTools::largeBonePool),
              smallBones(animationTools::smallBonePool), templateManager(objectTemplateManager) {
            objectPool = b.objects;
            relativeTransformPool = b.transforms;
            staticPhysicsNodePool = b.nodes;
            animationTools::skeletonPool = b.skeletons;
            animationTools::largeBonePool = b.largeBones;
            animationTools::smallBonePool = b.smallBones;
            objectTemplateManager = &b.templates;
            states.add({"Lb_Stand"}).addSoldierStates();
        }
        ~Open() {
            objectPool = objects;
            relativeTransformPool = transforms;
            staticPhysicsNodePool = nodes;
            animationTools::skeletonPool = skeletons;
            animationTools::largeBonePool = largeBones;
            animationTools::smallBonePool = smallBones;
            objectTemplateManager = templateManager;
        }
        IAllocator* objects;
        IAllocator* transforms;
        IAllocator* nodes;
        IMemoryPool* skeletons;
        IMemoryPool* largeBones;
        IMemoryPool* smallBones;
        IObjectTemplateManager* templateManager;
        vdtest::FakeStateMachine states;
    };

    // Room for the 64 soldiers of a round's start with their parts, and their two skeletons each.
    IAllocator* objects = benchtemplates::pool(c_objectPoolElementSize, (c_parts + 1) * c_players + 8);
    IAllocator* transforms = benchtemplates::pool(sizeof(Mat4), (c_parts + 1) * c_players + 8);
    IAllocator* nodes = benchtemplates::pool(sizeof(StaticPhysicsNode), (c_parts + 1) * c_players + 8);
    MemoryPool* skeletons = benchtemplates::pool(animationTools::c_skeletonElementSize, 2 * c_players + 4);
    MemoryPool* largeBones = benchtemplates::pool(animationTools::c_largeBoneElementSize, 2 * c_players + 4);
    MemoryPool* smallBones = benchtemplates::pool(animationTools::c_smallBoneElementSize, 4);
    Templates templates;
    VDSoldierTemplate* soldier = nullptr;
    BundleTemplate* bundle = nullptr;
};

Barracks& barracks() {
    static Barracks* made = new Barracks();
    return *made;
}

int count(IObject* object) {
    int n = 1;
    for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) n += count(child);
    return n;
}

// Makes, initialises and destroys one tree of the template per iteration, with its object count and the heap
// allocations of the last one.
template <typename Check>
void makeAndDestroy(benchmark::State& state, IObjectTemplate* t, Check check) {
    int made = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = processAllocationCount();
        IObject* object = t->createObject();
        object->init();
        made = count(object);
        if (!check(object)) state.SkipWithError("the tree is incomplete");
        object->destroy();
        allocations = processAllocationCount() - before;
    }
    if (made != c_parts + 1) state.SkipWithError("the tree did not get all its parts");
    state.counters["objects"] = made;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// One soldier: its parts, its two skeleton copies, its cameras and its default states. The heap allocations per
// soldier are a fixed number, since the skeletons come from their pool.
void BM_SoldierCreateAndDestroy(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    makeAndDestroy(state, b.soldier, [](IObject* object) {
        auto* s = static_cast<VDSoldier*>(object);
        return s->getSkeleton() && s->getBoundParts().size() == 4;
    });
}
BENCHMARK(BM_SoldierCreateAndDestroy)->Unit(benchmark::kMicrosecond);

// The floor: the same 12 parts as a plain bundle. The soldier is to stay within three times of it.
void BM_SoldierPartsAsBundle(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    makeAndDestroy(state, b.bundle, [](IObject*) { return true; });
}
BENCHMARK(BM_SoldierPartsAsBundle)->Unit(benchmark::kMicrosecond);

// A round's start on a full server: 64 players' soldiers made and initialised together, then taken away.
void BM_SoldierRoundStartOf64(benchmark::State& state) {
    Barracks& b = barracks();
    Barracks::Open open(b);
    std::vector<IObject*> soldiers(c_players);
    for (auto _ : state) {
        for (IObject*& s : soldiers) {
            s = b.soldier->createObject();
            s->init();
        }
        for (IObject* s : soldiers) s->destroy();
    }
    state.counters["players"] = c_players;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}
BENCHMARK(BM_SoldierRoundStartOf64)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace soldierbench
