// The reach of a strategic area over 50 areas (a 10 × 5 grid, each linked to its four neighbours, a third of
// them hostile and a third neutral) for 4 vehicle groups. BM_AreaReachSearch marks every group dirty and
// searches all four again, then merges them; it should stay within twice BM_AreaReachTextbookDijkstra, a
// priority-queue Dijkstra with the same leg costs and chains over the same graph, four times, in the same run.
// BM_AreaReachCleanMerge is a gathering's usual call, with no group dirty: the merge alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AIStrategicArea.h"
#include "StrategicAreaGrid.h"

namespace areareachbench {
namespace {

using kesk::orn2::Vec2;
using namespace kesk::vd::ai;

constexpr int c_groups = strategicbench::AreaGrid::c_groups;

struct Level {
    AISettings settings;
    strategicbench::AreaGrid grid{settings};
    std::vector<AIStrategicArea*>& all = grid.all;
};

void BM_AreaReachSearch(benchmark::State& state) {
    Level level;
    AIStrategicArea& target = *level.all.front();
    for (auto _ : state) {
        target.markReachDirty(1);
        target.updateReach(1);
        benchmark::DoNotOptimize(target.getMergedReach(1).size());
    }
}
BENCHMARK(BM_AreaReachSearch);

void BM_AreaReachCleanMerge(benchmark::State& state) {
    Level level;
    AIStrategicArea& target = *level.all.front();
    target.updateReach(1);
    for (auto _ : state) {
        target.updateReach(1);
        benchmark::DoNotOptimize(target.getMergedReach(1).size());
    }
}
BENCHMARK(BM_AreaReachCleanMerge);

// The same costs and chains by the book: a binary heap of (cost, area), each area settled once.
void BM_AreaReachTextbookDijkstra(benchmark::State& state) {
    Level level;
    const size_t n = level.all.size();
    std::vector<float> cost(n);
    std::vector<int> parent(n);
    std::vector<std::vector<AIStrategicArea*>> chains(n);
    for (auto _ : state) {
        for (int g = 0; g < c_groups; ++g) {
            std::fill(cost.begin(), cost.end(), INFINITY);
            std::priority_queue<std::pair<float, int>, std::vector<std::pair<float, int>>, std::greater<>> open;
            cost[0] = 0.0f;
            parent[0] = 0;
            open.push({0.0f, 0});
            while (!open.empty()) {
                const auto [c, a] = open.top();
                open.pop();
                if (c > cost[size_t(a)]) continue;
                const AIStrategicArea& from = *level.all[size_t(a)];
                for (AIStrategicArea* next : from.getNeighbours()) {
                    const Vec2& p = from.getPosition(1);
                    const Vec2& q = next->getPosition(1);
                    float d = std::hypot(q.x - p.x, q.y - p.y);
                    const StatusMap::Status status = next->getStatus(1);
                    if (status == StatusMap::Neutral) d *= 1.1f;
                    else if (status == StatusMap::Hostile) d *= 5.0f;
                    const int b = next->getId();
                    if (c + d < cost[size_t(b)]) {
                        cost[size_t(b)] = c + d;
                        parent[size_t(b)] = a;
                        open.push({c + d, b});
                    }
                }
            }
            // The chain from each area back to the start, as the area keeps it.
            for (size_t i = 0; i < n; ++i) {
                chains[i].clear();
                for (int at = int(i);; at = parent[size_t(at)]) {
                    chains[i].push_back(level.all[size_t(at)]);
                    if (at == 0) break;
                }
            }
            benchmark::DoNotOptimize(chains.back().size());
        }
    }
}
BENCHMARK(BM_AreaReachTextbookDijkstra);

}  // namespace
}  // namespace areareachbench
