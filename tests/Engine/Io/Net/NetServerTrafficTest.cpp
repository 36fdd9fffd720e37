/*
 * Exercises the server's datagram protocol and its public setters over loopback, with scripted
 * clients that can lose, hold back, reorder or malform what they send. The tests do the pumping
 * themselves and move a fake clock by hand, so time limits can be checked to the millisecond.
 * Events taken from the server collect in the fixture's taken list, which the helpers filter by
 * connection id. A client's sync() marks the point where the server has dealt with what was sent
 * before it, so a check that nothing happened belongs after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "NetServerFixture.h"

namespace netservertraffictest {
namespace {

using namespace kesk::orn2::io;

using nettest::NetServerFixture;
using Client = vdtest::NetTestClient;
using Bytes = Client::Bytes;

class NetServerTrafficTest : public NetServerFixture {
protected:
    // send() only queues; flush() puts the datagram on its way. A failed assertion here leaves
    // only this helper, and the calling test goes on.
    void serverSends(int32_t id, const Bytes& payload) {
        ASSERT_EQ(server->send(id, payload.data(), uint32_t(payload.size()), 0), PROk);
        ASSERT_EQ(server->flush(id), PROk);
    }
    // Drains the server's queue of results, so a second call returns only what was reported since
    // the first.
    std::vector<bool> deliveries(int32_t id) {
        std::vector<bool> all;
        bool delivered = false;
        while (server->popDeliveryResult(id, delivered)) all.push_back(delivered);
        return all;
    }
    // Reads the whole history in taken without removing anything; events with codes other than
    // PROk are left out.
    std::vector<Bytes> payloadsFor(int32_t id) const {
        std::vector<Bytes> all;
        for (const nettest::Taken& t : taken)
            if (t.id == id && t.code == PROk) all.push_back(t.payload);
        return all;
    }
    // Pumps and takes until the client's answers to everything sent so far are in.
    void settle(Client& c) {
        // The sync must come before the take: otherwise datagrams still under way would be missing
        // from the result.
        ASSERT_TRUE(c.sync());
        for (nettest::Taken& t : takeAll()) taken.push_back(std::move(t));
    }
};

TEST_F(NetServerTrafficTest, DataFlowsBothWaysAndDeliveryIsReportedPerDatagram) {
    Client& a = connectedClient();
    serverSends(0, {'h', 'i'});
    ASSERT_TRUE(a.waitUntil([&] { return a.payloads().size() == 1; }, c_wait));
    EXPECT_EQ(a.payloads().front(), (Bytes{'h', 'i'}));
    const auto data = a.waitForType(Client::c_data, c_wait);
    ASSERT_TRUE(data);
    // Nine header bytes precede the payload. Byte 0 is the connection id, the upper half of byte 2
    // is the type 0xF, and byte 7 is the payload length, here 2.
    EXPECT_EQ(data->bytes, (Bytes{0, 1, 0xF0, 0, 0, 0, 0, 2, 0, 'h', 'i'}));

    // The client's data carries its acknowledgement of sequence 1.
    a.sendData({'x'});
    ASSERT_TRUE(waitForTaken(0, PROk));
    EXPECT_EQ(payloadsFor(0), (std::vector<Bytes>{{'x'}}));
    // This pops the result for sequence 1, so the later call starts with sequence 2.
    EXPECT_EQ(deliveries(0), (std::vector<bool>{true}));

    // Sequence 3 of 2..4 is lost on the way: the acknowledgement 4 with bits 1101 reports it.
    a.setLossFilter([](uint32_t s) { return s == 3; });
    for (uint8_t i = 2; i <= 4; ++i) serverSends(0, {i});
    ASSERT_TRUE(a.waitUntil([&] { return a.payloads().size() == 3; }, c_wait));
    // Bit 0 stands for sequence 4 itself and each higher bit for the one before: 4 arrived, 3 did
    // not, 2 and 1 did.
    EXPECT_EQ(a.ackBits() & 0xF, 0b1101u);
    // A ping carries the acknowledgement too, without adding client data. Its reply shows that the
    // server has read it, so the delivery results are ready.
    a.sendPing(1);
    ASSERT_TRUE(a.waitForType(Client::c_pingReply, c_wait));
    EXPECT_EQ(deliveries(0), (std::vector<bool>{true, false, true}));

    // Twelve bits go out as two bytes, low byte first: 0xABC becomes 0xBC, then 0x0A with its
    // upper four bits zero.
    BitStream stream(16);
    stream.writeBits(0xABC, 12);
    ASSERT_EQ(server->sendBitStream(0, stream, 0), PROk);
    server->flush(0);
    ASSERT_TRUE(a.waitUntil([&] { return a.payloads().size() == 4; }, c_wait));
    EXPECT_EQ(a.payloads().back(), (Bytes{0xBC, 0x0A}));
}

// Id 9 was never given out. Each call has to report that in its own way: send() with
// PRInvalidParam, flush() and disconnect() with PRFailed, the getters with false or 0. flushAll()
// has nothing to do and still succeeds.
TEST_F(NetServerTrafficTest, UnassignedIdsAreRefused) {
    const Bytes p{1};
    EXPECT_EQ(server->send(9, p.data(), 1, 0), PRInvalidParam);
    EXPECT_EQ(server->flush(9), PRFailed);
    EXPECT_EQ(server->disconnect(9, PRDisconnect, ""), PRFailed);
    bool delivered = false;
    EXPECT_FALSE(server->popDeliveryResult(9, delivered));
    uint32_t ms = 0;
    EXPECT_FALSE(server->getRoundTripTime(9, ms));
    std::string text;
    EXPECT_FALSE(server->getAddressText(9, text));
    EXPECT_EQ(server->getAddressValue(9), 0u);
    float values[7];
    EXPECT_FALSE(server->getStatistics(9, values));
    EXPECT_FALSE(server->getStatsGathering(9));
    EXPECT_EQ(server->flushAll(), PROk);
}

TEST_F(NetServerTrafficTest, ReorderedAndRepeatedClientDataIsTakenOnceInSequence) {
    Client& a = connectedClient();
    std::vector<Bytes> frames;
    // frameData() numbers a datagram without sending it, so frames[0] to frames[4] carry sequences
    // 1 to 5 and the test can choose their order.
    for (uint8_t i = 1; i <= 5; ++i) frames.push_back(a.frameData(Bytes(10, i)));
    // 1, 3, then 2 late, 5 (4 never comes), 3 again.
    for (int i : {0, 2, 1, 4, 2}) a.sendRaw(frames[i]);
    settle(a);
    // Sequence 2 comes after 3 has been accepted and is dropped, because payloads are handed out
    // in ascending sequence only. The second copy of 3 is dropped as a repeat.
    EXPECT_EQ(payloadsFor(0), (std::vector<Bytes>{Bytes(10, 1), Bytes(10, 3), Bytes(10, 5)}));

    // The server's next datagram acknowledges 5 with bits 10101.
    serverSends(0, {7});
    ASSERT_TRUE(a.waitUntil([&] { return !a.payloads().empty(); }, c_wait));
    EXPECT_EQ(a.serverAcknowledged(), 5u);
    // Counting back from 5 at bit 0, the set bits are 5, 3 and 1. Sequence 2 did reach the server,
    // but too late, so it is reported as lost just like 4.
    EXPECT_EQ(a.serverAckBits() & 0x1F, 0b10101u);

    // One second later a flush samples: 5 arrivals, 3 queued, 2 lost, 1 sent, spread over 10 slots.
    clock.advance(1000);
    server->flush(0);
    float values[7];
    ASSERT_TRUE(server->getStatistics(0, values));
    // Nine header bytes and ten of payload make 19; three such datagrams are 57 bytes, and a tenth
    // of that is 5.7. The late and the repeated datagram are not counted.
    EXPECT_FLOAT_EQ(values[1], 5.7f);   // bytes received/s: three datagrams of 19 bytes
    EXPECT_FLOAT_EQ(values[3], 0.5f);   // datagrams received/s
    EXPECT_FLOAT_EQ(values[5], 0.2f);   // incoming lost/s
    EXPECT_FLOAT_EQ(values[2], 0.1f);   // datagrams sent/s
    EXPECT_FLOAT_EQ(values[4], 0.0f);   // outgoing lost/s
    // With gathering off, getStatistics() fails for a connected peer just as it does for an
    // unassigned id.
    server->setStatsGathering(0, false);
    EXPECT_FALSE(server->getStatsGathering(0));
    EXPECT_FALSE(server->getStatistics(0, values));
}

// A ping names the last sequence the client has sent. The server then stops waiting for anything
// up to that number, so the held-back datagram is refused when it finally arrives.
TEST_F(NetServerTrafficTest, PingGivesUpClientDataThatDidNotArrive) {
    Client& a = connectedClient();
    a.sendData({1});
    const Bytes late = a.frameData({2});  // held back
    a.sendPing(0);                         // says sequence 2 was sent
    ASSERT_TRUE(a.waitForType(Client::c_pingReply, c_wait));
    a.sendRaw(late);
    settle(a);
    EXPECT_EQ(payloadsFor(0), (std::vector<Bytes>{{1}}));
    serverSends(0, {9});
    ASSERT_TRUE(a.waitUntil([&] { return !a.payloads().empty(); }, c_wait));
    EXPECT_EQ(a.serverAcknowledged(), 2u);
    // Bit 0 is sequence 2, given up, and bit 1 is sequence 1, received. The acknowledgement moves
    // on to 2 although its data was never taken.
    EXPECT_EQ(a.serverAckBits() & 3, 0b10u);
}

// Two limits apply: 32 payloads may be queued, and 30 datagrams may be unacknowledged. The 33rd
// send() is refused, and the first flush leaves two payloads waiting in the queue.
TEST_F(NetServerTrafficTest, SendWindowStallsUntilThePeerAcknowledges) {
    Client& a = connectedClient();
    const Bytes p{1};
    for (int i = 0; i < 32; ++i) ASSERT_EQ(server->send(0, p.data(), 1, 0), PROk) << i;
    EXPECT_EQ(server->send(0, p.data(), 1, 0), PRSendBufferOverflow);
    EXPECT_EQ(server->flush(0), PROk);
    ASSERT_TRUE(a.waitUntil([&] { return a.payloads().size() == 30; }, c_wait));
    // One more round trip gives a 31st datagram the time to show up, so the count of 30 is a real
    // limit and not a matter of timing.
    ASSERT_TRUE(a.sync());
    EXPECT_EQ(a.payloads().size(), 30u);

    a.sendPing(1);  // acknowledges 1..30
    ASSERT_TRUE(a.waitForType(Client::c_pingReply, c_wait));
    EXPECT_EQ(server->flushAll(), PROk);
    ASSERT_TRUE(a.waitUntil([&] { return a.payloads().size() == 32; }, c_wait));
    // Only the first 30 have been acknowledged; the last two have arrived but have no result yet.
    EXPECT_EQ(deliveries(0), std::vector<bool>(30, true));
}

TEST_F(NetServerTrafficTest, PingsAreAnsweredAndMeasureTheRoundTrip) {
    Client& a = connectedClient();
    a.setAutoReplyPings(false);
    clock.advance(500);
    a.sendPing(0xDEADBEEF);
    const auto reply = a.waitForType(Client::c_pingReply, c_wait);
    ASSERT_TRUE(reply);
    // After the common header, offset 8 echoes the client's number, offset 12 holds the server's
    // clock and offset 16 the last data sequence the server sent.
    ASSERT_EQ(reply->bytes.size(), 17u);
    EXPECT_EQ(reply->bytes[0], 0);
    EXPECT_EQ(reply->bytes[7], 0);
    EXPECT_EQ(reply->u32(8), 0xDEADBEEFu);
    EXPECT_EQ(reply->u32(12), 500u);
    EXPECT_EQ(reply->bytes[16], 0);  // the server has sent no data yet

    // 500 + 2,501 passes the 3,000 ms ping interval by one. The ping carries the server's clock,
    // 3001; the client returns that number at 3,041, which makes a round trip of 40 ms.
    clock.advance(2501);  // 3,001 ms
    const auto ping = a.waitForType(Client::c_ping, c_wait);
    ASSERT_TRUE(ping);
    ASSERT_EQ(ping->bytes.size(), 13u);
    EXPECT_EQ(ping->u32(8), 3001u);
    clock.advance(40);
    a.sendRaw(a.pingReply(ping->u32(8), 0));
    ASSERT_TRUE(a.sync());
    uint32_t rtt = 0;
    ASSERT_TRUE(server->getRoundTripTime(0, rtt));
    EXPECT_EQ(rtt, 40u);

    // The next ping only after another 3,000 ms.
    clock.advance(2960);
    // The clock now stands at 6,001, exactly 3,000 ms after the last ping, which is not enough
    // yet. The count is zero because waitForType() took the earlier ping out of the log.
    ASSERT_TRUE(a.sync());
    EXPECT_EQ(a.countOfType(Client::c_ping), 0u);
    clock.advance(1);
    EXPECT_TRUE(a.waitForType(Client::c_ping, c_wait));
}

// Covers two separate limits: 5 seconds for a peer that never completes the handshake and 30
// seconds of silence for a connected one. Both need the limit to be exceeded, so each is checked
// at the exact value and again one millisecond later.
TEST_F(NetServerTrafficTest, SilentPeersTimeOut) {
    Client& connected = connectedClient();
    Client& connecting = newClient();
    connecting.sendRaw(Client::connectRequest(request()));
    ASSERT_TRUE(connecting.waitForType(Client::c_accept, c_wait));
    connected.setAutoReplyPings(false);

    // An accept that is never acknowledged goes after 5 seconds, dropped by the server itself without an event,
    // however often the peer asks again.
    clock.advance(4000);
    // The repeated request at 4,000 ms gets another accept but does not restart the 5 seconds, so
    // the drop still comes at 5,001.
    connecting.sendRaw(Client::connectRequest(request()));
    ASSERT_TRUE(connecting.waitForType(Client::c_accept, c_wait));
    clock.advance(1000);
    pump();
    EXPECT_EQ(connecting.countOfType(Client::c_disconnect), 0u);
    clock.advance(1);
    ASSERT_TRUE(connecting.waitUntil([&] { return connecting.countOfType(Client::c_disconnect) == 3; }, c_wait));
    EXPECT_EQ(connecting.log().back().u32(8), uint32_t(PRTimeOut));
    EXPECT_TRUE(takeAll().empty());

    // Brings the clock to exactly 30,000 ms, counted from the start of the test.
    clock.advance(30000 - 5001);
    pump();
    EXPECT_TRUE(takeAll().empty());  // not yet: more than the time-out is needed
    clock.advance(1);
    ASSERT_TRUE(waitForTaken(0, PRTimeOut));
    pump();
    for (nettest::Taken& t : takeAll()) taken.push_back(t);
    EXPECT_GE(codesFor(0).size(), 2u);  // again at every update
    EXPECT_TRUE(codesFor(1).empty());
    // A timed-out connection is only reported, not removed. It keeps its place and repeats the
    // event until the caller disconnects it and the server is pumped.
    EXPECT_EQ(server->getConnectionCount(), 1u);

    ASSERT_EQ(server->disconnect(0, PRTimeOut, ""), PROk);
    pump();
    EXPECT_EQ(server->getConnectionCount(), 0u);
}

// The reason is a number chosen by the client, and the server's own result codes share its range.
// Reasons that would be mistaken for such a code are replaced by a plain PRDisconnect; others come
// out as an event of their own, followed by PRDisconnect.
TEST_F(NetServerTrafficTest, ClientDisconnectReasonsBecomeEventsOnlyWhenSafe) {
    struct Case {
        uint32_t reason;
        std::vector<PacketResult> codes;
    };
    const Case cases[] = {
        {0, {PRDisconnect}},                     // would pass for a payload
        {1, {PRDisconnect}},                     // would pass for a new connection
        {8, {PRDisconnect}},                     // would end the take loop
        {21, {PacketResult(21), PRDisconnect}},  // a game code
        {10, {PRTimeOut, PRDisconnect}},
    };
    for (const Case& k : cases) {
        Client& c = connectedClient();
        c.sendDisconnect(k.reason, "gone");
        ASSERT_TRUE(waitForTaken(c.connectionId(), PRDisconnect)) << k.reason;
        EXPECT_EQ(codesFor(c.connectionId()), k.codes) << k.reason;
        // The connection has to be ended from the server's side as well, and taken emptied, so
        // that no event of this case is counted in the next.
        ASSERT_EQ(server->disconnect(c.connectionId(), PRDisconnect, ""), PROk);
        pump();
        taken.clear();
    }
}

TEST_F(NetServerTrafficTest, BadInputFromAConnectedPeerIsDroppedWithoutAnswer) {
    Client& a = connectedClient();
    // Builds a datagram of zeros with this peer's id and the type in the upper half of byte 2. The
    // server can thus match it to the connection, and only the type or size is wrong.
    auto datagram = [&](uint32_t type, size_t size) {
        Bytes d(size, 0);
        d[0] = uint8_t(a.connectionId());
        d[2] = uint8_t(type << 4);
        return d;
    };
    Bytes overlong = a.frameData(Bytes(1464, 1));  // 1,473 bytes: one past the limit
    Bytes huge = datagram(0xF, 2000);
    huge[7] = 0xC8;  // claims 200 bytes
    Bytes shortData = datagram(0xF, 8);
    shortData[1] = 63;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // The wrong sizes lie right beside the accepted ones: 13 bytes for a ping, 17 for a ping
    // reply, 524 for a disconnect.
    const std::vector<Case> cases = {
        {"6 bytes", Bytes{0, 0, 0xF0, 0, 0, 0}},
        {"overlong data", overlong},
        {"2000 bytes", huge},
        {"data too short for its length field", shortData},
        {"type 0x0", datagram(0x0, 13)},
        {"type 0x6", datagram(0x6, 13)},
        {"type 0xB", datagram(0xB, 13)},
        {"type 0xC", datagram(0xC, 13)},
        {"type 0xD", datagram(0xD, 13)},
        {"type 0xE", datagram(0xE, 13)},
        {"accept from a client", datagram(0x2, 13)},
        {"refusal from a client", datagram(0x3, 16)},
        {"probe reply from a client", datagram(0xA, 136)},
        {"ping of 12 bytes", datagram(0x7, 12)},
        {"ping of 14 bytes", datagram(0x7, 14)},
        {"ping reply of 16 bytes", datagram(0x8, 16)},
        {"disconnect of 523 bytes", datagram(0x5, 523)},
        {"disconnect of 525 bytes", datagram(0x5, 525)},
        {"acceptance acknowledgement of 9 bytes", datagram(0x4, 9)},
    };
    for (const Case& k : cases) {
        a.log().clear();
        a.sendRaw(k.bytes);
        // Once sync() returns, the server has handled the bad datagram, so an empty log means that
        // no answer was sent and not that one is still under way.
        ASSERT_TRUE(a.sync()) << k.name;
        EXPECT_TRUE(a.log().empty()) << k.name;
        EXPECT_TRUE(takeAll().empty()) << k.name;
    }
    // Still connected and in step.
    a.sendData({'o', 'k'});
    // The overlong frame used up a sequence number, so this data comes after a gap and must be
    // accepted all the same.
    ASSERT_TRUE(waitForTaken(0, PROk));
    EXPECT_EQ(taken.back().payload, (Bytes{'o', 'k'}));
}

// The length field says 0 and 4 for three payload bytes. Each mismatch reaches the caller as one
// PRFailed event, whereas the malformed datagrams of the test before leave no event.
TEST_F(NetServerTrafficTest, DataWithALyingLengthFieldIsTakenAsAFailure) {
    Client& a = connectedClient();
    Bytes zero = a.frameData({1, 2, 3});
    zero[7] = 0;
    Bytes longer = a.frameData({1, 2, 3});
    longer[7] = 4;
    a.sendRaw(zero);
    a.sendRaw(longer);
    settle(a);
    EXPECT_EQ(codesFor(0), (std::vector<PacketResult>{PRFailed, PRFailed}));
}

// Cuts the datagram or pads it with zeros; it works on its own copy.
Bytes resized(Bytes d, size_t size) {
    d.resize(size, 0);
    return d;
}

// A datagram counts for a connection only if it comes from that peer's address; a matching id is
// not enough. A connection request must have exactly 84 bytes, so one byte less or more is
// ignored.
TEST_F(NetServerTrafficTest, StrangersGetNoAnswer) {
    Client& a = connectedClient();
    Client& stranger = newClient();
    auto ping = [](uint8_t id) {
        Bytes d(13, 0);
        d[0] = id;
        d[2] = 0x70;
        return d;
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"unassigned id", ping(7)},
        {"another peer's id", ping(uint8_t(a.connectionId()))},
        {"request of 83 bytes", resized(Client::connectRequest(request()), 83)},
        {"request of 85 bytes", resized(Client::connectRequest(request()), 85)},
    };
    for (const Case& k : cases) {
        stranger.log().clear();
        stranger.sendRaw(k.bytes);
        ASSERT_TRUE(stranger.sync()) << k.name;
        EXPECT_TRUE(stranger.log().empty()) << k.name;
        EXPECT_TRUE(takeAll().empty()) << k.name;
    }
    EXPECT_EQ(server->getConnectionCount(), 1u);
    ASSERT_TRUE(a.sync());
    // The ping sent under this peer's id must not have led to a reply to the real owner either.
    EXPECT_EQ(a.countOfType(Client::c_pingReply), 0u);
}

// Before the handshake is complete, a valid datagram from the peer makes the server repeat its
// accept, in case the first was lost. A ping is therefore answered with an accept and not with a
// ping reply.
TEST_F(NetServerTrafficTest, ConnectingPeerIsAnsweredOnlyForWellFormedDatagrams) {
    Client& c = newClient();
    c.sendRaw(Client::connectRequest(request()));
    ASSERT_TRUE(c.waitForType(Client::c_accept, c_wait));
    Bytes unknown(13, 0);
    unknown[2] = 0x60;
    Bytes shortPing(12, 0);
    shortPing[2] = 0x70;
    Bytes shortAck(7, 0);
    shortAck[2] = 0x40;
    for (const Bytes& bad : {unknown, shortPing, shortAck}) {
        c.sendRaw(bad);
        ASSERT_TRUE(c.sync());
        // The first accept was taken out of the log by waitForType(), so a count above zero would
        // be a new one.
        EXPECT_EQ(c.countOfType(Client::c_accept), 0u);
    }
    EXPECT_TRUE(takeAll().empty());
    Bytes ping(13, 0);
    ping[2] = 0x70;
    c.sendRaw(ping);
    EXPECT_TRUE(c.waitForType(Client::c_accept, c_wait));
}

// The type 0x6 datagram is dropped, yet it counts as a sign of life at 20,000 ms. At 40,000 the
// silence is only 20,000 ms, and at 50,001 it is 30,001, one more than the limit.
TEST_F(NetServerTrafficTest, AnyDatagramOfTheConnectionRefreshesItsSilenceTimer) {
    Client& a = connectedClient();
    a.setAutoReplyPings(false);
    Bytes unknown(13, 0);
    unknown[0] = uint8_t(a.connectionId());
    unknown[2] = 0x60;
    clock.advance(20000);
    a.sendRaw(unknown);
    ASSERT_TRUE(a.sync());
    clock.advance(20000);
    pump();
    EXPECT_TRUE(takeAll().empty());
    clock.advance(10001);
    EXPECT_TRUE(waitForTaken(0, PRTimeOut));
}

TEST_F(NetServerTrafficTest, ProbesAreAnsweredForAnySource) {
    Client& stranger = newClient();
    Bytes expected(136, 0);
    expected[0] = 1;
    expected[2] = 0xA0;
    // Runs from the shortest datagram accepted as a probe to the largest packet size. The filler
    // 0x55 must not influence the fixed 136-byte reply, and no connection comes into being.
    for (size_t size : {7u, 100u, 1472u}) {
        Bytes probe(size, 0x55);
        probe[2] = 0x90;
        stranger.sendRaw(probe);
        const auto reply = stranger.waitForType(Client::c_probeReply, c_wait);
        ASSERT_TRUE(reply) << size;
        EXPECT_EQ(reply->bytes, expected) << size;
    }
    EXPECT_EQ(server->getConnectionCount(), 0u);
}

// Peers still in the handshake are sent away like connected ones, each with three copies of the
// disconnect. Afterwards receive() reports no packet and flushAll() fails, unlike on a running
// server without peers.
TEST_F(NetServerTrafficTest, StopSendsEveryPeerAwayAndEndsTraffic) {
    Client& connected = connectedClient();
    Client& connecting = newClient();
    connecting.sendRaw(Client::connectRequest(request()));
    ASSERT_TRUE(connecting.waitForType(Client::c_accept, c_wait));
    server->stop();
    for (Client* c : {&connected, &connecting}) {
        ASSERT_TRUE(c->waitUntil([&] { return c->countOfType(Client::c_disconnect) == 3; }, c_wait));
        EXPECT_EQ(c->log().back().u32(8), uint32_t(PRDisconnect));
    }
    int32_t id = -1;
    EXPECT_EQ(server->receive(id), PRNoPacket);
    EXPECT_EQ(server->flushAll(), PRFailed);
    EXPECT_EQ(server->getPacketLoss(), 0.0f);
}

TEST_F(NetServerTrafficTest, StartRefusals) {
    EXPECT_EQ(server->start("127.0.0.1", port, false), PRFailed);  // started once

    NetServer* other = new NetServer();
    EXPECT_EQ(other->start("127.0.0.1", 65536, false), PRSocketFailed);  // would wrap to port 0
    EXPECT_EQ(other->start("not-an-address", port, false), PRSocketFailed);
    // The socket manager is global, so it has to be put back before anything else needs a socket.
    kesk::network::ISocketManager* manager = kesk::network::socketManager;
    kesk::network::socketManager = nullptr;
    EXPECT_EQ(other->start("127.0.0.1", 0, false), PRSocketFailed);
    kesk::network::socketManager = manager;
    int32_t id = -1;
    EXPECT_EQ(other->receive(id), PRNoPacket);
    EXPECT_EQ(other->flushAll(), PRFailed);
    // Servers are reference counted: the creator gives up its reference with release() and does
    // not delete the object.
    other->release();
}

// Id -1 stands for the server itself. Its numeric address has the opposite byte order to that of a
// peer, so the two values cannot be compared directly.
TEST_F(NetServerTrafficTest, AddressesInTheTransportsConvention) {
    Client& a = connectedClient();
    std::string text;
    ASSERT_TRUE(server->getAddressText(0, text));
    EXPECT_EQ(text, a.serverSideAddressText());
    EXPECT_EQ(server->getAddressValue(0), 0x0100007Fu);   // 127.0.0.1 as it came off the wire
    EXPECT_EQ(server->getAddressValue(-1), 0x7F000001u);  // the server's own text, read reversed
    EXPECT_EQ(server->getLocalAddressText(), "127.0.0.1");
}

TEST_F(NetServerTrafficTest, SettersKeepTheirLimits) {
    const std::string p32(32, 'p'), p33(33, 'p');
    EXPECT_TRUE(server->setPassword(p32));
    EXPECT_FALSE(server->setPassword(p33));
    // A refused value leaves the earlier one in place.
    EXPECT_EQ(server->getPassword(), p32);
    EXPECT_TRUE(server->setReservedSlots(p32, 2));
    EXPECT_FALSE(server->setReservedSlots(p33, 2));
    EXPECT_TRUE(server->setConnectKey("abcd", 1));
    EXPECT_FALSE(server->setConnectKey("abcde", 1));
    server->setTimeout(1234);
    EXPECT_EQ(server->getTimeout(), 1234u);
    EXPECT_EQ(server->getBuildNumber(), 1600u);
    EXPECT_EQ(server->getMaxPacketSize(), 1472u);
    server->setMaxConnections(256);
    EXPECT_EQ(server->getMaxConnections(), 256u);
    server->setPacketLoss(0.25f);
    EXPECT_FLOAT_EQ(server->getPacketLoss(), 0.25f);
}

// A ban's term is given as a word, as seconds from now, or as a colon followed by an absolute time
// in epoch seconds; an empty term means permanent. Negative terms, unresolvable addresses and keys
// that are empty or contain a quote or line break are refused.
TEST_F(NetServerTrafficTest, BanListsInBothTextForms) {
    ASSERT_TRUE(server->addAddressToBanList("4.3.2.1:0", "perm"));
    ASSERT_TRUE(server->addAddressToBanList("8.7.6.5:0", "3600"));
    ASSERT_TRUE(server->addAddressToBanList("9.9.9.9:0", "round"));
    ASSERT_TRUE(server->addKeyToBanList("cafe", ""));
    ASSERT_TRUE(server->addKeyToBanList("beef", ":1800000000"));
    EXPECT_FALSE(server->addAddressToBanList("1.1.1.1:0", "-5"));
    EXPECT_FALSE(server->addAddressToBanList("0001.0002.0003.4:0", ""));  // does not resolve
    EXPECT_FALSE(server->addAddressToBanList("1.1.1.1:0 2", ""));
    EXPECT_FALSE(server->addKeyToBanList("a\"b", ""));
    EXPECT_FALSE(server->addKeyToBanList("a\nb", ""));
    EXPECT_FALSE(server->addKeyToBanList("", ""));

    // The stale entry shows that getBanList() replaces the contents of the vector and does not
    // append to them.
    std::vector<std::string> lines{"stale"};
    ASSERT_TRUE(server->getBanList(lines, true));
    // The readable form gives the time left. Addresses come before keys, and keys are sorted: beef
    // precedes cafe although it was added later.
    EXPECT_EQ(lines, (std::vector<std::string>{"IP: 4.3.2.1:0 Perm", "IP: 8.7.6.5:0 Time Left: 3600",
                                               "IP: 9.9.9.9:0 Round", "Key: beef Time Left: " +
                                                   std::to_string(1800000000 - clock.epochSeconds()),
                                               "Key: cafe Perm"}));
    ASSERT_TRUE(server->getBanList(lines, false));
    // This form uses the notation that the add calls accept for terms. The 3,600 seconds become an
    // absolute end time, and the ban for the round is left out.
    EXPECT_EQ(lines, (std::vector<std::string>{"4.3.2.1:0 Perm",
                                               "8.7.6.5:0 :" + std::to_string(clock.epochSeconds() + 3600),
                                               "key:beef :1800000000", "key:cafe Perm"}));

    EXPECT_TRUE(server->isKeyBanned("cafe"));
    EXPECT_FALSE(server->isKeyBanned("CAFE"));
    EXPECT_TRUE(server->removeKeyFromBanList("cafe"));
    EXPECT_FALSE(server->removeKeyFromBanList("cafe"));
    server->clearBanList();
    ASSERT_TRUE(server->getBanList(lines, true));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(server->isKeyBanned("beef"));
}

}  // namespace
}  // namespace netservertraffictest
