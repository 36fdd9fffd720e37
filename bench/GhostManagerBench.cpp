#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/Ghosts/GhostManager.h"
#include "bench/AllocationCount.h"
#include "tests/Game/Ghosts/GhostFakes.h"

// One packet per client of a full server: 1,000 replicated objects, 200 of them changed since the last packet,
// and 64 clients, each of which holds a ghost of every object and takes the refresh and the ghost part of its
// next packet. Every packet is delivered, so each is one pass of the steady state.
namespace ghostmanagerbench {
namespace {

using namespace ghosttest;

using kesk::vd::DescriptorChange;
using kesk::vd::GhostManager;

constexpr int c_objects = 1000;
constexpr int c_changedPerPacket = 200;
constexpr int c_connections = 64;
constexpr uint32_t c_packetBytes = 1400;

class GhostServer {
public:
    GhostServer() {
        kesk::vd::createGhostPools();
        for (int i = 0; i < c_objects; ++i) {
            descriptors.push_back(world.add(uint16_t(600 + i)));
            world.first(uint16_t(600 + i)).logWrites = false;
        }
        for (int c = 0; c < c_connections; ++c) {
            clients.push_back(std::make_unique<GhostManager>(GhostManager::Side::Server, &world.net));
            for (auto* descriptor : descriptors) clients.back()->addGhost(descriptor, 1.0f + float(c % 7), false);
        }
        changes.resize(c_changedPerPacket);
        // Every object's first state goes out before the measured packets.
        for (int round = 0; round < c_objects / 40 + 2; ++round) sendAll(false);
    }

    // The next 200 objects in turn report one changed field.
    void change() {
        for (int i = 0; i < c_changedPerPacket; ++i) {
            changes[size_t(i)].m_descriptor = descriptors[size_t((next + i) % c_objects)];
            changes[size_t(i)].m_masks[0] = 1u << (i % 8);
        }
        next = (next + c_changedPerPacket) % c_objects;
    }

    // Answers the bits written to all clients.
    uint64_t sendAll(bool withChanges) {
        if (withChanges) change();
        ++tick;
        uint64_t bits = 0;
        for (auto& client : clients) {
            if (withChanges) client->applyChangeMasks(changes);
            client->refresh(tick);
            stream.reset();
            stream.setMode(BitStream::ModeWrite);
            stream.setMaxSize(c_packetBytes);
            kesk::vd::PacketRecord record;
            record.m_packetNumber = tick;
            if (client->writePacket(stream, record, 0) > 0) client->packetNotify(record, true);
            bits += stream.getSizeInBits();
        }
        return bits;
    }

    World world;
    std::vector<NetworkableDescriptor*> descriptors;
    std::vector<std::unique_ptr<GhostManager>> clients;
    std::vector<DescriptorChange> changes;
    BitStream stream{c_packetBytes};
    uint32_t tick = 0;
    int next = 0;
};

GhostServer& server() {
    static GhostServer instance;
    return instance;
}

void BM_GhostRefreshAndWritePacket(benchmark::State& state) {
    GhostServer& s = server();
    uint64_t bits = 0;
    const uint64_t before = processAllocationCount();
    for (int i = 0; i < 10; ++i) bits += s.sendAll(true);
    // The only allocation left is the node of the packet's record in the list of packets in flight.
    const double allocations = double(processAllocationCount() - before) / (10.0 * c_connections);
    for (auto _ : state) benchmark::DoNotOptimize(s.sendAll(true));
    state.counters["allocations/packet"] = allocations;
    state.counters["bits/packet"] = double(bits) / (10.0 * c_connections);
    state.SetItemsProcessed(state.iterations() * c_connections);
}
BENCHMARK(BM_GhostRefreshAndWritePacket);

// The floor: the same number of bits per packet written straight into a bit stream, 32 at a time.
void BM_GhostPacketBareBits(benchmark::State& state) {
    GhostServer& s = server();
    uint64_t bits = 0;
    for (int i = 0; i < 10; ++i) bits += s.sendAll(true);
    const uint32_t perPacket = uint32_t(bits / (10 * c_connections));
    BitStream stream(c_packetBytes);
    for (auto _ : state) {
        for (int c = 0; c < c_connections; ++c) {
            stream.reset();
            stream.setMode(BitStream::ModeWrite);
            for (uint32_t left = perPacket; left > 0;) {
                const uint32_t n = left > 32 ? 32 : left;
                stream.writeBits(0xA5A5A5A5u, n);
                left -= n;
            }
            benchmark::DoNotOptimize(stream.getBuffer());
        }
    }
    state.counters["bits/packet"] = perPacket;
    state.SetItemsProcessed(state.iterations() * c_connections);
}
BENCHMARK(BM_GhostPacketBareBits);

}  // namespace
}  // namespace ghostmanagerbench
