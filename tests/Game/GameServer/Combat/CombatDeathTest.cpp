// A player's death in the playing round: its score, its camera at the place of death, its body, its respawn
// countdown with the spawn waves and the team-kill penalty, its team's tickets by mode, and the bots and team
// balance; with the operations that kill a player on request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/World/FreeCamera.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IRootObjectives.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/PlayingRound.h"
#include "support/PhysicsNodeFake.h"

namespace kesk::vd {
namespace combatdeathtest {
namespace {

namespace world = orn2::world;

using orn2::Mat4;
using orn2::Vec3;
using vdtest::ArmouredSeat;

struct RecordingBots final : world::IAIMain {
    RecordingBots() : saved(world::aiMain) { world::aiMain = this; }
    ~RecordingBots() override { world::aiMain = saved; }
    RecordingBots(const RecordingBots&) = delete;
    RecordingBots& operator=(const RecordingBots&) = delete;
    void objectMoved(orn2::IBase*) override {}
    void onBotDied(int32_t id) override { died.push_back(id); }
    void deactivateBot(int32_t id) override { deactivated.push_back(id); }

    world::IAIMain* saved;
    std::vector<int32_t> died;
    std::vector<int32_t> deactivated;
};

struct ObjectiveManager final : world::IRootObjectives {
    ObjectiveManager() { world::rootObjectives = this; }
    ~ObjectiveManager() override { world::rootObjectives = nullptr; }
    ObjectiveManager(const ObjectiveManager&) = delete;
    ObjectiveManager& operator=(const ObjectiveManager&) = delete;
    bool getRootObjectiveProgress(int32_t, float&) override { return false; }
    int32_t getDefenderTeam() override { return defender; }
    bool getAttackerLoseTicketsOnDeath() override { return attackerLoses; }
    bool getDefenderLoseTicketsOnDeath() override { return defenderLoses; }

    int32_t defender = 2;
    bool attackerLoses = false;
    bool defenderLoses = false;
};

class CombatDeathTest : public vdtest::PlayingRound {
protected:
    VDPlayer* addBot(int32_t team) {
        VDPlayer* bot = game->createRemotePlayer("bot", team, m_nextBotId--, Vec3(), Vec3(), true);
        EXPECT_NE(bot, nullptr);
        bot->setAi(true);
        bot->setSpawnGroup(1);
        bot->setAlive(true);
        return bot;
    }
    int32_t m_nextBotId = 250;
};

// The death is scored once, logged and counted, and costs a conquest ticket; a second kill of the dead player
// changes nothing. A death a kill was scored for is scored without a message.
TEST_F(CombatDeathTest, ADeathIsScoredOnceAndADeadPlayerStaysAsItIs) {
    game->setGamePlayMode(GPM_CQ);
    tickets(1).setTickets(10);
    VDPlayer* player = seated(1);
    const std::string id = std::to_string(player->getId());
    EXPECT_TRUE(game->killPlayer(player->getId()));
    EXPECT_FALSE(player->isAlive());
    EXPECT_EQ(logged("scoreEvent"), std::vector<std::string>{"scoreEvent " + id + " score_type=Death weapon=(none)"});
    EXPECT_EQ(count(player, world::SCDeaths), 1);
    EXPECT_EQ(tickets(1).tickets, 9);

    player->setRespawnCountdown(1.5f);
    EXPECT_TRUE(game->killPlayer(player->getId())) << "the player exists, dead or not";
    EXPECT_EQ(logged("scoreEvent").size(), 1u);
    EXPECT_EQ(count(player, world::SCDeaths), 1);
    EXPECT_EQ(tickets(1).tickets, 9);
    EXPECT_FLOAT_EQ(player->getRespawnCountdown(), 1.5f);
    EXPECT_FALSE(game->killPlayer(99));

    m_owner.events.clear();
    VDPlayer* attacker = seated(2);
    ArmouredSeat* seat = nullptr;
    VDPlayer* victim = seated(1, &seat);
    destroy(*seat, attacker);
    EXPECT_FALSE(victim->isAlive());
    EXPECT_EQ(logged("scoreEvent").back(),
              "scoreEvent " + std::to_string(victim->getId()) + " score_type=DeathNoMsg weapon=(none)");
    EXPECT_EQ(count(victim, world::SCDeaths), 1);
}

// A vehicle slower than 0.05 leaves the camera at its own transform; a faster one has the camera look along its
// motion from a quarter of it behind. Either way the player leaves the vehicle and sits in its switched-on camera.
TEST_F(CombatDeathTest, TheDeathCameraLooksAlongTheMotionOfAMovingVehicle) {
    struct Case {
        const char* name;
        Vec3 velocity;
        bool moving;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"still", Vec3(0, 0, 0), false},
        {"just under the speed", Vec3(0.03f, 0, 0.03f), false},
        {"a speed that is no number", Vec3(nan, 0, 0), false},
        {"driving along z", Vec3(0, 0, 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        std::vector<std::string> messages;
        VDPlayer* player = addPlayer(1);
        ArmouredSeat& jeep = addSeat("jeep", 100.0f, false, &messages);
        // Turned a quarter, so its own transform is not the look along z.
        Mat4 placed = Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0));
        placed.m[3][0] = 10.0f;
        placed.m[3][1] = 2.0f;
        placed.m[3][2] = 10.0f;
        jeep.setTransform(placed);
        testsupport::PhysicsNodeFake node;
        node.velocity = c.velocity;
        jeep.m_physicsNode = &node;
        player->setVehicle(&jeep, 0);
        player->setAlive(true);
        jeep.occupant = player;
        messages.clear();

        game->killPlayer(player->getId());
        jeep.m_physicsNode = nullptr;
        world::IObject* camera = player->getFreeCamera();
        const Mat4& view = camera->getTransform();
        if (c.moving) {
            EXPECT_FLOAT_EQ(view.m[3][0], 10.0f);
            EXPECT_FLOAT_EQ(view.m[3][1], 2.0f);
            EXPECT_FLOAT_EQ(view.m[3][2], 7.5f);
            EXPECT_FLOAT_EQ(view.m[2][2], 1.0f) << "looking along the motion";
            EXPECT_FLOAT_EQ(view.m[0][0], 1.0f);
        } else {
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 3; ++col) EXPECT_FLOAT_EQ(view.m[row][col], placed.m[row][col]);
        }
        EXPECT_EQ(player->getVehicle(), camera);
        EXPECT_EQ(player->getDefaultVehicle(), camera);
        EXPECT_EQ(cameraOf(player)->getDeathTime(), 0.0f) << "the death view starts at the vehicle";
        // Told of the death first (with no player), then of the player leaving it for the camera.
        EXPECT_EQ(messages,
                  (std::vector<std::string>{"jeep 5 0", "jeep 3 0", "jeep 5 " + std::to_string(player->getId()),
                                            "jeep 3 " + std::to_string(player->getId())}));
    }
}

// The soldier a player was is finished off while the round goes on; a vehicle of its own, or a round that is
// over, is left as it is.
TEST_F(CombatDeathTest, TheBodyOfADeadSoldierIsDestroyed) {
    struct Case {
        const char* name;
        bool soldier;
        int32_t status;
        bool destroyed;
    };
    const std::vector<Case> cases = {
        {"soldier", true, GameServer::c_statusPlaying, true},
        {"soldier, round over", true, GameServer::c_statusRoundOver, false},
        {"own vehicle", false, GameServer::c_statusPlaying, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ArmouredSeat* body = nullptr;
        VDPlayer* player = seated(1, &body, c.soldier, 500.0f);
        game->setGameStatus(c.status);
        game->killPlayer(player->getId());
        EXPECT_EQ(body->armor->isDestroyed(), c.destroyed);
        EXPECT_EQ(count(player, world::SCDeaths), c.status == GameServer::c_statusPlaying ? 1 : 0);
    }
}

// Without waves the countdown is the spawn delay; with waves it runs to the next window, plus whole waves for the
// team kills since the last death; either way between 0 and 127. Only the waves' penalty starts the count again.
TEST_F(CombatDeathTest, TheRespawnCountdownFollowsTheDelayOrTheWavesWithTheTeamKillPenalty) {
    struct Case {
        const char* name;
        bool waves;
        float delay;
        float waveTime;      // W, which also opens the first window of that length, L
        float gapWhileOpen;  // X while the round plays on, which R becomes as the window closes
        float played;        // seconds of the round before the death
        float gap;           // X at the death
        float penalty;
        int32_t teamKills;
        float countdown;
    };
    const std::vector<Case> cases = {
        {"no waves", false, 3.0f, 20.0f, 10.0f, 0.0f, 5.0f, 0.4f, 2, 3.0f},
        {"no waves, long delay", false, 200.0f, 20.0f, 10.0f, 0.0f, 5.0f, 0.4f, 0, 127.0f},
        {"no waves, negative delay", false, -4.0f, 20.0f, 10.0f, 0.0f, 5.0f, 0.4f, 0, 0.0f},
        // R 10, W 20, X 5, L 20: 10 + 20 + 5, and one wave of 25 for two team kills at 0.4.
        {"waves, two team kills", true, 3.0f, 20.0f, 10.0f, 20.5f, 5.0f, 0.4f, 2, 60.0f},
        {"waves, none", true, 3.0f, 20.0f, 10.0f, 20.5f, 5.0f, 0.4f, 0, 35.0f},
        // 5 x 0.2 is one wave, not two.
        {"waves, a whole penalty", true, 3.0f, 20.0f, 10.0f, 20.5f, 5.0f, 0.2f, 5, 60.0f},
        // 8 s into the open window: R 0 and L 12 left of it, then the gap.
        {"waves, inside the open window", true, 3.0f, 20.0f, 10.0f, 8.0f, 5.0f, 0.4f, 0, 17.0f},
        // The window is shorter than the wait: the wait alone.
        {"waves, longer wait than window", true, 3.0f, 5.0f, 30.0f, 5.5f, 30.0f, 1.0f, 0, 30.0f},
        {"waves, too long", true, 3.0f, 20.0f, 10.0f, 20.5f, 5.0f, 1.0f, 4, 127.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        game->setRule<&GameRules::spawnWaves>(c.waves);
        game->setRule<&GameRules::spawnDelay>(c.delay);
        game->setRule<&GameRules::spawnWaveTime>(c.waveTime);
        game->setRule<&GameRules::timeToNextWave>(c.gapWhileOpen);
        game->setRule<&GameRules::spawnDelayPenaltyForTK>(c.penalty);
        if (c.played > 0.0f) game->updatePlayerUpkeep(c.played);
        game->setRule<&GameRules::timeToNextWave>(c.gap);
        VDPlayer* player = seated(1);
        player->setTeamKillsSinceDeath(c.teamKills);
        game->killPlayer(player->getId());
        EXPECT_FLOAT_EQ(player->getRespawnCountdown(), c.countdown);
        EXPECT_EQ(player->getTeamKillsSinceDeath(), c.waves ? 0 : c.teamKills);
    }
}

// With waves, the victims of a team killer who dies keep its id but no longer count among its team kills since
// death: forgiving one afterwards lowers only the killer's total. Other killers' victims and unmarked players keep
// their markers, even when the dying killer's id is 255, the low byte of "no marker".
TEST_F(CombatDeathTest, ADyingTeamKillerLeavesItsVictimsMarkersOnlyItsId) {
    game->setRule<&GameRules::spawnWaves>(true);
    VDPlayer* killer = seated(1);
    VDPlayer* other = seated(1);
    ArmouredSeat* firstSeat = nullptr;
    ArmouredSeat* secondSeat = nullptr;
    ArmouredSeat* otherSeat = nullptr;
    VDPlayer* first = seated(1, &firstSeat);
    VDPlayer* second = seated(1, &secondSeat);
    VDPlayer* otherVictim = seated(1, &otherSeat);
    for (ArmouredSeat* seat : {firstSeat, secondSeat}) destroy(*seat, killer);
    destroy(*otherSeat, other);
    ASSERT_EQ(killer->getTeamKillsSinceDeath(), 2);
    ASSERT_EQ(first->getTeamKillPunishMarker(), killer->getId() + VDPlayer::c_markCountedSinceDeath);

    game->killPlayer(killer->getId());
    EXPECT_EQ(first->getTeamKillPunishMarker(), killer->getId());
    EXPECT_EQ(second->getTeamKillPunishMarker(), killer->getId());
    EXPECT_EQ(otherVictim->getTeamKillPunishMarker(), other->getId() + VDPlayer::c_markCountedSinceDeath);
    EXPECT_EQ(killer->getTeamKillsSinceDeath(), 0);

    // Back in play, one more team kill that counts since this life began.
    ArmouredSeat* thirdSeat = nullptr;
    VDPlayer* third = seated(1, &thirdSeat);
    killer->setAlive(true);
    destroy(*thirdSeat, killer);
    ASSERT_EQ(third->getTeamKillPunishMarker(), killer->getId() + VDPlayer::c_markCountedSinceDeath);
    ASSERT_EQ(killer->getTotalTeamKills(), 3);
    game->getCombat().forgiveTeamKill(first->getId());
    EXPECT_EQ(killer->getTotalTeamKills(), 2);
    EXPECT_EQ(killer->getTeamKillsSinceDeath(), 1) << "the kill of the earlier life no longer counts here";
    game->getCombat().forgiveTeamKill(third->getId());
    EXPECT_EQ(killer->getTotalTeamKills(), 1);
    EXPECT_EQ(killer->getTeamKillsSinceDeath(), 0);

    VDPlayer* unmarked = addPlayer(1);
    VDPlayer* last = game->createRemotePlayer("last", 1, 255, Vec3(), Vec3(), false);
    ASSERT_NE(last, nullptr);
    last->setAlive(true);
    game->killPlayer(255);
    EXPECT_EQ(unmarked->getTeamKillPunishMarker(), -1);
}

// Conquest and cooperative rounds take one ticket a death, but a single-player game's human costs the tickets per
// death, never leaving fewer than none; the objective mode takes the tickets per death from the unscaled count
// of a side whose deaths cost tickets; the other modes and a round that is over take none.
TEST_F(CombatDeathTest, ADeathCostsItsTeamTicketsByMode) {
    struct Case {
        const char* name;
        GamePlayMode mode;
        bool singlePlayer;
        bool bot;
        int32_t team;
        int32_t status;
        int32_t left;
    };
    const std::vector<Case> cases = {
        {"conquest, dedicated, human", GPM_CQ, false, false, 1, GameServer::c_statusPlaying, 9},
        {"conquest, dedicated, bot", GPM_CQ, false, true, 2, GameServer::c_statusPlaying, 9},
        {"conquest, single player, human", GPM_CQ, true, false, 1, GameServer::c_statusPlaying, 7},
        {"conquest, single player, bot", GPM_CQ, true, true, 1, GameServer::c_statusPlaying, 9},
        {"cooperative, single player, human", GPM_COOP, true, false, 2, GameServer::c_statusPlaying, 7},
        {"conquest, pre-game", GPM_CQ, false, false, 1, GameServer::c_statusPreGame, 9},
        {"conquest, round over", GPM_CQ, false, false, 1, GameServer::c_statusRoundOver, 10},
        {"conquest, restarting", GPM_CQ, false, false, 1, GameServer::c_statusRestarting, 10},
        {"capture the flag", GPM_CTF, false, false, 1, GameServer::c_statusPlaying, 10},
        {"team deathmatch", GPM_TDM, false, false, 2, GameServer::c_statusPlaying, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        game->setGamePlayMode(c.mode);
        game->setRule<&GameRules::ticketsLostPerDeath>(3);
        m_owner.singlePlayer = c.singlePlayer;
        for (int32_t team : {1, 2}) tickets(team).setTickets(10);
        VDPlayer* player = seated(c.team);
        player->setAi(c.bot);
        game->setGameStatus(c.status);
        game->killPlayer(player->getId());
        EXPECT_EQ(tickets(c.team).tickets, c.left);
        EXPECT_EQ(tickets(3 - c.team).tickets, 10);
    }

    restart();
    game->setGamePlayMode(GPM_CQ);
    game->setRule<&GameRules::ticketsLostPerDeath>(3);
    m_owner.singlePlayer = true;
    tickets(1).setTickets(2);
    game->killPlayer(seated(1)->getId());
    EXPECT_EQ(tickets(1).tickets, 0);
    m_owner.singlePlayer = false;

    struct ObjectiveCase {
        const char* name;
        int32_t defender;
        bool attackerLoses;
        bool defenderLoses;
        int32_t team;
        int32_t left;
    };
    const std::vector<ObjectiveCase> objectiveCases = {
        {"attacker, attackers lose", 2, true, false, 1, 7},    {"attacker, only defenders lose", 2, false, true, 1, 10},
        {"defender, defenders lose", 2, false, true, 2, 7},    {"defender, only attackers lose", 2, true, false, 2, 10},
        {"no defender: team 2 attacks", 0, true, false, 2, 7}, {"no defender: nobody defends", 0, false, true, 2, 10},
    };
    for (const ObjectiveCase& c : objectiveCases) {
        SCOPED_TRACE(c.name);
        restart();
        ObjectiveManager objectives;
        objectives.defender = c.defender;
        objectives.attackerLoses = c.attackerLoses;
        objectives.defenderLoses = c.defenderLoses;
        game->setGamePlayMode(GPM_OBJECTIVEMODE);
        game->setRule<&GameRules::ticketsLostPerDeath>(3);
        for (int32_t team : {1, 2}) {
            game->getCombat().setObjectiveTickets(team, 10);
            tickets(team).setTickets(100);
        }
        game->killPlayer(seated(c.team)->getId());
        EXPECT_EQ(game->getCombat().getObjectiveTickets(c.team), c.left);
        EXPECT_EQ(game->getCombat().getObjectiveTickets(3 - c.team), 10);
        EXPECT_EQ(tickets(c.team).tickets, 100) << "the shown count waits for the next tick";
    }
    restart();
    game->setGamePlayMode(GPM_OBJECTIVEMODE);
    game->getCombat().setObjectiveTickets(1, 10);
    game->killPlayer(seated(1)->getId());
    EXPECT_EQ(game->getCombat().getObjectiveTickets(1), 10) << "without an objective manager no side loses";
}

// On an AI level a dying bot is reported; one of a team the next player would not join, while the server holds
// more players than its maximum and the bots already queued, is deactivated and queued, and goes at the end of a
// frame once it is dead.
TEST_F(CombatDeathTest, ABotOfATeamTooBigIsQueuedForRemoval) {
    struct Case {
        const char* name;
        int32_t maxPlayers;
        int32_t dyingTeam;
        int32_t status;
        bool queued;
    };
    const std::vector<Case> cases = {
        {"over the maximum, bigger team", 3, 1, GameServer::c_statusPlaying, true},
        {"at the maximum", 4, 1, GameServer::c_statusPlaying, false},
        {"over the maximum, the team the next would join", 3, 2, GameServer::c_statusPlaying, false},
        {"over the maximum, round over", 3, 1, GameServer::c_statusRoundOver, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        RecordingBots bots;
        game->setAiLevel(true);
        VDPlayer* team1[3] = {addBot(1), addBot(1), addBot(1)};
        VDPlayer* team2 = addBot(2);
        game->setMaxNrOfPlayers(c.maxPlayers);
        game->setGameStatus(c.status);
        VDPlayer* dying = c.dyingTeam == 1 ? team1[0] : team2;
        const int32_t id = dying->getId();
        game->killPlayer(id);
        EXPECT_EQ(bots.died, std::vector<int32_t>{id});
        EXPECT_EQ(bots.deactivated, c.queued ? std::vector<int32_t>{id} : std::vector<int32_t>{});
        EXPECT_EQ(game->getBotRemovalQueue(), c.queued ? std::vector<int32_t>{id} : std::vector<int32_t>{});
        EXPECT_EQ(dying->getSpawnGroup(), c.queued ? 0 : 1);
        if (!c.queued) continue;

        // The queued bot counts: the next dying bot of the bigger team stays.
        game->killPlayer(team1[1]->getId());
        EXPECT_EQ(game->getBotRemovalQueue().size(), 1u);
        game->update(0, 1.0f / 30.0f);
        EXPECT_EQ(world::playerManager->getPlayer(id), nullptr);
        EXPECT_TRUE(game->getBotRemovalQueue().empty());
        EXPECT_EQ(game->getPlayerCount(), 3);
    }

    restart();
    RecordingBots bots;
    game->setAiLevel(true);
    addBot(1);
    addBot(1);
    VDPlayer* back = addBot(1);
    addBot(2);
    game->setMaxNrOfPlayers(3);
    game->killPlayer(back->getId());
    ASSERT_EQ(game->getBotRemovalQueue().size(), 1u);
    back->setAlive(true);
    game->update(0, 1.0f / 30.0f);
    EXPECT_EQ(world::playerManager->getPlayer(back->getId()), back) << "alive again, it waits";
    EXPECT_EQ(game->getBotRemovalQueue().size(), 1u);
}

// With autobalance a dying human moves to the team the next player would join once the teams differ by more
// than one; the move does not kill it again.
TEST_F(CombatDeathTest, AutobalanceMovesADyingHumanOfTheBiggerTeam) {
    struct Case {
        const char* name;
        bool autoBalance;
        int32_t team1;
        int32_t team2;
        int32_t dyingTeam;
        int32_t teamAfter;
    };
    const std::vector<Case> cases = {
        {"5 against 3", true, 5, 3, 1, 2},
        {"5 against 4", true, 5, 4, 1, 1},
        {"3 against 5, the smaller team", true, 3, 5, 1, 1},
        {"5 against 3, autobalance off", false, 5, 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        game->setRule<&GameRules::autoBalanceTeam>(c.autoBalance);
        VDPlayer* dying = seated(c.dyingTeam);
        for (int32_t i = 1; i < (c.dyingTeam == 1 ? c.team1 : c.team2); ++i) addPlayer(c.dyingTeam);
        for (int32_t i = 0; i < (c.dyingTeam == 1 ? c.team2 : c.team1); ++i) addPlayer(3 - c.dyingTeam);
        game->killPlayer(dying->getId());
        EXPECT_EQ(dying->getTeam(), c.teamAfter);
        EXPECT_FALSE(dying->isAlive());
        EXPECT_EQ(count(dying, world::SCDeaths), 1);
    }
}

// A suicide while playing counts as a team kill, told to nobody, then the death; anywhere else, or of a dead
// player or of the machine's own player when it has none, it does nothing.
TEST_F(CombatDeathTest, ASuicideCountsAsATeamKillWhilePlaying) {
    VDPlayer* player = seated(1);
    const std::string id = std::to_string(player->getId());
    game->suicide(player->getId());
    EXPECT_FALSE(player->isAlive());
    EXPECT_EQ(count(player, world::SCTKs), 1);
    EXPECT_EQ(count(player, world::SCDeaths), 1);
    EXPECT_EQ(logged("scoreEvent"), std::vector<std::string>{"scoreEvent " + id + " score_type=Death weapon=(none)"});
    game->suicide(player->getId());
    EXPECT_EQ(count(player, world::SCTKs), 1);

    VDPlayer* waiting = seated(1);
    game->setGameStatus(GameServer::c_statusPreGame);
    game->suicide(waiting->getId());
    EXPECT_TRUE(waiting->isAlive());
    game->setGameStatus(GameServer::c_statusPlaying);
    game->suicide(-1);
    EXPECT_TRUE(waiting->isAlive());
}

}  // namespace
}  // namespace combatdeathtest
}  // namespace kesk::vd
