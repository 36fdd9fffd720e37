#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "NetServerFixture.h"

using namespace kesk::orn2::io;
using nettest::NetServerFixture;
using Client = vdtest::NetTestClient;
using Bytes = Client::Bytes;

namespace {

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

}  // namespace
