// A landing zone's search for a landing point on the AI sample level's soldier map, every try refused (the zone's
// landing edge lies off the map), interleaved in batches with a bare loop of the same work: 21 points of two draws
// each from the global generator and 20 position tests. "zone_ns" and "bare_ns" per search, their "ratio", and
// "heap_calls" of the searches (none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "MallocCount.h"
#include "SampleLevelPathMaps.h"
#include "AI/AILandingZone.h"
#include "Engine/Core/RandomGenerator.h"

namespace landingzonebench {
namespace {

using kesk::orn2::Vec2;
using namespace kesk::vd::ai;

// The search's own work without the zone: the points of the landing edge x = 1090 and the tests.
bool bareSearch(int32_t searchType) {
    kesk::orn2::RandomGenerator& random = kesk::orn2::globalRandom;
    Vec2 point(1090.0f, 0.0f);
    for (int32_t tries = 0; tries <= AILandingZone::c_landingPointTries; ++tries) {
        const float u1 = random.uniform();
        const float u2 = random.uniform();
        point = Vec2(1090.0f + u1 * 0.0f, 100.0f + u2 * 200.0f);
        if (tries < AILandingZone::c_landingPointTries && aiPathfinding->isPositionValid(searchType, point))
            return true;
    }
    benchmark::DoNotOptimize(point);
    return false;
}

void BM_LandingPointAllRefused(benchmark::State& state) {
    samplelevelpathmaps::SampleLevelPathMaps maps;
    const kesk::orn2::RandomGenerator savedRandom = kesk::orn2::globalRandom;
    if (!maps.loaded) {
        state.SkipWithError("the build shipped no path maps");
        return;
    }
    // Beyond the map's east edge: the landing edge x = 1100 - 10.
    const AILandingZone zone("offshore", 0, Vec2(1000, 100), Vec2(1100, 300), LZXMin);
    constexpr int c_batch = 64;
    using Clock = std::chrono::steady_clock;
    double zoneTime = 0.0;
    double bareTime = 0.0;
    uint64_t searches = 0;
    uint64_t heapCalls = 0;
    bool found = false;
    for (auto _ : state) {
        const bool counting = startCountingAllocations();
        const auto start = Clock::now();
        for (int i = 0; i < c_batch; ++i) {
            Vec2 out;
            found |= zone.getRandomLandingPoint(0, out, 10.0f);
            benchmark::DoNotOptimize(out);
        }
        const auto middle = Clock::now();
        g_countAllocations = false;
        if (counting) heapCalls += g_allocations;
        for (int i = 0; i < c_batch; ++i) found |= bareSearch(0);
        const auto end = Clock::now();
        zoneTime += std::chrono::duration<double, std::nano>(middle - start).count();
        bareTime += std::chrono::duration<double, std::nano>(end - middle).count();
        searches += c_batch;
    }
    kesk::orn2::globalRandom = savedRandom;
    if (found) state.SkipWithError("a point off the map was accepted");
    state.counters["zone_ns"] = zoneTime / double(searches);
    state.counters["bare_ns"] = bareTime / double(searches);
    state.counters["ratio"] = bareTime > 0.0 ? zoneTime / bareTime : 0.0;
    state.counters["heap_calls"] = double(heapCalls);
}
BENCHMARK(BM_LandingPointAllRefused);

}  // namespace
}  // namespace landingzonebench
