#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

namespace serverlistingtest {
namespace {

using namespace std::chrono_literals;

// The sample mod as a LAN game on a free LAN port.
class ServerListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        lanPort = vdtest::freeLoopbackUdpPort();
        ASSERT_NE(lanPort, 0);
        const std::string settings = "mods/vd2740/settings/serversettings.con";
        install.write(settings, install.read(settings) + "game.serverInternet 0\ngame.gameSpyLANPort " +
                                    std::to_string(lanPort) + "\n");
    }
    void TearDown() override {
        if (server.running()) server.kill();
    }

    vdtest::Installation install;
    vdtest::ServerProcess server;
    uint16_t lanPort = 0;
};

// A LAN game answers the server browsers' queries on its LAN port with its name, version and settings.
TEST_F(ServerListingTest, ALanServerAnswersQueries) {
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

// Four sources that flood the LAN port are held to their own share of answers, and together they stay far
// below what the socket answers for all: a fifth querier gets full answers while they go on.
TEST_F(ServerListingTest, AFifthQuerierIsAnsweredWhileFourSourcesFlood) {
    std::vector<std::unique_ptr<vdtest::UdpPeer>> flooders;
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        flooders.push_back(std::make_unique<vdtest::UdpPeer>(address));
        if (!flooders.back()->ok()) GTEST_SKIP() << "cannot bind " << address;
    }

    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_FALSE(vdtest::askUdp(lanPort, "\\basic\\", 30s).empty()) << server.err();

    std::atomic<bool> stop{false};
    std::atomic<int> refusals{0};
    // Each of them about 500 queries a second.
    std::thread flood([&] {
        while (!stop) {
            for (const auto& flooder : flooders) {
                flooder->sendTo(lanPort, "\\echo\\flood");
                while (const auto datagram = flooder->receive(0))
                    if (datagram->text == "\\f\\") ++refusals;
            }
            std::this_thread::sleep_for(2ms);
        }
    });
    // Their first bursts, which the per-sender guard lets through, have drained within a second.
    std::this_thread::sleep_for(1500ms);
    for (int query = 0; query < 10; ++query) {
        const std::string basic = vdtest::askUdp(lanPort, "\\basic\\", 2s);
        EXPECT_NE(basic.find("\\gamename\\valdrun2740"), std::string::npos) << "query " << query << ": " << basic;
        EXPECT_NE(basic.find("\\final\\"), std::string::npos) << "query " << query << ": " << basic;
        std::this_thread::sleep_for(200ms);
    }
    stop = true;
    flood.join();
    EXPECT_GT(refusals, 0) << "the flooders were held to their share";
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace serverlistingtest
