// The strategic map's smoothing: BM_SmoothGrid smooths a 64 × 64 layer as the map's update does, with a deadline
// far off; BM_BoxBlurBare is a plain three-by-three box blur of the same grid in the same run, with no deadline
// or resume point: "per_pass" of the first should stay within 1.5 times the second's. BM_SmoothGridStoppedByRows
// stops a pass of a 1024 × 1024 layer at a deadline 2 ms away, again and again: "worst_overrun_us" (how long past
// the deadline a call returned, at worst) should stay within "row_us" (one row's smoothing) plus the clock's tick.
//
// The map's update over 5,000 informations of both sides and neutral ones (units with their strengths, depots,
// targets) spread over the sample AI level's 1,024 × 1,024: BM_StrategicMapCycle/N runs one whole cycle of an
// N × N map in one call, with "allocations_per_cycle" (the two count arrays are all a cycle should allocate);
// BM_StrategicMapBareSum, in the same run, resolves each information and adds its six strengths into a flat array
// of 64 × 64 cells, nothing else: a cycle of the 64 × 64 map should stay within 4 times it. BM_StrategicMapDeadline/B
// cuts cycles of the 64 × 64 map into calls of a budget of B microseconds and reports how far past its deadline
// (whole milliseconds of the AI's wall clock, a budget under one taken as one) a call returned: "max_overrun_us" and
// "p99_overrun_us" should stay within "step_us", the longest single step (a row, an information, an edge pass or a
// phase that cannot stop) measured apart.
#include <benchmark/benchmark.h>

#include <sys/time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAIInformationGrid.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/VDEnvironment.h"
#include "AllocationCount.h"
#include "support/AIWorld.h"
#include "support/RestoreGlobal.h"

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

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

constexpr int c_informations = 5000;
constexpr float c_worldSize = 1024.0f;

// 5,000 informations over the level: a third tanks, a third soldiers, the rest depots and targets, of sides 0, 1
// and 2 in turn.
struct KnownWorld {
    KnownWorld() {
        settings.setNSides(2);
        settings.setWorldMapSize(1024, 1024);
        AITemplate& tank = world.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                               AIObjectPlugInType::Unit});
        tank.addType(ITGround);
        static_cast<AITemplateUnit&>(*tank.getPlugIn(AIObjectPlugInType::Unit)).m_battleStrength = {1, 2, 6, 0, 0, 3};
        AITemplate& soldier = world.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile,
                                                     AIObjectPlugInType::Unit});
        soldier.addType(ITSoldier);
        soldier.addType(ITGround);
        static_cast<AITemplateUnit&>(*soldier.getPlugIn(AIObjectPlugInType::Unit)).m_battleStrength = {2, 1, 0, 0, 0, 0};
        world.kind("depot", {AIObjectPlugInType::Physical}).addType(ITAmmunition);
        world.kind("target", {AIObjectPlugInType::Physical}).addType(ITTargetTemperature);
        const char* kinds[] = {"tank", "soldier", "tank", "soldier", "depot", "target"};
        std::mt19937 random(5000);
        std::uniform_real_distribution<float> along(0.0f, c_worldSize);
        for (int i = 0; i < c_informations; ++i)
            world.place(kinds[i % 6], Vec3(along(random), 12.0f, along(random)), i % 3);
        world.world.objects->updateCullers();
        for (const bool units : {true, false}) {
            vdEnvironment->getInformationGrid(0, units)->collect(handles, nullptr, nullptr);
            vdEnvironment->getInformationGrid(1, units)->collect(handles, nullptr, nullptr);
        }
    }

    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    testsupport::AIWorld world;
    std::vector<uint32_t> handles;
};

void BM_StrategicMapCycle(benchmark::State& state) {
    KnownWorld known;
    const int32_t n = static_cast<int32_t>(state.range(0));
    SAI sai(1, 1, 1, 0, 0, c_worldSize, c_worldSize);
    SAIMap map(1, n, n, 0.0f, 0.0f, c_worldSize, c_worldSize, nullptr);
    // A first cycle sizes the handle list.
    map.update(sai, 1000.0f);
    const uint64_t before = processAllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(map.update(sai, 1000.0f));
    state.counters["allocations_per_cycle"] =
        double(processAllocationCount() - before) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["informations"] = double(known.handles.size());
    perPass(state);
}
BENCHMARK(BM_StrategicMapCycle)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_StrategicMapBareSum(benchmark::State& state) {
    KnownWorld known;
    std::vector<float> cells(64 * 64 * 6);
    for (auto _ : state) {
        std::fill(cells.begin(), cells.end(), 0.0f);
        for (const uint32_t handle : known.handles) {
            Information* information = aiHandleTable->resolve(handle);
            if (!information) continue;
            const Vec3 at = information->getPosition();
            const int32_t c = std::clamp(int32_t(at.x / c_worldSize * 64.0f), 0, 63);
            const int32_t r = std::clamp(int32_t(at.z / c_worldSize * 64.0f), 0, 63);
            if (IPIUnit* unit = information->getUnit())
                for (int32_t k = 0; k < 6; ++k) cells[size_t((r * 64 + c) * 6 + k)] += unit->getCombatStrength(k);
        }
        benchmark::ClobberMemory();
    }
    perPass(state);
}
BENCHMARK(BM_StrategicMapBareSum)->Unit(benchmark::kMillisecond);

double aiMicroseconds() { return aiTimer->getWallClock() * 1e6; }

// The side's own grids are collected with a purge test of each entry's certainty, as the update's security test.
class Unsure final : public IAIInformationGridPredicate {
public:
    bool accept(Information& information) override { return information.getCertainty() < 0.1f; }
};

void BM_StrategicMapDeadline(benchmark::State& state) {
    KnownWorld known;
    const float budget = float(state.range(0)) * 1e-6f;
    SAI sai(1, 1, 1, 0, 0, c_worldSize, c_worldSize);
    SAIMap map(1, 64, 64, 0.0f, 0.0f, c_worldSize, c_worldSize, nullptr);
    std::vector<double> overruns;
    for (auto _ : state) {
        // The deadline as the update sets it, on the same clock.
        const uint64_t budgetMs = std::max<uint64_t>(uint64_t(double(budget) * 1000.0), 1);
        const uint64_t deadlineMs = aiWallClockMs() + budgetMs;
        const bool done = map.update(sai, budget);
        const double end = aiMicroseconds();
        if (!done) overruns.push_back(std::max(0.0, end - double(deadlineMs) * 1000.0));
    }
    std::sort(overruns.begin(), overruns.end());
    state.counters["max_overrun_us"] = overruns.empty() ? 0.0 : overruns.back();
    state.counters["p99_overrun_us"] = overruns.empty() ? 0.0 : overruns[overruns.size() * 99 / 100];
    state.counters["stopped_calls"] = double(overruns.size());
    // The longest steps apart: one information with its contribution, and the phase that cannot stop (the
    // collection of the side's grids, each entry resolved and tested).
    double step = 0.0;
    Information* information = aiHandleTable->resolve(known.handles.front());
    for (int i = 0; i < 100 && information; ++i) {
        const double start = aiMicroseconds();
        map.addInformation(*information, sai, 1 - map.getCurrent());
        step = std::max(step, aiMicroseconds() - start);
    }
    std::vector<uint32_t> collected;
    collected.reserve(known.handles.size());
    Unsure unsure;
    for (int i = 0; i < 10; ++i) {
        collected.clear();
        const double start = aiMicroseconds();
        for (const bool units : {true, false})
            vdEnvironment->getInformationGrid(1, units)->collect(collected, nullptr, &unsure);
        step = std::max(step, aiMicroseconds() - start);
    }
    state.counters["step_us"] = step;
}
BENCHMARK(BM_StrategicMapDeadline)->Arg(50)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(2000);

}  // namespace
}  // namespace strategicmapbench
