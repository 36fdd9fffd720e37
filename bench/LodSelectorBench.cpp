// Choosing a level of detail: a selector of four distances reached by a two-step path ("../target": the parent,
// then its child of that template name) against the bare binary search over four squared distances it ends in.
// "per_op" is one choice; a choice takes no square root and never touches the heap (the benchmark stops with an
// error if it does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "AllocationCount.h"
#include "BenchTemplates.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Lod/LodObject.h"
#include "Engine/World/Lod/LodObjectTemplate.h"
#include "Engine/World/Lod/LodSelectorTemplates.h"
#include "Engine/World/Lod/LodSelectors.h"
#include "Engine/World/ObjectPool.h"
#include "support/PhysicsNodeFake.h"

namespace lodselectorbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

using benchtemplates::make;
using benchtemplates::Templates;

void perOp(benchmark::State& state) {
    state.counters["per_op"] = benchmark::Counter(double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A root with two parts, the level-of-detail object and the target 60 units from the viewer at the origin; built
// once and kept for the process with pools of its own.
struct Scene {
    Scene() {
        Open open(*this);
        root = make<BundleTemplate>(templates, "root");
        target = make<BundleTemplate>(templates, "target");
        lod = make<LodObjectTemplate>(templates, "lod");
        auto* selectorTemplate =
            static_cast<DistLodSelectorTemplate*>(static_cast<ILodSelectorTemplate*>(DistLodSelectorTemplate::create(
                IID_ILodSelectorTemplate, 0)));
        for (float d : {100.0f, 25.0f, 50.0f, 75.0f}) selectorTemplate->addLodDistance(d);
        selectorTemplate->setPath("../target");
        IObject* top = root->createObject();
        top->setComponent(IID_IPhysicsNode, &nodes[0]);
        object = static_cast<LodObject*>(lod->createObject());
        object->setComponent(IID_IPhysicsNode, &nodes[1]);
        IObject* far = target->createObject();
        far->setComponent(IID_IPhysicsNode, &nodes[2]);
        top->addChild(object);
        top->addChild(far);
        far->setPosition(Vec3(60.0f, 0.0f, 0.0f));
        selector = selectorTemplate->createSelector();
        selectorTemplate->release();
    }

    // The scene's pools and view in place of whatever the other benchmarks installed, while it lives.
    struct Open {
        explicit Open(Scene& s)
            : objects(objectPool), transforms(relativeTransformPool), selectors(lodSelectorPool), view(renderView),
              world(objectManager) {
            objectPool = s.objects;
            relativeTransformPool = s.transforms;
            lodSelectorPool = s.selectors;
            renderView = &s.view;
            objectManager = nullptr;
        }
        ~Open() {
            objectPool = objects;
            relativeTransformPool = transforms;
            lodSelectorPool = selectors;
            renderView = view;
            objectManager = world;
        }
        IAllocator* objects;
        IAllocator* transforms;
        IMemoryPool* selectors;
        RenderView* view;
        IObjectManager* world;
    };

    MemoryPool* objects = benchtemplates::pool(c_objectPoolElementSize, 8);
    MemoryPool* transforms = benchtemplates::pool(sizeof(Mat4), 8);
    MemoryPool* selectors = benchtemplates::pool(c_lodSelectorElementSize, 4);
    RenderView view;
    Templates templates;
    BundleTemplate* root = nullptr;
    BundleTemplate* target = nullptr;
    LodObjectTemplate* lod = nullptr;
    std::array<testsupport::PhysicsNodeFake, 3> nodes;
    LodObject* object = nullptr;
    ILodSelector* selector = nullptr;
};

Scene& scene() {
    static Scene* s = new Scene();
    return *s;
}

void BM_SelectLodFourDistancesTwoSteps(benchmark::State& state) {
    Scene& s = scene();
    Scene::Open open(s);
    const uint64_t allocationsBefore = processAllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(s.selector->selectLod(s.object));
    if (processAllocationCount() != allocationsBefore) state.SkipWithError("a choice allocated from the heap");
    perOp(state);
    state.counters["level"] = s.selector->selectLod(s.object);
}
BENCHMARK(BM_SelectLodFourDistancesTwoSteps)->Iterations(1000000);

void BM_BinarySearchOverFourFloats(benchmark::State& state) {
    const std::array<float, 4> squared = {625.0f, 2500.0f, 5625.0f, 10000.0f};
    float value = 3600.0f * 1.0966f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(std::lower_bound(squared.begin(), squared.end(), value) - squared.begin());
    }
    perOp(state);
}
BENCHMARK(BM_BinarySearchOverFourFloats)->Iterations(1000000);

}  // namespace
}  // namespace lodselectorbench
