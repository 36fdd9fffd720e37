#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

// The start of hosting and the traffic of the running server, as its clients and its administrator see them.
namespace {

using namespace std::chrono_literals;
using Login = vdtest::RemoteConsoleTestClient::Login;

const std::string c_settings = "mods/vd2740/settings/serversettings.con";
const std::string c_adminSettings = "mods/vd2740/settings/adminsettings.con";
const std::string c_autoexec = "mods/vd2740/settings/serverautoexec.con";

class HostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        gamePort = vdtest::freeLoopbackUdpPort();
        consolePort = vdtest::freeLoopbackTcpPort();
        ASSERT_NE(gamePort, 0);
        ASSERT_NE(consolePort, 0);
        install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                      std::to_string(gamePort) + "\ngame.serverInternet 0\n");
        install.write(c_adminSettings, "admin.enableRemoteConsole admin s3cret " + std::to_string(consolePort) + "\n");
    }
    void TearDown() override {
        if (server.running()) server.kill();
    }

    std::string ask(const std::string& line) {
        vdtest::RemoteConsoleTestClient admin;
        if (admin.login(consolePort, "admin", "s3cret", 30s) != Login::Accepted) return "no login";
        vdtest::rcon::Lines response;
        if (!admin.ask("ConsoleMessage", {line}, response, 10s) || response.empty()) return "no answer";
        return response.front();
    }

    vdtest::Installation install;
    vdtest::ServerProcess server;
    uint16_t gamePort = 0;
    uint16_t consolePort = 0;
};

// The server's own start-up script runs once hosting has started, after the admin settings.
TEST_F(HostingTest, TheAutoExecScriptRunsWhenHostingStarts) {
    install.write(c_autoexec, "admin.voteMapMajority 0.55\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("admin.voteMapMajority"), "0.55") << server.err();
}

// With "+priorityDaemon 1" the server tells the daemon of its start, then asks it for a higher priority while
// it starts hosting; with no daemon to answer it waits its two seconds and hosts all the same.
TEST_F(HostingTest, ThePriorityDaemonIsToldOfTheStartAndAskedForPriority) {
    const vdtest::UdpPeer daemon("127.0.0.1", 2022);
    if (!daemon.ok()) GTEST_SKIP() << "port 2022 is in use on this machine";
    ASSERT_TRUE(server.start(install.root(), {"+priorityDaemon", "1"}));
    const auto received = [&] {
        const auto datagram = daemon.receive(30000);
        return datagram ? datagram->text : std::string();
    };
    const std::string started = received();
    const std::string asked = received();
    ASSERT_FALSE(started.empty()) << server.err();
    EXPECT_EQ(started.front(), 'l');
    EXPECT_EQ(asked, "p" + started.substr(1)) << "the same process id";
    EXPECT_EQ(ask("admin.votingTime"), "60") << server.err();
}

}  // namespace
