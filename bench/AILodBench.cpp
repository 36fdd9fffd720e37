// The bots' level-of-detail pass: 64 fake bots, each in an object of its own, graded against the objects of 32
// human players in the game's player list, as the AI frame runs it (the players met, their cameras gathered, each
// bot's level set). BM_AILodPassBare is the same 64 × 32 distance tests and level choice over plain arrays of
// positions, in the same run: the pass's "per_frame" should stay within 1.5 times the bare loop's, and its
// "heap_calls" (heap allocations while measuring, after a first frame) at 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "AI/AILODManager.h"
#include "AI/AIObject.h"
#include "AI/BotManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/Player.h"
#include "Engine/World/PlayerManager.h"
#include "MallocCount.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "SeatedPlayer.h"

namespace ailodbench {
namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using kesk::vd::ai::AILODManager;
using kesk::vd::ai::AIObjectPlugInType;
using kesk::vd::ai::BotLodLevel;
using kesk::vd::ai::BotManager;
using testsupport::FakeBot;

constexpr int c_bots = 64;
constexpr int c_players = 32;

using benchplayers::SeatedPlayer;

// Bots along x every 8 units, players along z every 12, so every level of detail occurs.
Vec3 botAt(int i) { return Vec3(float(i) * 8.0f, 0.0f, 0.0f); }
Vec3 playerAt(int i) { return Vec3(0.0f, 0.0f, float(i) * 12.0f); }

struct Scene {
    Scene() {
        world.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
        for (int i = 0; i < c_bots; ++i) {
            bots.push_back(RefPtr<SeatedPlayer>::adopt(new SeatedPlayer()));
            SeatedPlayer& player = *bots.back();
            player.setId(i);
            player.vehicle = world.place("walker", botAt(i), 1);
            manager.enterBot(std::make_unique<FakeBot>(clock, uint32_t(i), &player), true);
        }
        for (int i = 0; i < c_players; ++i) {
            humans.push_back(RefPtr<SeatedPlayer>::adopt(new SeatedPlayer()));
            SeatedPlayer& player = *humans.back();
            player.setId(c_bots + i);
            player.vehicle = world.place("walker", playerAt(i), 2);
            players->addPlayer(&player);
        }
        kesk::orn2::world::playerManager = players.get();
    }
    ~Scene() {
        kesk::orn2::world::playerManager = nullptr;
        for (auto& human : humans) players->removePlayer(human.get());
    }

    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    std::vector<RefPtr<SeatedPlayer>> bots;
    std::vector<RefPtr<SeatedPlayer>> humans;
    RefPtr<kesk::orn2::world::PlayerManager> players =
        RefPtr<kesk::orn2::world::PlayerManager>::adopt(new kesk::orn2::world::PlayerManager());
    BotManager manager{clock};
};

void perFrame(benchmark::State& state) {
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AILodPass(benchmark::State& state) {
    Scene scene;
    AILODManager lod(100.0f, 2.0f);
    // The first frame meets the players and sizes the camera list.
    lod.update(scene.manager);
    const bool counting = startCountingAllocations();
    for (auto _ : state) {
        lod.update(scene.manager);
        benchmark::ClobberMemory();
    }
    g_countAllocations = false;
    perFrame(state);
    if (counting) state.counters["heap_calls"] = double(g_allocations);
}
BENCHMARK(BM_AILodPass);

void BM_AILodPassBare(benchmark::State& state) {
    std::vector<Vec3> bots;
    std::vector<Vec3> cameras;
    for (int i = 0; i < c_bots; ++i) bots.push_back(botAt(i));
    for (int i = 0; i < c_players; ++i) cameras.push_back(playerAt(i));
    std::vector<BotLodLevel> levels(c_bots);
    const float full = 100.0f * 100.0f;
    const float medium = 200.0f * 200.0f;
    for (auto _ : state) {
        for (int b = 0; b < c_bots; ++b) {
            float nearest = std::numeric_limits<float>::infinity();
            for (const Vec3& camera : cameras) nearest = std::min(nearest, kesk::orn2::distanceSquared(camera, bots[b]));
            levels[b] = nearest <= full     ? kesk::vd::ai::BLLFull
                        : nearest <= medium ? kesk::vd::ai::BLLMedium
                                            : kesk::vd::ai::BLLLight;
        }
        benchmark::DoNotOptimize(levels.data());
        benchmark::ClobberMemory();
    }
    perFrame(state);
}
BENCHMARK(BM_AILodPassBare);

}  // namespace
}  // namespace ailodbench
