#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>

#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Matchmaking/ASEProtocol.h"
#include "Matchmaking/QueryReport.h"
#include "Matchmaking/ServerReporter.h"
#include "support/FreePort.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

// The start of hosting and the traffic of the running server, as its clients and its administrator see them.
namespace hostingtest {
namespace {

using namespace std::chrono_literals;

class HostingTest : public vdtest::HostedServerTest {
protected:
    // Starts the server, waits until it serves, and connects the client over the transport.
    void startAndConnect(vdtest::GameTestClient& client) {
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_EQ(ask("admin.votingTime"), "60") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
        ASSERT_TRUE(client.open(gamePort));
        ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    }
};

// The server's own start-up script runs once hosting has started, after the admin settings.
TEST_F(HostingTest, TheAutoExecScriptRunsWhenHostingStarts) {
    install.write(c_autoexec, "admin.voteMapMajority 0.55\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("admin.voteMapMajority"), "0.55") << server.err();
}

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

// The reason the server disconnects the client with, 0 when it does not in time.
uint32_t dropReason(vdtest::GameTestClient& client) {
    client.runUntil([&] { return client.transport().countOfType(vdtest::NetTestClient::c_disconnect) > 0; }, 10s);
    const auto disconnect = client.transport().waitForType(vdtest::NetTestClient::c_disconnect, 1s);
    return disconnect ? disconnect->u32(8) : 0;
}

// A client joins the running server on the sample level as a real client does and stays.
TEST_F(HostingTest, AClientJoinsTheSampleLevel) {
    vdtest::GameTestClient client;
    ASSERT_NO_FATAL_FAILURE(startAndConnect(client));
    Events received;
    ASSERT_TRUE(client.join({}, received)) << server.err();
    std::string level;
    size_t maps = 0;
    for (const auto& e : received) {
        if (e->getType() == kesk::vd::GESetLevel) level = static_cast<const kesk::vd::SetLevelEvent&>(*e).getLevelName();
        if (e->getType() == kesk::vd::GEMap) {
            ++maps;
            EXPECT_TRUE(static_cast<const kesk::vd::MapEvent&>(*e).m_flag) << "a map-list entry's flag";
        }
    }
    EXPECT_NE(level.find("sample"), std::string::npos) << level;
    EXPECT_GE(maps, 1u) << "the map list";
    client.runUntil([] { return false; }, 1000ms);
    EXPECT_EQ(client.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
}

// A client of another build of the protocol, whose answer to the challenge is wrong, is dropped.
TEST_F(HostingTest, AWrongChallengeAnswerIsDropped) {
    vdtest::GameTestClient client;
    ASSERT_NO_FATAL_FAILURE(startAndConnect(client));
    vdtest::GameTestClient::JoinRequest request;
    request.handshakeConstant ^= 1;
    Events received;
    EXPECT_FALSE(client.join(request, received));
    EXPECT_EQ(dropReason(client), 27u) << server.err();
}

// A joined client's remote command runs under the remote admin password, at the remote console's level; wrong
// passwords are ignored and, repeated, drop the client.
TEST_F(HostingTest, RemoteCommandsRunOnlyUnderTheRemoteAdminPassword) {
    install.write(c_adminSettings, install.read(c_adminSettings) + "admin.enableRemoteAdmin pw12\n");
    vdtest::GameTestClient client;
    ASSERT_NO_FATAL_FAILURE(startAndConnect(client));
    Events received;
    // Without a player: the test client holds no spectator camera whose state it could read.
    vdtest::GameTestClient::JoinRequest request;
    request.askForPlayer = false;
    ASSERT_TRUE(client.join(request, received)) << server.err();
    kesk::vd::GameEventManager& events = client.connection().getGameEventManager();
    const auto send = [&](const std::string& password, const std::string& command) {
        ASSERT_TRUE(events.sendRemoteCommand(password, command));
        ASSERT_TRUE(client.runUntil([&] { return events.getQueuedCount() == 0; }, 10s));
    };
    // The server reads a client's events in order: once a later command shows, every earlier one was read.
    const auto waitFor = [&](const std::string& line, const std::string& value) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string answer;
        while ((answer = ask(line)) != value && std::chrono::steady_clock::now() < deadline)
            client.runUntil([] { return false; }, 100ms);
        return answer;
    };
    send("pw12", "admin.votingTime 45");
    ASSERT_EQ(waitFor("admin.votingTime", "45"), "45") << server.err();
    send("pw12", "admin.votingTime 50\nadmin.votingTime 55");
    send("PW12", "admin.votingTime 30");
    send("pw1", "admin.votingTime 30");
    send("pw12", "admin.voteMapMajority 0.75");
    ASSERT_EQ(waitFor("admin.voteMapMajority", "0.75"), "0.75") << server.err();
    EXPECT_EQ(ask("admin.votingTime"), "45") << "no second line, and wrong passwords run nothing";
    EXPECT_EQ(client.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u);
    ASSERT_TRUE(events.sendRemoteCommand("guess", "admin.votingTime 30"));
    EXPECT_EQ(dropReason(client), 27u) << "the third wrong password";
    EXPECT_EQ(ask("admin.votingTime"), "45");
}

// With "+priorityDaemon 1" the server tells the daemon of its start, then asks it for a higher priority while
// it starts hosting; with no daemon to answer it waits its two seconds and hosts all the same.
TEST_F(HostingTest, ThePriorityDaemonIsToldOfTheStartAndAskedForPriority) {
    std::unique_ptr<vdtest::UdpPeer> held;
    ASSERT_TRUE(vdtest::awaitFixedPort([&] {
        held = std::make_unique<vdtest::UdpPeer>("127.0.0.1", 2022);
        return held->ok();
    })) << "port 2022 is in use on this machine";
    const vdtest::UdpPeer& daemon = *held;
    ASSERT_TRUE(server.start(install.root(), {"+priorityDaemon", "1"}));
    // Only this server's messages count: another test may send to the same port meanwhile.
    const std::string pid = std::to_string(server.pid());
    const auto received = [&] {
        for (int i = 0; i < 5; ++i) {
            const auto datagram = daemon.receive(30000);
            if (!datagram) break;
            if (datagram->text.size() > 1 && datagram->text.substr(1) == pid) return datagram->text;
        }
        return std::string();
    };
    EXPECT_EQ(received(), "l" + pid) << server.err();
    EXPECT_EQ(received(), "p" + pid) << server.err();
    EXPECT_EQ(ask("admin.votingTime"), "60") << server.err();
}

// A list service's query socket, which the server binds on the first free port from where the service begins,
// with no claim of a test's: the LAN one off the Internet, the first Internet one from its default and the second
// at the game port + 123.
struct ListingPortCase {
    const char* name;
    bool internet;
    const char* query;
    int first;  // the first port tried, above the game port when `fromGamePort`
    int count;
    bool fromGamePort;
};
class ListingPortTest : public vdtest::HostedServerTest, public ::testing::WithParamInterface<ListingPortCase> {};

// A browser finds the service of the server among all the machine's by its game port in the answer. Once the
// server has ended, that port is none that a draw would hand out for another test's server: the first servers of
// a test run all start at once, and a game port drawn where one of them binds its listing would be lost to it
// before its own server bound it, which then ends without a word.
TEST_P(ListingPortTest, TheListingsOwnPortIsNeverDrawnForAnotherServer) {
    const ListingPortCase& c = GetParam();
    install.write(c_settings, install.read(c_settings) + "game.serverInternet " + (c.internet ? "1" : "0") + "\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_EQ(ask("admin.votingTime"), "60") << server.err();

    vdtest::UdpPeer browser;
    ASSERT_TRUE(browser.ok());
    const int first = c.fromGamePort ? gamePort + c.first : c.first;
    const std::string hostPort = "\\hostport\\" + std::to_string(gamePort) + "\\";
    uint16_t listingPort = 0;
    for (int round = 0; round < 20 && listingPort == 0; ++round) {
        for (int port = first; port < first + c.count; ++port) browser.sendTo(static_cast<uint16_t>(port), c.query);
        for (auto answer = browser.receive(250); answer && listingPort == 0; answer = browser.receive(250)) {
            const std::string& text = answer->text;
            const bool ours = text.rfind("EYE1", 0) == 0 ? text.find(std::to_string(gamePort)) != std::string::npos
                                                         : text.find(hostPort) != std::string::npos;
            if (ours) listingPort = answer->port;
        }
    }
    ASSERT_NE(listingPort, 0) << "no answer from the server's listing";
    server.kill();
    EXPECT_FALSE(vdtest::drawable(SOCK_DGRAM, listingPort)) << listingPort;
}

INSTANTIATE_TEST_SUITE_P(
    Services, ListingPortTest,
    ::testing::Values(
        ListingPortCase{"Lan", false, "\\info\\", static_cast<int>(kesk::vd::c_defaultLanPort),
                        kesk::matchmaking::gamespy::c_queryReportPortTries, false},
        ListingPortCase{"FirstInternet", true, "\\info\\", static_cast<int>(kesk::vd::c_defaultGameSpyPort),
                        kesk::matchmaking::gamespy::c_queryReportPortTries, false},
        ListingPortCase{"SecondInternet", true, "s", kesk::matchmaking::ase::c_aseQueryPortOffset, 1, true}),
    [](const ::testing::TestParamInfo<ListingPortCase>& item) { return std::string(item.param.name); });

}  // namespace
}  // namespace hostingtest
