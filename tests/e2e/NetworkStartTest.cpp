#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

namespace networkstarttest {
namespace {

using namespace std::chrono_literals;

// Whether a UDP socket is bound to the port, from the kernel's table.
bool udpPortBound(uint16_t port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // header
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", unsigned(port));
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0) return true;
    }
    return false;
}

// The sample mod's server hosts on the configured port once the game has started, and keeps hosting.
TEST(NetworkStartTest, TheSampleServerBindsItsGamePort) {
    vdtest::Installation install;
    const uint16_t port = vdtest::freeLoopbackUdpPort();
    ASSERT_NE(port, 0);
    ASSERT_FALSE(udpPortBound(port));
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverPort " + std::to_string(port) + "\n");

    vdtest::ServerProcess server;
    ASSERT_TRUE(server.start(install.root(), {}));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    bool bound = false;
    while (!bound && server.running() && std::chrono::steady_clock::now() < deadline) {
        bound = udpPortBound(port);
        if (!bound) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(bound) << server.err();
    EXPECT_TRUE(server.running()) << server.err();
    // The listing is set up after hosting has begun, so its line may follow the bind by a moment.
    const std::string line = "Setting up GameSpy and ASE for internet game\n";
    std::string log;
    while (server.running() && std::chrono::steady_clock::now() < deadline) {
        log = install.read("mods/vd2740/logs/vdlog_local.log");
        if (log.find(line) != std::string::npos) break;
        std::this_thread::sleep_for(50ms);
    }
    server.kill();
    log = install.read("mods/vd2740/logs/vdlog_local.log");
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

// A port another socket already holds cannot be hosted on: the server says which one and ends with status 0.
TEST(NetworkStartTest, APortInUseEndsTheServerWithTheFailedAddress) {
    vdtest::Installation install;
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const uint16_t port = vdtest::freeLoopbackUdpPort();
    address.sin_port = htons(port);
    ASSERT_EQ(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    // The quit only ends a server that did host, which would be the fault.
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(port) + "\nquit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ::close(holder);
    ASSERT_TRUE(r.finished) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
    EXPECT_NE((r.out + r.err + log).find("Couldn't start hosting on 127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << r.err << log;
}

}  // namespace
}  // namespace networkstarttest
