// Behaviours and their plans at run time. BM_BehaviourDecisionStep: one decision step of each of 32 bots, each with
// 20 idle behaviours of its tank's vehicle kind and the idle loop running, on the AI's view of a small world;
// "heap_calls_per_step" counts the heap calls of a step once every bot has its plan (none).
// BM_GetOutDecisionStep: the same step of 32 tank bots with the idle behaviour alone (argument 0) and beside it the
// bail-out, landing-craft and teleport change behaviours (argument 1), to compare in one run. BM_IdleBuild: the
// ground idle loop built by its builder from warm pools, interleaved in batches with the same three statements
// made with the plain heap per statement; "pooled_ns" and "heap_ns" per tree, their "ratio", and "heap_calls"
// of the pooled builds (none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "MallocCount.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBBailOut.h"
#include "AI/BBChangeLandingCraft.h"
#include "AI/BBChangeTeleport.h"
#include "AI/BBIdle.h"
#include "AI/BBPBailOut.h"
#include "AI/BBPChangeLandingCraft.h"
#include "AI/BBPChangeTeleport.h"
#include "AI/BBPIdle.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotMain.h"
#include "AI/IAITimer.h"
#include "Engine/World/Player.h"
#include "support/AIWorld.h"
#include "support/FakeBot.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "DecisionBots.h"

namespace behaviourstepbench {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using namespace kesk::vd::ai;

constexpr uint32_t c_bots = 32;
constexpr uint32_t c_behaviours = 20;

using benchplayers::SeatedBot;

// One decision step of every bot, over the behaviours the settings give the tank's kind.
void runDecisionSteps(benchmark::State& state, testsupport::AIWorld& world, uint32_t behaviours) {
    std::vector<float> weights(behaviours, 1.0f);
    BotOrder order{weights.data(), 255};
    const auto bots = benchplayers::seatBots(world, c_bots, c_behaviours, order,
                                             [](uint32_t i) { return Vec3(float(i) * 10.0f, 0.0f, 0.0f); });
    double budget = 1.0;
    for (int warmUp = 0; warmUp < 5; ++warmUp)
        for (auto& b : bots) b->bot->makeDecision(&budget);

    uint64_t steps = 0;
    const bool counting = startCountingAllocations();
    for (auto _ : state) {
        for (auto& b : bots) benchmark::DoNotOptimize(b->bot->makeDecision(&budget));
        ++steps;
    }
    g_countAllocations = false;
    for (auto& b : bots)
        if (!b->bot->hasPlan()) state.SkipWithError("a bot has no idle plan");
    if (counting) state.counters["heap_calls_per_step"] = double(g_allocations) / double(steps);
    state.SetItemsProcessed(int64_t(steps) * c_bots);
}

using DecisionWorld = benchplayers::DecisionWorld;

void BM_GetOutDecisionStep(benchmark::State& state) {
    const uint32_t behaviours = state.range(0) ? 4 : 1;
    DecisionWorld made(c_bots, behaviours);
    AISettings& settings = made.settings;
    settings.setVehicleBehaviour(0, 0, new BBIdle(0, 0, new BBPIdle2d(0), nullptr, nullptr));
    if (state.range(0)) {
        settings.setVehicleBehaviour(0, 1, new BBBailOut(1, 0, new BBPBailOut(1), nullptr, nullptr));
        settings.setVehicleBehaviour(0, 2,
                                     new BBChangeLandingCraft(2, 0, new BBPChangeLandingCraft(2), nullptr, nullptr));
        settings.setVehicleBehaviour(0, 3, new BBChangeTeleport(3, 0, new BBPChangeTeleport(3), nullptr, nullptr));
    }
    runDecisionSteps(state, made.world, behaviours);
}
BENCHMARK(BM_GetOutDecisionStep)->Arg(0)->Arg(1);

void BM_BehaviourDecisionStep(benchmark::State& state) {
    DecisionWorld made(c_bots, c_behaviours);
    for (uint32_t id = 0; id < c_behaviours; ++id)
        made.settings.setVehicleBehaviour(
            0, int32_t(id), new BBIdle(uint8_t(id), uint8_t(id / 5), new BBPIdle2d(int32_t(id)), nullptr, nullptr));
    runDecisionSteps(state, made.world, c_behaviours);
}
BENCHMARK(BM_BehaviourDecisionStep);

// The same three statements as the idle loop, each from the plain heap, made and destroyed.
void heapTree() {
    void* loopBlock = ::operator new(sizeof(BAPFlowCWhile));
    void* resetBlock = ::operator new(sizeof(BAPAResetControls));
    void* conditionBlock = ::operator new(sizeof(BAPConTrue));
    auto* reset = ::new (resetBlock) BAPAResetControls(true, true, true, 0);
    auto* condition = ::new (conditionBlock) BAPConTrue;
    // Without its parts: its destructor would hand them to their pools.
    auto* loop = ::new (loopBlock) BAPFlowCWhile(nullptr, nullptr, 0);
    benchmark::DoNotOptimize(reset);
    benchmark::DoNotOptimize(condition);
    benchmark::DoNotOptimize(loop);
    loop->~BAPFlowCWhile();
    condition->~BAPConTrue();
    reset->~BAPAResetControls();
    ::operator delete(loopBlock);
    ::operator delete(conditionBlock);
    ::operator delete(resetBlock);
}

void BM_IdleBuild(benchmark::State& state) {
    constexpr int c_batch = 256;
    using Clock = std::chrono::steady_clock;
    AISettings settings;
    settings.setMaxNBots(1);
    BBPIdle2d builder(0);
    testsupport::PlanBot bot;
    builder.requestPlan(&bot);
    // Warm: the pools hold their blocks.
    for (int i = 0; i < c_batch; ++i) bot.plan = builder.generatePlan(&bot);
    double pooled = 0.0;
    double heap = 0.0;
    uint64_t trees = 0;
    uint64_t pooledCalls = 0;
    for (auto _ : state) {
        const bool counting = startCountingAllocations();
        const auto start = Clock::now();
        // Not running: each call deletes the bot's tree and builds the next.
        for (int i = 0; i < c_batch; ++i) bot.plan = builder.generatePlan(&bot);
        const auto middle = Clock::now();
        g_countAllocations = false;
        if (counting) pooledCalls += g_allocations;
        for (int i = 0; i < c_batch; ++i) heapTree();
        const auto end = Clock::now();
        pooled += std::chrono::duration<double, std::nano>(middle - start).count();
        heap += std::chrono::duration<double, std::nano>(end - middle).count();
        trees += c_batch;
    }
    state.counters["pooled_ns"] = pooled / double(trees);
    state.counters["heap_ns"] = heap / double(trees);
    state.counters["ratio"] = heap > 0.0 ? pooled / heap : 0.0;
    state.counters["heap_calls"] = double(pooledCalls);
}
BENCHMARK(BM_IdleBuild);

}  // namespace
}  // namespace behaviourstepbench
