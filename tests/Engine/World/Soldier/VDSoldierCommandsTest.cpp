#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/Soldier/SoldierSettings.h"
#include "SoldierRulesFixture.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"

namespace worldtest {
namespace vdsoldiercommandstest {
namespace {

constexpr const char* c_unknown = "Unknown object or method!";

class VDSoldierCommandsTest : public SoldierRulesFixture {
protected:
    vdtest::RestoreGlobal<SoldierSettings> keep{soldierSettings, SoldierSettings{}};
};

// The shared settings: their start-up values, a stance outside 0..2 changing nothing, the camera-shake factor held
// to -1..1, and the console's refusal of a wrong count of arguments.
TEST_F(VDSoldierCommandsTest, TheSharedSoldierSettings) {
    EXPECT_EQ(run("Admin.collisionLatency"), "0.1");
    EXPECT_EQ(run("Soldier.cameraShakeFactor"), "0");
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"Admin.collisionLatency 0", ""},          {"Admin.collisionLatency", "0"},
        {"Soldier.cameraShakeFactor 2", ""},       {"Soldier.cameraShakeFactor", "1"},
        {"Soldier.cameraShakeFactor -5", ""},      {"soldier.CAMERASHAKEFACTOR", "-1"},
        {"Soldier.cameraShakeFactor 0.5", ""},     {"Soldier.cameraShakeFactor", "0.5"},
        {"Soldier.setForwardSpeed 1 3 2", ""},     {"Soldier.setForwardSpeed 3 1 1", ""},
        {"Soldier.setForwardSpeed -1 1 1", ""},    {"Soldier.setStrafeSpeed 2 0.5", ""},
        {"Soldier.setStrafeSpeed 5 9", ""},        {"Soldier.setWalkSpeedFactor 0.25", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.answer) << c.line;
    EXPECT_EQ(soldierSettings.collisionLatency, 0.0f);
    EXPECT_EQ(soldierSettings.forwardSpeed, (std::array<std::array<float, 2>, 3>{{{6.0f, 4.0f}, {3.0f, 2.0f}, {1.0f, 1.0f}}}));
    EXPECT_EQ(soldierSettings.strafeSpeed, (std::array<float, 3>{4.0f, 2.0f, 0.5f}));
    EXPECT_EQ(soldierSettings.walkSpeedFactor, 0.25f);

    EXPECT_NE(run("Soldier.setStrafeSpeed 2"), "");
    EXPECT_EQ(soldierSettings.strafeSpeed[2], 0.5f);
    EXPECT_NE(run("Soldier.cameraShakeFactor 1 2"), "");
    EXPECT_EQ(soldierSettings.cameraShakeFactor, 0.5f);
}

// The commands on the active object act only while it is a soldier: without one, or with a vehicle, the console
// knows no such command.
TEST_F(VDSoldierCommandsTest, ObjectCommandsNeedASoldierActive) {
    objects->setActiveObject(nullptr);
    EXPECT_EQ(run("Object.handleDamage 10"), c_unknown);
    EXPECT_EQ(run("Object.addItem Foo 3"), c_unknown);
    objects->setActiveObject(plainObject("Car"));
    EXPECT_EQ(run("Object.handleDamage 10"), c_unknown);

    HitSoldier* s = armed();
    objects->setActiveObject(s);
    EXPECT_EQ(run("Object.handleDamage 10"), "");
    EXPECT_EQ(armorOf(s)->getHitPoints(), 90.0f);
    EXPECT_EQ(run("Object.handleDamage -4"), "");
    EXPECT_EQ(armorOf(s)->getHitPoints(), 94.0f);
    EXPECT_EQ(run("Object.showAnimationStateInfo"), "");
    EXPECT_EQ(run("Object.setAnimationState 0 Lb_Crouch"), "");
    EXPECT_EQ(s->getAnimationState(SCLowerBody), index("Lb_Crouch"));
    EXPECT_EQ(run("Object.setAnimationState 2 Lb_Stand"), "");
    EXPECT_EQ(s->getAnimationState(SCLowerBody), index("Lb_Crouch"));
    EXPECT_NE(s->getAnimationState(SCCameraShake), index("Lb_Stand"));
}

// "Object.addItem" makes the item, adds it at the slot and raises it; a slot outside 1 to count - 1 is refused before
// anything is made, with a warning and no fatal report; a name no template has changes nothing. "Object.addKitByName"
// hands the soldier a kit of that template.
TEST_F(VDSoldierCommandsTest, AddingItemsAndKitsByName) {
    itemOf("MedPack", 2);
    HitSoldier* s = armed();
    objects->setActiveObject(s);
    const size_t before = objects->getAllObjects().size();
    vdtest::LogCapture log{c_DTWarning};
    for (const char* line : {"Object.addItem MedPack 0", "Object.addItem MedPack 12", "Object.addItem MedPack -1"})
        EXPECT_EQ(run(line), "") << line;
    EXPECT_EQ(objects->getAllObjects().size(), before) << "nothing made";
    EXPECT_EQ(log.count(c_DTWarning), 3u);
    EXPECT_EQ(log.count(c_DTError), 0u);
    EXPECT_TRUE(log.contains({"Object.addItem: wrong index:0 item:MedPack"}));
    EXPECT_EQ(run("Object.addItem NoSuchThing 2"), "");
    EXPECT_EQ(s->getItemSlots()[2], -1);

    EXPECT_EQ(run("Object.addItem MedPack 2"), "");
    ASSERT_NE(s->getItemSlots()[2], -1);
    EXPECT_EQ(s->getActiveItemIndex(), 2);

    ASSERT_EQ(run("ObjectTemplate.create Kit MedicKit"), "MedicKit");
    ASSERT_EQ(run("ObjectTemplate.addTemplate MedPack"), "");
    EXPECT_EQ(run("Object.addKitByName MedicKit"), "");
    EXPECT_NE(s->getKitObjectId(), -1);
    EXPECT_EQ(s->getActiveItemIndex(), 2);
}

}  // namespace
}  // namespace vdsoldiercommandstest
}  // namespace worldtest
