#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "VehicleFixture.h"

namespace vehiclepartstest {
namespace objtemplvehiclemoduletest {
namespace {

class VehicleModuleTest : public VehicleTest {
protected:
    VehicleModuleTest() {
        spring = dynamic_cast<SpringTemplate*>(world.templates->createTemplateByTypeName("Spring", "wheel"));
    }
    std::string run(const std::string& line) { return world.run(line); }

    SpringTemplate* spring = nullptr;
};

TEST_F(VehicleModuleTest, RegistersTheEngineAndTheSpring) {
    auto* module = new ObjTemplVehicleModule();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    module->release();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].classId, 38006u);
    EXPECT_EQ(classes[0].className, std::string("kesk.orn2.world.ObjectTemplate.Engine"));
    EXPECT_EQ(classes[1].classId, 38017u);
    EXPECT_EQ(classes[1].className, std::string("kesk.orn2.world.ObjectTemplate.Spring"));
    EXPECT_EQ(classes[0].factory(IID_IObjectTemplate, 1), nullptr) << "no outer object";
    EXPECT_EQ(classes[1].factory(12345, 0), nullptr) << "an interface it lacks";

    EXPECT_EQ(world.templates->getTypeName(38001), "Bundle");
    EXPECT_EQ(world.templates->getTypeName(38006), "Engine");
    EXPECT_EQ(world.templates->getTypeName(38017), "Spring");
    EXPECT_NE(motor, nullptr);
    EXPECT_NE(spring, nullptr);
}

// The commands in their order: the engine's first, then the spring's, then the sound switch.
TEST_F(VehicleModuleTest, TheCommandListIsInItsOrder) {
    const char* names[] = {"engineType", "torque", "differential", "numberOfGears", "gearUp", "gearDown",
                           "gearChangeTime", "noPropellerEffectAtSpeed", "heatIncrement", "coolingFactor",
                           "inverseHeatBar", "setHeatBarType", "getHeatBarType", "setPositionalFixation",
                           "setAxisFixation", "strength", "damping", "startEngines"};
    const ConsoleObjectList& list = objTemplVehicleConsoleObjects();
    ASSERT_EQ(list.size(), std::size(names));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_STREQ(list[i]->getMethodName(), names[i]) << i;
        EXPECT_EQ(list[i]->getAccessMask(), c_fullAccess) << names[i];
        EXPECT_STREQ(list[i]->getObjectName(), i + 1 < list.size() ? "objectTemplate" : "Sound") << names[i];
    }
    EXPECT_STREQ(list[13]->getArgumentType(0), "Math::Vec3");
    EXPECT_STREQ(list[11]->getArgumentType(0), "heatBarType");
}

TEST_F(VehicleModuleTest, EngineCommandsSetAndReadTheActiveEngineTemplate) {
    world.templates->setActiveTemplate(motor);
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
    EXPECT_EQ(motor->m_heatIncrement, 0.2f);
    EXPECT_EQ(motor->m_coolingFactor, 0.01f);
    EXPECT_TRUE(motor->m_inverseHeatBar);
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
    EXPECT_NE(run("ObjectTemplate.torque 5"), "");

    world.templates->setActiveTemplate(motor);
    EXPECT_NE(run("ObjectTemplate.strength 3"), "");
    EXPECT_NE(run("ObjectTemplate.setAxisFixation 1/1/1"), "");
    EXPECT_EQ(spring->getStrength(), 12.0f);
    EXPECT_EQ(motor->m_torque, 60.0f);
}

TEST_F(VehicleModuleTest, TheEngineSoundSwitchNeedsNoTemplate) {
    world.templates->setActiveTemplate(nullptr);
    Engine::m_startEngines = false;
    EXPECT_EQ(run("Sound.startEngines 1"), "");
    EXPECT_TRUE(Engine::m_startEngines);
    EXPECT_EQ(run("Sound.startEngines"), "1");
    Engine::m_startEngines = false;
}

}  // namespace
}  // namespace objtemplvehiclemoduletest
}  // namespace vehiclepartstest
