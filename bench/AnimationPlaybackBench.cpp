/*
 * Times one animation tick for 64 skeletons and, as a lower bound, a plain copy of matrices into
 * the same skeletons. The constructor of Squad writes a skeleton file and three clips to a
 * temporary folder, registers one state per clip in the global state machine, and builds the
 * skeletons and their channel instances. Each benchmark builds its own Squad before the timed loop
 * and gives up if the skeleton did not load. Both count 64 items per iteration, so their item
 * rates can be divided directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/AnimModule.h"
#include "Engine/Animation/AnimationState.h"
#include "Engine/Animation/AnimationStateInstance.h"
#include "Engine/Animation/AnimationStateMachine.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "support/BoneAnimationFileBytes.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/SkeletonFileBytes.h"
#include "support/TempDir.h"

namespace animationplaybackbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::animationTools;

constexpr uint32_t c_soldiers = 64;
constexpr uint32_t c_channels = 3;
constexpr uint32_t c_bones = 30;
constexpr uint32_t c_frames = 120;
constexpr float c_tick = 1.0f / 30.0f;

// The clips and the skeleton file both take their bone names from here, which keeps the two in
// agreement.
std::string boneName(uint32_t i) { return "playback bone " + std::to_string(i); }

// A looping clip over all 30 bones whose every stream varies from frame to frame.
std::string clipBytes(uint32_t seed) {
    vdtest::BoneAnimationFileBytes file;
    file.u32(3).u16(c_bones);
    for (uint32_t i = 0; i < c_bones; ++i) file.name(boneName(i));
    file.u32(c_frames).u8(14);
    for (uint32_t i = 0; i < c_bones; ++i) {
        vdtest::ClipTrack track;
        for (uint32_t s = 0; s < 7; ++s) {
            std::vector<int16_t> values;
            // Stream 3 falls by one a frame, from 16383 to 16264 at frame 119. The others climb by
            // 3 a frame and peak at 357 + 29 + 6 + 2 = 394, so the wrap at 700 is not reached.
            for (uint32_t f = 0; f < c_frames; ++f)
                values.push_back(static_cast<int16_t>(s == 3 ? 16383 - int32_t(f) : int32_t((f * 3 + i + s + seed) % 700)));
            track[s].varying(values);
        }
        file.track(track);
    }
    return file.bytes();
}

// 64 soldiers of a 30-bone chain, each with three channels (lower body, upper body, face) in looping states whose
// transitions test the player's input, and a hand on a target.
struct Squad {
    Squad() {
        vdtest::SkeletonFileBytes skeletonFile;
        skeletonFile.u32(1).u32(c_bones);
        // Bone 0 has 0xFFFF in place of a parent and every other bone names the one before it.
        for (uint32_t i = 0; i < c_bones; ++i)
            skeletonFile.bone(boneName(i), i == 0 ? 0xFFFF : static_cast<uint16_t>(i - 1), {0.0f, 0.1f, 0.0f});
        dir.write("soldier.ske", skeletonFile.bytes());
        AnimationStateMachine::init();
        AnimationStateMachine& machine = *AnimationStateMachine::getInstance();
        const char* states[c_channels] = {"lb_run", "ub_aim", "face_idle"};
        for (uint32_t c = 0; c < c_channels; ++c) {
            const std::string clip = std::string(states[c]) + ".baf";
            dir.write(clip, clipBytes(c));
            machine.createState(states[c]);
            // Fetching by number counts on the machine numbering its states from 0 in creation
            // order.
            AnimationState& state = *machine.getState(static_cast<int32_t>(c));
            state.addAnimation(clip, 1.0f, true);
            state.addTransition(8, 0.5f, 1.0f, -1, 0.0f, 0.0f, states[c]);
            // The target goes by name and may not exist yet: lb_run names ub_aim before that is
            // created, and face_idle wraps round to lb_run.
            state.addTransition(3, 2.0f, 3.0f, 4, 2.0f, 3.0f, states[(c + 1) % c_channels]);
        }
        bool ok = false;
        const Skeleton rest("soldier.ske", ok);
        loaded = ok;
        // After a failed load nothing is added, so the benchmarks must test loaded before they
        // index the vectors.
        for (uint32_t s = 0; s < c_soldiers && ok; ++s) {
            skeletons.push_back(std::make_unique<Skeleton>(rest));
            for (uint32_t c = 0; c < c_channels; ++c) {
                // Channel c of soldier s lands at s * 3 + c, for example 7 for channel 1 of
                // soldier 2. The reference is done with before the next emplace_back can move the
                // vector.
                AnimationStateInstance& channel = channels.emplace_back();
                channel.reset(static_cast<int32_t>(c));
                channel.m_startPhase = 0.01f * static_cast<float>(s + 1);
            }
        }
        input.setPresent(3, true);
        input.setPresent(8, true);
    }
    // The body runs before the members are destroyed, so the machine goes while the modules, file
    // manager and folder still exist.
    ~Squad() { AnimationStateMachine::destroy(); }

    // Order matters here: folder needs the path of dir, and destruction in reverse leaves the
    // directory until last.
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedModules modules{new AnimModule()};
    bool loaded = false;
    std::vector<std::unique_ptr<Skeleton>> skeletons;
    std::vector<AnimationStateInstance> channels;
    kesk::vd::PlayerInput input;
};

// One tick of the squad: each channel tests its transitions and advances, poses its soldier's skeleton, and the
// skeleton computes its world transforms with the hand on its target.
void BM_PlaybackTick64Soldiers(benchmark::State& state) {
    Squad squad;
    if (!squad.loaded) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    Mat4 grip = Mat4::identity();
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
    for (auto _ : state) {
        for (uint32_t s = 0; s < c_soldiers; ++s) {
            Skeleton& skeleton = *squad.skeletons[s];
            for (uint32_t c = 0; c < c_channels; ++c) {
                AnimationStateInstance& channel = squad.channels[s * c_channels + c];
                channel.checkTransitions(squad.input, s0, s1, s2);
                channel.update(c_tick, 0, "");
                channel.applyToSkeleton(skeleton, 0, -1);
            }
            // The target must be in place before the world transforms are computed, and it is set
            // again every tick.
            skeleton.setIKTarget(c_bones - 1, {0.2f, 1.0f, 0.4f}, grip);
            skeleton.updateWorldTransforms(nullptr, -1);
        }
        benchmark::DoNotOptimize(squad.skeletons.back()->getBones()[c_bones - 1].world);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_soldiers);
    state.counters["soldiers"] = c_soldiers;
}
BENCHMARK(BM_PlaybackTick64Soldiers);

// The floor: the same skeletons posed by copying each channel's 30 matrices into the locals and the world
// transforms into place, nothing sampled, blended or solved.
void BM_CopyPose64Soldiers(benchmark::State& state) {
    Squad squad;
    if (!squad.loaded) {
        state.SkipWithError("the skeleton did not load");
        return;
    }
    std::vector<Mat4> poses(c_channels * c_bones, Mat4::identity());
    for (auto _ : state) {
        for (uint32_t s = 0; s < c_soldiers; ++s) {
            SkeletonBone* bones = squad.skeletons[s]->getBones();
            // All three channels write the same 30 locals, so the last one's remain. A soldier
            // costs 90 local copies and 30 world copies.
            for (uint32_t c = 0; c < c_channels; ++c)
                for (uint32_t b = 0; b < c_bones; ++b) bones[b].local = poses[c * c_bones + b];
            for (uint32_t b = 0; b < c_bones; ++b) bones[b].world = poses[b];
        }
        benchmark::DoNotOptimize(squad.skeletons.back()->getBones()[c_bones - 1].world);
        // DoNotOptimize names a single matrix; the clobber makes the compiler treat the other
        // soldiers' results as read too.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_soldiers);
}
BENCHMARK(BM_CopyPose64Soldiers);

}  // namespace
}  // namespace animationplaybackbench
