#pragma once
// Shared by the channel tests: packets written and read as the connection does it, and a link between two stream
// managers that loses and reorders packets and reports each packet's fate in sending order, never before the
// receiver has read a packet that arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/Connection/StreamManager.h"
#include "Game/GameEvents/EventTestSupport.h"

namespace vdtest {

// One part written into an empty packet stream of the connection's size; the bytes are empty when nothing was
// written.
struct WrittenPart {
    int32_t result = 0;
    kesk::vd::PacketRecord record;
    std::vector<uint8_t> bytes;
};

inline WrittenPart writePart(kesk::vd::IStreamManager& manager, uint32_t budget = 250, uint32_t limit = 1400) {
    kesk::orn2::io::BitStream out(1024);
    out.setMaxSize(limit);
    WrittenPart part;
    part.result = manager.writePacket(out, part.record, budget);
    part.bytes = writtenBytes(out);
    return part;
}

inline bool readPart(kesk::vd::IStreamManager& manager, const std::vector<uint8_t>& bytes) {
    kesk::orn2::io::BitStream in(1024);
    receive(bytes, in);
    const bool ok = manager.readPacket(in);
    EXPECT_FALSE(in.m_errorFlag) << "the reader leaves the stream's error flag cleared";
    return ok;
}

// One direction of a link. Each tick the sender may write one packet; a packet is lost with probability `loss`,
// otherwise it arrives after 0 to `maxDelay` ticks, so later packets may overtake it. A lost packet's fate is known
// `maxDelay + 1` ticks after sending, a delivered one's once it was read; fates reach the sender in sending order.
class LossyLink {
public:
    LossyLink(kesk::vd::IStreamManager& sender, kesk::vd::IStreamManager& receiver, uint32_t seed, double loss,
              int maxDelay)
        : m_sender(sender), m_receiver(receiver), m_rng(seed), m_loss(loss), m_maxDelay(maxDelay) {}

    // `onRead` runs after every packet the receiver read.
    void tick(int now, const std::function<void()>& onRead) {
        WrittenPart part = writePart(m_sender);
        EXPECT_EQ(m_sender.getErrorState(), 0);
        if (part.result > 0) {
            Packet p;
            p.record = part.record;
            p.lost = std::bernoulli_distribution(m_loss)(m_rng);
            p.due = now + (p.lost ? m_maxDelay + 1 : std::uniform_int_distribution<int>(0, m_maxDelay)(m_rng));
            p.bytes = std::move(part.bytes);
            m_packets.push_back(std::move(p));
            ++m_sent;
            m_lost += m_packets.back().lost ? 1 : 0;
        }
        // Arrivals of this tick in a shuffled order.
        std::vector<Packet*> arriving;
        for (Packet& p : m_packets) {
            if (!p.lost && !p.read && p.due <= now) arriving.push_back(&p);
        }
        std::shuffle(arriving.begin(), arriving.end(), m_rng);
        for (Packet* p : arriving) {
            EXPECT_TRUE(readPart(m_receiver, p->bytes));
            p->read = true;
            onRead();
        }
        while (!m_packets.empty()) {
            Packet& oldest = m_packets.front();
            const bool known = oldest.lost ? oldest.due <= now : oldest.read;
            if (!known) break;
            m_sender.packetNotify(oldest.record, !oldest.lost);
            m_packets.pop_front();
        }
    }
    bool idle() const { return m_packets.empty(); }
    uint32_t sent() const { return m_sent; }
    uint32_t lost() const { return m_lost; }

private:
    struct Packet {
        kesk::vd::PacketRecord record;
        std::vector<uint8_t> bytes;
        int due = 0;
        bool lost = false;
        bool read = false;
    };
    kesk::vd::IStreamManager& m_sender;
    kesk::vd::IStreamManager& m_receiver;
    std::mt19937 m_rng;
    double m_loss;
    int m_maxDelay;
    std::deque<Packet> m_packets;
    uint32_t m_sent = 0;
    uint32_t m_lost = 0;
};

}  // namespace vdtest
