#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AI/BotMainPath.h"
#include "AI/IAITimer.h"
#include "AI/PathFinding/AStarResource.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/RestoreGlobal.h"

namespace astarresourcetest {
namespace {

using kesk::orn2::globalRandom;
using kesk::orn2::RandomGenerator;
using kesk::vd::ai::AStarNode;
using kesk::vd::ai::AStarPointRing;
using kesk::vd::ai::AStarResource;
using kesk::vd::ai::AStarType;
using kesk::vd::ai::BotMain;
using kesk::vd::ai::IAITimer;
using kesk::vd::ai::MapPos;

// What the engine asked of a search type (and of its copies).
struct Calls {
    std::vector<int32_t> expanded;  // vertex of each getNeighbours
    int goalTests = 0;
    int32_t maxNeighboursSeen = 0;
};

// A small explicit graph: each vertex has a place (x, z, key) and an estimate; y carries the vertex number.
struct Graph {
    struct Vertex {
        int32_t x, z, key, h;
    };
    struct Edge {
        int32_t from, to;
        float cost;
    };
    std::vector<Vertex> vertices;
    std::vector<Edge> edges;
};

class GraphSearch : public AStarType {
public:
    GraphSearch(const Graph& graph, int32_t start, int32_t goal, std::shared_ptr<Calls> calls)
        : m_graph(&graph), m_start(start), m_goal(goal), m_calls(std::move(calls)) {}

    AStarType* clone() const override { return new GraphSearch(*this); }
    int32_t heuristic(const AStarNode& node) override { return m_graph->vertices[size_t(node.y)].h; }
    int32_t getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) override {
        m_calls->expanded.push_back(current.y);
        m_calls->maxNeighboursSeen = m_maxNeighbours;
        int32_t count = 0;
        for (const Graph::Edge& e : m_graph->edges) {
            if (e.from != current.y || count >= m_maxNeighbours) continue;
            place(*nodes[count], e.to);
            costs[count++] = e.cost;
        }
        return count;
    }
    bool isGoal(AStarNode& node) override {
        ++m_calls->goalTests;
        return node.y == m_goal;
    }
    void initStart(AStarNode& node) override { place(node, m_start); }
    void initGoal(AStarNode& node) override { place(node, m_goal); }

private:
    void place(AStarNode& node, int32_t vertex) const {
        const Graph::Vertex& v = m_graph->vertices[size_t(vertex)];
        node.x = v.x;
        node.y = vertex;
        node.z = v.z;
        node.key = v.key;
        node.h = v.h;
    }

    const Graph* m_graph;
    int32_t m_start, m_goal;
    std::shared_ptr<Calls> m_calls;
};

// A maze of '#' walls, four neighbours at cost 10, Manhattan estimates; 'S' and 'G' mark the ends.
class MazeSearch : public AStarType {
public:
    MazeSearch(std::vector<std::string> rows, std::shared_ptr<Calls> calls)
        : m_rows(std::move(rows)), m_calls(std::move(calls)) {
        for (int32_t z = 0; z < int32_t(m_rows.size()); ++z)
            for (int32_t x = 0; x < int32_t(m_rows[size_t(z)].size()); ++x) {
                if (at(x, z) == 'S') m_start = {x, 0, z};
                if (at(x, z) == 'G') m_goal = {x, 0, z};
            }
        m_maxNeighbours = 4;
    }

    AStarType* clone() const override { return new MazeSearch(*this); }
    int32_t heuristic(const AStarNode& node) override {
        return 10 * (std::abs(node.x - m_goal.x) + std::abs(node.z - m_goal.z));
    }
    int32_t getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) override {
        m_calls->expanded.push_back(current.z * 1000 + current.x);
        int32_t count = 0;
        const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int32_t x = current.x + step[0], z = current.z + step[1];
            if (at(x, z) == '#') continue;
            AStarNode& n = *nodes[count];
            n.x = x;
            n.z = z;
            n.y = n.key = 0;
            n.h = heuristic(n);
            costs[count++] = 10.0f;
        }
        return count;
    }
    bool isGoal(AStarNode& node) override {
        ++m_calls->goalTests;
        return node.x == m_goal.x && node.z == m_goal.z;
    }
    void initStart(AStarNode& node) override { node.x = m_start.x, node.z = m_start.z; }
    void initGoal(AStarNode& node) override { node.x = m_goal.x, node.z = m_goal.z; }

private:
    char at(int32_t x, int32_t z) const {
        if (z < 0 || z >= int32_t(m_rows.size()) || x < 0 || x >= int32_t(m_rows[size_t(z)].size())) return '#';
        return m_rows[size_t(z)][size_t(x)];
    }

    std::vector<std::string> m_rows;
    std::shared_ptr<Calls> m_calls;
    MapPos m_start, m_goal;
};

const std::vector<std::string> c_maze = {
    "S...#.....",
    ".##.#.###.",
    ".#..#...#.",
    ".#.####.#.",
    ".#......#G",
};

// A wall clock that moves on by one step at every reading.
class StepClock final : public IAITimer {
public:
    float getTime() const override { return 0.0f; }
    float getFrameTime() const override { return 0.0f; }
    double getWallClock() const override { return m_now += 1.0; }

private:
    mutable double m_now = 0.0;
};

std::vector<MapPos> pathOf(AStarResource& engine, std::vector<int32_t>* keys = nullptr) {
    std::vector<MapPos> points(256);
    std::vector<int32_t> k(256);
    points.resize(size_t(engine.getPath(points.data(), 256, k.data())));
    if (keys) *keys = std::vector<int32_t>(k.begin(), k.begin() + std::ptrdiff_t(points.size()));
    return points;
}

std::vector<int32_t> verticesOf(const std::vector<MapPos>& points) {
    std::vector<int32_t> ys;
    for (const MapPos& p : points) ys.push_back(p.y);
    return ys;
}

// A chain S(0) → 1 → 2 → 3 → G(4), one unit apart along x.
Graph chain() {
    Graph g;
    for (int32_t i = 0; i < 5; ++i) g.vertices.push_back({i, 0, 0, 0});
    for (int32_t i = 0; i < 4; ++i) g.edges.push_back({i, i + 1, 1.0f});
    return g;
}

TEST(AStarResourceTest, AStartAtTheGoalIsFoundAtOnce) {
    Graph g;
    g.vertices = {{3, 4, 0, 0}};
    auto calls = std::make_shared<Calls>();
    GraphSearch type(g, 0, 0, calls);
    AStarResource engine;
    ASSERT_TRUE(engine.search(type));
    EXPECT_EQ(pathOf(engine), (std::vector<MapPos>{{3, 0, 4}}));
    EXPECT_EQ(calls->goalTests, 1);
    EXPECT_TRUE(calls->expanded.empty());
    EXPECT_FALSE(engine.isSearching());
}

// The iteration limit counts the nodes taken from the heap, less one.
TEST(AStarResourceTest, TheIterationLimitStopsTheSearch) {
    struct Case {
        int32_t maxIterations;
        int goalTests;
    };
    const Graph g = chain();
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{5, 4}}) {
        SCOPED_TRACE(c.maxIterations);
        auto calls = std::make_shared<Calls>();
        GraphSearch type(g, 0, 4, calls);
        type.m_maxIterations = c.maxIterations;
        AStarResource engine;
        EXPECT_FALSE(engine.search(type));
        EXPECT_EQ(calls->goalTests, c.goalTests);
        EXPECT_EQ(int(calls->expanded.size()), c.goalTests);
        EXPECT_EQ(engine.getNodeCount(), 0) << "a failed search gives its nodes back";
    }
    auto calls = std::make_shared<Calls>();
    GraphSearch type(g, 0, 4, calls);
    type.m_maxIterations = 6;
    AStarResource engine;
    EXPECT_TRUE(engine.search(type));
}

TEST(AStarResourceTest, ASliceOfNoTimeExpandsNothingAndResumes) {
    auto calls = std::make_shared<Calls>();
    MazeSearch type(c_maze, calls);
    AStarResource engine;
    bool running = false;
    ASSERT_TRUE(engine.searchSlice(type, false, running, 0.0));
    EXPECT_TRUE(running);
    EXPECT_TRUE(engine.isSearching());
    EXPECT_EQ(calls->goalTests, 0);
    ASSERT_TRUE(engine.searchSlice(type, true, running, 100.0));
    EXPECT_FALSE(running);
    const std::vector<MapPos> path = pathOf(engine);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), (MapPos{0, 0, 0}));
    EXPECT_EQ(path.back(), (MapPos{9, 0, 4}));
    EXPECT_EQ(path.size(), 28u) << "the shortest way";
    // No search waits any more: a resume fails and says it is not running.
    running = true;
    EXPECT_FALSE(engine.searchSlice(type, true, running, 100.0));
    EXPECT_FALSE(running);
    EXPECT_EQ(pathOf(engine), path) << "the found path stays for its readers";
    AStarResource fresh;
    running = true;
    EXPECT_FALSE(fresh.searchSlice(type, true, running, 100.0));
    EXPECT_FALSE(running);
}

// Sliced on a clock that moves one second a reading, each slice of 3.5 s expands three nodes, and the search
// ends as the same search run whole does from the same random state.
TEST(AStarResourceTest, SlicesGoOnWhereTheyStopped) {
    vdtest::RestoreGlobal<RandomGenerator> random(globalRandom);
    const RandomGenerator seed = globalRandom;
    auto whole = std::make_shared<Calls>();
    MazeSearch wholeType(c_maze, whole);
    AStarResource wholeEngine;
    ASSERT_TRUE(wholeEngine.search(wholeType));

    globalRandom = seed;
    StepClock clock;
    vdtest::RestoreGlobal<IAITimer*> timer(kesk::vd::ai::aiTimer, &clock);
    auto sliced = std::make_shared<Calls>();
    MazeSearch slicedType(c_maze, sliced);
    AStarResource engine;
    bool running = false;
    int slices = 0;
    for (bool resume = false; !resume || running; resume = true) {
        const size_t before = sliced->expanded.size();
        ASSERT_TRUE(engine.searchSlice(slicedType, resume, running, 3.5));
        ++slices;
        if (running) {
            EXPECT_EQ(sliced->expanded.size() - before, 3u);
        }
    }
    EXPECT_EQ(sliced->expanded, whole->expanded);
    EXPECT_EQ(pathOf(engine), pathOf(wholeEngine));
    EXPECT_EQ(slices, int(whole->expanded.size()) / 3 + 1);
}

// S → A and S → B at cost 1, both → C at cost 1, C → G: C takes as parent whichever of A and B reached it last
// (ties update), and which that is falls to the generator's draws.
TEST(AStarResourceTest, AnEqualCostReparentsAndTiesFallToTheDraws) {
    vdtest::RestoreGlobal<RandomGenerator> random(globalRandom);
    Graph g;
    g.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
    g.edges = {{0, 1, 1.0f}, {0, 2, 1.0f}, {1, 3, 1.0f}, {2, 3, 1.0f}, {3, 4, 1.0f}};
    std::set<int32_t> middles;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        globalRandom.setSeed(seed * 7919u);
        const uint32_t before = globalRandom.state();
        auto calls = std::make_shared<Calls>();
        GraphSearch type(g, 0, 4, calls);
        AStarResource engine;
        ASSERT_TRUE(engine.search(type));
        ASSERT_GE(calls->expanded.size(), 3u);
        const std::vector<int32_t> path = verticesOf(pathOf(engine));
        ASSERT_EQ(path.size(), 4u);
        EXPECT_EQ(path[1], calls->expanded[2]) << "the later of A and B";
        middles.insert(path[1]);
        EXPECT_NE(globalRandom.state(), before);
    }
    EXPECT_EQ(middles, (std::set<int32_t>{1, 2})) << "each way is taken for some seeds";
}

// S → A costs 2 and A looks best (estimate 0), so A is closed first; B (estimate 5) then reaches A at the same
// cost 2, which puts A back into the heap with B as its parent.
TEST(AStarResourceTest, AClosedNodeReachedAtTheSameCostIsOpenedAgain) {
    Graph g;
    g.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 5}, {2, 0, 0, 0}};
    g.edges = {{0, 1, 2.0f}, {0, 2, 1.0f}, {2, 1, 1.0f}, {1, 3, 10.0f}};
    auto calls = std::make_shared<Calls>();
    GraphSearch type(g, 0, 3, calls);
    AStarResource engine;
    ASSERT_TRUE(engine.search(type));
    EXPECT_EQ(calls->expanded, (std::vector<int32_t>{0, 1, 2, 1}));
    EXPECT_EQ(verticesOf(pathOf(engine)), (std::vector<int32_t>{0, 2, 1, 3}));
    MapPos visited[8];
    EXPECT_EQ(engine.getVisitedNodes(visited, 8), 3) << "A is closed once";
}

TEST(AStarResourceTest, APathLongerThanAskedKeepsItsStartSide) {
    Graph g = chain();
    for (int32_t i = 0; i < 5; ++i) g.vertices[size_t(i)].key = 10 + i;
    auto calls = std::make_shared<Calls>();
    GraphSearch type(g, 0, 4, calls);
    AStarResource engine;
    ASSERT_TRUE(engine.search(type));
    MapPos points[5];
    int32_t keys[5] = {};
    ASSERT_EQ(engine.getPath(points, 3, keys), 3);
    EXPECT_EQ(points[0], (MapPos{0, 0, 0}));
    EXPECT_EQ(points[2], (MapPos{2, 2, 0}));
    EXPECT_EQ(keys[0], 10);
    EXPECT_EQ(keys[2], 12);
    EXPECT_EQ(engine.getPath(points, 5, nullptr), 5);
    EXPECT_EQ(points[4], (MapPos{4, 4, 0}));
    EXPECT_EQ(engine.getPath(points, 0, keys), 0);
    // The most recently closed first; the goal is found, not closed.
    ASSERT_EQ(engine.getVisitedNodes(points, 2), 2);
    EXPECT_EQ(points[0].y, 3);
    EXPECT_EQ(points[1].y, 2);
    EXPECT_EQ(engine.getVisitedNodes(points, 5), 4);
}

// P and Q stand on the same cell with other keys: reaching Q at a higher cost than P is a new node, not P.
TEST(AStarResourceTest, TheKeyIsPartOfANodesIdentity) {
    Graph g;
    g.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 0}};
    g.edges = {{0, 1, 1.0f}, {0, 2, 5.0f}, {2, 3, 1.0f}};
    auto calls = std::make_shared<Calls>();
    GraphSearch type(g, 0, 3, calls);
    AStarResource engine;
    ASSERT_TRUE(engine.search(type));
    std::vector<int32_t> keys;
    EXPECT_EQ(verticesOf(pathOf(engine, &keys)), (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 1, 0}));
}

// Moves of cost 0 re-parent the start onto its own child; the path still ends at the start.
TEST(AStarResourceTest, ZeroCostMovesStillGiveAPathFromTheStart) {
    Graph g;
    g.vertices = {{0, 0, 0, 0}, {1, 0, 0, 2}, {2, 0, 0, 0}};
    g.edges = {{0, 1, 0.0f}, {1, 0, 0.0f}, {1, 2, 1.0f}};
    auto calls = std::make_shared<Calls>();
    GraphSearch type(g, 0, 2, calls);
    AStarResource engine;
    ASSERT_TRUE(engine.search(type));
    EXPECT_EQ(verticesOf(pathOf(engine)), (std::vector<int32_t>{0, 1, 2}));
    BotMain::Path path;
    path.m_state = BotMain::Path::StrategicSearch;
    EXPECT_EQ(engine.writePath(path), 3);
}

// The fewest cells from S to G by breadth-first search, 0 when there is no way.
size_t shortestWay(const std::vector<std::string>& rows) {
    const int32_t w = int32_t(rows[0].size()), h = int32_t(rows.size());
    std::vector<int32_t> depth(size_t(w * h), 0);
    std::vector<int32_t> queue;
    for (int32_t i = 0; i < w * h; ++i)
        if (rows[size_t(i / w)][size_t(i % w)] == 'S') queue.push_back(i), depth[size_t(i)] = 1;
    for (size_t next = 0; next < queue.size(); ++next) {
        const int32_t i = queue[next], x = i % w, z = i / w;
        if (rows[size_t(z)][size_t(x)] == 'G') return size_t(depth[size_t(i)]);
        const int32_t around[4][2] = {{x + 1, z}, {x - 1, z}, {x, z + 1}, {x, z - 1}};
        for (const auto& [ax, az] : around) {
            if (ax < 0 || az < 0 || ax >= w || az >= h || rows[size_t(az)][size_t(ax)] == '#') continue;
            if (depth[size_t(az * w + ax)] != 0) continue;
            depth[size_t(az * w + ax)] = depth[size_t(i)] + 1;
            queue.push_back(az * w + ax);
        }
    }
    return 0;
}

// With an estimate that never overrates, the heap's order gives a shortest way through random mazes, or none
// when there is none.
TEST(AStarResourceTest, RandomMazesGetAShortestWay) {
    vdtest::RestoreGlobal<RandomGenerator> random(globalRandom);
    RandomGenerator walls(12345);
    int found = 0;
    for (int maze = 0; maze < 40; ++maze) {
        std::vector<std::string> rows(30, std::string(30, '.'));
        for (std::string& row : rows)
            for (char& cell : row) cell = walls.uniform() < 0.28f ? '#' : '.';
        rows[0][0] = 'S';
        rows[29][29] = 'G';
        auto calls = std::make_shared<Calls>();
        MazeSearch type(rows, calls);
        type.m_maxIterations = 16384;
        AStarResource engine;
        const size_t shortest = shortestWay(rows);
        ASSERT_EQ(engine.search(type), shortest != 0) << maze;
        found += shortest != 0;
        EXPECT_EQ(pathOf(engine).size(), shortest) << maze;
    }
    EXPECT_GT(found, 10);
}

TEST(AStarResourceTest, NoWayOrTooManyNodesFailsAndFreesTheNodes) {
    std::vector<std::string> walled(120, std::string(120, '.'));
    walled[0][0] = 'S';
    walled[118][119] = walled[119][118] = '#';
    walled[119][119] = 'G';
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int32_t maxIterations;
    };
    const Case cases[] = {
        {"no way", {"S.#G", "..#."}, 1024},
        {"the node limit", walled, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto calls = std::make_shared<Calls>();
        MazeSearch type(c.rows, calls);
        type.m_maxIterations = c.maxIterations;
        AStarResource engine;
        EXPECT_FALSE(engine.search(type));
        EXPECT_EQ(engine.getNodeCount(), 0);
        MapPos points[4];
        EXPECT_EQ(engine.getPath(points, 4, nullptr), 0);
        EXPECT_EQ(engine.getVisitedNodes(points, 4), 0);
    }
}

// A search type asking for more neighbours than the engine's 256 places is held to them.
TEST(AStarResourceTest, NeighboursAreHeldToThePlacesThereAre) {
    Graph g;
    g.vertices.push_back({0, 0, 0, 0});
    for (int32_t i = 1; i <= 300; ++i) {
        g.vertices.push_back({i, 1, 0, 0});
        g.edges.push_back({0, i, 1.0f});
    }
    for (const auto& [goal, found] : {std::pair{256, true}, std::pair{257, false}}) {
        SCOPED_TRACE(goal);
        auto calls = std::make_shared<Calls>();
        GraphSearch type(g, 0, goal, calls);
        type.m_maxNeighbours = 300;
        AStarResource engine;
        EXPECT_EQ(engine.search(type), found);
        EXPECT_EQ(calls->maxNeighboursSeen, 256);
    }
}

// A finished search writes its nodes into a bot's path record, start first as (x, key, z), when the record
// waits for one of its two searches; otherwise the record keeps what it has.
TEST(AStarResourceTest, WritingThePathFillsTheQueueOfTheRecordsSearch) {
    struct Case {
        BotMain::Path::State state;
        size_t coarse;
        size_t points;
    };
    Graph g = chain();
    for (int32_t i = 0; i < 5; ++i) g.vertices[size_t(i)].key = 7;
    const Case cases[] = {{BotMain::Path::StrategicSearch, 1 + 5, 1},
                          {BotMain::Path::LocalSearch, 1, 1 + 5},
                          {BotMain::Path::Following, 1, 1},
                          {BotMain::Path::Idle, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto calls = std::make_shared<Calls>();
        GraphSearch type(g, 0, 4, calls);
        AStarResource engine;
        ASSERT_TRUE(engine.search(type));
        BotMain::Path path;
        path.m_coarsePoints.push_back(MapPos{-1, -1, -1});
        path.m_points.push_back(MapPos{-2, -2, -2});
        path.m_state = c.state;
        EXPECT_EQ(engine.writePath(path), 5);
        EXPECT_EQ(path.m_coarsePoints.size(), c.coarse);
        EXPECT_EQ(path.m_points.size(), c.points);
        const std::deque<MapPos>& filled = c.coarse > 1 ? path.m_coarsePoints : path.m_points;
        if (filled.size() > 1) {
            EXPECT_EQ(filled[1], (MapPos{0, 7, 0}));
            EXPECT_EQ(filled[5], (MapPos{4, 7, 0}));
        }
        EXPECT_EQ(engine.getNodeCount(), 0) << "writing resets the engine";
        EXPECT_EQ(engine.writePath(path), 0);
    }
}

TEST(AStarResourceTest, ANewPathRecordIsIdleAndEmpty) {
    const BotMain::Path path;
    EXPECT_EQ(path.m_state, BotMain::Path::Idle);
    EXPECT_TRUE(path.m_coarsePoints.empty());
    EXPECT_TRUE(path.m_points.empty());
    EXPECT_EQ(path.m_flags, 0u);
    EXPECT_EQ(path.m_progress, 0);
    EXPECT_EQ(path.m_nextIndex, 0);
    EXPECT_EQ(path.m_arrivalRadius, 0.0f);
}

// A path of three nodes joins the ring behind its contents when it fits with a place to spare, else the ring is
// emptied.
TEST(AStarResourceTest, APathJoinsTheRingOnlyWhenItFits) {
    struct Case {
        int32_t capacity, first, end;
        int32_t endAfter;
        std::vector<int32_t> places;  // where the start, middle and goal land
    };
    const Case cases[] = {
        {8, 6, 7, 2, {7, 0, 1}},  // wraps round
        {8, 6, 2, 5, {2, 3, 4}},  // four held, three more fit
        {4, 0, 1, 0, {}},         // three and one fill it: emptied
        {8, 5, 2, 5, {}},         // five held: emptied
        {0, 0, 0, 0, {}},
    };
    Graph g;
    g.vertices = {{10, 0, 0, 0}, {11, 0, 0, 0}, {12, 0, 0, 0}};
    g.edges = {{0, 1, 1.0f}, {1, 2, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + " " + std::to_string(c.first) + " " + std::to_string(c.end));
        auto calls = std::make_shared<Calls>();
        GraphSearch type(g, 0, 2, calls);
        AStarResource engine;
        ASSERT_TRUE(engine.search(type));
        std::vector<MapPos> places(8, MapPos{-1, -1, -1});
        AStarPointRing ring{c.capacity, c.first, c.end, places.data()};
        EXPECT_EQ(engine.appendPathToRing(ring), 3);
        EXPECT_EQ(ring.end, c.endAfter);
        EXPECT_EQ(ring.first, c.first);
        int written = 0;
        for (const MapPos& p : places) written += p.x >= 0;
        EXPECT_EQ(written, int(c.places.size()));
        for (size_t i = 0; i < c.places.size(); ++i) EXPECT_EQ(places[size_t(c.places[i])].x, 10 + int32_t(i));
    }
}

// A type reporting a fresh neighbour in each of its 256 places, whose goal is never met.
class FloodSearch : public AStarType {
public:
    FloodSearch() { m_maxNeighbours = 256; m_maxIterations = 1000000; }
    AStarType* clone() const override { return new FloodSearch(*this); }
    int32_t heuristic(const AStarNode&) override { return 0; }
    int32_t getNeighbours(const AStarNode&, AStarNode* nodes[], float costs[]) override {
        for (int32_t i = 0; i < m_maxNeighbours; ++i) {
            nodes[i]->x = ++m_next;
            nodes[i]->z = nodes[i]->key = nodes[i]->y = nodes[i]->h = 0;
            costs[i] = 1.0f;
        }
        return m_maxNeighbours;
    }
    bool isGoal(AStarNode&) override { return false; }
    void initStart(AStarNode& node) override { node.x = -1; }
    void initGoal(AStarNode& node) override { node.x = -2; }

private:
    int32_t m_next = 0;
};

// Seven engines each holding 63 expansions' nodes (16,130) take nearly all of the shared pool's 28 chunks; an
// eighth runs out of nodes and fails cleanly, and its nodes go back.
TEST(AStarResourceTest, TheSharedPoolsLimitEndsASearchCleanly) {
    StepClock clock;
    vdtest::RestoreGlobal<IAITimer*> timer(kesk::vd::ai::aiTimer, &clock);
    std::vector<std::unique_ptr<AStarResource>> engines;
    FloodSearch type;
    bool running = false;
    for (int i = 0; i < 7; ++i) {
        engines.push_back(std::make_unique<AStarResource>());
        ASSERT_TRUE(engines.back()->searchSlice(type, false, running, 63.5));
        ASSERT_TRUE(running);
        EXPECT_EQ(engines.back()->getNodeCount(), 2 + 63 * 256);
    }
    EXPECT_EQ(AStarResource::getNodeChunkCount(), 28);
    AStarResource eighth;
    EXPECT_FALSE(eighth.searchSlice(type, false, running, 63.5));
    EXPECT_FALSE(running);
    EXPECT_EQ(eighth.getNodeCount(), 0);
    EXPECT_EQ(AStarResource::getNodeChunkCount(), 28);
    engines.pop_back();
    ASSERT_TRUE(eighth.searchSlice(type, false, running, 63.5)) << "the nodes of an engine gone are free again";
}

}  // namespace
}  // namespace astarresourcetest
