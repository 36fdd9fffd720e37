/*
 * Exercises what the set-up does towards the outside: datagrams to a priority daemon on the
 * loopback interface, the port listing, hosting and connection settings, messages for remote
 * consoles, and console commands that act on it. The daemon tests play the receiving side with
 * their own UDP socket, bound before anything is sent. The remaining tests share a fixture with a
 * fresh set-up per test and read results mostly from the main console. That console is shared by
 * the whole process, so a test notes the line count first and compares what was added. The global
 * set-up pointer is cleared at the end for the same reason.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/PriorityDaemon.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/SetupCommands.h"
#include "Engine/Core/RefPtr.h"
#include "Game/GameServer/GameServer.h"
#include "support/FreePort.h"

namespace kesk::vd {
namespace setupservicestest {
namespace {

namespace io = ::kesk::orn2::io;

using SetupObject = ::kesk::vd::Setup;
using orn2::Vec3;

// A loopback UDP listener standing in for the priority daemon.
class DaemonListener {
public:
    // Port 0 lets the kernel choose a free port, which getsockname then reports back. A failed
    // bind is remembered instead of reported here, because a fixed port may be taken and the
    // caller has to check bound() before relying on the listener.
    explicit DaemonListener(uint16_t port = 0) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        socklen_t length = sizeof(address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~DaemonListener() { ::close(m_fd); }
    bool bound() const { return m_bound; }
    uint16_t port() const { return m_port; }
    // One datagram, or empty when none arrives within two seconds.
    std::string receive() {
        // A poll result of 0 (time ran out) or -1 (error) both end as an empty string, so a lost
        // datagram fails the comparison instead of blocking the test run.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) return std::string();
        char buffer[64];
        const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

private:
    int m_fd = -1;
    bool m_bound = false;
    uint16_t m_port = 0;
};

TEST(PriorityDaemonTest, DatagramIsTheLetterAndTheProcessId) {
    EXPECT_EQ(buildPriorityDaemonDatagram(true, 4321), "l4321");
    EXPECT_EQ(buildPriorityDaemonDatagram(false, 4321), "p4321");
    EXPECT_EQ(buildPriorityDaemonDatagram(true, 7), "l7");
}

TEST(PriorityDaemonTest, BothMessagesReachALoopbackListener) {
    DaemonListener daemon;
    ASSERT_TRUE(daemon.bound());
    const std::string pid = std::to_string(::getpid());
    // Sending and receiving can share one thread because the kernel queues the datagram on the
    // socket that is already bound.
    sendPriorityDaemonDatagram(true, daemon.port());
    EXPECT_EQ(daemon.receive(), "l" + pid);
    sendPriorityDaemonDatagram(false, daemon.port());
    EXPECT_EQ(daemon.receive(), "p" + pid);
}

TEST(PriorityDaemonTest, TheSetupSendsToPort2022) {
    std::unique_ptr<DaemonListener> held;
    // A listener that failed to bind holds no port, so a repeated call can replace it without
    // standing in its own way.
    ASSERT_TRUE(vdtest::awaitFixedPort([&] {
        held = std::make_unique<DaemonListener>(c_priorityDaemonPort);
        return held->bound();
    })) << "port 2022 is in use on this machine";
    DaemonListener& daemon = *held;
    SetupObject s;
    s.notifyPriorityDaemon(true);
    // A server that another test starts may tell the same port of itself meanwhile.
    const std::string expected = "l" + std::to_string(::getpid());
    std::string received;
    // Up to five datagrams are looked at, stopping at the first match. An empty result uses up a
    // turn as well, so complete silence costs five waits of two seconds, ten in all.
    for (int i = 0; i < 5 && received != expected; ++i) received = daemon.receive();
    EXPECT_EQ(received, expected);
    setup = nullptr;
}

class SetupServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_setup = std::make_unique<SetupObject>();
    }
    void TearDown() override {
        m_setup.reset();
        setup = nullptr;
    }
    std::string lastOutput() const {
        const auto& out = io::mainConsole.getOutputLines();
        return out.empty() ? std::string() : out.back();
    }
    std::vector<std::string> outputSince(size_t count) const {
        const auto& out = io::mainConsole.getOutputLines();
        // The count must have been taken from this same history and must not exceed its present
        // length, or the start of the range would lie past its end.
        return std::vector<std::string>(out.begin() + static_cast<std::ptrdiff_t>(count), out.end());
    }
    std::unique_ptr<SetupObject> m_setup;
};

TEST_F(SetupServicesTest, ShowPortsPrintsTheThreeConfiguredPorts) {
    m_setup->serverSettings().serverPort = 16567;
    m_setup->serverSettings().gameSpyPort = 23000;
    m_setup->serverSettings().ASEPort = 0;
    const size_t before = io::mainConsole.getOutputLines().size();
    m_setup->showPorts();
    EXPECT_EQ(outputSince(before),
              (std::vector<std::string>{"VD2740 port: 16567", "GameSpy query port: 23000", "ASE query port: 0"}));
}

TEST_F(SetupServicesTest, SmallOperations) {
    EXPECT_FALSE(m_setup->reconnect());
    m_setup->hostServer(true);
    EXPECT_TRUE(m_setup->isHostServer());

    EXPECT_EQ(m_setup->getServerMaxAllowedConnectionType(), CTLanT1);
    m_setup->setServerMaxAllowedConnectionType(CTModem56Kbps);
    // The value set just before differs from the initial CTLanT1, so the check below can tell an
    // ignored call from one that falls back to the default.
    m_setup->setServerMaxAllowedConnectionType(CTNumTypes);
    EXPECT_EQ(m_setup->getServerMaxAllowedConnectionType(), CTModem56Kbps) << "an unknown name is ignored";
}

TEST_F(SetupServicesTest, SayAllReachesTheRemoteConsolesThroughTheGame) {
    ConsoleInfoServer& feed = m_setup->getConsoleInfoServer();
    feed.setEnabled(true);
    feed.setClientCount(1);
    std::list<std::string> lines;
    // The list compared below holds the later message alone, which also shows that this one left
    // nothing behind in the feed.
    m_setup->sayAll("nobody hears this");  // no game at all
    m_setup->setGame(orn2::RefPtr<GameServer>::adopt(new GameServer()));
    m_setup->sayAll("hello");
    ASSERT_TRUE(feed.collectPending(lines));
    EXPECT_EQ(lines, std::list<std::string>{"Msg : hello"}) << "the game tells its owner, whose info feed carries it";
    m_setup->setGame(nullptr);
}

TEST_F(SetupServicesTest, ConsoleCommandsReachTheSetup) {
    registerSetupFrameCommands();
    m_setup->serverSettings().serverPort = 14567;
    std::string result;
    const size_t before = io::mainConsole.getOutputLines().size();
    io::mainConsole.executeString("game.showPorts\n", result);
    EXPECT_EQ(outputSince(before),
              (std::vector<std::string>{"VD2740 port: 14567", "GameSpy query port: 0", "ASE query port: 0"}))
        << "a typed line may ask for the ports";

    result.clear();
    io::mainConsole.executeString("game.exitAtRestart 1\n", result);
    EXPECT_EQ(result, "Unauthorised method!") << "typed lines have end-user access only";
    EXPECT_FALSE(m_setup->isExitAtRestart());
    result.clear();
    // Same line as before; the last flag is what lifts the access level.
    io::mainConsole.executeString("game.exitAtRestart 1\n", result, false, false, false, false, true);
    EXPECT_TRUE(m_setup->isExitAtRestart()) << "script lines have full access";

    // TearDown resets the same pointer again, which does nothing once it is empty.
    m_setup.reset();
    setup = nullptr;
    result.clear();
    io::mainConsole.executeString("game.showPorts\n", result);
    EXPECT_EQ(result, "Unknown object or method!") << "only while the set-up exists";
}

}  // namespace
}  // namespace setupservicestest
}  // namespace kesk::vd
