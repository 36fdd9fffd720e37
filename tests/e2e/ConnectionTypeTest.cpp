#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

// The administrator's cap on the connection type, as a connected client of the running server on the sample level
// sees it: the server is not bound to tell the client, so only the pace of its packets shows it.
namespace connectiontypetest {
namespace {

using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;
using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;

// A LAN client is sent 20 packets a second, a 56k modem 10. The server keeps to one packet per period of the
// rate and drops the periods it missed, so a modem is sent at most 10 * T + 1 in T seconds however loaded the
// machine is; one more covers a packet of the old pace still on its way when the window opens.
constexpr double c_modemRate = 10.0;
constexpr double c_slack = 2.0;
constexpr auto c_window = 3s;

class ConnectionTypeTest : public vdtest::HostedServerTest {
protected:
    void start() {
        ASSERT_TRUE(server.start(install.root(), {}));
        ASSERT_EQ(ask("admin.maxAllowedConnectionType"), "CTLanT1") << server.err();
        ASSERT_TRUE(vdtest::bringUpGameEventSystem());
    }
    // Joins as a LAN client does.
    bool join() {
        if (!client.open(gamePort) || client.connect({}) != vdtest::NetTestClient::ConnectOutcome::Accepted)
            return false;
        vdtest::GameTestClient::JoinRequest request;
        request.name = "player";
        Events received;
        return client.join(request, received);
    }
    // The console's answer, while the client goes on sending and acknowledging: a client that fell silent would
    // have the server hold its packets back and send them in a burst later.
    std::string askWhileConnected(const std::string& line) {
        std::atomic<bool> answered = false;
        std::string answer;
        std::thread admin([&] {
            answer = ask(line);
            answered = true;
        });
        client.runUntil([&] { return answered.load(); }, 45s);
        admin.join();
        return answer;
    }

    struct Window {
        size_t packets = 0;
        double seconds = 0.0;
        // The most a modem client can be sent in the time the window took.
        double modemBound() const { return c_modemRate * seconds + c_slack; }
    };
    // The server's data packets to the client over one window, the client sending its own all the while. The
    // window is timed from before the first read to after the last, so it spans every packet it counts.
    Window measure() {
        const auto data = [&] { return client.transport().countOfType(vdtest::NetTestClient::c_data); };
        const Clock::time_point from = Clock::now();
        client.poll();
        const size_t before = data();
        client.runUntil([] { return false; }, c_window);
        client.poll();
        const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
        return {data() - before, seconds};
    }
    bool dropped() { return client.transport().countOfType(vdtest::NetTestClient::c_disconnect) > 0; }

    vdtest::GameTestClient client;
};

// An unknown type leaves the client at the LAN pace; "CTModem56Kbps" slows it to the modem's, and reads back.
TEST_F(ConnectionTypeTest, TheCapSlowsAConnectedLanClientToTheModemRate) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(join()) << server.err();

    EXPECT_EQ(askWhileConnected("admin.maxAllowedConnectionType CTWarp"), "");
    EXPECT_EQ(askWhileConnected("admin.maxAllowedConnectionType"), "CTLanT1");
    // A starved moment of the machine can only slow the server down, so one window in three at the LAN pace
    // shows it.
    std::string lanWindows;
    bool lanPace = false;
    for (int i = 0; i < 3 && !lanPace && !dropped(); ++i) {
        const Window w = measure();
        lanWindows += " " + std::to_string(w.packets) + " in " + std::to_string(w.seconds) + " s;";
        lanPace = double(w.packets) > w.modemBound();
    }
    ASSERT_TRUE(lanPace) << "faster than a modem before the cap:" << lanWindows << server.err();

    EXPECT_EQ(askWhileConnected("admin.maxAllowedConnectionType CTModem56Kbps"), "");
    EXPECT_EQ(askWhileConnected("admin.maxAllowedConnectionType"), "CTModem56Kbps");
    // Packets the transport held back for a moment the client was starved arrive in a burst; one window in three
    // at the modem pace shows the cap, while a server that ignored it sends every window at the LAN pace.
    std::string modemWindows;
    bool modemPace = false;
    size_t modemPackets = 0;
    for (int i = 0; i < 3 && !modemPace && !dropped(); ++i) {
        const Window w = measure();
        modemWindows += " " + std::to_string(w.packets) + " in " + std::to_string(w.seconds) + " s;";
        modemPace = double(w.packets) <= w.modemBound();
        modemPackets = w.packets;
    }
    ASSERT_FALSE(dropped()) << server.err();
    EXPECT_TRUE(modemPace) << "no faster than a modem after the cap:" << modemWindows;
    // The cap slows the client, it does not stop it.
    EXPECT_GT(modemPackets, 0u) << server.err();
    RecordProperty("lanWindows", lanWindows);
    RecordProperty("modemWindows", modemWindows);
}

}  // namespace
}  // namespace connectiontypetest
