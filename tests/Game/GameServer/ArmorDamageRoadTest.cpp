/*
 * Tests that ArmorDamageRoad registers itself as armorGameServer and leads damage to the right
 * armour. The fixture links an owner, its armour and a child without armour, so a hit on the child
 * has to climb to the owner.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/ArmorFakes.h"
#include "Game/GameServer/ArmorDamageRoad.h"

namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// An owner that carries its armour as a component, the way a template attaches it.
class ArmouredObject final : public worldtest::LoggingObject {
public:
    ArmouredObject(IObjectTemplate* t, std::vector<std::string>* log) : LoggingObject(t, "owner", log) {}
    // With carried at null the object answers as one without armour, which the last check uses.
    void* getComponent(uint32_t iid, uint32_t) override { return iid == IID_IArmor ? carried : nullptr; }
    IBase* carried = nullptr;
};

class ArmorDamageRoadTest : public ::testing::Test {
protected:
    // The link is made in both directions: the armour knows its owner, and the owner hands out the
    // armour as a component.
    ArmorDamageRoadTest() {
        owner = new ArmouredObject(&ownerTemplate, &log);
        armor = new Armor(nullptr);
        armor->setOwner(owner);
        owner->carried = armor;
        child = new worldtest::LoggingObject(&ownerTemplate, "child", &log);
        owner->addChild(child);
    }
    // Runs before the members are destroyed, so the pool, the template and the log outlast the
    // objects using them.
    ~ArmorDamageRoadTest() override {
        owner->removeChild(child);
        child->release();
        armor->release();
        owner->release();
    }

    worldtest::ScopedArmorPool pool;
    worldtest::IdTemplate ownerTemplate{"tank", 37999, 1};
    std::vector<std::string> log;
    ArmouredObject* owner = nullptr;
    worldtest::LoggingObject* child = nullptr;
    Armor* armor = nullptr;
    kesk::vd::ArmorDamageRoad road;
};

TEST_F(ArmorDamageRoadTest, AnswersTheArmoursOnlyWhileItLives) {
    EXPECT_EQ(armorGameServer, &road);
    {
        kesk::vd::ArmorDamageRoad other;
        EXPECT_EQ(armorGameServer, &other);
    }
    EXPECT_EQ(armorGameServer, nullptr);
    // The end of the inner road leaves null and does not bring back the earlier one, so the
    // fixture's road is put back by hand.
    armorGameServer = &road;
}

// The hit points run 7 after the hit of 3, 6 after the hit of 1, and 8.5 after the repair of 2.5.
// The last argument decides getCountTeamKill().
TEST_F(ArmorDamageRoadTest, DamageReachesTheNearestArmourWithItsAttacker) {
    EXPECT_TRUE(road.damageObject(child, 3.0f, 7, 1, 55, Vec3(1, 2, 3), -1, false, false));
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 7.0f);
    EXPECT_EQ(armor->getLastAttacker(), 7);
    EXPECT_EQ(armor->getLastAttackerWeapon(), 55);
    EXPECT_FALSE(armor->getCountTeamKill());
    EXPECT_EQ(armor->getLastHitPosition(), Vec3(1, 2, 3));

    // Attacker -1: the remembered one keeps the credit.
    EXPECT_TRUE(road.damageObject(owner, 1.0f, -1, -1, -1, Vec3(), -1, false, true));
    EXPECT_EQ(armor->getLastAttacker(), 7);
    EXPECT_EQ(armor->getLastAttackerWeapon(), 55);
    EXPECT_TRUE(armor->getCountTeamKill());

    // A negative amount repairs.
    EXPECT_TRUE(road.damageObject(owner, -2.5f, -1, -1, -1, Vec3(), -1, false, true));
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 8.5f);

    EXPECT_TRUE(road.damageObject(owner, 100.0f, 9, 2, 1, Vec3(), -1, false, true));
    EXPECT_TRUE(armor->isDestroyed());
    // Destroyed armour refuses further damage, so attacker 9 keeps the credit and 4 is not
    // recorded.
    EXPECT_FALSE(road.damageObject(owner, 1.0f, 4, 2, 1, Vec3(), -1, false, true));
    EXPECT_EQ(armor->getLastAttacker(), 9);

    owner->carried = nullptr;
    EXPECT_FALSE(road.damageObject(child, 1.0f, 4, 2, 1, Vec3(), -1, false, true));
}

}  // namespace
