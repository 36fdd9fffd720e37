/*
 * Checks which vehicle part templates are registered and how console commands reach them. Most
 * tests make a template active in the fixture's world, pass text lines through run, then compare
 * the answers and the template's own fields. An accepted setter answers with an empty string, a
 * getter with the value as text, and a refused command with an error text. The active template
 * must therefore be chosen before a line runs, and values set by earlier lines of a test stay in
 * force for later ones. The class and command lists are compared by index, so their order is part
 * of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/VehicleParts/FloatingBundle.h"
#include "Engine/World/VehicleParts/LandingGear.h"
#include "Engine/World/VehicleParts/Wing.h"
#include "VehicleFixture.h"

namespace vehiclepartstest {
namespace objtemplvehiclemoduletest {
namespace {

// The fixture is built anew for each test, so templates made here or in a test body start from
// their defaults each time.
class VehicleModuleTest : public VehicleTest {
protected:
    VehicleModuleTest() {
        // The cast gives null if the type name yields no Spring template, and a test that uses the
        // pointer would then crash instead of reporting a failed check.
        spring = dynamic_cast<SpringTemplate*>(world.templates->createTemplateByTypeName("Spring", "wheel"));
    }
    std::string run(const std::string& line) { return world.run(line); }

    // Creates the template on the first call and returns the same one afterwards, so a value set
    // through the console can be read back by calling this again. Tests that never call it run
    // without a template named "hullFloat".
    FloatingBundleTemplate* floater() {
        if (!m_float)
            m_float = dynamic_cast<FloatingBundleTemplate*>(world.templates->createTemplateByTypeName("FloatingBundle", "hullFloat"));
        return m_float;
    }

    SpringTemplate* spring = nullptr;

private:
    FloatingBundleTemplate* m_float = nullptr;
};

TEST_F(VehicleModuleTest, RegistersTheFivePartTemplates) {
    auto* module = new ObjTemplVehicleModule();
    std::vector<ClassInfo> classes;
    // The list is filled into a local vector, so the module can be released before the rows are
    // checked. The factories are called after that release and must not depend on the module
    // object.
    module->getClasses(classes);
    module->release();
    // The rows stand in the order in which the module reports its classes, because the loop pairs
    // the two by index. A class registered in another position fails here even if its data is
    // right.
    const struct {
        uint32_t id;
        const char* name;
        const char* type;
    } rows[] = {
        {38006, "kesk.orn2.world.ObjectTemplate.Engine", "Engine"},
        {38008, "kesk.orn2.world.ObjectTemplate.FloatingBundle", "FloatingBundle"},
        {38017, "kesk.orn2.world.ObjectTemplate.Spring", "Spring"},
        {38019, "kesk.orn2.world.ObjectTemplate.Wing", "Wing"},
        {38062, "kesk.orn2.world.ObjectTemplate.LandingGear", "LandingGear"},
    };
    // This has to stop the test on a mismatch: the loop runs to classes.size() and indexes rows
    // with it, so a longer list would read past the table.
    ASSERT_EQ(classes.size(), std::size(rows));
    for (size_t i = 0; i < classes.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(classes[i].classId, row.id) << i;
        EXPECT_EQ(classes[i].className, std::string(row.name)) << i;
        // A nonzero second argument must give null even though the interface is one that the class
        // supports; the next check varies the interface instead.
        EXPECT_EQ(classes[i].factory(IID_IObjectTemplate, 1), nullptr) << row.name << ": no outer object";
        EXPECT_EQ(classes[i].factory(12345, 0), nullptr) << row.name << ": an interface it lacks";
        IBase* made = classes[i].factory(IID_IObjectTemplate, 0);
        // A null result passes through the static_cast as null, so the assertion below still
        // catches a factory that made nothing.
        auto* t = static_cast<IObjectTemplate*>(made);
        ASSERT_NE(t, nullptr) << row.name;
        EXPECT_EQ(t->getClassId(), row.id);
        EXPECT_NE(t->queryClass(CID_RotationalBundleTemplate == row.id ? 0 : row.id), nullptr);
        // The template came straight from the factory and not from the template manager, so the
        // test gives back the reference itself.
        t->release();
        EXPECT_EQ(world.templates->getTypeName(row.id), row.type) << row.name;
        // The prefix gives each row a name of its own, such as "made_Spring", apart from the
        // "wheel" that the fixture has already created with the same type.
        IObjectTemplate* named = world.templates->createTemplateByTypeName(row.type, std::string("made_") + row.type);
        ASSERT_NE(named, nullptr) << row.type;
        EXPECT_EQ(named->getClassId(), row.id) << row.type;
    }
    // 38001 is not one of the five rows, yet the same lookup must still name it.
    EXPECT_EQ(world.templates->getTypeName(38001), "Bundle");
}

// The commands in their order: the engine's, the spring's, the floating bundle's, the landing gear's, the wing's,
// then the sound switch.
TEST_F(VehicleModuleTest, TheCommandListIsInItsOrder) {
    const char* names[] = {"engineType", "torque", "differential", "numberOfGears", "gearUp", "gearDown",
                           "gearChangeTime", "noPropellerEffectAtSpeed", "heatIncrement", "coolingFactor",
                           "inverseHeatBar", "setHeatBarType", "getHeatBarType", "setPositionalFixation",
                           "setAxisFixation", "strength", "damping", "setWaterHeight", "setDragModifier",
                           "setHullHeight", "setFloatMaxLift", "setFloatMinLift", "gearDownHeight", "gearUpHeight",
                           "gearDownEngineInput", "gearUpEngineInput", "listTemplates", "setPitchOffset",
                           "setPositionOffset", "setWingLift", "setFlapLift", "setRegulateToLift",
                           "setWingToRegulatorRatio", "startEngines"};
    const ConsoleObjectList& list = objTemplVehicleConsoleObjects();
    // Guards the indexing below: there are 34 names, and the fixed indexes 11, 13 and 28 are used
    // after the loop.
    ASSERT_EQ(list.size(), std::size(names));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_STREQ(list[i]->getMethodName(), names[i]) << i;
        EXPECT_EQ(list[i]->getAccessMask(), c_fullAccess) << names[i];
        // The test i + 1 < size is false just for the last entry, so indexes 0 to 32 belong to
        // "objectTemplate" and index 33, startEngines, to "Sound".
        EXPECT_STREQ(list[i]->getObjectName(), i + 1 < list.size() ? "objectTemplate" : "Sound") << names[i];
    }
    // Counted from zero, 13 is setPositionalFixation, 28 is setPositionOffset and 11 is
    // setHeatBarType. A command inserted before one of them shifts these numbers as well as the
    // table above.
    EXPECT_STREQ(list[13]->getArgumentType(0), "Math::Vec3");
    EXPECT_STREQ(list[28]->getArgumentType(0), "Math::Vec3");
    EXPECT_STREQ(list[11]->getArgumentType(0), "heatBarType");
}

TEST_F(VehicleModuleTest, EngineCommandsSetAndReadTheActiveEngineTemplate) {
    world.templates->setActiveTemplate(motor);
    // The lines run in order on one engine template, so a getter shows what the lines before it
    // left. Type 27 is not taken and 9 stays; 9 gears become 5 and 0 gears become 1. The names
    // also show that a "set" prefix is optional for torque and that HeatIncrement finds the
    // command listed as heatIncrement.
    const struct {
        const char* line;
        const char* answer;
    } lines[] = {
        {"ObjectTemplate.setTorque 80", ""},
        {"ObjectTemplate.torque", "80"},
        {"ObjectTemplate.torque 90", ""},
        {"ObjectTemplate.torque", "90"},
        {"ObjectTemplate.setEngineType c_ETShip", ""},
        {"ObjectTemplate.engineType", "9"},
        {"ObjectTemplate.engineType 27", ""},
        {"ObjectTemplate.engineType", "9"},
        {"ObjectTemplate.numberOfGears 9", ""},
        {"ObjectTemplate.numberOfGears", "5"},
        {"ObjectTemplate.numberOfGears 0", ""},
        {"ObjectTemplate.numberOfGears", "1"},
        {"ObjectTemplate.setHeatBarType g", ""},
        {"ObjectTemplate.getHeatBarType", "5"},
        {"ObjectTemplate.setHeatBarType X", ""},
        {"ObjectTemplate.getHeatBarType", "4"},
        {"ObjectTemplate.setHeatBarType 2", ""},
        {"ObjectTemplate.getHeatBarType", "6"},
        {"ObjectTemplate.HeatIncrement 0.2", ""},
        {"ObjectTemplate.CoolingFactor 0.01", ""},
        {"ObjectTemplate.InverseHeatBar 1", ""},
        {"ObjectTemplate.setGearUp 0.8", ""},
        {"ObjectTemplate.gearDown 0.2", ""},
        {"ObjectTemplate.gearChangeTime 2", ""},
        {"ObjectTemplate.differential 12", ""},
        {"ObjectTemplate.noPropellerEffectAtSpeed 50", ""},
    };
    for (const auto& l : lines) EXPECT_EQ(run(l.line), l.answer) << l.line;
    // Exact comparison is intended: the text "0.2" has to arrive as the same float as the literal
    // 0.2f.
    EXPECT_EQ(motor->m_heatIncrement, 0.2f);
    EXPECT_EQ(motor->m_coolingFactor, 0.01f);
    EXPECT_TRUE(motor->m_inverseHeatBar);
    // This is the value left by the last of the three heat bar lines, "setHeatBarType 2", which
    // the getter reported as 6.
    EXPECT_EQ(motor->m_heatBarType, c_HBTBlue);
    EXPECT_EQ(motor->m_gearUp, 0.8f);
    EXPECT_EQ(motor->m_gearDown, 0.2f);
    EXPECT_EQ(motor->m_gearChangeTime, 2.0f);
    EXPECT_EQ(motor->m_differential, 12.0f);
    EXPECT_EQ(motor->m_noPropellerEffectAtSpeed, 50.0f);
}

// A command whose template is not the active one is refused and changes nothing.
TEST_F(VehicleModuleTest, SpringCommandsActOnlyOnASpringTemplate) {
    world.templates->setActiveTemplate(spring);
    EXPECT_EQ(run("ObjectTemplate.damping 0.3"), "");
    EXPECT_EQ(run("ObjectTemplate.setStrength 12"), "");
    EXPECT_EQ(run("ObjectTemplate.setAxisFixation 0/1/2"), "");
    EXPECT_EQ(run("ObjectTemplate.setPositionalFixation 1/2/3"), "");
    EXPECT_EQ(spring->getDamping(), 0.3f);
    EXPECT_EQ(spring->getStrength(), 12.0f);
    EXPECT_EQ(spring->m_axisFixation, Vec3(0, 1, 2));
    EXPECT_EQ(spring->m_positionalFixation, Vec3(1, 2, 3));
    // The answer must not be empty, as an empty one would mean that the spring had accepted an
    // engine's command.
    EXPECT_NE(run("ObjectTemplate.torque 5"), "");

    world.templates->setActiveTemplate(motor);
    EXPECT_NE(run("ObjectTemplate.strength 3"), "");
    EXPECT_NE(run("ObjectTemplate.setAxisFixation 1/1/1"), "");
    // 12 is the strength set while the spring was active; the refused "strength 3" has not
    // replaced it. Likewise the motor still has 60 and not the 5 that was sent while the spring
    // was active.
    EXPECT_EQ(spring->getStrength(), 12.0f);
    EXPECT_EQ(motor->m_torque, 60.0f);
}

// Each part's commands set the active template of its class, with the "set" prefix or the plain property name,
// and read the properties back.
TEST_F(VehicleModuleTest, FloatGearAndWingCommandsSetTheActiveTemplate) {
    // This local hides the fixture's floater() within the test and is a separate template, named
    // "float".
    auto* floater = dynamic_cast<FloatingBundleTemplate*>(world.templates->createTemplateByTypeName("FloatingBundle", "float"));
    auto* gear = dynamic_cast<LandingGearTemplate*>(world.templates->createTemplateByTypeName("LandingGear", "gear"));
    auto* wing = dynamic_cast<WingTemplate*>(world.templates->createTemplateByTypeName("Wing", "wing"));
    ASSERT_TRUE(floater && gear && wing);
    const struct {
        IObjectTemplate* active;
        const char* line;
        const char* answer;
    } lines[] = {
        {floater, "ObjectTemplate.setWaterHeight 3", ""},
        {floater, "ObjectTemplate.setDragModifier 250", ""},
        {floater, "ObjectTemplate.setHullHeight 0.8", ""},
        {floater, "ObjectTemplate.setFloatMaxLift 14", ""},
        {floater, "ObjectTemplate.setFloatMinLift 6", ""},
        {gear, "ObjectTemplate.gearDownHeight 35", ""},
        {gear, "ObjectTemplate.setGearUpHeight 12", ""},
        {gear, "ObjectTemplate.gearDownEngineInput 0.5", ""},
        {gear, "ObjectTemplate.setGearUpEngineInput 0.9", ""},
        {gear, "ObjectTemplate.gearDownHeight", "35"},
        {gear, "ObjectTemplate.gearUpHeight", "12"},
        {gear, "ObjectTemplate.gearDownEngineInput", "0.5"},
        {gear, "ObjectTemplate.gearUpEngineInput", "0.9"},
        {wing, "ObjectTemplate.setPitchOffset 3", ""},
        {wing, "ObjectTemplate.setPositionOffset 0/0.5/-1", ""},
        {wing, "ObjectTemplate.setWingLift 1.5", ""},
        {wing, "ObjectTemplate.setFlapLift 0.3", ""},
        {wing, "ObjectTemplate.setWingToRegulatorRatio 2", ""},
    };
    // The active template is set before every line because the rows move from one part to the
    // next. The landing gear is read back through its getters, the other two through their fields
    // below.
    for (const auto& l : lines) {
        world.templates->setActiveTemplate(l.active);
        EXPECT_EQ(run(l.line), l.answer) << l.line;
    }
    EXPECT_EQ(floater->m_waterHeight, 3.0f);
    EXPECT_EQ(floater->m_dragModifier, 250.0f);
    EXPECT_EQ(floater->m_hullHeight, 0.8f);
    EXPECT_EQ(floater->m_floatMaxLift, 14.0f);
    EXPECT_EQ(floater->m_floatMinLift, 6.0f);
    EXPECT_EQ(wing->m_pitchOffset, 3.0f);
    EXPECT_EQ(wing->m_positionOffset, Vec3(0, 0.5f, -1));
    EXPECT_EQ(wing->m_wingLift, 1.5f);
    EXPECT_EQ(wing->m_flapLift, 0.3f);
    EXPECT_EQ(wing->m_wingToRegulatorRatio, 2.0f);
    EXPECT_FALSE(wing->m_regulate) << "the ratio alone leaves the regulator off";
    world.templates->setActiveTemplate(wing);
    // Besides storing 5, this command turns the regulator on, so the check that it is still off
    // has to come before it.
    EXPECT_EQ(run("ObjectTemplate.setRegulateToLift 5"), "");
    EXPECT_TRUE(wing->m_regulate);
    EXPECT_EQ(wing->m_regulateToLift, 5.0f);
}

// A wing command while an engine is active is refused and changes nothing; the wing lists its children.
TEST_F(VehicleModuleTest, WingCommandsNeedAWingAndListItsChildren) {
    auto* wing = dynamic_cast<WingTemplate*>(world.templates->createTemplateByTypeName("Wing", "wing"));
    // Made active after the wing is created, so the command below meets an engine whatever the
    // creation did to the active template.
    world.templates->setActiveTemplate(motor);
    EXPECT_EQ(run("ObjectTemplate.setWingLift 2"), "Unknown object or method!");
    EXPECT_EQ(wing->m_wingLift, 1.0f);
    world.templates->setActiveTemplate(wing);
    // This test creates no templates called "flap" or "rudder": the wing takes the names and lists
    // them in the order added, numbered from zero, one to a line.
    EXPECT_EQ(run("ObjectTemplate.addTemplate flap"), "");
    EXPECT_EQ(run("ObjectTemplate.addTemplate rudder"), "");
    EXPECT_EQ(run("ObjectTemplate.listTemplates"), "0 flap\n1 rudder\n");
    world.templates->setActiveTemplate(floater());
    EXPECT_EQ(run("ObjectTemplate.setFloatMaxLift 3"), "");
    world.templates->setActiveTemplate(wing);
    EXPECT_EQ(run("ObjectTemplate.setFloatMaxLift 7"), "Unknown object or method!");
    // The 3 was accepted while the float was active and the 7 was refused while the wing was, so 3
    // remains.
    EXPECT_EQ(floater()->m_floatMaxLift, 3.0f);
}

TEST_F(VehicleModuleTest, TheEngineSoundSwitchNeedsNoTemplate) {
    world.templates->setActiveTemplate(nullptr);
    // The switch is a static member shared by all engines in the process. It is set to a known
    // value first and put back at the end, so that later tests don't inherit running engines.
    Engine::m_startEngines = false;
    EXPECT_EQ(run("Sound.startEngines 1"), "");
    EXPECT_TRUE(Engine::m_startEngines);
    EXPECT_EQ(run("Sound.startEngines"), "1");
    Engine::m_startEngines = false;
}

}  // namespace
}  // namespace objtemplvehiclemoduletest
}  // namespace vehiclepartstest
