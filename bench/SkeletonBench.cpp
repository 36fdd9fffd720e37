/*
 * Measures two uses of an 80-bone skeleton: refreshing its world transforms, and testing a shot
 * against a collision mesh that follows it. Each benchmark writes a skeleton file to a temporary
 * folder, loads it through the engine's own reader and gives up with an error if that fails. A
 * bare loop of 80 matrix products serves as the yardstick for the refresh. The collision run also
 * counts heap allocations, and needs the world transforms updated once before its mesh is asked
 * anything.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/AnimModule.h"
#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/BaseModule.h"
#include "Engine/Geom/Collision/SkeletonCollisionMesh.h"
#include "MallocCount.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/SkeletonFileBytes.h"
#include "support/TempDir.h"

namespace skeletonbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::animationTools;

constexpr uint32_t c_bones = 80;
constexpr uint32_t c_collisionBones = 20;

// A soldier-like tree of 80 bones, read from a file as the game reads it: a spine of 20 bones and three limbs of
// 20 hanging from it, each bone turned a little about its own axes and set one step along its parent's x axis.
struct SoldierSkeleton {
    SoldierSkeleton() {
        vdtest::SkeletonFileBytes file;
        file.u32(2).u32(c_bones);
        for (uint32_t i = 0; i < c_bones; ++i) {
            // Bones 20, 40 and 60 start the limbs and hang from spine bones 5, 10 and 15; any
            // other bone follows the one before it, and 0xFFFF marks the root. Parents thus come
            // before their children in the file.
            const uint16_t parent = i == 0 ? 0xFFFF : (i % 20 == 0 ? static_cast<uint16_t>(i / 20 * 5) : i - 1);
            // A small turn about an axis that changes from bone to bone.
            const float s = 0.05f + 0.01f * float(i % 7);
            file.name("bench bone " + std::to_string(i)).u16(parent);
            file.floats({s * float(i % 3 == 0), s * float(i % 3 == 1), s * float(i % 3 == 2), 1.0f, 0.1f, 0.0f, 0.0f});
        }
        dir.write("soldier.ske", file.bytes());
        bool ok = false;
        skeleton = std::make_unique<Skeleton>("soldier.ske", ok);
        // A null skeleton is how the benchmarks learn that the load failed.
        if (!ok) skeleton.reset();
    }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedModules modules{{new AnimModule(), new geom::BaseModule()}};
    std::unique_ptr<Skeleton> skeleton;
};

void BM_SkeletonUpdateWorldTransforms(benchmark::State& state) {
    SoldierSkeleton soldier;
    if (!soldier.skeleton) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    Mat4 root = Mat4::identity();
    // Row 3 holds the translation, since these matrices multiply as local times parent.
    root.setRow(3, {10.0f, 0.0f, 5.0f});
    for (auto _ : state) {
        soldier.skeleton->updateWorldTransforms(&root, -1);
        benchmark::DoNotOptimize(soldier.skeleton->getBones()[c_bones - 1].world);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_bones);
}
BENCHMARK(BM_SkeletonUpdateWorldTransforms);

// The floor: the same 80 products of a local transform and the transform before it, with nothing else.
void BM_Mat4Multiply80(benchmark::State& state) {
    SoldierSkeleton soldier;
    if (!soldier.skeleton) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    std::vector<Mat4> locals;
    for (uint32_t i = 0; i < c_bones; ++i) locals.push_back(soldier.skeleton->getBones()[i].local);
    std::vector<Mat4> worlds(c_bones);
    Mat4 root = Mat4::identity();
    root.setRow(3, {10.0f, 0.0f, 5.0f});
    for (auto _ : state) {
        worlds[0] = locals[0] * root;
        // Chains each bone to the one before it, not to its real parent: bone 20 takes bone 19
        // here but bone 5 in the skeleton. The number of products is the same, the resulting
        // positions are not.
        for (uint32_t i = 1; i < c_bones; ++i) worlds[i] = locals[i] * worlds[i - 1];
        benchmark::DoNotOptimize(worlds[c_bones - 1]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_bones);
}
BENCHMARK(BM_Mat4Multiply80);

// A shot past a soldier with 20 collision bones, which misses them all, so every bone is tested.
void BM_SkeletonCollisionMeshCollide(benchmark::State& state) {
    SoldierSkeleton soldier;
    if (!soldier.skeleton) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    // Bones 1 to 20, leaving out the root. They are looked up by the names written to the file,
    // and each gets its own last value, from 41 to 60.
    for (uint32_t i = 1; i <= c_collisionBones; ++i) {
        const auto id = static_cast<int16_t>(BoneNameTable::getInstance()->findBone("bench bone " + std::to_string(i)));
        soldier.skeleton->setCollisionBone(id, 0.01f, i % 2 ? 0.0f : 0.5f, 40 + int32_t(i));
    }
    // No root is passed, because the placement goes to collide as `placed`.
    soldier.skeleton->updateWorldTransforms(nullptr, -1);
    IBase* created = createObject<geom::SkeletonCollisionMeshTemplate>(geom::IID_IGeometryTemplate, 0);
    auto meshTemplate = RefPtr<geom::IGeometryTemplate>::adopt(static_cast<geom::IGeometryTemplate*>(created));
    geom::IGeometry* geometry = meshTemplate->createGeometry();
    // The cast goes through ISkeletonCollisionMesh, the interface that links the geometry pointer
    // to the concrete class.
    auto* mesh = static_cast<geom::SkeletonCollisionMesh*>(static_cast<geom::ISkeletonCollisionMesh*>(geometry));
    // The mesh gets a raw pointer; `soldier` outlives it, as the mesh is released by hand on both
    // ways out below.
    mesh->setSkeleton(soldier.skeleton.get());
    // A quarter turn about y, which sends the x axis along z. With steps of 0.1 the bones stay
    // within a few units of (100, 0, 50), far from a shot at y = 50.
    Mat4 placed = Mat4::fromRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0});
    placed.setRow(3, {100.0f, 0.0f, 50.0f});
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        mesh->release();
        return;
    }
    for (auto _ : state) {
        Vec3 normal, contact;
        float approach = 0.0f, depth = 0.0f, travel = 0.0f;
        uint32_t material = 0;
        const bool hit = mesh->collide(false, placed, {100.0f, 50.0f, 40.0f}, {0.0f, 0.0f, 30.0f}, normal, contact,
                                       approach, depth, travel, &material);
        benchmark::DoNotOptimize(hit);
    }
    // Counting ends before the counters are written, so that their own allocations stay out of the
    // total.
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_collisionBones);
    mesh->release();
}
BENCHMARK(BM_SkeletonCollisionMeshCollide);

}  // namespace
}  // namespace skeletonbench
