/*
 * Times one update of a physics node manager over 4,096 boxes and reports an error if the timed
 * updates touch the heap. The fixture saves the process's class manager and physics system, puts
 * its own in their place, builds the nodes, and restores the saved ones when it is destroyed. The
 * benchmark then runs one untimed update, turns allocation counting on and repeats the same fixed
 * step.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/World/Physics/BasicPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsNode.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/PhysicsModule.h"
#include "MallocCount.h"
#include "support/PhysicsOwnerFake.h"

namespace physicsnodemanagerbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr int c_nodes = 4096;
constexpr double c_tickSeconds = 1.0 / 30.0;

struct PoolClasses : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override { getMemoryPoolClasses(classes); }
};

// Falling, turning boxes: gravity keeps every one awake, and each runs drag, both integrations and the turn.
struct FallingBoxes {
    FallingBoxes() : previousClasses(classManager), previousSystem(basicPhysicsSystem) {
        classManager = static_cast<IClassManager*>(new ClassManager());
        auto* pools = new PoolClasses();
        classManager->registerModule(pools);
        // Gives up the creator's reference once the module is registered; pools is not used after
        // this.
        pools->release();
        classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        module->init();
        system = static_cast<IPhysicsSystem*>(createObject<BasicPhysicsSystem>(IID_IPhysicsSystem, 0));
        basicPhysicsSystem = system;
        manager = static_cast<IPhysicsNodeManager*>(createObject<PhysicsNodeManager>(IID_IPhysicsNodeManager, 0));
        owners.reserve(c_nodes);
        for (int i = 0; i < c_nodes; ++i) {
            auto& owner = owners.emplace_back(std::make_unique<testsupport::PhysicsOwnerFake>());
            owner->setGeometry(&box);
            // Rows of 64, 10 apart: box 4095 starts at x 630, z 630. A box's longest diagonal is
            // about 4.6, so neighbours start clear of each other however they turn.
            owner->setPosition(Vec3(float(i % 64) * 10.0f, 500.0f, float(i / 64) * 10.0f));
            auto* node = static_cast<IPhysicsNode*>(PhysicsNode::create(IID_IPhysicsNode, 0));
            node->setOwner(owner.get());
            node->setMass(1000.0f);
            node->setAngularVelocity(Vec3(0.0f, 0.5f, 0.1f));
            owner->attach(node);
            nodes.push_back(node);
            manager->addNode(node);
        }
    }
    ~FallingBoxes() {
        // The manager goes before the nodes added to it, and the class manager last. The owners
        // and the box are members, so they outlive this whole body; box is declared before owners
        // and so also outlives the owners that point to it.
        manager->release();
        for (IPhysicsNode* node : nodes) node->release();
        basicPhysicsSystem = previousSystem;
        system->release();
        module->release();
        classManager->release();
        classManager = previousClasses;
    }

    IClassManager* previousClasses;
    IPhysicsSystem* previousSystem;
    PhysicsModule* module = new PhysicsModule();
    IPhysicsSystem* system = nullptr;
    IPhysicsNodeManager* manager = nullptr;
    testsupport::BoxGeometryFake box{Vec3(-1.0f, -0.5f, -2.0f), Vec3(1.0f, 0.5f, 2.0f)};
    std::vector<std::unique_ptr<testsupport::PhysicsOwnerFake>> owners;
    std::vector<IPhysicsNode*> nodes;
};

// The full pass of one tick; "tick_share" is its part of the 33.3 ms a tick may take, "allocations" the heap
// allocations made by all timed passes together (there must be none).
void BM_PhysicsNodeManagerUpdate(benchmark::State& state) {
    FallingBoxes world;
    const float dt = float(c_tickSeconds);
    world.manager->update(dt, nullptr);  // warm-up: gravity is prepared
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    for (auto _ : state) world.manager->update(dt, nullptr);
    // Counting stops before the counters are filled, as adding an entry to their map allocates
    // too.
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    state.counters["nodes"] = c_nodes;
    // An inverted rate is measured time divided by this value: 1,000 passes in 2 s give 2 / (1000
    // / 30) = 0.06, or 6% of a tick.
    state.counters["tick_share"] = benchmark::Counter(double(state.iterations()) * c_tickSeconds,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_nodes);
    if (g_allocations != 0) state.SkipWithError("the tick allocated");
}
BENCHMARK(BM_PhysicsNodeManagerUpdate);

}  // namespace
}  // namespace physicsnodemanagerbench
