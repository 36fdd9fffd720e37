/*
 * Drives one connection with hand-built peer datagrams and checks what it writes, acknowledges and
 * hands to its caller. Outgoing payloads pass through send, which numbers and buffers them, then
 * flush, which writes to a recording socket; processAck later turns each sequence into a delivery
 * result. Incoming datagrams pass through receiveData into a queue that takeReceived empties. Both
 * directions use six-bit sequences, so expected values are modulo 64, and a sequence 32 ahead
 * already counts as old.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Io/Net/NetConnection.h"
#include "NetFixtures.h"

namespace netconnectiontest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

using Bytes = std::vector<uint8_t>;

// A data datagram as a peer sends it: its sequence, its acknowledgement of ours and a payload.
Bytes peerData(uint32_t sequence, uint32_t acknowledged, uint32_t bits, const Bytes& payload) {
    // The header is 9 bytes. Byte 1 holds six sequence bits and the low two acknowledgement bits,
    // byte 2 the other four: sequence 6 acknowledging 5 gives 0x46 and 0xF1.
    Bytes d(9 + payload.size(), 0);
    d[1] = uint8_t((sequence & 63) | (acknowledged & 3) << 6);
    d[2] = uint8_t(0xF0 | ((acknowledged >> 2) & 0x0F));
    storeLE32(d.data() + 3, bits);
    storeLE16(d.data() + 7, uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), d.begin() + 9);  // an empty payload has no data pointer
    return d;
}

// Each test gets a fresh connection that already has an id, since send fails with PRFailed while
// none is set.
class NetConnectionTest : public ::testing::Test {
protected:
    NetConnectionTest() { c.setId(3); }

    // Sends and flushes one payload; the datagram that went out.
    Bytes sendOne(const Bytes& payload) {
        EXPECT_EQ(c.send(payload.data(), uint32_t(payload.size())), PROk);
        EXPECT_EQ(c.flush(&socket), PROk);
        return socket.sent.empty() ? Bytes() : socket.sent.back();
    }
    PacketResult receive(Bytes d) { return c.receiveData(d.data(), uint32_t(d.size()), 77); }
    std::vector<bool> deliveries() {
        std::vector<bool> all;
        bool delivered = false;
        while (c.popDeliveryResult(delivered)) all.push_back(delivered);
        return all;
    }

    // Declared before the connection, so the clock is installed before c is built and removed
    // after c is destroyed.
    nettest::FakeClock clock;
    NetConnection c;
    nettest::RecordingSocket socket;
};

TEST_F(NetConnectionTest, DataDatagramCarriesIdSequenceAcknowledgementAndLength) {
    ASSERT_EQ(receive(peerData(1, 0, 0, {9})), PROk);
    ASSERT_EQ(receive(peerData(2, 0, 0, {9})), PROk);
    ASSERT_EQ(receive(peerData(3, 0, 0, {9})), PROk);
    const Bytes d = sendOne({'a', 'b', 'c'});
    // Sequence 1, acknowledged 3 (bits 0-1 in byte 1, bits 2-5 in byte 2), bits 111, length 3.
    EXPECT_EQ(d, (Bytes{3, 0xC1, 0xF0, 7, 0, 0, 0, 3, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(c.lastSentSequence(), 1);
    EXPECT_EQ(c.bytesSent(), 12u);
}

TEST_F(NetConnectionTest, SequencesWrapAtSixtyFour) {
    for (uint32_t i = 1; i <= 65; ++i) {
        const Bytes d = sendOne({uint8_t(i)});
        ASSERT_EQ(d.size(), 10u);
        EXPECT_EQ(d[1] & 63, i & 63) << i;
        // Acknowledging each datagram at once keeps the send window open; without it flush would
        // stall after 30. The 64th goes out as sequence 0 and the 65th as 1.
        ASSERT_TRUE(c.processAck(i & 63, 1));
    }
    EXPECT_EQ(deliveries(), std::vector<bool>(65, true));
    EXPECT_EQ(c.sequencesResolved(), 65u);
}

TEST_F(NetConnectionTest, PayloadSizeAndIdAreChecked) {
    nettest::LogCapture log;
    const Bytes largest(1463, 5);
    EXPECT_EQ(sendOne(largest).size(), 1472u);
    const Bytes tooBig(1464, 5);
    EXPECT_EQ(c.send(tooBig.data(), 1464), PRPacketTooBig);
    EXPECT_TRUE(log.contains("Packet to big 1464, packet splitting is not supported."));
    EXPECT_EQ(c.send(largest.data(), 0), PRInvalidParam);

    NetConnection unassigned;
    EXPECT_EQ(unassigned.send(largest.data(), 10), PRFailed);
    EXPECT_TRUE(log.contains("connection ID must be set"));
    // Refused sends use up no sequence. A gap in the numbering would look like a lost datagram to
    // the peer.
    EXPECT_EQ(c.nextSequence(), 2u);
}

TEST_F(NetConnectionTest, WindowHoldsThirtyBeyondTheAcknowledgedAndTheBufferThirtyTwo) {
    const Bytes p{1};
    for (int i = 0; i < 32; ++i) ASSERT_EQ(c.send(p.data(), 1), PROk) << i;
    EXPECT_EQ(c.send(p.data(), 1), PRSendBufferOverflow);
    EXPECT_EQ(c.nextSequence(), 33u);

    // Nothing is acknowledged yet, so 1 to 30 go out while 31 and 32 stay buffered. The stall
    // counts once for the flush, not per waiting datagram.
    EXPECT_EQ(c.flush(&socket), PRSendBufferOverflow);
    ASSERT_EQ(socket.sent.size(), 30u);
    EXPECT_EQ(socket.sent.back()[1] & 63, 30);
    EXPECT_EQ(c.windowStalls(), 1u);
    EXPECT_EQ(c.sendBufferCount(), 2);

    ASSERT_TRUE(c.processAck(30, 0xFFFFFFFFu));
    EXPECT_EQ(c.flush(&socket), PROk);
    ASSERT_EQ(socket.sent.size(), 32u);
    EXPECT_EQ(socket.sent.back()[1] & 63, 32);
    EXPECT_EQ(c.flush(nullptr), PRInvalidParam);
}

TEST_F(NetConnectionTest, RefusedSendEndsTheFlushAndKeepsTheDatagram) {
    const Bytes p{1};
    c.send(p.data(), 1);
    socket.refuse = true;
    EXPECT_EQ(c.flush(&socket), PRSocketFailed);
    EXPECT_EQ(c.sendBufferCount(), 1);
    // A datagram counts as sent once the socket takes it; until then it stays buffered for the
    // next flush.
    EXPECT_EQ(c.datagramsSent(), 0u);
    socket.refuse = false;
    EXPECT_EQ(c.flush(&socket), PROk);
    EXPECT_EQ(socket.sent.size(), 1u);
}

TEST_F(NetConnectionTest, AcknowledgementsSettleSequencesInOrder) {
    for (int i = 0; i < 12; ++i) sendOne({1});
    ASSERT_TRUE(c.processAck(5, 0x1F));
    EXPECT_EQ(deliveries(), std::vector<bool>(5, true));

    // 5 to 8 with bits 101: 6 delivered, 7 lost, 8 delivered.
    ASSERT_TRUE(c.processAck(8, 0b101));
    EXPECT_EQ(deliveries(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(c.lostOutgoing(), 1u);

    // Bit i stands for acknowledged - i: the oldest sequence is settled first, from the highest bit.
    ASSERT_TRUE(c.processAck(12, 0b0011));
    // Bits 3 and 2 are clear, so 9 and 10 are lost; 11 and 12 are delivered. The loss count goes
    // from 1 to 3.
    EXPECT_EQ(deliveries(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(c.lostOutgoing(), 3u);
    EXPECT_EQ(c.sequencesResolved(), 12u);

    // 44 is 32 ahead of 12 and 11 is behind it: both old.
    EXPECT_TRUE(c.processAck(44, 0xFFFFFFFFu));
    EXPECT_TRUE(c.processAck(11, 0xFFFFFFFFu));
    // Old acknowledgements return true and change nothing, as reordered datagrams can bring them.
    // False is for acknowledging the unsent: 20 is 8 ahead of 12, the last sequence sent.
    EXPECT_EQ(c.lastAckedSequence(), 12u);
    EXPECT_TRUE(deliveries().empty());

    // More acknowledged than ever sent.
    EXPECT_FALSE(c.processAck(20, 0xFFFFFFFFu));
}

TEST_F(NetConnectionTest, ReceivedSequencesBuildTheAcknowledgementBits) {
    EXPECT_EQ(receive(peerData(3, 0, 0, {1})), PROk);
    EXPECT_EQ(receive(peerData(4, 0, 0, {2})), PROk);
    EXPECT_EQ(receive(peerData(6, 0, 0, {3})), PROk);
    // Bit 0 is the newest, 6; bit 1 stands for the missing 5, bits 2 and 3 for 4 and 3.
    EXPECT_EQ(c.ackBits() & 0xF, 0b1101u);
    EXPECT_EQ(c.lastReceivedSequence(), 6u);
    EXPECT_EQ(c.lostIncoming(), 3u);  // 1 and 2 before the first, then 5

    EXPECT_EQ(receive(peerData(6, 0, 0, {3})), PRIgnored);  // duplicate
    EXPECT_EQ(receive(peerData(5, 0, 0, {4})), PRIgnored);  // late: behind the last
    EXPECT_EQ(receive(peerData(38, 0, 0, {5})), PRIgnored);  // 32 ahead: old
    // All six datagrams count as received, but bytes count just for the three accepted: 3 times
    // 10, header included.
    EXPECT_EQ(c.datagramsReceived(), 6u);
    EXPECT_EQ(c.datagramsAccepted(), 3u);
    EXPECT_EQ(c.receiveQueueCount(), 3);
    EXPECT_EQ(c.bytesReceived(), 30u);
}

TEST_F(NetConnectionTest, PingSequenceGivesUpWhatDidNotArrive) {
    receive(peerData(7, 0, 0, {1}));
    const uint32_t bits = c.ackBits();
    const uint32_t lost = c.lostIncoming();
    // 8 and 9 had not come, so both count as lost and shift in as zero bits. Once reported lost, 9
    // must stay refused when it does arrive.
    c.noteSequence(9);
    EXPECT_EQ(c.lastReceivedSequence(), 9u);
    EXPECT_EQ(c.lostIncoming(), lost + 2);
    EXPECT_EQ(c.ackBits(), bits << 2);
    EXPECT_EQ(receive(peerData(9, 0, 0, {2})), PRIgnored);
    c.noteSequence(9);
    c.noteSequence(8);
    EXPECT_EQ(c.lastReceivedSequence(), 9u);
}

TEST_F(NetConnectionTest, FullReceiveQueueCountsTheDatagramLost) {
    for (uint32_t i = 1; i <= 256; ++i) ASSERT_EQ(receive(peerData(i & 63, 0, 0, {uint8_t(i)})), PROk) << i;
    const uint32_t lost = c.lostIncoming();
    // 257 is sequence 1 on the wire. The sequence is consumed although its data is dropped, and
    // its bit stays clear, so the peer learns of the loss.
    EXPECT_EQ(receive(peerData(257 & 63, 0, 0, {1})), PRRecvBufferOverflow);
    EXPECT_EQ(c.lostIncoming(), lost + 1);
    EXPECT_EQ(c.ackBits() & 1, 0u);
    EXPECT_EQ(c.lastReceivedSequence(), 257u & 63);
    EXPECT_EQ(c.receiveQueueCount(), 256);

    uint8_t buffer[1472];
    uint32_t n = 0;
    ASSERT_EQ(c.takeReceived(buffer, n), PROk);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(buffer[0], 1);
}

TEST_F(NetConnectionTest, TakeReceivedChecksThePayloadLength) {
    struct Case {
        const char* name;
        Bytes datagram;
        PacketResult result;
    };
    Bytes zeroLength = peerData(1, 0, 0, {});
    Bytes longer = peerData(2, 0, 0, {1, 2, 3});
    storeLE16(longer.data() + 7, 4);
    Bytes exact = peerData(3, 0, 0, {1, 2, 3});
    Bytes trailing = peerData(4, 0, 0, {1, 2, 3});
    storeLE16(trailing.data() + 7, 2);
    const Case cases[] = {
        {"length 0", zeroLength, PRFailed},
        {"length past the end", longer, PRFailed},
        {"exact", exact, PROk},
        {"bytes after the payload", trailing, PROk},
    };
    // A wrong length passes receiveData and shows up at takeReceived, which must also remove the
    // bad entry, or the cases after it would not come out.
    for (const Case& k : cases) ASSERT_EQ(receive(k.datagram), PROk) << k.name;
    uint8_t buffer[1472];
    for (const Case& k : cases) {
        uint32_t n = 99;
        EXPECT_EQ(c.takeReceived(buffer, n), k.result) << k.name;
        if (k.result == PROk) {
            EXPECT_EQ(n, loadLE16(k.datagram.data() + 7)) << k.name;
        }
    }

    // A datagram too short to hold the length field is never read past its end.
    Bytes shortOne(8, 0);
    PacketEntry entry;
    entry.length = 8;
    entry.offset = 7;
    entry.data = shortOne.data();
    // Queued directly, past receiveData. The two-byte length at offset 7 would need byte 8, one
    // past the end. The failed take leaves n alone and still removes the entry.
    ASSERT_TRUE(c.queueReceived(entry));
    uint32_t n = 99;
    EXPECT_EQ(c.takeReceived(buffer, n), PRFailed);
    EXPECT_EQ(n, 99u);
    EXPECT_EQ(c.takeReceived(buffer, n), PRNoPacket);
}

TEST_F(NetConnectionTest, EventsComeOutInOrderWithTheirCodes) {
    // Events and data share one order: takeReceived returns an event's code in the place where it
    // was posted.
    c.postEvent(PRNewConnection, 1);
    receive(peerData(1, 0, 0, {42}));
    // An acknowledgement of five datagrams when none was sent: the peer is told off before its data is queued.
    receive(peerData(2, 5, 0x1F, {43}));
    uint8_t buffer[1472];
    uint32_t n = 0;
    std::vector<PacketResult> results;
    for (PacketResult r; (r = c.takeReceived(buffer, n)) != PRNoPacket;) results.push_back(r);
    EXPECT_EQ(results, (std::vector<PacketResult>{PRNewConnection, PROk, PRDisconnect, PROk}));
    EXPECT_EQ(buffer[0], 43);
}

TEST_F(NetConnectionTest, ControlDatagramsAreStampedWithBothSidesSequences) {
    uint8_t ping[13] = {};
    setDatagramType(ping, DatagramPing);
    ASSERT_EQ(c.sendControl(ping, 13, &socket), PROk);
    EXPECT_EQ(socket.sent.back()[12], 0);  // nothing sent yet

    receive(peerData(1, 0, 0, {1}));
    receive(peerData(5, 0, 0, {1}));  // last received 5: bits 0-1 = 1, bits 2-5 = 1
    sendOne({1});
    sendOne({1});
    uint8_t reply[17] = {};
    setDatagramType(reply, DatagramPingReply);
    storeLE32(reply + 8, 0xA1B2C3D4);
    ASSERT_EQ(c.sendControl(reply, 17, &socket), PROk);
    const Bytes& d = socket.sent.back();
    ASSERT_EQ(d.size(), 17u);
    // Acknowledged 5 is 000101: its low bits 01 become 0x40 here, the next four, 0001, the low
    // half of byte 2. The earlier ping took no sequence, so two sends end at 2.
    EXPECT_EQ(d[1], 0x40 | 2);  // our last sent sequence 2
    EXPECT_EQ(d[2], 0x81);
    EXPECT_EQ(loadLE32(d.data() + 3), c.ackBits());
    EXPECT_EQ(loadLE32(d.data() + 8), 0xA1B2C3D4u);
    EXPECT_EQ(d[16], 1);

    socket.refuse = true;
    EXPECT_EQ(c.sendControl(ping, 13, &socket), PRSocketFailed);
}

TEST_F(NetConnectionTest, StatisticsAverageTenHalfSecondSamples) {
    StatisticsSample s;
    sendOne(Bytes(91, 1));
    EXPECT_FALSE(c.getAverageStatistics(s));  // first flush, no interval yet

    for (int i = 0; i < 9; ++i) sendOne(Bytes(91, 1));
    c.m_roundTripTime = 40;
    clock.advance(1000);
    sendOne(Bytes(91, 1));  // 11 datagrams of 100 bytes in the first second
    ASSERT_TRUE(c.getAverageStatistics(s));
    // Each datagram is 91 bytes plus the 9-byte header. 1100 bytes in one second is one sample;
    // averaged over ten slots, nine still zero, it gives 110. Likewise 11 becomes 1.1 and 40
    // becomes 4.
    EXPECT_FLOAT_EQ(s.bytesSentPerSecond, 110.0f);
    EXPECT_FLOAT_EQ(s.datagramsSentPerSecond, 1.1f);
    EXPECT_EQ(s.roundTripTime, 4u);

    clock.advance(400);
    sendOne(Bytes(91, 1));  // under 500 ms: no new sample
    ASSERT_TRUE(c.getAverageStatistics(s));
    EXPECT_FLOAT_EQ(s.bytesSentPerSecond, 110.0f);

    c.setStatsEnabled(false);
    EXPECT_FALSE(c.getAverageStatistics(s));
}

}  // namespace
}  // namespace netconnectiontest
