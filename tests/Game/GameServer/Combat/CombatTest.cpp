#include <gtest/gtest.h>

#include "Engine/World/ArmorGame.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/PlayingRound.h"

namespace combattest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

using vdtest::ArmouredSeat;

class CombatTest : public vdtest::PlayingRound {};

TEST_F(CombatTest, AnswersTheArmoursOnlyWhileItLives) {
    IArmorGameServer* own = armorGameServer;
    ASSERT_NE(own, nullptr) << "the game server's combat";
    {
        kesk::vd::Combat other(*game);
        EXPECT_EQ(armorGameServer, &other);
    }
    EXPECT_EQ(armorGameServer, nullptr);
    armorGameServer = own;
}

// What an armour deals itself (water, burning, a destroying material) goes through the game server's rules: the
// nearest armour at or above the object takes it, credited to the attacker it remembers, and only while playing.
TEST_F(CombatTest, DamageReachesTheGameServersRules) {
    kesk::vd::VDPlayer* attacker = addPlayer(2);
    ArmouredSeat& hull = addSeat("hull", 10.0f);
    ArmouredSeat& turret = addSeat("turret", 10.0f);
    turret.setComponent(IID_IArmor, nullptr);
    hull.addChild(&turret);

    armorGameServer->damageObject(&turret, 3.0f, attacker->getId(), 2, 55, Vec3(1, 2, 3), -1, false, false);
    EXPECT_FLOAT_EQ(hull.armor->getHitPoints(), 7.0f);
    EXPECT_EQ(hull.armor->getLastAttacker(), attacker->getId());
    EXPECT_EQ(hull.armor->getLastAttackerWeapon(), 55);
    EXPECT_FALSE(hull.armor->getCountTeamKill());

    // Attacker -1: the remembered one keeps the credit; a negative amount repairs.
    armorGameServer->damageObject(&hull, -2.5f, -1, -1, -1, Vec3(), -1, false, true);
    EXPECT_FLOAT_EQ(hull.armor->getHitPoints(), 9.5f);
    EXPECT_EQ(hull.armor->getLastAttacker(), attacker->getId());
    EXPECT_EQ(hull.armor->getLastAttackerWeapon(), 55);
    EXPECT_TRUE(hull.armor->getCountTeamKill());

    game->setGameStatus(kesk::vd::GameServer::c_statusPreGame);
    armorGameServer->damageObject(&hull, 5.0f, attacker->getId(), 2, 55, Vec3(), -1, false, true);
    EXPECT_FLOAT_EQ(hull.armor->getHitPoints(), 9.5f) << "no damage outside the playing status";
    turret.m_parent = nullptr;
}

}  // namespace
}  // namespace combattest
