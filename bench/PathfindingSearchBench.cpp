// A path across the AI sample level's shipped maps as the service's whole searches give it: the strategic path from
// one team's spawn area (200, 200) to the other's (820, 820), then a local path from each of its points to the next
// and on to the goal. "per_path" is the time of the whole, "searches_per_path" the searches it ran and
// "heap_calls_per_path" the heap allocations of a path once a first one has been found (in builds that count them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AI/PathFinding/AIPathfinding.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Core/Vec3.h"
#include "MallocCount.h"
#include "SampleLevelPathMaps.h"
#include "support/RestoreGlobal.h"

namespace pathfindingsearchbench {
namespace {

using kesk::vd::ai::MapPos;

void BM_SpawnToSpawnPathOnTheSampleMaps(benchmark::State& state) {
    vdtest::RestoreGlobal<kesk::orn2::RandomGenerator> random{kesk::orn2::globalRandom};
    samplelevelpathmaps::SampleLevelPathMaps maps;
    if (!maps.loaded) {
        state.SkipWithError("the build shipped no maps for the AI sample level");
        return;
    }
    auto& service = maps.service;
    service.setNumAStarResources(1);
    uint32_t resource = ~0u;
    service.acquireAStarResource(resource);
    std::vector<MapPos> route(256), points(4096);
    uint64_t searches = 0, localPoints = 0;
    const auto path = [&] {
        uint16_t count = 0;
        if (!service.findStrategicPath(resource, 0, kesk::orn2::Vec3(200, 0, 200), kesk::orn2::Vec3(820, 0, 820),
                                       uint32_t(route.size()), route.data(), count, 0.01f))
            return false;
        ++searches;
        MapPos at{200, 0, 200};
        for (uint16_t i = 1; i <= count; ++i) {
            const MapPos target = i < count ? MapPos{route[i].x, 0, route[i].z} : MapPos{820, 0, 820};
            uint16_t n = 0;
            if (!service.findLocalPath(resource, 0, at, target, 0.0f, uint32_t(points.size()), points.data(), n))
                return false;
            ++searches;
            localPoints += n;
            at = MapPos{points[n - 1].x, 0, points[n - 1].z};
        }
        return at == MapPos{820, 0, 820};
    };
    if (!path()) {
        state.SkipWithError("no path between the spawn areas");
        return;
    }
    searches = localPoints = 0;
    const bool counting = startCountingAllocations();
    for (auto _ : state)
        if (!path()) state.SkipWithError("a path found before was not found again");
    g_countAllocations = false;
    const double paths = double(state.iterations());
    state.counters["per_path"] = benchmark::Counter(paths, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["searches_per_path"] = double(searches) / paths;
    state.counters["local_points_per_path"] = double(localPoints) / paths;
    if (counting) state.counters["heap_calls_per_path"] = double(g_allocations) / paths;
    service.releaseAStarResource(resource);
}
BENCHMARK(BM_SpawnToSpawnPathOnTheSampleMaps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pathfindingsearchbench
