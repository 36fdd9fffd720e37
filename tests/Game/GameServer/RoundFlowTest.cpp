// The round flow of a game server without a network: pre-game, playing, round over, and the restart of the same
// map or the change of map that follows, over real player, object, template and score managers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIMain.h"
#include "Engine/Core/ClassManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/FreeCamera.h"
#include "Engine/World/IAIMain.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPortalManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayerWorld.h"
#include "Game/GameServer/RoundOwner.h"
#include "Game/GameServer/RoundWorld.h"
#include "Game/Players/VDPlayer.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"

namespace kesk::vd {
namespace roundflowtest {
namespace {

using orn2::Vec3;
using orn2::world::TeamScore;

constexpr float c_tick = 1.0f / 30.0f;

class RoundFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_round = std::make_unique<vdtest::RoundWorld>(m_owner);
        m_game = m_round->game;
        m_world = m_round->world.get();
        m_scores = m_round->scores;
    }
    void TearDown() override {
        m_game = nullptr;
        m_round.reset();
    }

    void ticks(int32_t count) { m_round->ticks(count, c_tick); }
    bool tickUntil(int32_t status, int32_t count) { return m_round->tickUntil(status, count, c_tick); }
    VDPlayer* human(int32_t id, int32_t team, bool joined = true) {
        VDPlayer* player = m_game->createRemotePlayer("human" + std::to_string(id), team, id, Vec3(), Vec3(), false);
        if (player && joined) player->setJoined(true);
        return player;
    }
    VDPlayer* bot(const std::string& name, int32_t team) {
        const int32_t id = m_game->createUnspawnedAIPlayer(name, team);
        return toVDPlayer(orn2::world::playerManager->getPlayer(id));
    }
    TeamScore& team(int32_t number) { return m_scores->getTeamScore(number); }

    vdtest::RoundOwner m_owner;
    std::unique_ptr<vdtest::RoundWorld> m_round;
    vdtest::PlayerWorld* m_world = nullptr;
    orn2::world::IScoreManager* m_scores = nullptr;
    // Bots are players of the AI.
    ai::AIMain m_ai;
    orn2::RefPtr<GameServer> m_game;
};

// The countdown runs down by the ticks and is held at 0, so the round starts on the tick that reaches it; until
// then every player waits as long as the countdown.
TEST_F(RoundFlowTest, PreGameCountsDownToPlaying) {
    struct Case {
        float delay;
        int32_t ticksToPlaying;
    };
    for (const Case c : {Case{0.0f, 1}, Case{0.02f, 1}, Case{0.05f, 2}, Case{0.52f, 16}}) {
        m_game->setRule<&GameRules::delayBeforeStartingGame>(c.delay);
        m_game->setGameStatus(3);
        VDPlayer* waiting = human(1, 1);
        ticks(c.ticksToPlaying - 1);
        EXPECT_EQ(m_game->getGameStatus(), 3) << c.delay;
        if (c.ticksToPlaying > 1) {
            EXPECT_FLOAT_EQ(waiting->getRespawnCountdown(), m_game->getRules().delayBeforeStartingGame);
        }
        ticks(1);
        EXPECT_EQ(m_game->getGameStatus(), 1) << c.delay;
        EXPECT_EQ(waiting->getRespawnCountdown(), 0.0f);
        m_game->destroyPlayer(waiting);
    }
    EXPECT_EQ(m_owner.rounds, std::vector<std::string>{"begin"}) << "a round begins once, at its first tick";
}

// The round's first tick deals the starting tickets; in the objective mode the ticket rules' own store takes them
// as dealt.
TEST_F(RoundFlowTest, TheRoundStartDealsTheTicketsAndFillsTheObjectiveStore) {
    struct Case {
        GamePlayMode mode;
        int32_t stored1;
        int32_t stored2;
    };
    for (const Case c : {Case{GPM_CQ, 0, 0}, Case{GPM_OBJECTIVEMODE, 50, 40}}) {
        m_game->setGamePlayMode(c.mode);
        m_game->setMaxNrOfPlayers(16);
        m_game->setNumberOfTickets(1, 100);
        m_game->setNumberOfTickets(2, 80);
        m_game->setRule<&GameRules::ticketRatio>(2.0f);
        m_game->setRule<&GameRules::objectiveTicketFactor>(0.5f);
        m_game->getCombat().setObjectiveTickets(1, 0);
        m_game->getCombat().setObjectiveTickets(2, 0);
        m_game->setRule<&GameRules::delayBeforeStartingGame>(10.0f);
        m_game->getRoundFlow().restartMap();
        ticks(1);
        const int32_t expected1 = c.mode == GPM_OBJECTIVEMODE ? 50 : 200;
        EXPECT_EQ(team(1).tickets, expected1) << c.mode;
        EXPECT_EQ(m_game->getCombat().getObjectiveTickets(1), c.stored1) << c.mode;
        EXPECT_EQ(m_game->getCombat().getObjectiveTickets(2), c.stored2) << c.mode;
    }
}

// Conquest tickets run out: the winner and how clearly are known when the round closes in the event log, and the
// round's first playing tick wrote its tickets.
TEST_F(RoundFlowTest, TicketsEndTheRoundWithWinnerAndTypeBeforeTheStatus) {
    m_game->setGamePlayMode(GPM_CQ);
    m_game->setNumberOfTickets(1, 100);
    m_game->setNumberOfTickets(2, 80);
    ASSERT_TRUE(tickUntil(1, 2));
    EXPECT_EQ(team(1).tickets, 100);
    EXPECT_EQ(team(2).tickets, 80);
    ticks(30);
    EXPECT_EQ(m_game->getGameStatus(), 1) << "tickets on both sides";
    team(1).setTickets(0);
    ticks(1);
    EXPECT_EQ(m_game->getGameStatus(), 2);
    EXPECT_EQ(m_owner.rounds, (std::vector<std::string>{"begin", "close winner 2 type 3"}));
    EXPECT_EQ(m_owner.events, std::vector<std::string>{"roundInit -1 tickets_team1=100 tickets_team2=80"});
    EXPECT_EQ(m_game->getRoundFlow().getRoundTickCount(), 31u) << "the clock stands outside play";
    ticks(5);
    EXPECT_EQ(m_game->getRoundFlow().getRoundTickCount(), 31u);
}

// The time limit ends a round on the first tick past it, and the first decision of a round is the one kept.
TEST_F(RoundFlowTest, TheTimeLimitEndsTheRoundOnTheTickPastIt) {
    m_game->setGamePlayMode(GPM_CTF);
    m_game->setTimeLimit(2);
    ASSERT_TRUE(tickUntil(1, 1));
    ticks(60);
    EXPECT_EQ(m_game->getGameStatus(), 1) << "at 2.0 s the limit is not past";
    team(1).counters[orn2::world::SCScore] = 11;
    team(2).counters[orn2::world::SCScore] = 10;
    ticks(1);
    EXPECT_EQ(m_game->getGameStatus(), 2);
    EXPECT_EQ(m_scores->getWinner(), 1);
    m_scores->setWinner(2);
    EXPECT_EQ(m_scores->getWinner(), 1) << "a closed round keeps its winner";
    EXPECT_EQ(m_owner.rounds.back(), "close winner 1 type 1");
}

// After the countdown of round over, the rounds left decide between the same map again and the next map.
TEST_F(RoundFlowTest, RoundsLeftDecideRestartOrChange) {
    struct Case {
        int32_t rounds;
        bool runNextLevel;
        std::vector<std::string> outcomes;
    };
    const Case cases[] = {
        {3, false, {"restart", "restart", "change"}},
        {1, false, {"change"}},
        {0, false, {"change"}},
        {-1, false, {"restart", "change"}},
        {3, true, {"change"}},
    };
    // A restarted round waits in pre-game, so the restart shows.
    m_game->setRule<&GameRules::delayBeforeStartingGame>(5.0f);
    for (const Case& c : cases) {
        m_game->getRoundFlow().restartMap();
        m_game->setRule<&GameRules::nrOfRounds>(c.rounds);
        m_owner.restarts.clear();
        std::vector<std::string> outcomes;
        while (outcomes.size() < c.outcomes.size() + 1 && m_owner.restarts.empty()) {
            if (c.runNextLevel)
                m_game->getRoundFlow().runNextLevel();
            else
                m_game->setGameStatus(2);
            // Ten seconds of round over change nothing yet; the tick after the countdown goes does.
            ticks(300);
            ASSERT_EQ(m_game->getGameStatus(), 2) << c.rounds;
            ASSERT_TRUE(m_owner.restarts.empty());
            ticks(2);
            outcomes.push_back(m_owner.restarts.empty() ? "restart" : "change");
            if (outcomes.back() == "restart") {
                EXPECT_EQ(m_game->getGameStatus(), 3);
            }
        }
        EXPECT_EQ(outcomes, c.outcomes) << c.rounds;
    }
}

// The map change saves the settings and restarts the server with the password the round's end made.
TEST_F(RoundFlowTest, TheLastRoundRestartsTheServerWithTheReconnectOptions) {
    m_game->setRule<&GameRules::nrOfRounds>(1);
    m_game->setReconnectPassword("old");
    m_game->setGameStatus(2);
    ticks(1);
    const std::string password = m_game->getReconnectPassword();
    EXPECT_EQ(password.size(), 4u);
    EXPECT_NE(password, "old");
    EXPECT_EQ(m_game->getHostSettings().getReconnectSlots(), 0) << "no connection at the round's end";
    ticks(299);
    EXPECT_TRUE(m_owner.restarts.empty()) << "the countdown runs";
    for (int32_t i = 0; i < 3 && m_owner.restarts.empty(); ++i) ticks(1);
    EXPECT_EQ(m_owner.restarts, std::vector<std::string>{"+reconnectPassword " + password + " +reconnectSlots 0"});
    EXPECT_EQ(m_owner.rounds.back(), "settings");
}

// A level change asked for after a round closed as one of several still gives the clients a way back: a fresh
// password goes with the restart.
TEST_F(RoundFlowTest, ANextLevelAskedForInTheCountdownMakesThePassword) {
    m_game->setRule<&GameRules::nrOfRounds>(3);
    m_game->setReconnectPassword("");
    m_game->setGameStatus(2);
    ticks(1);
    ASSERT_EQ(m_game->getReconnectPassword(), "") << "rounds to come";
    m_game->getRoundFlow().runNextLevel();
    const std::string password = m_game->getReconnectPassword();
    EXPECT_EQ(password.size(), 4u);
    for (int32_t i = 0; i < 400 && m_owner.restarts.empty(); ++i) ticks(1);
    EXPECT_EQ(m_owner.restarts, std::vector<std::string>{"+reconnectPassword " + password + " +reconnectSlots 0"});
}

// A round end with rounds to come keeps the password; a single-player game waits in round over.
TEST_F(RoundFlowTest, OnlyAMapChangeMakesAPasswordAndOnlyAServerRestarts) {
    m_game->setRule<&GameRules::nrOfRounds>(3);
    m_game->setReconnectPassword("kept");
    m_game->setGameStatus(2);
    ticks(1);
    EXPECT_EQ(m_game->getReconnectPassword(), "kept");

    m_owner.singlePlayer = true;
    m_game->setRule<&GameRules::nrOfRounds>(1);
    ticks(1000);
    EXPECT_EQ(m_game->getGameStatus(), 2);
    EXPECT_TRUE(m_owner.restarts.empty());
}

// The minimum of players restarts a round under way once; reached in pre-game it only lets the round run.
TEST_F(RoundFlowTest, TheMinimumOfPlayersRestartsARoundUnderWayOnce) {
    m_game->setMinNrOfPlayers(2);
    human(1, 1);
    bot("bot", 2);
    human(2, 2, false);
    ASSERT_TRUE(tickUntil(1, 1));
    ticks(10);
    EXPECT_FALSE(m_game->isEnoughPlayers()) << "a bot and a client still loading do not count";
    toVDPlayer(orn2::world::playerManager->getPlayer(2))->setJoined(true);
    ticks(1);
    EXPECT_TRUE(m_game->isEnoughPlayers());
    EXPECT_EQ(m_game->getGameStatus(), 3);
    human(3, 1);
    ticks(20);
    EXPECT_EQ(m_game->getGameStatus(), 1);
    int32_t restarts = 0;
    for (const std::string& event : m_owner.events) restarts += event.rfind("restartMap", 0) == 0;
    EXPECT_EQ(restarts, 1);
}

TEST_F(RoundFlowTest, TheMinimumReachedInPreGameOnlyLetsTheRoundRun) {
    m_game->setMinNrOfPlayers(1);
    m_game->setRule<&GameRules::delayBeforeStartingGame>(1.0f);
    human(1, 1);
    ticks(1);
    EXPECT_TRUE(m_game->isEnoughPlayers());
    EXPECT_EQ(m_game->getGameStatus(), 3);
    EXPECT_TRUE(tickUntil(1, 30));
    ticks(1);
    EXPECT_EQ(m_owner.events, std::vector<std::string>{"roundInit -1 tickets_team1=0 tickets_team2=0"});
}

// A restart starts the same tickets every time, writes them to the event log, empties the players' round
// statistics, takes the objects of the round away and begins a new round in the event log.
TEST_F(RoundFlowTest, RestartMapStartsTheSameRoundAgain) {
    m_game->setGamePlayMode(GPM_CQ);
    m_game->setNumberOfTickets(1, 100);
    m_game->setNumberOfTickets(2, 80);
    orn2::world::IObjectTemplate* crate = m_world->templates->createTemplateByTypeName("SimpleObject", "crate");
    ASSERT_NE(crate, nullptr);
    crate->setFlags(orn2::world::removeAtRestart, 0);
    auto countCrates = [&] {
        int32_t count = 0;
        for (const auto& [id, object] : m_world->objects->getAllObjects()) count += object->m_template == crate;
        return count;
    };
    crate->createObject();
    ASSERT_EQ(countCrates(), 1);
    VDPlayer* player = human(1, 1);
    player->getRoundStats()[orn2::world::SCKills] = 4;
    player->countBulletFired(7);
    ASSERT_TRUE(tickUntil(1, 2));
    team(1).setTickets(3);

    for (int32_t restart = 0; restart < 2; ++restart) {
        m_game->getRoundFlow().restartMap();
        EXPECT_EQ(team(1).tickets, 100);
        EXPECT_EQ(team(2).tickets, 80);
        EXPECT_EQ(m_scores->getVictoryType(), orn2::world::c_victoryTypeUndecided);
        EXPECT_EQ(m_game->getGameStatus(), 3);
        EXPECT_EQ(m_game->getRoundFlow().getRoundTickCount(), 0u);
        EXPECT_EQ(m_owner.events.back(), "restartMap -1 tickets_team1=100 tickets_team2=80");
    }
    EXPECT_EQ(countCrates(), 0);
    EXPECT_EQ(player->getRoundStats()[orn2::world::SCKills], 0);
    EXPECT_TRUE(player->getBulletsFired().empty());
    ASSERT_TRUE(tickUntil(1, 2));
    EXPECT_EQ(m_owner.rounds, (std::vector<std::string>{"begin", "begin"}));
    EXPECT_EQ(m_game->getRoundFlow().getRoundsLeft(), 0) << "a restart by itself leaves the rounds left";
}

// Every human, alive or not, looks from its team's camera position; a bot that was alive dies and what it is left
// in stands at the origin.
TEST_F(RoundFlowTest, ClearRoundPutsEverybodyOutOfPlay) {
    VDPlayer* alive = human(1, 1);
    VDPlayer* dead = human(2, 2);
    VDPlayer* robot = bot("robot", 2);
    ASSERT_TRUE(alive && dead && robot);
    alive->setAlive(true);
    robot->setAlive(true);
    robot->getVehicle()->setPosition(Vec3(5.0f, 6.0f, 7.0f));
    for (VDPlayer* player : {alive, dead})
        if (auto* camera = dynamic_cast<orn2::world::FreeCamera*>(player->getFreeCamera()))
            camera->setActive(false, nullptr);
    m_game->getRoundFlow().clearRound();
    for (VDPlayer* player : {alive, dead}) {
        auto* camera = dynamic_cast<orn2::world::FreeCamera*>(player->getFreeCamera());
        ASSERT_NE(camera, nullptr);
        EXPECT_FALSE(player->isAlive());
        EXPECT_TRUE(camera->isActive());
        const Vec3 at = camera->getTransform().row(3);
        EXPECT_EQ(at.x, float(player->getTeam()));
        EXPECT_EQ(at.y, 100.0f);
    }
    EXPECT_FALSE(robot->isAlive());
    ASSERT_NE(robot->getVehicle(), nullptr);
    const Vec3 left = robot->getVehicle()->getTransform().row(3);
    EXPECT_EQ(left.x, 0.0f);
    EXPECT_EQ(left.y, 0.0f);
    EXPECT_EQ(left.z, 0.0f);
}

// The three best of the round count a place each; equal scores, kills and deaths put the later joined first.
TEST_F(RoundFlowTest, TheTopThreeCountTheirPlaces) {
    vdtest::fakeclock::install();
    std::vector<VDPlayer*> players;
    for (int32_t id = 1; id <= 4; ++id) {
        vdtest::fakeclock::set(10.0 * id);
        players.push_back(human(id, 1));
    }
    const int32_t scores[] = {5, 9, 5, 1};
    for (size_t i = 0; i < players.size(); ++i) players[i]->getRoundStats()[orn2::world::SCScore] = scores[i];
    m_game->getRoundFlow().awardTopThree();
    for (VDPlayer* player : players)
        EXPECT_EQ(player->getPlaceCount(0) + player->getPlaceCount(1) + player->getPlaceCount(2), 0)
            << "no places before the minimum of players";
    m_game->setEnoughPlayers(true);
    m_game->getRoundFlow().awardTopThree();
    vdtest::fakeclock::uninstall();
    EXPECT_EQ(players[1]->getPlaceCount(0), 1);
    EXPECT_EQ(players[2]->getPlaceCount(1), 1) << "joined later than the other with 5";
    EXPECT_EQ(players[0]->getPlaceCount(2), 1);
    EXPECT_EQ(players[3]->getPlaceCount(0) + players[3]->getPlaceCount(1) + players[3]->getPlaceCount(2), 0);
}

// A fake AI with a wanted number of bots: each bot it places or is handed counts one.
struct FakeBots final : orn2::world::IAIMain {
    FakeBots() : saved(orn2::world::aiMain) { orn2::world::aiMain = this; }
    ~FakeBots() override { orn2::world::aiMain = saved; }
    FakeBots(const FakeBots&) = delete;
    FakeBots& operator=(const FakeBots&) = delete;
    void objectMoved(orn2::IBase*) override {}
    int32_t getMaxNBots() override { return wanted; }
    int32_t getBotCount() override { return count; }
    bool spawnBot(int32_t team) override {
        teams.push_back(team);
        if (!placements) return false;
        --placements;
        ++count;
        return true;
    }
    void addBotForPlayer(orn2::world::IPlayer* player, int32_t, const std::string& name) override {
        ++count;
        handed.push_back(name + (player && player->isAi() ? " ai" : " none"));
    }
    void onRestartMap() override { ++restarts; }

    orn2::world::IAIMain* saved;
    int32_t wanted = 0;
    int32_t count = 0;
    int32_t placements = 0;
    int32_t restarts = 0;
    std::vector<int32_t> teams;
    std::vector<std::string> handed;
};

// On an AI level the pre-game fills bots up to what the AI wants and the server holds: placed ones first, then
// unspawned players handed to the AI.
TEST_F(RoundFlowTest, PreGameFillsBotsOnAnAiLevel) {
    struct Case {
        const char* name;
        bool aiLevel;
        int32_t maxPlayers;
        int32_t wanted;
        int32_t placements;
        int32_t players;
        int32_t handed;
    };
    const Case cases[] = {
        {"not an AI level", false, 16, 3, 0, 0, 0},
        {"all unspawned", true, 16, 3, 0, 3, 3},
        {"placed first", true, 16, 3, 2, 1, 1},
        {"the server is full first", true, 2, 5, 0, 2, 2},
    };
    for (const Case& c : cases) {
        FakeBots bots;
        bots.wanted = c.wanted;
        bots.placements = c.placements;
        m_game->setAiLevel(c.aiLevel);
        m_game->setMaxNrOfPlayers(c.maxPlayers);
        m_game->setRule<&GameRules::delayBeforeStartingGame>(1.0f);
        m_game->setGameStatus(3);
        ticks(3);
        EXPECT_EQ(m_game->getPlayerCount(), c.players) << c.name;
        EXPECT_EQ(int32_t(bots.handed.size()), c.handed) << c.name;
        for (const std::string& handed : bots.handed) EXPECT_NE(handed.find(" ai"), std::string::npos) << handed;
        m_game->getRoundFlow().restartMap();
        EXPECT_EQ(bots.restarts, 1) << c.name;
        for (orn2::world::IPlayer* player : std::vector(orn2::world::playerManager->getPlayers()))
            m_game->destroyPlayer(player);
    }
}

// An AI level without the AI fills no bots: their players could not be made, and the attempt would end the
// server.
TEST_F(RoundFlowTest, WithoutTheAINoBotsAreFilled) {
    m_game->setAiLevel(true);
    m_game->setRule<&GameRules::delayBeforeStartingGame>(1.0f);
    orn2::world::IAIMain* saved = orn2::world::aiMain;
    orn2::world::aiMain = nullptr;
    vdtest::LogCapture errors({orn2::c_DTError});
    ticks(3);
    orn2::world::aiMain = saved;
    EXPECT_EQ(m_game->getPlayerCount(), 0);
    EXPECT_TRUE(errors.empty()) << errors.texts().front();
}

// The campaign score of a single-player conquest moves by the victory type and is held to the mission's bounds.
TEST_F(RoundFlowTest, TheCampaignScoreFollowsTheLocalPlayersRounds) {
    struct Case {
        const char* name;
        int32_t mission;
        int32_t score;
        int32_t localTeam;
        int32_t newScore;
        bool failed;
    };
    // Team 2 wins with victory type 3 in every case.
    const Case cases[] = {
        {"a win", 1, 0, 2, 3, false},
        {"a loss", 1, 0, 1, -6, true},
        {"a win held at the upper bound", 2, 6, 2, 7, false},
        {"a loss within the lower bound", 9, 2, 1, -4, false},
    };
    m_owner.singlePlayer = true;
    m_game->setGamePlayMode(GPM_CQ);
    m_game->setNumberOfTickets(1, 100);
    m_game->setNumberOfTickets(2, 100);
    for (const Case& c : cases) {
        VDPlayer* local = human(1, c.localTeam);
        orn2::world::playerManager->setLocalPlayer(local);
        m_game->setRule<&GameRules::missionNumber>(c.mission);
        m_game->getRoundFlow().restartMap();
        m_game->setRule<&GameRules::campaignScore>(c.score);
        ASSERT_TRUE(tickUntil(1, 2)) << c.name;
        team(1).setTickets(0);
        ticks(1);
        EXPECT_EQ(m_game->getRules().campaignScore, c.newScore) << c.name;
        EXPECT_EQ(m_game->getCampaign().getPreviousScore(), c.score) << c.name;
        EXPECT_EQ(m_game->getCampaign().isFailed(), c.failed) << c.name;
        orn2::world::playerManager->setLocalPlayer(nullptr);
        m_game->destroyPlayer(local);
    }
}

// The portals move on in every tick outside the pause, and only while the AI is set up.
struct CountingPortals : orn2::world::IPortalManager {
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    orn2::IBase* queryInterface(uint32_t) override { return nullptr; }
    void addPortalPassingObject(orn2::world::IObject*, const Vec3&) override {}
    void removePortalPassingObject(orn2::world::IObject*) override {}
    void addSector(orn2::world::IObject*) override {}
    void removeSector(orn2::world::IObject*) override {}
    bool addListener(int32_t, orn2::world::IPortalEventCallback*) override { return false; }
    bool removeListener(int32_t, orn2::world::IPortalEventCallback*) override { return false; }
    bool addPortalListener(int32_t, orn2::world::IObject*, orn2::world::IPortalEventCallback*) override {
        return false;
    }
    bool removePortalListener(int32_t, orn2::world::IObject*, orn2::world::IPortalEventCallback*) override {
        return false;
    }
    bool addSectorListener(int32_t, orn2::world::IObject*, orn2::world::IPortalEventCallback*) override {
        return false;
    }
    bool removeSectorListener(int32_t, orn2::world::IObject*, orn2::world::IPortalEventCallback*) override {
        return false;
    }
    void update(float) override { ++updates; }
    int32_t updates = 0;
};

struct ReadyAI : orn2::world::IAIMain {
    void objectMoved(orn2::IBase*) override {}
    bool isInitialized() override { return ready; }
    bool ready = true;
};

TEST_F(RoundFlowTest, PortalsMoveOnOutsideThePauseWithTheAI) {
    CountingPortals portals;
    ReadyAI ai;
    orn2::world::portalManager = &portals;
    orn2::world::IAIMain* savedAI = orn2::world::aiMain;
    orn2::world::aiMain = &ai;
    m_game->simulateFrame(c_tick);
    m_game->setGameStatus(4);
    m_game->simulateFrame(c_tick);
    m_game->setGameStatus(1);
    ai.ready = false;
    m_game->simulateFrame(c_tick);
    orn2::world::aiMain = savedAI;
    orn2::world::portalManager = nullptr;
    EXPECT_EQ(portals.updates, 1);
}

// A map change takes an entry of the map list, or a level the map list accepts, and nothing else.
TEST_F(RoundFlowTest, MapChangesStayWithinWhatTheMapListTakes) {
    m_owner.maps = {{"sample", GPM_CQ, "vd2740"}, {"other", GPM_CTF, "extra"}};
    RoundFlow& flow = m_game->getRoundFlow();
    for (int32_t index : {-1, 2, 1, 0}) flow.changeMapToIndex(index);
    flow.changeMap("refused", "GPM_CQ", "vd2740");
    flow.changeMap("sample", "GPM_CTF", "vd2740");
    EXPECT_EQ(m_owner.levelsMovedTo, (std::vector<std::string>{"other 1 extra", "sample 2 vd2740", "sample 1 vd2740"}));
}

}  // namespace
}  // namespace roundflowtest
}  // namespace kesk::vd
