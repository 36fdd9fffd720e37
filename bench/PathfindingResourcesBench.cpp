#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AI/PathFinding/AIPathfinding.h"
#include "MallocCount.h"

// Lending and giving back the path-finding service's search resources, as bots do around each slice of a search:
// the time per pair should not grow with the number of resources, nor with how many are lent out, and a pair
// allocates nothing once the free list has been through its first round.
namespace pathfindingresourcesbench {
namespace {

using kesk::vd::ai::AIPathfinding;

// range(0) resources, range(1) of them lent out for the whole run; each iteration lends one more and gives it back.
void BM_AcquireReleaseSearchResource(benchmark::State& state) {
    AIPathfinding service;
    service.setNumAStarResources(uint32_t(state.range(0)));
    std::vector<uint32_t> held(size_t(state.range(1)), 0);
    for (uint32_t& index : held) service.acquireAStarResource(index);
    uint32_t index = 0;
    // One round through the free list before counting.
    for (int64_t i = 0; i < state.range(0); ++i) {
        service.acquireAStarResource(index);
        service.releaseAStarResource(index);
    }
    const bool counting = startCountingAllocations();
    for (auto _ : state) {
        const bool lent = service.acquireAStarResource(index);
        benchmark::DoNotOptimize(lent);
        service.releaseAStarResource(index);
    }
    g_countAllocations = false;
    if (counting) state.counters["heap_calls_per_pair"] = double(g_allocations) / double(state.iterations());
    for (uint32_t& h : held) service.releaseAStarResource(h);
}
BENCHMARK(BM_AcquireReleaseSearchResource)->Args({2, 0})->Args({2, 1})->Args({16, 8})->Args({64, 0})->Args({64, 63});

}  // namespace
}  // namespace pathfindingresourcesbench
