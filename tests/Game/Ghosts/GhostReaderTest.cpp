/*
 * Runs ghost packets from writer to reader: a server-side GhostManager fills a packet,
 * PacketDriver carries it, and a client-side GhostManager reads it into a separate World whose
 * values and flags are then compared. The reader and both worlds live through a whole test, so a
 * later packet builds on the state an earlier one left, and the order of delivery matters.
 * Refusals are checked with bit streams written by hand, where the reader has to return false,
 * record c_SMReceiveError and stay within the data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Game/Ghosts/GhostManager.h"
#include "GhostFakes.h"
#include "support/LogCapture.h"

namespace ghostreadertest {
namespace {

using namespace ghosttest;

using kesk::vd::GhostManager;

// A server and a client, each with its own network manager holding the same descriptors.
class GhostReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kesk::vd::createGhostPools());
        GhostManager::setNumDeltasPerBaseLine(5);
        for (World* w : {&server, &client}) {
            w->add(c_control, 1, true);
            // The tests address 600 as slot 0 and slot 1, and the size mismatch case further down
            // counts on it having two.
            w->add(600, 2, true);
        }
        // Only the server knows 601.
        server.add(601);
        server.object(c_control)->setPosition(Vec3(100.0f, 5.0f, -40.0f));
        player.vehicle = server.object(c_control);
        for (uint16_t id : {c_control, uint16_t(600)}) {
            ghosts.confirmCreation(id);
            // The client holds none of them yet.
            client.first(id).setGhostFlag(false);
            // Starting disabled and without the ghost flag leaves the first packet something to
            // change; otherwise the checks after delivery would pass even if the reader did
            // nothing.
            client.object(id)->setFlags(kesk::orn2::world::disabled, 0);
        }
        for (uint16_t id : {c_control, uint16_t(600), uint16_t(601)})
            ghosts.addGhost(server.net.getDescriptor(id), 1.0f, false);
    }
    // Reports the given bits in the first mask only. It does not touch any value, so a test that
    // wants a new one to travel sets it in the server's slot beforehand.
    void change(uint16_t id, uint32_t mask) {
        kesk::vd::DescriptorChange c;
        c.m_descriptor = server.net.getDescriptor(id);
        c.m_masks[0] = mask;
        ghosts.applyChangeMasks({c});
    }
    // Refills the shared stream but keeps the same reader, so what one packet left behind is there
    // when the next one is read.
    bool deliver(const PacketDriver::Sent& sent) {
        PacketDriver::load(sent, in);
        return reader.readPacket(in);
    }

    static constexpr uint16_t c_control = 9;
    // The worlds have to stay declared above the managers, which take pointers to their network
    // managers, and the driver below the manager it is built on: members are constructed in this
    // order.
    World server;
    World client;
    GhostManager ghosts{GhostManager::Side::Server, &server.net};
    GhostManager reader{GhostManager::Side::Client, &client.net};
    PacketDriver driver{ghosts};
    VehiclePlayer player;
    BitStream in{4096};
};

// Three packets in sequence: a full state, a delta and a removal. Each step relies on the one
// before it, so they cannot be reordered or split without repeating the earlier deliveries.
TEST_F(GhostReaderTest, TheClientTakesWhatTheServerWrote) {
    server.first(c_control).values[1] = 0xA;
    server.slot(600, 0).values[3] = 0x6;
    server.slot(600, 1).values[7] = 0xC;
    ghosts.setControlObject(&player, 41);
    ghosts.setHitIndication(true);
    auto sent = driver.refreshAndSend();
    const ParsedPart part = PacketDriver::parse(sent);
    ASSERT_EQ(part.count, 3u);

    vdtest::LogCapture log;
    ASSERT_TRUE(deliver(sent));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(reader.getErrorState(), 0);
    // The parsed end position includes the mask bits in front of the ghost part, which the reader
    // does not count, so they are subtracted.
    EXPECT_EQ(reader.getBitsRead(), part.endBit - PacketDriver::c_maskBits);
    EXPECT_EQ(reader.getPacketTick(), 1u);
    EXPECT_EQ(reader.getLastReadInputNumber(), 41);
    EXPECT_TRUE(reader.getHitIndication());
    EXPECT_EQ(reader.getControlNetworkId(), c_control);
    EXPECT_EQ(client.first(c_control).values[1], 0xAu);
    EXPECT_TRUE(client.first(c_control).lastReset);
    EXPECT_EQ(client.slot(600, 0).values[3], 0x6u);
    EXPECT_EQ(client.slot(600, 1).values[7], 0xCu);
    // Not held before: a full state, the ghost flag set and the object enabled; time in milliseconds.
    EXPECT_TRUE(client.slot(600, 0).lastReset);
    EXPECT_TRUE(client.first(600).getGhostFlag());
    EXPECT_EQ(client.object(600)->m_flags & kesk::orn2::world::disabled, 0u);
    // The packet tick checked above is 1, and 1 * 1000 / 30 gives about 33.3 ms.
    EXPECT_FLOAT_EQ(client.slot(600, 0).lastTimeStamp, 1000.0f / 30.0f);

    // A delta against the slot both ends saved gives the new value.
    driver.settleOldest(true);
    server.first(c_control).values[1] = 0x3;
    ghosts.setControlObject(&player, 42);
    sent = driver.refreshAndSend();
    // Without this check a full state would also bring the value 0x3, and the delta path could go
    // untested.
    ASSERT_TRUE(PacketDriver::parse(sent).delta);
    ASSERT_TRUE(deliver(sent));
    EXPECT_EQ(client.first(c_control).values[1], 0x3u);
    EXPECT_FALSE(client.first(c_control).lastReset);

    // A removal: the ghost flag goes and, not being the client's own vehicle, the object is disabled.
    ghosts.removeGhost(server.net.getDescriptor(600));
    sent = driver.refreshAndSend();
    ASSERT_TRUE(deliver(sent));
    EXPECT_FALSE(client.first(600).getGhostFlag());
    EXPECT_NE(client.object(600)->m_flags & kesk::orn2::world::disabled, 0u);
    EXPECT_EQ(reader.getErrorState(), 0);
}

// Hand-made ghost parts the client must refuse without reading past them.
TEST_F(GhostReaderTest, AMalformedPartFailsWithoutEndingTheProcess) {
    struct Case {
        const char* name;
        std::function<void(BitStream&)> body;  // everything after the 41 header bits
        // Written to the 8-bit count in the header as it stands, so it may promise more entries
        // than the body holds.
        uint32_t entries;
        bool control;
        const char* logged;  // a warning that must appear, or null
    };
    // Writes the head of an update entry: 2 + 16 + 1 + 11 = 30 bits. The size is whatever the case
    // claims; the state itself is left to the caller.
    const auto update = [](BitStream& s, uint16_t id, uint32_t size) {
        s.writeBits(1, 2);
        s.writeBits(id, 16);
        s.writeBool(false);
        s.writeBits(size, 11);
    };
    // Writes the control object's head. After the 12-bit size come 32 + 1 + 2 + 96 + 16 = 147
    // bits, which count towards that size.
    const auto controlHead = [](BitStream& s, uint32_t size, uint16_t id, uint32_t positionClass) {
        s.writeBits(size, 12);
        s.writeSignedInt(3, 32);
        s.writeBool(false);
        s.writeBits(positionClass, 2);
        s.writeRawVec3(Vec3(1.0f, 2.0f, 3.0f));
        s.writeBits(id, 16);
    };
    const Case cases[] = {
        {"entry state 2",
         [](BitStream& s) {
             s.writeBits(2, 2);
             s.writeBits(600, 16);
         },
         1, false, nullptr},
        {"size past the data", [&](BitStream& s) { update(s, 601, 2000); }, 1, false, nullptr},
        {"size differs from the state",
         [&](BitStream& s) {
             // A zeroed state takes 8 bits for each of the two slots, so 16 are read where 20 are
             // claimed. The 24 bits written cover the claim, which leaves the mismatch as the only
             // reason to fail.
             update(s, 600, 20);
             s.writeBits(0, 24);
         },
         1, false, "read 16 bits of 20"},
        {"unknown control object",
         [&](BitStream& s) {
             // Neither world has an object 77. The 128 zero bits that follow make the claimed 200
             // fit in the data, so the lookup is what fails and not the length.
             controlHead(s, 200, 77, 0);
             for (int i = 0; i < 4; ++i) s.writeBits(0, 32);
         },
         0, true, "Control object not found!!! id 77"},
        {"control size differs",
         [&](BitStream& s) {
             // The head's 147 counted bits and the 1 + 3 + 8 below make 159, one short of the
             // claim. The last 32 bits are filler that keeps the claimed size inside the data.
             controlHead(s, 160, c_control, 0);
             s.writeBool(false);
             s.writeBits(1, 3);
             s.writeBits(0, 8);
             s.writeBits(0, 32);
         },
         0, true, "Size differs bits read 159 indicated size 160"},
        {"control position not raw",
         [&](BitStream& s) {
             // Here the size is the correct 159, so the position class of 2 in place of 0 is the
             // only difference from a well-formed part.
             controlHead(s, 159, c_control, 2);
             s.writeBool(false);
             s.writeBits(1, 3);
             s.writeBits(0, 8);
             s.writeBits(0, 32);
         },
         0, true, nullptr},
        {"more entries than data",
         [](BitStream& s) {
             // One 18-bit entry where two are announced: 41 + 18 = 59 bits, padded to 64. The 5
             // bits left could hold a second entry's state but not its 16-bit id.
             s.writeBits(0, 2);
             s.writeBits(600, 16);
         },
         2, false, nullptr},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so an error state left by one cannot satisfy the check of
        // the next.
        GhostManager fresh{GhostManager::Side::Client, &client.net};
        BitStream out(512);
        out.reset();
        out.setMode(BitStream::ModeWrite);
        out.writeBits(30, 32);
        out.writeBits(c.entries, 8);
        out.writeBool(c.control);
        c.body(out);
        const uint32_t bits = out.getSizeInBits();
        // Whole bytes come off the wire; the last one is padded, so the data ends at the byte.
        BitStream wire(512);
        wire.setData(out.getBuffer(), out.getSizeInBytes());
        wire.seek(0);
        wire.setMode(BitStream::ModeRead);
        vdtest::LogCapture log;
        EXPECT_FALSE(fresh.readPacket(wire)) << c.name;
        EXPECT_EQ(fresh.getErrorState(), kesk::vd::c_SMReceiveError) << c.name;
        // The reader has to notice the shortage before it reads; a refusal that came only from
        // overrunning the stream would not do.
        EXPECT_FALSE(wire.m_errorFlag) << c.name;
        EXPECT_LE(wire.getBitPosition(), (bits + 7) / 8 * 8) << c.name;
        EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name << ": " << ::testing::PrintToString(log.texts());
        }
    }
}

TEST_F(GhostReaderTest, AHeaderShorterThanItsBitsFails) {
    // 32 bits are less than the 41 of the header. The position must still be 0 afterwards, so the
    // length is checked before the first field is taken.
    const uint8_t bytes[4] = {1, 0, 0, 0};
    in.setData(bytes, 4);
    in.seek(0);
    in.setMode(BitStream::ModeRead);
    EXPECT_FALSE(reader.readPacket(in));
    EXPECT_EQ(reader.getErrorState(), kesk::vd::c_SMReceiveError);
    EXPECT_EQ(in.getBitPosition(), 0u);
}

TEST_F(GhostReaderTest, AnUpdateOfAnUnknownObjectIsSkippedByItsSize) {
    // Only 601, which the client lacks, and 600 after it.
    auto first = driver.refreshAndSend();
    // After this packet the client holds 600, so the next one can bring it a change without a
    // reset, as the last check expects.
    ASSERT_TRUE(deliver(first));
    server.slot(600, 0).values[0] = 0x7;
    change(600, 0x1);
    change(601, 0x1);
    auto sent = driver.refreshAndSend();
    const ParsedPart part = PacketDriver::parse(sent);
    ASSERT_EQ(part.count, 2u);
    ASSERT_TRUE(deliver(sent));
    // A wrong skip over 601 would start this entry at the wrong bit, and the 0x7 would not arrive.
    EXPECT_EQ(client.slot(600, 0).values[0], 0x7u);
    EXPECT_FALSE(client.slot(600, 0).lastReset);
}

}  // namespace
}  // namespace ghostreadertest
