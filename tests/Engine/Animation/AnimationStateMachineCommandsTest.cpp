/*
 * Runs console lines as a script would and reads the resulting states, clips and files back from
 * the machine. One test compares the command table itself with a written list; the others go
 * through run, whose answer is empty for an accepted command and c_notActive when there is nothing
 * to act on. Lines that fill a state work on the active one, which createState sets, so the order
 * of the lines matters. The copy commands derive a new state from the active one by replacing text
 * in names, and the tweak scripts and saveAll are checked through the files in the test's folder.
 */
#include "Engine/Animation/AnimationStateMachineCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "StateMachineFixture.h"
#include "support/LogCapture.h"

namespace animationstatemachinecommandstest {
namespace {

using namespace animtest;

// The same answer covers a missing machine and a missing active state, so a test has to set up the
// situation to know which of the two it sees.
constexpr const char* c_notActive = "Unknown object or method!";

// One expected command: its name and the type names of its arguments, whose number must be both
// the minimum and the maximum.
struct CommandRow {
    const char* name;
    std::vector<std::string> arguments;
};

// The 42 commands in their order, each of "AnimationStateMachine" at full access, returning "void" and taking
// exactly its arguments. Those bound to the machine or a state keep the name with its first letter lowered.
TEST(AnimationStateMachineCommandsTableTest, TheFortyTwoCommands) {
    const std::string s = "std::string";
    // Compared with the table by position, so a command added to the table needs its row at the
    // same place here.
    const CommandRow rows[] = {
        {"init", {}},
        {"saveAnimationCache", {}},
        {"addSpeakConnectionSymbol", {s}},
        {"writeAnimationSpeedChanges", {}},
        {"createState", {s}},
        {"copyState", {s, s, s, "float", s, "float"}},
        {"copyState2", {s, s}},
        {"setActiveState", {s}},
        {"saveAll", {s}},
        {"debugMode", {"bool"}},
        {"resetSkeleton", {}},
        {"setAnimationGroup", {s}},
        {"addAnimation", {s, "float", "bool"}},
        {"removeXYZonAnimations", {"bool", "bool", "bool"}},
        {"addTransitionOne", {"int", "float", "float", s}},
        {"addToLatestTransition", {"int", "float", "float"}},
        {"addTransitionWhenDone", {s}},
        {"setOtherState", {"int", s}},
        {"returnToState", {s}},
        {"addIdle", {s}},
        {"clearAllIdles", {}},
        {"setSpeed", {"float", "float", "float"}},
        {"addRandomTransition", {s}},
        {"setMorphFactor", {"float"}},
        {"setAnimationInfo", {"int", "float", "bool"}},
        {"setFlag", {"int"}},
        {"addTransitionItem", {}},
        {"setUseRandomStartTime", {"bool"}},
        {"setSoundTrigger", {"int"}},
        {"setCameraShakePitch", {"int", "float", "float"}},
        {"setCameraShakeYaw", {"int", "float", "float"}},
        {"setCameraShakeRoll", {"int", "float", "float"}},
        {"setCameraShakeLeftRight", {"int", "float", "float"}},
        {"setCameraShakeUpDown", {"int", "float", "float"}},
        {"setCameraShakeInOut", {"int", "float", "float"}},
        {"setCameraShakeFadeIn", {"int", "float"}},
        {"setCameraShakeFadeOut", {"int", "float"}},
        {"setCameraShakeMinFactor", {"int", "float"}},
        {"setCameraShakeTimeToShake", {"int", "float"}},
        {"list", {}},
        {"set1pAnimationSpeed", {s, "float"}},
        {"set3pAnimationSpeed", {s, "float"}},
    };
    const ConsoleObjectList& commands = animationStateMachineCommands();
    // Has to stop the test on a mismatch, since the loop below uses one index for both lists and
    // would run past the end of the shorter one.
    ASSERT_EQ(commands.size(), std::size(rows));
    for (size_t i = 0; i < commands.size(); ++i) {
        const ConsoleObject& command = *commands[i];
        const CommandRow& row = rows[i];
        // Only "init", which must work before a machine exists, stands under the capitalised name.
        // The comparison is case-sensitive, so the lowered first letter of the others counts.
        EXPECT_STREQ(command.getObjectName(), i == 0 ? "AnimationStateMachine" : "animationStateMachine") << row.name;
        EXPECT_STREQ(command.getMethodName(), row.name);
        EXPECT_EQ(command.getKind(), CBKMethod) << row.name;
        EXPECT_EQ(command.getAccessMask(), c_fullAccess) << row.name;
        EXPECT_STREQ(command.getReturnType(), "void") << row.name;
        // Equal minimum and maximum mean there are no optional arguments.
        EXPECT_EQ(command.getMinArguments(), static_cast<int32_t>(row.arguments.size())) << row.name;
        EXPECT_EQ(command.getMaxArguments(), static_cast<int32_t>(row.arguments.size())) << row.name;
        for (size_t a = 0; a < row.arguments.size(); ++a)
            EXPECT_EQ(command.getArgumentType(static_cast<int32_t>(a)), row.arguments[a]) << row.name << " " << a;
    }
}

using AnimationStateMachineCommandsTest = StateMachineFixture;

// Before "init" only "init" answers; the state commands wait for a state.
TEST_F(AnimationStateMachineCommandsTest, CommandsWaitForTheMachineAndItsState) {
    // The fixture comes with a machine, so it has to go before the time without one can be tested.
    AnimationStateMachine::destroy();
    EXPECT_EQ(run("AnimationStateMachine.createState Lb_Run"), c_notActive);
    EXPECT_EQ(run("AnimationStateMachine.list"), c_notActive);
    EXPECT_EQ(run("AnimationStateMachine.init"), "");
    ASSERT_NE(AnimationStateMachine::getInstance(), nullptr);
    // The machine exists by now but has no state yet, and the state commands answer as if the
    // object were unknown.
    EXPECT_EQ(run("AnimationStateMachine.setSpeed 1 2 3"), c_notActive);
    EXPECT_EQ(run("AnimationStateMachine.addAnimation a.baf 1 1"), c_notActive);
    EXPECT_EQ(run("AnimationStateMachine.createState Lb_Run"), "");
    EXPECT_EQ(run("AnimationStateMachine.setSpeed 1 2 3"), "");
    // Index 1 is the second argument, hence 2.
    EXPECT_EQ(AnimationStateMachine::getActiveState()->getSpeed(1), 2.0f);
}

// A line with another number of arguments than the command takes changes nothing.
TEST_F(AnimationStateMachineCommandsTest, AWrongArgumentCountDoesNothing) {
    run("AnimationStateMachine.createState");
    run("AnimationStateMachine.createState A B");
    EXPECT_EQ(machine().getStateCount(), 0);
    run("AnimationStateMachine.createState S");
    // One argument too few and one too many. Either line, if it were carried out, would turn the
    // first speed from 1 into 4.
    run("AnimationStateMachine.setSpeed 4 5");
    run("AnimationStateMachine.setSpeed 4 5 6 7");
    // The target name is missing, so no half-made transition may be left in the state.
    run("AnimationStateMachine.addTransitionOne 8 0 1");
    run("AnimationStateMachine.setFlag");
    const AnimationState& state = *AnimationStateMachine::getActiveState();
    EXPECT_EQ(state.getSpeed(0), 1.0f);
    EXPECT_TRUE(state.getTransitions().empty());
    EXPECT_EQ(state.getFlags(), 0u);
}

// A script as the mod writes them, with the module's constants.
TEST_F(AnimationStateMachineCommandsTest, AScriptBuildsItsStates) {
    // Written in lower case while the script asks for "Animations/stand.baf", so finding the clip
    // must not depend on case.
    writeClip("animations/stand.baf");
    writeClip("animations/fire1p.baf");
    // Every line goes to the state created last, so the second createState ends the work on
    // Lb_Stand. Lb_Stand names Ub_Fire as a target before that state exists, which has to be
    // accepted.
    for (const char* line : {
             "AnimationStateMachine.createState Lb_Stand",
             "AnimationStateMachine.addAnimation Animations/stand.baf 1.5 c_AsmLooping",
             "AnimationStateMachine.addTransitionOne 8 0.5 1 Ub_Fire",
             "AnimationStateMachine.addToLatestTransition 9 -1 1",
             "AnimationStateMachine.addIdle Idle",
             "AnimationStateMachine.addIdle Idle2",
             "AnimationStateMachine.clearAllIdles",
             "AnimationStateMachine.addIdle Idle3",
             "AnimationStateMachine.setFlag 32",
             "AnimationStateMachine.setFlag 2",
             "AnimationStateMachine.setMorphFactor 2000",
             "AnimationStateMachine.setUseRandomStartTime c_True",
             "AnimationStateMachine.removeXYZonAnimations c_False c_True c_False",
             "AnimationStateMachine.createState Ub_Fire",
             "AnimationStateMachine.addAnimation Animations/fire1p.baf 2 c_AsmPlayOnce",
             "AnimationStateMachine.setAnimationInfo 1 3 c_AsmLooping",
             "AnimationStateMachine.addTransitionWhenDone Lb_Stand",
             "AnimationStateMachine.returnToState Lb_Stand",
             "AnimationStateMachine.addRandomTransition Lb_Stand",
             "AnimationStateMachine.addTransitionItem",
             "AnimationStateMachine.resetSkeleton",
             "AnimationStateMachine.setSoundTrigger 3",
             "AnimationStateMachine.setOtherState 1 Lb_Stand",
             "AnimationStateMachine.setAnimationGroup fire",
             "AnimationStateMachine.setCameraShakeLeftRight 1 0.5 6",
             "AnimationStateMachine.setCameraShakeUpDown 1 0.25 7",
             "AnimationStateMachine.setCameraShakeFadeOut 1 2",
             "AnimationStateMachine.addSpeakConnectionSymbol f",
             "AnimationStateMachine.debugMode 1",
         })
        EXPECT_EQ(run(line), "") << line;
    ASSERT_EQ(machine().getStateCount(), 2);
    const AnimationState& stand = *machine().getState(0);
    ASSERT_EQ(stand.getEntries().size(), 1u);
    EXPECT_EQ(stand.getEntries()[0].speed, 1.5f);
    EXPECT_TRUE(stand.getEntries()[0].loop);
    ASSERT_EQ(stand.getTransitions().size(), 1u);
    EXPECT_EQ(stand.getTransitions()[0].range[0][0], 0.5f);
    // The script gave 1 as the upper bound for input 8 and it is stored as 999999, whereas the 1
    // given for input 9 through addToLatestTransition stays 1.
    EXPECT_EQ(stand.getTransitions()[0].range[0][1], 999999.0f);
    EXPECT_EQ(stand.getTransitions()[0].input[1], 9);
    EXPECT_EQ(stand.getTransitions()[0].range[1][1], 1.0f);
    // The first two idles went with clearAllIdles; the one added after it remains.
    ASSERT_EQ(stand.getIdles().size(), 1u);
    EXPECT_EQ(stand.getIdles()[0].name, "Idle3");
    // setFlag adds to the flags already set and does not replace them: 32 and 2 make 34.
    EXPECT_EQ(stand.getFlags(), 34u);
    EXPECT_EQ(stand.getMorphFactor(), 2000.0f);
    EXPECT_TRUE(stand.getUseRandomStartTime());
    EXPECT_TRUE(stand.getRemoveY());

    const AnimationState& fire = *machine().getState(1);
    ASSERT_EQ(fire.getEntries().size(), 2u);
    // The list has two entries though one clip was added, and entry 0 has no animation, so code
    // walking the entries must allow for a null one. Entry 1 shows the speed 3 and the looping of
    // setAnimationInfo, not the 2 and play-once given to addAnimation.
    EXPECT_EQ(fire.getEntries()[0].animation, nullptr);
    EXPECT_EQ(fire.getEntries()[1].speed, 3.0f);
    EXPECT_TRUE(fire.getEntries()[1].loop);
    EXPECT_EQ(fire.getWhenDoneName(), "Lb_Stand");
    // Still -1 although Lb_Stand exists at index 0: the command keeps the name and leaves finding
    // the index for later, which lets scripts name states in any order.
    EXPECT_EQ(fire.getWhenDoneIndex(), -1);
    EXPECT_EQ(fire.getReturnToName(), "Lb_Stand");
    EXPECT_EQ(fire.getRandomTransitionNames(), (std::vector<std::string>{"Lb_Stand"}));
    EXPECT_TRUE(fire.getItemTransition());
    EXPECT_TRUE(fire.getResetSkeleton());
    EXPECT_EQ(fire.getSoundTrigger(), 3);
    EXPECT_EQ(fire.getOtherStateName(1), "Lb_Stand");
    EXPECT_EQ(fire.getAnimationGroups().at("fire"), 2);
    const CameraShakeBlock& shake = fire.getCameraShake(1);
    // No line enables the block as such; setting its values is enough.
    EXPECT_TRUE(shake.enabled);
    EXPECT_EQ(shake.waves[CSWLeftRight].amplitude, 0.5f);
    EXPECT_EQ(shake.waves[CSWUpDown].frequency, 7.0f);
    EXPECT_EQ(shake.fadeOut, 2.0f);
    // The symbol is tied to the state that was active when it was added, Ub_Fire at index 1.
    EXPECT_EQ(machine().getSpeakConnectionState('f'), 1);
    EXPECT_TRUE(machine().getDebugMode());
}

// With the active state Lb_StandFire of one entry: "Crouch Stand x 1.0 y 0.5" makes Lb_CrouchFire, its file
// with Stand replaced by y (a single entry under a name not beginning with "ub_"), at speed 0.5; its state names
// rewritten but for the random transitions; the source stays active.
TEST_F(AnimationStateMachineCommandsTest, CopyStateRewritesNamesAndFiles) {
    writeClip("anims/standfire.baf");
    // The file the copy will ask for; if it were not there, the copy would be dropped.
    writeClip("anims/yfire.baf");
    run("AnimationStateMachine.createState Lb_StandFire");
    run("AnimationStateMachine.addAnimation anims/StandFire.baf 1 c_AsmPlayOnce");
    run("AnimationStateMachine.addTransitionOne 8 0.5 1 Lb_StandAim");
    run("AnimationStateMachine.addIdle Lb_StandIdle");
    run("AnimationStateMachine.returnToState Lb_Stand");
    run("AnimationStateMachine.addTransitionWhenDone Lb_StandDone");
    run("AnimationStateMachine.setOtherState 0 Face_Stand");
    run("AnimationStateMachine.addRandomTransition Lb_StandRandom");
    run("AnimationStateMachine.setSoundTrigger 5");
    EXPECT_EQ(run("AnimationStateMachine.copyState Crouch Stand x 1.0 y 0.5"), "");
    ASSERT_EQ(machine().getStateCount(), 2);
    const AnimationState& source = *machine().getState(0);
    // Because the source stays active, script lines after copyState still change the source and
    // not the copy.
    EXPECT_EQ(AnimationStateMachine::getActiveState(), &source);
    const AnimationState& copy = *machine().getState(1);
    EXPECT_EQ(copy.getName(), "Lb_CrouchFire");
    EXPECT_EQ(machine().getStateIndex("lb_crouchfire"), 1);
    ASSERT_EQ(copy.getEntries().size(), 1u);
    // Only "Stand" is replaced in "anims/StandFire.baf", by y; the rest keeps the case of the
    // script, while the file on disk is in lower case.
    EXPECT_EQ(copy.getEntries()[0].animation->fileName, "anims/yFire.baf");
    EXPECT_EQ(copy.getEntries()[0].speed, 0.5f);
    // The speed comes from the command, but looping or play-once is taken over from the source
    // entry.
    EXPECT_FALSE(copy.getEntries()[0].loop);
    EXPECT_EQ(copy.getTransitions()[0].targetName, "Lb_CrouchAim");
    EXPECT_EQ(copy.getIdles()[0].name, "Lb_CrouchIdle");
    EXPECT_EQ(copy.getReturnToName(), "Lb_Crouch");
    EXPECT_EQ(copy.getWhenDoneName(), "Lb_CrouchDone");
    EXPECT_EQ(copy.getOtherStateName(0), "Face_Crouch");
    EXPECT_EQ(copy.getRandomTransitionNames(), (std::vector<std::string>{"Lb_StandRandom"}));
    // The source has sound trigger 5, but the copy starts at -1: this setting is not carried over.
    EXPECT_EQ(copy.getSoundTrigger(), -1);
    // The names are rewritten in the copy alone.
    EXPECT_EQ(source.getTransitions()[0].targetName, "Lb_StandAim");
}

// Under a name beginning with "ub_" the two entries take text3p and text1p with their speeds.
TEST_F(AnimationStateMachineCommandsTest, CopyStateOfTwoEntriesTakesBothTexts) {
    for (const char* name : {"a/stand.baf", "a/stand1p.baf", "a/third.baf", "a/first1p.baf"}) writeClip(name);
    run("AnimationStateMachine.createState Ub_Stand");
    run("AnimationStateMachine.addAnimation a/Stand.baf 1 c_AsmLooping");
    run("AnimationStateMachine.addAnimation a/Stand1p.baf 2 c_AsmPlayOnce");
    // Three texts replace "Stand": Prone in the state names, Third in the file of entry 0 and
    // First in the file of entry 1, so "a/Stand1p.baf" becomes "a/First1p.baf".
    run("AnimationStateMachine.copyState Prone Stand Third 0.25 First 0.75");
    ASSERT_EQ(machine().getStateCount(), 2);
    const AnimationState& copy = *machine().getState(1);
    EXPECT_EQ(copy.getName(), "Ub_Prone");
    ASSERT_EQ(copy.getEntries().size(), 2u);
    EXPECT_EQ(copy.getEntries()[0].animation->fileName, "a/Third.baf");
    // The speeds of the source, 1 and 2, give way to those of the command.
    EXPECT_EQ(copy.getEntries()[0].speed, 0.25f);
    EXPECT_TRUE(copy.getEntries()[0].loop);
    EXPECT_EQ(copy.getEntries()[1].animation->fileName, "a/First1p.baf");
    EXPECT_EQ(copy.getEntries()[1].speed, 0.75f);
    EXPECT_FALSE(copy.getEntries()[1].loop);
}

// Nothing happens when the name does not change; a copy whose files all fail to load is dropped again, and the
// machine is as it was.
TEST_F(AnimationStateMachineCommandsTest, CopyStateThatCannotBeMadeLeavesNothing) {
    writeClip("walk/lb_walk.baf");
    run("AnimationStateMachine.createState Lb_Walk");
    run("AnimationStateMachine.addAnimation walk/Lb_Walk.baf 1 c_AsmLooping");
    // The search for the old text is case-sensitive: "walk" does not occur in "Lb_Walk", so the
    // name would stay the same and no copy is made.
    run("AnimationStateMachine.copyState Run walk x 1.0 Run 0.5");
    EXPECT_EQ(machine().getStateCount(), 1) << "the name holds no \"walk\"";
    run("AnimationStateMachine.copyState Walk Walk x 1.0 Run 0.5");
    EXPECT_EQ(machine().getStateCount(), 1) << "the old text is the new";
    // Called directly and not through a script line, to hand over a text that is really empty.
    copyState(machine(), "", "Walk", "x", 1.0f, "Run", 0.5f);
    EXPECT_EQ(machine().getStateCount(), 1) << "an empty new text";
    // Here the name does change, to Lb_Run, so the copy gets as far as its file. "Walk" is
    // replaced in the file name but not in the folder "walk", again because case counts.
    run("AnimationStateMachine.copyState Run Walk x 1.0 Run 0.5");
    EXPECT_EQ(machine().getStateCount(), 1) << "walk/Lb_Run.baf does not exist";
    // The lookup by name must forget the dropped copy too, not just the list of states.
    EXPECT_EQ(machine().getStateIndex("Lb_Run"), -1);
    EXPECT_EQ(AnimationStateMachine::getActiveState()->getName(), "Lb_Walk");
    run("AnimationStateMachine.createState Lb_Run");
    EXPECT_EQ(machine().getStateIndex("Lb_Run"), 1) << "the dropped copy left no slot behind";
}

// copyState2 takes the source's own speeds: entry 1's for a single entry outside "ub_", which it lacks: 0.
TEST_F(AnimationStateMachineCommandsTest, CopyState2TakesTheSourceSpeeds) {
    for (const char* name : {"lb_walkfwd.baf", "lb_runfwd.baf"}) writeClip(name);
    run("AnimationStateMachine.createState Lb_WalkFwd");
    run("AnimationStateMachine.addAnimation lb_WalkFwd.baf 1.5 c_AsmLooping");
    // Makes nothing, since old and new text are the same; the count of two below is the source and
    // the copy made by the next line.
    run("AnimationStateMachine.copyState2 Walk Walk");
    run("AnimationStateMachine.copyState2 Run Walk");
    ASSERT_EQ(machine().getStateCount(), 2);
    EXPECT_EQ(machine().getState(1)->getName(), "Lb_RunFwd");
    EXPECT_EQ(machine().getState(1)->getEntries()[0].animation->fileName, "lb_RunFwd.baf");
    EXPECT_EQ(machine().getState(1)->getEntries()[0].speed, 0.0f);
}

// Builds the whole expected file: the object's prefix before each line and a line break after
// each, the last included. Comparing with it checks the order of the lines as well as their
// content.
std::string speedLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += "AnimationStateMachine." + line + "\n";
    return text;
}

// Ub_Aim (two entries) goes to the first-person and the third-person script, Lb_Run (one) to the
// third-person one and Door (one) to the misc one; Empty (none) to none. Run again, the scripts set the speeds
// they wrote.
TEST_F(AnimationStateMachineCommandsTest, TheTweakScriptsWriteAndRestoreTheSpeeds) {
    for (const char* name : {"aim.baf", "aim1p.baf", "run.baf", "door.baf"}) writeClip(name);
    run("AnimationStateMachine.createState Empty");
    run("AnimationStateMachine.createState Ub_Aim");
    run("AnimationStateMachine.addAnimation aim.baf 1 c_AsmLooping");
    // Speeds are written with two decimals. 0.125 is exact in binary, a true tie, and comes out as
    // 0.12; the 2.345 used for Door lies slightly above its decimal value as a float and comes out
    // as 2.35.
    run("AnimationStateMachine.addAnimation aim1p.baf 0.125 c_AsmLooping");
    run("AnimationStateMachine.createState Lb_Run");
    run("AnimationStateMachine.addAnimation run.baf -1.5 c_AsmLooping");
    run("AnimationStateMachine.createState Door");
    run("AnimationStateMachine.addAnimation door.baf 2.345 c_AsmPlayOnce");
    EXPECT_EQ(run("AnimationStateMachine.writeAnimationSpeedChanges"), "");
    EXPECT_EQ(dir.read("animations/1panimationstweaking.con"), speedLines({"set1pAnimationSpeed Ub_Aim 0.12"}));
    // Ub_Aim comes before Lb_Run, the order in which the states were created. Its line carries the
    // speed of entry 0; that of entry 1 is in the first-person script.
    EXPECT_EQ(dir.read("animations/3panimationstweaking.con"),
              speedLines({"set3pAnimationSpeed Ub_Aim 1.00", "set3pAnimationSpeed Lb_Run -1.50"}));
    EXPECT_EQ(dir.read("animations/miscanimationstweaking.con"), speedLines({"set3pAnimationSpeed Door 2.35"}));

    // Puts other speeds in place so that the scripts have something to undo, and spells the names
    // in another case to show that the lookup ignores it.
    run("AnimationStateMachine.set3pAnimationSpeed lb_RUN 7");
    run("AnimationStateMachine.set1pAnimationSpeed ub_aim 8");
    run("AnimationStateMachine.set3pAnimationSpeed DOOR 9");
    // The 3p command sets entry 0 and the 1p command entry 1.
    EXPECT_EQ(machine().getState(2)->getEntries()[0].speed, 7.0f);
    EXPECT_EQ(machine().getState(1)->getEntries()[1].speed, 8.0f);
    for (const char* script : {"Animations/1pAnimationsTweaking.con", "Animations/3pAnimationsTweaking.con",
                               "Animations/MiscAnimationsTweaking.con"})
        run(std::string("run ") + script);
    EXPECT_EQ(machine().getState(1)->getEntries()[0].speed, 1.0f);
    // What returns is the written value, so 0.125 has become 0.12: a round trip through the
    // scripts rounds the speeds.
    EXPECT_EQ(machine().getState(1)->getEntries()[1].speed, 0.12f);
    EXPECT_EQ(machine().getState(2)->getEntries()[0].speed, -1.5f);
    EXPECT_EQ(machine().getState(3)->getEntries()[0].speed, 2.35f);
}

// 4711.0 leaves an entry as it is; a speed for an entry the state lacks, or for a state not found, does nothing.
TEST_F(AnimationStateMachineCommandsTest, SetSpeedsByStateName) {
    writeClip("a.baf");
    run("AnimationStateMachine.createState Lb_Run");
    run("AnimationStateMachine.addAnimation a.baf 1 c_AsmLooping");
    run("AnimationStateMachine.set3pAnimationSpeed Lb_Run 4711");
    EXPECT_EQ(machine().getState(0)->getEntries()[0].speed, 1.0f);
    // The 1p command aims at entry 1, which this state lacks. It must not add one, hence the check
    // on the number of entries below.
    run("AnimationStateMachine.set1pAnimationSpeed Lb_Run 3");
    run("AnimationStateMachine.set3pAnimationSpeed Lb_Walk 3");
    EXPECT_EQ(machine().getState(0)->getEntries().size(), 1u);
    EXPECT_EQ(machine().getState(0)->getEntries()[0].speed, 1.0f);
    // A value just below 4711 is an ordinary speed and is stored.
    run("AnimationStateMachine.set3pAnimationSpeed LB_run 4710.5");
    EXPECT_EQ(machine().getState(0)->getEntries()[0].speed, 4710.5f);
}

// saveAll writes nothing: a missing file is made (with its folders), an existing one keeps its bytes, and a
// path that leaves the server's folder is refused.
TEST_F(AnimationStateMachineCommandsTest, SaveAllWritesNothingAndStaysInTheServersFolder) {
    dir.write("kept.con", "rem mine\n");
    run("AnimationStateMachine.saveAll kept.con");
    EXPECT_EQ(dir.read("kept.con"), "rem mine\n");
    // The folder "saved" does not exist yet, so it has to be made along with the file.
    run("AnimationStateMachine.saveAll saved/new.con");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "saved/new.con"));
    EXPECT_EQ(dir.read("saved/new.con"), "");
    // The full path of a place inside the server's folder: it is refused all the same, so a path
    // has to be given relative to that folder.
    const std::string outside = (dir.path() / "outside.con").string();
    // The second path enters "saved" and then climbs two levels, ending beside the server's
    // folder; looking at the start of a path alone would miss it.
    for (const std::string& path : {std::string("../outside.con"), std::string("saved/../../outside.con"), outside}) {
        // A new capture for each path, so that the message for one cannot satisfy the check for
        // the next.
        vdtest::LogCapture log;
        run("AnimationStateMachine.saveAll " + path);
        EXPECT_TRUE(log.contains({"AnimationStateMachine.saveAll refused the path " + path})) << path;
    }
    // Both climbing paths lead to this one place, so a single check covers them.
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "outside.con"));
    EXPECT_FALSE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace animationstatemachinecommandstest
