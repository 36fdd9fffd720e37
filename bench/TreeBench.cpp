#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"
#include "Engine/Geom/Mesh/Swayer.h"
#include "Engine/Geom/Mesh/TreeMesh.h"
#include "MallocCount.h"
#include "support/MeshFileBytes.h"
#include "support/RestoreGlobal.h"

namespace treebench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

constexpr int c_trees = 1000;
constexpr double c_ticksPerSecond = 30.0;

// A tree template holding a trunk box (1 to each side, 3 up and down) as if read from its file, and one tree of
// it at scale 1, placed at 10/5/20. The global generator the trees draw from is put back at the end.
struct Grove {
    Grove() {
        auto stream = collisionstreamfixture::streamOf(vdtest::boxCollisionStream(Vec3(1, 3, 1)));
        trunk = RefPtr<SimpleCollisionMesh>::adopt(new SimpleCollisionMesh());
        if (!trunk->load(*stream)) return;
        BoundingBox box;
        box.min = Vec3(-1, -3, -1);
        box.max = Vec3(1, 3, 1);
        box.updateRadii();
        tree = RefPtr<TreeMeshTemplate>::adopt(new TreeMeshTemplate());
        tree->assign(8, box, box, trunk.get());
        mesh = RefPtr<TreeMesh>::adopt(static_cast<TreeMesh*>(static_cast<ITreeMesh*>(tree->createGeometry())));
        mesh->setScale(Vec3(1, 1, 1));
        placement.setRow(3, Vec3(10, 5, 20));
        mesh->setTransform(&placement);
    }
    ~Grove() {
        mesh.reset();
        tree.reset();
    }
    Grove(const Grove&) = delete;
    Grove& operator=(const Grove&) = delete;

    vdtest::RestoreGlobal<RandomGenerator> keepRandom{globalRandom};
    Mat4 placement = Mat4::identity();
    RefPtr<SimpleCollisionMesh> trunk;
    RefPtr<TreeMeshTemplate> tree;
    RefPtr<TreeMesh> mesh;
};

// A fall onto the trunk's top: through the tree (which hands its world matrix on) and against the collision mesh
// itself with that same matrix. Neither allocates or builds a matrix per call.
template <bool ThroughTheTree>
void BM_TreeCollide(benchmark::State& state) {
    Grove g;
    if (!g.mesh) {
        state.SkipWithError("the trunk did not load");
        return;
    }
    IVectorCollider* collider = ThroughTheTree ? static_cast<IVectorCollider*>(g.mesh.get())
                                               : static_cast<IVectorCollider*>(g.trunk.get());
    const Mat4& world = g.mesh->getWorld();
    const auto fall = [&] {
        Vec3 normal, contact;
        float approach = 0, depth = 0, travel = 0;
        uint32_t material = 1;
        const bool hit = collider->collide(false, world, {10.5f, 20, 20.25f}, {0, -20, 0}, normal, contact, approach,
                                           depth, travel, &material);
        benchmark::DoNotOptimize(contact);
        return hit;
    };
    // The collision mesh's candidate list grows once, at its first query.
    fall();
    int hits = 0;
    const bool counting = startCountingAllocations();
    for (auto _ : state) hits += fall();
    g_countAllocations = false;
    state.counters["allocations"] = counting ? double(g_allocations) : -1.0;
    if (hits != int(state.iterations())) state.SkipWithError("the fall missed the trunk");
}
BENCHMARK_TEMPLATE(BM_TreeCollide, true);
BENCHMARK_TEMPLATE(BM_TreeCollide, false);

// 1,000 trees' swayers updated once per simulation tick, a tenth of them swaying from a hit that lasts the whole
// run; "tickShare" is the time of one pass as a share of the 33.3 ms tick.
void BM_CollisionSwayerUpdate1000(benchmark::State& state) {
    vdtest::RestoreGlobal<RandomGenerator> keepRandom(globalRandom);
    SwayerTemplate sway(false, 10.0f, 1e9f, 1.0f, 0.3f, 0.1f, 1.0f, 0.2f, Vec2(0.6f, 0.8f));
    sway.setEnable(true);
    sway.setForceEnable(true);
    std::vector<CollisionSwayer> swayers(c_trees);
    struct Clock final : ISwayClock {
        float getTime() override { return 0.0f; }
        bool takesHitWhileSwaying() override { return true; }
    } clock;
    for (size_t i = 0; i < swayers.size(); i += 10) swayers[i].startForce(0.5f, 1e9f, clock);
    float time = 0.0f;
    Vec2 sum;
    for (auto _ : state) {
        for (CollisionSwayer& s : swayers) {
            s.update(time, sway, 1.0f);
            sum.x += swayState.swayOffset.x;
        }
        time += static_cast<float>(1.0 / c_ticksPerSecond);
        benchmark::DoNotOptimize(sum);
    }
    swayState = SwayState();
    state.SetItemsProcessed(int64_t(state.iterations()) * c_trees);
    state.counters["tickShare"] = benchmark::Counter(double(state.iterations()) / c_ticksPerSecond,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionSwayerUpdate1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace treebench
