/*
 * Builds game servers that have no network server behind them and checks what can be seen from
 * outside: the messages sent to the owner, the values read back, the interface pointers and the
 * reference count. The fixture attaches a recording owner before a test body runs, and that
 * owner's list of heard messages serves as the log the event tests compare. Init is left to the
 * test, because it counts as an event itself and puts round settings back to their defaults. The
 * rule tests write through setRule or a setter and read back either the stored rule or the state
 * that follows from it. The last test needs no server and checks the join answer as plain
 * arithmetic.
 */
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

// googletest constructs a new fixture for each test, so settings and heard messages never carry
// over from one test to the next.
class GameServerTest : public ::testing::Test {
protected:
    // Attached before the body runs, so the message from init is heard as well. Init is not called
    // here: a test that compares the whole log would otherwise find one more entry in it.
    void SetUp() override { m_server->setOwner(&m_owner); }

    // Declared before the server on purpose: members are destroyed in reverse order, so the owner
    // the server points to is still alive while the server is torn down.
    RecordingOwner m_owner;
    // A new server starts with a count of one, and adopt takes over that reference without adding
    // its own. The interface test depends on this when it expects the first extra addRef to return
    // 2.
    orn2::RefPtr<GameServer> m_server = orn2::RefPtr<GameServer>::adopt(new GameServer());
};

// The calls run first and the log is compared once at the end, so a missing, repeated or reordered
// message fails the test just as a wrong text does.
TEST_F(GameServerTest, TellsItsOwnerOfEachChange) {
    EXPECT_TRUE(m_server->init());
    EXPECT_EQ(m_server->getGameStatus(), 3) << "waits before the first round";
    m_server->setMaxNameTagDistance(50.0f, 200.0f);
    EXPECT_TRUE(m_server->enableRemoteAdmin("pass8chr"));
    // The "admin off" message still carries the password that was in force, so the owner has to be
    // told with the old password and not with an already cleared one.
    m_server->disableRemoteAdmin();
    m_server->getChat().sayAll(-1, "hello", 0, 0);
    const std::vector<std::string> expected = {"initialised", "nameTags", "admin on pass8chr", "admin off pass8chr",
                                               "message hello"};
    EXPECT_EQ(m_owner.heard, expected);
}

// The limit lies between the two lengths tried: eight characters are accepted and nine are
// refused.
TEST_F(GameServerTest, RemoteAdminRefusesAnEmptyOrOverlongPassword) {
    // A valid password goes in first, so that a refusal has something to preserve. With remote
    // admin still off, a refusal that wiped the password could not be told from one that left it
    // alone.
    ASSERT_TRUE(m_server->enableRemoteAdmin("12345678"));
    for (const char* refused : {"", "123456789"}) {
        EXPECT_FALSE(m_server->enableRemoteAdmin(refused)) << '"' << refused << '"';
        EXPECT_TRUE(m_server->isRemoteAdminEnabled()) << "a refusal keeps what was set";
        EXPECT_EQ(m_server->getRemoteAdminPassword(), "12345678");
    }
    // One entry in total: the refused calls send the owner no message, neither "on" nor "off".
    EXPECT_EQ(m_owner.heard, std::vector<std::string>{"admin on 12345678"});
}

// The network-backed parts must still answer when there is nothing behind them: writes are
// dropped, texts come back empty, figures come back as zero and requests about a client return
// false.
TEST_F(GameServerTest, WithoutANetworkServerTheBanListsAndFiguresAreEmpty) {
    m_server->getBans().addAddressToBanList("10.0.0.1", "");
    m_server->getBans().addKeyToBanList("abcdef", "");
    m_server->getBans().removeAddressFromBanList("10.0.0.1");
    m_server->getBans().removeKeyFromBanList("abcdef");
    m_server->getBans().clearBanList();
    EXPECT_TRUE(m_owner.heard.empty()) << "nothing to save";
    EXPECT_EQ(m_server->getBans().listBannedAddresses(), "");
    EXPECT_EQ(m_server->getHostSettings().getLocalAddress(), "");
    EXPECT_EQ(m_server->getNetworkFigures().getNetworkTimeMs(), 0u);
    // The write is dropped and not remembered for later, so the ratio reads back as 0 and not as
    // 0.5.
    m_server->getNetworkFigures().setPacketDropRatio(0.5f);
    EXPECT_EQ(m_server->getNetworkFigures().getPacketDropRatio(), 0.0f);
    float figures[7] = {};
    EXPECT_FALSE(m_server->getNetworkFigures().getConnectionStatistics(1, figures));
    EXPECT_FALSE(m_server->getConnectionBandwidth().setClientConnectionType(1, CTModem56Kbps));
    // Disconnecting when nothing is hosted must simply return and leave the server not hosting.
    m_server->disconnect();
    EXPECT_FALSE(m_server->isHosting());
}

TEST_F(GameServerTest, WithoutAnOwnerNothingIsTold) {
    // Undoes what SetUp did. The calls below must succeed without an owner, and the empty log at
    // the end shows that the former owner is no longer told either.
    m_server->setOwner(nullptr);
    EXPECT_TRUE(m_server->init());
    EXPECT_TRUE(m_server->enableRemoteAdmin("pw"));
    m_server->getChat().sayAll(-1, "nobody", 0, 0);
    // With no owner to ask, the map list is an empty text and not a failure.
    EXPECT_EQ(m_server->listMaps(), "");
    EXPECT_TRUE(m_owner.heard.empty());
}

TEST_F(GameServerTest, AnswersTheGameAndTheServerInterfacesOnOneCount) {
    GameServer* server = m_server.get();
    // The object holds more than one IBase, so the cast names the route to it. Going through IGame
    // gives the one that stands for the identity of the whole object.
    orn2::IBase* asGame = static_cast<IGame*>(server);
    orn2::IBase* asServer = static_cast<IGameServer*>(&server->getGhostRefresh());
    ASSERT_NE(asGame, asServer) << "two sub-objects";
    struct Case {
        uint32_t id;
        orn2::IBase* answer;
    };
    // Both parts must give the same answer to the same id. IID_IBase yields the game side even
    // when asked through the hosting side, so two pointers can be compared to tell whether they
    // belong to one object. The last two ids are no interface of the server, and CID_GameServer
    // names the class, so both yield null.
    const Case cases[] = {{orn2::IID_IBase, asGame},     {IID_IGame, asGame},   {IID_IGameNetworked, asServer},
                          {IID_IGameServer, asServer},   {120002, nullptr},     {CID_GameServer, nullptr}};
    // The hosting interface is the ghost refresh's, and answers for the whole game server just the same.
    for (const Case& c : cases) {
        EXPECT_EQ(server->queryInterface(c.id), c.answer) << c.id;
        EXPECT_EQ(asServer->queryInterface(c.id), c.answer) << "through the hosting interface: " << c.id;
    }

    // A reference taken through either part counts on the same object, and the last release through the server
    // part frees the whole of it (the sanitizers see a leak or a double free otherwise).
    auto* hosting = orn2::queryAs<IGameServer>(asGame, IID_IGameServer);
    // The result of 2 also shows that neither queryAs nor the queries in the loop took a
    // reference: until here only the fixture's pointer held one.
    EXPECT_EQ(hosting->addRef(), 2u);
    EXPECT_EQ(server->refCount(), 2u);
    // Detach empties the fixture's pointer, so its destructor will not release a second time.
    // After the next line brings the count to 0 the object is gone, and neither server nor hosting
    // may be used.
    EXPECT_EQ(m_server.detach()->release(), 1u);
    EXPECT_EQ(hosting->release(), 0u);
}

// Each setting's value after construction and the round start, as the network start finds it.
TEST_F(GameServerTest, StartsWithTheRoundDefaults) {
    // An assertion that ends the test, because the table below means nothing if init failed.
    ASSERT_TRUE(m_server->init());
    const GameServer& g = *m_server;
    // Doubles hold 32-bit integers exactly, so counts, flags, enums and floats can share one
    // table. The casts in the rows are needed because brace initialisation does not allow a
    // non-constant integer to become a double.
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    const Case cases[] = {
        {"spawnPlayers", double(g.getRules().spawnPlayers), 1},
        {"scoreLimit", double(g.getRules().scoreLimit), 0},
        {"timeLimit", double(g.getTimeLimit()), 0},
        {"autoBalanceTeam", double(g.getRules().autoBalanceTeam), 0},
        {"ticketRatio", double(g.getRules().ticketRatio), 1.0},
        {"objectiveTicketFactor", double(g.getRules().objectiveTicketFactor), 1.0},
        {"ticketsLostPerDeath", double(g.getRules().ticketsLostPerDeath), 1},
        {"alternateScaled", double(g.getCombat().getScaledAlternateTicketLostPerMin()), 1000},
        {"timeToNextWave", double(g.getRules().timeToNextWave), 20},
        {"spawnWaveTime", double(g.getRules().spawnWaveTime), 5},
        {"wavePeriod", double(g.getSpawnWaves().getPeriod()), 5},
        {"spawnWaves", double(g.getRules().spawnWaves), 1},
        {"spawnDelay", double(g.getRules().spawnDelay), 3},
        {"debugDamage", double(g.getRules().debugDamage), 0},
        {"forcePlayerToTeam", double(g.getRules().forcePlayerToTeam), 0},
        {"teamRatio1", g.getRules().teamRatio1, 1},
        {"teamRatio2", g.getRules().teamRatio2, 1},
        {"maxNrOfPlayers", double(g.getMaxNrOfPlayers()), 16},
        {"minNrOfPlayers", double(g.getMinNrOfPlayers()), 2},
        {"enoughPlayers", double(g.isMinNrOfPlayersReached()), 0},
        {"delayBeforeStartingGame", double(g.getRules().delayBeforeStartingGame), 0},
        {"roundDelay", double(g.getRules().roundDelayBeforeStartingGame), 0},
        {"timeBeforeRestartMap", double(g.getRules().timeBeforeRestartMap), 10},
        {"restartCountdown", double(g.getRoundFlow().getRestartMapCountdown()), 10},
        {"soldierFFRatio", double(g.getRules().soldierFFRatio), 0.3f},
        {"vehicleFFRatio", double(g.getRules().vehicleFFRatio), 0.8f},
        {"soldierFFRatioOnSplash", double(g.getRules().soldierFFRatioOnSplash), 1},
        {"vehicleFFRatioOnSplash", double(g.getRules().vehicleFFRatioOnSplash), 1},
        {"kickBack", double(g.getRules().kickBack), 0},
        {"kickBackOnSplash", double(g.getRules().kickBackOnSplash), 0},
        {"damageForBeingOutSideWorld", double(g.getRules().damageForBeingOutSideWorld), 5},
        {"maxTimeOutsideCombatArea", double(g.getMaxTimeOutsideCombatArea()), 10},
        {"godMode", double(g.getRules().godMode), 0},
        {"majorVictory", double(g.getRules().majorVictory), 0.8f},
        {"minorVictory", double(g.getRules().minorVictory), 0.4f},
        {"missionNumber", double(g.getRules().missionNumber), -1},
        {"bandwidthChokeLimit", double(g.getRules().bandwidthChokeLimit), 0},
        {"maxAllowedConnectionType", double(g.getRules().maxAllowedConnectionType), CTLanT1},
        {"connectionType", double(m_server->getConnectionBandwidth().getConnectionType()), CTLanT1},
        {"allowNoseCam", double(g.getRules().allowNoseCam), 1},
        {"externalViews", double(g.getRules().externalViews), 1},
        {"crossHairCenterPoint", double(g.getRules().crossHairCenterPoint), 1},
        {"tagPlayerId", double(g.getTagPlayerId()), -1},
        {"votingTime", double(g.getRules().votes.votingTime), 60},
        {"spawnDelayPenaltyForTK", double(g.getRules().spawnDelayPenaltyForTK), 1},
        {"nrOfTKToKick", double(g.getRules().nrOfTKToKick), 5},
        {"banPlayerOnTKKick", double(g.getRules().banPlayerOnTKKick), 0},
        {"TKPunishMode", double(g.getRules().tkPunishMode), 0},
        {"autoSpawnBots", double(g.getRules().autoSpawnBots), 1},
        {"materialToGiveDamage", double(g.getRules().materialToGiveDamage), 7},
        {"assultTeam", double(g.getRules().assultTeam), 0},
        {"drawDebug", double(g.getRules().drawDebug), 0},
        {"gameModeTest", double(g.getRules().gameModeTest), 0},
        {"explosionPushFraction", double(g.getRules().soldierExplosionPushFraction), 0.5},
        {"explosionPush", double(g.getRules().soldierExplosionPush), 5},
        {"gamePlayMode", double(g.getGamePlayMode()), GPM_CTF},
        {"maxNameTagDistance", double(g.getMaxNameTagDistance()), 50},
        {"maxNameTagDistanceScope", double(g.getMaxNameTagDistanceScope()), 300},
        {"port", double(m_server->getHostSettings().getPort()), 14567},
        {"handshakeConstant", double(g.getJoinCheck().getHandshakeConstant()), 658555102},
    };
    // The comparison allows only a few units in the last place of a double. That is why rows for
    // float settings expect 0.3f or 0.8f: 0.3f widened to double is about 0.30000001, which would
    // not match a plain 0.3.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.name;
}

TEST_F(GameServerTest, InitResetsTheRoundSettingsAndKeepsTheOthers) {
    GameServer& g = *m_server;
    // The settings init resets are first moved off their defaults, since one left at its default
    // would pass even if init never touched it. The values also lie within the permitted ranges,
    // for example 25 for a restart time limited to 1 to 30, so they are stored as written.
    g.setTimeLimit(600);
    g.setRule<&GameRules::scoreLimit>(50);
    g.setRule<&GameRules::spawnPlayers>(false);
    g.setRule<&GameRules::spawnWaves>(false);
    g.setRule<&GameRules::spawnDelay>(9);
    g.setRule<&GameRules::spawnWaveTime>(12);
    g.setRule<&GameRules::timeToNextWave>(40);
    g.setRule<&GameRules::timeBeforeRestartMap>(25);
    g.setRule<&GameRules::damageForBeingOutSideWorld>(1);
    g.setRule<&GameRules::delayBeforeStartingGame>(30);
    g.setMaxNrOfPlayers(40);
    g.setEnoughPlayers(true);
    g.setAiLevel(true);
    g.setGameStatus(1);
    g.setRule<&GameRules::soldierFFRatio>(1.5f);
    g.setRule<&GameRules::ticketRatio>(2.0f);
    // Writing the number of rounds also sets the rounds left, and that count is what must survive
    // init at the end.
    g.setRule<&GameRules::nrOfRounds>(4);

    ASSERT_TRUE(g.init());
    EXPECT_EQ(g.getTimeLimit(), 0u);
    EXPECT_EQ(g.getRules().scoreLimit, 0u);
    EXPECT_TRUE(g.getRules().spawnPlayers);
    EXPECT_TRUE(g.getRules().spawnWaves);
    EXPECT_EQ(g.getRules().spawnDelay, 3.0f);
    EXPECT_EQ(g.getRules().spawnWaveTime, 5.0f);
    // The period is kept apart from the spawnWaveTime rule, so both are checked: after 12 was
    // written, init has to bring the two back to 5 together. The restart countdown below is
    // checked beside its rule for the same reason.
    EXPECT_EQ(g.getSpawnWaves().getPeriod(), 5.0f);
    EXPECT_EQ(g.getRules().timeToNextWave, 20.0f);
    EXPECT_EQ(g.getRules().timeBeforeRestartMap, 10.0f);
    EXPECT_EQ(g.getRoundFlow().getRestartMapCountdown(), 10.0f);
    EXPECT_EQ(g.getRules().damageForBeingOutSideWorld, 5.0f);
    EXPECT_EQ(g.getRules().delayBeforeStartingGame, 0.0f);
    EXPECT_EQ(g.getRules().roundDelayBeforeStartingGame, 0.0f);
    EXPECT_EQ(g.getMaxNrOfPlayers(), 16);
    EXPECT_FALSE(g.isMinNrOfPlayersReached()) << "even on an AI level";
    EXPECT_FALSE(g.isAiLevel());
    EXPECT_EQ(g.getGameStatus(), 3);
    // Not round settings: a map restart keeps them.
    EXPECT_EQ(g.getRules().soldierFFRatio, 1.5f);
    EXPECT_EQ(g.getRules().ticketRatio, 2.0f);
    EXPECT_EQ(g.getRoundFlow().getRoundsLeft(), 4);
}

// Covers three ways of treating a bad value: ratios and times are clamped to the nearest limit, an
// unknown team becomes 0, and an unknown connection type is ignored.
TEST_F(GameServerTest, HoldsEachSettingToItsRange) {
    GameServer& g = *m_server;
    // Holds a write and a read as functions, so that rules of different types and the state
    // derived from them can go through one loop.
    struct Case {
        const char* name;
        std::function<void(float)> set;
        std::function<float()> get;
        float value;
        float stored;
    };
    // A rule written, and what is read back: the rule itself or the round state its change starts.
    auto rule = [&g]<auto Rule>(const char* name, float v, float stored, float (*read)(const GameServer&) = nullptr) {
        return Case{name, [&g](float x) { g.setRule<Rule>(x); },
                    [&g, read] { return read ? read(g) : g.getRules().*Rule; }, v, stored};
    };
    using R = GameRules;
    // These readers capture nothing, which lets them convert to the plain function pointer the
    // helper takes. Adding a capture to one would stop the rows that use it from compiling.
    const auto countdown = [](const GameServer& s) { return s.getRoundFlow().getRestartMapCountdown(); };
    const auto wavePeriod = [](const GameServer& s) { return s.getSpawnWaves().getPeriod(); };
    const auto roundDelay = [](const GameServer& s) { return s.getRules().roundDelayBeforeStartingGame; };
    const Case cases[] = {
        rule.operator()<&R::soldierFFRatio>("soldier below", -1.0f, 0.0f),
        rule.operator()<&R::soldierFFRatio>("soldier within", 1.25f, 1.25f),
        rule.operator()<&R::vehicleFFRatio>("vehicle above", 3.0f, 2.0f),
        rule.operator()<&R::soldierFFRatioOnSplash>("splash above", 2.5f, 2.0f),
        rule.operator()<&R::vehicleFFRatioOnSplash>("splash below", -0.1f, 0.0f),
        rule.operator()<&R::kickBack>("kick back unclamped", 7.5f, 7.5f),
        rule.operator()<&R::timeBeforeRestartMap>("restart below", 0.5f, 1.0f),
        rule.operator()<&R::timeBeforeRestartMap>("restart above", 45.0f, 30.0f),
        rule.operator()<&R::timeBeforeRestartMap>("restart countdown", 12.0f, 12.0f, countdown),
        rule.operator()<&R::spawnWaveTime>("wave period follows", 8.0f, 8.0f, wavePeriod),
        rule.operator()<&R::delayBeforeStartingGame>("round delay follows", 15.0f, 15.0f, roundDelay),
        rule.operator()<&R::nrOfTKToKick>("team kills to kick below", -2.0f, 0.0f),
    };
    // The rows run in order on one server, so each writes its own value before reading and does
    // not rely on an earlier row.
    for (const Case& c : cases) {
        c.set(c.value);
        EXPECT_EQ(c.get(), c.stored) << c.name;
    }

    struct TeamCase {
        uint8_t team;
        uint8_t stored;
    };
    // The order matters: 3 comes right after 2, so reading 0 shows that a bad team is replaced by
    // 0 and not merely ignored, which would have left 2.
    for (const TeamCase& c : {TeamCase{1, 1}, TeamCase{2, 2}, TeamCase{3, 0}, TeamCase{0, 0}, TeamCase{255, 0}}) {
        g.setRule<&GameRules::assultTeam>(c.team);
        EXPECT_EQ(g.getRules().assultTeam, c.stored) << int(c.team);
    }

    g.setRule<&GameRules::nrOfRounds>(3);
    EXPECT_EQ(g.getRoundFlow().getRoundsLeft(), 3) << "the rounds left";

    // Set away from the CTLanT1 default first, so that a rejected write which keeps the old value
    // can be told from one that falls back to the default.
    g.setRule<&GameRules::maxAllowedConnectionType>(CTModem56Kbps);
    for (ConnectionType ignored : {CTNumTypes, ConnectionType(-1), ConnectionType(9)}) {
        g.setRule<&GameRules::maxAllowedConnectionType>(ignored);
        EXPECT_EQ(g.getRules().maxAllowedConnectionType, CTModem56Kbps) << int(ignored);
    }
}

TEST_F(GameServerTest, ThePlayerMaximumIsScaledAndCapped) {
    struct Case {
        float factor;
        int32_t count;
        int32_t stored;
    };
    // The product is cut down to a whole number and then limited to 64: 0.75 x 10 = 7.5 is stored
    // as 7, and 1.0 x 100 as 64. The largest int32 must also end at 64, without overflowing on the
    // way.
    const Case cases[] = {{1.0f, 100, 64}, {0.5f, 20, 10}, {1.0f, 17, 17}, {0.75f, 10, 7},
                          {1.0f, std::numeric_limits<int32_t>::max(), 64}};
    for (const Case& c : cases) {
        // A new server for each row, because changing the factor rescales the maximum already held
        // and would mix one row into the next.
        orn2::RefPtr<GameServer> g = orn2::RefPtr<GameServer>::adopt(new GameServer());
        g->setRule<&GameRules::playerCountFactor>(c.factor);
        g->setMaxNrOfPlayers(c.count);
        EXPECT_EQ(g->getMaxNrOfPlayers(), c.stored) << c.count << " x " << c.factor;
    }
    // The factor also scales the maximum of the moment, without the cap.
    m_server->setRules(0, 0, 2, 100);
    m_server->setRule<&GameRules::playerCountFactor>(1.5f);
    EXPECT_EQ(m_server->getMaxNrOfPlayers(), 150);
}

TEST_F(GameServerTest, TicketsFollowThePlayerMaximumAndTheTeamRatio) {
    GameServer& g = *m_server;
    // An odd maximum shows the rounding: 17 players make 8 per team, so 10 tickets each give 80
    // and not 85.
    g.setMaxNrOfPlayers(17);
    struct Case {
        float ratio1, ratio2;
        int32_t team;
        uint32_t tickets;
    };
    // The 80 is scaled by the team's own ratio over the other one: at 1:2, team 1 gets 80 x 1/2 =
    // 40 and team 2 gets 80 x 2/1 = 160. Ratios of 0:0 must give 0 tickets despite the zero
    // divisor.
    const Case cases[] = {{1, 1, 1, 80}, {1, 2, 1, 40}, {1, 2, 2, 160}, {0, 0, 1, 0}};
    for (const Case& c : cases) {
        g.setRule<&GameRules::teamRatio1>(c.ratio1);
        g.setRule<&GameRules::teamRatio2>(c.ratio2);
        g.getCombat().setNumberOfTicketPerPlayer(c.team, 10);
        EXPECT_EQ(g.getNumberOfTickets(c.team), c.tickets) << c.ratio1 << ":" << c.ratio2 << " team " << c.team;
    }

    g.setMaxNrOfPlayers(32);
    // With 32 players the rate doubles from 4 to 8 a minute, so a ticket is lost every 60 / 8 =
    // 7.5 seconds. The rule keeps the unscaled 4, with team 1 at index 0. The 0:0 ratios left by
    // the last row have no effect on this.
    g.getCombat().setTicketLostPerMin(1, 4.0f);
    EXPECT_EQ(g.getRules().ticketLostPerMin[0], 4.0f);
    EXPECT_EQ(g.getCombat().getScaledTicketLostPerMin(1), 8.0f);
    EXPECT_EQ(g.getCombat().getTicketLossInterval(1), 7.5f);
    g.getCombat().setAlternateTicketLostPerMin(2.0f);
    EXPECT_EQ(g.getCombat().getScaledAlternateTicketLostPerMin(), 4.0f);

    // Teams other than 1 and 2 change nothing.
    g.setNumberOfTickets(2, 300);
    // One value below the valid teams, one above and one negative. Reading such a team yields 0,
    // so the 999 has gone nowhere.
    for (int32_t team : {0, 3, -1}) {
        g.setNumberOfTickets(team, 999);
        g.getCombat().setNumberOfTicketPerPlayer(team, 10);
        g.getCombat().setTicketLostPerMin(team, 1.0f);
        EXPECT_EQ(g.getNumberOfTickets(team), 0u) << team;
        EXPECT_EQ(g.getCombat().getScaledTicketLostPerMin(team), 0.0f) << team;
    }
    EXPECT_EQ(g.getNumberOfTickets(2), 300u);
    EXPECT_EQ(g.getCombat().getScaledTicketLostPerMin(1), 8.0f);
}

TEST(JoinHandshakeTest, TheAnswerCombinesTheConstantWithTheChallengesFirstFourBytes) {
    // Only the first four bytes count, and the rest show that a longer challenge changes nothing.
    // The combination is an exclusive or: 658555102 is 0x2740C0DE, and with 0x64636261 it gives
    // 0x4323A2BF, which is 1126408895. Reading the bytes in the other order would give a different
    // answer.
    const uint8_t challenge[10] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0};
    // 658555102 combined with "abcd" read as a little-endian word, 0x64636261.
    EXPECT_EQ(challengeAnswer(challenge, 658555102), 1126408895u);
    EXPECT_EQ(c_joinHandshakeConstant, 658555102u) << "the value client builds carry";
}

}  // namespace
}  // namespace gameservertest
}  // namespace kesk::vd
