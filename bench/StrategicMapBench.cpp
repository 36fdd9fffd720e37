// The strategic map's smoothing: BM_SmoothGrid smooths a 64 × 64 layer as the map's update does, with a deadline
// far off; BM_BoxBlurBare is a plain three-by-three box blur of the same grid in the same run, with no deadline
// or resume point: "per_pass" of the first should stay within 1.5 times the second's. BM_SmoothGridStoppedByRows
// stops a pass of a 1024 × 1024 layer at a deadline 2 ms away, again and again: "worst_overrun_us" (how long past
// the deadline a call returned, at worst) should stay within "row_us" (one row's smoothing) plus the clock's tick.
#include <benchmark/benchmark.h>

#include <sys/time.h>

#include <algorithm>
#include <cstdint>

#include "AI/SAIMap.h"

namespace strategicmapbench {
namespace {

using kesk::vd::ai::SAIMapGrid;
using kesk::vd::ai::smoothGrid;

SAIMapGrid<float> numbered(int32_t size) {
    SAIMapGrid<float> g(size, size);
    for (int32_t i = 0; i < g.cells(); ++i) g.data[static_cast<size_t>(i)] = static_cast<float>((i * 7) % 11);
    return g;
}

void perPass(benchmark::State& state) {
    state.counters["per_pass"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SmoothGrid(benchmark::State& state) {
    const SAIMapGrid<float> source = numbered(64);
    SAIMapGrid<float> target(64, 64);
    for (auto _ : state) {
        int32_t row = 0;
        benchmark::DoNotOptimize(smoothGrid(source, target, UINT64_MAX, row));
        benchmark::ClobberMemory();
    }
    perPass(state);
}
BENCHMARK(BM_SmoothGrid);

void BM_BoxBlurBare(benchmark::State& state) {
    const SAIMapGrid<float> source = numbered(64);
    SAIMapGrid<float> target(64, 64);
    const int32_t n = 64;
    const float* s = source.data.data();
    float* t = target.data.data();
    for (auto _ : state) {
        for (int32_t r = 0; r < n; ++r) {
            for (int32_t c = 0; c < n; ++c) {
                float sum = 0.0f;
                int32_t cells = 0;
                for (int32_t dc = std::max(c - 1, 0); dc <= std::min(c + 1, n - 1); ++dc)
                    for (int32_t dr = std::max(r - 1, 0); dr <= std::min(r + 1, n - 1); ++dr, ++cells)
                        sum += s[dr * n + dc];
                t[r * n + c] = sum / static_cast<float>(cells);
            }
        }
        benchmark::ClobberMemory();
    }
    perPass(state);
}
BENCHMARK(BM_BoxBlurBare);

uint64_t wallClockUs() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_usec);
}

void BM_SmoothGridStoppedByRows(benchmark::State& state) {
    constexpr int32_t c_size = 1024;
    const SAIMapGrid<float> source = numbered(c_size);
    SAIMapGrid<float> target(c_size, c_size);
    uint64_t worst = 0;
    uint64_t rows = 0, rowTime = 0;
    for (auto _ : state) {
        const uint64_t deadlineMs = kesk::vd::ai::wallClockMs() + 2;
        int32_t row = 0;
        const uint64_t start = wallClockUs();
        const bool done = smoothGrid(source, target, deadlineMs, row);
        const uint64_t end = wallClockUs();
        if (done || row <= 1) continue;
        worst = std::max(worst, end > deadlineMs * 1000u ? end - deadlineMs * 1000u : 0u);
        rows += static_cast<uint64_t>(row - 1);
        rowTime += end - start;
    }
    state.counters["worst_overrun_us"] = double(worst);
    state.counters["row_us"] = rows ? double(rowTime) / double(rows) : 0.0;
}
BENCHMARK(BM_SmoothGridStoppedByRows)->Iterations(200);

}  // namespace
}  // namespace strategicmapbench
