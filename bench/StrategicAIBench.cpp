// A side's strategic AI with 64 units. BM_SAIWaitingStep is the call of every frame between two strategic steps:
// the machine waits in its interval phase, so a call costs the units' timer loop and one comparison; it should
// stay within twice BM_SAIWaitingBareTimers, the same loop over 64 plain timers, in the same run.
// BM_SAIStrategicCycle runs a whole strategic cycle every call (the interval passed each time) within slices of
// 0.1 to 5 ms: "worst_of_budget" is the longest call over 0.95 × the slice, which may pass 1 by at most the one
// phase that spent it (and whatever preempted the process), "p999_of_budget" the 99.9th percentile's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "AI/AISettings.h"
#include "AI/IAITimer.h"
#include "AI/SAI.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace strategicaibench {
namespace {

using namespace kesk::vd::ai;

constexpr int c_units = 64;

// The real wall clock, and game time the benchmark moves.
class BenchClock final : public IAITimer {
public:
    float getTime() const override { return time; }
    float getFrameTime() const override { return 0.016f; }
    double getWallClock() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    float time = 0.0f;
};

struct Side {
    Side() {
        settings.setMaxNBots(c_units);
        sai = createSAI(1, 32, 32, 0, 0, 4096, 4096);
        for (int i = 0; i < c_units; ++i) {
            bots.push_back(std::make_unique<testsupport::FakeBot>(fake, uint32_t(i)));
            sai->addBot(bots.back().get());
        }
        // The first cycle registers the units; the next call refreshes them and waits.
        sai->update(1.0f);
        sai->update(1.0f);
    }
    BenchClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    AISettings settings;
    testsupport::FakeAIClock fake;
    std::vector<std::unique_ptr<testsupport::FakeBot>> bots;
    std::unique_ptr<SAI> sai;
};

void BM_SAIWaitingStep(benchmark::State& state) {
    Side side;
    if (side.sai->getPhase() != SAI::PStrategic || !side.sai->getUnit(c_units - 1)) {
        state.SkipWithError("the strategic AI is not waiting with its units");
        return;
    }
    for (auto _ : state) side.sai->update(0.001f);
    benchmark::DoNotOptimize(side.sai->getUnit(0)->timer);
    state.SetItemsProcessed(state.iterations() * c_units);
}
BENCHMARK(BM_SAIWaitingStep);

void BM_SAIWaitingBareTimers(benchmark::State& state) {
    std::vector<std::unique_ptr<float>> timers;
    for (int i = 0; i < c_units; ++i) timers.push_back(std::make_unique<float>(0.0f));
    volatile float step = 0.016f;
    for (auto _ : state) {
        const float add = step;
        for (auto& timer : timers)
            if (timer) *timer += add;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(*timers.front());
    state.SetItemsProcessed(state.iterations() * c_units);
}
BENCHMARK(BM_SAIWaitingBareTimers);

void BM_SAIStrategicCycle(benchmark::State& state) {
    Side side;
    const float slice = float(state.range(0)) * 1e-4f;
    std::vector<double> calls;
    calls.reserve(state.max_iterations);
    for (auto _ : state) {
        side.clock.time += 36.0f;
        const double start = side.clock.getWallClock();
        side.sai->update(slice);
        calls.push_back(side.clock.getWallClock() - start);
    }
    if (calls.empty()) return;
    std::sort(calls.begin(), calls.end());
    const double budget = 0.95 * double(slice);
    // The worst call holds whatever preempted the process too; the 99.9th percentile is the machine's own.
    state.counters["worst_of_budget"] = calls.back() / budget;
    state.counters["p999_of_budget"] = calls[calls.size() * 999 / 1000] / budget;
}
// Slices of 0.1, 0.5, 1 and 5 ms.
BENCHMARK(BM_SAIStrategicCycle)->Arg(1)->Arg(5)->Arg(10)->Arg(50)->Iterations(100000);

}  // namespace
}  // namespace strategicaibench
