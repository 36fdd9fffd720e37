#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/AnimModule.h"
#include "Engine/Animation/BoneAnimation.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/StreamHolder.h"
#include "MallocCount.h"
#include "support/BoneAnimationFileBytes.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/SkeletonFileBytes.h"
#include "support/TempDir.h"

namespace boneanimationbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::animationTools;

constexpr uint32_t c_bones = 30;
constexpr uint32_t c_frames = 475;

std::string boneName(uint32_t i) { return "bench clip bone " + std::to_string(i); }

// A clip of 30 bones over 475 frames whose every stream varies (segments of 127 frames): about 200 KB, the size
// of a long soldier clip. Its rotations turn slowly about z; its positions drift along x.
vdtest::BoneAnimationFileBytes longClip() {
    vdtest::BoneAnimationFileBytes file;
    file.u32(3).u16(c_bones);
    for (uint32_t i = 0; i < c_bones; ++i) file.name(boneName(i));
    file.u32(c_frames).u8(14);
    for (uint32_t i = 0; i < c_bones; ++i) {
        vdtest::ClipTrack track;
        for (uint32_t s = 0; s < 7; ++s) {
            for (uint32_t first = 0; first < c_frames; first += 127) {
                std::vector<int16_t> values;
                for (uint32_t f = first; f < c_frames && f < first + 127; ++f) {
                    const int32_t v =
                        s == 2 ? int32_t(f * 8) : s == 3 ? 16383 - int32_t(f) : int32_t((f + i + s) % 500);
                    values.push_back(static_cast<int16_t>(v));
                }
                track[s].varying(values);
            }
        }
        file.track(track);
    }
    return file;
}

// The clip's file and a 30-bone skeleton of the same names (a chain), read as the game reads them.
struct ClipScene {
    ClipScene() {
        clipBytes = longClip().bytes();
        dir.write("long.baf", clipBytes);
        vdtest::SkeletonFileBytes skeletonFile;
        skeletonFile.u32(1).u32(c_bones);
        for (uint32_t i = 0; i < c_bones; ++i)
            skeletonFile.bone(boneName(i), i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1), {0.1f, 0.0f, 0.0f});
        dir.write("chain.ske", skeletonFile.bytes());
        bool ok = false;
        skeleton = std::make_unique<Skeleton>("chain.ske", ok);
        if (!ok) skeleton.reset();
    }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedModules modules{new AnimModule()};
    std::string clipBytes;
    std::unique_ptr<Skeleton> skeleton;
};

// Opening, reading and parsing the whole clip into its tracks.
void BM_BoneAnimationRead200KB(benchmark::State& state) {
    ClipScene scene;
    for (auto _ : state) {
        bool ok = false;
        BoneAnimation clip("long.baf", ok);
        if (!ok) {
            state.SkipWithError("the clip did not load");
            return;
        }
        benchmark::DoNotOptimize(clip.getFrameCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.clipBytes.size()));
    state.counters["bytes"] = double(scene.clipBytes.size());
}
BENCHMARK(BM_BoneAnimationRead200KB);

// The floor: opening the same file and reading it with one read into a buffer.
void BM_RawRead200KB(benchmark::State& state) {
    ClipScene scene;
    std::vector<uint8_t> buffer(scene.clipBytes.size());
    for (auto _ : state) {
        io::StreamHolder file("long.baf", io::FDOpenExisting, io::FARead, 0);
        const uint32_t read = file.read(buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (read != buffer.size()) {
            state.SkipWithError("the file did not read");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(scene.clipBytes.size()));
}
BENCHMARK(BM_RawRead200KB);

// Applying the clip to the skeleton at a moving time with weight 0.5: per bone two rotations and two positions
// sampled from the segments, a slerp, and the blend with the bone's own pose.
void BM_BoneAnimationApply30Bones(benchmark::State& state) {
    ClipScene scene;
    bool ok = false;
    BoneAnimation clip("long.baf", ok);
    if (!ok || !scene.skeleton) {
        state.SkipWithError("the clip or the skeleton did not load");
        return;
    }
    clip.setLoop(true);
    clip.applyToSkeleton(*scene.skeleton, 0.0f, 1.0f, -1);  // binds the bone map
    float time = 0.0f;
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    for (auto _ : state) {
        clip.applyToSkeleton(*scene.skeleton, time, 0.5f, -1);
        time += 0.0137f;
        benchmark::DoNotOptimize(scene.skeleton->getBones()[c_bones - 1].local);
    }
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_bones);
}
BENCHMARK(BM_BoneAnimationApply30Bones);

// The floor: copying 30 local transforms.
void BM_Copy30Matrices(benchmark::State& state) {
    std::vector<Mat4> from(c_bones, Mat4::identity());
    std::vector<Mat4> to(c_bones);
    for (auto _ : state) {
        for (uint32_t i = 0; i < c_bones; ++i) to[i] = from[i];
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_bones);
}
BENCHMARK(BM_Copy30Matrices);

}  // namespace
}  // namespace boneanimationbench
