/*
 * Plays states of the shared AnimationStateMachine through one AnimationStateInstance and reads
 * back its state index, phase, blend weight and camera shake. A test adds states by name, puts the
 * instance into one of them, calls update with zero seconds so that an entry is chosen without
 * moving time, and then steps time, hands in input or poses a skeleton. The machine is global and
 * states refer to each other by name, so the tests that loop over cases init it again and take a
 * new instance for each case.
 */
#include "Engine/Animation/AnimationStateInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/Animation/AnimationState.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "StateMachineFixture.h"

namespace animtest {
namespace animationstateinstancetest {
namespace {

using kesk::vd::PlayerInput;

// Lies inside the 0.5 to 1 range of the fire transition below, so an input carrying it counts as a
// press.
constexpr float c_fireOn = 1.0f;

class PlaybackTest : public StateMachineFixture {
protected:
    // The clip has to be on disk before play can load it. The fixed seed makes whatever is drawn
    // from std::rand, such as a random wait, repeat from run to run.
    PlaybackTest() {
        writeClip("clip.baf");
        std::srand(1);
    }

    // The new state is taken to be the last one, so this relies on createState appending. Tests
    // keep the returned reference while they add more states, which needs existing states to stay
    // at their address.
    AnimationState& add(const std::string& name) {
        machine().createState(name);
        return *machine().getState(machine().getStateCount() - 1);
    }
    int32_t index(const std::string& name) { return machine().getStateIndex(name); }
    // The expectation sits here so that a clip that fails to load shows up at once and not as a
    // puzzling missing entry later.
    static void play(AnimationState& state, float speed, bool loop) {
        EXPECT_TRUE(state.addAnimation("clip.baf", speed, loop));
    }
    // Sets the present bit as well as the value, because a value without its bit is treated as
    // absent.
    static PlayerInput pressed(uint32_t id, float value) {
        PlayerInput input;
        input.setPresent(id, true);
        input.m_values[id] = value;
        return input;
    }
    // The three floats only fill the parameter list; no test that uses this helper looks at them.
    void check(const PlayerInput& input) {
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
        in.checkTransitions(input, s0, s1, s2);
    }

    // Built anew for each test along with the fixture, so no phase or shake carries over from one
    // test to the next.
    AnimationStateInstance in;
};

// Which entry the first update picks: a selector beyond the entries leaves the state done at once, so its
// when-done target takes over in the same update.
TEST_F(PlaybackTest, TheFirstUpdateChoosesTheEntryOrFinishesAStateWithoutOne) {
    // c_entryBySetup is not a plain index: with one entry it picks entry 0, with two it picks
    // entry 1. An ordinary selector is an index, so 1 on a single entry finds nothing.
    struct Case {
        const char* name;
        int entries;
        uint32_t selector;
        int expectedEntry;  // -1: none, the state is left
        float startPhase;
        bool loop;
        float expectedPhase;
    } const cases[] = {
        {"no entries", 0, 0, -1, 0.0f, false, 0.0f},
        {"selector 1 on one entry", 1, 1, -1, 0.0f, false, 0.0f},
        {"58 on one entry", 1, c_entryBySetup, 0, 0.0f, false, 0.0f},
        {"58 on two entries", 2, c_entryBySetup, 1, 0.0f, false, 0.0f},
        {"0 on two entries", 2, 0, 0, 0.0f, false, 0.0f},
        {"looping from the owner's start phase", 1, 0, 0, 0.25f, true, 0.25f},
        {"play-once ignores the start phase", 1, 0, 0, 0.25f, false, 0.0f},
    };
    for (const Case& c : cases) {
        // Starts the machine over; otherwise "a" would still carry the entries of the case before.
        AnimationStateMachine::init();
        AnimationState& a = add("a");
        add("next");
        a.setWhenDoneState("next");
        for (int i = 0; i < c.entries; ++i) play(a, 1.0f + static_cast<float>(i), c.loop);
        AnimationStateInstance instance;
        // Set before reset, and the looping case still begins at 0.25, so reset has to leave
        // m_startPhase alone.
        instance.m_startPhase = c.startPhase;
        instance.reset(index("a"));
        instance.update(0.0f, c.selector, "");
        if (c.expectedEntry < 0) {
            EXPECT_EQ(instance.getStateIndex(), index("next")) << c.name;
            continue;
        }
        EXPECT_EQ(instance.getStateIndex(), index("a")) << c.name;
        // Compared by address, as m_currentEntry points into the state's own list of entries and
        // is not a copy.
        EXPECT_EQ(instance.m_currentEntry, &a.getEntries()[static_cast<size_t>(c.expectedEntry)]) << c.name;
        EXPECT_EQ(instance.m_phase, c.expectedPhase) << c.name;
    }
}

// With speed -1 the phase runs from 1 downwards: 0.5 s leave 0.5, and 0.6 s more give -0.1, which
// is below zero, so the same update already moves on to b.
TEST_F(PlaybackTest, APlayOnceAnimationBackwardsStartsAtOneAndIsDoneBelowZero) {
    AnimationState& a = add("a");
    add("b");
    play(a, -1.0f, false);
    a.setWhenDoneState("b");
    in.reset(index("a"));
    in.update(0.0f, 0, "");
    EXPECT_EQ(in.m_phase, 1.0f);
    in.update(0.5f, 0, "");
    EXPECT_EQ(in.m_phase, 0.5f);
    EXPECT_EQ(in.getStateIndex(), index("a"));
    in.update(0.6f, 0, "");
    EXPECT_EQ(in.getStateIndex(), index("b"));
}

TEST_F(PlaybackTest, TheMorphFactorFadesTheNewAnimationIn) {
    // The factor is weight gained per second: at 5, a step of 0.1 s adds 0.5 and each 0.05 s adds
    // 0.25. At 1000, 0.0009 s give 0.9 and the next 0.0002 s would reach 1.1 but stop at 1. At
    // 2000 there is no fade, and the weight is 1 on entering.
    struct Case {
        float morph;
        std::vector<float> steps;
        std::vector<float> blends;  // after entering, then after each step
    } const cases[] = {
        {5.0f, {0.1f, 0.05f, 0.05f}, {0.0f, 0.5f, 0.75f, 1.0f}},
        {2000.0f, {}, {1.0f}},
        {1000.0f, {0.0009f, 0.0002f}, {0.0f, 0.9f, 1.0f}},
    };
    for (const Case& c : cases) {
        AnimationStateMachine::init();
        AnimationState& a = add("a");
        play(a, 1.0f, true);
        a.setMorphFactor(c.morph);
        AnimationStateInstance instance;
        instance.reset(index("a"));
        instance.update(0.0f, 0, "");
        EXPECT_EQ(instance.m_blend, c.blends[0]) << c.morph;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            instance.update(c.steps[i], 0, "");
            EXPECT_NEAR(instance.m_blend, c.blends[i + 1], 1e-5f) << c.morph << " step " << i;
        }
        EXPECT_EQ(instance.m_blend, c.blends.back()) << c.morph << ": the weight stops at 1";
    }
}

TEST_F(PlaybackTest, PressingFireAgainRestartsAPlayOnceFireAnimation) {
    AnimationState& fire = add("fire");
    play(fire, 1.0f, false);
    // The transition leads from the state to itself, so firing it shows as the phase going back to
    // 0 and not as a new state index.
    fire.addTransition(io::c_PIFire, 0.5f, 1.0f, -1, 0.0f, 0.0f, "fire");
    in.reset(index("fire"));
    in.update(0.0f, 0, "");
    in.update(0.4f, 0, "");

    // Keeps the value of a full press and clears just the bit, to show that the bit decides.
    PlayerInput absent = pressed(io::c_PIFire, c_fireOn);
    absent.setPresent(io::c_PIFire, false);
    struct Step {
        const char* name;
        PlayerInput input;
        float phaseAfter;
    } const steps[] = {
        {"a value without its present bit is no press", absent, 0.4f},
        {"pressed", pressed(io::c_PIFire, c_fireOn), 0.0f},
        {"held", pressed(io::c_PIFire, c_fireOn), 0.3f},
        {"released", PlayerInput(), 0.3f},
        {"pressed again", pressed(io::c_PIFire, c_fireOn), 0.0f},
    };
    for (const Step& step : steps) {
        check(step.input);
        EXPECT_NEAR(in.m_phase, step.phaseAfter, 1e-6f) << step.name;
        // Moves a restarted animation off zero. Without this step "held" would read 0 whether or
        // not it had restarted; now a phase of 0.3 proves that holding the button does nothing.
        if (in.m_phase == 0.0f) in.update(0.3f, 0, "");
    }
    EXPECT_EQ(in.getStateIndex(), index("fire"));
}

TEST_F(PlaybackTest, TransitionsSeeAbsentInputsAsZeroAndFollowChainsInOneCall) {
    struct Case {
        const char* name;
        bool present;
        float value;
        const char* expected;
    } const cases[] = {
        {"absent input reads 0", false, 5.0f, "c"},
        {"present 0", true, 0.0f, "c"},
        {"present 5 is outside 0..0", true, 5.0f, "a"},
    };
    for (const Case& c : cases) {
        AnimationStateMachine::init();
        // Both links accept exactly 0. Input 4 is absent in every case, so b passes straight on to
        // c, and input 3 alone decides whether a is left at all.
        add("a").addTransition(3, 0.0f, 0.0f, -1, 0.0f, 0.0f, "b");
        add("b").addTransition(4, 0.0f, 0.0f, -1, 0.0f, 0.0f, "c");
        add("c");
        PlayerInput input;
        input.m_values[3] = c.value;
        input.setPresent(3, c.present);
        AnimationStateInstance instance;
        instance.reset(index("a"));
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f;
        instance.checkTransitions(input, s0, s1, s2);
        EXPECT_EQ(instance.getStateIndex(), index(c.expected)) << c.name;
    }
}

// Without a bound either rule would switch between the two states until the stack ran out.
TEST_F(PlaybackTest, TwoStatesSwitchingToEachOtherAtOnceStopAfterAsManySwitchesAsStates) {
    // Raises the number of states to three and with it the bound, so the bound can be told apart
    // from the two states that take part.
    add("rest");
    AnimationState& a = add("a");
    AnimationState& b = add("b");
    a.addRandomTransition("b");
    b.addRandomTransition("a");
    a.addTransition(3, 0.0f, 0.0f, -1, 0.0f, 0.0f, "b");
    b.addTransition(3, 0.0f, 0.0f, -1, 0.0f, 0.0f, "a");

    in.reset(index("rest"));
    in.setState(index("a"));
    in.update(0.0f, 0, "");
    // Three states, three switches: a to b, b to a, a to b, which is entered and kept.
    EXPECT_EQ(in.getStateIndex(), index("b"));
    EXPECT_EQ(in.m_lastUpdatedState, index("b"));

    // Starting from b, three switches again: b to a, a to b, b to a, which ends on a.
    check(PlayerInput());
    EXPECT_EQ(in.getStateIndex(), index("a"));
}

TEST_F(PlaybackTest, IdlesComeOnlyAfterTheIdleTimerAndOnlyToAStateThatStays) {
    AnimationState& stand = add("stand");
    play(stand, 1.0f, true);
    stand.addIdle("idle");
    stand.addIdle("missing");
    add("idle");
    in.reset(index("stand"));
    in.update(0.0f, 0, "");
    // The timer is 4 to 7 seconds.
    in.advanceToNextState();
    // 3.9 s are under the shortest wait, so the state has to stay whatever was drawn.
    in.update(3.9f, 0, "");
    in.advanceToNextState();
    EXPECT_EQ(in.getStateIndex(), index("stand"));
    // Now 7.1 s have passed, more than the longest wait, so the idle is due whatever was drawn.
    in.update(3.2f, 0, "");
    in.advanceToNextState();
    EXPECT_EQ(in.getStateIndex(), index("idle"));
    EXPECT_EQ(stand.getIdles().size(), 1u) << "an idle that names no state is dropped";

    // A state with a return-to target does not stay: after 10 s, beyond any wait, it goes home
    // although it has an idle to offer.
    AnimationState& walk = add("walk");
    walk.setReturnToState("home");
    walk.addIdle("idle");
    add("home");
    in.setState(index("walk"));
    in.update(10.0f, 0, "");
    in.advanceToNextState();
    EXPECT_EQ(in.getStateIndex(), index("home"));
}

TEST_F(PlaybackTest, ThePoseMarkerGoesToThePoseStateExceptInAdvanceToNextState) {
    add("stand");
    add("crouch").setReturnToState(c_poseStateName);

    in.reset(index("stand"));
    in.setState(index("crouch"));
    in.advanceToNextState();
    EXPECT_EQ(in.getStateIndex(), c_poseStateIndex);
    EXPECT_FALSE(in.update(0.0f, 0, "")) << "the marker is no state";

    // The first half left the instance on the marker index, so it is put back. This time
    // checkTransitions follows the same return-to name and ends in stand, a real state.
    in.reset(index("stand"));
    in.setState(index("crouch"));
    check(PlayerInput());
    EXPECT_EQ(in.getStateIndex(), index("stand"));
}

TEST_F(PlaybackTest, AResetSkeletonStateReportsItsEntryOnceAndIsThenLeftAlone) {
    AnimationState& dead = add("dead");
    play(dead, 1.0f, false);
    dead.setResetSkeleton();
    in.reset(index("dead"));
    EXPECT_TRUE(in.update(0.0f, 0, ""));
    // False from the second update on, and the 0.5 s are not added to the phase: the entry is
    // reported once and then frozen.
    EXPECT_FALSE(in.update(0.5f, 0, ""));
    EXPECT_EQ(in.m_phase, 0.0f);
    check(pressed(io::c_PIFire, c_fireOn));
    EXPECT_EQ(in.getStateIndex(), index("dead"));
}

TEST_F(PlaybackTest, ASecondInitOfTheMachineLeavesTheInstanceInNoState) {
    AnimationState& a = add("a");
    play(a, 1.0f, true);
    in.reset(index("a"));
    in.update(0.0f, 0, "");
    ASSERT_NE(in.m_currentEntry, nullptr);
    AnimationStateMachine::init();
    // The same name at the same place as before, so the index alone cannot tell the instance that
    // its machine was replaced.
    add("a");
    EXPECT_FALSE(in.update(0.1f, 0, ""));
    EXPECT_EQ(in.getStateFlags(), 0u);
    in.setState(index("a"));
    EXPECT_EQ(in.m_currentEntry, nullptr) << "the old machine's entry is forgotten";
}

TEST_F(PlaybackTest, ApplyingPosesTheSkeletonByTheBlendOnceAnEntryIsChosen) {
    vdtest::SkeletonFileBytes file;
    file.u32(1).u32(1).bone("bone", 0xFFFF, {4.0f, 0.0f, 0.0f});
    bool ok = false;
    Skeleton skeleton = load("one.ske", file, ok);
    ASSERT_TRUE(ok);
    AnimationState& a = add("a");
    play(a, 1.0f, true);

    in.reset(index("a"));
    in.applyToSkeleton(skeleton, 0, -1);
    EXPECT_EQ(skeleton.getBones()[0].local.m[3][0], 4.0f) << "no entry before the first update";
    // Two updates are needed: the first chooses the entry at weight 0, the second raises the
    // weight to 0.5, which takes x from 4 to 2.
    in.update(0.0f, 0, "");
    in.update(0.1f, 0, "");
    in.applyToSkeleton(skeleton, 1, -1);
    EXPECT_EQ(skeleton.getBones()[0].local.m[3][0], 4.0f) << "selector 1 is beyond the one entry";
    in.applyToSkeleton(skeleton, 0, -1);
    EXPECT_NEAR(skeleton.getBones()[0].local.m[3][0], 2.0f, 1e-5f) << "half way to the clip's origin";
    // Ignores the blend weight, so the bone lands on the clip's pose in one call.
    in.applyAnimationEntry(skeleton, 0, -1);
    EXPECT_NEAR(skeleton.getBones()[0].local.m[3][0], 0.0f, 1e-5f) << "full weight";
}

void expectMatrix(const Mat4& actual, const Mat4& expected, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << what << " " << r << c;
}

// The envelope rises over 1/fadeIn seconds, falls over 1/fadeOut and moves to the second block, which is
// disabled, so the shake ends; a state that only shakes then goes back to state 0.
TEST_F(PlaybackTest, TheCameraShakeFadesInAndOutThroughItsBlocks) {
    // The state that also has an entry keeps playing once its shake is over; the one without goes
    // back to state 0.
    for (const bool onlyShakes : {true, false}) {
        AnimationStateMachine::init();
        add("still");
        AnimationState& shake = add("shake");
        if (!onlyShakes) play(shake, 1.0f, true);
        shake.setCameraShakeFadeIn(0, 2.0f);
        shake.setCameraShakeFadeOut(0, 1.0f);
        shake.setCameraShakePitch(0, 30.0f, 3.14159265f);
        shake.setCameraShakeUpDown(0, 2.0f, 3.14159265f);

        AnimationStateInstance instance;
        Mat4 m;
        instance.reset(0);
        EXPECT_FALSE(instance.updateCameraShake(m, 0.25f, 1.0f)) << "state 0 never shakes";
        expectMatrix(m, Mat4::identity(), "state 0");

        instance.setState(index("shake"));
        // Steps of 0.25 s: a fade-in of 2 adds 0.5 per step up to 1, then a fade-out of 1 takes
        // off 0.25 per step. The sixth step reaches 0 and still returns true; the call after it
        // reports the end.
        const float fades[] = {0.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f};
        for (float fade : fades) {
            EXPECT_TRUE(instance.updateCameraShake(m, 0.25f, 1.0f));
            EXPECT_EQ(instance.m_shakeFade, fade);
            if (fade == 1.0f) {
                // At 0.5 s both sines are at their peak: a 30 degree pitch and 2 units up.
                const float c = 0.8660254f, s = 0.5f;
                Mat4 expected = Mat4::fromRows({1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c});
                expected.setRow(3, {0.0f, 2.0f, 0.0f});
                expectMatrix(m, expected, "full amplitude");
            }
        }
        EXPECT_EQ(instance.m_shakeBlock, 1);
        EXPECT_FALSE(instance.updateCameraShake(m, 0.25f, 1.0f));
        if (onlyShakes) {
            EXPECT_EQ(instance.getStateIndex(), 0);
            continue;
        }
        EXPECT_EQ(instance.getStateIndex(), index("shake"));
        EXPECT_EQ(instance.m_shakeBlock, -1);
        EXPECT_FALSE(instance.updateCameraShake(m, 0.25f, 1.0f)) << "the shake is over";
    }
}

TEST_F(PlaybackTest, TheShakeHoldsItsMinimumFactorAndStopsAfterItsTime) {
    add("still");
    AnimationState& burst = add("burst");
    burst.setCameraShakeUpDown(0, 1.0f, 1.0f);
    burst.setCameraShakeFadeIn(0, 2.0f);
    burst.setCameraShakeMinFactor(0, 0.8f);
    burst.setCameraShakeTimeToShake(0, 0.5f);
    Mat4 m;

    // reset leaves the time left at -1, which counts as started.
    in.reset(index("burst"));
    EXPECT_FALSE(in.updateCameraShake(m, 0.1f, 1.0f));
    EXPECT_EQ(in.getStateIndex(), 0);

    // Unlike reset, setState gives the shake its time, so the following calls do shake.
    in.setState(index("burst"));
    EXPECT_TRUE(in.updateCameraShake(m, 0.2f, 1.0f));
    EXPECT_EQ(in.m_shakeFade, 0.8f) << "0.4 raised to the minimum";
    // 0.4 s are still within the 0.5 s allowed.
    EXPECT_TRUE(in.updateCameraShake(m, 0.2f, 1.0f));
    EXPECT_EQ(in.getStateIndex(), index("burst"));
    EXPECT_FALSE(in.updateCameraShake(m, 0.2f, 1.0f)) << "0.6 s are beyond the 0.5 s";
    EXPECT_EQ(in.getStateIndex(), 0);
}

TEST_F(PlaybackTest, WithoutAMachineEveryOperationAnswersNone) {
    AnimationStateMachine::destroy();
    in.reset(0);
    // Starts at 7 so that a stray write to the outputs would show; without a machine they must
    // stay untouched.
    float s0 = 7.0f, s1 = 7.0f, s2 = 7.0f;
    EXPECT_EQ(in.getStateSpeed(s0, s1, s2), -1);
    EXPECT_EQ(s0, 7.0f);
    EXPECT_FALSE(in.update(0.1f, 0, ""));
    EXPECT_FALSE(in.setStateByName("a"));
    EXPECT_EQ(in.getOtherState(0), -1);
    EXPECT_EQ(in.getSoundTrigger(), 0);
}

}  // namespace
}  // namespace animationstateinstancetest
}  // namespace animtest
