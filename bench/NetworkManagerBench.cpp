/*
 * Times two costs of the network manager: taking a snapshot of the state masks of many registered
 * descriptors, and registering many objects that share one template. Both runs build a Level,
 * which owns the objects and their physics nodes, and hand its root objects to a NetworkManager.
 * The Level is declared before the manager in both, so the manager is destroyed while the objects
 * it was given still exist.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/ReplicationFakes.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "support/PhysicsNodeFake.h"

namespace networkmanagerbench {
namespace {

using namespace nettest;

constexpr double c_tickSeconds = 1.0 / 30.0;

// A level's worth of simple objects, each its own descriptor, every other one on a mobile physics node.
struct Level {
    explicit Level(int count, int partsEach = 0) {
        for (int i = 0; i < count; ++i) {
            // The raw pointer stays good while the vector grows, since only the unique_ptr moves
            // and not the object.
            ReplicatedObject* root = objects.emplace_back(std::make_unique<ReplicatedObject>(&rootTemplate)).get();
            nodes.emplace_back(std::make_unique<testsupport::PhysicsNodeFake>());
            nodes.back()->mobile = i % 2 == 0;
            root->setComponent(IID_IPhysicsNode, nodes.back().get());
            attach(root);
            for (int p = 0; p < partsEach; ++p) {
                ReplicatedObject* part = objects.emplace_back(std::make_unique<ReplicatedObject>(&partTemplate)).get();
                attach(part);
                root->addChild(part);
            }
        }
    }
    // Each root was given a pointer to its node, so the objects go before the nodes. The templates
    // are declared first and outlive both.
    ~Level() {
        objects.clear();
        nodes.clear();
    }
    static void attach(ReplicatedObject* object) {
        auto* n = static_cast<INetworkable*>(SimpleObjectNetworkable::create(IID_INetworkable, 0));
        n->init(object);
        object->setComponent(IID_INetworkable, n);
        n->release();
    }

    ReplicatedTemplate rootTemplate{"crate", 1, 38014};
    ReplicatedTemplate partTemplate{"lid", 2, 38014};
    std::vector<std::unique_ptr<testsupport::PhysicsNodeFake>> nodes;
    std::vector<std::unique_ptr<ReplicatedObject>> objects;
};

// The game's ghost refresh: every descriptor snapshot into a fresh mask set, a quarter of the objects moved.
void BM_SnapshotSimpleObjectDescriptors(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Level level(count);
    io::NetworkManager manager;
    for (auto& object : level.objects) manager.addObject(object.get());
    std::vector<io::NetworkableDescriptor*> descriptors;
    // Collected before the timing starts, so the loop measures the snapshots and not the walk over
    // the manager's own container.
    for (auto& [id, d] : manager.getDescriptors()) descriptors.push_back(d);
    float step = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        step += 0.01f;
        // Every fourth index is also even, so all moved objects stand on mobile nodes: 500 of
        // 2000. The index finds root i only because this level has no parts.
        for (int i = 0; i < count; i += 4) level.objects[i]->setPosition(Vec3(step, 0.0f, float(i)));
        uint32_t changed = 0;
        for (io::NetworkableDescriptor* d : descriptors) {
            io::StateMaskSet masks = {};
            manager.snapshotDescriptor(d, masks);
            changed += masks[0] != 0;
        }
        benchmark::DoNotOptimize(changed);
    }
    // Wall time of the whole loop. A refresh of 1 ms gives 100 * 0.001 / (1 / 30) = 3 per cent.
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // One refresh in per cent of the 33.3 ms of a tick.
    if (state.iterations() > 0)
        state.counters["percent_of_tick"] =
            100.0 * spent.count() / static_cast<double>(state.iterations()) / c_tickSeconds;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SnapshotSimpleObjectDescriptors)->Arg(2000);

// Registering many objects of one template lays out their tree once.
void BM_RegisterObjectsOfOneTemplate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Level level(count, 4);
    uint32_t builds = 0;
    for (auto _ : state) {
        // A new manager for each iteration starts without registered objects; its destruction is
        // timed as well.
        io::NetworkManager manager;
        // A root is followed by its four parts, so roots sit at 0, 5, 10 and so on. The stride
        // must stay one more than the parts given to Level.
        for (size_t i = 0; i < level.objects.size(); i += 5) manager.addObject(level.objects[i].get());
        builds = manager.getLayoutBuildCount();
        benchmark::DoNotOptimize(manager.getDescriptors().size());
    }
    state.counters["layout_builds"] = builds;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RegisterObjectsOfOneTemplate)->Arg(1000);

}  // namespace
}  // namespace networkmanagerbench
