// The aim solver's cost per solve, over a spread of targets (20 to 200 away, still or walking sideways at up to 6
// a second, a little above or below the muzzle) at the sample rifle's ballistics (100 a second under gravity,
// precision 0.5 as the aim statements use), against a bare loop of as many `projectilePosition` evaluations as the
// solves ran iterations, the two timed in alternating batches of one run. "solve_ns" is the time per solve,
// "ratio" the solves' time over the bare loop's, "allocs_per_solve" the heap allocations of a solve, and
// "iters_N" how many solves took N iterations ("iters_more" for 20 or more): a normal solve takes a handful of
// steps and six halvings.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/Aimer.h"
#include "AllocationCount.h"

namespace aimerbench {
namespace {

using kesk::orn2::Vec3;
using kesk::vd::ai::Aimer;

struct Target {
    Vec3 position;
    Vec3 velocity;
};

std::vector<Target> spread() {
    std::vector<Target> targets;
    for (float range = 20.0f; range <= 200.0f; range += 20.0f)
        for (float speed : {0.0f, 1.5f, 3.0f, 6.0f})
            for (float height : {-2.0f, 0.0f, 3.0f}) targets.push_back({Vec3(0, height, range), Vec3(speed, 0, 0)});
    return targets;
}

void BM_AimerComputeAim(benchmark::State& state) {
    const std::vector<Target> targets = spread();
    Aimer aimer;
    aimer.projectileSpeed = 100.0f;
    aimer.gravity = -9.81f;
    std::array<uint64_t, 21> histogram{};
    volatile float sink = 0.0f;
    double solveSeconds = 0.0, bareSeconds = 0.0;
    uint64_t solves = 0, allocations = 0, failures = 0;
    float time = 0.0f;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        uint64_t iterations = 0;
        const uint64_t before = processAllocationCount();
        const Clock::time_point a = Clock::now();
        for (const Target& target : targets) {
            time += 0.01f;
            aimer.update(target.position, target.velocity, time);
            Vec3 dir, at;
            float hit = 0.0f;
            if (!aimer.computeAim(time, 0.5f, false, dir, at, &hit)) ++failures;
            sink = sink + dir.y + hit;
            iterations += aimer.getLastIterations();
            ++histogram[std::min<uint32_t>(aimer.getLastIterations(), 20)];
        }
        const Clock::time_point b = Clock::now();
        allocations += processAllocationCount() - before;
        const Vec3 along(0.0f, 0.05f, 0.9987f);
        for (uint64_t i = 0; i < iterations; ++i) {
            Vec3 out;
            aimer.projectilePosition(out, along, 0.001f * float(i & 1023));
            sink = sink + out.y;
        }
        const Clock::time_point c = Clock::now();
        solveSeconds += std::chrono::duration<double>(b - a).count();
        bareSeconds += std::chrono::duration<double>(c - b).count();
        solves += targets.size();
    }
    state.counters["solve_ns"] = solveSeconds / double(solves) * 1e9;
    state.counters["ratio"] = solveSeconds / bareSeconds;
    state.counters["allocs_per_solve"] = double(allocations) / double(solves);
    for (size_t n = 0; n < histogram.size(); ++n)
        if (histogram[n] != 0)
            state.counters[n == 20 ? std::string("iters_more") : "iters_" + std::to_string(n)] = double(histogram[n]);
    if (failures > 0) state.SkipWithError("a target within the rifle's reach had no solution");
    if (allocations > 0) state.SkipWithError("a solve allocated");
}
BENCHMARK(BM_AimerComputeAim);

}  // namespace
}  // namespace aimerbench
