#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/RemoteConsoleWire.h"
#include "support/ServerProcess.h"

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

}  // namespace
