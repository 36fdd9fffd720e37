#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/AnimModule.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Mesh/SkidMark.h"
#include "Engine/Geom/Mesh/Skin.h"
#include "MallocCount.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/SkeletonFileBytes.h"
#include "support/SkinFileBytes.h"
#include "support/TempDir.h"

namespace skinandskidmarkbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::animationTools;

constexpr uint32_t c_bones = 20;
constexpr uint32_t c_vertices = 5000;

// A chain of 20 bones, each turned a little from its parent and posed, and a skin of 5,000 vertices, each on two
// neighbouring bones with the weights 0.6 and 0.4 (so that both influences are kept as they are), read from files
// as a tool reads them.
struct SkinnedChain {
    SkinnedChain() {
        vdtest::SkeletonFileBytes bones;
        bones.u32(2).u32(c_bones);
        vdtest::SkinFileBytes skinFile;
        skinFile.u32(2).u32(c_vertices);
        for (uint32_t i = 0; i < c_bones; ++i) {
            const float s = 0.05f + 0.01f * float(i % 5);
            bones.name("skin bench bone " + std::to_string(i)).u16(i == 0 ? 0xFFFF : uint16_t(i - 1));
            bones.floats({s * float(i % 3 == 0), s * float(i % 3 == 1), s * float(i % 3 == 2), 1.0f, 0.0f, 0.3f, 0.0f});
        }
        for (uint32_t v = 0; v < c_vertices; ++v) {
            const auto b = static_cast<uint16_t>(v % (c_bones - 1));
            const float f = float(v % 97) * 0.01f;
            skinFile.vertex({f, 1.0f - f, 0.5f}, {{b, 0.6f, {f, 0.1f, -f}}, {uint16_t(b + 1), 0.4f, {0.2f, f, 0.05f}}});
        }
        skinFile.u16(c_bones);
        for (uint32_t i = 0; i < c_bones; ++i) skinFile.name("skin bench bone " + std::to_string(i));
        dir.write("chain.ske", bones.bytes());
        dir.write("chain.skin", skinFile.bytes());
        bool ok = false;
        skeleton = std::make_unique<Skeleton>("chain.ske", ok);
        if (!ok) {
            skeleton.reset();
            return;
        }
        Mat4 root = Mat4::identity();
        root.setRow(3, {10.0f, 0.0f, 5.0f});
        skeleton->updateWorldTransforms(&root, -1);
        skin = std::make_unique<geom::Skin>("chain.skin", ok, nullptr);
        if (!ok) skin.reset();
        for (uint32_t v = 0; v < c_vertices; ++v) indexes.push_back(v);
    }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedModules modules{new AnimModule()};
    std::unique_ptr<Skeleton> skeleton;
    std::unique_ptr<geom::Skin> skin;
    std::vector<uint32_t> indexes;
};

void BM_SkinComputeDeformedPositions(benchmark::State& state) {
    SkinnedChain chain;
    if (!chain.skeleton || !chain.skin) {
        state.SkipWithError("the skeleton or the skin did not load");
        return;
    }
    std::vector<Vec3> out;
    chain.skin->computeDeformedPositions(chain.skeleton.get(), out, &chain.indexes, false);
    for (auto _ : state) {
        chain.skin->computeDeformedPositions(chain.skeleton.get(), out, &chain.indexes, false);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_vertices);
}
BENCHMARK(BM_SkinComputeDeformedPositions);

// The floor: the same two matrix products and weighted sum per vertex, from a flat array of bound influences and
// the skeleton's world matrices, with nothing else.
void BM_SkinDeformPlainLoop(benchmark::State& state) {
    SkinnedChain chain;
    if (!chain.skeleton || !chain.skin) {
        state.SkipWithError("the skeleton or the skin did not load");
        return;
    }
    struct Pair {
        uint32_t bone[2];
        float weight[2];
        Vec3 offset[2];
    };
    std::vector<Pair> pairs;
    for (const geom::SkinVertex& vertex : chain.skin->bindToSkeleton(chain.skeleton.get())) {
        Pair p{};
        for (int k = 0; k < 2; ++k) {
            p.bone[k] = vertex.influences[k].bone;
            p.weight[k] = vertex.influences[k].weight;
            p.offset[k] = vertex.influences[k].offset;
        }
        pairs.push_back(p);
    }
    const SkeletonBone* bones = chain.skeleton->getBones();
    std::vector<Vec3> out(pairs.size());
    for (auto _ : state) {
        for (size_t i = 0; i < pairs.size(); ++i) {
            const Pair& p = pairs[i];
            out[i] = add(scale(transformPoint(p.offset[1], bones[p.bone[1]].world), p.weight[1]),
                         scale(transformPoint(p.offset[0], bones[p.bone[0]].world), p.weight[0]));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_vertices);
}
BENCHMARK(BM_SkinDeformPlainLoop);

constexpr uint32_t c_ring = 20;
constexpr uint32_t c_continues = 10000;

// 10,000 continueMark calls spread over 20 marks on a ring of 20 strips, a wheel creeping 0.05 a call, so that each
// mark commits a pair about every tenth call and its strip fills after its 500 calls. The marks are made and
// started outside the timed part; heap_calls counts the allocations inside it, after the ring was reserved.
void BM_SkidMarkContinue(benchmark::State& state) {
    auto skid = RefPtr<geom::SkidMarkTemplate>::adopt(new geom::SkidMarkTemplate());
    skid->setNumSkidMarks(c_ring);
    const bool counting = startCountingAllocations();
    g_countAllocations = false;
    uint64_t heapCalls = 0;
    uint32_t full = 0;
    std::vector<RefPtr<geom::SkidMark>> marks;
    for (auto _ : state) {
        state.PauseTiming();
        marks.clear();
        for (uint32_t m = 0; m < c_ring; ++m) {
            marks.push_back(RefPtr<geom::SkidMark>::adopt(
                static_cast<geom::SkidMark*>(static_cast<geom::ISkidMark*>(skid->createGeometry()))));
            marks.back()->startMark({}, {float(m) * 3, 0, 0}, {float(m) * 3 + 1, 0, 0}, m % 4, 1.0f);
        }
        g_allocations = 0;
        g_countAllocations = counting;
        state.ResumeTiming();
        for (uint32_t call = 0; call < c_continues; ++call) {
            const uint32_t m = call % c_ring;
            const float z = 0.05f * float(call / c_ring + 1);
            full += !marks[m]->continueMark({}, {float(m) * 3, 0, z}, {float(m) * 3 + 1, 0, z}, m % 4, 1.0f);
        }
        g_countAllocations = false;
        heapCalls += g_allocations;
    }
    marks.clear();
    benchmark::DoNotOptimize(full);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_continues);
    if (counting) state.counters["heap_calls"] = double(heapCalls);
    state.counters["full_answers"] = double(full) / double(state.iterations());
}
BENCHMARK(BM_SkidMarkContinue);

}  // namespace
}  // namespace skinandskidmarkbench
