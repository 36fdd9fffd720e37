// Game events written and read per second for a mix of the types a round sends, against the bit stream moving
// the same number of bits as plain 32-bit words. "items" are events (or words for the raw runs); bytes are the
// mix's wire bytes in both, so the two byte rates compare directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GameEventRegistry.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameEventSystem.h"

namespace gameeventbench {
namespace {

using namespace kesk::vd;

using kesk::orn2::io::BitStream;

void ensureEventSystem() { vdtest::bringUpGameEventSystem(); }

using Mix = std::vector<std::unique_ptr<StreamableEvent>>;

// Builds the same events with the same values on each call, so that every benchmark here works on
// an equal number of bits.
Mix eventMix() {
    Mix mix;
    // Takes over the raw pointer, so callers may still fill in fields before the call but must not
    // delete the event.
    auto add = [&](auto* e) { mix.emplace_back(e); };

    auto* created = new CreateObjectEvent;
    created->m_templateId = 1234;
    created->m_networkId = 600;
    created->m_hasTransform = true;
    created->m_position = kesk::orn2::Vec3(100.5f, 20, -300);
    add(created);
    auto* destroyed = new DestroyObjectEvent;
    destroyed->m_networkId = 601;
    add(destroyed);
    auto* player = new CreatePlayerEvent;
    player->m_team = 1;
    player->m_playerId = 7;
    storeEventText(player->m_name, "Somebody");
    add(player);
    auto* vehicle = new SetVehicleEvent;
    vehicle->m_playerId = 7;
    vehicle->m_networkId = 700;
    add(vehicle);
    auto* exit = new ExitVehicleEvent;
    exit->m_playerId = 7;
    add(exit);
    ChatRecord line;
    // Copies the 21 characters without a terminator; the length field set next tells where the
    // text ends.
    std::memcpy(line.m_text, "attack the bridge now", 21);
    line.m_length = 21;
    line.m_playerId = 7;
    // The line goes out in two pieces given by offset and length: 15 characters from 0, then 6
    // from 15, which together make up the 21.
    add(new ChatFragmentEvent(line, 0, 15, true));
    add(new ChatFragmentEvent(line, 15, 6, false));
    auto* kill = new ScoreMsgEvent;
    kill->m_kind = ScoreMsgEvent::c_kill;
    kill->m_playerId = 7;
    kill->m_victimId = 8;
    kill->m_weaponTemplateId = 99;
    add(kill);
    auto* spawned = new ScoreMsgEvent;
    spawned->m_kind = 7;
    spawned->m_playerId = 8;
    add(spawned);
    auto* vote = new VoteEvent;
    vote->m_target = 2;
    vote->m_yesCount = 3;
    vote->m_state = 3;
    add(vote);
    add(new GameStatusEvent(1, "", ""));
    auto* stats = new StatsKillsEvent;
    stats->m_lastIndex = 3;
    add(stats);
    auto* radio = new RadioMessageEvent;
    radio->m_message = 12;
    add(radio);
    auto* simulation = new SimulationEvent;
    simulation->m_flag = true;
    simulation->m_gameTime = 123.5f;
    add(simulation);
    auto* spawn = new SpawnRequestEvent;
    spawn->m_spawnGroup = 2;
    add(spawn);
    add(new HitFromPosEvent(5, 100));
    return mix;
}

// Finds the encoded size by writing the whole mix once into a scratch stream; the benchmarks size
// their own streams from the result.
uint32_t mixBits(const Mix& mix) {
    BitStream s(4096);
    for (const auto& e : mix) e->write(s);
    return s.getSizeInBits();
}

// The byte count drops a partial last byte: 1001 bits count as 125 bytes, while the counter keeps
// the exact figure.
void report(benchmark::State& state, uint64_t items, uint32_t bits) {
    state.SetItemsProcessed(int64_t(state.iterations() * items));
    state.SetBytesProcessed(int64_t(state.iterations() * (bits / 8)));
    state.counters["bits_per_round"] = bits;
}

void BM_GameEventsEncode(benchmark::State& state) {
    ensureEventSystem();
    Mix mix = eventMix();
    const uint32_t bits = mixBits(mix);
    // The division rounds down, and the 8 extra bytes cover the lost part: 1001 bits give 133
    // bytes where 126 are needed.
    BitStream s(bits / 8 + 8);
    for (auto _ : state) {
        s.reset();
        for (const auto& e : mix) e->write(s);
        benchmark::DoNotOptimize(s.getBuffer());
    }
    report(state, mix.size(), bits);
}
BENCHMARK(BM_GameEventsEncode);

// As the channel receives: the 7-bit id, the maker's new event from the pool, its read, and its destruction.
void BM_GameEventsDecode(benchmark::State& state) {
    ensureEventSystem();
    Mix mix = eventMix();
    const uint32_t bits = mixBits(mix);
    BitStream s(bits / 8 + 8);
    for (const auto& e : mix) e->write(s);
    // The mix is encoded once outside the timed loop, and its bytes are copied into a separate
    // stream that is only read from.
    std::vector<uint8_t> bytes(s.getBuffer(), s.getBuffer() + s.getSizeInBytes());
    BitStream in(uint32_t(bytes.size()));
    in.setData(bytes.data(), uint32_t(bytes.size()));
    for (auto _ : state) {
        in.seek(0);
        in.setMode(BitStream::ModeRead);
        // The events lie back to back with no count in front, so the loop relies on the mix for
        // their number. Each read has to consume exactly what the write produced, or the next type
        // id would be taken from the wrong bits.
        for (size_t i = 0; i < mix.size(); ++i) {
            // The event's write puts the type id first, but its read starts after it, so the id is
            // taken off here to choose the maker.
            const uint32_t type = in.readBits(c_gameEventTypeBits);
            GameEvent* e = findGameEventMaker(int(type))->create();
            if (!static_cast<StreamableEvent*>(e)->read(in)) state.SkipWithError("read failed");
            delete e;
        }
    }
    report(state, mix.size(), bits);
}
BENCHMARK(BM_GameEventsDecode);

// The sender's side of queuing: one pool copy of each template, destroyed again.
void BM_GameEventsClone(benchmark::State& state) {
    ensureEventSystem();
    Mix mix = eventMix();
    for (auto _ : state) {
        for (const auto& e : mix) {
            // The maker is looked up by the event's own type on every pass, so that lookup is part
            // of the measured time, and each copy is gone before the next is made.
            GameEvent* copy = findGameEventMaker(e->getType())->clone(*e);
            benchmark::DoNotOptimize(copy);
            delete copy;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * mix.size()));
}
BENCHMARK(BM_GameEventsClone);

void BM_RawBitsEncode(benchmark::State& state) {
    ensureEventSystem();
    // Only the bit count of this temporary mix is needed; the events themselves are freed before
    // the timing starts.
    const uint32_t bits = mixBits(eventMix());
    BitStream s(bits / 8 + 8);
    for (auto _ : state) {
        s.reset();
        // Whole words first, then the remainder in one shorter write: 1001 bits make 31 words and
        // a tail of 9 bits. The index is mixed in so that the words differ.
        for (uint32_t i = 0; i < bits / 32; ++i) s.writeBits(0xA5A5A5A5u ^ i, 32);
        s.writeBits(0x5A5A5A5Au, bits % 32);
        benchmark::DoNotOptimize(s.getBuffer());
    }
    // The added one is the tail write, counted as an item even when the bits divide evenly by 32.
    report(state, bits / 32 + 1, bits);
}
BENCHMARK(BM_RawBitsEncode);

void BM_RawBitsDecode(benchmark::State& state) {
    ensureEventSystem();
    const uint32_t bits = mixBits(eventMix());
    BitStream s(bits / 8 + 8);
    for (uint32_t i = 0; i < bits / 32; ++i) s.writeBits(0xA5A5A5A5u ^ i, 32);
    s.writeBits(0x5A5A5A5Au, bits % 32);
    for (auto _ : state) {
        // Rewinds the stream that was filled once above, so each round reads the same words again.
        s.seek(0);
        s.setMode(BitStream::ModeRead);
        // Summing uses every value read, so the compiler cannot drop the reads.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < bits / 32; ++i) sum += s.readBits(32);
        sum += s.readBits(bits % 32);
        benchmark::DoNotOptimize(sum);
    }
    report(state, bits / 32 + 1, bits);
}
BENCHMARK(BM_RawBitsDecode);

}  // namespace
}  // namespace gameeventbench
