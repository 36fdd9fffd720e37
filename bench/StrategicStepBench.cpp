// The strategic AI's work for one side, against the bots' own.
// BM_StrategicStep: one whole strategic cycle of side 1 (units, map, object pass, strategy choice, temperatures,
// distribution) with 64 real bots spread over 50 areas with 4 vehicle groups, two strategies in the side's table;
// the first cycle searches every area's reach, and as no area changes hands later, the later ones search none.
// The object pass runs in one call, so its 50 areas share one snapshot of where the objects stand.
// "ordered_units" counts the units the distribution holds in areas (some: else it measured nothing). Interleaved with it in the same run, the bots' own decision pass: one decision step of each of the same 64 bots,
// each with 20 idle behaviours. "step_us" and "decisions_us" are their means, "step_of_decisions" their ratio
// (aim: within the strategic AI's share of the AI's frame, 0.15).
// BM_ChooseSpawnGroup: the spawn choice of a side once its tables have grown: 4 spawn groups of the side among 50
// areas (the object of most influence found by a walk over them), one draw per choice with its pending spawn.
// "choice_ns" is the time of one `chooseSpawnGroup`, "allocs_per_choice" the heap allocations of one (none: the
// candidate and group tables keep their room, and the pending counts exist once each group was chosen).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/BBIdle.h"
#include "AI/BBPIdle.h"
#include "AI/BotManager.h"
#include "AI/SAI.h"
#include "AI/Strategy.h"
#include "AllocationCount.h"
#include "DecisionBots.h"
#include "StrategicAreaGrid.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/NullAIEnvironment.h"
#include "support/RestoreGlobal.h"

namespace strategicstepbench {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

constexpr int c_areas = 50;
constexpr int c_groups = 4;

// The side's groups at the first four areas' centres; every other question answers nothing.
class GroupsEnvironment final : public testsupport::NullAIEnvironment {
public:
    void getSpawnGroupsOfSide(int32_t side, std::vector<int32_t>& out) override {
        out.clear();
        if (side == 1)
            for (int32_t g = 1; g <= c_groups; ++g) out.push_back(g);
    }
    bool canSideSpawnAt(int32_t side, int32_t group) override { return side == 1 && group >= 1 && group <= c_groups; }
    Vec3 getSpawnGroupPosition(int32_t group) override { return Vec3(float(group - 1) * 100.0f + 10.0f, 0, 10.0f); }
};

constexpr uint32_t c_bots = 64;
constexpr uint32_t c_behaviours = 20;

void BM_StrategicStep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    benchplayers::DecisionWorld made(c_bots, c_behaviours, true);
    for (uint32_t id = 0; id < c_behaviours; ++id)
        made.settings.setVehicleBehaviour(
            0, int32_t(id), new BBIdle(uint8_t(id), uint8_t(id / 5), new BBPIdle2d(int32_t(id)), nullptr, nullptr));
    // The sample level's tank.
    made.tank->m_battleStrength = {30, 30, 30, 0, 0, 0};
    made.tank->setStrategicStrength(0, 30);
    made.tank->setStrategicStrength(1, 30);
    strategicbench::AreaGrid grid(made.settings);
    std::vector<float> weights(c_behaviours, 1.0f);
    BotOrder order{weights.data(), 255};
    // Inside the areas, a bot or two in each.
    using Grid = strategicbench::AreaGrid;
    const auto bots = benchplayers::seatBots(made.world, c_bots, c_behaviours, order, [](uint32_t i) {
        const Vec2 at = Grid::centre(int(i) % (Grid::c_columns * Grid::c_rows));
        return Vec3(at.x - 20.0f, 0.0f, at.y - 20.0f);
    });
    // In play, so the side places them in areas rather than waiting for their spawns; the areas find them through
    // the bot manager when they gather units.
    vdtest::RestoreGlobal<IBotManager*> keepManager{botManager};
    vdtest::RestoreGlobal<IBotManagerModifier*> keepModifier{botManagerModifier};
    BotManager manager{made.clock};
    std::vector<BotMain*> deciding;
    for (auto& b : bots) {
        b->player->inPlay = true;
        deciding.push_back(b->bot.get());
        manager.enterBot(std::move(b->bot), true);
    }
    Strategy defend("Defend");
    defend.setNumberOfDefences(3);
    defend.setNumberOfAttacks(1);
    Strategy attack("Attack");
    attack.setNumberOfDefences(1);
    attack.setNumberOfAttacks(3);
    // The AI main object's own, where the areas find the side's AI when they gather units.
    made.settings.setNSides(2);
    made.world.main.createSAI();
    SAI& sai = *made.world.main.getSAI(1);
    sai.addStrategy(&defend);
    sai.addStrategy(&attack);
    for (BotMain* bot : deciding) sai.addBot(bot);
    // The AI clock's wall time stands still, so one call runs a whole cycle, to its end at the start phase; game
    // time passes the interval each time.
    const float interval = made.settings.getSAIUpdateFrequency() + 1.0f;
    auto cycle = [&] {
        made.clock.time += interval;
        sai.update(1.0f);
    };
    // As the round's first hand-over does: the first cycle searches every reach, the later ones none.
    for (AIStrategicArea* area : grid.all) area->markReachDirty(1);
    double budget = 1.0;
    for (int warmUp = 0; warmUp < 5; ++warmUp) {
        cycle();
        for (BotMain* bot : deciding) bot->makeDecision(&budget);
    }
    if (!sai.getUnit(int32_t(c_bots) - 1) || sai.getLastStrategicTime() != made.clock.time) {
        state.SkipWithError("the strategic AI has not taken the bots as its units");
        return;
    }
    double stepNs = 0.0, decisionsNs = 0.0;
    uint64_t rounds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        cycle();
        const auto middle = Clock::now();
        for (BotMain* bot : deciding) benchmark::DoNotOptimize(bot->makeDecision(&budget));
        const auto end = Clock::now();
        stepNs += std::chrono::duration<double, std::nano>(middle - start).count();
        decisionsNs += std::chrono::duration<double, std::nano>(end - middle).count();
        ++rounds;
    }
    if (sai.getPhase() != SAI::PStart || sai.getLastStrategicTime() != made.clock.time)
        state.SkipWithError("a cycle did not run whole");
    int ordered = 0;
    for (uint32_t i = 0; i < c_bots; ++i) ordered += sai.getUnitTarget(int32_t(i)) >= 0 ? 1 : 0;
    if (ordered == 0) state.SkipWithError("the distribution ordered no unit into an area");
    state.counters["ordered_units"] = ordered;
    const double n = double(rounds ? rounds : 1);
    state.counters["step_us"] = stepNs / n / 1000.0;
    state.counters["decisions_us"] = decisionsNs / n / 1000.0;
    state.counters["step_of_decisions"] = decisionsNs > 0.0 ? stepNs / decisionsNs : 0.0;
}
BENCHMARK(BM_StrategicStep);

void BM_ChooseSpawnGroup(benchmark::State& state) {
    const kesk::orn2::RandomGenerator keptRandom = kesk::orn2::globalRandom;
    IAIEnvironment* const keptEnvironment = aiEnvironment;
    AIStrategicObjectManager* const keptAreas = aiStrategicObjectManager;
    {
        AISettings settings;
        GroupsEnvironment environment;
        aiEnvironment = &environment;
        AIStrategicObjectManager areas;
        for (int i = 0; i < c_areas; ++i) {
            const float x = float(i) * 100.0f;
            areas.createArea("area" + std::to_string(i), Vec2(x, 0), Vec2(x + 10.0f, 10.0f), 1.0f + float(i % 7), "");
        }
        SAI sai(1, 32, 32, 0, 0, 4096, 4096);
        // Every group chosen once: its pending count exists from then on.
        for (int i = 0; i < 64; ++i) sai.chooseSpawnGroup();
        uint64_t choices = 0, allocations = 0;
        int64_t sink = 0;
        std::chrono::nanoseconds spent{0};
        for (auto _ : state) {
            const uint64_t before = processAllocationCount();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 100; ++i) sink += sai.chooseSpawnGroup();
            spent += std::chrono::steady_clock::now() - start;
            allocations += processAllocationCount() - before;
            choices += 100;
        }
        benchmark::DoNotOptimize(sink);
        state.counters["choice_ns"] = double(spent.count()) / double(choices ? choices : 1);
        state.counters["allocs_per_choice"] = double(allocations) / double(choices ? choices : 1);
        if (allocations != 0) state.SkipWithError("the spawn choice allocates once its tables have grown");
    }
    aiEnvironment = keptEnvironment;
    aiStrategicObjectManager = keptAreas;
    kesk::orn2::globalRandom = keptRandom;
}
BENCHMARK(BM_ChooseSpawnGroup);

}  // namespace
}  // namespace strategicstepbench
