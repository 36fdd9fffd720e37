#include <benchmark/benchmark.h>

#include <string>

#include "Engine/Core/Profiler.h"

namespace profilerbench {
namespace {

using namespace kesk::orn2;

uint64_t g_tick = 1;
uint64_t countingClock() { return ++g_tick; }

// One start/stop pair of a timer whose id the caller holds, inside a running frame, on the wall clock.
void BM_ProfilerStartStopPair(benchmark::State& state) {
    Profiler p(false);
    p.enable(true);
    p.startGlobalTimer();
    uint32_t id = c_profilerNoTimer;
    for (auto _ : state) {
        p.startTimer(id, "work");
        p.stopTimer(id);
    }
    p.stopGlobalTimer();
    benchmark::DoNotOptimize(p.root().children[1]->accumulatedTime);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfilerStartStopPair);

// The same pair with a clock that costs nothing: the profiler's own bookkeeping.
void BM_ProfilerStartStopPairBookkeeping(benchmark::State& state) {
    Profiler p(false);
    p.setClock(countingClock);
    p.enable(true);
    p.startGlobalTimer();
    uint32_t id = c_profilerNoTimer;
    for (auto _ : state) {
        p.startTimer(id, "work");
        p.stopTimer(id);
    }
    p.stopGlobalTimer();
    benchmark::DoNotOptimize(p.root().children[1]->accumulatedTime);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfilerStartStopPairBookkeeping);

// A pair that looks its timer up by name each time (as the console does), among state.range(0) named timers.
void BM_ProfilerStartStopPairByName(benchmark::State& state) {
    Profiler p(false);
    p.setClock(countingClock);
    const int timers = static_cast<int>(state.range(0));
    for (int i = 1; i < timers; ++i) {
        uint32_t id = c_profilerNoTimer;
        p.startTimer(id, ("timer" + std::to_string(i)).c_str());
        p.stopTimer(id);
    }
    const std::string last = "timer" + std::to_string(timers - 1);
    for (auto _ : state) {
        uint32_t id = c_profilerNoTimer;
        p.startTimer(id, last.c_str());
        p.stopTimer(id);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfilerStartStopPairByName)->Arg(2)->Arg(64)->Arg(255);

}  // namespace
}  // namespace profilerbench
