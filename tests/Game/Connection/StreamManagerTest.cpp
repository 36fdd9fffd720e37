/*
 * Checks the contract that packet-part writers share, using a small byte-filling manager and the
 * real game event manager. A part reserves its count, writes items until the budget, the stream's
 * limit or the count stops it, then goes back to fill in the count. The tests compare the stream
 * before and after writePacket: its size, write position, limit and error flag. They also cover
 * the part that ends up empty, which has to leave no trace, and the index, interface lookup and
 * reference count of the common base.
 */
#include "Game/Connection/StreamManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "ChannelTestSupport.h"
#include "Game/Connection/GameEventManager.h"

namespace streammanagertest {
namespace {

using namespace kesk::vd;

using kesk::orn2::io::BitStream;

// Writes up to `m_items` bytes, each under its own rollback point, behind an 8-bit count: the shape of every
// manager that fills its part item by item.
class FillManager final : public StreamManagerBase {
public:
    bool readPacket(BitStream&) override { return true; }
    void packetNotify(const PacketRecord&, bool) override {}
    // The return value is the number of bytes by which the stream grew, and 0 means that nothing
    // was written. The budget goes to the part writer, so the loop itself needs to watch nothing
    // but the error flag.
    int32_t writePacket(BitStream& s, PacketRecord&, uint32_t budget) override {
        PacketPartWriter part(s, budget);
        // Room for the count is taken before the first item. When even these 8 bits do not fit,
        // the method returns without calling discard(); the "no room even for the header" case
        // expects an unchanged stream on this path too.
        if (!part.reserveHeader(8)) return 0;
        uint32_t n = 0;
        // 255 is the largest count that 8 bits can hold; a 256th item would make the header wrap
        // to 0.
        for (; n < m_items && n < 255; ++n) {
            // The mark has to stand before the item's bits. If the write runs over the limit,
            // rollback() takes back this one item and the error flag with it, and the items before
            // it stay in the packet.
            s.markRollback();
            s.writeBits(0xA5, 8);
            if (s.m_errorFlag) {
                s.rollback();
                break;
            }
            s.clearRollback();
        }
        // Without the discard a header with count 0 would stay in the stream, and the connection
        // would take the part for content.
        if (n == 0) {
            part.discard();
            return 0;
        }
        // The count is known only after the loop, so the writer goes back to the reserved bits,
        // and finish() comes last, after the count is in.
        part.seekHeader();
        s.writeBits(n, 8);
        return part.finish();
    }
    uint32_t m_items = 0;
};

TEST(StreamManagerTest, BudgetLowersTheLimitOnlyWhileThePartIsWritten) {
    struct Case {
        const char* name;
        uint32_t before, limit, budget, sizeAfter;
    };
    const Case cases[] = {
        {"budget inside the limit", 100, 400, 250, 350},
        {"budget cut to the stream's limit", 100, 300, 250, 300},
        {"no limit of the stream", 100, 0, 250, 350},
        {"no budget of its own", 100, 400, 0, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream s(1024);
        s.setMaxSize(c.limit);
        for (uint32_t i = 0; i < c.before; ++i) s.writeBits(0x11, 8);
        FillManager m;
        // More items than a part can count, so that the size limit or the 8-bit count ends the
        // loop and not a lack of items.
        m.m_items = 1000;
        PacketRecord record;
        const int32_t grown = m.writePacket(s, record, c.budget);
        // The part is at most 256 bytes, so the cases whose room is larger stop at the count's limit.
        const uint32_t expected = std::min(c.sizeAfter, c.before + 256);
        EXPECT_EQ(s.getSizeInBytes(), expected);
        EXPECT_EQ(grown, int32_t(expected - c.before));
        EXPECT_EQ(s.getMaxSize(), c.limit) << "the old limit comes back";
        EXPECT_FALSE(s.m_errorFlag);
        // The bytes before are whole, so the 8-bit header is exactly the byte at index 100. A part
        // grown by 250 bytes holds 249 items, hence the minus one.
        EXPECT_EQ(s.getBuffer()[c.before], uint8_t(expected - c.before - 1)) << "count written into the header";
    }
}

TEST(StreamManagerTest, GameEventBudgetOf250AfterAHundredBytes) {
    vdtest::ensureGameEventSystem();
    BitStream s(1024);
    s.setMaxSize(400);
    for (int i = 0; i < 100; ++i) s.writeBits(0x11, 8);
    GameEventManager m;
    // 400 events are far more than fit, so the budget is what ends the part.
    for (int i = 0; i < 400; ++i) m.sendDestroyObject(uint16_t(i));
    PacketRecord record;
    const int32_t grown = m.writePacket(s, record, GameEventManager::c_packetBudget);
    EXPECT_LE(s.getSizeInBytes(), 350u);
    EXPECT_GT(s.getSizeInBytes(), 340u) << "the budget is used, not just a part of it";
    EXPECT_EQ(grown, int32_t(s.getSizeInBytes() - 100));
    EXPECT_EQ(s.getMaxSize(), 400u);
    // The formula takes 14 bits for the header and 23 for an event: (2000 - 14) / 23 = 86 events.
    // They fill 14 + 86 * 23 = 1992 bits, or 249 bytes, which gives a size of 349, inside the
    // range checked above.
    EXPECT_EQ(record.m_header.m_eventCount, (250 * 8 - 14) / 23);
}

// A manager with nothing to send leaves no bits, not even its header, also where the stream's write position lies
// beyond its written size (the connection skips its mask bits before the managers write).
TEST(StreamManagerTest, EmptyPartLeavesTheStreamAsFound) {
    vdtest::ensureGameEventSystem();
    struct Case {
        const char* name;
        uint32_t writtenBits, skippedBits, limit;
    };
    const Case cases[] = {
        {"mask skipped, nothing written", 0, 6, 1400},
        {"odd bits written", 13, 0, 1400},
        {"written, then skipped", 10, 6, 1400},
        {"no room even for the header", 16, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillManager fill;
        GameEventManager events;
        // Both managers go through the same checks by way of the interface, each on a fresh
        // stream, so that nothing left by the first can hide a fault of the second.
        for (IStreamManager* m : {static_cast<IStreamManager*>(&fill), static_cast<IStreamManager*>(&events)}) {
            BitStream s(1024);
            s.setMaxSize(c.limit);
            if (c.writtenBits) s.writeBits(0x1555, c.writtenBits);
            s.skipBits(c.skippedBits);
            const uint32_t position = s.getBitPosition();
            const uint32_t bytes = s.getSizeInBytes();
            // Two bytes are already written in this case and the limit is 2, so the header cannot
            // be reserved although items are waiting.
            if (c.limit == 2) fill.m_items = 5;  // wants to write, cannot
            if (c.limit == 2) events.sendDestroyObject(1);
            PacketRecord record;
            EXPECT_EQ(m->writePacket(s, record, 250), 0);
            EXPECT_EQ(s.getBitPosition(), position);
            EXPECT_EQ(s.getSizeInBytes(), bytes);
            EXPECT_EQ(s.getMaxSize(), c.limit);
            EXPECT_FALSE(s.m_errorFlag);
            EXPECT_EQ(m->getErrorState(), 0);
            EXPECT_EQ(record.m_header.m_eventCount, 0);
        }
    }
}

TEST(StreamManagerTest, IndexInterfaceAndReferenceCount) {
    // The object starts with one reference, which is why addRef() below returns 2. The release()
    // that returns 0 gives up the last one, so m must not be used after it.
    auto* m = new FillManager;
    EXPECT_EQ(m->getIndex(), -1);
    m->setIndex(2);
    m->setIndex(4);
    EXPECT_EQ(m->getIndex(), 2) << "the first index stays";

    // The cast goes through IStreamManager, so that self is the same base pointer that
    // queryInterface is expected to hand back.
    kesk::orn2::IBase* self = static_cast<IStreamManager*>(m);
    EXPECT_EQ(m->queryInterface(kesk::orn2::IID_IBase), self);
    EXPECT_EQ(m->queryInterface(IID_IStreamManager), self);
    EXPECT_EQ(kesk::orn2::queryAs<IStreamManager>(self, IID_IStreamManager), static_cast<IStreamManager*>(m));
    for (uint32_t other : {0u, 2u, 120003u, 120005u}) EXPECT_EQ(m->queryInterface(other), nullptr) << other;

    m->setConnectionId(17);
    EXPECT_EQ(m->getConnectionId(), 17);
    EXPECT_EQ(m->addRef(), 2u);
    EXPECT_EQ(m->release(), 1u);
    EXPECT_EQ(m->release(), 0u);
}

}  // namespace
}  // namespace streammanagertest
