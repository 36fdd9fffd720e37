#pragma once
// A hosted installation that the server browsers of the LAN can list, with the join of a test client as a real
// client joins: the LAN listing on a free port, the start that waits until the server answers it, and the join.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/File/System.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/UdpPeer.h"

namespace vdtest {

class ListedServerTest : public HostedServerTest {
protected:
    void SetUp() override {
        HostedServerTest::SetUp();
        if (HasFatalFailure()) return;
        lanPort = freeLoopbackUdpPort();
        ASSERT_NE(lanPort, 0);
        addSettings("game.gameSpyLANPort " + std::to_string(lanPort) + "\n");
    }
    // Lines appended to the server settings.
    void addSettings(const std::string& lines) { install.write(c_settings, install.read(c_settings) + lines); }
    // Waits until the started server answers the server browsers, then readies the process's clients.
    void awaitListing() {
        using namespace std::chrono_literals;
        ASSERT_FALSE(askUdp(lanPort, "\\basic\\", 30s).empty()) << server.out() << server.err();
        ASSERT_TRUE(bringUpGameEventSystem());
        // Clients pace what they send by the clock, which a client starts with itself.
        kesk::orn2::io::initSystemTimer();
    }
    // The client leaves as a real one does and the server is quit at its console; it ends without a leak.
    void leaveAndQuit(GameTestClient& client) {
        using namespace std::chrono_literals;
        EXPECT_FALSE(client.readFailed());
        client.transport().sendDisconnect(0);
        server.writeStdin("quit\r");
        ASSERT_TRUE(server.waitExit(60s)) << server.out();
        EXPECT_EQ(server.out().find("LeakSanitizer"), std::string::npos) << server.out();
    }
    uint16_t lanPort = 0;
};

}  // namespace vdtest
