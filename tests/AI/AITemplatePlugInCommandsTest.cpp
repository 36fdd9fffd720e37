// The "AITemplatePlugIn.*" commands through the real console, as the AI scripts run them: making and selecting
// named plug-ins, and reading and writing the active one's values, each command found only while the active
// plug-in is of its kind.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "AI/AIModuleConsole.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/AITemplatePlugInManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "support/AIWorld.h"
#include "support/LogCapture.h"

namespace aitemplateplugincommandstest {
namespace {

using namespace kesk;
using namespace kesk::vd::ai;

// Sends command text through the inherited `ask` and `run`, compares the answer text, and then
// looks into the plug-in objects to see that the values arrived. The registry holds one active
// plug-in at a time, and a create or an active command changes which object the next lines reach,
// so the rows of each table depend on the rows before them. Lookups by name go straight to the
// registry and work whichever plug-in is active. One test goes further and places a world object,
// so that values set by script are seen at work in a live AI object.
class AITemplatePlugInCommandsTest : public testsupport::AIModuleConsoleTest {
protected:
    // Finds a plug-in by name and casts it to its concrete kind, so a test can check fields
    // directly, including those it has no reading command for. A missing name, a wrong kind or a
    // missing registry each end as a failed expectation, not as a null dereference.
    template <typename PlugIn>
    static PlugIn& plugIn(const std::string& name) {
        // The registry pointer can be null, as after AI.kill, so it is tested before the lookup;
        // the null then runs through the cast to the expectation below.
        AITemplatePlugIn* found = aiTemplatePlugInManager ? aiTemplatePlugInManager->findPlugIn(name) : nullptr;
        auto* typed = dynamic_cast<PlugIn*>(found);
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns a reference.
        EXPECT_NE(typed, nullptr) << name;
        // Gives the failure path something valid to refer to after the function returns. There is
        // one such object for each PlugIn type, shared by later calls, so anything written to it
        // would stay.
        static PlugIn none;
        return typed ? *typed : none;
    }
};

// ---- making and selecting ----

TEST_F(AITemplatePlugInCommandsTest, CreateMakesEachKindActiveAndRefusesDuplicatesAndUnknownKinds) {
    struct Case {
        const char* kind;
        AIObjectPlugInType type;
        // Tells apart the two kinds that share a type: ControlInfo and ControlInfo3d both report
        // AIObjectPlugInType::ControlInfo, with subtypes 0 and 1.
        uint32_t subType;
    };
    const Case cases[] = {{"Cover", AIObjectPlugInType::Cover, 0},
                          {"Mobile", AIObjectPlugInType::Mobile, 0},
                          {"Physical", AIObjectPlugInType::Physical, 0},
                          {"Armament", AIObjectPlugInType::Armament, 0},
                          {"Unit", AIObjectPlugInType::Unit, 0},
                          {"ControlInfo", AIObjectPlugInType::ControlInfo, 0},
                          {"ControlInfo3d", AIObjectPlugInType::ControlInfo, 1}};
    // The plug-ins made here stay registered after the loop; the table further down selects
    // "myUnit" again from this round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string name = std::string("my") + c.kind;
        EXPECT_EQ(ask("AITemplatePlugIn.create " + std::string(c.kind) + " " + name),
                  "AITemplatePlugIn '" + name + "' successfully created");
        EXPECT_EQ(ask("AITemplatePlugIn.active"), name);
        const AITemplatePlugIn* made = aiTemplatePlugInManager->findPlugIn(name);
        // Ends the whole test on null, not just this round, since the next lines dereference the
        // pointer.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getType(), c.type);
        EXPECT_EQ(made->getSubType(), c.subType);
    }
    // Opened after the loop, so that the log checks at the end are about the refused creations in
    // the table below and not the successful ones above.
    vdtest::LogCapture log;
    run({
        {"AITemplatePlugIn.create Mobile TankMobile", "AITemplatePlugIn 'TankMobile' successfully created"},
        {"AITemplatePlugIn.maxSpeed 12", ""},
        // A name taken: the plug-in stays as it was, none is active, and the kind's commands are refused.
        {"AITemplatePlugIn.create Cover TankMobile", "Error: TemplatePlugIn 'TankMobile' already exists"},
        {"AITemplatePlugIn.active", ""},
        {"AITemplatePlugIn.maxSpeed", c_unknown},
        {"AITemplatePlugIn.coverValue", c_unknown},
        {"AITemplatePlugIn.active TankMobile", ""},
        {"AITemplatePlugIn.maxSpeed", "12"},
        // Kinds compare with case.
        {"AITemplatePlugIn.create mobile X", "TemplatePlugIn type 'mobile' doesn't exist"},
        {"AITemplatePlugIn.active", ""},
        {"AITemplatePlugIn.active X", ""},
        {"AITemplatePlugIn.active", ""},
        {"AITemplatePlugIn.active myUnit", ""},
        {"AITemplatePlugIn.active", "myUnit"},
        {"AITemplatePlugIn.active nothing", ""},
        {"AITemplatePlugIn.active", ""},
    });
    // The refused kind "mobile" must not leave an entry under its name. This looks in the registry
    // itself, where the console could only show that nothing became active.
    EXPECT_EQ(aiTemplatePlugInManager->findPlugIn("X"), nullptr);
    EXPECT_TRUE(log.contains("TemplatePlugIn 'TankMobile' already exists"));
    EXPECT_EQ(log.count(orn2::c_DTError), 0u) << "a script's duplicate is not the end of the server";
}

// Shows both halves of the life cycle: between kill and reset even create is not found, and after
// the reset the commands are back but the old names are gone.
TEST_F(AITemplatePlugInCommandsTest, AKillDropsTheRegistryAndAResetMakesAnEmptyOne) {
    ask("AITemplatePlugIn.create Mobile TankMobile");
    ask("AI.kill");
    run({{"AITemplatePlugIn.create Mobile Jeep", c_unknown},
         {"AITemplatePlugIn.active", c_unknown},
         {"AITemplatePlugIn.maxSpeed", c_unknown}});
    ask("AI.reset");
    // Selecting the old name leaves none active, which shows that the entry is gone. Creating it
    // again then succeeds, where a surviving entry would have given the "already exists" answer.
    run({{"AITemplatePlugIn.active TankMobile", ""},
         {"AITemplatePlugIn.active", ""},
         {"AITemplatePlugIn.create Mobile TankMobile", "AITemplatePlugIn 'TankMobile' successfully created"}});
}

// Makes one plug-in before the console has a current script and one while it has, then asks the
// registry for the file of each. The file is taken at creation, so changing the console's current
// file afterwards does not alter it.
TEST_F(AITemplatePlugInCommandsTest, APlugInMadeFromAScriptKnowsItsFile) {
    ask("AITemplatePlugIn.create Unit typed");
    orn2::io::mainConsole.setCurrentConFile("mods/vd2740/ai/templates.con");
    ask("AITemplatePlugIn.create Unit scripted");
    // The console is a global object that outlives this test, so the path must be taken back or
    // later creations would be recorded under it.
    orn2::io::mainConsole.setCurrentConFile("");
    EXPECT_EQ(aiTemplatePlugInManager->getScriptFile(aiTemplatePlugInManager->findPlugIn("scripted")),
              "mods/vd2740/ai/templates.con");
    EXPECT_EQ(aiTemplatePlugInManager->getScriptFile(aiTemplatePlugInManager->findPlugIn("typed")), "");
}

// ---- each kind's values, found only while a plug-in of that kind is active ----

TEST_F(AITemplatePlugInCommandsTest, CoverValues) {
    // The first row runs before any plug-in exists, and the last two ask for commands of the
    // Mobile and Physical kinds while a Cover is active; both situations give the same unknown
    // answer.
    run({{"AITemplatePlugIn.coverValue", c_unknown},
         {"AITemplatePlugIn.create Cover wall", "AITemplatePlugIn 'wall' successfully created"},
         {"AITemplatePlugIn.coverValue", "1"},
         {"AITemplatePlugIn.transparency", "0"},
         {"AITemplatePlugIn.coverValue 0.75", ""},
         {"AITemplatePlugIn.transparency 0.25", ""},
         {"AITemplatePlugIn.coverValue", "0.75"},
         {"AITemplatePlugIn.transparency", "0.25"},
         {"AITemplatePlugIn.maxSpeed", c_unknown},
         {"AITemplatePlugIn.getStrType", c_unknown}});
    EXPECT_EQ(plugIn<AITemplateCover>("wall").m_coverValue, 0.75f);
}

TEST_F(AITemplatePlugInCommandsTest, MobileValues) {
    // Defaults are read first, then everything is written, then read back, so a setter that
    // spilled into a neighbouring value would show. The call to setSoundSphereRadius with one
    // argument comes after the good one on purpose: the field checks below still expect 20 and
    // 200, so a refused call must store nothing.
    run({
        {"AITemplatePlugIn.create Mobile TankMobile", "AITemplatePlugIn 'TankMobile' successfully created"},
        {"AITemplatePlugIn.maxSpeed", "0"},
        {"AITemplatePlugIn.lodHeight", "0.75"},
        {"AITemplatePlugIn.vehicleNumber", "-1"},
        {"AITemplatePlugIn.turnRadius", "0"},
        {"AITemplatePlugIn.coverSearchRadius", "0"},
        {"AITemplatePlugIn.avoidCollisionLookAhead", "5"},
        {"AITemplatePlugIn.isTurnable", "0"},
        {"AITemplatePlugIn.vehicleNumber 3", ""},
        {"AITemplatePlugIn.maxSpeed 10", ""},
        {"AITemplatePlugIn.lodHeight 1.5", ""},
        {"AITemplatePlugIn.turnRadius 7.5", ""},
        {"AITemplatePlugIn.coverSearchRadius 40", ""},
        {"AITemplatePlugIn.avoidCollisionLookAhead 2", ""},
        {"AITemplatePlugIn.isTurnable 1", ""},
        {"AITemplatePlugIn.setSoundSphereRadius 20 200", ""},
        {"AITemplatePlugIn.setHearingProbability 0.05 0.5", ""},
        {"AITemplatePlugIn.setSoundSphereRadius 20", "Too few arguments, the min no of arguments is 2!"},
        {"AITemplatePlugIn.vehicleNumber", "3"},
        {"AITemplatePlugIn.maxSpeed", "10"},
        {"AITemplatePlugIn.lodHeight", "1.5"},
        {"AITemplatePlugIn.turnRadius", "7.5"},
        {"AITemplatePlugIn.coverSearchRadius", "40"},
        {"AITemplatePlugIn.avoidCollisionLookAhead", "2"},
        {"AITemplatePlugIn.isTurnable", "1"},
        {"AITemplatePlugIn.coverValue", c_unknown},
        {"AITemplatePlugIn.getStrType", c_unknown},
        {"AITemplatePlugIn.create Cover C1", "AITemplatePlugIn 'C1' successfully created"},
        {"AITemplatePlugIn.maxSpeed", c_unknown},
        {"AITemplatePlugIn.setSoundSphereRadius 1 2", c_unknown},
    });
    // By now the Cover "C1" is active, but the lookup goes by name, so the Mobile's fields can
    // still be read. The first argument of each two-value command belongs to the still field and
    // the second to the fast one.
    const AITemplateMobile& mobile = plugIn<AITemplateMobile>("TankMobile");
    EXPECT_EQ(mobile.m_soundSphereRadiusStill, 20.0f);
    EXPECT_EQ(mobile.m_soundSphereRadiusFast, 200.0f);
    EXPECT_EQ(mobile.m_hearingProbabilityStill, 0.05f);
    EXPECT_EQ(mobile.m_hearingProbabilityFast, 0.5f);
}

TEST_F(AITemplatePlugInCommandsTest, PhysicalArmamentAndUnitValues) {
    // Three kinds are made in turn, and each creation moves the active one on, which is why
    // getStrType is unknown once "flak" exists. The strength commands take an index and then a
    // value: "5 30" puts 30 in the last of six battle slots, while 6 and -1 fall just outside on
    // either side. The strategic table has two slots, so 2 is its first refused index.
    run({
        {"AITemplatePlugIn.create Physical hull", "AITemplatePlugIn 'hull' successfully created"},
        {"AITemplatePlugIn.getStrType", "0"},
        // The getter answers a number, the setter takes a name; any other word reads as the count of types.
        {"AITemplatePlugIn.setStrType CSTAir", ""},
        {"AITemplatePlugIn.getStrType", "5"},
        {"AITemplatePlugIn.setStrType HeavyArmour", ""},
        {"AITemplatePlugIn.getStrType", "2"},
        {"AITemplatePlugIn.setStrType All", ""},
        {"AITemplatePlugIn.getStrType", "6"},
        {"AITemplatePlugIn.setIsAntiAircraft 1", c_unknown},
        {"AITemplatePlugIn.create Armament flak", "AITemplatePlugIn 'flak' successfully created"},
        {"AITemplatePlugIn.setIsAntiAircraft 1", ""},
        {"AITemplatePlugIn.getStrType", c_unknown},
        {"AITemplatePlugIn.create Unit tank", "AITemplatePlugIn 'tank' successfully created"},
        {"AITemplatePlugIn.equipmentType", "777"},
        {"AITemplatePlugIn.selectKey", "PIMenuSelect1"},
        {"AITemplatePlugIn.equipmentType 4", ""},
        {"AITemplatePlugIn.equipmentType", "4"},
        {"AITemplatePlugIn.selectKey PIMenuSelect3", ""},
        {"AITemplatePlugIn.selectKey", "PIMenuSelect3"},
        {"AITemplatePlugIn.setBattleStrength 5 30", ""},
        {"AITemplatePlugIn.setStrategicStrength 1 7", ""},
        // Indices past the tables are refused; nothing beside them is written.
        {"AITemplatePlugIn.setBattleStrength 6 99", ""},
        {"AITemplatePlugIn.setBattleStrength -1 99", ""},
        {"AITemplatePlugIn.setStrategicStrength 2 99", ""},
        {"AITemplatePlugIn.setUseNoPathfindingToGetToObject 1", ""},
        {"AITemplatePlugIn.setHasExposedSoldier 1", ""},
        {"AITemplatePlugIn.setAlwaysTargetSoldier 1", ""},
        {"AITemplatePlugIn.setIsAntiAircraft 0", c_unknown},
    });
    // Still true although the table ends with setIsAntiAircraft 0: "tank" was active then, so that
    // command was not found and "flak" kept its value.
    EXPECT_TRUE(plugIn<AITemplateArmament>("flak").m_isAntiAircraft);
    // A reference to the registered object, not a copy, so the last check of this test sees the
    // key written by the later run.
    const AITemplateUnit& unit = plugIn<AITemplateUnit>("tank");
    EXPECT_EQ(unit.m_battleStrength, (std::array<int32_t, 6>{0, 0, 0, 0, 0, 30}));
    EXPECT_EQ(unit.m_strategicStrength, (std::array<int32_t, 2>{0, 7}));
    EXPECT_TRUE(unit.m_useNoPathfindingToGetToObject);
    EXPECT_TRUE(unit.m_hasExposedSoldier);
    EXPECT_TRUE(unit.m_alwaysTargetSoldier);
    // An unknown input name binds -1, which reads back as no name.
    run({{"AITemplatePlugIn.selectKey PIBogus", ""}, {"AITemplatePlugIn.selectKey", ""}});
    EXPECT_EQ(unit.m_selectKey.id, -1);
}

// The sound a moving object of a script-made mobile plug-in makes: the still radius at a standstill, mixed by the
// share of the top speed below it, the fast one from it on.
TEST_F(AITemplatePlugInCommandsTest, AScriptsSoundSphereGrowsWithTheObjectsSpeed) {
    testsupport::AIWorld w;
    // Order matters in this block. The speed and the sound radii must be set before "rollerBody"
    // is created, because that creation makes a Physical plug-in active and the Mobile commands
    // would no longer be found.
    ask("AITemplatePlugIn.create Mobile rollerMobile");
    ask("AITemplatePlugIn.maxSpeed 10");
    ask("AITemplatePlugIn.setSoundSphereRadius 20 200");
    ask("AITemplatePlugIn.create Physical rollerBody");
    ask("AITemplate.create rollerAI");
    // Plug-ins are added to the active template, which is "rollerAI" from the line before. Both
    // must be in it before the object is placed below.
    ask("AITemplate.addPlugIn rollerMobile");
    ask("AITemplate.addPlugIn rollerBody");
    w.objectTemplate("roller", "rollerAI", {"hasMobilePhysics 1"});
    AIObject* made = testsupport::AIWorld::ai(w.place("roller", {0.0f, 0.0f, 0.0f}));
    ASSERT_NE(made, nullptr);
    // The cast is unchecked and relies on the Mobile slot holding an AIObjectMobile. A null passes
    // through it unchanged, so the assertion after it still catches an empty slot.
    auto* mobile = static_cast<AIObjectMobile*>(made->getPlugIn(AIObjectPlugInType::Mobile));
    ASSERT_NE(mobile, nullptr);
    // Compares addresses: the live object refers to the registered plug-in itself, so it works
    // with the values the script gave.
    EXPECT_EQ(&mobile->getTemplate(), aiTemplatePlugInManager->findPlugIn("rollerMobile"));
    auto* node = orn2::queryAs<orn2::world::IPhysicsNode>(made->getOwner()->m_physicsNode,
                                                         orn2::world::IID_IPhysicsNode);
    ASSERT_NE(node, nullptr);
    // Pairs of speed and expected radius for a top speed of 10 and radii 20 and 200. At 5 the
    // share is 0.5, giving 20 + 0.5 * (200 - 20) = 110; at 15 the share is held at 1, so the
    // radius stays 200.
    const float cases[][2] = {{0.0f, 20.0f}, {5.0f, 110.0f}, {10.0f, 200.0f}, {15.0f, 200.0f}};
    for (const auto& c : cases) {
        // With the velocity along one axis only, its length equals the speed in the table.
        node->setVelocity({c[0], 0.0f, 0.0f});
        EXPECT_FLOAT_EQ(mobile->getNoiseRadius(), c[1]) << "at speed " << c[0];
    }
}

// ---- control information ----

TEST_F(AITemplatePlugInCommandsTest, ControlInformationValuesAndBindings) {
    // Values are kept as text because the answers are compared as text. A new row must therefore
    // spell its number as the console prints it, "0.5" and not "0.50".
    struct Case {
        const char* name;
        const char* fresh;
        const char* written;
    };
    const Case values[] = {
        {"throttleSensitivity", "0", "0.5"},     {"pitchSensitivity", "0", "-1.5"},
        {"rollSensitivity", "0", "2"},           {"yawSensitivity", "0", "3"},
        {"throttleLookAhead", "0", "0.25"},      {"pitchLookAhead", "0", "0.125"},
        {"rollLookAhead", "0", "4"},             {"yawLookAhead", "0", "5"},
        {"throttleScale", "0", "6"},             {"pitchScale", "0", "7"},
        {"rollScale", "0", "8"},                 {"yawScale", "0", "9"},
        {"lookVerticalSensitivity", "0", "10"},  {"lookHorizontalSensitivity", "0", "11"},
        {"lookVerticalLookAhead", "0", "12"},    {"lookHorizontalLookAhead", "0", "13"},
        {"lookVerticalScale", "0", "14"},        {"lookHorizontalScale", "0", "15"},
        {"maxSpeedBumpinessFallOff", "0.002", "0.01"},
        {"driveThrottleControl", "PINone", "PIThrottle"},
        {"driveTurnControl", "PINone", "PIYaw"},
        {"aimVerticalControl", "PINone", "PIPitch"},
        {"aimHorizontalControl", "PINone", "PIRoll"},
        {"lookVerticalControl", "PINone", "PIMouseLookY"},
        {"lookHorizontalControl", "PINone", "PIMouseLookX"}};
    for (const char* kind : {"ControlInfo", "ControlInfo3d"}) {
        SCOPED_TRACE(kind);
        const std::string name = std::string("gunner") + kind;
        // Ensures that no control plug-in is active, so that each command in the table must be
        // unknown. In the second round "other" already exists: the creation is refused and leaves
        // none active, which gives the same answers.
        ask("AITemplatePlugIn.create Mobile other");
        for (const Case& c : values) EXPECT_EQ(ask(std::string("AITemplatePlugIn.") + c.name), c_unknown) << c.name;
        ask("AITemplatePlugIn.create " + std::string(kind) + " " + name);
        for (const Case& c : values) {
            const std::string command = std::string("AITemplatePlugIn.") + c.name;
            // The fresh value is checked after the earlier rows have been written, so a command
            // that stored into another row's field would be noticed when that row's turn came.
            EXPECT_EQ(ask(command), c.fresh) << c.name;
            EXPECT_EQ(ask(command + " " + c.written), "") << c.name;
            EXPECT_EQ(ask(command), c.written) << c.name;
        }
        // Selects another plug-in and comes back, to show that the binding lives in the plug-in
        // and not in the console's commands.
        ask("AITemplatePlugIn.active other");
        ask("AITemplatePlugIn.active " + name);
        EXPECT_EQ(ask("AITemplatePlugIn.driveTurnControl"), "PIYaw") << "kept by the plug-in";
        ask("AITemplatePlugIn.create Mobile other2");
    }
}

TEST_F(AITemplatePlugInCommandsTest, TheMasksShowTheBoundInputs) {
    constexpr int32_t none = 1 << 23;  // "PINone" is 55: bit 55 mod 32
    // Each mask joins one bit for each input bound in its group. PIThrottle gives bit 3 and PIYaw
    // bit 0, hence 9 once both drive inputs are bound and bit 23 is gone. For "plane", drive has
    // PIFire (bit 8), PIRoll (bit 2), PIPitch (bit 1) and a turn input still at PINone, so 8388608
    // + 256 + 4 + 2 = 8388870. The std::to_string temporaries live until the run call ends, so
    // their c_str pointers hold for the whole table.
    run({
        {"AITemplatePlugIn.create ControlInfo turret", "AITemplatePlugIn 'turret' successfully created"},
        {"AITemplatePlugIn.driveControls", "8388608"},
        {"AITemplatePlugIn.aimControls", "8388608"},
        {"AITemplatePlugIn.lookControls", "8388608"},
        {"AITemplatePlugIn.driveThrottleControl PIThrottle", ""},
        {"AITemplatePlugIn.driveTurnControl PIYaw", ""},
        {"AITemplatePlugIn.driveControls", "9"},
        {"AITemplatePlugIn.driveThrottleControl", "PIThrottle"},
        {"AITemplatePlugIn.driveControls 1", "Property is only readable!"},
        // An unknown name binds -1, which reads back as no name and takes bit 31.
        {"AITemplatePlugIn.lookVerticalControl PIBogus", ""},
        {"AITemplatePlugIn.lookVerticalControl", ""},
        {"AITemplatePlugIn.lookControls", std::to_string(int32_t(0x80000000u | uint32_t(none))).c_str()},
        {"AITemplatePlugIn.maxClimbAngle", c_unknown},
        {"AITemplatePlugIn.aimRollControl PIRoll", c_unknown},
        {"AITemplatePlugIn.create ControlInfo3d plane", "AITemplatePlugIn 'plane' successfully created"},
        {"AITemplatePlugIn.aimRollControl", "PINone"},
        {"AITemplatePlugIn.maxClimbAngle", "0"},
        {"AITemplatePlugIn.maxRollAngle", "0"},
        {"AITemplatePlugIn.maxClimbAngle 0.6", ""},
        {"AITemplatePlugIn.maxRollAngle 1.2", ""},
        {"AITemplatePlugIn.maxClimbAngle", "0.6"},
        {"AITemplatePlugIn.maxRollAngle", "1.2"},
        {"AITemplatePlugIn.aimRollControl PIRoll", ""},
        {"AITemplatePlugIn.aimThrottleControl PIThrottle", ""},
        {"AITemplatePlugIn.aimControls", std::to_string(none | (1 << 3) | (1 << 2)).c_str()},
        {"AITemplatePlugIn.driveRollControl PIRoll", ""},
        {"AITemplatePlugIn.drivePitchControl PIPitch", ""},
        {"AITemplatePlugIn.driveRollControl", "PIRoll"},
        {"AITemplatePlugIn.drivePitchControl", "PIPitch"},
        {"AITemplatePlugIn.driveThrottleControl PIFire", ""},
        {"AITemplatePlugIn.driveControls", std::to_string(none | (1 << 8) | (1 << 2) | (1 << 1)).c_str()},
        {"AITemplatePlugIn.lookControls", std::to_string(none).c_str()},
        {"AITemplatePlugIn.create Mobile wheels", "AITemplatePlugIn 'wheels' successfully created"},
        {"AITemplatePlugIn.driveControls", c_unknown},
        {"AITemplatePlugIn.maxRollAngle", c_unknown},
    });
}

TEST_F(AITemplatePlugInCommandsTest, CameraLimitsAreGivenInDegreesAndKeptWithinAHalfTurn) {
    run({{"AITemplatePlugIn.setCameraRelativeMaxRotationDeg 45/30/400", c_unknown},
         {"AITemplatePlugIn.create ControlInfo turret", "AITemplatePlugIn 'turret' successfully created"}});
    // Bound once and read after each later run, so the checks see the live object change. The
    // limits are stored in radians and start at a half turn either way.
    const AITemplateControlInfo& turret = plugIn<AITemplateControlInfo>("turret");
    constexpr float pi = 3.1415927f;
    EXPECT_EQ(turret.m_cameraRelativeMinRotation, (orn2::Vec3{-pi, -pi, -pi}));
    EXPECT_EQ(turret.m_cameraRelativeMaxRotation, (orn2::Vec3{pi, pi, pi}));
    // 45 and 30 degrees become pi/4 and pi/6, while 400 degrees, about 6.98 radians, is cut to pi.
    // The limited value is compared exactly, since it is the bound itself and not the result of a
    // conversion.
    run({{"AITemplatePlugIn.setCameraRelativeMaxRotationDeg 45/30/400", ""}});
    EXPECT_NEAR(turret.m_cameraRelativeMaxRotation.x, 0.7853982f, 1e-6f);
    EXPECT_NEAR(turret.m_cameraRelativeMaxRotation.y, 0.5235988f, 1e-6f);
    EXPECT_EQ(turret.m_cameraRelativeMaxRotation.z, pi) << "limited";
    EXPECT_EQ(turret.m_cameraRelativeMinRotation, (orn2::Vec3{-pi, -pi, -pi})) << "the other limit is left";
    // The lower bound works the same way: -200 degrees, about -3.49 radians, is cut to -pi. A
    // positive minimum such as 10 degrees is accepted as it is.
    run({{"AITemplatePlugIn.setCameraRelativeMinRotationDeg -90/-200/10", ""}});
    EXPECT_NEAR(turret.m_cameraRelativeMinRotation.x, -1.5707964f, 1e-6f);
    EXPECT_EQ(turret.m_cameraRelativeMinRotation.y, -pi) << "limited";
    EXPECT_NEAR(turret.m_cameraRelativeMinRotation.z, 0.1745329f, 1e-6f);
    // Writing the minimum must leave the maximum set earlier, the mirror of the check made after
    // the first write.
    EXPECT_NEAR(turret.m_cameraRelativeMaxRotation.x, 0.7853982f, 1e-6f);
    // No command reads the limits back.
    EXPECT_EQ(ask("AITemplatePlugIn.cameraRelativeMaxRotation"), c_unknown);
}

}  // namespace
}  // namespace aitemplateplugincommandstest
