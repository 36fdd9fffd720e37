// The bot manager's frame with fake bots, each controlling a moving object of its own through a player of its own
// (so the object map and the path queue are rebuilt every frame), on the AI's view of a small world.
// BM_BotManagerActPassShare: 64 bots whose act step costs 0.5 ms on the AI clock (the fake clock each step
// moves), against the bots' budget of one 30 Hz tick (1/30 × 0.2 × 0.95 s); "act_share_s" is the action pass's
// 0.4 of it, "act_span_s" the clock time the pass took, "overrun_steps" how many steps past its share it ran
// (at most one: the pass stops at the first bot after its end time).
// BM_BotManagerOwnCost: bots whose steps cost nothing, so every pass serves every bot it may; "per_bot_frame" is
// the manager's own time per bot and frame at 64, 128 and 256 bots. The noise pass walks the game's players
// against the listening bots and is bounded by its own share; no players are listed here.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/BotManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/World/Player.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "SeatedPlayer.h"

namespace botmanagerbench {
namespace {

using kesk::orn2::RefPtr;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using kesk::vd::ai::AIObjectPlugInType;
using kesk::vd::ai::BotManager;
using testsupport::FakeBot;

constexpr double c_tickBudget = 1.0 / 30.0 * 0.2 * 0.95;

using benchplayers::SeatedPlayer;

// The world, the clock, the players and the manager with its bots, the levels of detail mixed 2 : 1 : 1.
struct Scene {
    explicit Scene(int bots, double actCost) {
        world.kind("walker", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
        for (int i = 0; i < bots; ++i) {
            players.push_back(RefPtr<SeatedPlayer>::adopt(new SeatedPlayer()));
            SeatedPlayer& player = *players.back();
            player.setId(i);
            player.vehicle = world.place("walker", Vec3(float(i), 0.0f, 0.0f), 1 + i % 2);
            auto bot = std::make_unique<FakeBot>(clock, uint32_t(i), &player);
            bot->side = uint32_t(1 + i % 2);
            bot->handle = testsupport::AIWorld::ai(player.vehicle)->getInformationHandle(int32_t(bot->side));
            bot->lod = i % 4 == 3 ? kesk::vd::ai::BLLLight : i % 4 == 2 ? kesk::vd::ai::BLLMedium
                                                                          : kesk::vd::ai::BLLFull;
            bot->planned = i % 2 == 0;
            bot->actCost = actCost;
            manager.enterBot(std::move(bot), true);
        }
    }

    testsupport::AIWorld world;
    testsupport::FakeAIClock clock;
    std::vector<RefPtr<SeatedPlayer>> players;
    BotManager manager{clock};
};

void BM_BotManagerActPassShare(benchmark::State& state) {
    constexpr double cost = 0.0005;
    Scene scene(64, cost);
    double worst = 0.0;
    for (auto _ : state) {
        const double start = scene.clock.wallClock;
        scene.manager.action(c_tickBudget);
        worst = std::max(worst, scene.clock.wallClock - start);
    }
    const double share = BotManager::c_actionShare * c_tickBudget;
    state.counters["act_share_s"] = share;
    state.counters["act_span_s"] = worst;
    state.counters["overrun_steps"] = (worst - share) / cost;
    if (worst > share + cost) state.SkipWithError("the action pass ran past its share by more than one step");
}
BENCHMARK(BM_BotManagerActPassShare);

void BM_BotManagerOwnCost(benchmark::State& state) {
    const int bots = int(state.range(0));
    Scene scene(bots, 0.0);
    for (auto _ : state) scene.manager.action(c_tickBudget);
    state.counters["per_bot_frame"] = benchmark::Counter(double(state.iterations()) * bots,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BotManagerOwnCost)->Arg(64)->Arg(128)->Arg(256);

}  // namespace
}  // namespace botmanagerbench
