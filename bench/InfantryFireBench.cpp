// A soldier's fire decision that keeps its plan. BM_InfantryFireKept: `generatePlan` of a bot firing at a crate
// 30 m off in the open, whose choice needs no rebuild, interleaved in batches with the bare look-ups the decision
// starts with (the bot's cells, its information and plug-ins, its player, the target's information, physical
// plug-in and memory entry) in the same run: "kept_ns" and "bare_ns" per call, their "ratio", and "heap_calls" per
// kept decision (-1 where the build cannot count them; the ignore list is the builder's own, kept warm).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "MallocCount.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "RiflemanScene.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/SoldierControls.h"

namespace infantryfirebench {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

// What the decision looks up before it weighs anything; null when a look-up fails.
const void* bareLookUps(BBPFireInfantery& builder, testsupport::PlanBot& bot, uint32_t target) {
    if (!builder.getChoice(&bot) || !builder.getModeState(&bot)) return nullptr;
    Information* own = aiHandleTable->resolve(bot.getAIHandle());
    if (!own || !own->getArmament() || !own->getPhysical() || !own->getPlugIn(InformationPlugInType::ControlInfo) ||
        !bot.getPlayerRef())
        return nullptr;
    Information* seen = aiHandleTable->resolve(target);
    if (!seen || !seen->getPhysical()) return nullptr;
    return bot.getMemoryEntry(target);
}

void BM_InfantryFireKept(benchmark::State& state) {
    constexpr int c_batch = 64;
    using Clock = std::chrono::steady_clock;
    benchfire::RiflemanScene scene("rifleman", 4.0f, false);
    testsupport::PlanBot& bot = scene.bot;
    const uint32_t target = scene.target;

    BBPFireInfantery builder(0);
    builder.setTarget(&bot, target, 0, false, false);
    BAPStatement* kept = builder.generatePlan(&bot);
    if (!kept) {
        state.SkipWithError("no plan was built");
        return;
    }
    bot.plan = kept;
    bot.running = true;
    if (builder.generatePlan(&bot) != kept) {
        state.SkipWithError("the second decision did not keep the plan");
        return;
    }

    double keep = 0.0, bare = 0.0;
    uint64_t calls = 0, heapCalls = 0;
    bool counted = true, same = true, found = true;
    for (auto _ : state) {
        const bool counting = startCountingAllocations();
        counted = counted && counting;
        const auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) {
            BAPStatement* handed = builder.generatePlan(&bot);
            same = same && handed == kept;
            benchmark::DoNotOptimize(handed);
        }
        const auto middle = Clock::now();
        g_countAllocations = false;
        if (counting) heapCalls += g_allocations;
        for (int i = 0; i < c_batch; ++i) {
            const void* entry = bareLookUps(builder, bot, target);
            found = found && entry;
            benchmark::DoNotOptimize(entry);
        }
        const auto end = Clock::now();
        keep += std::chrono::duration<double, std::nano>(middle - start).count();
        bare += std::chrono::duration<double, std::nano>(end - middle).count();
        calls += c_batch;
    }
    if (!same) state.SkipWithError("the kept plan was not handed back");
    if (!found) state.SkipWithError("a bare look-up failed");
    state.counters["kept_ns"] = keep / double(calls);
    state.counters["bare_ns"] = bare / double(calls);
    state.counters["ratio"] = bare > 0.0 ? keep / bare : 0.0;
    state.counters["heap_calls"] = counted ? double(heapCalls) / double(calls) : -1.0;
}
BENCHMARK(BM_InfantryFireKept)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace infantryfirebench
