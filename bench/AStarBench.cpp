// The A* engine against a plain textbook A* on the same level-0 map: 1024 × 1024 cells, a fifth of them walls at
// random, eight neighbours (10 straight, 14 diagonal, octile estimates), 100 start and goal pairs that the engine
// joins within its 16,384 nodes. "per_expansion" is the time of one node taken from the open list;
// "heap_calls_per_expansion" counts the heap allocations of the measured passes (after a first pass) per
// expansion. The textbook search keeps g and closed in flat arrays over the map and its open list in a binary
// heap, without the engine's time check, node pool, lookup tables or random tie-breaks.
// BM_CellMapSaveUniform: a new level-0 map of a 4,096 world saved; "file_bytes" is the file's size.
// BM_LocalSearchOpen1024 against BM_FlatSearchOpen1024: the local search over the level maps 0 to 4 of an open
// 1,024 world (the most levels a map of that size keeps) and the flat level-0 search above on the same map, over
// the same 50 pairs 400 to 900 cells apart; "expansions_per_search" counts the nodes each takes from its open list.
// BM_StrategicMapBuild2048: the strategic map of a 2,048 world (1,024 cells) over levels 0 to 5, open (range 0:
// one region a cell, 2 joins each) or walled into four quadrants a cell (range 1: four regions, 2 × 16 joins).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "AI/PathFinding/AStarLocalSearch.h"
#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/LevelMapSet.h"
#include "AI/PathFinding/StrategicMap.h"
#include "AI/PathFinding/Vehicle.h"
#include "Engine/Core/IModule.h"
#include "Engine/Core/RandomGenerator.h"
#include "MallocCount.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedMapGeometry.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedModules.h"
#include "support/TempDir.h"

namespace astarbench {
namespace {

using kesk::orn2::RandomGenerator;
using kesk::vd::ai::AStarLocalSearch;
using kesk::vd::ai::AStarNode;
using kesk::vd::ai::AStarResource;
using kesk::vd::ai::AStarType;
using kesk::vd::ai::CellMap;
using kesk::vd::ai::LevelMapSet;
using kesk::vd::ai::MapPos;
using kesk::vd::ai::StrategicMap;
using kesk::vd::ai::Vehicle;

constexpr int32_t c_sideLog2 = 10;
constexpr int32_t c_side = 1 << c_sideLog2;
constexpr int c_pairs = 100;
constexpr int32_t c_reach = 60;
constexpr int32_t c_steps[8][3] = {{1, 0, 10},  {-1, 0, 10}, {0, 1, 10},  {0, -1, 10},
                                   {1, 1, 14},  {1, -1, 14}, {-1, 1, 14}, {-1, -1, 14}};

int32_t octile(int32_t dx, int32_t dz) {
    dx = std::abs(dx);
    dz = std::abs(dz);
    return 10 * std::max(dx, dz) + 4 * std::min(dx, dz);
}

bool isFree(const CellMap& map, int32_t x, int32_t z) {
    return x >= 0 && z >= 0 && x < c_side && z < c_side && map.getValue(MapPos{x, 0, z}) == 0;
}

// The plain search type over a level-0 map: eight neighbours, walls left out.
class Level0Search final : public AStarType {
public:
    Level0Search(const CellMap& map, MapPos start, MapPos goal, uint64_t* expansions)
        : m_map(&map), m_start(start), m_goal(goal), m_expansions(expansions) {
        m_maxIterations = AStarResource::c_maxNodes;
    }
    AStarType* clone() const override { return new Level0Search(*this); }
    int32_t heuristic(const AStarNode& node) override { return octile(node.x - m_goal.x, node.z - m_goal.z); }
    int32_t getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) override {
        ++*m_expansions;
        int32_t count = 0;
        for (const auto& step : c_steps) {
            const int32_t x = current.x + step[0], z = current.z + step[1];
            if (!isFree(*m_map, x, z)) continue;
            AStarNode& n = *nodes[count];
            n.x = x;
            n.z = z;
            n.y = n.key = 0;
            n.h = octile(x - m_goal.x, z - m_goal.z);
            costs[count++] = float(step[2]);
        }
        return count;
    }
    bool isGoal(AStarNode& node) override { return node.x == m_goal.x && node.z == m_goal.z; }
    void initStart(AStarNode& node) override { node.x = m_start.x, node.z = m_start.z; }
    void initGoal(AStarNode& node) override { node.x = m_goal.x, node.z = m_goal.z; }

private:
    const CellMap* m_map;
    MapPos m_start, m_goal;
    uint64_t* m_expansions;
};

// g and closed in flat arrays over the map (the cells a search touched are put back after it), the open list a
// binary heap of (f, cell) with stale entries skipped.
class TextbookAStar {
public:
    TextbookAStar() : m_g(size_t(c_side) * c_side, INT32_MAX), m_closed(size_t(c_side) * c_side, 0) {}

    bool search(const CellMap& map, MapPos start, MapPos goal, uint64_t& expansions) {
        for (int32_t cell : m_touched) m_g[size_t(cell)] = INT32_MAX, m_closed[size_t(cell)] = 0;
        m_touched.clear();
        m_heap.clear();
        const int32_t first = start.z * c_side + start.x, last = goal.z * c_side + goal.x;
        m_g[size_t(first)] = 0;
        m_touched.push_back(first);
        push(octile(start.x - goal.x, start.z - goal.z), first);
        for (int32_t taken = 0; !m_heap.empty() && taken < AStarResource::c_maxNodes;) {
            std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<>());
            const int32_t cell = m_heap.back().second;
            m_heap.pop_back();
            if (m_closed[size_t(cell)]) continue;
            m_closed[size_t(cell)] = 1;
            ++taken;
            ++expansions;
            if (cell == last) return true;
            const int32_t cx = cell % c_side, cz = cell / c_side;
            for (const auto& step : c_steps) {
                const int32_t x = cx + step[0], z = cz + step[1];
                if (!isFree(map, x, z)) continue;
                const int32_t next = z * c_side + x;
                const int32_t g = m_g[size_t(cell)] + step[2];
                if (m_closed[size_t(next)] || g >= m_g[size_t(next)]) continue;
                if (m_g[size_t(next)] == INT32_MAX) m_touched.push_back(next);
                m_g[size_t(next)] = g;
                push(g + octile(x - goal.x, z - goal.z), next);
            }
        }
        return false;
    }

private:
    void push(int32_t f, int32_t cell) {
        m_heap.emplace_back(f, cell);
        std::push_heap(m_heap.begin(), m_heap.end(), std::greater<>());
    }

    std::vector<int32_t> m_g;
    std::vector<uint8_t> m_closed;
    std::vector<int32_t> m_touched;
    std::vector<std::pair<int32_t, int32_t>> m_heap;
};

// The walled map and the pairs the engine joins, the same for every benchmark. The pool classes exist while a
// fixture does.
struct Fixture {
    Fixture() {
        map = std::make_unique<CellMap>("bench", 0, 0, 6, c_sideLog2, c_sideLog2);
        map->makeTilesPrivate(MapPos{}, MapPos{});
        RandomGenerator walls(4711);
        for (int32_t z = 0; z < c_side; ++z)
            for (int32_t x = 0; x < c_side; ++x)
                if (walls.uniform() < 0.2f) map->setValue(MapPos{x, 0, z}, 1);
        RandomGenerator places(1234);
        const auto draw = [&places](int32_t below) { return std::min(int32_t(places.uniform() * below), below - 1); };
        AStarResource engine;
        uint64_t ignored = 0;
        while (int(pairs.size()) < c_pairs) {
            const MapPos start{draw(c_side), 0, draw(c_side)};
            const MapPos goal{start.x + draw(2 * c_reach) - c_reach, 0, start.z + draw(2 * c_reach) - c_reach};
            if (!isFree(*map, start.x, start.z) || !isFree(*map, goal.x, goal.z)) continue;
            Level0Search type(*map, start, goal, &ignored);
            if (engine.search(type)) pairs.emplace_back(start, goal);
            engine.reset();
        }
    }

    vdtest::ScopedModules modules{std::initializer_list<kesk::orn2::IModule*>{}};
    std::unique_ptr<CellMap> map;
    std::vector<std::pair<MapPos, MapPos>> pairs;
};

void report(benchmark::State& state, uint64_t expansions, bool counting, uint64_t measuredExpansions) {
    state.counters["per_expansion"] =
        benchmark::Counter(double(expansions), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["expansions_per_search"] = double(expansions) / double(state.iterations() * c_pairs);
    if (counting && measuredExpansions)
        state.counters["heap_calls_per_expansion"] = double(g_allocations) / double(measuredExpansions);
}

void BM_AStarResourceLevel0(benchmark::State& state) {
    Fixture fixture;
    AStarResource engine;
    uint64_t expansions = 0;
    const auto pass = [&] {
        for (const auto& [start, goal] : fixture.pairs) {
            Level0Search type(*fixture.map, start, goal, &expansions);
            if (!engine.search(type)) state.SkipWithError("a pair the engine joined before failed");
            engine.reset();
        }
    };
    pass();  // warm-up: the pool's chunks and the vectors' places
    expansions = 0;
    const bool counting = startCountingAllocations();
    for (auto _ : state) pass();
    g_countAllocations = false;
    report(state, expansions, counting, expansions);
    const double searches = double(state.iterations() * c_pairs);
    if (counting) state.counters["heap_calls_per_search"] = double(g_allocations) / searches;
}
BENCHMARK(BM_AStarResourceLevel0)->Unit(benchmark::kMillisecond);

void BM_TextbookAStarLevel0(benchmark::State& state) {
    Fixture fixture;
    TextbookAStar textbook;
    uint64_t expansions = 0;
    const auto pass = [&] {
        for (const auto& [start, goal] : fixture.pairs)
            if (!textbook.search(*fixture.map, start, goal, expansions)) state.SkipWithError("no way found");
    };
    pass();
    expansions = 0;
    const bool counting = startCountingAllocations();
    for (auto _ : state) pass();
    g_countAllocations = false;
    report(state, expansions, counting, expansions);
}
BENCHMARK(BM_TextbookAStarLevel0)->Unit(benchmark::kMillisecond);

void BM_CellMapSaveUniform(benchmark::State& state) {
    vdtest::ScopedModules modules{std::initializer_list<kesk::orn2::IModule*>{}};
    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder(dir.path());
    vdtest::ScopedFileManager files;
    CellMap map("uniform4096", 0, 0, 6, 12, 12);
    for (auto _ : state)
        if (!map.save("pathfinding/")) state.SkipWithError("not saved");
    std::error_code error;
    const auto bytes = std::filesystem::file_size(dir.path() / "pathfinding/uniform4096.raw", error);
    state.counters["file_bytes"] = error ? 0.0 : double(bytes);
}
BENCHMARK(BM_CellMapSaveUniform);

// An open 1,024 world with the level maps 0 to 4, and pairs of points 400 to 900 cells apart (in |dx| + |dz|) that
// the flat search joins within its 16,384 nodes. Each pair's searches start from a random state of the pair's
// own, so the random tie-breaks take the same turns in every pass.
struct OpenFixture {
    OpenFixture() {
        RandomGenerator places(99);
        const auto draw = [&places](int32_t below) { return std::min(int32_t(places.uniform() * below), below - 1); };
        AStarResource engine;
        uint64_t ignored = 0;
        for (int tries = 0; int(pairs.size()) < c_openPairs && tries < 10000; ++tries) {
            const MapPos start{draw(c_side), 0, draw(c_side)}, goal{draw(c_side), 0, draw(c_side)};
            const int32_t distance = std::abs(start.x - goal.x) + std::abs(start.z - goal.z);
            if (distance < 400 || distance > 900) continue;
            Level0Search flat(*levels.getLevelMap(0), start, goal, &ignored);
            seedFor(pairs.size());
            if (engine.search(flat)) pairs.emplace_back(start, goal);
            engine.reset();
        }
    }

    static void seedFor(size_t pair) { kesk::orn2::globalRandom = RandomGenerator(uint32_t(1000 + pair)); }

    static constexpr int c_openPairs = 50;
    vdtest::RestoreGlobal<RandomGenerator> random{kesk::orn2::globalRandom};
    vdtest::ScopedModules modules{std::initializer_list<kesk::orn2::IModule*>{}};
    vdtest::ScopedMapGeometry geometry{c_sideLog2};
    LevelMapSet levels{"open", nullptr, false, 1.0f, 45.0f, 0, 4, c_sideLog2, c_sideLog2};
    Vehicle vehicle{levels, 0, 0, 0};
    std::vector<std::pair<MapPos, MapPos>> pairs;
};

void BM_LocalSearchOpen1024(benchmark::State& state) {
    OpenFixture fixture;
    AStarResource engine;
    std::vector<MapPos> closed(static_cast<size_t>(AStarResource::c_maxNodes));
    uint64_t expansions = 0;
    const auto pass = [&](bool count) {
        for (size_t i = 0; i < fixture.pairs.size(); ++i) {
            const auto& [start, goal] = fixture.pairs[i];
            OpenFixture::seedFor(i);
            AStarLocalSearch search;
            search.setup(&fixture.vehicle, start, goal, 0.0f, -1.0f);
            if (!engine.search(search)) state.SkipWithError("the local search found no way on open ground");
            if (count) expansions += uint64_t(engine.getVisitedNodes(closed.data(), int32_t(closed.size())));
            engine.reset();
        }
    };
    pass(true);  // warm-up, and the count of one pass
    const uint64_t perPass = expansions;
    for (auto _ : state) pass(false);
    state.counters["expansions_per_search"] = double(perPass) / double(fixture.pairs.size());
    state.counters["per_search"] = benchmark::Counter(double(state.iterations() * fixture.pairs.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pairs"] = double(fixture.pairs.size());
}
BENCHMARK(BM_LocalSearchOpen1024)->Unit(benchmark::kMillisecond);

void BM_FlatSearchOpen1024(benchmark::State& state) {
    OpenFixture fixture;
    AStarResource engine;
    uint64_t expansions = 0;
    const auto pass = [&] {
        for (size_t i = 0; i < fixture.pairs.size(); ++i) {
            const auto& [start, goal] = fixture.pairs[i];
            OpenFixture::seedFor(i);
            Level0Search type(*fixture.levels.getLevelMap(0), start, goal, &expansions);
            if (!engine.search(type)) state.SkipWithError("a pair the flat search joined before failed");
            engine.reset();
        }
    };
    pass();
    const uint64_t perPass = expansions;
    for (auto _ : state) pass();
    state.counters["expansions_per_search"] = double(perPass) / double(fixture.pairs.size());
    state.counters["per_search"] = benchmark::Counter(double(state.iterations() * fixture.pairs.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pairs"] = double(fixture.pairs.size());
}
BENCHMARK(BM_FlatSearchOpen1024)->Unit(benchmark::kMillisecond);

void BM_StrategicMapBuild2048(benchmark::State& state) {
    constexpr int32_t sizeLog2 = 11, size = 1 << sizeLog2;
    vdtest::ScopedModules modules{std::initializer_list<kesk::orn2::IModule*>{}};
    vdtest::ScopedMapGeometry geometry{sizeLog2};
    LevelMapSet levels("build", nullptr, false, 1.0f, 45.0f, 0, 5, sizeLog2, sizeLog2);
    if (state.range(0) == 1) {
        // Walls through every cell's middle, both ways: four quadrants, each open to the neighbouring cells'.
        for (uint32_t level = 0; level <= 5; ++level) {
            CellMap& map = *levels.getLevelMap(level);
            map.makeTilesPrivate(MapPos{}, MapPos{});
            const int32_t step = 1 << level;
            for (int32_t z = 0; z < size; z += step)
                for (int32_t x = 0; x < size; x += step) {
                    const bool wall = (x & 63) <= 32 && (x & 63) + step > 32;
                    const bool wallZ = (z & 63) <= 32 && (z & 63) + step > 32;
                    if (wall || wallZ) map.setValue(MapPos{x, 0, z}, 1);
                }
        }
    }
    Vehicle vehicle(levels, 0, 0, 0);
    RandomGenerator saved = kesk::orn2::globalRandom;
    uint32_t links = 0;
    for (auto _ : state) {
        StrategicMap map("build", vehicle, sizeLog2, sizeLog2);
        vehicle.setStrategicMap(&map);
        map.build();
        links = 0;
        for (int32_t z = 0; z < map.getCellsZ(); ++z)
            for (int32_t x = 0; x < map.getCellsX(); ++x) links += uint32_t(__builtin_popcount(map.cellAtIndex(x, z)->links));
        vehicle.setStrategicMap(nullptr);
    }
    kesk::orn2::globalRandom = saved;
    state.counters["cells"] = double(uint32_t(size / 64) * uint32_t(size / 64));
    state.counters["links"] = double(links);
}
BENCHMARK(BM_StrategicMapBuild2048)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace astarbench
