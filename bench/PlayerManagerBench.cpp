/*
 * Measures two jobs of the game server, each beside a plain loop that does comparable work by
 * hand, so a pair shows what the manager adds. Ranking runs on a Server of 64 players, which each
 * of its benchmarks builds before its loop and drops afterwards. The score record goes through a
 * bit stream, written and read back within one pass, either between two separate ScoreManagers or
 * as bare fields.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/TestGamePlayer.h"

namespace playermanagerbench {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

using worldtest::TestGamePlayer;

constexpr int c_players = 64;

// 64 players of a running round, with many ties so every key is reached.
struct Server {
    // The manager is handed plain pointers while the vector owns the players through unique_ptr,
    // so growing the vector does not move them.
    Server() : manager(new PlayerManager()) {
        for (int i = 0; i < c_players; ++i) {
            players.push_back(std::make_unique<TestGamePlayer>(i, "p" + std::to_string(i), 1 + i % 2));
            // The first value takes 11 results, so five or six of the 64 players share each one:
            // players 0 and 11 both get 0 and differ in the second value, 0 against 3.
            players.back()->withScore((i * 7) % 11, (i * 3) % 5, i % 4, double(i % 3));
            manager->addPlayer(players.back().get());
        }
    }
    // Runs before the members are destroyed, so the manager is released while its players still
    // exist.
    ~Server() { manager->release(); }
    PlayerManager* manager;
    std::vector<std::unique_ptr<TestGamePlayer>> players;
};

// Called every tick: the game server credits the first three.
void BM_GetSortedPlayers(benchmark::State& state) {
    Server server;
    for (auto _ : state) benchmark::DoNotOptimize(server.manager->getSortedPlayers().data());
    state.SetItemsProcessed(state.iterations() * c_players);
}
BENCHMARK(BM_GetSortedPlayers);

// One std::sort of the same players by the same keys, reading them through the game state.
void BM_StdSortSameKeys(benchmark::State& state) {
    Server server;
    std::vector<IPlayer*> sorted;
    for (auto _ : state) {
        // Refilled from the manager's order each pass; otherwise every pass after the first would
        // sort an already sorted list.
        sorted = server.manager->getPlayers();
        std::sort(sorted.begin(), sorted.end(), [](IPlayer* a, IPlayer* b) {
            const ScoreCounters& x = a->getGameState()->getRoundStats();
            const ScoreCounters& y = b->getGameState()->getRoundStats();
            if (x[SCScore] != y[SCScore]) return x[SCScore] > y[SCScore];
            if (x[SCKills] != y[SCKills]) return x[SCKills] > y[SCKills];
            // Fewer deaths rank higher, the reverse of the other three keys.
            if (x[SCDeaths] != y[SCDeaths]) return x[SCDeaths] < y[SCDeaths];
            return a->getGameState()->getConnectionTime() > b->getGameState()->getConnectionTime();
        });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * c_players);
}
BENCHMARK(BM_StdSortSameKeys);

ScoreManager* newScoreManager() {
    // The object is asked for as IScoreManager, so the cast goes through that type to reach the
    // class. The caller has to release it.
    auto* manager = static_cast<ScoreManager*>(static_cast<IScoreManager*>(
        createObject<ScoreManager>(IID_IScoreManager, 0)));
    manager->init(nullptr);
    return manager;
}

// Every field of the record written on the server and read on a client.
void BM_ScoreRecordWriteRead(benchmark::State& state) {
    ScoreManager* server = newScoreManager();
    ScoreManager* client = newScoreManager();
    for (int32_t team : {1, 2})
        for (uint32_t c = 0; c < SCCount; ++c) server->getTeamScore(team).counters.values[c] = int32_t(c * 1000 + team);
    uint32_t mask = 0;
    server->snapshot(mask);
    io::BitStream stream(128);
    for (auto _ : state) {
        stream.reset();
        server->write(stream, nullptr, ScoreManager::c_fieldMask, 0, false);
        stream.setMode(io::BitStream::ModeRead);
        client->read(stream, 0.0f, false, nullptr, false);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(stream.getSizeInBytes()));
    server->release();
    client->release();
}
BENCHMARK(BM_ScoreRecordWriteRead);

// The same 426 bits as plain fields written and read back.
void BM_RawBitsOfAFullRecord(benchmark::State& state) {
    io::BitStream stream(128);
    uint32_t sum = 0;
    for (auto _ : state) {
        stream.reset();
        stream.writeBits(ScoreManager::c_fieldMask, 24);
        // The widths add up to 24 + 22 * 18 + 3 + 3 = 426 bits, and the largest value here, 21 *
        // 1000 = 21000, fits in 18 bits.
        for (uint32_t field = 0; field < 22; ++field) stream.writeBits(field * 1000, 18);
        stream.writeBits(1, 3);
        stream.writeBits(4, 3);
        stream.setMode(io::BitStream::ModeRead);
        sum += stream.readBits(24);
        for (uint32_t field = 0; field < 22; ++field) sum += stream.readBits(18);
        sum += stream.readBits(3) + stream.readBits(3);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(stream.getSizeInBytes()));
}
BENCHMARK(BM_RawBitsOfAFullRecord);

}  // namespace
}  // namespace playermanagerbench
