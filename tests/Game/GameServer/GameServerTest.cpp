#include "Game/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Game/GameEvents/IGameServer.h"
#include "Game/GameServer/FakeGameServerOwner.h"

namespace kesk::vd {
namespace gameservertest {
namespace {

using RecordingOwner = vdtest::FakeGameServerOwner;

class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override { m_server->setOwner(&m_owner); }

    RecordingOwner m_owner;
    orn2::RefPtr<GameServer> m_server = orn2::RefPtr<GameServer>::adopt(new GameServer());
};

TEST_F(GameServerTest, TellsItsOwnerOfEachChange) {
    EXPECT_TRUE(m_server->init());
    EXPECT_EQ(m_server->getGameStatus(), 3) << "waits before the first round";
    m_server->setMaxNameTagDistance(50.0f, 200.0f);
    EXPECT_TRUE(m_server->enableRemoteAdmin("pass8chr"));
    m_server->disableRemoteAdmin();
    m_server->sayAll(-1, "hello", 0, 0);
    const std::vector<std::string> expected = {"initialised", "nameTags", "admin on pass8chr", "admin off pass8chr",
                                               "message hello"};
    EXPECT_EQ(m_owner.heard, expected);
}

TEST_F(GameServerTest, RemoteAdminRefusesAnEmptyOrOverlongPassword) {
    ASSERT_TRUE(m_server->enableRemoteAdmin("12345678"));
    for (const char* refused : {"", "123456789"}) {
        EXPECT_FALSE(m_server->enableRemoteAdmin(refused)) << '"' << refused << '"';
        EXPECT_TRUE(m_server->isRemoteAdminEnabled()) << "a refusal keeps what was set";
        EXPECT_EQ(m_server->getRemoteAdminPassword(), "12345678");
    }
    EXPECT_EQ(m_owner.heard, std::vector<std::string>{"admin on 12345678"});
}

TEST_F(GameServerTest, WithoutANetworkServerTheBanListsAndFiguresAreEmpty) {
    m_server->addAddressToBanList("10.0.0.1", "");
    m_server->addKeyToBanList("abcdef", "");
    m_server->removeAddressFromBanList("10.0.0.1");
    m_server->removeKeyFromBanList("abcdef");
    m_server->clearBanList();
    EXPECT_TRUE(m_owner.heard.empty()) << "nothing to save";
    EXPECT_EQ(m_server->listBannedAddresses(), "");
    EXPECT_EQ(m_server->getLocalAddress(), "");
    EXPECT_EQ(m_server->getNetworkTimeMs(), 0u);
    m_server->setPacketDropRatio(0.5f);
    EXPECT_EQ(m_server->getPacketDropRatio(), 0.0f);
    float figures[7] = {};
    EXPECT_FALSE(m_server->getConnectionStatistics(1, figures));
    EXPECT_FALSE(m_server->setClientConnectionType(1, CTModem56Kbps));
    m_server->disconnect();
    EXPECT_FALSE(m_server->isHosting());
}

TEST_F(GameServerTest, WithoutAnOwnerNothingIsTold) {
    m_server->setOwner(nullptr);
    EXPECT_TRUE(m_server->init());
    EXPECT_TRUE(m_server->enableRemoteAdmin("pw"));
    m_server->sayAll(-1, "nobody", 0, 0);
    EXPECT_EQ(m_server->listMaps(), "");
    EXPECT_TRUE(m_owner.heard.empty());
}

TEST_F(GameServerTest, AnswersTheGameAndTheServerInterfacesOnOneCount) {
    GameServer* server = m_server.get();
    orn2::IBase* asGame = static_cast<IGame*>(server);
    orn2::IBase* asServer = static_cast<IGameServer*>(server);
    ASSERT_NE(asGame, asServer) << "two sub-objects";
    struct Case {
        uint32_t id;
        orn2::IBase* answer;
    };
    const Case cases[] = {{orn2::IID_IBase, asGame},     {IID_IGame, asGame},   {IID_IGameNetworked, asServer},
                          {IID_IGameServer, asServer},   {120002, nullptr},     {CID_GameServer, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(server->queryInterface(c.id), c.answer) << c.id;

    // A reference taken through either part counts on the same object, and the last release through the server
    // part frees the whole of it (the sanitizers see a leak or a double free otherwise).
    auto* hosting = orn2::queryAs<IGameServer>(asGame, IID_IGameServer);
    EXPECT_EQ(hosting->addRef(), 2u);
    EXPECT_EQ(server->refCount(), 2u);
    EXPECT_EQ(m_server.detach()->release(), 1u);
    EXPECT_EQ(hosting->release(), 0u);
}

// Each setting's value after construction and the round start, as the network start finds it.
TEST_F(GameServerTest, StartsWithTheRoundDefaults) {
    ASSERT_TRUE(m_server->init());
    const GameServer& g = *m_server;
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    const Case cases[] = {
        {"spawnPlayers", double(g.getSpawnPlayers()), 1},
        {"scoreLimit", double(g.getScoreLimit()), 0},
        {"timeLimit", double(g.getTimeLimit()), 0},
        {"autoBalanceTeam", double(g.getAutoBalanceTeam()), 0},
        {"ticketRatio", double(g.getTicketRatio()), 1.0},
        {"objectiveTicketFactor", double(g.getObjectiveTicketFactor()), 1.0},
        {"ticketsLostPerDeath", double(g.getTicketsLostPerDeath()), 1},
        {"alternateScaled", double(g.getScaledAlternateTicketLostPerMin()), 1000},
        {"timeToNextWave", double(g.getTimeToNextWave()), 20},
        {"spawnWaveTime", double(g.getSpawnWaveTime()), 5},
        {"wavePeriod", double(g.getCurrentWavePeriod()), 5},
        {"spawnWaves", double(g.getSpawnWaves()), 1},
        {"spawnDelay", double(g.getSpawnDelay()), 3},
        {"debugDamage", double(g.getDebugDamage()), 0},
        {"forcePlayerToTeam", double(g.getForcePlayerToTeam()), 0},
        {"teamRatio1", g.getTeamRatio1(), 1},
        {"teamRatio2", g.getTeamRatio2(), 1},
        {"maxNrOfPlayers", double(g.getMaxNrOfPlayers()), 16},
        {"minNrOfPlayers", double(g.getMinNrOfPlayers()), 2},
        {"enoughPlayers", double(g.isMinNrOfPlayersReached()), 0},
        {"delayBeforeStartingGame", double(g.getDelayBeforeStartingGame()), 0},
        {"roundDelay", double(g.getRoundDelayBeforeStartingGame()), 0},
        {"timeBeforeRestartMap", double(g.getTimeBeforeRestartMap()), 10},
        {"restartCountdown", double(g.getRestartMapCountdown()), 10},
        {"soldierFFRatio", double(g.getSoldierFFRatio()), 0.3f},
        {"vehicleFFRatio", double(g.getVehicleFFRatio()), 0.8f},
        {"soldierFFRatioOnSplash", double(g.getSoldierFFRatioOnSplash()), 1},
        {"vehicleFFRatioOnSplash", double(g.getVehicleFFRatioOnSplash()), 1},
        {"kickBack", double(g.getKickBack()), 0},
        {"kickBackOnSplash", double(g.getKickBackOnSplash()), 0},
        {"damageForBeingOutSideWorld", double(g.getDamageForBeingOutSideWorld()), 5},
        {"maxTimeOutsideCombatArea", double(g.getMaxTimeOutsideCombatArea()), 10},
        {"godMode", double(g.getGodMode()), 0},
        {"majorVictory", double(g.getMajorVictory()), 0.8f},
        {"minorVictory", double(g.getMinorVictory()), 0.4f},
        {"missionNumber", double(g.getMissionNumber()), -1},
        {"bandwidthChokeLimit", double(g.getBandwidthChokeLimit()), 0},
        {"maxAllowedConnectionType", double(g.getMaxAllowedConnectionType()), CTLanT1},
        {"connectionType", double(g.getConnectionType()), CTLanT1},
        {"allowNoseCam", double(g.getAllowNoseCam()), 1},
        {"externalViews", double(g.getExternalViews()), 1},
        {"crossHairCenterPoint", double(g.getCrossHairCenterPoint()), 1},
        {"tagPlayerId", double(g.getTagPlayerId()), -1},
        {"votingTime", double(g.getVotingTime()), 60},
        {"spawnDelayPenaltyForTK", double(g.getSpawnDelayPenaltyForTK()), 1},
        {"nrOfTKToKick", double(g.getNrOfTKToKick()), 5},
        {"banPlayerOnTKKick", double(g.getBanPlayerOnTKKick()), 0},
        {"TKPunishMode", double(g.getTKPunishMode()), 0},
        {"autoSpawnBots", double(g.getAutoSpawnBots()), 1},
        {"materialToGiveDamage", double(g.getMaterialToGiveDamage()), 7},
        {"assultTeam", double(g.getAssultTeam()), 0},
        {"drawDebug", double(g.getDrawDebug()), 0},
        {"gameModeTest", double(g.getGameModeTest()), 0},
        {"explosionPushFraction", double(g.getSoldierExplosionPushFraction()), 0.5},
        {"explosionPush", double(g.getSoldierExplosionPush()), 5},
        {"gamePlayMode", double(g.getGamePlayMode()), GPM_CTF},
        {"maxNameTagDistance", double(g.getMaxNameTagDistance()), 50},
        {"maxNameTagDistanceScope", double(g.getMaxNameTagDistanceScope()), 300},
        {"port", double(g.getPort()), 14567},
        {"handshakeConstant", double(g.getHandshakeConstant()), 658555102},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.name;
}

TEST_F(GameServerTest, InitResetsTheRoundSettingsAndKeepsTheOthers) {
    GameServer& g = *m_server;
    g.setTimeLimit(600);
    g.setScoreLimit(50);
    g.setSpawnPlayers(false);
    g.setSpawnWaves(false);
    g.setSpawnDelay(9);
    g.setSpawnWaveTime(12);
    g.setTimeToNextWave(40);
    g.setTimeBeforeRestartMap(25);
    g.setDamageForBeingOutSideWorld(1);
    g.setDelayBeforeStartingGame(30);
    g.setMaxNrOfPlayers(40);
    g.setEnoughPlayers(true);
    g.setAiLevel(true);
    g.setGameStatus(1);
    g.setSoldierFFRatio(1.5f);
    g.setTicketRatio(2.0f);
    g.setNrOfRounds(4);

    ASSERT_TRUE(g.init());
    EXPECT_EQ(g.getTimeLimit(), 0u);
    EXPECT_EQ(g.getScoreLimit(), 0u);
    EXPECT_TRUE(g.getSpawnPlayers());
    EXPECT_TRUE(g.getSpawnWaves());
    EXPECT_EQ(g.getSpawnDelay(), 3.0f);
    EXPECT_EQ(g.getSpawnWaveTime(), 5.0f);
    EXPECT_EQ(g.getCurrentWavePeriod(), 5.0f);
    EXPECT_EQ(g.getTimeToNextWave(), 20.0f);
    EXPECT_EQ(g.getTimeBeforeRestartMap(), 10.0f);
    EXPECT_EQ(g.getRestartMapCountdown(), 10.0f);
    EXPECT_EQ(g.getDamageForBeingOutSideWorld(), 5.0f);
    EXPECT_EQ(g.getDelayBeforeStartingGame(), 0.0f);
    EXPECT_EQ(g.getRoundDelayBeforeStartingGame(), 0.0f);
    EXPECT_EQ(g.getMaxNrOfPlayers(), 16);
    EXPECT_FALSE(g.isMinNrOfPlayersReached()) << "even on an AI level";
    EXPECT_FALSE(g.isAiLevel());
    EXPECT_EQ(g.getGameStatus(), 3);
    // Not round settings: a map restart keeps them.
    EXPECT_EQ(g.getSoldierFFRatio(), 1.5f);
    EXPECT_EQ(g.getTicketRatio(), 2.0f);
    EXPECT_EQ(g.getNrOfRounds(), 4);
}

TEST_F(GameServerTest, HoldsEachSettingToItsRange) {
    GameServer& g = *m_server;
    struct Case {
        const char* name;
        std::function<void(float)> set;
        std::function<float()> get;
        float value;
        float stored;
    };
    auto ff = [&](void (GameServer::*set)(float), float (GameServer::*get)() const, const char* name, float v,
                  float stored) {
        return Case{name, [&g, set](float x) { (g.*set)(x); }, [&g, get] { return (g.*get)(); }, v, stored};
    };
    const Case cases[] = {
        ff(&GameServer::setSoldierFFRatio, &GameServer::getSoldierFFRatio, "soldier below", -1.0f, 0.0f),
        ff(&GameServer::setSoldierFFRatio, &GameServer::getSoldierFFRatio, "soldier within", 1.25f, 1.25f),
        ff(&GameServer::setVehicleFFRatio, &GameServer::getVehicleFFRatio, "vehicle above", 3.0f, 2.0f),
        ff(&GameServer::setSoldierFFRatioOnSplash, &GameServer::getSoldierFFRatioOnSplash, "splash above", 2.5f, 2.0f),
        ff(&GameServer::setVehicleFFRatioOnSplash, &GameServer::getVehicleFFRatioOnSplash, "splash below", -0.1f,
           0.0f),
        ff(&GameServer::setKickBack, &GameServer::getKickBack, "kick back unclamped", 7.5f, 7.5f),
        ff(&GameServer::setTimeBeforeRestartMap, &GameServer::getTimeBeforeRestartMap, "restart below", 0.5f, 1.0f),
        ff(&GameServer::setTimeBeforeRestartMap, &GameServer::getTimeBeforeRestartMap, "restart above", 45.0f,
           30.0f),
        ff(&GameServer::setTimeBeforeRestartMap, &GameServer::getRestartMapCountdown, "restart countdown", 12.0f,
           12.0f),
        ff(&GameServer::setSpawnWaveTime, &GameServer::getCurrentWavePeriod, "wave period follows", 8.0f, 8.0f),
        ff(&GameServer::setDelayBeforeStartingGame, &GameServer::getRoundDelayBeforeStartingGame,
           "round delay follows", 15.0f, 15.0f),
    };
    for (const Case& c : cases) {
        c.set(c.value);
        EXPECT_EQ(c.get(), c.stored) << c.name;
    }

    struct TeamCase {
        uint8_t team;
        uint8_t stored;
    };
    for (const TeamCase& c : {TeamCase{1, 1}, TeamCase{2, 2}, TeamCase{3, 0}, TeamCase{0, 0}, TeamCase{255, 0}}) {
        g.setAssultTeam(c.team);
        EXPECT_EQ(g.getAssultTeam(), c.stored) << int(c.team);
    }

    g.setNrOfRounds(3);
    EXPECT_EQ(g.getNrOfRounds(), 3) << "the rounds left";

    g.setMaxAllowedConnectionType(CTModem56Kbps);
    for (ConnectionType ignored : {CTNumTypes, ConnectionType(-1), ConnectionType(9)}) {
        g.setMaxAllowedConnectionType(ignored);
        EXPECT_EQ(g.getMaxAllowedConnectionType(), CTModem56Kbps) << int(ignored);
    }
}

TEST_F(GameServerTest, ThePlayerMaximumIsScaledAndCapped) {
    struct Case {
        float factor;
        int32_t count;
        int32_t stored;
    };
    const Case cases[] = {{1.0f, 100, 64}, {0.5f, 20, 10}, {1.0f, 17, 17}, {0.75f, 10, 7},
                          {1.0f, std::numeric_limits<int32_t>::max(), 64}};
    for (const Case& c : cases) {
        orn2::RefPtr<GameServer> g = orn2::RefPtr<GameServer>::adopt(new GameServer());
        g->setPlayerCountFactor(c.factor);
        g->setMaxNrOfPlayers(c.count);
        EXPECT_EQ(g->getMaxNrOfPlayers(), c.stored) << c.count << " x " << c.factor;
    }
    // The factor also scales the maximum of the moment, without the cap.
    m_server->setRules(0, 0, 2, 100);
    m_server->setPlayerCountFactor(1.5f);
    EXPECT_EQ(m_server->getMaxNrOfPlayers(), 150);
}

TEST_F(GameServerTest, TicketsFollowThePlayerMaximumAndTheTeamRatio) {
    GameServer& g = *m_server;
    g.setMaxNrOfPlayers(17);
    struct Case {
        float ratio1, ratio2;
        int32_t team;
        uint32_t tickets;
    };
    const Case cases[] = {{1, 1, 1, 80}, {1, 2, 1, 40}, {1, 2, 2, 160}, {0, 0, 1, 0}};
    for (const Case& c : cases) {
        g.setTeamRatio(c.ratio1, c.ratio2);
        g.setNumberOfTicketPerPlayer(c.team, 10);
        EXPECT_EQ(g.getNumberOfTickets(c.team), c.tickets) << c.ratio1 << ":" << c.ratio2 << " team " << c.team;
    }

    g.setMaxNrOfPlayers(32);
    g.setTicketLostPerMin(1, 4.0f);
    EXPECT_EQ(g.getTicketLostPerMin(1), 4.0f);
    EXPECT_EQ(g.getScaledTicketLostPerMin(1), 8.0f);
    EXPECT_EQ(g.getTicketLossInterval(1), 7.5f);
    g.setAlternateTicketLostPerMin(2.0f);
    EXPECT_EQ(g.getScaledAlternateTicketLostPerMin(), 4.0f);

    // Teams other than 1 and 2 change nothing.
    g.setNumberOfTickets(2, 300);
    for (int32_t team : {0, 3, -1}) {
        g.setNumberOfTickets(team, 999);
        g.setNumberOfTicketPerPlayer(team, 10);
        g.setTicketLostPerMin(team, 1.0f);
        EXPECT_EQ(g.getNumberOfTickets(team), 0u) << team;
        EXPECT_EQ(g.getScaledTicketLostPerMin(team), 0.0f) << team;
    }
    EXPECT_EQ(g.getNumberOfTickets(2), 300u);
    EXPECT_EQ(g.getScaledTicketLostPerMin(1), 8.0f);
}

TEST(JoinHandshakeTest, TheAnswerCombinesTheConstantWithTheChallengesFirstFourBytes) {
    const uint8_t challenge[10] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0};
    // 658555102 combined with "abcd" read as a little-endian word, 0x64636261.
    EXPECT_EQ(challengeAnswer(challenge, 658555102), 1126408895u);
    EXPECT_EQ(c_joinHandshakeConstant, 658555102u) << "the value client builds carry";
}

}  // namespace
}  // namespace gameservertest
}  // namespace kesk::vd
