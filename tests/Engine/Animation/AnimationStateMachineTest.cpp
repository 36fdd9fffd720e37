/*
 * Drives the animation state machine the way a script does: states are created by name, filled
 * with clips, transitions, shakes and flags, and read back through their getters. The machine, its
 * active state and its generation count are reached through static members, so each test works on
 * one shared instance. Creating a state also makes it the active one, which is why the tests fetch
 * a new state with getActiveState right after createState. Fatal reports are checked by text
 * through a log capture that must be alive before the call that reports. The last tests follow
 * clips from file to the machine's list and on to the cache file, which is read at the first clip
 * lookup after an init.
 */
#include "Engine/Animation/AnimationStateMachine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/LittleEndian.h"
#include "StateMachineFixture.h"
#include "support/LogCapture.h"

namespace animationstatemachinetest {
namespace {

using namespace animtest;

using AnimationStateMachineTest = StateMachineFixture;

// The index finds a name in any case; setActiveState takes only the exact one, and outside a script a name it
// does not find changes nothing.
TEST_F(AnimationStateMachineTest, NamesAreFoundWithoutCaseButActivatedWithIt) {
    // Indexes follow the order of creation, so Lb_Run is 0 and Ub_Aim is 1.
    machine().createState("Lb_Run");
    machine().createState("Ub_Aim");
    // The last two rows are misses: a name must match in full, so the prefix "Lb_Ru" gives -1, and
    // so does the empty name.
    const std::pair<const char*, int32_t> lookups[] = {
        {"Lb_Run", 0}, {"lb_run", 0}, {"LB_RUN", 0}, {"uB_aIM", 1}, {"Lb_Ru", -1}, {"", -1},
    };
    for (const auto& [name, index] : lookups) EXPECT_EQ(machine().getStateIndex(name), index) << name;

    vdtest::LogCapture log;
    // An empty working path is what counts as being outside a script. With a path set, the failed
    // activation below would be reported as fatal and the log would not stay empty.
    ASSERT_EQ(io::mainConsole.getWorkingPath(), "");
    EXPECT_EQ(AnimationStateMachine::getActiveState()->getName(), "Ub_Aim") << "the latest created";
    // getStateIndex finds this spelling at index 0, yet the activation must leave Ub_Aim in place.
    machine().setActiveState("lb_run");
    EXPECT_EQ(AnimationStateMachine::getActiveState()->getName(), "Ub_Aim");
    machine().setActiveState("Lb_Run");
    EXPECT_EQ(AnimationStateMachine::getActiveState()->getName(), "Lb_Run");
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(machine().getState(1)->getName(), "Ub_Aim");
    // With two states the valid indexes are 0 and 1, so 2 is the first one past the end. An index
    // out of range gives null, on either side.
    for (int32_t index : {-2, -1, 2, 65535}) EXPECT_EQ(machine().getState(index), nullptr) << index;
}

// The machine's fatal reports, with the texts the mod's authors look for.
TEST_F(AnimationStateMachineTest, TakenNamesAndUnknownStatesInAScriptAreFatal) {
    machine().createState("Lb_Run");
    {
        vdtest::LogCapture log;
        // The check for a taken name ignores case, as the index lookup does, so two states can
        // never differ in case alone. The report quotes the new spelling, and the count shows that
        // no second state was added.
        machine().createState("LB_RUN");
        EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"createState. State already exists:LB_RUN"}));
        EXPECT_EQ(machine().getStateCount(), 1);
    }
    // The console is global and outlives this test, so its path is put back at the end. Otherwise
    // later tests would run as if inside a script.
    const std::string saved = io::mainConsole.getWorkingPath();
    // The path set here switches an unknown name from silent to fatal, and it also opens the
    // report's text.
    io::mainConsole.setWorkingPath("Animations/");
    {
        vdtest::LogCapture log;
        machine().setActiveState("lb_run");
        EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"Animations/ state not found: lb_run"}));
    }
    io::mainConsole.setWorkingPath(saved);
}

// A symbol's entry is the state created last (-1 before any); symbols beyond 255 answer 0, and a first
// character above 127 is refused with the fatal report.
TEST_F(AnimationStateMachineTest, SpeakConnectionsTakeTheLatestState) {
    // No state exists yet, so 'a' is recorded with -1, and creating states afterwards does not
    // change it.
    machine().addSpeakConnectionSymbol("a");
    machine().createState("Talk0");
    machine().createState("Talk1");
    // Only the first character of the text becomes a symbol: 'b' takes index 1, that of Talk1,
    // while 'c' still answers -1 below.
    machine().addSpeakConnectionSymbol("bc");
    EXPECT_EQ(machine().getSpeakConnectionState('a'), -1);
    EXPECT_EQ(machine().getSpeakConnectionState('b'), 1);
    EXPECT_EQ(machine().getSpeakConnectionState('c'), -1);
    EXPECT_EQ(machine().getSpeakConnectionState(300), 0);
    vdtest::LogCapture log;
    // The first byte, 0xC3, is 195 and so above 127. The loop below covers 195 too, which shows
    // that the refused symbol left no entry behind.
    machine().addSpeakConnectionSymbol("\xC3\xA9");
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"addSpeakConnectionSymbol not found:\xC3\xA9"}));
    for (uint32_t symbol = 128; symbol < 256; ++symbol) EXPECT_EQ(machine().getSpeakConnectionState(symbol), -1);
}

// At most two entries; a first-person file given first takes entry 1 beside an empty entry 0; a file that
// does not load adds nothing; the remove flags go to the animation.
TEST_F(AnimationStateMachineTest, AStateHoldsAtMostTwoAnimations) {
    for (const char* name : {"anims/run.baf", "anims/run1p.baf", "anims/aim.baf"}) writeClip(name);
    machine().createState("Lb_Run");
    AnimationState* state = AnimationStateMachine::getActiveState();
    vdtest::LogCapture log;
    // A failed load is told only by the return value; the empty log at the end of this part shows
    // that nothing is reported.
    EXPECT_FALSE(state->addAnimation("anims/missing.baf", 1.0f, true));
    EXPECT_TRUE(state->getEntries().empty());
    // The flags are set on the state before the clip is added, and adding the clip passes them on
    // to it.
    state->setRemoveXYZ(true, false, true);
    EXPECT_TRUE(state->addAnimation("anims/run1p.baf", 0.5f, true));
    ASSERT_EQ(state->getEntries().size(), 2u);
    // The placeholder has a null animation, so code that walks the entries must test the pointer
    // before using it.
    EXPECT_EQ(state->getEntries()[0].animation, nullptr);
    ASSERT_NE(state->getEntries()[1].animation, nullptr);
    EXPECT_EQ(state->getEntries()[1].animation->fileName, "anims/run1p.baf");
    EXPECT_EQ(state->getEntries()[1].speed, 0.5f);
    EXPECT_TRUE(state->getEntries()[1].loop);
    const BoneAnimation& clip = *state->getEntries()[1].animation->animation;
    EXPECT_TRUE(clip.getRemoveX());
    EXPECT_FALSE(clip.getRemoveY());
    EXPECT_TRUE(clip.getRemoveZ());
    // The call returns true although the clip is dropped, so the result does not tell whether an
    // entry was added; only the size does.
    EXPECT_TRUE(state->addAnimation("anims/aim.baf", 2.0f, false)) << "a third is ignored";
    EXPECT_EQ(state->getEntries().size(), 2u);
    EXPECT_TRUE(log.empty());

    // The ordinary case for comparison: when the first file is not a first-person one, the entries
    // fill in the order of the calls, 0 and then 1.
    machine().createState("Lb_Walk");
    state = AnimationStateMachine::getActiveState();
    EXPECT_TRUE(state->addAnimation("anims/run.baf", 1.0f, true));
    EXPECT_TRUE(state->addAnimation("anims/aim.baf", 2.0f, false));
    ASSERT_EQ(state->getEntries().size(), 2u);
    EXPECT_EQ(state->getEntries()[0].animation->fileName, "anims/run.baf");
    // The entry points at the same object as the machine's list, so states that use one file share
    // one clip.
    EXPECT_EQ(state->getEntries()[0].animation, machine().getAnimation("anims/run.baf")) << "read once";
}

// The second entry of a state is its first-person one, and a path under a 3P directory must not
// end up there. The first file goes to entry 0 without a report. The directory is written as 3p
// but asked for as 3P, and the report quotes the path as passed, along with the state's name.
TEST_F(AnimationStateMachineTest, AThirdPersonFileAsTheFirstPersonEntryIsFatal) {
    for (const char* name : {"anims/fire.baf", "anims/3p/fire.baf"}) writeClip(name);
    machine().createState("Ub_Fire");
    AnimationState* state = AnimationStateMachine::getActiveState();
    vdtest::LogCapture log;
    state->addAnimation("anims/fire.baf", 1.0f, false);
    EXPECT_TRUE(log.empty());
    state->addAnimation("anims/3P/fire.baf", 1.0f, false);
    EXPECT_EQ(log.texts(c_DTError),
              (std::vector<std::string>{"3P animation used on 1P animation group error. path:anims/3P/fire.baf "
                                        "state:Ub_Fire"}));
}

// Speeds and loop flags of the entries the state has; numbers beyond its entries are ignored.
TEST_F(AnimationStateMachineTest, EntriesTakeTheirSpeedsAndGroupsTheirCounts) {
    for (const char* name : {"a.baf", "b.baf"}) writeClip(name);
    machine().createState("S");
    AnimationState* state = AnimationStateMachine::getActiveState();
    // A group stores the number of entries the state has at the time of the call: "none" gets 0
    // here and "one" gets 1 after the first clip. Adding "none" again once there is an entry
    // leaves its first count of 0.
    state->addAnimationGroup("none");
    state->addAnimation("a.baf", 1.0f, false);
    state->addAnimationGroup("one");
    state->addAnimationGroup("none");
    // Each argument is added to the entry of its position: 1.0 + 0.25 gives 1.25, and the 7.0 has
    // no entry to go to.
    state->addToAnimationSpeeds(0.25f, 7.0f);
    EXPECT_EQ(state->getEntries()[0].speed, 1.25f) << "entry 1 does not exist";
    state->addAnimation("b.baf", 2.0f, false);
    // This replaces the speed 2.0 and the loop flag of entry 1. The 0.5 added below then gives
    // -1.0 + 0.5 = -0.5, so a speed may stay negative, while entry 0 goes from 1.25 to 1.75.
    state->setAnimationInfo(1, -1.0f, true);
    state->setAnimationInfo(2, 9.0f, true);
    state->setAnimationInfo(-1, 9.0f, true);
    state->addToAnimationSpeeds(0.5f, 0.5f);
    EXPECT_EQ(state->getEntries()[0].speed, 1.75f);
    EXPECT_EQ(state->getEntries()[1].speed, -0.5f);
    EXPECT_TRUE(state->getEntries()[1].loop);
    EXPECT_FALSE(state->getEntries()[0].loop);
    EXPECT_EQ(state->getAnimationGroups(), (std::map<std::string, int32_t>{{"none", 0}, {"one", 1}}));
}

// The bounds -1.0 and 1.0 of a transition stand for any value beyond them; the second condition keeps its
// bounds as given.
TEST_F(AnimationStateMachineTest, TransitionBoundsWidenOnlyOnTheFirstCall) {
    machine().createState("S");
    AnimationState* state = AnimationStateMachine::getActiveState();
    // There is no transition to extend yet, so the call must do nothing instead of creating one.
    state->addToLatestTransition(9, 0.0f, 1.0f);
    EXPECT_TRUE(state->getTransitions().empty());
    state->addTransition(8, -1.0f, 1.0f, -1, 0.0f, 0.0f, "Fire");
    // The first condition is input 3 with its two bounds, the second is input 4 with 1.0 and 0.25.
    // The next call overwrites that second condition, and only on this transition, as it is the
    // latest.
    state->addTransition(3, 0.5f, -1.0f, 4, 1.0f, 0.25f, "Walk");
    state->addToLatestTransition(9, -1.0f, 1.0f);
    const std::vector<AnimationTransition>& t = state->getTransitions();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].input[0], 8);
    EXPECT_EQ(t[0].input[1], -1);
    EXPECT_EQ(t[0].range[0][0], -999999.0f);
    EXPECT_EQ(t[0].range[0][1], 999999.0f);
    // No state named Fire exists; the transition is still accepted, with index -1 and the name
    // kept beside it.
    EXPECT_EQ(t[0].targetIndex, -1);
    EXPECT_EQ(t[0].targetName, "Fire");
    EXPECT_EQ(t[1].input[0], 3);
    EXPECT_EQ(t[1].range[0][0], 0.5f);
    // Widening goes by the value and not by the side: -1.0 given as the upper bound becomes
    // -999999 as well.
    EXPECT_EQ(t[1].range[0][1], -999999.0f);
    EXPECT_EQ(t[1].input[1], 9) << "replaced by the latest call";
    EXPECT_EQ(t[1].range[1][0], -1.0f);
    EXPECT_EQ(t[1].range[1][1], 1.0f);
}

// Blocks 0 and 1 and other states 0 and 1 only; the time to shake does not enable its block; other states
// are looked up once and cached.
TEST_F(AnimationStateMachineTest, ShakeBlocksAndOtherStatesTakeOnlyTheirNumbers) {
    machine().createState("Face");
    machine().createState("S");
    AnimationState* state = AnimationStateMachine::getActiveState();
    // The time is stored even though the block stays off, and it is still there once the later
    // calls have enabled the block.
    state->setCameraShakeTimeToShake(1, 2.5f);
    EXPECT_FALSE(state->getCameraShake(1).enabled);
    EXPECT_EQ(state->getCameraShake(1).timeToShake, 2.5f);
    state->setCameraShakeYaw(1, 3.0f, 4.0f);
    state->setCameraShakeInOut(1, 0.1f, 9.0f);
    state->setCameraShakeMinFactor(1, 0.2f);
    // Both numbers lie just outside the two blocks. The zeros checked below in blocks 0 and 1 show
    // that nothing was clamped or wrapped into a neighbour.
    for (int32_t block : {2, -1}) {
        state->setCameraShakePitch(block, 9.0f, 9.0f);
        state->setCameraShakeFadeIn(block, 9.0f);
        state->setCameraShakeTimeToShake(block, 9.0f);
    }
    const CameraShakeBlock& one = state->getCameraShake(1);
    EXPECT_TRUE(one.enabled);
    EXPECT_EQ(one.waves[CSWYaw].amplitude, 3.0f);
    EXPECT_EQ(one.waves[CSWYaw].frequency, 4.0f);
    EXPECT_EQ(one.waves[CSWInOut].amplitude, 0.1f);
    EXPECT_EQ(one.waves[CSWInOut].frequency, 9.0f);
    EXPECT_EQ(one.waves[CSWPitch].amplitude, 0.0f);
    EXPECT_EQ(one.minFactor, 0.2f);
    EXPECT_EQ(one.timeToShake, 2.5f);
    EXPECT_EQ(one.fadeIn, 0.0f);
    const CameraShakeBlock& zero = state->getCameraShake(0);
    EXPECT_FALSE(zero.enabled);
    EXPECT_EQ(zero.waves[CSWPitch].amplitude, 0.0f);
    EXPECT_EQ(zero.fadeIn, 0.0f);
    EXPECT_EQ(zero.timeToShake, 0.0f);

    EXPECT_EQ(state->getOtherState(c_AsmFaceState), -2) << "no name";
    // The earlier answer of -2 for no name does not stick: once a name is set, the lookup runs and
    // finds Face at index 0 in spite of the different case.
    state->setOtherState(c_AsmFaceState, "face");
    state->setOtherState(c_AsmWeaponState, "Weapon");
    state->setOtherState(2, "S");
    EXPECT_EQ(state->getOtherState(2), -2);
    EXPECT_EQ(state->getOtherState(c_AsmFaceState), 0);
    // This first lookup comes before the state exists, and its miss is what gets cached. Other
    // states must therefore be created before anyone asks for their index.
    EXPECT_EQ(state->getOtherState(c_AsmWeaponState), -2);
    machine().createState("Weapon");
    EXPECT_EQ(state->getOtherState(c_AsmWeaponState), -2) << "cached";
    EXPECT_EQ(state->getOtherStateName(c_AsmFaceState), "face");
}

// Everything but the sound trigger, the reset flag, the index, the name and the entries.
TEST_F(AnimationStateMachineTest, CopyFromTakesTheRules) {
    writeClip("a.baf");
    machine().createState("Source");
    AnimationState* source = AnimationStateMachine::getActiveState();
    source->addAnimation("a.baf", 1.0f, true);
    source->setSoundTrigger(4);
    source->setResetSkeleton();
    source->setRemoveXYZ(false, true, false);
    source->setItemTransition();
    source->setUseRandomStartTime(true);
    source->addRandomTransition("R");
    source->setFlag(c_AsmIsCrouching);
    source->setFlag(c_AsmHideWeapon);
    source->setMorphFactor(2000.0f);
    source->setReturnToState("Back");
    source->setWhenDoneState("Done");
    source->setSpeed(1.5f, 2.5f, 3.5f);
    source->addIdle("Idle");
    source->addTransition(8, 0.5f, 1.0f, -1, 0.0f, 0.0f, "Fire");
    source->addAnimationGroup("g");
    source->setOtherState(1, "Weapon");
    source->setCameraShakeRoll(0, 1.0f, 2.0f);

    // The pointer to the source is used again after this call, so creating a state must not move
    // the existing ones in memory.
    machine().createState("Copy");
    AnimationState* copy = AnimationStateMachine::getActiveState();
    // A value different from the source's 4 shows that the copy keeps its own trigger and does not
    // merely start out equal.
    copy->setSoundTrigger(7);
    copy->copyFrom(*source);
    EXPECT_EQ(copy->getName(), "Copy");
    EXPECT_EQ(copy->getIndex(), 1);
    EXPECT_TRUE(copy->getEntries().empty());
    EXPECT_EQ(copy->getSoundTrigger(), 7);
    EXPECT_FALSE(copy->getResetSkeleton());
    EXPECT_TRUE(copy->getRemoveY());
    EXPECT_FALSE(copy->getRemoveX());
    EXPECT_TRUE(copy->getItemTransition());
    EXPECT_TRUE(copy->getUseRandomStartTime());
    EXPECT_EQ(copy->getRandomTransitionNames(), (std::vector<std::string>{"R"}));
    // The index list is parallel to the name list and holds -1 for a name not yet looked up; the
    // when-done state below is handled alike.
    EXPECT_EQ(copy->getRandomTransitionIndexes(), (std::vector<int32_t>{-1}));
    // Both flags set on the source sit together in one word: 34 is 32 + 2.
    EXPECT_EQ(copy->getFlags(), 34u);
    EXPECT_EQ(copy->getMorphFactor(), 2000.0f);
    EXPECT_EQ(copy->getReturnToName(), "Back");
    EXPECT_EQ(copy->getWhenDoneName(), "Done");
    EXPECT_EQ(copy->getWhenDoneIndex(), -1);
    EXPECT_EQ(copy->getSpeed(2), 3.5f);
    ASSERT_EQ(copy->getIdles().size(), 1u);
    EXPECT_EQ(copy->getIdles()[0].name, "Idle");
    ASSERT_EQ(copy->getTransitions().size(), 1u);
    EXPECT_EQ(copy->getTransitions()[0].targetName, "Fire");
    // The group's count of 1 is copied as it stands, although the copy has no entries of its own.
    EXPECT_EQ(copy->getAnimationGroups().at("g"), 1);
    EXPECT_EQ(copy->getOtherStateName(1), "Weapon");
    EXPECT_TRUE(copy->getCameraShake(0).enabled);
    EXPECT_EQ(copy->getCameraShake(0).waves[CSWRoll].frequency, 2.0f);
}

// Each later search starts after the inserted text; an empty text, an empty from or to and from equal to to
// replace nothing.
TEST(ReplaceAllTextTest, ReplacesEveryMatchOnce) {
    // One call and its outcome: replaced is the expected return value, and result is the text
    // after it was changed in place.
    struct Row {
        const char* text;
        const char* from;
        const char* to;
        bool replaced;
        const char* result;
    };
    // In "aaa" each of the three matches grows from one letter to two, giving six. A search that
    // resumed at the match itself would find the inserted letters again and never end. The row
    // with "stand" shows that case counts, and the row with an empty replacement that the function
    // cannot be used to delete text.
    const Row rows[] = {
        {"Lb_StandFire", "Stand", "Crouch", true, "Lb_CrouchFire"},
        {"StandStand", "Stand", "Lie", true, "LieLie"},
        {"aaa", "a", "aa", true, "aaaaaa"},
        {"Lb_StandFire", "stand", "Crouch", false, "Lb_StandFire"},
        {"Lb_StandFire", "Stand", "", false, "Lb_StandFire"},
        {"Lb_StandFire", "", "x", false, "Lb_StandFire"},
        {"Lb_StandFire", "Stand", "Stand", false, "Lb_StandFire"},
        {"", "Stand", "x", false, ""},
    };
    for (const Row& row : rows) {
        std::string text = row.text;
        EXPECT_EQ(replaceAllText(text, row.from, row.to), row.replaced) << row.text << " " << row.from;
        EXPECT_EQ(text, row.result) << row.text << " " << row.from;
    }
}

// A second init frees every state and animation and counts a new generation, by which playback instances know
// that their states are gone; the module's shutdown frees the machine too.
TEST_F(AnimationStateMachineTest, InitMakesANewEmptyMachine) {
    writeClip("a.baf");
    machine().createState("S");
    AnimationStateMachine::getActiveState()->addAnimation("a.baf", 1.0f, true);
    // The counter runs on across tests, so only its change from this value can be checked.
    const uint32_t before = AnimationStateMachine::generation();
    // State pointers taken before this call are dangling afterwards, so all that follows asks the
    // machine afresh.
    AnimationStateMachine::init();
    EXPECT_EQ(AnimationStateMachine::generation(), before + 1);
    EXPECT_EQ(machine().getStateCount(), 0);
    EXPECT_TRUE(machine().getAnimations().empty());
    EXPECT_EQ(machine().getStateIndex("S"), -1);
    EXPECT_EQ(AnimationStateMachine::getActiveState(), nullptr);
    machine().createState("T");
    // Numbering starts again at 0, so an index kept from the old machine could name a different
    // state in the new one.
    EXPECT_EQ(machine().getStateIndex("T"), 0);
    AnimationStateMachine::destroy();
    EXPECT_EQ(AnimationStateMachine::getInstance(), nullptr);
    EXPECT_EQ(AnimationStateMachine::getActiveState(), nullptr);
    // Destroying counts as well as init, so a holder of states can notice either by comparing
    // generations.
    EXPECT_EQ(AnimationStateMachine::generation(), before + 2);
}

// Each name is read from its file once; names that differ in case are two entries; a file that cannot be read
// gives none and leaves the list as it was.
TEST_F(AnimationStateMachineTest, TheListReadsEachNameOnce) {
    writeClip("anims/walk.baf");
    NamedAnimation* walk = machine().getAnimation("anims/walk.baf");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->fileName, "anims/walk.baf");
    EXPECT_EQ(walk->animation->getFrameCount(), 2u);
    // With the file gone, only the list can answer the next call, which proves that the clip is
    // not read again.
    std::filesystem::remove(dir.path() / "anims/walk.baf");
    EXPECT_EQ(machine().getAnimation("anims/walk.baf"), walk) << "no second read";
    // The file has to be back because the other spelling causes a real read. That read finds the
    // file in spite of its case, whereas the list compares names exactly, so one file ends up as
    // two clips.
    writeClip("anims/walk.baf");
    NamedAnimation* other = machine().getAnimation("Anims/Walk.baf");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, walk);
    EXPECT_EQ(machine().getAnimation("anims/none.baf"), nullptr);
    EXPECT_EQ(machine().getAnimations().size(), 2u);
}

// Builds the bytes of a cache file, both to compare with what the machine saves and to feed it.
// Names carry no closing zero byte: {"b.baf"} gives the count 1 in four bytes, the length 5 in
// four bytes and five characters, 13 bytes in all.
std::string cacheBytes(std::initializer_list<std::string> names) {
    std::string bytes;
    appendLE32(bytes, static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) {
        appendLE32(bytes, static_cast<uint32_t>(name.size()));
        bytes += name;
    }
    return bytes;
}

// The cache file is a count and then each name with its 32-bit length.
TEST_F(AnimationStateMachineTest, TheCacheFileKeepsTheNamesInOrder) {
    // Saving an empty list still writes a file, holding just the zero count of four bytes.
    machine().saveAnimationCache();
    EXPECT_EQ(dir.read("cache/animationcache.dat"), std::string(4, '\0'));
    writeClip("b.baf");
    writeClip("anims/a.baf");
    // The saved order is that in which the clips were first asked for, not an alphabetical one.
    ASSERT_NE(machine().getAnimation("b.baf"), nullptr);
    ASSERT_NE(machine().getAnimation("anims/a.baf"), nullptr);
    machine().saveAnimationCache();
    EXPECT_EQ(dir.read("cache/animationcache.dat"), cacheBytes({"b.baf", "anims/a.baf"}));

    // Init empties the list but leaves the cache file on disk, and the file is not read until the
    // next lookup. That is why b.baf can still be removed after this call and be missed.
    AnimationStateMachine::init();
    std::filesystem::remove(dir.path() / "b.baf");
    writeClip("c.baf");
    // The cached names are loaded before the one asked for, so anims/a.baf comes first in the list
    // and c.baf second.
    NamedAnimation* c = machine().getAnimation("c.baf");
    ASSERT_NE(c, nullptr) << "the cache never keeps a file from being read";
    ASSERT_EQ(machine().getAnimations().size(), 2u) << "b.baf's file is gone, so its name was dropped";
    const NamedAnimation& cached = *machine().getAnimations()[0];
    EXPECT_EQ(cached.fileName, "anims/a.baf");
    EXPECT_EQ(cached.animation->getBoneCount(), 1u) << "read from its own file, not an empty stand-in";
    EXPECT_EQ(machine().getAnimations()[1].get(), c);
}

// A cache of no names, or one whose count runs past its names, reads what is there and stops.
TEST_F(AnimationStateMachineTest, ABrokenCacheFileReadsWhatIsThere) {
    writeClip("a.baf");
    dir.write("cache/animationcache.dat", std::string(4, '\0'));
    ASSERT_NE(machine().getAnimation("a.baf"), nullptr);
    EXPECT_EQ(machine().getAnimations().size(), 1u);

    // The cache is read once for each machine, so a new one is needed before the next file is
    // looked at.
    AnimationStateMachine::init();
    std::string bytes = cacheBytes({"a.baf", "a.baf"});
    // The count is little-endian, so these three bytes make it 0x00FFFFFF, or 16777215, far more
    // than the names that follow. The reader has to stop where the data ends instead of trusting
    // the count or reserving room by it.
    bytes[0] = '\xFF';
    bytes[1] = '\xFF';
    bytes[2] = '\xFF';
    // A length of 0x40, or 64, is followed by only five characters, so this last name must be
    // dropped. The explicit size of 4 is needed because the literal contains zero bytes.
    bytes += std::string("\x40\x00\x00\x00", 4) + "short";
    dir.write("cache/animationcache.dat", bytes);
    // The lookup itself fails, but it still triggers the reading of the cache, which is what the
    // next lines check.
    EXPECT_EQ(machine().getAnimation("none.baf"), nullptr);
    ASSERT_EQ(machine().getAnimations().size(), 1u) << "a name given twice is read once";
    EXPECT_EQ(machine().getAnimations()[0]->fileName, "a.baf");
}

}  // namespace
}  // namespace animationstatemachinetest
