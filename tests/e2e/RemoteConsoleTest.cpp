#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/HostedServerTest.h"
#include "support/RemoteConsoleWire.h"
#include "support/ServerProcess.h"

namespace remoteconsoletest {
namespace {

using namespace std::chrono_literals;

// The sample server with the remote console switched on in its admin settings: an administrator logs in over
// TCP and runs commands at the remote users' access level.
TEST(RemoteConsoleTest, AnAdministratorLogsInAndRunsCommands) {
    vdtest::Installation install;
    const uint16_t port = vdtest::freeLoopbackTcpPort();
    ASSERT_NE(port, 0);
    install.write("mods/vd2740/settings/adminsettings.con",
                  "admin.enableRemoteConsole admin s3cret " + std::to_string(port) + "\n");

    vdtest::ServerProcess server;
    ASSERT_TRUE(server.start(install.root(), {}));

    using Login = vdtest::RemoteConsoleTestClient::Login;
    vdtest::RemoteConsoleTestClient intruder;
    ASSERT_EQ(intruder.login(port, "admin", "guess", 20s), Login::Refused) << server.err();
    EXPECT_TRUE(intruder.closedByPeer(10s));

    vdtest::RemoteConsoleTestClient admin;
    ASSERT_EQ(admin.login(port, "admin", "s3cret", 10s), Login::Accepted);
    vdtest::rcon::Lines response;
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.getRemoteConsoleEnabled", "game.serverName"}, response, 10s));
    // Settings scripts run at full access; a remote user reaches the admin commands only.
    EXPECT_EQ(response, (vdtest::rcon::Lines{"1", "Unauthorised method!"}));
    EXPECT_TRUE(server.running()) << server.err();
    server.kill();
}

// The sample server with its remote console on a free port.
class RemoteConsoleAbuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = vdtest::freeLoopbackTcpPort();
        ASSERT_NE(port, 0);
        install.write("mods/vd2740/settings/adminsettings.con",
                      "admin.enableRemoteConsole admin s3cret " + std::to_string(port) + "\n");
        ASSERT_TRUE(server.start(install.root(), {}));
    }
    void TearDown() override {
        if (server.running()) server.kill();
    }

    vdtest::Installation install;
    vdtest::ServerProcess server;
    uint16_t port = 0;
};

using Login = vdtest::RemoteConsoleTestClient::Login;

TEST_F(RemoteConsoleAbuseTest, ALoginAndACommandSentByteByByteAreAnswered) {
    vdtest::RemoteConsoleTestClient admin;
    // Further apart than the server's frames, so that the bytes come in updates of their own.
    admin.sendInPieces(1, 15ms);
    ASSERT_EQ(admin.login(port, "admin", "s3cret", 20s), Login::Accepted) << server.err();
    vdtest::rcon::Lines response;
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.getRemoteConsoleEnabled", "game.serverName"}, response, 20s));
    EXPECT_EQ(response, (vdtest::rcon::Lines{"1", "Unauthorised method!"}));
    EXPECT_TRUE(server.running()) << server.err();
}

TEST_F(RemoteConsoleAbuseTest, ConnectionsBeyondTheCapOfThoseNotLoggedInAreRefused) {
    std::vector<std::unique_ptr<vdtest::RemoteConsoleTestClient>> quiet;
    for (int i = 0; i < 8; ++i) {
        quiet.push_back(std::make_unique<vdtest::RemoteConsoleTestClient>());
        ASSERT_TRUE(quiet.back()->connect(port, 20s)) << server.err();
        // Each is in before the next knocks.
        ASSERT_TRUE(quiet.back()->receivesChallenge(5s)) << i;
    }
    vdtest::RemoteConsoleTestClient refused;
    ASSERT_TRUE(refused.connect(port, 5s));
    EXPECT_TRUE(refused.closedByPeer(5s));
    EXPECT_FALSE(refused.receivesChallenge(0ms));

    // Once one of them has gone, an administrator gets in again.
    quiet.pop_back();
    vdtest::RemoteConsoleTestClient admin;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    Login login = Login::NoAnswer;
    while (login == Login::NoAnswer && std::chrono::steady_clock::now() < deadline)
        login = admin.login(port, "admin", "s3cret", 5s);
    ASSERT_EQ(login, Login::Accepted);
    vdtest::rcon::Lines response;
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.getRemoteConsoleEnabled"}, response, 10s));
    EXPECT_EQ(response, (vdtest::rcon::Lines{"1"}));
    EXPECT_TRUE(server.running()) << server.err();
}

// Connections that never log in, from two other addresses, each opened again as soon as the server closes it (at
// its login time-out, or to make room) and again after a short pause while it is refused.
class IdleConnections {
public:
    IdleConnections(uint16_t port, const std::vector<uint32_t>& addresses, size_t perAddress) : m_port(port) {
        for (uint32_t address : addresses)
            for (size_t i = 0; i < perAddress; ++i) {
                m_slots.push_back(std::make_unique<vdtest::RemoteConsoleTestClient>());
                m_slots.back()->setSourceAddress(address);
            }
    }
    ~IdleConnections() { stop(); }

    // Opens every connection, each in before the next knocks, then keeps them open on a thread of their own. The
    // first waits for the server to start listening, which under load takes longer than a knock.
    bool open() {
        for (const auto& slot : m_slots)
            if (!slot->connect(m_port, slot == m_slots.front() ? 30s : 5s) || !slot->receivesChallenge(5s))
                return false;
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const auto& slot : m_slots) {
                    if (m_stop) break;
                    if (slot->closedByPeer(5ms)) {
                        ++m_reopened;
                        slot->connect(m_port, 1s);
                    }
                }
                std::this_thread::sleep_for(20ms);
            }
        });
        return true;
    }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    int reopened() const { return m_reopened; }

private:
    uint16_t m_port;
    std::vector<std::unique_ptr<vdtest::RemoteConsoleTestClient>> m_slots;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_reopened{0};
};

// Sixteen idle connections from two other addresses fill every place for connections that have not logged in,
// and are opened again whenever one closes; an administrator still logs in every time, without waiting for an idle
// connection's login time (10 s) to run out: the login's deadline is half of it.
TEST_F(RemoteConsoleAbuseTest, IdleConnectionsOfTwoOtherAddressesLeaveTheAdministratorAPlace) {
    IdleConnections idle(port, {0x7F000002, 0x7F000003}, 8);  // 127.0.0.2 and 127.0.0.3
    ASSERT_TRUE(idle.open()) << server.err();
    for (int attempt = 0; attempt < 10; ++attempt) {
        vdtest::RemoteConsoleTestClient admin;
        ASSERT_EQ(admin.login(port, "admin", "s3cret", 5s), Login::Accepted) << "attempt " << attempt << server.err();
        vdtest::rcon::Lines response;
        ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.getRemoteConsoleEnabled"}, response, 10s));
        EXPECT_EQ(response, (vdtest::rcon::Lines{"1"}));
    }
    idle.stop();
    EXPECT_GT(idle.reopened(), 0) << "the idle connections gave way and came back";
    EXPECT_TRUE(server.running()) << server.err();
}

// Over the remote console the end-user commands answer, at the level the module's table gives them.
class RemoteConsoleLevelsTest : public vdtest::HostedServerTest {};

TEST_F(RemoteConsoleLevelsTest, ThePlayerListAnswersAtTheEndUserLevel) {
    // A bot player needs the AI main object to drive it.
    install.write(c_autoexec, "AI.init 0\ngame.createUnspawnedAIPlayer Bob 1\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("game.listPlayers"), "Id:255 - Bob is remote  is an AI bot.\n") << server.err();
    EXPECT_EQ(ask("game.serverPort"), "Unauthorised method!");
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace remoteconsoletest
