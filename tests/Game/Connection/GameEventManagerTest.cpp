/*
 * These tests pin down how a GameEventManager queues game events, packs them into numbered lists,
 * sends a lost list again and releases received lists in sequence order. A test queues events, has
 * one list written per packet, then reports the packet's fate through packetNotify or hands the
 * bytes to a second manager, whose released events it pops. The wire layout is checked by hand: 14
 * header bits (8 for the count, 5 for the sequence, 1 for the re-send flag), then the events back
 * to back. Most expected counts follow from that and from the 23 bits of a destroy-object event.
 * Later tests cover held bursts, the queue limit, event origins, the builders and a lossy two-way
 * link.
 */
#include "Game/Connection/GameEventManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ChannelTestSupport.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"

namespace gameeventmanagertest {
namespace {

using namespace kesk::vd;

using kesk::orn2::c_DTError;
using kesk::orn2::c_DTWarning;
using kesk::orn2::io::BitStream;
using vdtest::Wire;

class GameEventManagerTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so this runs before each of them and must tolerate
    // repeated calls.
    void SetUp() override { vdtest::ensureGameEventSystem(); }
};

// Network ids of the released events, in release order; every event must name an object.
std::vector<uint32_t> popNetworkIds(GameEventManager& m) {
    // Popping hands the event over to the caller, hence the delete at the end of each turn. An
    // event of an unexpected type fails the test but is still deleted, and the loop goes on until
    // the manager returns null, so the manager is left with nothing released.
    std::vector<uint32_t> ids;
    while (GameEvent* e = m.popReceivedEvent()) {
        if (e->getType() == GEDestroyObject) {
            ids.push_back(static_cast<DestroyObjectEvent*>(e)->m_networkId);
        } else if (e->getType() == GECreateObject) {
            ids.push_back(static_cast<CreateObjectEvent*>(e)->m_networkId);
        } else {
            ADD_FAILURE() << "unexpected event type " << int(e->getType());
        }
        delete e;
    }
    return ids;
}

// A received list of destroy-object events as a peer writes it.
std::vector<uint8_t> destroyList(uint32_t sequence, const std::vector<uint16_t>& ids) {
    // The flag is written as 0, so this is a first sending. The fields are fixed in width: the
    // sequence must stay below 32 and the ids below 256 in number. For example, sequence 5 with
    // two ids takes 14 + 2 x 23 = 60 bits, so 8 bytes.
    Wire w;
    w.bits(uint32_t(ids.size()), 8).bits(sequence, 5).bits(0, 1);
    for (uint16_t id : ids) w.bits(GEDestroyObject, 7).bits(id, 16);
    return w.bytes();
}

// A list header, the sequence and count it carries.
struct PartHeader {
    uint32_t count, sequence, resend;
};
// Reads just the 14 header bits and leaves the events unread. The three reads must keep this
// order, since each one starts where the last stopped.
PartHeader headerOf(const std::vector<uint8_t>& bytes) {
    BitStream in(1024);
    vdtest::receive(bytes, in);
    PartHeader h;
    h.count = in.readBits(8);
    h.sequence = in.readBits(5);
    h.resend = in.readBits(1);
    return h;
}

TEST_F(GameEventManagerTest, PartIsCountSequenceFlagThenTheEventsBitForBit) {
    GameEventManager m;
    ASSERT_TRUE(m.sendDestroyObject(600));
    ASSERT_TRUE(m.sendDestroyPlayer(7));

    const vdtest::WrittenPart part = vdtest::writePart(m);
    // The two events take 23 and 15 bits, so with the header the part is 52 bits and rounds up to
    // 7 bytes. The ids 600 and 7 also show the different field widths, 16 bits for an object and 8
    // for a player.
    Wire expected;
    expected.bits(2, 8).bits(0, 5).bits(0, 1);
    expected.bits(GEDestroyObject, 7).bits(600, 16);
    expected.bits(GEDestroyPlayer, 7).bits(7, 8);
    EXPECT_EQ(part.bytes, expected.bytes());
    EXPECT_EQ(part.result, int32_t(expected.bytes().size()));
    EXPECT_EQ(part.record.m_header.m_eventCount, 2);
    EXPECT_EQ(part.record.m_header.m_eventSequence, 0);
    EXPECT_EQ(m.getEventsSent(), 2u);
    EXPECT_EQ(m.getQueuedCount(), 0u);
    // A written list leaves the queue but stays held until its packet is reported on, so one list
    // counts as in flight here.
    EXPECT_EQ(m.getListsInFlight(), 1u);

    // The queue is empty now, and the list in flight is not repeated unless its packet is reported
    // lost.
    const vdtest::WrittenPart nothing = vdtest::writePart(m);
    EXPECT_EQ(nothing.result, 0);
    EXPECT_TRUE(nothing.bytes.empty()) << "not even the header stays";
}

TEST_F(GameEventManagerTest, ThreeHundredSmallEventsGoOutAs255And45) {
    GameEventManager m;
    // This event is a bare 7-bit type id, small enough that the 8-bit count field runs out before
    // the bytes do: 14 + 255 x 7 = 1799 bits, which is 225 bytes.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(m.queueEvent(new DatabaseCompleteAckEvent));

    const vdtest::WrittenPart first = vdtest::writePart(m);
    const vdtest::WrittenPart second = vdtest::writePart(m);
    EXPECT_EQ(headerOf(first.bytes).count, 255u);
    EXPECT_EQ(headerOf(first.bytes).sequence, 0u);
    EXPECT_EQ(first.result, int32_t((14 + 255 * 7 + 7) / 8));
    EXPECT_EQ(headerOf(second.bytes).count, 45u);
    EXPECT_EQ(headerOf(second.bytes).sequence, 1u);
    EXPECT_EQ(second.record.m_header.m_eventCount, 45);

    GameEventManager receiver;
    // The lists are read in the wrong order on purpose. An early list is accepted, so the read
    // succeeds, but its events stay out of the received count until list 0 fills the gap and both
    // come out together.
    EXPECT_TRUE(vdtest::readPart(receiver, second.bytes));
    EXPECT_EQ(receiver.getReceivedCount(), 0u) << "list 1 waits for list 0";
    EXPECT_TRUE(vdtest::readPart(receiver, first.bytes));
    EXPECT_EQ(receiver.getReceivedCount(), 300u);
    EXPECT_EQ(receiver.getEventsReceived(), 300u);
    for (uint32_t i = 0; i < 300; ++i) {
        std::unique_ptr<GameEvent> e(receiver.popReceivedEvent());
        ASSERT_NE(e, nullptr);
        // The running number goes on across the list boundary: event 255 is the first one of list
        // 1, not a new 0.
        EXPECT_EQ(e->m_runningNumber, i);
    }
}

TEST_F(GameEventManagerTest, AtMostFourteenListsOutstanding) {
    GameEventManager m;
    // No packet is reported on in this loop, so lists 0 to 13 all stay outstanding.
    for (uint16_t i = 0; i < 14; ++i) {
        m.sendDestroyObject(i);
        const vdtest::WrittenPart part = vdtest::writePart(m);
        ASSERT_GT(part.result, 0) << "list " << i;
        EXPECT_EQ(part.record.m_header.m_eventSequence, i);
    }
    // The fifteenth event finds fourteen lists outstanding. It is neither lost nor refused: it
    // stays queued, and the packet gets no bytes at all.
    m.sendDestroyObject(14);
    const vdtest::WrittenPart blocked = vdtest::writePart(m);
    EXPECT_EQ(blocked.result, 0);
    EXPECT_TRUE(blocked.bytes.empty());
    EXPECT_EQ(m.getQueuedCount(), 1u);

    // A later list acknowledged first frees nothing; the oldest does.
    m.packetNotify(PacketRecord(), true);
    const vdtest::WrittenPart freed = vdtest::writePart(m);
    // The waiting event now goes out as list 14. One list has left and one has joined, so fourteen
    // are outstanding again.
    ASSERT_GT(freed.result, 0);
    EXPECT_EQ(freed.record.m_header.m_eventSequence, 14);
    EXPECT_EQ(m.getListsInFlight(), 14u);
}

// Lists 0 and 1 arrive, the packet with list 2 is lost, list 3 arrives: the delivery hooks run for 0 and 1, then
// list 2 goes out again first, and when it arrives 2 and 3 complete in that order.
TEST_F(GameEventManagerTest, LostListIsSentAgainFirstAndListsCompleteInSequenceOrder) {
    // Records a pair of connection id and network id for each creation reported as delivered. The
    // first half is what setConnectionId gave the manager, here 5.
    vdtest::RecordingGameServer server;
    GameEventManager m;
    m.setConnectionId(5);
    const kesk::orn2::Vec3 zero;
    std::vector<vdtest::WrittenPart> parts;
    for (uint16_t list = 0; list < 4; ++list) {
        // List 2 gets three events so that the order inside a list sent again is checked as well
        // as the order of the lists. The ids name their list: 100, 110, then 120 to 122, then 130.
        const int events = list == 2 ? 3 : 1;
        for (int e = 0; e < events; ++e) m.sendCreateObject(1, uint16_t(100 + 10 * list + e), false, zero, zero);
        parts.push_back(vdtest::writePart(m));
        ASSERT_GT(parts.back().result, 0);
    }
    // The reports come in sending order. After them lists 0 and 1 are complete, list 2 waits to go
    // again, and list 3 has arrived but is held back, because completing it now would run its
    // delivery hook ahead of list 2.
    m.packetNotify(parts[0].record, true);
    m.packetNotify(parts[1].record, true);
    m.packetNotify(parts[2].record, false);
    m.packetNotify(parts[3].record, true);
    using Created = std::vector<std::pair<int, int>>;
    EXPECT_EQ(server.m_created, (Created{{5, 100}, {5, 110}})) << "list 3 waits for list 2";
    EXPECT_EQ(m.getListsToResend(), 1u);

    // A new event is queued before the re-send so that the next packet has both an old list and
    // new work to choose from. The old list goes alone and this event stays queued.
    m.sendCreateObject(1, 140, false, zero, zero);
    const vdtest::WrittenPart again = vdtest::writePart(m);
    std::vector<uint8_t> flagged = parts[2].bytes;
    // The count fills byte 0 and the sequence the low five bits of byte 1, so bit 5 of byte 1 is
    // the flag and no other bit may differ from the first sending.
    flagged[1] |= 1 << 5;  // bit 13: the re-send flag
    EXPECT_EQ(again.bytes, flagged) << "old sequence, same events in the same order, flag set";
    EXPECT_EQ(again.record.m_header.m_eventSequence, 2);
    EXPECT_EQ(m.getQueuedCount(), 1u) << "a packet carries one list only";

    // With the re-send out, the waiting event goes as list 4: a re-send uses up no new sequence
    // number.
    const vdtest::WrittenPart fresh = vdtest::writePart(m);
    EXPECT_EQ(headerOf(fresh.bytes).sequence, 4u);
    EXPECT_EQ(headerOf(fresh.bytes).resend, 0u);

    // This one report completes two lists, 2 itself and then list 3, which had been waiting behind
    // it.
    m.packetNotify(again.record, true);
    EXPECT_EQ(server.m_created, (Created{{5, 100}, {5, 110}, {5, 120}, {5, 121}, {5, 122}, {5, 130}}));
    m.packetNotify(fresh.record, true);
    EXPECT_EQ(server.m_created.back(), (std::pair<int, int>{5, 140}));
    // Lists keep their events until they complete, so a count of zero means that each of the five
    // lists has been released.
    EXPECT_EQ(m.getHeldEventCount(), 0u);
}

TEST_F(GameEventManagerTest, NoNewListWhileListsWaitToBeSentAgain) {
    GameEventManager m;
    m.sendDestroyObject(1);
    const vdtest::WrittenPart lostA = vdtest::writePart(m);
    m.sendDestroyObject(2);
    const vdtest::WrittenPart lostB = vdtest::writePart(m);
    m.packetNotify(lostA.record, false);
    m.packetNotify(lostB.record, false);
    // Queued while two lists wait, this event has to let both go first.
    m.sendDestroyObject(3);

    // One list goes per packet, the oldest first, so two packets pass before event 3 gets a list
    // of its own with the next unused sequence.
    EXPECT_EQ(headerOf(vdtest::writePart(m).bytes).sequence, 0u);
    EXPECT_EQ(headerOf(vdtest::writePart(m).bytes).sequence, 1u);
    const vdtest::WrittenPart next = vdtest::writePart(m);
    EXPECT_EQ(headerOf(next.bytes).sequence, 2u);
    EXPECT_EQ(headerOf(next.bytes).resend, 0u);
}

TEST_F(GameEventManagerTest, ReceivedListsAreReleasedInSequenceOrder) {
    GameEventManager m;
    // Each list holds one event whose id equals its sequence, so the popped ids show the order of
    // release directly.
    for (uint16_t s = 0; s < 4; ++s) ASSERT_TRUE(vdtest::readPart(m, destroyList(s, {s})));
    EXPECT_EQ(popNetworkIds(m), (std::vector<uint32_t>{0, 1, 2, 3}));

    // List 5 holds two events, to show that a list which had to wait comes out whole and in its
    // own order after list 4.
    ASSERT_TRUE(vdtest::readPart(m, destroyList(5, {50, 51})));
    EXPECT_EQ(m.popReceivedEvent(), nullptr) << "5 waits for 4";
    ASSERT_TRUE(vdtest::readPart(m, destroyList(4, {40})));
    EXPECT_EQ(popNetworkIds(m), (std::vector<uint32_t>{40, 50, 51}));
    // Four events from lists 0 to 3, one from list 4 and two from list 5. Events already popped
    // still count.
    EXPECT_EQ(m.getEventsReceived(), 7u);

    // The last list in the window is taken; the bits read are the statistic.
    const std::vector<uint8_t> edge = destroyList(6 + 13, {190});
    // Lists 0 to 5 are through, so 6 is expected next and the window of fourteen runs from 6 to
    // 19. Sequence 19 is its last number and is accepted, though nothing can be released yet.
    ASSERT_TRUE(vdtest::readPart(m, edge));
    // The figure covers the last part alone, the header and one event, and not the sum over the
    // parts read before.
    EXPECT_EQ(m.getBitsRead(), 14u + 23u);
    EXPECT_EQ(m.getErrorState(), 0);
}

TEST_F(GameEventManagerTest, MalformedPartsAreReceiveErrors) {
    // Each case gets a manager of its own. The parts in before put its window where the case needs
    // it, then part writes the one bad list.
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> before;  // read successfully first
        std::function<void(Wire&)> part;
    };
    const std::vector<Case> cases = {
        {"header cut short", {}, [](Wire& w) { w.bits(1, 8); }},
        {"event cut short", {}, [](Wire& w) {
             // The object id needs 16 bits but gets 8. The part is 29 bits, padded to 32, while
             // reading it whole would take 37.
             w.bits(1, 8).bits(0, 5).bits(0, 1).bits(GEDestroyObject, 7).bits(9, 8);
         }},
        {"fewer events than counted", {}, [](Wire& w) {
             // The count promises two events and one follows. The 37 bits are padded to 40, which
             // leaves too little for the 7-bit type id of a second event.
             w.bits(2, 8).bits(0, 5).bits(0, 1).bits(GEDestroyObject, 7).bits(9, 16);
         }},
        {"type id without a maker", {}, [](Wire& w) { w.bits(1, 8).bits(0, 5).bits(0, 1).bits(1, 7).bits(0, 16); }},
        {"event refuses its fields", {}, [](Wire& w) {
             w.bits(1, 8).bits(0, 5).bits(0, 1).bits(GESetPlayerName, 7).bits(34, 8).text("x", 34).bits(1, 8);
         }},
        {"sequence already waiting", {destroyList(1, {1})}, [](Wire& w) {
             // List 1 already waits for list 0, so a second list 1 is refused even with the
             // re-send flag set. The flag does not excuse a duplicate.
             w.bits(1, 8).bits(1, 5).bits(1, 1).bits(GEDestroyObject, 7).bits(1, 16);
         }},
        {"sequence ahead of the window", {}, [](Wire& w) {
             // With nothing received the window is 0 to 13, so 14 is the first number outside it.
             w.bits(1, 8).bits(14, 5).bits(0, 1).bits(GEDestroyObject, 7).bits(1, 16);
         }},
        {"sequence behind the window", {destroyList(0, {0}), destroyList(1, {1}), destroyList(2, {2})}, [](Wire& w) {
             // After lists 0 to 2 the expected sequence is 3. Number 1 has been released already,
             // and taking it again would deliver its event twice.
             w.bits(1, 8).bits(1, 5).bits(1, 1).bits(GEDestroyObject, 7).bits(1, 16);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameEventManager m;
        for (const auto& ok : c.before) ASSERT_TRUE(vdtest::readPart(m, ok));
        // Only the last case has released events by now, three of them. They must still be there
        // after the failure, with none added.
        const uint32_t releasedBefore = m.getReceivedCount();
        // Opened after the good parts have been read, so that the counts below belong to the bad
        // part.
        vdtest::WarningAndErrorCapture log;
        Wire w;
        c.part(w);
        EXPECT_FALSE(vdtest::readPart(m, w.bytes()));
        EXPECT_EQ(m.getErrorState(), c_SMReceiveError);
        EXPECT_EQ(m.getReceivedCount(), releasedBefore) << "nothing of a bad part is released";
        EXPECT_GE(log.count(c_DTWarning), 1u);
        EXPECT_EQ(log.count(c_DTError), 0u) << "peer data never ends the process";
        // Sticky: a good part afterwards does not clear it.
        vdtest::readPart(m, destroyList(uint32_t(m.getReceivedCount()) % 32, {77}));
        // The part just read carries the expected sequence, so only the earlier error can explain
        // the state. The received count serves as that sequence because the lists read before hold
        // one event each: it is 0 where nothing was released and 3 in the last case.
        EXPECT_EQ(m.getErrorState(), c_SMReceiveError);
    }
}

TEST_F(GameEventManagerTest, EventThatCanNeverBeWrittenIsDroppedWithAWarning) {
    GameEventManager m;
    GameEventManager receiver;
    m.sendDestroyObject(1);
    auto* tooMany = new CreateMultipleObjectsEvent;
    // Four bits hold at most 15, so writing this event fails however much room a packet has.
    tooMany->m_count = 20;  // more than the event's 4-bit count carries
    m.queueEvent(tooMany);
    m.sendDestroyObject(2);

    vdtest::WarningAndErrorCapture log;
    // Event 1 is already in the list when the bad event fails. The list closes there, and the bad
    // event stays queued without a warning.
    const vdtest::WrittenPart first = vdtest::writePart(m);
    EXPECT_EQ(headerOf(first.bytes).count, 1u) << "a list stops at the first event that does not go";
    EXPECT_EQ(log.count(c_DTWarning), 0u);
    // Now the bad event stands at the head of an empty list. It is dropped with the one warning,
    // and the same packet goes on to event 2, so no packet is wasted on it.
    const vdtest::WrittenPart second = vdtest::writePart(m);
    EXPECT_EQ(headerOf(second.bytes).count, 1u);
    EXPECT_EQ(log.count(c_DTWarning), 1u);
    EXPECT_EQ(m.getQueuedCount(), 0u);
    EXPECT_EQ(m.getErrorState(), 0);

    ASSERT_TRUE(vdtest::readPart(receiver, first.bytes));
    ASSERT_TRUE(vdtest::readPart(receiver, second.bytes));
    // The dropped event leaves no gap in the sequences: the receiver gets lists 0 and 1 and both
    // good events.
    EXPECT_EQ(popNetworkIds(receiver), (std::vector<uint32_t>{1, 2}));
}

TEST_F(GameEventManagerTest, EventWithoutRoomWaitsAtTheHeadForALaterPacket) {
    GameEventManager m;
    GameEventManager receiver;
    // Level and session id (about 211 bytes) fill one packet's budget; the next level event waits for the next.
    ASSERT_TRUE(m.sendSetLevel("first", "", "s1", 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // Each call queues two events, the level and its session id, so four are waiting.
    ASSERT_TRUE(m.sendSetLevel("second", "", "s2", 0, 0, 0, 0, 0, 0, 0, 0, 0));

    vdtest::WarningAndErrorCapture log;
    // The numbers are the usual budget of 250 bytes and the room this packet has, 100. The smaller
    // one decides here, and the events are kept for a roomier packet.
    const vdtest::WrittenPart cramped = vdtest::writePart(m, 250, 100);
    EXPECT_EQ(cramped.result, 0) << "a packet with room for 100 bytes takes no level event";
    EXPECT_EQ(m.getQueuedCount(), 4u);

    std::vector<GameEventType> types;
    for (int packet = 0; packet < 2; ++packet) {
        const vdtest::WrittenPart part = vdtest::writePart(m);
        ASSERT_GT(part.result, 0);
        EXPECT_LE(part.result, 250);
        EXPECT_EQ(part.record.m_header.m_eventCount, 2) << "the third event does not fit behind the first two";
        ASSERT_TRUE(vdtest::readPart(receiver, part.bytes));
    }
    EXPECT_EQ(m.getQueuedCount(), 0u);
    EXPECT_EQ(log.count(c_DTWarning), 0u) << "lack of room is no reason to drop";
    while (GameEvent* e = receiver.popReceivedEvent()) {
        types.push_back(e->getType());
        delete e;
    }
    // Each session id still follows its own level, although the four events took two packets.
    EXPECT_EQ(types, (std::vector<GameEventType>{GESetLevel, GESessionId, GESetLevel, GESessionId}));
}

TEST_F(GameEventManagerTest, ResentListThatNoLongerFitsIsASendError) {
    GameEventManager m;
    // Sixty events make 14 + 60 x 23 = 1394 bits, or 175 bytes: within the budget, but more than
    // the 100 bytes offered below.
    for (int i = 0; i < 60; ++i) m.sendDestroyObject(uint16_t(i));
    const vdtest::WrittenPart big = vdtest::writePart(m);
    ASSERT_GT(big.result, 100);
    m.packetNotify(big.record, false);

    // A lost list must go again with the same events under its old sequence, so it cannot be split
    // or trimmed to fit. Unlike a new event without room, which simply waits, this sets the send
    // error.
    const vdtest::WrittenPart refused = vdtest::writePart(m, 250, 100);
    EXPECT_EQ(refused.result, 0);
    EXPECT_TRUE(refused.bytes.empty());
    EXPECT_EQ(m.getErrorState(), c_SMSendError);
    EXPECT_EQ(m.getHeldEventCount(), 60u) << "the list is still owned";
}

// A burst of destroy-object events for consecutive ids, made one at a time; it counts the events made.
class IdBurst final : public IHeldEvents {
public:
    // The counter belongs to the test and is written through the pointer for as long as the burst
    // lives, so it must outlive the manager's use of the burst.
    IdBurst(uint16_t first, int count, int* made) : m_next(first), m_left(count), m_made(made) {}
    // Null marks the end of the burst and is returned again on later calls. The caller owns each
    // event it gets.
    GameEvent* takeNext() override {
        if (m_left == 0) return nullptr;
        --m_left;
        ++*m_made;
        auto* event = new DestroyObjectEvent;
        event->m_networkId = m_next++;
        return event;
    }

private:
    uint16_t m_next;
    int m_left;
    int* m_made;
};

// Both ends are included, so ids(0, 199) has 200 entries. It is empty if first is greater than
// last.
std::vector<uint32_t> ids(uint32_t first, uint32_t last) {
    std::vector<uint32_t> out;
    for (uint32_t id = first; id <= last; ++id) out.push_back(id);
    return out;
}

// A list packed past the budget (a destroy-object event is 23 bits: 222 fill a 640-byte packet) that is lost goes
// again whole under its old sequence: after the packing is over, when the budget holds again, and while it still
// goes on in packets the bandwidth choke has shrunk to 300 bytes, which the list's part alone passes. What follows
// goes at the smaller size, and the receiver gets every event once, in order.
TEST_F(GameEventManagerTest, ALostPackedListGoesAgainWholeWhateverThePacketsAreNow) {
    // With 200 events one list takes them all, 4614 bits or 577 bytes, and the queue is empty
    // afterwards. With 400 the first list stops at 222, exactly 14 + 222 x 23 = 5120 bits or 640
    // bytes, and 178 remain for the smaller packets.
    const struct Case {
        const char* name;
        int packed;
        uint32_t limitAfter;
    } cases[] = {{"the packing over", 200, 640}, {"the packets choked", 400, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameEventManager m;
        GameEventManager receiver;
        for (int i = 0; i < c.packed; ++i) m.sendDestroyObject(uint16_t(i));
        // Must come after the sends, because it marks what is queued at that moment. Without it
        // the list would stop at the 250-byte budget.
        m.packQueuedToTheLimit();
        const vdtest::WrittenPart first = vdtest::writePart(m, 250, 640);
        const uint32_t inFirst = first.record.m_header.m_eventCount;
        ASSERT_EQ(inFirst, uint32_t(std::min(c.packed, 222)));
        m.packetNotify(first.record, false);

        // The list of 577 or 640 bytes goes although it is larger than the budget, and in the
        // second case larger than the packet limit of 300. No send error may follow, since a list
        // packed this way is allowed past both.
        const vdtest::WrittenPart again = vdtest::writePart(m, 250, c.limitAfter);
        EXPECT_EQ(m.getErrorState(), c_SMNoError);
        EXPECT_EQ(again.record.m_header.m_eventCount, inFirst);
        EXPECT_EQ(headerOf(again.bytes).resend, 1u);
        EXPECT_EQ(again.bytes.size(), first.bytes.size()) << "the same list in as many bytes";
        m.packetNotify(again.record, true);
        ASSERT_TRUE(vdtest::readPart(receiver, again.bytes));

        std::vector<vdtest::WrittenPart> rest;
        // The cap of ten packets ends the loop if the manager stops making progress. At 300 bytes
        // a list holds up to 103 events, so the 178 left need only a few packets; in the first
        // case nothing is left and the loop does not run.
        while (m.getQueuedCount() > 0 && rest.size() < 10) {
            rest.push_back(vdtest::writePart(m, 250, c.limitAfter));
            EXPECT_LE(rest.back().bytes.size(), c.limitAfter);
            m.packetNotify(rest.back().record, true);
            ASSERT_TRUE(vdtest::readPart(receiver, rest.back().bytes));
        }
        EXPECT_EQ(m.getErrorState(), c_SMNoError);
        // The complete range is compared, so a lost, repeated or misplaced event in any of the
        // lists would show.
        EXPECT_EQ(popNetworkIds(receiver), ids(0, uint32_t(c.packed - 1)));
    }
}

// The burst goes between what was queued before and after it, whole packets of it (a destroy-object event is
// 23 bits: 138 of them fill a 400-byte packet after the 14 header bits), its events made only as they go; once
// it is over the packets' budget of 250 bytes holds again (86 events).
TEST_F(GameEventManagerTest, AHeldBurstGoesBetweenTheEventsAroundItInWholePackets) {
    GameEventManager m;
    GameEventManager receiver;
    int made = 0;
    m.sendDestroyObject(1);
    m.sendDestroyObject(2);
    // The manager takes ownership of the burst. Its place is fixed by what is queued at this
    // moment: behind events 1 and 2 and ahead of 3 and 4.
    ASSERT_TRUE(m.holdBurst(std::make_unique<IdBurst>(100, 200, &made)));
    EXPECT_FALSE(m.holdBurst(nullptr));
    m.sendDestroyObject(3);
    m.sendDestroyObject(4);
    EXPECT_EQ(made, 0) << "nothing is made before a packet takes it";
    EXPECT_TRUE(m.hasHeldBurst());

    const vdtest::WrittenPart first = vdtest::writePart(m, 250, 400);
    // The packet fills to its 400 bytes and not to the 250-byte budget: (3200 - 14) / 23 gives 138
    // whole events, the two queued ones and 136 of the burst.
    EXPECT_EQ(first.record.m_header.m_eventCount, 138);
    EXPECT_EQ(first.result, 399) << "14 + 138 x 23 bits";
    // An event has to be made before it is known whether it fits. The 137th must be kept for the
    // next packet, because the burst cannot hand it out a second time.
    EXPECT_EQ(made, 137) << "the one that did not fit waits, made";
    const vdtest::WrittenPart second = vdtest::writePart(m, 250, 400);
    // The remaining 66 are 64 of the burst and the two events queued after it, which share the
    // burst's last packet.
    EXPECT_EQ(second.record.m_header.m_eventCount, 200 + 4 - 138);
    EXPECT_FALSE(m.hasHeldBurst());
    EXPECT_EQ(vdtest::writePart(m, 250, 400).result, 0);
    ASSERT_TRUE(vdtest::readPart(receiver, first.bytes));
    ASSERT_TRUE(vdtest::readPart(receiver, second.bytes));
    std::vector<uint32_t> expected{1, 2};
    for (uint32_t id : ids(100, 299)) expected.push_back(id);
    expected.push_back(3);
    expected.push_back(4);
    EXPECT_EQ(popNetworkIds(receiver), expected);

    for (int i = 0; i < 200; ++i) m.sendDestroyObject(uint16_t(i));
    // No burst is held any more, so the budget decides: (2000 - 14) / 23 gives 86.
    EXPECT_EQ(vdtest::writePart(m, 250, 400).record.m_header.m_eventCount, 86);
}

// The events queued before the mark are the server's own burst too: the packets fill to their limit while any of
// them waits (138 destroy-object events in 400 bytes), then the budget of 250 bytes holds again (86). A flooder's
// events taken out of the marked ones shorten the mark, so it never covers the events queued after it.
TEST_F(GameEventManagerTest, MarkedQueuedEventsFillThePacketsWhileTheyLast) {
    // The marked events are split into the server's own and the flooder's; counts holds the events
    // expected in each of the first three packets.
    struct Case {
        const char* name;
        int ownMarked;
        int flooderMarked;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {"nothing marked", 0, 0, {86, 86, 86}},
        {"one marked", 1, 0, {138, 86, 86}},
        {"139 marked: the second packet starts with one", 139, 0, {138, 138, 86}},
        {"a flooder's 100 taken out of 150", 50, 100, {138, 86, 86}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameEventManager m;
        m.setConnectionId(2);
        // Two of every three are the flooder's while it has any left.
        for (int i = 0, flooder = 0; i < c.ownMarked + c.flooderMarked; ++i) {
            // Indices divisible by 3 are the server's own. For 50 and 100 that gives exactly 50
            // own events among 150, mixed with the flooder's, so the mark has to shrink by events
            // taken from all over the marked stretch.
            const bool flooded = flooder < c.flooderMarked && i % 3 != 0;
            flooder += flooded ? 1 : 0;
            // The scope lasts for one turn of the loop, so each event gets its own origin; -1
            // stands for none.
            const EventOriginScope scope(flooded ? 7 : -1);
            m.sendDestroyObject(uint16_t(i));
        }
        m.packQueuedToTheLimit();
        // In the last case the mark falls from 150 to 50. Left at 150 it would still cover 12
        // events after the first packet of 138, and the second packet would wrongly be filled to
        // 138 as well.
        EXPECT_EQ(m.dropQueuedFrom(7), uint32_t(c.flooderMarked));
        EXPECT_EQ(m.packsToTheLimit(), c.ownMarked > 0);
        // These come after the mark and are numerous enough to fill all three packets, so each
        // count is set by the packet size and not by a short queue.
        for (int i = 0; i < 400; ++i) m.sendDestroyObject(uint16_t(1000 + i));
        for (size_t packet = 0; packet < c.counts.size(); ++packet) {
            SCOPED_TRACE(packet);
            EXPECT_EQ(vdtest::writePart(m, 250, 400).record.m_header.m_eventCount, c.counts[packet]);
        }
        EXPECT_FALSE(m.packsToTheLimit());
    }
}

// Two bursts keep their places among the queued events; a burst is no part of the queue's limit, and a reset
// releases what it made.
TEST_F(GameEventManagerTest, BurstsKeepTheirPlacesAndCountAgainstNoLimit) {
    GameEventManager m;
    GameEventManager receiver;
    int made = 0;
    m.sendDestroyObject(1);
    m.holdBurst(std::make_unique<IdBurst>(10, 2, &made));
    m.sendDestroyObject(2);
    m.holdBurst(std::make_unique<IdBurst>(20, 2, &made));
    m.sendDestroyObject(3);
    ASSERT_TRUE(vdtest::readPart(receiver, vdtest::writePart(m).bytes));
    EXPECT_EQ(popNetworkIds(receiver), (std::vector<uint32_t>{1, 10, 11, 2, 20, 21, 3}));

    // The burst goes to the head of a queue that is empty again, and its 5,000 events are not yet
    // made.
    m.holdBurst(std::make_unique<IdBurst>(100, 5000, &made));
    // Starting at 1 makes this one event fewer than the limit, 4,095, so that the next send is the
    // one that fills the queue.
    for (uint32_t i = 1; i < GameEventManager::c_maxQueuedEvents; ++i) ASSERT_TRUE(m.sendDestroyObject(1));
    EXPECT_FALSE(m.isQueueFull()) << "5,000 held and 4,095 queued";
    EXPECT_TRUE(m.sendDestroyObject(1));
    EXPECT_TRUE(m.isQueueFull());
    // One packet is written so that the burst has made events by the time of the reset, which must
    // release these and the unfinished burst alike.
    vdtest::writePart(m);
    m.reset();
    EXPECT_FALSE(m.hasHeldBurst());
    EXPECT_EQ(m.getHeldEventCount(), 0u);
}

// Creations of the server's own burst wait whatever the queue holds and count against no limit: with 5,000 of
// them a flooder's 4,095 events and one more fill the queue, and only a counted event is refused then. The filler
// is found among the counted events; once they are dropped, and once the creations are sent, the limit is the
// counted events' alone again.
TEST_F(GameEventManagerTest, OwnBurstCreationsCountAgainstNoLimit) {
    GameEventManager m;
    m.setConnectionId(2);
    const kesk::orn2::Vec3 zero;
    // The last argument marks a creation as part of the server's own burst, which exempts it from
    // the limit. Unlike a held burst, these events are made and queued at once.
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(m.sendCreateObject(1, uint16_t(600 + i), false, zero, zero, true));
    EXPECT_FALSE(m.isQueueFull());
    {
        // All but one of the counted events are sent in the name of connection 7; the braces end
        // its scope before the last one.
        const EventOriginScope scope(7);
        for (uint32_t i = 1; i < GameEventManager::c_maxQueuedEvents; ++i) ASSERT_TRUE(m.sendDestroyObject(1));
    }
    EXPECT_FALSE(m.isQueueFull()) << "5,000 own and 4,095 counted";
    ASSERT_TRUE(m.sendDestroyObject(2));
    EXPECT_TRUE(m.isQueueFull());
    EXPECT_FALSE(m.sendDestroyObject(3)) << "a counted event past the limit is refused";
    EXPECT_TRUE(m.sendCreateObject(1, 9000, false, zero, zero, true)) << "the server's own is not";
    // The majority is taken of the counted events only. Against all 9,097 queued ones, 4,095 would
    // be less than half and the flooder would go unnoticed.
    EXPECT_EQ(m.findQueueFiller(), 7) << "4,095 of the 4,096 counted events are its";
    EXPECT_EQ(m.dropQueuedFrom(7), 4095u);
    EXPECT_FALSE(m.isQueueFull());
    // The 5,000 creations, the one counted event and the creation with id 9000.
    EXPECT_EQ(m.getQueuedCount(), 5002u);

    GameEventManager receiver;
    // Each packet is acknowledged at once, so the limit on outstanding lists never stops the
    // sending; the bound of 1,000 packets ends the loop if the queue does not drain.
    for (int packet = 0; packet < 1000 && m.getQueuedCount() > 0; ++packet) {
        const vdtest::WrittenPart part = vdtest::writePart(m);
        m.packetNotify(part.record, true);
        ASSERT_TRUE(vdtest::readPart(receiver, part.bytes));
    }
    std::vector<uint32_t> expected = ids(600, 5599);
    expected.push_back(2);
    expected.push_back(9000);
    EXPECT_EQ(popNetworkIds(receiver), expected) << "in queueing order";
    // Repeats the filling on the drained queue. It must take the full number again, which it would
    // not if events sent or dropped were still counted against the limit.
    for (uint32_t i = 1; i < GameEventManager::c_maxQueuedEvents; ++i) ASSERT_TRUE(m.sendDestroyObject(1));
    EXPECT_FALSE(m.isQueueFull());
    ASSERT_TRUE(m.sendDestroyObject(1));
    EXPECT_TRUE(m.isQueueFull()) << "the own events sent, the counted ones alone fill the queue";
}

// Counts the instances alive, so that a test sees every event released.
class CountingEvent final : public StreamableEvent {
public:
    CountingEvent() { ++s_alive; }
    ~CountingEvent() override { --s_alive; }
    GameEventType getType() const override { return GEDestroyObject; }
    bool write(BitStream& stream) override {
        stream.writeBits(GEDestroyObject, 7);
        stream.writeBits(0, 16);
        return !stream.m_errorFlag;
    }
    bool read(BitStream&) override { return false; }
    // Shared by all instances, so a test that expects an exact number relies on every earlier
    // instance having been destroyed.
    static inline int s_alive = 0;
};

TEST_F(GameEventManagerTest, ReleasesEveryEventItHoldsAndResetStartsAfresh) {
    auto m = std::make_unique<GameEventManager>();
    std::vector<vdtest::WrittenPart> parts;
    // One event per list, so that each of the three lists can be brought into a different state.
    for (int i = 0; i < 3; ++i) {
        m->queueEvent(new CountingEvent);
        parts.push_back(vdtest::writePart(*m));
    }
    m->packetNotify(parts[0].record, false);  // waits to be sent again
    m->packetNotify(parts[1].record, true);   // completed, waiting for list 0
    m->queueEvent(new CountingEvent);          // queued; list 2 stays in flight
    for (uint16_t s = 1; s < 3; ++s) vdtest::readPart(*m, destroyList(s, {s}));  // waiting for list 0
    vdtest::readPart(*m, destroyList(0, {0}));
    // The acknowledged list 1 still owns its event, because it cannot complete before list 0. That
    // makes three events in lists and one in the queue.
    ASSERT_EQ(CountingEvent::s_alive, 4);
    // The three received events count as held too: list 0 released them all, but nothing has
    // popped them.
    EXPECT_EQ(m->getHeldEventCount(), 4u + 3u);

    m->reset();
    EXPECT_EQ(CountingEvent::s_alive, 0);
    EXPECT_EQ(m->getHeldEventCount(), 0u);
    m->sendDestroyObject(1);
    // A new list starts at 0 again, with no trace of the three sent before the reset.
    EXPECT_EQ(vdtest::writePart(*m).record.m_header.m_eventSequence, 0);
    EXPECT_TRUE(vdtest::readPart(*m, destroyList(0, {9}))) << "the receive side starts at sequence 0 again";

    m->queueEvent(new CountingEvent);
    m->queueEvent(new CountingEvent);
    vdtest::writePart(*m);
    EXPECT_EQ(CountingEvent::s_alive, 2);
    // This destroys the manager itself through the unique_ptr, unlike the manager's own reset
    // called above. Both events are in a list in flight, and the destructor must release them.
    m.reset();
    EXPECT_EQ(CountingEvent::s_alive, 0);
}

// Every queued event carries the connection whose request it answers: the innermost open scope's, or none. A
// full queue's filler is a connection holding more than half of it, else the queue's own connection; the filler's
// waiting events can be taken out, the others keep their order.
TEST_F(GameEventManagerTest, QueuedEventsCarryTheirOriginAndTheFillerIsFound) {
    GameEventManager m;
    m.setConnectionId(2);
    EXPECT_EQ(EventOriginScope::current(), -1);
    m.sendDestroyObject(1);
    {
        const EventOriginScope outer(7);
        m.sendDestroyObject(2);
        {
            // The inner scope covers event 3 only. When it closes, connection 7 applies again, so
            // events 2, 4 and 5 are connection 7's.
            const EventOriginScope inner(9);
            EXPECT_EQ(EventOriginScope::current(), 9);
            m.sendDestroyObject(3);
        }
        m.sendDestroyObject(4);
        m.sendDestroyObject(5);
    }
    EXPECT_EQ(EventOriginScope::current(), -1);
    // 7 holds 3 of 5 events.
    EXPECT_EQ(m.findQueueFiller(), 7);
    // A sixth event without an origin brings connection 7 to exactly half. More than half is
    // required, so the answer falls back to the manager's own connection, 2.
    m.sendDestroyObject(6);
    EXPECT_EQ(m.findQueueFiller(), 2) << "3 of 6 is no majority";
    {
        const EventOriginScope own(2);
        // Four events in the connection's own name bring the queue to ten with no majority for
        // anyone, so the result is again 2.
        for (int i = 0; i < 4; ++i) m.sendDestroyObject(7);
    }
    EXPECT_EQ(m.findQueueFiller(), 2) << "its own requests";

    EXPECT_EQ(m.dropQueuedFrom(7), 3u);
    // The second call finds nothing left and returns 0, which is no error.
    EXPECT_EQ(m.dropQueuedFrom(7), 0u);
    EXPECT_EQ(m.getQueuedCount(), 7u);
    GameEventManager receiver;
    ASSERT_TRUE(vdtest::readPart(receiver, vdtest::writePart(m).bytes));
    EXPECT_EQ(popNetworkIds(receiver), (std::vector<uint32_t>{1, 3, 6, 7, 7, 7, 7}));
}

// A flooder's waiting events go from around the held bursts, which keep their places behind what is left before
// them, and still go out whole.
TEST_F(GameEventManagerTest, DroppingAFloodersEventsKeepsTheBurstsInTheirPlaces) {
    GameEventManager m;
    m.setConnectionId(2);
    int made = 0;
    // The scope ends when the lambda returns, so the events sent directly between its calls carry
    // no origin.
    const auto flooder = [&m](uint16_t id) {
        const EventOriginScope scope(7);
        m.sendDestroyObject(id);
    };
    flooder(1);
    m.sendDestroyObject(2);
    m.holdBurst(std::make_unique<IdBurst>(10, 2, &made));
    flooder(3);
    m.sendDestroyObject(4);
    m.holdBurst(std::make_unique<IdBurst>(20, 2, &made));
    flooder(5);
    // One event goes from before, between and after the bursts. Each burst's place has to move up
    // by the events removed ahead of it: the first stood behind two events and now stands behind
    // one.
    EXPECT_EQ(m.dropQueuedFrom(7), 3u);
    GameEventManager receiver;
    ASSERT_TRUE(vdtest::readPart(receiver, vdtest::writePart(m).bytes));
    EXPECT_EQ(popNetworkIds(receiver), (std::vector<uint32_t>{2, 10, 11, 4, 20, 21}));
    EXPECT_FALSE(m.hasHeldBurst());
}

TEST_F(GameEventManagerTest, SendGameEventQueuesAPoolCopy) {
    GameEventManager m;
    GameEventManager receiver;
    DestroyObjectEvent original;
    original.m_networkId = 321;
    EXPECT_TRUE(sendGameEvent(m, original));
    // Changing the original after sending proves that the queue holds a copy: the receiver must
    // still see 321.
    original.m_networkId = 1;
    ASSERT_TRUE(vdtest::readPart(receiver, vdtest::writePart(m).bytes));
    EXPECT_EQ(popNetworkIds(receiver), (std::vector<uint32_t>{321}));

    vdtest::WarningAndErrorCapture log;
    // Type id 1 has no maker, so no copy can be made. The call returns false and logs an error,
    // and nothing is queued.
    GameEventManagerEvent unregistered(GameEventType(1));
    EXPECT_FALSE(sendGameEvent(m, unregistered));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, c_DTError);
    EXPECT_EQ(log.entries()[0].text, std::string("Trying to send unregistred GameEvent ") + gameEventTypeName(1));
    EXPECT_FALSE(m.queueEvent(nullptr));
    EXPECT_EQ(m.getQueuedCount(), 0u);
}

TEST_F(GameEventManagerTest, BuildersFillTheirEvents) {
    vdtest::RecordingGameServer server;
    GameEventManager m;
    GameEventManager receiver;
    const std::string long70(70, 'L');
    const kesk::orn2::Vec3 pos(1, 2, 3), rot(4, 5, 6);
    EXPECT_TRUE(m.sendDestroyPlayer(9));
    // The password is longer than its field and gets cut to 8 characters, whereas a command that
    // is too long is refused: 63 characters pass and 64 do not.
    EXPECT_TRUE(m.sendRemoteCommand("password12", std::string(63, 'c')));
    EXPECT_FALSE(m.sendRemoteCommand("pw", std::string(64, 'c')));
    EXPECT_TRUE(m.sendSetLevel(long70, "second", long70, 1, 2, 300, 4, 500, 600, 7, 3, 900));
    EXPECT_TRUE(m.sendCreatePlayerByName(std::string(40, 'n'), 3));
    EXPECT_TRUE(m.sendCreateObject(77, 88, true, pos, rot));
    EXPECT_TRUE(m.sendCreateMultipleObjects(5, 1000, 40));
    // A batch of no objects is refused and queues nothing.
    EXPECT_FALSE(m.sendCreateMultipleObjects(5, 2000, 0));
    // One event each for the player's removal, the command, the new player and the single object,
    // two for the level and three for the forty objects in batches.
    EXPECT_EQ(m.getQueuedCount(), 9u);

    while (m.getQueuedCount() > 0) {
        const vdtest::WrittenPart part = vdtest::writePart(m);
        ASSERT_GT(part.result, 0);
        ASSERT_TRUE(vdtest::readPart(receiver, part.bytes));
        // Delivery hooks run on this report and not on writing, so without it the server would
        // hear of no creation at the end.
        m.packetNotify(part.record, true);
    }
    std::vector<std::unique_ptr<GameEvent>> got;
    while (GameEvent* e = receiver.popReceivedEvent()) got.emplace_back(e);
    ASSERT_EQ(got.size(), 9u);

    EXPECT_EQ(static_cast<DestroyPlayerEvent&>(*got[0]).m_playerId, 9);
    const auto& remote = static_cast<RemoteCommandEvent&>(*got[1]);
    // Texts for the level and session id are cut to 63 characters and the player name to 31, as
    // the checks below show; the sends themselves still succeed.
    EXPECT_EQ(remote.getPassword(), "password");
    EXPECT_EQ(remote.getCommand(), std::string(63, 'c'));
    const auto& level = static_cast<SetLevelEvent&>(*got[2]);
    EXPECT_EQ(level.getLevelName(), std::string(63, 'L'));
    EXPECT_EQ(level.getSecondName(), "second");
    EXPECT_EQ(level.m_settingA, 1);
    EXPECT_EQ(level.m_nameTagDistance1, 2);
    EXPECT_EQ(level.m_nameTagDistance2, 300);
    EXPECT_EQ(level.m_templateChecksum, 4);
    EXPECT_EQ(level.m_team1Tickets, 500);
    EXPECT_EQ(level.m_team2Tickets, 600);
    EXPECT_EQ(level.m_minimumPlayers, 7);
    EXPECT_EQ(level.m_gameMode, 3u);
    EXPECT_EQ(level.m_timeLimit, 900u);
    EXPECT_EQ(static_cast<SessionIdEvent&>(*got[3]).getSessionId(), std::string(63, 'L'));
    const auto& player = static_cast<CreatePlayerEvent&>(*got[4]);
    EXPECT_EQ(player.getName(), std::string(31, 'n'));
    EXPECT_EQ(player.m_team, 3);
    // The builder sets only the name and the team; the rest must keep its zero, and one sum checks
    // all eight fields.
    EXPECT_EQ(player.m_playerId + player.m_playerNetworkId + player.m_soldierNetworkId + player.m_vehicleNetworkId +
                  player.m_linkedNetworkId + player.m_spawnGroup + player.m_remote + player.m_isAI,
              0);
    const auto& object = static_cast<CreateObjectEvent&>(*got[5]);
    EXPECT_EQ(object.m_templateId, 77u);
    EXPECT_EQ(object.m_networkId, 88);
    EXPECT_TRUE(object.m_hasTransform);
    // All six components differ, so one from each vector is enough to show position and rotation
    // swapped.
    EXPECT_EQ(object.m_position.z, 3.0f);
    EXPECT_EQ(object.m_rotation.x, 4.0f);
    // Forty objects are split at the 15 that a 4-bit count can carry. Each batch starts where the
    // last ended: 1000, 1015 and 1030.
    const int32_t counts[] = {15, 15, 10};
    for (int i = 0; i < 3; ++i) {
        const auto& batch = static_cast<CreateMultipleObjectsEvent&>(*got[6 + i]);
        EXPECT_EQ(batch.m_templateId, 5u);
        EXPECT_EQ(batch.m_firstNetworkId, 1000 + 15 * i);
        EXPECT_EQ(batch.m_count, counts[i]);
    }
    // Delivery tells the game server of every object: the single one and all forty of the batch.
    ASSERT_EQ(server.m_created.size(), 41u);
    EXPECT_EQ(server.m_created[0].second, 88);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(server.m_created[1 + i].second, 1000 + i);
}

TEST_F(GameEventManagerTest, RawEventCarriesUpTo64Bytes) {
    vdtest::WarningAndErrorCapture log;
    GameEventManagerEvent raw(GameEventType(45));
    const std::vector<uint8_t> big(65, 0xAB);
    EXPECT_FALSE(raw.setPayload(big.data(), 65));
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, "Game event to big");
    EXPECT_EQ(log.entries()[0].level, c_DTError);
    ASSERT_TRUE(raw.setPayload(big.data(), 64));

    BitStream out(1024);
    ASSERT_TRUE(raw.write(out));
    Wire expected;
    // The length field is 7 bits wide and could express up to 127, so the limit of 64 has to be
    // checked separately on both sides.
    expected.bits(45, 7).bits(64, 7).raw(big.data(), 64);
    EXPECT_EQ(vdtest::writtenBytes(out), expected.bytes());

    BitStream in(1024);
    vdtest::receive(vdtest::writtenBytes(out), in);
    // write puts the type id first, but read expects it to be consumed already, since the id is
    // needed to choose the event that does the reading.
    in.readBits(7);
    GameEventManagerEvent back;
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.getLength(), 64u);
    EXPECT_EQ(std::vector<uint8_t>(back.getPayload(), back.getPayload() + 64), std::vector<uint8_t>(64, 0xAB));

    Wire tooLong;
    tooLong.bits(65, 7).raw(big.data(), 65);
    vdtest::receive(tooLong.bytes(), in);
    EXPECT_FALSE(back.read(in));
    // All 65 bytes are present in the stream, so the clear flag shows that the length was refused
    // and not that the data ran out.
    EXPECT_FALSE(in.m_errorFlag);
}

// Two managers talk both ways over links that lose and reorder packets: each side gets every event of the other
// exactly once and in queueing order, and each sender hears of every delivery once, in order.
TEST_F(GameEventManagerTest, ExactlyOnceInOrderOverALossyReorderingLink) {
    // A seed fixes the losses and delays, so a failing case can be repeated. The cases go from a
    // perfect link through pure reordering to a loss of 0.6.
    struct Case {
        uint32_t seed;
        double loss;
        int maxDelay;
    };
    const Case cases[] = {{1, 0.0, 0}, {2, 0.0, 4}, {3, 0.1, 2}, {4, 0.3, 5}, {5, 0.6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << " loss " << c.loss << " delay " << c.maxDelay);
        vdtest::RecordingGameServer server;
        GameEventManager a, b;
        a.setConnectionId(1);
        b.setConnectionId(2);
        std::vector<uint32_t> gotByA, gotByB;
        vdtest::LossyLink aToB(a, b, c.seed, c.loss, c.maxDelay);
        // A different seed for the way back keeps the two directions from losing the same packets.
        vdtest::LossyLink bToA(b, a, c.seed + 100, c.loss, c.maxDelay);
        std::mt19937 rng(c.seed);
        const uint32_t total = 3000;
        uint32_t queuedA = 0, queuedB = 0;
        const kesk::orn2::Vec3 zero;
        auto queueSome = [&](GameEventManager& m, uint32_t& queued) {
            const uint32_t wanted = std::uniform_int_distribution<uint32_t>(0, 60)(rng);
            const uint32_t n = std::min<uint32_t>(wanted, total - queued);
            // An event's id is its position in the queueing order, so the receiver's list must
            // simply count from 0 to 2999. The number queued per tick varies from 0 to 60 and is
            // capped so that the total is met exactly.
            for (uint32_t i = 0; i < n; ++i, ++queued) {
                // Every third event is a creation, because those are what the recording server
                // hears of on delivery.
                if (queued % 3 == 0) {
                    m.sendCreateObject(1, uint16_t(queued), queued % 2 == 0, zero, zero);
                } else {
                    m.sendDestroyObject(uint16_t(queued));
                }
            }
        };
        int tick = 0;
        for (; tick < 20000; ++tick) {
            queueSome(a, queuedA);
            queueSome(b, queuedB);
            aToB.tick(tick, [&] {
                for (uint32_t id : popNetworkIds(b)) gotByB.push_back(id);
            });
            bToA.tick(tick, [&] {
                for (uint32_t id : popNetworkIds(a)) gotByA.push_back(id);
            });
            // Both sides must have queued everything, both links must be empty and neither manager
            // may hold an event. The last condition also waits for the sender's lists to complete,
            // so that the delivery hooks have all run.
            if (queuedA == total && queuedB == total && aToB.idle() && bToA.idle() && a.getHeldEventCount() == 0 &&
                b.getHeldEventCount() == 0) {
                break;
            }
        }
        ASSERT_LT(tick, 20000) << "the channel stalled";
        std::vector<uint32_t> expected(total);
        for (uint32_t i = 0; i < total; ++i) expected[i] = i;
        EXPECT_EQ(gotByA, expected);
        EXPECT_EQ(gotByB, expected);
        std::vector<std::pair<int, int>> createdA, createdB, expectedCreated;
        // One server records for both managers, so the pairs are split by connection id before
        // they are compared.
        for (auto [connection, id] : server.m_created) {
            (connection == 1 ? createdA : createdB).push_back({connection, id});
        }
        // The ids 0, 3, 6 up to 2997, which is 1,000 creations per side.
        for (uint32_t i = 0; i < total; i += 3) expectedCreated.push_back({1, int(i)});
        EXPECT_EQ(createdA, expectedCreated);
        EXPECT_EQ(createdB.size(), expectedCreated.size());
        EXPECT_EQ(a.getErrorState(), 0);
        EXPECT_EQ(b.getErrorState(), 0);
        if (c.loss > 0) {
            // Makes sure that the case really exercised re-sending and did not pass on a link that
            // happened to lose nothing.
            EXPECT_GT(aToB.lost(), 0u);
        }
    }
}

}  // namespace
}  // namespace gameeventmanagertest
