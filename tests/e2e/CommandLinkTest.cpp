#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

// The real server keeps the console commands of a source that nothing else names. The fire-arms template commands
// are such a source, and every tree compiles it outside the unity batches, so a server linked from only the
// objects something references lacks them in any configuration.
namespace commandlinke2etest {
namespace {

using namespace std::chrono_literals;

const std::string c_settings = "mods/vd2740/settings/serversettings.con";
const std::string c_autoexec = "mods/vd2740/settings/serverautoexec.con";

// The autoexec reads the sample rifle's magazine size as its kits script set it and shows it as the server's name
// on the status screen.
TEST(CommandLinkE2ETest, TheServerAnswersTheFireArmsTemplateCommands) {
    vdtest::Installation install;
    install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                  std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write(c_autoexec,
                  "ObjectTemplate.active sample_rifle\n"
                  "ObjectTemplate.magSize -> v_magSize\n"
                  "game.serverName v_magSize\n");
    vdtest::ServerProcess server;
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 120, 40));
    ASSERT_TRUE(server.waitForOutput("[pregame]", 60s)) << server.out();
    EXPECT_TRUE(server.waitForOutput("\"30\"", 10s)) << "the server name\n" << server.out();
    EXPECT_EQ(server.out().find("Unknown object or method!"), std::string::npos) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
}

}  // namespace
}  // namespace commandlinke2etest
