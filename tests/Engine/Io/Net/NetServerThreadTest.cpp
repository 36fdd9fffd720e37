#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "NetServerFixture.h"

namespace netserverthreadtest {
namespace {

using namespace kesk::orn2::io;

using nettest::NetServerFixture;
using Client = vdtest::NetTestClient;
using Bytes = Client::Bytes;

// The same real server, now with its network thread: nothing in these tests pumps it.
class NetServerThreadTest : public NetServerFixture {
protected:
    bool withThread() const override { return true; }
    // The thread may sleep up to 3 s in select before it looks at the clock again.
    static constexpr std::chrono::milliseconds c_threadWait{6000};
};

TEST_F(NetServerThreadTest, ThreadAnswersTheHandshakeAndQueuesData) {
    Client& a = newClient();
    ASSERT_EQ(a.connect(request()), Client::ConnectOutcome::Accepted);
    ASSERT_TRUE(waitForTaken(0, PRNewConnection));
    a.sendData({'u', 'p'});
    ASSERT_TRUE(waitForTaken(0, PROk));
    EXPECT_EQ(taken.back().payload, (Bytes{'u', 'p'}));

    const Bytes down{'d', 'o', 'w', 'n'};
    ASSERT_EQ(server->send(0, down.data(), 4, 0), PROk);
    ASSERT_EQ(server->flush(0), PROk);
    ASSERT_TRUE(a.waitUntil([&] { return a.payloads().size() == 1; }, c_wait));
    EXPECT_EQ(a.payloads().front(), down);
}

TEST_F(NetServerThreadTest, IdleThreadStillSendsDuePings) {
    Client& a = newClient();
    ASSERT_EQ(a.connect(request()), Client::ConnectOutcome::Accepted);
    a.setAutoReplyPings(false);
    clock.advance(3001);
    // No datagram reaches the server now: only the thread's own wake-up can send this ping.
    const auto ping = a.waitForType(Client::c_ping, c_threadWait);
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->u32(8), 3001u);
}

TEST_F(NetServerThreadTest, MainThreadAndNetworkThreadShareTheWork) {
    Client& a = newClient();
    ASSERT_EQ(a.connect(request()), Client::ConnectOutcome::Accepted);
    ASSERT_TRUE(waitForTaken(0, PRNewConnection));
    taken.clear();

    // Whichever of the two takes the run lock next handles what has arrived; each payload comes out once.
    constexpr int c_count = 200;
    int sent = 0;
    const auto deadline = Clock::now() + c_wait;
    size_t received = 0;
    while (received < size_t(c_count) && Clock::now() < deadline) {
        for (int burst = 0; burst < 8 && sent < c_count; ++burst, ++sent) a.sendData({uint8_t(sent)});
        pump();
        for (nettest::Taken& t : takeAll()) {
            if (t.code == PROk) ++received;
            taken.push_back(std::move(t));
        }
        a.poll();
    }
    ASSERT_EQ(received, size_t(c_count));
    int expected = 0;
    for (const nettest::Taken& t : taken) {
        ASSERT_EQ(t.code, PROk);
        ASSERT_EQ(t.payload, (Bytes{uint8_t(expected)}));
        ++expected;
    }
}

TEST_F(NetServerThreadTest, StopEndsTheThreadAndSendsPeersAway) {
    Client& a = newClient();
    ASSERT_EQ(a.connect(request()), Client::ConnectOutcome::Accepted);
    ASSERT_TRUE(waitForTaken(0, PRNewConnection));
    // The thread is most likely waiting in select now; stop returns once it has ended and been joined.
    server->stop();
    ASSERT_TRUE(a.waitUntil([&] { return a.countOfType(Client::c_disconnect) == 3; }, c_wait));
    int32_t id = -1;
    EXPECT_EQ(server->receive(id), PRNoPacket);
    // Nothing of the server answers any more.
    EXPECT_FALSE(a.sync(std::chrono::milliseconds(200)));
}

// What the kernel lists for this process: its threads, its open descriptors, and which of those are event
// descriptors opened close-on-exec.
size_t threadCount() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}
size_t descriptorCount() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}
struct EventDescriptors {
    int total = 0;
    int closeOnExec = 0;
};
EventDescriptors eventDescriptors() {
    EventDescriptors found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (error || target != "anon_inode:[eventfd]") continue;
        ++found.total;
        const int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC)) ++found.closeOnExec;
    }
    return found;
}

// A thread that has been joined may still be listed for a moment while the kernel finishes it.
bool threadCountBecomes(size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (threadCount() != expected) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Binds a plain socket, without address reuse, to the loopback port: possible only once nobody holds it.
bool portIsFree(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

TEST_F(NetServerThreadTest, StopEndsTheThreadAndClosesWhatItOpened) {
    server->stop();
    ASSERT_TRUE(portIsFree(port));
    const size_t threads = threadCount();
    const size_t descriptors = descriptorCount();
    const int events = eventDescriptors().total;

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(server->start("127.0.0.1", port, true), PROk) << "the same port again";
        EXPECT_EQ(threadCount(), threads + 1);
        EXPECT_EQ(descriptorCount(), descriptors + 2) << "the socket and the thread's wake-up";
        const EventDescriptors running = eventDescriptors();
        EXPECT_EQ(running.total, events + 1);
        EXPECT_EQ(running.closeOnExec, running.total) << "a started child process inherits none";
        EXPECT_FALSE(portIsFree(port));

        server->stop();
        EXPECT_TRUE(threadCountBecomes(threads));
        EXPECT_EQ(descriptorCount(), descriptors);
        EXPECT_EQ(eventDescriptors().total, events);
        EXPECT_TRUE(portIsFree(port));
    }

    // The restarted server works as the first one did.
    ASSERT_EQ(server->start("127.0.0.1", port, true), PROk);
    Client& a = newClient();
    ASSERT_EQ(a.connect(request()), Client::ConnectOutcome::Accepted);
    ASSERT_TRUE(waitForTaken(0, PRNewConnection));
}

}  // namespace
}  // namespace netserverthreadtest
