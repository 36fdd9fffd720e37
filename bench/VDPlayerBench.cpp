/*
 * Times one server tick of player replication and counts its heap allocations. `Round` owns 64
 * players and changes their state in `play`; the benchmark then takes each player's snapshot and
 * writes the masked changes into one reused bit stream.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/Players/VDPlayer.h"
#include "MallocCount.h"

namespace vdplayerbench {
namespace {

namespace world = kesk::orn2::world;

using kesk::orn2::io::BitStream;
using kesk::vd::VDPlayer;

constexpr int c_players = 64;

// A full server of players whose scores move every tick, as in a busy round.
struct Round {
    Round() {
        for (int i = 0; i < c_players; ++i) {
            players.push_back(new VDPlayer());
            players.back()->setId(i);
            players.back()->setSpawnGroup(1 + i % 4);
        }
    }
    ~Round() {
        // Gives back the reference held since `new`.
        for (VDPlayer* p : players) p->release();
    }
    void play(int tick) {
        for (int i = 0; i < c_players; ++i) {
            VDPlayer* p = players[i];
            // Runs from -100 to 199 and differs from the previous tick's value for each player, so
            // there is always a score change to find.
            p->getRoundStats()[world::SCScore] = (tick + i) % 300 - 100;
            if ((tick + i) % 8 == 0) ++p->getRoundStats()[world::SCKills];
            p->setRespawnCountdown(float((tick + i) % 15));
        }
    }
    std::vector<VDPlayer*> players;
};

// One tick of the sending side: every player's snapshot, then its changes written for one client.
void BM_VDPlayerSnapshotAndWrite(benchmark::State& state) {
    Round round;
    BitStream stream(1400);
    int tick = 0;
    // Counting starts once the players and the stream exist, so their set-up is left out.
    if (!startCountingAllocations()) {
        state.SkipWithError("the malloc hook sees no allocations");
        return;
    }
    for (auto _ : state) {
        round.play(++tick);
        stream.reset();
        for (VDPlayer* p : round.players) {
            uint32_t mask = 0;
            p->takeSnapshot(mask);
            benchmark::DoNotOptimize(p->writeState(stream, mask));
        }
        benchmark::DoNotOptimize(stream.getBitPosition());
    }
    // Stops before the counters are filled, since inserting them can allocate.
    g_countAllocations = false;
    state.counters["allocations"] = double(g_allocations);
    state.counters["players"] = c_players;
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}
BENCHMARK(BM_VDPlayerSnapshotAndWrite);

}  // namespace
}  // namespace vdplayerbench
