// One statement step of a bot's plan: through the plan interpreter of its vehicle type (debugger off), and by
// calling the same control entry directly, so the interpreter's own share shows as the difference. The statement
// is a trigger waiting for its start condition, so every step does the same work. "allocs_per_step" counts the
// heap allocations of the steps (none).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "AllocationCount.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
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

}  // namespace
}  // namespace planinterpreterbench
