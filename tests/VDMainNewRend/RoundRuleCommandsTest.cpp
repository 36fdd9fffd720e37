/*
 * Sends console lines to a hosted network game and checks both the answer each caller gets and the
 * state the game is left in. ask runs a line as a script does, while remote runs it as a user of
 * the remote console; the two reach different commands that can work on the same value. The
 * commands for the running game answer only after startNetwork, so the later tests begin with it.
 * Beyond the plain settings, the tests follow derived effects: ticket numbers computed from the
 * player maximum, and the update rate and packet size of a client that is already connected.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IModule.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/World/IScoreManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "GameSettingsFixture.h"
#include "HostingSettingsFixture.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Module.h"
#include "VDMainNewRend/SetupOperations.h"
#include "support/GameTestClient.h"

namespace kesk::vd::testing {
namespace roundrulecommandstest {
namespace {

// A started network game hosting on a free loopback port, with lines run on the main console as a script does
// and on the remote console as its users do.
class RoundRuleCommandsTest : public HostingSettingsTest {
protected:
    // The mode is fixed to conquest here, so the first test can see its switch to GPM_TDM as a
    // real change.
    void SetUp() override {
        HostingSettingsTest::SetUp();
        s().serverSettings().internet = false;
        s().setGamePlayMode(GPM_CQ);
    }
    // The fourth flag marks the line as a remote user's. The fifth, which marks a script's line,
    // stays false, and that difference decides which commands are open to the caller.
    std::string remote(const std::string& line) {
        std::string result;
        orn2::io::remoteConsole.executeString(line + "\n", result, false, false, false, true, false);
        return result;
    }
};

enum Caller { Script, RemoteUser };

// One line with the exact answer expected for it. A setter that succeeds answers with an empty
// string, so its effect is seen only through a getter further down.
struct Line {
    Caller caller;
    const char* line;
    const char* answer;
};

// Before the start these commands are unknown rather than refused, because the console does not
// have them yet. The game mode belongs to the set-up and can be changed already.
TEST_F(RoundRuleCommandsTest, BeforeTheNetworkStartOnlyTheSetUpCommandsAnswer) {
    for (const char* line : {"game.kickBack", "game.setTicketLostPerMin 1 4", "game.maxNrOfPlayers 10",
                             "game.timeLimit", "admin.kickBack 0.5", "admin.setNrOfRounds 3",
                             "admin.maxAllowedConnectionType CTModem56Kbps", "game.setUseActiveCombatArea 1"})
        EXPECT_EQ(ask(line), "Unknown object or method!") << line;
    EXPECT_EQ(ask("game.gamePlayMode GPM_TDM"), "");
    EXPECT_EQ(ask("game.gamePlayMode"), "GPM_TDM");
    EXPECT_EQ(s().getGamePlayMode(), GPM_TDM);
    // An unknown mode is conquest: reported, never refused.
    EXPECT_EQ(ask("game.gamePlayMode GPM_FOO"), "");
    // The mode was GPM_TDM before the unknown name, so a misspelt mode does change the setting. In
    // the next step, a match for gpm_tdm would have turned the answer back into GPM_TDM.
    EXPECT_EQ(ask("game.gamePlayMode"), "GPM_CQ");
    EXPECT_EQ(ask("game.gamePlayMode gpm_tdm"), "") << "names are matched in their own case";
    EXPECT_EQ(ask("game.gamePlayMode"), "GPM_CQ");
}

TEST_F(RoundRuleCommandsTest, LinesAnswerAtTheirCallersLevel) {
    ASSERT_TRUE(s().startNetwork());
    // This answer differs from that of an unknown command: the command exists, but the caller's
    // level does not reach it.
    const char* unauthorised = "Unauthorised method!";
    // The lines run in order on one game, so moving one can change the answers below it.
    // Out-of-range values are mostly pulled to the nearest limit: 5 becomes 2 for soldierFFRatio,
    // 0.5 becomes 1 and 100 becomes 30 for timeBeforeRestartMap. assultTeam 3 becomes 0 instead of
    // 2, and kickBack 5 passes unchanged. Setting delayBeforeStartingGame to 15 also sets the
    // round delay, but setting the round delay to 4 leaves the first at 15. 300 is refused
    // outright because a U8 ends at 255.
    const Line lines[] = {
        // Start values of the live settings.
        {Script, "admin.spawnDelayPenaltyForTK", "1"},
        {Script, "admin.nrOfTKToKick", "5"},
        {Script, "admin.banPlayerOnTKKick", "0"},
        {Script, "admin.maxAllowedConnectionType", "CTLanT1"},
        {Script, "admin.bandwidthChokeLimit", "0"},
        {Script, "admin.allowNoseCam", "1"},
        {Script, "game.spawnWaveTime", "5"},
        {Script, "game.materialToGiveDamage", "7"},
        {Script, "game.timeBeforeRestartMap", "10"},
        // Clamps.
        {Script, "game.soldierFFRatio 5", ""},
        {Script, "game.soldierFFRatio", "2"},
        {Script, "game.vehicleFFRatio -1", ""},
        {Script, "game.vehicleFFRatio", "0"},
        {Script, "game.vehicleFFRatioOnSplash 2.5", ""},
        {Script, "game.vehicleFFRatioOnSplash", "2"},
        {Script, "game.kickBack 5", ""},
        {Script, "game.kickBack", "5"},
        {Script, "game.timeBeforeRestartMap 0.5", ""},
        {Script, "game.timeBeforeRestartMap", "1"},
        {Script, "game.timeBeforeRestartMap 100", ""},
        {Script, "game.timeBeforeRestartMap", "30"},
        {Script, "game.assultTeam 3", ""},
        {Script, "game.assultTeam", "0"},
        {Script, "game.assultTeam 2", ""},
        {Script, "game.assultTeam", "2"},
        {Script, "game.maxNrOfPlayers 100", ""},
        {Script, "game.maxNrOfPlayers", "64"},
        {Script, "game.delayBeforeStartingGame 15", ""},
        {Script, "game.roundDelayBeforeStartingGame", "15"},
        {Script, "game.roundDelayBeforeStartingGame 4", ""},
        {Script, "game.delayBeforeStartingGame", "15"},
        // A token that does not convert refuses the line; the value stays.
        {Script, "game.materialToGiveDamage 300", "Argument 1 is not a valid U8!"},
        {Script, "game.materialToGiveDamage", "7"},
        {Script, "game.scoreLimit many", "Argument 1 is not a valid unsigned int!"},
        {Script, "game.scoreLimit", "0"},
        // Twins reach the same values, and a remote user reaches only the twins.
        {RemoteUser, "admin.kickBack 0.5", ""},
        {Script, "game.kickBack", "0.5"},
        {RemoteUser, "admin.setNrOfRounds 3", ""},
        {Script, "game.nrOfRounds", "3"},
        {RemoteUser, "admin.setTicketRatio 1.5", ""},
        {Script, "game.ticketRatio", "1.5"},
        {RemoteUser, "admin.soldierFFRatio 9", ""},
        {RemoteUser, "admin.soldierFFRatio", "2"},
        {RemoteUser, "admin.kickBackOnSplash 0.25", ""},
        {Script, "game.kickBackOnSplash", "0.25"},
        {RemoteUser, "admin.timeLimit 600", ""},
        {Script, "game.timeLimit", "600"},
        {RemoteUser, "admin.timeBeforeRestartMap 0", ""},
        {Script, "game.timeBeforeRestartMap", "1"},
        {RemoteUser, "admin.nrOfTKToKick -3", ""},
        {RemoteUser, "admin.nrOfTKToKick", "0"},
        {RemoteUser, "admin.maxAllowedConnectionType CTBogus", ""},
        {RemoteUser, "admin.maxAllowedConnectionType", "CTLanT1"},
        {RemoteUser, "game.kickBack", unauthorised},
        {RemoteUser, "game.nrOfRounds", unauthorised},
        {RemoteUser, "game.setTicketLostPerMin 1 4", unauthorised},
        {RemoteUser, "game.maxNrOfPlayers 10", unauthorised},
        {RemoteUser, "game.gamePlayMode", unauthorised},
        {RemoteUser, "game.viewDistance 1500", unauthorised},
        {RemoteUser, "game.debugCallbackDisabled 1", ""},
        {RemoteUser, "game.debugCallbackDisabled", "1"},
        {RemoteUser, "game.setRemoteConsoleCurrentLine typed", ""},
        // Only an archived script reaches the view distance.
        {Script, "game.viewDistance 1500", unauthorised},
    };
    for (const Line& l : lines) {
        const std::string answer = l.caller == Script ? ask(l.line) : remote(l.line);
        EXPECT_EQ(answer, l.answer) << (l.caller == Script ? "script: " : "remote: ") << l.line;
    }
    // The script's 100 was cut to 64 and the remote user's 10 was refused, so 64 is the value that
    // must have reached the net server.
    EXPECT_EQ(server()->getNetServer()->getMaxConnections(), 64u) << "the connection limit follows the maximum";
}

TEST_F(RoundRuleCommandsTest, TicketCommandsScaleWithThePlayersOfTheMoment) {
    ASSERT_TRUE(s().startNetwork());
    GameServer& g = *server();
    run("game.maxNrOfPlayers 32");
    // The loss is scaled with the maximum in force when the command runs: at 32 players the 4 is
    // held as 8 per minute, one ticket every 60 / 8 = 7.5 seconds. Raising the maximum afterwards
    // leaves it at 8, so a script has to set the maximum first.
    run("game.setTicketLostPerMin 1 4");
    EXPECT_FLOAT_EQ(g.getCombat().getScaledTicketLostPerMin(1), 8.0f);
    EXPECT_FLOAT_EQ(g.getCombat().getTicketLossInterval(1), 7.5f);
    run("game.maxNrOfPlayers 64");
    EXPECT_FLOAT_EQ(g.getCombat().getScaledTicketLostPerMin(1), 8.0f) << "never rescaled";
    EXPECT_FLOAT_EQ(g.getCombat().getScaledTicketLostPerMin(2), 0.0f) << "a team no script set has no drain";

    run("game.maxNrOfPlayers 24");
    // Half of 24 players times 10 tickets is 120. With the ratio 1 to 2, team 2 gets twice that,
    // 240, and team 1 half of it, 60.
    run("game.setTeamRatio 1 2");
    run("game.setNumberOfTicketPerPlayer 2 10");
    run("game.setNumberOfTicketPerPlayer 1 10");
    EXPECT_EQ(g.getNumberOfTickets(2), 240u);
    EXPECT_EQ(g.getNumberOfTickets(1), 60u);
    // Half of 25 is cut to 12 before multiplying, so the result is again 12 * 10 * 2 = 240.
    // Keeping 12.5 would give 250.
    run("game.maxNrOfPlayers 25");
    run("game.setNumberOfTicketPerPlayer 2 10");
    EXPECT_EQ(g.getNumberOfTickets(2), 240u) << "half of 25 players is 12";
    // Other teams change nothing, silently.
    for (const char* line : {"game.setNumberOfTickets 3 100", "game.setNumberOfTicketPerPlayer 0 5",
                             "game.setTicketLostPerMin 4294967295 9", "game.setCurrentNumberOfTickets 3 7"})
        EXPECT_EQ(ask(line), "") << line;
    // An empty answer does not show that a line did nothing, so the values of the real teams are
    // read again.
    EXPECT_EQ(g.getNumberOfTickets(2), 240u);
    EXPECT_EQ(g.getNumberOfTickets(1), 60u);
    EXPECT_FLOAT_EQ(g.getCombat().getScaledTicketLostPerMin(1), 8.0f);

    // The current tickets are kept by the score manager, so the test publishes one of its own. The
    // saved pointer goes back before that one is released, which keeps the global from naming a
    // released object.
    orn2::world::IScoreManager* const saved = orn2::world::scoreManager;
    orn2::world::IScoreManager* scores = static_cast<orn2::world::IScoreManager*>(
        orn2::createObject<orn2::world::ScoreManager>(orn2::world::IID_IScoreManager, 0));
    // Checked before the global is replaced, so a failed creation leaves the published manager as
    // it was.
    ASSERT_NE(scores, nullptr);
    orn2::world::scoreManager = scores;
    orn2::world::TeamScore& team1 = scores->getTeamScore(1);
    run("game.setCurrentNumberOfTickets 1 77");
    EXPECT_EQ(team1.tickets, 77);
    run("game.setCurrentNumberOfTickets 1 4294967295");
    EXPECT_EQ(team1.tickets, 0) << "past the signed range counts as negative";
    run("game.setCurrentNumberOfTickets 1 2147483647");
    EXPECT_EQ(team1.tickets, 2147483647);
    orn2::world::scoreManager = saved;
    scores->release();
}

TEST_F(RoundRuleCommandsTest, ConnectionLimitsActOnTheClientsAtOnce) {
    ASSERT_TRUE(s().startNetwork());
    GameServer& g = *server();
    vdtest::GameTestClient client;
    // The client drives the game while it waits, one step of 1/30 second at a time. Nothing else
    // in this test calls update, so without the pump the connection would not be answered.
    client.setPump([&g] { g.update(0, 1.0f / 30.0f); });
    ASSERT_TRUE(client.open(static_cast<uint16_t>(s().serverSettings().serverPort)));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted);
    const int32_t id = client.transport().connectionId();
    ClientConnection* found = nullptr;
    // The lookup is repeated for up to five seconds because the connection may show up some
    // updates after the client was accepted. The lambda stores each answer in found, which the
    // test uses afterwards.
    client.waitUntil([&] { return (found = g.getPacketPump()->findConnectionByPlayerId(id)) != nullptr; },
                     std::chrono::seconds(5));
    ASSERT_NE(found, nullptr);
    ClientConnection& connection = *found;
    // The type is set explicitly, so that fastRate and fastSize are the CTLanT1 values the limits
    // below are measured against.
    ASSERT_TRUE(g.getConnectionBandwidth().setClientConnectionType(id, CTLanT1));
    const int32_t fastRate = connection.getUpdateRate();
    const int32_t fastSize = connection.getPacketSizeLimit();

    run("admin.maxAllowedConnectionType CTBogus");
    EXPECT_EQ(connection.getConnectionType(), CTLanT1) << "an unknown name changes nothing";
    run("admin.maxAllowedConnectionType CTModem56Kbps");
    EXPECT_EQ(connection.getConnectionType(), CTModem56Kbps);
    const ConnectionTypeSettings& modem = connectionTypeTable[CTModem56Kbps];
    EXPECT_EQ(connection.getUpdateRate(), static_cast<int32_t>(modem.updateRate()));
    EXPECT_EQ(connection.getPacketSizeLimit(), static_cast<int32_t>(modem.packetSizeLimit()));
    // Updates per second times bytes per packet is the bandwidth used, the same product the choke
    // limits below are built from.
    EXPECT_LT(connection.getUpdateRate() * connection.getPacketSizeLimit(), fastRate * fastSize);

    // The choke: a share that still fits 261 bytes shrinks the packets, a smaller one slows the rate.
    run("admin.maxAllowedConnectionType CTLanT1");
    // The client is put back on CTLanT1 by hand, so the test does not rely on the raised limit to
    // do that.
    ASSERT_TRUE(g.getConnectionBandwidth().setClientConnectionType(id, CTLanT1));
    // The numbers below need this room: 300 bytes must be a real reduction, and the rate must be
    // able to fall by 5.
    ASSERT_GT(fastSize, 300);
    ASSERT_GT(fastRate, 15);
    run("admin.bandwidthChokeLimit 0");
    EXPECT_EQ(connection.getPacketSizeLimit(), fastSize) << "0 never slows";
    // The limit divided by the rate gives the packet size: fastRate * 300 leaves 300 bytes for
    // each update, above the floor of 261, so the rate is untouched.
    run("admin.bandwidthChokeLimit " + std::to_string(fastRate * 300));
    EXPECT_EQ(connection.getPacketSizeLimit(), 300);
    EXPECT_EQ(connection.getUpdateRate(), fastRate);
    run("admin.bandwidthChokeLimit " + std::to_string(fastRate * 261));
    EXPECT_EQ(connection.getPacketSizeLimit(), 261) << "the floor itself is still a packet size";
    // A share of 100 bytes is below the floor, so the size stops at 261 and the rate drops by 5.
    // With a rate of 30, the limit would be 3000 and the client would end at 25 updates of 261
    // bytes.
    run("admin.bandwidthChokeLimit " + std::to_string(fastRate * 100));
    EXPECT_EQ(connection.getPacketSizeLimit(), 261);
    EXPECT_EQ(connection.getUpdateRate(), fastRate - 5);
    EXPECT_EQ(ask("admin.bandwidthChokeLimit"), std::to_string(fastRate * 100));
}

}  // namespace
}  // namespace roundrulecommandstest
}  // namespace kesk::vd::testing
