/*
 * Pushes hand-made packet entries through a ring, a queue and a save buffer, and checks what each
 * accepts, in what order entries come back and what a slot holds afterwards. Many of the sources
 * are temporaries that die with the push statement, so the bytes read later must be the
 * container's own copies. The ring and the queue are read at the front and then popped, while the
 * save buffer is read by slot index and emptied by sequence.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Engine/Io/Net/PacketBuffer.h"

namespace packetbuffertest {
namespace {

using namespace kesk::orn2::io;

// An entry over its own bytes, filled with `fill`.
struct Source {
    // The entry points into this vector, so a source must outlive each use of its entry.
    std::vector<uint8_t> bytes;
    PacketEntry entry;
    // One byte more than the length keeps the data pointer on real storage even for length 0.
    Source(uint32_t length, uint8_t fill, uint32_t sequence = 0, uint32_t code = 0) : bytes(length + 1, fill) {
        entry.length = length;
        entry.offset = 7;
        entry.sequence = sequence;
        entry.code = code;
        entry.time = 1234;
        entry.data = bytes.data();
    }
};

TEST(PacketRingTest, BufferKeepsOrderWrapsAndRefusesWhenFullOrOversized) {
    PacketBuffer ring(4);
    EXPECT_EQ(ring.capacity(), 4u);
    EXPECT_EQ(ring.front(), nullptr);
    EXPECT_FALSE(ring.pop());
    // 1472 bytes is the largest length taken; one more is refused even though the ring is empty.
    EXPECT_FALSE(ring.push(Source(1473, 1).entry));
    EXPECT_TRUE(ring.push(Source(1472, 1).entry));
    EXPECT_TRUE(ring.pop());

    // Six rounds of push-two, pop-one walk the indices past the mask and back.
    uint8_t nextFill = 10, expectFill = 10;
    // Each round adds one entry net. The third starts with 2, reaches 4, which just fits the
    // capacity, and ends with 3.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(ring.push(Source(20, nextFill++).entry));
        ASSERT_TRUE(ring.push(Source(20, nextFill++).entry));
        ASSERT_NE(ring.front(), nullptr);
        EXPECT_EQ(ring.front()->data[0], expectFill++);
        ASSERT_TRUE(ring.pop());
    }
    EXPECT_EQ(ring.count(), 3);
    ASSERT_TRUE(ring.push(Source(20, nextFill++).entry));
    EXPECT_TRUE(ring.full());
    EXPECT_FALSE(ring.push(Source(20, 99).entry));
    // Fills 10 to 12 are gone, so 13, 14, 15 and 16 must follow; the refused 99 must not have
    // overwritten a slot.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(ring.front(), nullptr);
        EXPECT_EQ(ring.front()->data[0], expectFill++);
        EXPECT_EQ(ring.front()->length, 20u);
        EXPECT_EQ(ring.front()->time, 1234u);
        ring.pop();
    }
    EXPECT_TRUE(ring.empty());
    ring.push(Source(5, 1).entry);
    ring.clear();
    EXPECT_EQ(ring.front(), nullptr);
}

TEST(PacketRingTest, QueueCopiesDataOnlyForDatagramsAndPopClearsTheSlot) {
    PacketQueue queue(2);
    Source datagram(30, 0xAB, 9);
    ASSERT_TRUE(queue.push(datagram.entry));
    EXPECT_FALSE(queue.push(Source(1473, 1).entry));
    Source event(30, 0xCD, 5, 13);
    ASSERT_TRUE(queue.push(event.entry));
    // The event fills the second slot just as a datagram would, while the oversized entry before
    // it took none.
    EXPECT_FALSE(queue.push(Source(10, 1).entry));

    PacketEntry* first = queue.front();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->code, 0u);
    EXPECT_EQ(first->length, 30u);
    EXPECT_EQ(first->sequence, 9u);
    EXPECT_EQ(first->data[29], 0xAB);
    uint8_t* slot = first->data;
    ASSERT_TRUE(queue.pop());
    // The pointer from before the pop still refers to the slot, which shows that the pop zeroes
    // these fields in place.
    EXPECT_EQ(first->length, 0u);
    EXPECT_EQ(first->sequence, 0u);

    // The event takes only its code: no length, and the slot's bytes were not touched.
    PacketEntry* second = queue.front();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->code, 13u);
    EXPECT_EQ(second->length, 0u);
    EXPECT_NE(second->data[0], 0xCD);
    EXPECT_NE(second->data, slot);
}

TEST(PacketRingTest, EventInASlotOnceUsedByADatagramCarriesNoLength) {
    PacketQueue queue(1);
    ASSERT_TRUE(queue.push(Source(40, 1).entry));
    queue.clear();  // leaves the slot's old length behind
    // With a capacity of 1 the event must land in the slot that held 40 bytes, so the push itself
    // has to reset the length.
    ASSERT_TRUE(queue.push(Source(0, 0, 0, 10).entry));
    EXPECT_EQ(queue.front()->code, 10u);
    EXPECT_EQ(queue.front()->length, 0u);
}

TEST(PacketSaveBufferTest, SlotsFillFromTheTopAndAreFoundBySequence) {
    PacketSaveBuffer save(4);
    ASSERT_TRUE(save.add(Source(10, 1, 21).entry));  // empty: slot 0
    ASSERT_TRUE(save.add(Source(10, 2, 22).entry));  // highest free: slot 3
    ASSERT_TRUE(save.add(Source(10, 3, 23).entry));  // slot 2
    ASSERT_NE(save.get(0), nullptr);
    EXPECT_EQ(save.get(0)->sequence, 21u);
    ASSERT_NE(save.get(3), nullptr);
    EXPECT_EQ(save.get(3)->data[0], 2);
    EXPECT_EQ(save.get(2)->sequence, 23u);
    EXPECT_EQ(save.get(1), nullptr);
    EXPECT_EQ(save.get(4), nullptr);

    EXPECT_FALSE(save.add(Source(1473, 4, 24).entry));
    EXPECT_FALSE(save.add(Source(0, 4, 24).entry));
    EXPECT_TRUE(save.remove(22));
    EXPECT_FALSE(save.remove(22));
    EXPECT_EQ(save.get(3), nullptr);
    EXPECT_EQ(save.count(), 2);
    // Removing sequence 22 made slot 3 the highest free one again, so the new entry goes there and
    // not into slot 1.
    ASSERT_TRUE(save.add(Source(10, 5, 25).entry));
    EXPECT_EQ(save.get(3)->sequence, 25u);
    ASSERT_TRUE(save.add(Source(10, 6, 26).entry));
    EXPECT_EQ(save.get(1)->sequence, 26u);
    EXPECT_FALSE(save.add(Source(10, 7, 27).entry));
    save.clear();
    EXPECT_EQ(save.count(), 0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(save.get(i), nullptr);
}

}  // namespace
}  // namespace packetbuffertest
