// One statement step of a bot's plan: through the plan interpreter of its vehicle type (debugger off), and by
// calling the same control entry directly, so the interpreter's own share shows as the difference. The statement
// is a trigger waiting for its start condition, so every step does the same work. "allocs_per_step" counts the
// heap allocations of the steps (none).
// A whole plan stepped once a frame: a serial combiner of parallel combiners of triggers, 50 statements, whose
// triggers press and release so the serial moves through its parallels and starts again. "per_statement" is the
// time of one statement step, for comparison with the single step above.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AllocationCount.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "support/PlanBot.h"

namespace planinterpreterbench {
namespace {

using namespace kesk::vd::ai;

template <typename Step>
void measure(benchmark::State& state, Step step) {
    testsupport::PlanBot bot;
    BAPATrigger trigger(14, new BAPConFalse, new BAPConFalse, 0x4000, 0, -1);
    bool ok = true;
    bool finished = false;
    const uint64_t before = processAllocationCount();
    uint64_t steps = 0;
    for (auto _ : state) {
        ok = true;
        finished = false;
        benchmark::DoNotOptimize(step(trigger, bot, ok, finished));
        benchmark::DoNotOptimize(ok);
        ++steps;
    }
    state.counters["allocs_per_step"] = double(processAllocationCount() - before) / double(steps ? steps : 1);
}

void BM_PlanStepThroughTheInterpreter(benchmark::State& state) {
    EntryTrigger entry;
    BAPInterpreter interpreter;
    interpreter.addEntry(&entry);
    measure(state, [&](BAPStatement& statement, Bot& bot, bool& ok, bool& finished) {
        return interpreter.execute(&statement, &bot, &ok, &finished);
    });
}
BENCHMARK(BM_PlanStepThroughTheInterpreter);

void BM_PlanStepCallingTheEntry(benchmark::State& state) {
    EntryTrigger entry;
    BAPEntry* direct = &entry;
    benchmark::DoNotOptimize(direct);
    measure(state, [&](BAPStatement& statement, Bot& bot, bool& ok, bool& finished) {
        return direct->execute(&statement, &bot, &ok, &finished);
    });
}
BENCHMARK(BM_PlanStepCallingTheEntry);

void BM_PlanTreeStepPerFrame(benchmark::State& state) {
    constexpr uint32_t c_parallels = 7;
    constexpr uint32_t c_triggersEach = 6;
    EntryTrigger entry;
    BAPInterpreter interpreter;
    interpreter.addEntry(&entry);
    interpreter.activateDefault(BAPSTSerial, 0);
    interpreter.activateDefault(BAPSTParallel, 0);
    testsupport::PlanBot bot;
    bot.interpreter = &interpreter;
    BAPCombinerSerial root(-1);
    for (uint32_t p = 0; p < c_parallels; ++p) {
        auto* parallel = new BAPCombinerParallel(-1);
        for (uint32_t t = 0; t < c_triggersEach; ++t) {
            const uint32_t input = 14 + t;
            parallel->addStatement(new BAPATrigger(input, new BAPConTrue, new BAPConFalse,
                                                   uint32_t(resourceBit(input)), 0, -1));
        }
        root.addStatement(parallel);
    }
    // The root, the running parallel and its triggers.
    constexpr uint32_t c_stepsPerFrame = 1 + 1 + c_triggersEach;
    const uint64_t before = processAllocationCount();
    uint64_t frames = 0;
    for (auto _ : state) {
        bool ok = true;
        bool finished = false;
        benchmark::DoNotOptimize(interpreter.execute(&root, &bot, &ok, &finished));
        benchmark::DoNotOptimize(ok);
        ++frames;
    }
    state.counters["allocs_per_frame"] = double(processAllocationCount() - before) / double(frames ? frames : 1);
    state.counters["per_statement"] = benchmark::Counter(double(frames * c_stepsPerFrame),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlanTreeStepPerFrame);

}  // namespace
}  // namespace planinterpreterbench
