#include "Game/Ghosts/GhostManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "GhostFakes.h"
#include "support/LogCapture.h"

namespace ghostmanagertest {
namespace {

using namespace ghosttest;

using kesk::vd::c_ghostLive;
using kesk::vd::c_ghostRemoved;
using kesk::vd::DescriptorChange;
using kesk::vd::GhostManager;
using kesk::vd::GhostRecord;

class GhostManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kesk::vd::createGhostPools()); }

    // `count` descriptors from network id `first` on, each with a ghost here.
    std::vector<NetworkableDescriptor*> addGhosts(uint16_t first, int count, float priority = 1.0f) {
        std::vector<NetworkableDescriptor*> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(world.add(uint16_t(first + i)));
            ghosts.addGhost(made.back(), priority, false);
        }
        return made;
    }
    void change(NetworkableDescriptor* descriptor, uint32_t mask, uint32_t slot = 0) {
        DescriptorChange c;
        c.m_descriptor = descriptor;
        c.m_masks[slot] = mask;
        c.m_slotCount = int32_t(descriptor->slots.size());
        ghosts.applyChangeMasks({c});
    }

    World world;
    GhostManager ghosts{GhostManager::Side::Server, &world.net};
    PacketDriver driver{ghosts};
};

TEST_F(GhostManagerTest, GhostIdsComeFromTheFrontAndFreedOnesWaitBehindTheUnused) {
    auto made = addGhosts(600, 3);
    EXPECT_EQ(ghosts.findByNetworkId(600)->m_ghostId, 0);
    EXPECT_EQ(ghosts.findByNetworkId(601)->m_ghostId, 1);
    EXPECT_EQ(ghosts.findByNetworkId(602)->m_ghostId, 2);

    // The removal of 601 goes out, which frees ghost id 1.
    driver.refreshAndSend();
    ghosts.removeGhost(made[1]);
    driver.refreshAndSend();
    ASSERT_EQ(ghosts.findByNetworkId(601), nullptr);

    addGhosts(700, 1);
    EXPECT_EQ(ghosts.findByNetworkId(700)->m_ghostId, 3);
    // After every id never used, the freed one comes back.
    addGhosts(701, int(GhostManager::c_ghostIds) - 4);
    EXPECT_EQ(ghosts.findByNetworkId(701 + GhostManager::c_ghostIds - 5)->m_ghostId, 1022);
    addGhosts(2000, 1);
    EXPECT_EQ(ghosts.findByNetworkId(2000)->m_ghostId, 1);
}

TEST_F(GhostManagerTest, AFullSetOfIdsRefusesTheNextGhostAndReportsItOnce) {
    addGhosts(600, int(GhostManager::c_ghostIds));
    ASSERT_EQ(ghosts.getGhostCount(), GhostManager::c_ghostIds);
    vdtest::LogCapture log;
    addGhosts(5000, 2);
    EXPECT_EQ(ghosts.getGhostCount(), GhostManager::c_ghostIds);
    EXPECT_EQ(ghosts.findByNetworkId(5000), nullptr);
    EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), 1u);
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
    EXPECT_TRUE(log.contains("Out of ghost ids"));

    // Once a ghost is freed the waiting object gets the id.
    ghosts.removeGhost(world.net.getDescriptor(600));
    for (int i = 0; i < 40 && ghosts.findByNetworkId(600); ++i) driver.refreshAndSend();
    ASSERT_EQ(ghosts.findByNetworkId(600), nullptr);
    ghosts.addGhost(world.net.getDescriptor(5000), 1.0f, false);
    ASSERT_NE(ghosts.findByNetworkId(5000), nullptr);
    EXPECT_EQ(ghosts.findByNetworkId(5000)->m_ghostId, 0);
}

// A permanent descriptor is offered once, when it is made: refused for want of an id, it waits for the next ids
// freed, in the order refused, unless it goes first.
TEST_F(GhostManagerTest, APermanentDescriptorRefusedForWantOfAnIdTakesTheNextIdFreed) {
    auto held = addGhosts(600, int(GhostManager::c_ghostIds));
    vdtest::LogCapture log;
    NetworkableDescriptor* first = world.add(5000);
    NetworkableDescriptor* gone = world.add(5001);
    NetworkableDescriptor* second = world.add(5002);
    for (NetworkableDescriptor* d : {first, gone, second, first}) ghosts.addGhost(d, -1.0f, false);
    EXPECT_EQ(ghosts.findByNetworkId(5000), nullptr);
    EXPECT_EQ(ghosts.getWaitingPermanentCount(), 3u) << "each waits once";
    ghosts.removeGhost(gone);
    EXPECT_EQ(ghosts.getWaitingPermanentCount(), 2u);

    // Two ids free as their removals go out: the first waiting takes the first, the second the next.
    ghosts.removeGhost(held[10]);
    ghosts.removeGhost(held[20]);
    for (int i = 0; i < 40 && ghosts.getWaitingPermanentCount() > 0; ++i) driver.refreshAndSend();
    ASSERT_NE(ghosts.findByNetworkId(5000), nullptr);
    ASSERT_NE(ghosts.findByNetworkId(5002), nullptr);
    EXPECT_EQ(ghosts.findByNetworkId(5000)->m_ghostId, 10);
    EXPECT_EQ(ghosts.findByNetworkId(5002)->m_ghostId, 20);
    EXPECT_TRUE(ghosts.findByNetworkId(5000)->m_permanent);
    EXPECT_EQ(ghosts.findByNetworkId(5001), nullptr);
    EXPECT_EQ(ghosts.getGhostCount(), GhostManager::c_ghostIds);
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);

    // Every id taken again, a reset frees the prioritised ghosts and the next permanent one in line gets an id.
    NetworkableDescriptor* late = world.add(5003);
    ghosts.addGhost(late, -1.0f, false);
    ASSERT_EQ(ghosts.getWaitingPermanentCount(), 1u);
    ghosts.reset();
    ASSERT_NE(ghosts.findByNetworkId(5003), nullptr);
    EXPECT_EQ(ghosts.getGhostCount(), 3u);
}

TEST_F(GhostManagerTest, NewGhostsStartAtTheReplacedPriorityAndNegativeOnesArePermanent) {
    struct Case {
        float passed;
        bool permanent;
    };
    const Case cases[] = {{5.0f, false}, {0.0f, false}, {-1.0f, true}, {20000.0f, false}};
    uint16_t id = 600;
    for (const Case& c : cases) {
        ghosts.addGhost(world.add(id), c.passed, false);
        const GhostRecord* ghost = ghosts.findByNetworkId(id);
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(ghost->m_priority, GhostManager::c_replacedPriority) << c.passed;
        EXPECT_EQ(ghost->m_permanent, c.permanent) << c.passed;
        EXPECT_EQ(ghost->m_state, c_ghostLive);
        for (uint32_t mask : ghosts.getStateMasks(*ghost)) EXPECT_EQ(mask, 0xFFFFFFFFu);
        ++id;
    }
    ghosts.markAllOutOfScope();
    EXPECT_EQ(ghosts.findByNetworkId(602)->m_priority, GhostManager::c_permanentPriority);
    EXPECT_EQ(ghosts.findByNetworkId(602)->m_state, c_ghostLive);
    EXPECT_EQ(ghosts.findByNetworkId(600)->m_state, c_ghostRemoved);
    EXPECT_EQ(ghosts.findByNetworkId(600)->m_priority, GhostManager::c_replacedPriority);

    // A reset frees everything but the permanent ghost at once.
    ghosts.reset();
    EXPECT_EQ(ghosts.getGhostCount(), 1u);
    ASSERT_NE(ghosts.findByNetworkId(602), nullptr);
    EXPECT_EQ(ghosts.findByNetworkId(602)->m_priority, GhostManager::c_permanentPriority);
}

TEST_F(GhostManagerTest, AnExistingGhostTakesTheNewPriorityByTheRaiseOnlyRules) {
    struct Case {
        float old;
        float given;
        bool raiseOnly;
        float expected;
    };
    const Case cases[] = {
        {3.0f, 5.0f, true, 5.0f},     {7.0f, 5.0f, true, 7.0f},  {10000.0f, 5.0f, true, 5.0f},
        {20000.0f, 5.0f, true, 5.0f}, {7.0f, 5.0f, false, 5.0f}, {3.0f, 5.0f, false, 5.0f},
    };
    NetworkableDescriptor* descriptor = world.add(600);
    ghosts.addGhost(descriptor, 1.0f, false);
    for (const Case& c : cases) {
        ghosts.addGhost(descriptor, c.old, false);
        // Marked for removal, it comes back live.
        ghosts.removeGhost(descriptor);
        if (c.old < GhostManager::c_replacedPriority) ghosts.addGhost(descriptor, c.old, false);
        ghosts.addGhost(descriptor, c.given, c.raiseOnly);
        EXPECT_EQ(ghosts.findByNetworkId(600)->m_priority, c.expected)
            << c.old << " " << c.given << " " << c.raiseOnly;
        EXPECT_EQ(ghosts.findByNetworkId(600)->m_state, c_ghostLive);
    }
}

TEST_F(GhostManagerTest, OnlyGhostsWithSomethingToSendAgeAndAtMostFortyGoPerPacket) {
    auto made = addGhosts(600, 50, 2.0f);
    auto first = driver.refreshAndSend();
    ParsedPart part = PacketDriver::parse(first);
    ASSERT_TRUE(part.ok);
    EXPECT_EQ(part.count, 40u);
    EXPECT_EQ(first.record.m_header.m_ghostCount, 40);
    // The ten left over are due again and gain their priority once more.
    std::vector<uint16_t> waiting;
    for (uint16_t id = 600; id < 650; ++id)
        if (ghosts.findByNetworkId(id)->m_accumulatedPriority > 0.0f) waiting.push_back(id);
    ASSERT_EQ(waiting.size(), 10u);

    auto second = driver.refreshAndSend();
    part = PacketDriver::parse(second);
    EXPECT_EQ(part.count, 10u);
    for (const ParsedEntry& e : part.entries)
        EXPECT_NE(std::find(waiting.begin(), waiting.end(), e.networkId), waiting.end()) << e.networkId;

    // Nothing changed since: nothing is due, no part is written and none is in flight.
    const size_t before = ghosts.getPacketsInFlight();
    auto third = driver.refreshAndSend();
    EXPECT_EQ(third.written, 0);
    EXPECT_EQ(third.bytes.size(), 1u);
    EXPECT_EQ(ghosts.getPacketsInFlight(), before);
    EXPECT_EQ(ghosts.getDueCount(), 0u);

    // A change makes that one ghost due; its priority ages while it is not sent.
    ghosts.addGhost(made[7], 2.0f, false);
    change(made[7], 0x1);
    ghosts.refresh(100);
    ghosts.refresh(101);
    EXPECT_EQ(ghosts.findByNetworkId(607)->m_accumulatedPriority, 4.0f);
    EXPECT_EQ(ghosts.findByNetworkId(608)->m_accumulatedPriority, 0.0f);
}

TEST_F(GhostManagerTest, AgeingSendsALowPriorityGhostAheadOfAHighOneJustSent) {
    auto made = addGhosts(600, 2);
    driver.refreshAndSend();
    ghosts.addGhost(made[0], 1.0f, false);
    ghosts.addGhost(made[1], 2.5f, false);
    std::string order;
    for (int round = 0; round < 8; ++round) {
        change(made[0], 0x1);
        change(made[1], 0x1);
        // Room for one update only.
        auto sent = driver.refreshAndSend(uint32_t(1 + (6 + 41 + 30 + 8 + 4 + 7) / 8));
        const ParsedPart part = PacketDriver::parse(sent);
        ASSERT_EQ(part.count, 1u);
        order += part.entries[0].networkId == 600 ? 'a' : 'b';
    }
    // b gains 2.5 a packet and a gains 1: a overtakes b every third packet.
    EXPECT_EQ(order, "bbabbabb");
}

// Of two ghosts equally due the lower ghost id goes first, whatever their network ids: a full packet's last places go
// to the lowest ids, and the ghosts left over go first in the next.
TEST_F(GhostManagerTest, EqualPrioritiesGoLowerGhostIdFirst) {
    // Network ids running down as the ghost ids run up.
    std::vector<NetworkableDescriptor*> made;
    for (int i = 0; i < 45; ++i) {
        made.push_back(world.add(uint16_t(900 - i)));
        ghosts.addGhost(made.back(), 1.0f, false);
    }
    const auto order = [this](const PacketDriver::Sent& sent) {
        std::vector<uint16_t> ids;
        for (const ParsedEntry& e : PacketDriver::parse(sent).entries)
            ids.push_back(ghosts.findByNetworkId(e.networkId)->m_ghostId);
        return ids;
    };
    std::vector<uint16_t> first(40);
    for (uint16_t i = 0; i < 40; ++i) first[i] = i;
    EXPECT_EQ(order(driver.refreshAndSend()), first);
    EXPECT_EQ(order(driver.refreshAndSend()), (std::vector<uint16_t>{40, 41, 42, 43, 44}));
}

// Traffic of every kind (changes, scope passes that drop and bring back ghosts, removals, lost packets, packets
// too small for all that is due) against a model of the rules: the due ghosts with their aged priorities, ordered by
// priority and then ghost id, and a packet carries its repeated removals and then the first 40 of that order.
TEST_F(GhostManagerTest, EveryPacketTakesTheDueGhostsInPriorityThenGhostIdOrder) {
    std::mt19937 random(118);
    const auto pick = [&random](uint32_t n) { return uint32_t(random() % n); };
    std::vector<NetworkableDescriptor*> made = addGhosts(600, 120);
    // Few distinct priorities, so that ties are the rule.
    const float priorities[] = {1.0f, 2.0f, 2.0f, 4.0f};
    size_t compared = 0;
    for (int packet = 0; packet < 400; ++packet) {
        SCOPED_TRACE(packet);
        for (int i = 0; i < 12; ++i) change(made[pick(uint32_t(made.size()))], 1u << pick(4));
        if (packet % 10 == 3) {
            ghosts.markAllOutOfScope();
            for (NetworkableDescriptor* d : made)
                if (pick(5) != 0) ghosts.addGhost(d, priorities[pick(4)], false);
        }
        ghosts.refresh(uint32_t(packet + 1));
        // Negated, so that ascending order is the send order.
        std::vector<std::pair<float, uint16_t>> due;
        for (uint16_t id = 0; id < GhostManager::c_ghostIds; ++id) {
            const GhostRecord* ghost = ghosts.findByGhostId(id);
            if (!ghost || !ghost->m_sendable) continue;
            const auto& masks = ghosts.getStateMasks(*ghost);
            const bool changed = std::any_of(std::begin(masks), std::end(masks), [](uint32_t m) { return m != 0; });
            if (ghost->m_state == c_ghostLive && !changed) continue;
            due.emplace_back(-ghost->m_accumulatedPriority, id);
        }
        ASSERT_EQ(ghosts.getDueCount(), due.size());
        std::sort(due.begin(), due.end());
        std::vector<uint16_t> expected;
        for (size_t n = 0; n < GhostManager::c_maxHeapGhostsPerPacket && n < due.size(); ++n)
            expected.push_back(ghosts.findByGhostId(due[n].second)->m_networkId);
        const size_t repeated = ghosts.getUrgentRemovalCount();
        // Every fifth packet has room for a few entries only: the pops that do not fit are left out.
        const bool small = packet % 5 == 4;
        const PacketDriver::Sent sent = driver.send(small ? 40u : 1400u);
        const ParsedPart part = PacketDriver::parse(sent);
        ASSERT_TRUE(sent.written == 0 || part.ok);
        // The repeated removals that went lead the packet.
        const size_t removals = repeated - ghosts.getUrgentRemovalCount();
        std::vector<uint16_t> written;
        for (size_t i = std::min(removals, part.entries.size()); i < part.entries.size(); ++i)
            written.push_back(part.entries[i].networkId);
        if (small) {
            // What went is that order with some left out.
            size_t at = 0;
            for (uint16_t id : written) {
                while (at < expected.size() && expected[at] != id) ++at;
                ASSERT_LT(at, expected.size()) << id << " out of order";
                ++at;
            }
        } else {
            ASSERT_EQ(written, expected);
            compared += written.size();
        }
        if (driver.inFlight() > 3) driver.settleOldest(pick(4) != 0);
    }
    // The traffic kept the packets full: the comparison was not of empty lists.
    EXPECT_GT(compared, size_t(4000));
}

// A fixed traffic of every kind (300 ghosts of few distinct priorities, so that ties are the rule; changes, scope
// passes that drop ghosts and bring them back, lost packets, packets too small for all that is due, a packet sent
// without a refresh before it) makes exactly the ghost parts recorded of it: their bytes, the unused bits of each
// last byte too, folded in order. The digest is a recording of this writer's output, taken again whenever the wire
// changes on purpose (last for the tie order); every random draw stands in a statement of its own, so that no
// compiler's order of arguments changes the traffic.
TEST_F(GhostManagerTest, AFixedTrafficMakesTheSamePacketsAsEver) {
    constexpr uint64_t c_packetsAsEver = 0xd9f39bfb7750bddcull;
    std::mt19937 random(4077);
    const auto pick = [&random](uint32_t n) { return uint32_t(random() % n); };
    std::vector<NetworkableDescriptor*> made = addGhosts(600, 300);
    const float priorities[] = {0.5f, 1.0f, 2.0f, 2.0f, 4.0f};
    uint64_t digest = 14695981039346656037ull;
    const auto fold = [&digest](uint64_t value) {
        for (int i = 0; i < 8; ++i) digest = (digest ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    uint32_t entries = 0;
    for (int packet = 0; packet < 600; ++packet) {
        for (int i = 0; i < 30; ++i) {
            const uint32_t which = pick(uint32_t(made.size()));
            const uint32_t field = pick(8);
            change(made[which], 1u << field);
        }
        if (packet % 7 == 3) {
            ghosts.markAllOutOfScope();
            for (NetworkableDescriptor* d : made)
                if (pick(6) != 0) ghosts.addGhost(d, priorities[pick(5)], false);
        }
        const uint32_t limit = packet % 5 == 4 ? 40u + pick(60) : 1400u;
        const PacketDriver::Sent sent = packet % 11 == 6 ? driver.send(limit) : driver.refreshAndSend(limit);
        fold(sent.bits);
        for (uint8_t byte : sent.bytes) fold(byte);
        entries += sent.record.m_header.m_ghostCount;
        if (driver.inFlight() > 3) driver.settleOldest(pick(4) != 0);
    }
    EXPECT_GT(entries, 15000u) << "the packets were full";
    EXPECT_EQ(digest, c_packetsAsEver) << std::hex << digest;
}

TEST_F(GhostManagerTest, EntriesAreLaidOutBitForBit) {
    NetworkableDescriptor* two = world.add(600, 2);
    ghosts.addGhost(two, 1.0f, false);
    world.slot(600, 0).values[0] = 0x9;
    world.slot(600, 1).fullMask = 0x3;
    auto sent = driver.refreshAndSend();
    ParsedPart part = PacketDriver::parse(sent);
    ASSERT_TRUE(part.ok);
    EXPECT_EQ(part.tick, 1u);
    EXPECT_FALSE(part.control);
    ASSERT_EQ(part.entries.size(), 1u);
    const ParsedEntry& update = part.entries[0];
    EXPECT_EQ(update.state, c_ghostLive);
    EXPECT_EQ(update.networkId, 600);
    EXPECT_FALSE(update.full);
    // Each slot writes its full-update mask of the ghost's masks: 8 fields, then the second's 2.
    EXPECT_EQ(update.size, world.slot(600, 0).bitsFor(0xFF) + world.slot(600, 1).bitsFor(0x3));
    EXPECT_EQ(world.slot(600, 0).lastKind, 2);
    EXPECT_FALSE(world.slot(600, 0).lastFullPrecision);
    EXPECT_EQ(sent.bits, PacketDriver::c_maskBits + GhostManager::c_headerBits + GhostManager::c_updateHeaderBits +
                             update.size);
    // The connection's mask had started the first byte.
    EXPECT_EQ(sent.written, int32_t((sent.bits + 7) / 8) - 1);
    BitStream in(4096);
    PacketDriver::load(sent, in);
    in.seek(0);
    in.setMode(BitStream::ModeRead);
    in.skipBits(update.stateStart);
    EXPECT_EQ(in.readBits(8), 0xFFu);
    EXPECT_EQ(in.readBits(4), 0x9u);

    // A removal is its state and network id alone.
    ghosts.removeGhost(two);
    sent = driver.refreshAndSend();
    part = PacketDriver::parse(sent);
    ASSERT_EQ(part.entries.size(), 1u);
    EXPECT_EQ(part.entries[0].state, c_ghostRemoved);
    EXPECT_EQ(part.entries[0].networkId, 600);
    EXPECT_EQ(sent.bits, PacketDriver::c_maskBits + GhostManager::c_headerBits + GhostManager::c_removalBits);
    EXPECT_EQ(ghosts.getGhostCount(), 0u);
}

TEST_F(GhostManagerTest, APartWhereNothingFitsLeavesTheStreamAsItWas) {
    struct Case {
        uint32_t limitBytes;
        int32_t expectedEntries;
    };
    // The mask bits, the header and one update of 30 + 40 bits: 117 bits.
    const Case cases[] = {{5, 0}, {14, 0}, {15, 1}, {40, 1}};
    for (const Case& c : cases) {
        World w;
        GhostManager g{GhostManager::Side::Server, &w.net};
        PacketDriver d{g};
        NetworkableDescriptor* one = w.add(600);
        w.first(600).fullMask = 0x1;
        w.first(600).fieldBits = 32 - 8;
        w.first(600).paddingBits = 8;
        g.addGhost(one, 1.0f, false);
        auto sent = d.refreshAndSend(c.limitBytes);
        if (c.expectedEntries == 0) {
            EXPECT_EQ(sent.written, 0) << c.limitBytes;
            // Only the byte the connection's mask had begun.
            EXPECT_EQ(sent.bytes.size(), 1u) << c.limitBytes;
            EXPECT_EQ(g.getPacketsInFlight(), 0u);
            // Still due, with its priority.
            EXPECT_GT(g.findByNetworkId(600)->m_accumulatedPriority, 0.0f);
        } else {
            EXPECT_EQ(PacketDriver::parse(sent).count, uint32_t(c.expectedEntries)) << c.limitBytes;
        }
    }
}

TEST_F(GhostManagerTest, ALostPacketReArmsOnlyWhatNoLaterPacketInFlightCarries) {
    struct Case {
        const char* name;
        uint32_t firstMask;
        uint32_t laterMask;  // 0: no later packet
        uint32_t expected;
    };
    const Case cases[] = {
        {"nothing resent", 0x3, 0x0, 0x3},
        {"one field resent", 0x3, 0x1, 0x2},
        {"all resent", 0x3, 0x3, 0x0},
        {"other field resent", 0x1, 0x4, 0x1},
    };
    for (const Case& c : cases) {
        World w;
        GhostManager g{GhostManager::Side::Server, &w.net};
        PacketDriver d{g};
        NetworkableDescriptor* one = w.add(600);
        NetworkableDescriptor* other = w.add(601);
        g.addGhost(one, 1.0f, false);
        g.addGhost(other, 1.0f, false);
        d.refreshAndSend();
        d.settleOldest(true);
        g.addGhost(one, 2.0f, false);
        g.addGhost(other, 1.0f, false);

        DescriptorChange first;
        first.m_descriptor = one;
        first.m_masks[0] = c.firstMask;
        g.applyChangeMasks({first});
        d.refreshAndSend();
        if (c.laterMask) {
            DescriptorChange later;
            later.m_descriptor = one;
            later.m_masks[0] = c.laterMask;
            g.applyChangeMasks({later});
            d.refreshAndSend();
        }
        ASSERT_EQ(g.getStateMasks(*g.findByNetworkId(600))[0], 0u) << c.name;
        d.settleOldest(false);
        const GhostRecord* ghost = g.findByNetworkId(600);
        EXPECT_EQ(g.getStateMasks(*ghost)[0], c.expected) << c.name;
        EXPECT_EQ(ghost->m_priority, GhostManager::c_replacedPriority) << c.name;
        // The ghost the lost packet did not carry keeps its priority.
        EXPECT_EQ(g.findByNetworkId(601)->m_priority, 1.0f) << c.name;
        EXPECT_EQ(g.getStateMasks(*g.findByNetworkId(601))[0], 0u) << c.name;
    }
}

TEST_F(GhostManagerTest, APacketTheConnectionAbandonedCountsAsLost) {
    auto made = addGhosts(600, 1);
    driver.refreshAndSend();
    driver.settleOldest(true);
    ghosts.addGhost(made[0], 2.0f, false);
    change(made[0], 0x6);
    // The connection failed after this part was written, so its next packet takes the same number.
    BitStream stream(4096);
    stream.setMode(BitStream::ModeWrite);
    kesk::vd::PacketRecord abandoned;
    abandoned.m_packetNumber = 2;
    ghosts.refresh(10);
    ASSERT_GT(ghosts.writePacket(stream, abandoned, 0), 0);
    ASSERT_EQ(ghosts.getStateMasks(*ghosts.findByNetworkId(600))[0], 0u);

    // The next packet of that number re-arms what the abandoned one carried; it goes in the one after.
    EXPECT_EQ(driver.refreshAndSend().written, 0);
    EXPECT_EQ(ghosts.getPacketsInFlight(), 0u);
    EXPECT_EQ(ghosts.getStateMasks(*ghosts.findByNetworkId(600))[0], 0x6u);
    EXPECT_EQ(ghosts.findByNetworkId(600)->m_priority, GhostManager::c_replacedPriority);
    const PacketDriver::Sent resent = driver.refreshAndSend();
    ASSERT_EQ(resent.record.m_packetNumber, 2u);
    ParsedPart part = PacketDriver::parse(resent);
    ASSERT_EQ(part.entries.size(), 1u);
    EXPECT_EQ(part.entries[0].size, world.first(600).bitsFor(0x6));

    // A notice for a later packet settles the unreported one before it as lost.
    change(made[0], 0x1);
    driver.refreshAndSend();
    kesk::vd::PacketRecord later;
    later.m_packetNumber = 3;
    ghosts.packetNotify(later, true);
    EXPECT_EQ(ghosts.getPacketsInFlight(), 0u);
    EXPECT_EQ(ghosts.getStateMasks(*ghosts.findByNetworkId(600))[0], 0x6u);
}

TEST_F(GhostManagerTest, ALostRemovalIsRepeatedFirstAndANewerGhostOfItsIdGoesWholeAgain) {
    auto made = addGhosts(600, 3);
    driver.refreshAndSend();
    driver.settleOldest(true);
    ghosts.removeGhost(made[0]);
    driver.refreshAndSend();
    ASSERT_EQ(ghosts.findByNetworkId(600), nullptr);
    // The object comes back into scope before the loss is known; its new ghost goes out after the removal.
    ghosts.addGhost(made[0], 1.0f, false);
    driver.refreshAndSend();
    ASSERT_EQ(ghosts.getStateMasks(*ghosts.findByNetworkId(600))[0], 0u);
    change(made[2], 0x1);

    driver.settleOldest(false);
    EXPECT_EQ(ghosts.getUrgentRemovalCount(), 1u);
    EXPECT_EQ(ghosts.getStateMasks(*ghosts.findByNetworkId(600))[0], 0xFFFFFFFFu);

    const ParsedPart part = PacketDriver::parse(driver.refreshAndSend());
    ASSERT_EQ(part.entries.size(), 3u);
    EXPECT_EQ(part.entries[0].state, c_ghostRemoved);
    EXPECT_EQ(part.entries[0].networkId, 600);
    std::vector<uint16_t> updates;
    for (size_t i = 1; i < part.entries.size(); ++i) {
        EXPECT_EQ(part.entries[i].state, c_ghostLive);
        updates.push_back(part.entries[i].networkId);
    }
    std::sort(updates.begin(), updates.end());
    EXPECT_EQ(updates, (std::vector<uint16_t>{600, 602}));
    EXPECT_EQ(ghosts.getUrgentRemovalCount(), 0u);
}

TEST_F(GhostManagerTest, RepeatedRemovalsKeepToTheEntryCountAndNoneIsDropped) {
    struct Case {
        uint32_t limitBytes;
        uint32_t mostPerPacket;
    };
    // 300 removals of 18 bits: 255 at most per part, and what does not fit stays at the front.
    const Case cases[] = {{1400, 255}, {100, (100 * 8 - 6 - 41) / 18}};
    for (const Case& c : cases) {
        World w;
        GhostManager g{GhostManager::Side::Server, &w.net};
        PacketDriver d{g};
        std::vector<NetworkableDescriptor*> made;
        for (uint16_t i = 0; i < 300; ++i) {
            made.push_back(w.add(uint16_t(600 + i)));
            g.addGhost(made.back(), 1.0f, false);
        }
        for (int i = 0; i < 20; ++i) d.refreshAndSend();
        while (d.inFlight() > 0) d.settleOldest(true);
        for (NetworkableDescriptor* descriptor : made) g.removeGhost(descriptor);
        std::vector<uint16_t> removed;
        for (int i = 0; i < 40 && g.getGhostCount() > 0; ++i)
            for (const ParsedEntry& e : PacketDriver::parse(d.refreshAndSend(c.limitBytes)).entries)
                removed.push_back(e.networkId);
        ASSERT_EQ(g.getGhostCount(), 0u);
        while (d.inFlight() > 0) d.settleOldest(false);
        ASSERT_EQ(g.getUrgentRemovalCount(), 300u) << c.limitBytes;

        std::vector<uint16_t> repeated;
        for (int i = 0; i < 40 && g.getUrgentRemovalCount() > 0; ++i) {
            const ParsedPart part = PacketDriver::parse(d.refreshAndSend(c.limitBytes));
            ASSERT_TRUE(part.ok);
            ASSERT_GT(part.count, 0u);
            EXPECT_LE(part.count, c.mostPerPacket) << c.limitBytes;
            for (const ParsedEntry& e : part.entries) repeated.push_back(e.networkId);
        }
        // Every removal once, in the order the lost packets carried them.
        EXPECT_EQ(repeated, removed) << c.limitBytes;
        EXPECT_EQ(g.getUrgentRemovalCount(), 0u);
    }
}

TEST_F(GhostManagerTest, ARemovalAfterALiveSendGoesOutBeforeItsRecordIsFreed) {
    NetworkableDescriptor* descriptor = world.add(600);
    ghosts.addGhost(descriptor, 1.0f, false);
    ASSERT_EQ(PacketDriver::parse(driver.refreshAndSend()).entries.size(), 1u);
    ASSERT_EQ(ghosts.findByNetworkId(600)->m_accumulatedPriority, 0.0f);

    // Packets written without a refresh first (a connection that is not joined) carry nothing of it.
    ghosts.removeGhost(descriptor);
    EXPECT_EQ(driver.send().written, 0);
    EXPECT_EQ(driver.send().written, 0);
    ASSERT_NE(ghosts.findByNetworkId(600), nullptr);

    const ParsedPart part = PacketDriver::parse(driver.refreshAndSend());
    ASSERT_EQ(part.entries.size(), 1u);
    EXPECT_EQ(part.entries[0].state, c_ghostRemoved);
    EXPECT_EQ(part.entries[0].networkId, 600);
    EXPECT_EQ(ghosts.findByNetworkId(600), nullptr);
}

TEST_F(GhostManagerTest, AnObjectTheClientNeverHadIsHeldBackAndFreedWithoutARemoval) {
    NetworkableDescriptor* held = world.add(600, 1, true);
    NetworkableDescriptor* confirmed = world.add(601, 1, true);
    ghosts.confirmCreation(601);
    ghosts.addGhost(held, 1.0f, false);
    ghosts.addGhost(confirmed, 1.0f, false);
    EXPECT_FALSE(ghosts.findByNetworkId(600)->m_sendable);
    EXPECT_TRUE(ghosts.findByNetworkId(601)->m_sendable);

    ParsedPart part = PacketDriver::parse(driver.refreshAndSend());
    ASSERT_EQ(part.entries.size(), 1u);
    EXPECT_EQ(part.entries[0].networkId, 601);

    ghosts.removeGhost(held);
    auto sent = driver.refreshAndSend();
    EXPECT_EQ(sent.written, 0);
    EXPECT_EQ(ghosts.findByNetworkId(600), nullptr);

    // A confirmation makes a held ghost sendable at once; a revocation leaves the ghost as it is.
    ghosts.addGhost(held, 1.0f, false);
    ghosts.confirmCreation(600);
    EXPECT_TRUE(ghosts.findByNetworkId(600)->m_sendable);
    ghosts.revokeCreation(600);
    EXPECT_TRUE(ghosts.findByNetworkId(600)->m_sendable);
    part = PacketDriver::parse(driver.refreshAndSend());
    ASSERT_EQ(part.entries.size(), 1u);
    EXPECT_EQ(part.entries[0].networkId, 600);
}

TEST_F(GhostManagerTest, AnIdTakenByAnotherObjectBeforeTheRemovalWentOutGetsTheNewDescriptor) {
    NetworkableDescriptor* old = world.add(600);
    ghosts.addGhost(old, 1.0f, false);
    driver.refreshAndSend();
    ghosts.removeGhost(old);
    // The old object goes, and a new one with two slots takes its id before any packet.
    world.net.unregister(600);
    NetworkableDescriptor* replacement = world.add(600, 2);
    ghosts.addGhost(replacement, 1.0f, false);
    const GhostRecord* ghost = ghosts.findByNetworkId(600);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghosts.getDescriptor(*ghost), replacement);
    EXPECT_EQ(ghosts.getMaskCount(*ghost), 2);
    EXPECT_EQ(ghosts.getStateMasks(*ghost)[1], 0xFFFFFFFFu);
    const ParsedPart part = PacketDriver::parse(driver.refreshAndSend());
    ASSERT_EQ(part.entries.size(), 1u);
    EXPECT_EQ(part.entries[0].size, world.slot(600, 0).bitsFor(0xFF) + world.slot(600, 1).bitsFor(0xFF));
}

TEST_F(GhostManagerTest, AnOversizedUpdateIsNotSentAndIsReportedOncePerTemplate) {
    NetworkableDescriptor* big = world.add(600);
    NetworkableDescriptor* small = world.add(601);
    world.first(600).paddingBits = 2100;
    ghosts.addGhost(big, 1.0f, false);
    ghosts.addGhost(small, 1.0f, false);
    vdtest::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        const ParsedPart part = PacketDriver::parse(driver.refreshAndSend(4000));
        ASSERT_TRUE(part.ok);
        for (const ParsedEntry& e : part.entries) EXPECT_NE(e.networkId, 600);
        change(small, 0x1);
    }
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
    EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), 1u);
    EXPECT_TRUE(log.contains("Ghost update"));
}

// The control object: a vehicle with an object, the client's confirmation and a new input number per packet.
class ControlObjectTest : public GhostManagerTest {
protected:
    void SetUp() override {
        GhostManagerTest::SetUp();
        GhostManager::setNumDeltasPerBaseLine(5);
        descriptor = world.add(c_id, 1, true);
        world.object(c_id)->setPosition(Vec3(10.0f, 20.0f, 30.0f));
        player.vehicle = world.object(c_id);
        ghosts.addGhost(descriptor, 1.0f, false);
    }
    // One packet with the next input number; the parsed part.
    ParsedPart next() {
        ghosts.setControlObject(&player, ++input);
        return PacketDriver::parse(driver.refreshAndSend());
    }

    static constexpr uint16_t c_id = 7;
    NetworkableDescriptor* descriptor = nullptr;
    VehiclePlayer player;
    int32_t input = 4;
};

TEST_F(ControlObjectTest, TheRecordIsLaidOutBitForBitAndSetsTheReference) {
    ghosts.confirmCreation(c_id);
    world.first(c_id).values[2] = 0x5;
    ghosts.setHitIndication(true);
    const ParsedPart part = next();
    ASSERT_TRUE(part.ok);
    ASSERT_TRUE(part.control);
    EXPECT_EQ(part.inputNumber, 5);
    EXPECT_TRUE(part.hit);
    EXPECT_EQ(part.positionClass, 0u);
    EXPECT_EQ(part.position.x, 10.0f);
    EXPECT_EQ(part.position.z, 30.0f);
    EXPECT_EQ(part.controlId, c_id);
    EXPECT_FALSE(part.delta);
    EXPECT_EQ(part.slot, 1u);
    // Every field, kind 3, full precision: size 32 + 1 + 98 + 16 + 1 + 3 + the state.
    EXPECT_EQ(part.controlSize, 151u + world.first(c_id).bitsFor(0xFF));
    // The ghost's own entry follows in the same part, with the entries' kind and precision.
    ASSERT_EQ(part.entries.size(), 1u);
    const auto log = world.first(c_id).writeLog;
    EXPECT_EQ(log, (std::vector<std::pair<int32_t, bool>>{{3, true}, {2, false}}));

    // The hit indication goes once; the input number 5 again sends nothing.
    const ParsedPart again = next();
    EXPECT_TRUE(again.control);
    EXPECT_FALSE(again.hit);
    ghosts.setControlObject(&player, input);
    EXPECT_EQ(driver.refreshAndSend().written, 0);
}

TEST_F(ControlObjectTest, NothingGoesBeforeTheClientConfirmedTheObject) {
    // Neither the control object nor its ghost goes before the confirmation.
    ParsedPart part = next();
    EXPECT_FALSE(part.ok && part.control);
    part = next();
    EXPECT_FALSE(part.ok && part.control);
    ghosts.confirmCreation(c_id);
    part = next();
    EXPECT_TRUE(part.control);
    EXPECT_EQ(part.count, 1u);
}

TEST_F(ControlObjectTest, FullStatesFillTheSlotsUntilOneIsAcknowledgedThenDeltasFollow) {
    ghosts.confirmCreation(c_id);
    GhostManager::setNumDeltasPerBaseLine(5);
    enum Step { Send, Deliver, Lose };
    struct Expect {
        Step step;
        bool delta;
        uint32_t slot;
    };
    // Each send reports the fate of the packet before it, as a client at the same rate does.
    // Deltas go against the newest acknowledged slot; five follow the full state that set the count.
    const Expect steps[] = {
        {Send, false, 1},    {Send, false, 2},    {Lose, false, 0},    {Send, false, 3},    {Deliver, false, 0},
        {Send, true, 2},     {Deliver, false, 0}, {Send, true, 3},     {Send, true, 3},     {Send, true, 3},
        {Send, true, 3},     {Send, false, 4},    {Deliver, false, 0}, {Send, true, 3},     {Deliver, false, 0},
        {Deliver, false, 0}, {Deliver, false, 0}, {Deliver, false, 0}, {Deliver, false, 0}, {Send, true, 4},
    };
    int index = 0;
    for (const Expect& s : steps) {
        ++index;
        if (s.step != Send) {
            driver.settleOldest(s.step == Deliver);
            continue;
        }
        const ParsedPart part = next();
        ASSERT_TRUE(part.control) << index;
        EXPECT_EQ(part.delta, s.delta) << index;
        EXPECT_EQ(part.slot, s.slot) << index;
    }
}

// The count of deltas after each full state, as the console sets it; with none every update is a full state.
TEST_F(ControlObjectTest, TheSetCountOfDeltasFollowsEachFullState) {
    ghosts.confirmCreation(c_id);
    struct Case {
        int32_t deltas;
        const char* kinds;
    } cases[] = {{5, "FdddddFdddddF"}, {2, "FddFddFddFddF"}, {0, "FFFFFFFFFFFFF"}};
    for (const Case& c : cases) {
        GhostManager::setNumDeltasPerBaseLine(c.deltas);
        // One full state under the new count, acknowledged, starts the pattern.
        std::string kinds;
        bool started = false;
        while (kinds.size() < 13) {
            const ParsedPart part = next();
            driver.settleOldest(true);
            if (!started && part.delta) continue;
            started = true;
            kinds += part.delta ? 'd' : 'F';
        }
        EXPECT_EQ(kinds, c.kinds) << c.deltas;
    }
}

TEST_F(ControlObjectTest, AFullStateNeverOverwritesTheAcknowledgedSlot) {
    GhostManager::setNumDeltasPerBaseLine(1);
    ghosts.confirmCreation(c_id);
    ASSERT_EQ(next().slot, 1u);
    driver.settleOldest(true);
    // Nothing more arrives: deltas against slot 1 alternate with full states in the other slots.
    std::vector<uint32_t> fullSlots;
    for (int i = 0; i < 16; ++i) {
        const ParsedPart part = next();
        if (part.delta)
            EXPECT_EQ(part.slot, 1u);
        else
            fullSlots.push_back(part.slot);
    }
    EXPECT_EQ(fullSlots, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 0, 2}));
}

TEST_F(ControlObjectTest, AControlObjectWhoseDescriptorWentIsDroppedUntilConfirmedAgain) {
    ghosts.confirmCreation(c_id);
    // As the game server hears of it: the ghost goes, the creation is not revoked.
    ghosts.removeGhost(descriptor);
    world.net.unregister(c_id);
    vdtest::LogCapture log;
    const ParsedPart removal = next();
    EXPECT_FALSE(removal.control);
    ASSERT_EQ(removal.entries.size(), 1u);
    EXPECT_EQ(removal.entries[0].state, c_ghostRemoved);
    EXPECT_FALSE(next().ok);
    EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), 1u);
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
}

TEST_F(ControlObjectTest, AChangedControlObjectStartsOverWithFullStates) {
    GhostManager::setNumDeltasPerBaseLine(1);
    ghosts.confirmCreation(c_id);
    next();
    driver.settleOldest(true);
    ASSERT_EQ(ghosts.getAcknowledgedBaseline(), 1);
    EXPECT_TRUE(next().delta);
    driver.settleOldest(true);
    EXPECT_FALSE(next().delta);
    ASSERT_EQ(ghosts.getAcknowledgedBaseline(), 1);

    world.add(8, 1, true);
    ghosts.confirmCreation(8);
    player.vehicle = world.object(8);
    const ParsedPart part = next();
    EXPECT_EQ(ghosts.getAcknowledgedBaseline(), -1);
    EXPECT_EQ(part.controlId, 8);
    EXPECT_FALSE(part.delta);
    EXPECT_EQ(part.slot, 3u);
    // The old object's full state in slot 2 arrives: it is no baseline of the new one.
    driver.settleOldest(true);
    EXPECT_EQ(ghosts.getAcknowledgedBaseline(), -1);
    driver.settleOldest(true);
    EXPECT_EQ(ghosts.getAcknowledgedBaseline(), 3);
}

TEST_F(ControlObjectTest, AnOversizedControlObjectIsNotSentNorFatal) {
    ghosts.confirmCreation(c_id);
    world.first(c_id).paddingBits = 4100;
    vdtest::LogCapture log;
    ParsedPart part = next();
    EXPECT_FALSE(part.control);
    part = next();
    EXPECT_FALSE(part.ok && part.control);
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
    // The control object and the ghost's own entry, each once.
    EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), 2u);
    EXPECT_TRUE(log.contains({"Control object", "jeep"}));
    EXPECT_TRUE(log.contains({"Ghost update", "jeep"}));
}

TEST_F(GhostManagerTest, AServerSideManagerRefusesAReceivedPart) {
    BitStream in(64);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    in.setData(bytes, 8);
    in.setMode(BitStream::ModeRead);
    vdtest::LogCapture log;
    EXPECT_FALSE(ghosts.readPacket(in));
    EXPECT_EQ(ghosts.getErrorState(), kesk::vd::c_SMReceiveError);
    EXPECT_FALSE(in.m_errorFlag);
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
}

}  // namespace
}  // namespace ghostmanagertest
