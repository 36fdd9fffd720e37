// Player input per simulated tick: every player's input, bots included, is packed and unpacked once a tick, and a
// client's actions are read from its packet. Each iteration is one tick of 128 players; "tick_share_pct" is the
// part of a 33 ms tick that the work takes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Game/PlayerActions/ActionBuffer.h"
#include "Game/PlayerActions/IPlayer.h"
#include "Game/PlayerActions/PlayerActionManager.h"
#include "Game/PlayerActions/PlayerInput.h"

namespace playerinputbench {
namespace {

using namespace kesk::vd;

using kesk::orn2::io::BitStream;

constexpr int c_players = 128;
constexpr double c_tickSeconds = 0.033;

// Percent of a tick per iteration: benchmark divides by the time and inverts.
void reportTickShare(benchmark::State& state) {
    state.counters["tick_share_pct"] = benchmark::Counter(double(state.iterations()) * c_tickSeconds / 100.0,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_players);
}

std::vector<PlayerInput> randomInputs(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> axis(-20.0f, 20.0f);
    std::bernoulli_distribution coin(0.5);
    std::vector<PlayerInput> inputs(c_players);
    for (PlayerInput& in : inputs) {
        for (uint32_t id = 0; id < c_playerInputCount; ++id) {
            // Communication stays off: its warning is a log line per pack and not what a tick costs.
            if (id == kesk::orn2::io::c_PICommunication) continue;
            in.setPresent(id, coin(rng));
            in.m_values[id] = id < 8 ? axis(rng) : (coin(rng) ? 1.0f : 0.0f);
        }
    }
    return inputs;
}

void BM_PackUnpack128Players(benchmark::State& state) {
    const std::vector<PlayerInput> inputs = randomInputs(1);
    std::vector<PackedPlayerInput> packed(c_players);
    std::vector<PlayerInput> out(c_players);
    for (auto _ : state) {
        for (int p = 0; p < c_players; ++p) {
            packPlayerInput(packed[p], inputs[p]);
            unpackPlayerInput(packed[p], out[p]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    reportTickShare(state);
}
BENCHMARK(BM_PackUnpack128Players);

class BenchPlayer final : public kesk::vd::IPlayer {
    VD_IMPLEMENT_REFCOUNT
public:
    kesk::orn2::IBase* queryInterface(uint32_t) override { return nullptr; }
    bool isRemote() const override { return true; }
    void setRemote(bool) override {}
    int32_t getPing() const override { return 0; }
    void setPing(int32_t) override {}
    ActionBuffer& getActionBuffer() override { return m_actions; }
    ActionBuffer m_actions;
};

// The whole road of one tick's input: the client's window written into its packet, read by the server's manager
// into the player's buffer, taken for the tick and unpacked.
void BM_ActionPartsThroughTheWire128Players(benchmark::State& state) {
    const std::vector<PlayerInput> inputs = randomInputs(2);
    std::vector<PlayerActionManager> clients(c_players), servers(c_players);
    std::vector<BenchPlayer> clientPlayers(c_players), serverPlayers(c_players);
    for (int p = 0; p < c_players; ++p) {
        clients[p].setPlayer(&clientPlayers[p]);
        servers[p].setPlayer(&serverPlayers[p]);
    }
    BitStream out(1024), in(1024);
    PacketRecord record;
    PlayerInput unpacked;
    int32_t tick = 0;
    for (auto _ : state) {
        for (int p = 0; p < c_players; ++p) {
            PlayerAction action;
            packPlayerInput(action.m_input, inputs[p]);
            action.m_tick = tick;
            clients[p].pushAction(action);
            out.reset();
            clients[p].writePacket(out, record, 0);
            in.reset();
            in.setData(out.getBuffer(), out.getSizeInBytes());
            in.seek(0);
            in.setMode(BitStream::ModeRead);
            servers[p].readPacket(in);
            PlayerAction taken;
            while (serverPlayers[p].m_actions.pop(taken)) unpackPlayerInput(taken.m_input, unpacked);
        }
        ++tick;
        benchmark::DoNotOptimize(unpacked);
    }
    reportTickShare(state);
}
BENCHMARK(BM_ActionPartsThroughTheWire128Players);

}  // namespace
}  // namespace playerinputbench
