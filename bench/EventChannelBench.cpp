// The reliable game-event channel: events per second through queueing, writing into packets, reading on the other
// side and acknowledgement, at 0% and 10% packet loss, against the raw rate of encoding and decoding the same
// events with no channel around them. "items" are events. The full-window run reports what one connection holds
// when fourteen lists are outstanding: event pool blocks and the channel's own heap.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameEventSystem.h"

namespace eventchannelbench {
namespace {

using namespace kesk::vd;

using kesk::orn2::io::BitStream;

void ensureEventSystem() { vdtest::bringUpGameEventSystem(); }

using Mix = std::vector<std::unique_ptr<StreamableEvent>>;

// What a round sends most: objects coming and going, players in and out of vehicles, chat, scores, status.
Mix roundMix() {
    Mix mix;
    auto* created = new CreateObjectEvent;
    created->m_templateId = 1234;
    created->m_networkId = 600;
    created->m_hasTransform = true;
    created->m_position = kesk::orn2::Vec3(100.5f, 20, -300);
    mix.emplace_back(created);
    auto* destroyed = new DestroyObjectEvent;
    destroyed->m_networkId = 601;
    mix.emplace_back(destroyed);
    auto* vehicle = new SetVehicleEvent;
    vehicle->m_playerId = 7;
    vehicle->m_networkId = 700;
    mix.emplace_back(vehicle);
    auto* exit = new ExitVehicleEvent;
    exit->m_playerId = 7;
    mix.emplace_back(exit);
    ChatRecord line;
    std::memcpy(line.m_text, "attack the bridge now", 21);
    line.m_length = 21;
    line.m_playerId = 7;
    mix.emplace_back(new ChatFragmentEvent(line, 0, 15, true));
    auto* kill = new ScoreMsgEvent;
    kill->m_kind = ScoreMsgEvent::c_kill;
    kill->m_playerId = 7;
    kill->m_victimId = 8;
    kill->m_weaponTemplateId = 99;
    mix.emplace_back(kill);
    auto* multiple = new CreateMultipleObjectsEvent;
    multiple->m_templateId = 55;
    multiple->m_firstNetworkId = 800;
    multiple->m_count = 12;
    mix.emplace_back(multiple);
    mix.emplace_back(new GameStatusEvent(1, "", ""));
    return mix;
}

constexpr uint32_t c_batch = 2048;

// One connection's worth of traffic: a batch queued on the sender, packets written at the connection's size and
// budget until everything is acknowledged; each packet is lost with the given chance (fate reported at once),
// otherwise read by the receiver, whose events are taken and destroyed as the game server does.
void BM_EventChannel(benchmark::State& state) {
    ensureEventSystem();
    const double loss = double(state.range(0)) / 100.0;
    const Mix mix = roundMix();
    std::mt19937 rng(42);
    std::bernoulli_distribution lost(loss);
    BitStream out(1024);
    BitStream in(1024);
    uint64_t packets = 0, lostPackets = 0, bytes = 0;
    for (auto _ : state) {
        GameEventManager sender, receiver;
        for (uint32_t i = 0; i < c_batch; ++i) sendGameEvent(sender, *mix[i % mix.size()]);
        while (sender.getHeldEventCount() > 0) {
            out.reset();
            out.setMaxSize(1400);
            PacketRecord record;
            const int32_t written = sender.writePacket(out, record, GameEventManager::c_packetBudget);
            if (written <= 0) {
                state.SkipWithError("channel stalled");
                break;
            }
            ++packets;
            bytes += uint64_t(written);
            const bool delivered = !lost(rng);
            if (delivered) {
                in.reset();
                in.setData(out.getBuffer(), out.getSizeInBytes());
                in.seek(0);
                in.setMode(BitStream::ModeRead);
                if (!receiver.readPacket(in)) state.SkipWithError("read failed");
                while (GameEvent* e = receiver.popReceivedEvent()) delete e;
            } else {
                ++lostPackets;
            }
            sender.packetNotify(record, delivered);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * c_batch));
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["packets_per_batch"] = double(packets) / double(state.iterations());
    state.counters["lost_share"] = packets ? double(lostPackets) / double(packets) : 0.0;
}
BENCHMARK(BM_EventChannel)->Arg(0)->Arg(10)->ArgName("loss_pct");

// The same events written into packet-sized streams and read back through their makers, nothing else.
void BM_EventRawEncodeDecode(benchmark::State& state) {
    ensureEventSystem();
    const Mix mix = roundMix();
    BitStream out(1024);
    BitStream in(1024);
    for (auto _ : state) {
        uint32_t done = 0;
        while (done < c_batch) {
            out.reset();
            out.setMaxSize(250);
            uint32_t n = 0;
            while (done + n < c_batch) {
                out.markRollback();
                if (!mix[(done + n) % mix.size()]->write(out)) {
                    out.rollback();
                    break;
                }
                out.clearRollback();
                ++n;
            }
            in.reset();
            in.setData(out.getBuffer(), out.getSizeInBytes());
            in.seek(0);
            in.setMode(BitStream::ModeRead);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t type = in.readBits(c_gameEventTypeBits);
                GameEvent* e = findGameEventMaker(int(type))->create();
                if (!static_cast<StreamableEvent*>(e)->read(in)) state.SkipWithError("read failed");
                delete e;
            }
            done += n;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * c_batch));
}
BENCHMARK(BM_EventRawEncodeDecode);

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Fourteen lists outstanding and none acknowledged: the most one connection's channel holds on the sending side.
// Variant 0 uses events without fields (255 to a list), variant 1 the round mix. The heap is measured over 16
// connections at once, so that the allocator's caches of freed chunks do not blur the figure.
void BM_EventChannelFullWindow(benchmark::State& state) {
    ensureEventSystem();
    constexpr int c_connections = 16;
    const bool fieldless = state.range(0) == 0;
    const Mix mix = roundMix();
    DatabaseCompleteAckEvent empty;
    // The pool's blocks exist before measuring, so the heap figure is the channel's own.
    {
        std::vector<GameEvent*> warm;
        GameEventMaker* maker = findGameEventMaker(GEDestroyObject);
        for (int i = 0; i < c_connections * 14 * 256; ++i) warm.push_back(maker->create());
        for (GameEvent* e : warm) delete e;
    }
    BitStream out(1024);
    double events = 0, heap = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<GameEventManager>> senders;
        senders.reserve(c_connections);
        const size_t before = heapInUse();
        uint32_t inWindow = 0;
        for (int c = 0; c < c_connections; ++c) {
            senders.push_back(std::make_unique<GameEventManager>());
            GameEventManager& sender = *senders.back();
            uint32_t next = 0;
            for (int list = 0; list < GameEventManager::c_maxOutstanding; ++list) {
                // Enough for a full list, no more: what stays queued is not part of the window.
                while (sender.getQueuedCount() < (fieldless ? 255u : 40u)) {
                    const GameEvent& e = fieldless ? static_cast<const GameEvent&>(empty) : *mix[next++ % mix.size()];
                    sendGameEvent(sender, e);
                }
                out.reset();
                out.setMaxSize(1400);
                PacketRecord record;
                sender.writePacket(out, record, GameEventManager::c_packetBudget);
            }
            inWindow += sender.getHeldEventCount() - sender.getQueuedCount();
        }
        const size_t after = heapInUse();
        events = double(inWindow) / c_connections;
        heap = (double(after) - double(before)) / c_connections;
        benchmark::DoNotOptimize(senders.data());
    }
    state.counters["events_in_window"] = events;
    state.counters["pool_bytes"] = events * c_gameEventBlockSize;
    state.counters["channel_heap_bytes"] = heap;
    state.counters["bytes_per_connection"] = events * c_gameEventBlockSize + heap;
}
BENCHMARK(BM_EventChannelFullWindow)->Arg(0)->Arg(1)->ArgName("mix")->Iterations(10);

}  // namespace
}  // namespace eventchannelbench
