#include <gtest/gtest.h>

#include <cstdint>

#include "Engine/Object/SimpleObjectGame.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/PlayingRound.h"

namespace combattest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

using vdtest::ArmouredSeat;

class CombatTest : public vdtest::PlayingRound {};

// What an armour deals itself (water, burning, a destroying material) goes by the world's one road to the rules: the
// nearest armour at or above the object takes it, credited to the attacker it remembers, and only while playing.
TEST_F(CombatTest, DamageReachesTheGameServersRules) {
    kesk::vd::VDPlayer* attacker = addPlayer(2);
    ArmouredSeat& hull = addSeat("hull", 10.0f);
    ArmouredSeat& turret = addSeat("turret", 10.0f);
    turret.setComponent(IID_IArmor, nullptr);
    hull.addChild(&turret);

    serverGame()->damageObject(&turret, 3.0f, attacker->getId(), 2, 55, Vec3(1, 2, 3), -1, false, false);
    EXPECT_FLOAT_EQ(hull.armor->getHitPoints(), 7.0f);
    EXPECT_EQ(hull.armor->getLastAttacker(), attacker->getId());
    EXPECT_EQ(hull.armor->getLastAttackerWeapon(), 55);
    EXPECT_FALSE(hull.armor->getCountTeamKill());

    // Attacker -1: the remembered one keeps the credit; a negative amount repairs.
    serverGame()->damageObject(&hull, -2.5f, -1, -1, -1, Vec3(), -1, false, true);
    EXPECT_FLOAT_EQ(hull.armor->getHitPoints(), 9.5f);
    EXPECT_EQ(hull.armor->getLastAttacker(), attacker->getId());
    EXPECT_EQ(hull.armor->getLastAttackerWeapon(), 55);
    EXPECT_TRUE(hull.armor->getCountTeamKill());

    game->setGameStatus(kesk::vd::GameServer::c_statusPreGame);
    serverGame()->damageObject(&hull, 5.0f, attacker->getId(), 2, 55, Vec3(), -1, false, true);
    EXPECT_FLOAT_EQ(hull.armor->getHitPoints(), 9.5f) << "no damage outside the playing status";
    turret.m_parent = nullptr;
}

// A victim forgives or punishes its last team-killer, each only in its own mode and once per kill; the killer's
// counts follow, and at the kick count a punished killer is kicked.
TEST_F(CombatTest, TeamKillVerdicts) {
    kesk::vd::VDPlayer* victim = game->createRemotePlayer("victim", 1, 10, Vec3(), Vec3(), false);
    kesk::vd::VDPlayer* killer = game->createRemotePlayer("killer", 1, 11, Vec3(), Vec3(), false);
    ASSERT_TRUE(victim && killer);
    enum Verdict { Forgive, Punish };
    constexpr int32_t counted = 11 | 0x100, uncounted = 11, none = -1, gone = 99 | 0x100;
    struct Case {
        const char* what;
        bool punishMode;
        Verdict verdict;
        int32_t marker;
        int32_t total, sinceDeath;
        float kickCount;
        int32_t totalAfter, sinceDeathAfter, markerAfter;
        bool kicked;
    };
    const Case cases[] = {
        {"forgiving a counted kill", false, Forgive, counted, 2, 1, 5.0f, 1, 0, none, false},
        {"forgiving a kill not counted since death", false, Forgive, uncounted, 2, 1, 5.0f, 1, 1, none, false},
        {"forgiving goes no lower than 0", false, Forgive, counted, 0, 0, 5.0f, 0, 0, none, false},
        {"forgiving while kills are punished", true, Forgive, counted, 2, 1, 5.0f, 2, 1, counted, false},
        {"forgiving a killer who has left", false, Forgive, gone, 2, 1, 5.0f, 2, 1, none, false},
        {"punishing below the kick count", true, Punish, uncounted, 1, 0, 5.0f, 2, 1, none, false},
        {"punishing up to the kick count", true, Punish, counted, 2, 0, 3.0f, 3, 1, none, true},
        {"punishing with no kick count", true, Punish, counted, 7, 0, 0.0f, 8, 1, none, false},
        {"punishing while kills are forgiven", false, Punish, counted, 2, 1, 3.0f, 2, 1, counted, false},
        {"no kill to judge", true, Punish, none, 2, 1, 3.0f, 2, 1, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->setRule<&kesk::vd::GameRules::tkPunishMode>(c.punishMode);
        game->setRule<&kesk::vd::GameRules::nrOfTKToKick>(c.kickCount);
        victim->setTeamKillPunishMarker(c.marker);
        killer->setTotalTeamKills(c.total);
        killer->setTeamKillsSinceDeath(c.sinceDeath);
        bool kicked = false;
        if (c.verdict == Forgive) game->getCombat().forgiveTeamKill(victim->getId());
        else kicked = game->getCombat().punishTeamKill(victim->getId());
        EXPECT_EQ(killer->getTotalTeamKills(), c.totalAfter);
        EXPECT_EQ(killer->getTeamKillsSinceDeath(), c.sinceDeathAfter);
        EXPECT_EQ(victim->getTeamKillPunishMarker(), c.markerAfter);
        EXPECT_EQ(kicked, c.kicked);
    }

    // A verdict is given once per kill.
    game->setRule<&kesk::vd::GameRules::tkPunishMode>(false);
    victim->setTeamKillPunishMarker(counted);
    killer->setTotalTeamKills(3);
    killer->setTeamKillsSinceDeath(3);
    game->getCombat().forgiveTeamKill(victim->getId());
    game->getCombat().forgiveTeamKill(victim->getId());
    EXPECT_EQ(killer->getTotalTeamKills(), 2);
    EXPECT_EQ(killer->getTeamKillsSinceDeath(), 2);
    game->getCombat().forgiveTeamKill(42);
    EXPECT_EQ(killer->getTotalTeamKills(), 2) << "nobody of that id";
    // Without a player of its own the machine judges nothing.
    victim->setTeamKillPunishMarker(counted);
    game->getCombat().TKForgive();
    EXPECT_EQ(victim->getTeamKillPunishMarker(), counted);
}

}  // namespace
}  // namespace combattest
