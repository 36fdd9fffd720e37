#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/Connection/GameEventManager.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

// Input from outside the server (a datagram, a remote console request, a settings script line) that the server
// cannot use is refused; the server goes on serving.
namespace badinputtest {
namespace {

using namespace std::chrono_literals;

using Login = vdtest::RemoteConsoleTestClient::Login;

const std::string c_settings = "mods/vd2740/settings/serversettings.con";
const std::string c_adminSettings = "mods/vd2740/settings/adminsettings.con";

// A TCP port on 127.0.0.1 taken by a socket that is bound but does not listen, so nothing can connect to it.
class HeldTcpPort {
public:
    HeldTcpPort() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~HeldTcpPort() { release(); }
    HeldTcpPort(const HeldTcpPort&) = delete;
    HeldTcpPort& operator=(const HeldTcpPort&) = delete;

    uint16_t port() const { return m_port; }
    void release() {
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        gamePort = vdtest::freeLoopbackUdpPort();
        lanPort = vdtest::freeLoopbackUdpPort();
        ASSERT_NE(gamePort, 0);
        ASSERT_NE(lanPort, 0);
        ASSERT_NE(gamePort, lanPort);
        install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                      std::to_string(gamePort) + "\ngame.serverInternet 0\ngame.gameSpyLANPort " +
                                      std::to_string(lanPort) + "\n");
    }
    void TearDown() override {
        if (server.running()) server.kill();
    }

    bool serving() {
        const std::string basic = vdtest::askUdp(lanPort, "\\basic\\", 30s);
        return server.running() && basic.find("\\gamename\\") != std::string::npos;
    }

    vdtest::Installation install;
    vdtest::ServerProcess server;
    uint16_t gamePort = 0;
    uint16_t lanPort = 0;
};

// The settings ask for the remote console on a port that is taken: the server hosts without it and opens it once
// the port is free.
TEST_F(BadInputTest, ARemoteConsolePortInUseWaitsForThePort) {
    HeldTcpPort held;
    ASSERT_NE(held.port(), 0);
    install.write(c_adminSettings, "admin.enableRemoteConsole admin s3cret " + std::to_string(held.port()) + "\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_TRUE(serving()) << server.err();

    held.release();
    vdtest::RemoteConsoleTestClient admin;
    ASSERT_EQ(admin.login(held.port(), "admin", "s3cret", 20s), Login::Accepted) << server.err();
    vdtest::rcon::Lines response;
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.getRemoteConsoleEnabled"}, response, 10s));
    EXPECT_EQ(response, (vdtest::rcon::Lines{"1"}));
    EXPECT_TRUE(server.running()) << server.err();
}

// A remote administrator moves the console to a port that is taken: the server goes on, and the console comes
// back on the new port when it is free.
TEST_F(BadInputTest, ARemoteConsoleMovedToAPortInUseComesBackWhenItIsFree) {
    const uint16_t first = vdtest::freeLoopbackTcpPort();
    ASSERT_NE(first, 0);
    HeldTcpPort held;
    ASSERT_NE(held.port(), 0);
    install.write(c_adminSettings, "admin.enableRemoteConsole admin s3cret " + std::to_string(first) + "\n");
    ASSERT_TRUE(server.start(install.root(), {}));

    vdtest::RemoteConsoleTestClient admin;
    ASSERT_EQ(admin.login(first, "admin", "s3cret", 30s), Login::Accepted) << server.err();
    vdtest::rcon::Lines response;
    // The first line ends the server this connection belongs to, so no answer is waited for.
    admin.ask("ConsoleMessage",
              {"admin.disableRemoteConsole",
               "admin.enableRemoteConsole admin s3cret " + std::to_string(held.port())},
              response, 2s);
    EXPECT_TRUE(admin.closedByPeer(10s));
    ASSERT_TRUE(serving()) << server.err();

    held.release();
    vdtest::RemoteConsoleTestClient again;
    ASSERT_EQ(again.login(held.port(), "admin", "s3cret", 20s), Login::Accepted) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

// Datagrams no client or browser sends, on the game port and on the query port: each is dropped, and both ports
// go on answering.
TEST_F(BadInputTest, MalformedDatagramsAreDropped) {
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_TRUE(serving()) << server.err();

    using Bytes = vdtest::NetTestClient::Bytes;
    Bytes truncatedRequest = vdtest::NetTestClient::connectRequest({0x1002, 1600, "", {}});
    truncatedRequest.resize(truncatedRequest.size() / 2);
    const std::vector<Bytes> strangers = {
        {},
        {0x00},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        truncatedRequest,
        // Data for a connection that does not exist, its length claiming more than came.
        {0x00, 0x01, 0xF0, 0x00, 0x00, 0x00, 0x00, 0xB7, 0x05, 0x2A, 0x2A},
        // A disconnect from nobody.
        {0x07, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00},
        Bytes(1472, 0xF5),
        Bytes(9000, 0x5A),
    };
    vdtest::NetTestClient stranger;
    ASSERT_TRUE(stranger.open(gamePort));
    for (const Bytes& datagram : strangers) stranger.sendRaw(datagram);

    const vdtest::UdpPeer browser;
    ASSERT_TRUE(browser.ok());
    for (const std::string& query : {std::string(), std::string("\\"), std::string("\\basic"),
                                     std::string(4000, '\\'), std::string("\\players\\\\\\\\\\team\\"),
                                     std::string("\xFE\xFD\x00\x01", 4)})
        browser.sendTo(lanPort, query);

    // The game port still answers a probe, and the query port a query.
    EXPECT_TRUE(stranger.sync(5000ms)) << server.err();
    EXPECT_TRUE(serving()) << server.err();
}

// A connected client's game events are made by the game's event makers in its event pool as they arrive, so
// both exist once the game does; the client stays connected and the server serving.
TEST_F(BadInputTest, AConnectedClientsGameEventsLeaveTheServerServing) {
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_TRUE(serving()) << server.err();
    ASSERT_TRUE(vdtest::bringUpGameEventSystem());

    vdtest::GameTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    ASSERT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
    for (uint16_t id = 1; id <= 20; ++id)
        ASSERT_TRUE(client.connection().getGameEventManager().sendDestroyObject(id));
    // The events are acknowledged once the server has read them (the server's own greeting waits, unread, in
    // the client's channel meanwhile).
    const auto& events = client.connection().getGameEventManager();
    const auto acknowledged = [&] { return events.getQueuedCount() == 0 && events.getListsInFlight() == 0; };
    EXPECT_TRUE(client.runUntil([&] { return acknowledged() || !server.running(); }, 10000ms)) << server.err();
    EXPECT_TRUE(acknowledged()) << server.err();
    // Events the game could not make would have dropped the client.
    client.runUntil([] { return false; }, 500ms);
    EXPECT_EQ(client.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
    EXPECT_TRUE(serving()) << server.err();
}

}  // namespace
}  // namespace badinputtest
