#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

namespace serverlistingtest {
namespace {

using namespace std::chrono_literals;

// A LAN game answers the server browsers' queries on its LAN port with its name, version and settings.
TEST(ServerListingTest, ALanServerAnswersQueries) {
    vdtest::Installation install;
    const uint16_t lanPort = vdtest::freeLoopbackUdpPort();
    ASSERT_NE(lanPort, 0);
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverInternet 0\ngame.gameSpyLANPort " +
                                std::to_string(lanPort) + "\n");

    vdtest::ServerProcess server;
    ASSERT_TRUE(server.start(install.root(), {}));
    const std::string basic = vdtest::askUdp(lanPort, "\\basic\\", 30s);
    EXPECT_NE(basic.find("\\gamename\\valdrun2740\\gamever\\v1.6"), std::string::npos) << basic << server.err();
    const std::string info = vdtest::askUdp(lanPort, "\\info\\", 10s);
    EXPECT_NE(info.find("\\hostname\\vd2740 sample server"), std::string::npos) << info;
    EXPECT_NE(info.find("\\mapname\\sample"), std::string::npos) << info;
    EXPECT_NE(info.find("\\gamemode\\pre"), std::string::npos) << info;
    EXPECT_TRUE(server.running()) << server.err();
    server.kill();
    const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
    EXPECT_NE(log.find("Setting up LAN host for local game\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace serverlistingtest
