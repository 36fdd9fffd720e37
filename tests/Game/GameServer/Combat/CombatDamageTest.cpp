// The damage rules of the playing round: strength and direction of a hit, friendly fire, the kills and team kills
// of a destroyed soldier's or vehicle's occupants, the team-kill limit, the kick-back, the armour's memory of its
// attacker, the scoring events with the score limit, and what a spawn request checks first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/World/Armor.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Game/GameServer/PlayingRound.h"

namespace kesk::vd {
namespace combatdamagetest {
namespace {

namespace world = orn2::world;

using orn2::Mat4;
using orn2::Vec3;
using vdtest::ArmouredSeat;
using CombatDamageTest = vdtest::PlayingRound;

TEST_F(CombatDamageTest, HitStrengthGrowsWithTheShareOfHitPointsUpToThreeQuarters) {
    struct Case {
        float damage;
        float maxHitPoints;
        uint8_t strength;
    };
    const std::vector<Case> cases = {
        {40.0f, 100.0f, 102},
        {90.0f, 100.0f, 191},
        {75.0f, 100.0f, 191},
        {-20.0f, 100.0f, 0},
        {0.0f, 100.0f, 0},
        // No hit points to share: any damage is the strongest, and nothing is nothing.
        {1.0f, 0.0f, 191},
        {0.0f, 0.0f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Combat::hitStrength(c.damage, c.maxHitPoints), c.strength) << c.damage << " of " << c.maxHitPoints;
}

// The sectors count from the object's own forward axis, to its right first; the object's position is the eye.
TEST_F(CombatDamageTest, HitDirectionIsTheSectorOfTheObjectTheAttackCameFrom) {
    Mat4 facingZ = Mat4::identity();
    // Turned a quarter to the right, at (10, 0, 10): forward is +x and right is -z.
    Mat4 facingX = Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0));
    facingX.m[3][0] = 10.0f;
    facingX.m[3][2] = 10.0f;
    struct Case {
        const char* name;
        const Mat4* transform;
        Vec3 from;
        uint8_t sector;
    };
    const std::vector<Case> cases = {
        {"front", &facingZ, Vec3(0, 0, 10), 0},
        {"behind", &facingZ, Vec3(0, 0, -10), 4},
        {"right", &facingZ, Vec3(10, 0, 0), 2},
        {"left", &facingZ, Vec3(-10, 0, 0), 6},
        {"front right", &facingZ, Vec3(7, 0, 7), 1},
        {"behind left", &facingZ, Vec3(-7, 0, -7), 5},
        {"turned, its front", &facingX, Vec3(30, 0, 10), 0},
        {"turned, world +z is its left", &facingX, Vec3(10, 0, 30), 6},
        {"turned, world -z is its right", &facingX, Vec3(10, 0, -10), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Combat::hitDirectionSector(*c.transform, c.from), c.sector) << c.name;
}

// Damage to a soldier or vehicle of the attacker's own side is scaled by that kind's ratio; other sides, empty
// vehicles and attackers of no team take it whole.
TEST_F(CombatDamageTest, FriendlyFireScalesDamageToTheAttackersSide) {
    struct Case {
        const char* name;
        bool soldier;
        int32_t occupantTeam;  // 0: nobody inside
        int32_t attackerTeam;
        float lost;
    };
    const std::vector<Case> cases = {
        {"friendly soldier", true, 1, 1, 15.0f},
        {"enemy soldier", true, 2, 1, 50.0f},
        {"friendly vehicle", false, 2, 2, 40.0f},
        {"enemy vehicle", false, 1, 2, 50.0f},
        {"empty vehicle, attacker of no team", false, 0, 0, 50.0f},
        {"empty vehicle, team 1", false, 0, 1, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ArmouredSeat& target = addSeat("target", 100.0f, c.soldier);
        if (c.occupantTeam != 0) target.occupant = addPlayer(c.occupantTeam);
        // The attacker is no player, so nothing but the ratio decides.
        game->getCombat().damageObject(&target, 50.0f, 200, c.attackerTeam, -1, Vec3(), -1, false, true);
        EXPECT_FLOAT_EQ(100.0f - target.armor->getHitPoints(), c.lost);
    }
    ArmouredSeat& soldier = addSeat("soldier", 100.0f, true);
    soldier.occupant = addPlayer(1);
    game->setRule<&GameRules::soldierFFRatioOnSplash>(0.5f);
    EXPECT_FLOAT_EQ(game->getCombat().applyFriendlyFire(&soldier, 50.0f, 1, true), 25.0f)
        << "splash has ratios of its own";
    EXPECT_FLOAT_EQ(game->getCombat().applyFriendlyFire(&soldier, 50.0f, 1, false), 15.0f);
}

// An enemy destroys a tank with a driver and a gunner: one kill each for the attacker, both die and watch the
// attacker, the wreck is logged once; a player already dead in a seat is credited to nobody, and only taken out.
TEST_F(CombatDamageTest, DestroyingAVehicleKillsItsCrewForTheAttacker) {
    for (const bool logOpen : {true, false}) {
        SCOPED_TRACE(logOpen ? "log open" : "log closed");
        restart();
        m_owner.events.clear();
        m_owner.eventLogOpen = logOpen;
        world::IObjectTemplate* rifle = world::objectTemplateManager->createTemplateByTypeName("SimpleObject", "rifle");
        ASSERT_NE(rifle, nullptr);
        const int32_t weapon = static_cast<int32_t>(rifle->getId());
        ArmouredSeat* attackerSeat = nullptr;
        VDPlayer* attacker = seated(2, &attackerSeat);
        ArmouredSeat& tank = addSeat("tank", 100.0f);
        tank.setPosition(Vec3(1, 2, 3));
        VDPlayer* driver = nullptr;
        VDPlayer* gunner = nullptr;
        VDPlayer* dead = nullptr;
        for (VDPlayer** crew : {&driver, &gunner, &dead}) {
            ArmouredSeat& position = addSeat("position");
            *crew = addPlayer(1);
            (*crew)->setVehicle(&position, 0);
            (*crew)->setAlive(true);
            position.occupant = *crew;
            tank.positions.push_back(&position);
        }
        dead->setAlive(false);

        destroy(tank, attacker, true, weapon);
        EXPECT_FALSE(driver->isAlive());
        EXPECT_FALSE(gunner->isAlive());
        EXPECT_EQ(count(attacker, world::SCKills), 2);
        for (VDPlayer* victim : {driver, gunner}) {
            ASSERT_NE(cameraOf(victim), nullptr);
            EXPECT_EQ(cameraOf(victim)->getTargetObjectId(), static_cast<int32_t>(attackerSeat->m_id));
        }
        EXPECT_NE(cameraOf(dead)->getTargetObjectId(), static_cast<int32_t>(attackerSeat->m_id));
        const std::string by = std::to_string(attacker->getId());
        if (logOpen) {
            EXPECT_EQ(logged("destroyVehicle"),
                      std::vector<std::string>{"destroyVehicle " + by + " vehicle=seat vehicle_pos=(1,2,3)"});
            // Each victim's own death follows its kill, without a message of its own.
            const std::string driverId = std::to_string(driver->getId());
            const std::string gunnerId = std::to_string(gunner->getId());
            EXPECT_EQ(logged("scoreEvent"),
                      (std::vector<std::string>{
                          "scoreEvent " + by + " score_type=Kill victim_id=" + driverId + " weapon=rifle",
                          "scoreEvent " + driverId + " score_type=DeathNoMsg weapon=(none)",
                          "scoreEvent " + by + " score_type=Kill victim_id=" + gunnerId + " weapon=rifle",
                          "scoreEvent " + gunnerId + " score_type=DeathNoMsg weapon=(none)"}));
            // Every one of the crew leaves the wreck: the living as they die, the dead one after them.
            const std::string deadId = std::to_string(dead->getId());
            EXPECT_EQ(logged("exitVehicle"),
                      (std::vector<std::string>{"exitVehicle " + driverId + " vehicle=seat is_fake=0",
                                                "exitVehicle " + gunnerId + " vehicle=seat is_fake=0",
                                                "exitVehicle " + deadId + " vehicle=seat is_fake=0"}));
        } else {
            EXPECT_TRUE(m_owner.events.empty());
        }
    }
}

// A team kill counts against the attacker and marks the victim for forgiving or punishing, unless the victim
// decides by request or a bot did it; a hit that is no team kill only kills.
TEST_F(CombatDamageTest, TeamKillsCountAgainstTheAttacker) {
    struct Case {
        const char* name;
        bool punishMode;
        bool countsAsTeamKill;
        bool botAttacker;
        bool marked;
        int32_t teamKills;
        int32_t tkEvents;
    };
    const std::vector<Case> cases = {
        {"counted", false, true, false, true, 1, 1},
        {"punished by request", true, true, false, true, 0, 1},
        {"no team kill", false, false, false, false, 0, 0},
        {"a bot's", false, true, true, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        game->setRule<&GameRules::tkPunishMode>(c.punishMode);
        VDPlayer* attacker = seated(1);
        attacker->setAi(c.botAttacker);
        ArmouredSeat* seat = nullptr;
        VDPlayer* victim = seated(1, &seat);
        destroy(*seat, attacker, c.countsAsTeamKill);
        EXPECT_FALSE(victim->isAlive());
        EXPECT_TRUE(attacker->isAlive());
        EXPECT_EQ(victim->getTeamKillPunishMarker(),
                  c.marked ? attacker->getId() + VDPlayer::c_markCountedSinceDeath : -1);
        EXPECT_EQ(attacker->getTotalTeamKills(), c.teamKills);
        EXPECT_EQ(attacker->getTeamKillsSinceDeath(), c.teamKills);
        EXPECT_EQ(count(attacker, world::SCTKs), c.tkEvents);
        EXPECT_EQ(count(attacker, world::SCKills), 0);
    }
}

// With a limit of 2 the second team kill kills the attacker at once; its victim watches the attacker's camera.
TEST_F(CombatDamageTest, TheTeamKillAtTheLimitKillsTheAttacker) {
    game->setRule<&GameRules::nrOfTKToKick>(2.0f);
    VDPlayer* attacker = seated(1);
    ArmouredSeat* first = nullptr;
    ArmouredSeat* second = nullptr;
    VDPlayer* firstVictim = seated(1, &first);
    VDPlayer* secondVictim = seated(1, &second);
    destroy(*first, attacker);
    EXPECT_TRUE(attacker->isAlive());
    EXPECT_EQ(attacker->getTotalTeamKills(), 1);
    EXPECT_EQ(firstVictim->getTeamKillPunishMarker(), attacker->getId() + 256);
    destroy(*second, attacker);
    EXPECT_FALSE(attacker->isAlive());
    EXPECT_FALSE(secondVictim->isAlive());
    EXPECT_EQ(attacker->getTotalTeamKills(), 2);
    EXPECT_EQ(cameraOf(secondVictim)->getTargetObjectId(), static_cast<int32_t>(attacker->getFreeCamera()->m_id));
}

// A soldier shot dead is logged destroyed once, by the hit that kills him and ahead of the kill's scores; a team
// killer who dies at the limit inside that hit, and a soldier whose player dies otherwise, are finished by the
// death, which logs the body once, credited to its last hitter.
TEST_F(CombatDamageTest, ASoldiersDestructionIsLoggedOnceWithItsKill) {
    struct Case {
        const char* name;
        int32_t attackerTeam;
        bool countsAsTeamKill;
        float teamKillsToKick;
        bool byConsole;  // hit for 30 first, then killed on request
    };
    const std::vector<Case> cases = {
        {"shot by an enemy", 2, true, 0.0f, false},
        {"a team kill", 1, true, 0.0f, false},
        {"friendly fire that is no team kill", 1, false, 0.0f, false},
        {"a team kill at the limit", 1, true, 1.0f, false},
        {"killed on request after an enemy's hit", 2, true, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        m_owner.events.clear();
        game->setRule<&GameRules::nrOfTKToKick>(c.teamKillsToKick);
        ArmouredSeat* attackerBody = nullptr;
        VDPlayer* attacker = seated(c.attackerTeam, &attackerBody);
        attackerBody->setPosition(Vec3(7, 0, 9));
        ArmouredSeat* body = nullptr;
        VDPlayer* victim = seated(1, &body);
        body->setPosition(Vec3(4, 0, 6));
        if (c.byConsole) {
            game->getCombat().damageObject(body, 30.0f, attacker->getId(), attacker->getTeam(), -1, Vec3(), -1, false,
                                           true);
            EXPECT_TRUE(game->killPlayer(victim->getId()));
        } else {
            destroy(*body, attacker, c.countsAsTeamKill);
        }
        EXPECT_TRUE(body->armor->isDestroyed());
        EXPECT_EQ(count(victim, world::SCDeaths), 1);

        const std::string by = std::to_string(attacker->getId());
        const std::string of = std::to_string(victim->getId());
        const std::string bodyLost = "destroyVehicle " + by + " vehicle=soldierSeat vehicle_pos=(4,0,6)";
        std::vector<std::string> expected;
        if (c.byConsole) {
            expected = {"scoreEvent " + of + " score_type=Death weapon=(none)", bodyLost};
        } else if (c.attackerTeam != 1) {
            expected = {bodyLost, "scoreEvent " + by + " score_type=Kill victim_id=" + of + " weapon=(none)",
                        "scoreEvent " + of + " score_type=DeathNoMsg weapon=(none)"};
        } else if (!c.countsAsTeamKill) {
            expected = {bodyLost, "scoreEvent " + of + " score_type=Death weapon=(none)"};
        } else {
            expected = {bodyLost, "scoreEvent " + by + " score_type=TK victim_id=" + of + " weapon=(none)"};
            if (c.teamKillsToKick > 0.0f) {
                // Nobody hit the team killer: its body is nobody's doing.
                expected.push_back("scoreEvent " + by + " score_type=Death weapon=(none)");
                expected.push_back("destroyVehicle -1 vehicle=soldierSeat vehicle_pos=(7,0,9)");
            }
            expected.push_back("scoreEvent " + of + " score_type=Death weapon=(none)");
        }
        std::vector<std::string> seen;
        for (const std::string& line : m_owner.events)
            if (line.rfind("destroyVehicle ", 0) == 0 || line.rfind("scoreEvent ", 0) == 0) seen.push_back(line);
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(attackerBody->armor->isDestroyed(), c.teamKillsToKick > 0.0f);
    }
}

// Damage to a team-mate's vehicle costs the attacker's soldier its share, credited to nobody new; a share of
// 0.01 or less, a hit that allows none, and a hit on an enemy cost nothing.
TEST_F(CombatDamageTest, KickBackHurtsTheAttackerForTeamDamage) {
    struct Case {
        const char* name;
        float kickBack;
        bool allowed;
        int32_t occupantTeam;
        float lost;
    };
    const std::vector<Case> cases = {
        {"team-mate", 0.5f, true, 1, 20.0f},
        {"too small", 0.0002f, true, 1, 0.0f},
        {"not allowed", 0.5f, false, 1, 0.0f},
        {"enemy", 0.5f, true, 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        game->setRule<&GameRules::kickBack>(c.kickBack);
        // The vehicle takes the whole hit, so the share is of 40.
        game->setRule<&GameRules::vehicleFFRatio>(1.0f);
        ArmouredSeat* soldier = nullptr;
        VDPlayer* attacker = seated(1, &soldier);
        ArmouredSeat* vehicle = nullptr;
        seated(c.occupantTeam, &vehicle, false);
        game->getCombat().damageObject(vehicle, 40.0f, attacker->getId(), 1, 3, Vec3(), -1, c.allowed, true);
        EXPECT_FLOAT_EQ(vehicle->armor->getHitPoints(), 60.0f);
        EXPECT_FLOAT_EQ(100.0f - soldier->armor->getHitPoints(), c.lost);
        EXPECT_EQ(soldier->armor->getLastAttacker(), -1);
    }
}

// Damage without an attacker is the doing of the attacker the armour remembers; 2 seconds later it has forgotten.
TEST_F(CombatDamageTest, DamageWithoutAnAttackerCreditsTheRememberedOne) {
    for (const bool forgotten : {false, true}) {
        SCOPED_TRACE(forgotten ? "forgotten" : "remembered");
        restart();
        VDPlayer* attacker = seated(2);
        ArmouredSeat* jeep = nullptr;
        VDPlayer* driver = seated(1, &jeep, false);
        game->getCombat().damageObject(jeep, 10.0f, attacker->getId(), 2, 4, Vec3(), -1, false, true);
        EXPECT_EQ(jeep->armor->getLastAttacker(), attacker->getId());
        if (forgotten) {
            // Without a body it cannot lie upside down, which would need one.
            jeep->armor->setHpLostWhileUpSideDown(0.0f);
            jeep->armor->update(2.1f);
        }
        destroy(*jeep, nullptr);
        EXPECT_FALSE(driver->isAlive());
        EXPECT_EQ(count(attacker, world::SCKills), forgotten ? 0 : 1);
    }
}

// Only a playing round logs a score event, and only the round's open states count it; a weapon that names no
// template is "(none)".
TEST_F(CombatDamageTest, ScoreEventsAreLoggedAndCountedWhilePlaying) {
    world::IObjectTemplate* rifle = world::objectTemplateManager->createTemplateByTypeName("SimpleObject", "rifle");
    ASSERT_NE(rifle, nullptr);
    VDPlayer* player = addPlayer(1);
    VDPlayer* victim = addPlayer(2);
    const std::string by = "scoreEvent " + std::to_string(player->getId());
    game->getCombat().handleScoreEvent(player, world::SEKill, victim, static_cast<int32_t>(rifle->getId()), 5);
    game->getCombat().handleScoreEvent(player, world::SEFlagCapture, nullptr, 9999, -1);
    EXPECT_EQ(logged("scoreEvent"), (std::vector<std::string>{by + " score_type=Kill victim_id=" +
                                                                  std::to_string(victim->getId()) + " weapon=rifle",
                                                              by + " score_type=FlagCapture weapon=(none)"}));
    EXPECT_EQ(count(player, world::SCKills), 1);
    EXPECT_EQ(count(player, world::SCCaptures), 1);

    game->setGameStatus(GameServer::c_statusRoundOver);
    m_owner.events.clear();
    game->getCombat().handleScoreEvent(player, world::SEKill, victim, -1, -1);
    EXPECT_TRUE(logged("scoreEvent").empty());
    EXPECT_EQ(count(player, world::SCKills), 1) << "a closed round counts nothing";
}

// In capture the flag the captures and in team deathmatch the score end the round at the limit, team 1 first;
// conquest and a limit of 0 never end it here.
TEST_F(CombatDamageTest, TheScoreLimitEndsTheRound) {
    struct Case {
        const char* name;
        GamePlayMode mode;
        uint32_t limit;
        world::ScoreCounter counter;
        int32_t before[2];
        int32_t scorerTeam;
        world::ScoreEventType kind;
        uint8_t winner;
    };
    const std::vector<Case> cases = {
        {"third capture", GPM_CTF, 3, world::SCCaptures, {2, 0}, 1, world::SEFlagCapture, 1},
        {"both at the limit", GPM_CTF, 3, world::SCCaptures, {3, 2}, 2, world::SEFlagCapture, 1},
        {"short of it", GPM_CTF, 3, world::SCCaptures, {1, 1}, 2, world::SEFlagCapture, 0},
        {"no limit", GPM_CTF, 0, world::SCCaptures, {50, 50}, 1, world::SEFlagCapture, 0},
        {"deathmatch score", GPM_TDM, 10, world::SCScore, {0, 7}, 2, world::SEKill, 2},
        {"deathmatch captures do not count", GPM_TDM, 10, world::SCCaptures, {50, 50}, 1, world::SEDefence, 0},
        {"conquest", GPM_CQ, 3, world::SCCaptures, {5, 5}, 1, world::SEFlagCapture, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        game->setGamePlayMode(c.mode);
        game->setRule<&GameRules::scoreLimit>(c.limit);
        for (int32_t team : {1, 2}) tickets(team).counters[c.counter] = c.before[team - 1];
        VDPlayer* scorer = addPlayer(c.scorerTeam);
        VDPlayer* victim = addPlayer(3 - c.scorerTeam);
        game->getCombat().handleScoreEvent(scorer, c.kind, victim, -1, -1);
        EXPECT_EQ(game->getGameStatus(), c.winner ? GameServer::c_statusRoundOver : GameServer::c_statusPlaying);
        EXPECT_EQ(world::scoreManager->getWinner(), c.winner);
        if (c.winner) {
            EXPECT_EQ(world::scoreManager->getVictoryType(), 1);
        }
    }
}

// A spawn request is refused to a human outside the playing round, and a player at the team-kill limit is
// refused (and kicked, when it has a connection); everybody else goes on to the spawn itself.
TEST_F(CombatDamageTest, ASpawnRequestChecksTheRoundAndTheTeamKillLimit) {
    struct Case {
        const char* name;
        int32_t status;
        bool bot;
        float limit;
        int32_t teamKills;
        bool reachesSpawn;
    };
    const std::vector<Case> cases = {
        {"human playing", GameServer::c_statusPlaying, false, 3.0f, 0, true},
        {"human in pre-game", GameServer::c_statusPreGame, false, 3.0f, 0, false},
        {"bot in pre-game", GameServer::c_statusPreGame, true, 3.0f, 0, true},
        {"at the limit", GameServer::c_statusPlaying, false, 3.0f, 3, false},
        {"below the limit", GameServer::c_statusPlaying, false, 3.0f, 2, true},
        {"no limit", GameServer::c_statusPlaying, false, 0.0f, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        enableSpawns();
        game->setGameStatus(c.status);
        game->setRule<&GameRules::nrOfTKToKick>(c.limit);
        VDPlayer* player = addWaitingPlayer();
        player->setAi(c.bot);
        player->setTotalTeamKills(c.teamKills);
        EXPECT_EQ(game->performSpawn(player), c.reachesSpawn);
        const auto reached = static_cast<int32_t>(spawnWorld->soldiers->made.size());
        EXPECT_EQ(reached, c.reachesSpawn ? 1 : 0);
    }
    EXPECT_FALSE(game->performSpawn(nullptr));
}

// A simple object that notes the damage its own operation is handed.
class ReactingObject final : public world::SimpleObject {
public:
    using SimpleObject::SimpleObject;
    void addDamage(float amount) override {
        taken.push_back(amount);
        SimpleObject::addDamage(amount);
    }
    std::vector<float> taken;

private:
    ~ReactingObject() override = default;
};

// The damage rules end in the object's own damage operation (where a soldier reacts to its hit and plays its death),
// which puts it on the armour once: damage subtracts, a negative amount repairs.
TEST_F(CombatDamageTest, DamageEndsInTheObjectsOwnDamageOperation) {
    auto* made =
        static_cast<world::IObjectTemplate*>(world::SimpleObjectTemplate::create(world::IID_IObjectTemplate, 0));
    ASSERT_NE(made, nullptr);
    auto* t = dynamic_cast<world::SimpleObjectTemplate*>(made);
    auto* target = new ReactingObject(t);
    auto* armor = new world::Armor(nullptr);
    armor->setMaxHitPoints(100.0f);
    armor->setHitPoints(100.0f);
    target->setComponent(world::IID_IArmor, armor);
    armor->release();

    game->getCombat().damageObject(target, 30.0f, -1, -1, -1, Vec3(), -1, false, true);
    game->getCombat().damageObject(target, -10.0f, -1, -1, -1, Vec3(), -1, false, true);
    EXPECT_EQ(target->taken, (std::vector<float>{30.0f, -10.0f}));
    EXPECT_FLOAT_EQ(armor->getHitPoints(), 80.0f);
    target->destroy();
    made->release();
}

}  // namespace
}  // namespace combatdamagetest
}  // namespace kesk::vd
