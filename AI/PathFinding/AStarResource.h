#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AI/PathFinding/MapPos.h"

namespace kesk::vd::ai {

class IPathBuffer;

// One node of a search. Its identity is (x, z, key); y is the search type's (a terrain height as float bits for
// local searches, a region for strategic ones) and takes no part in it.
struct AStarNode {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t key;
    int32_t h;
    // Place in the open heap, 0 when not there.
    int32_t heapIndex;
    int32_t g;
    int32_t f;
    AStarNode* closedPrev;
    AStarNode* closedNext;
    AStarNode* hashNext;
    AStarNode* parent;
    // The node most recently reached from this one.
    AStarNode* child;
};

// What a graph is to the engine: where a search starts and ends, which nodes neighbour a node at what cost and
// how far a node is from the goal. The engine searches on a copy of its own (`clone`).
class AStarType {
public:
    virtual ~AStarType() = default;
    // A copy on the heap, or null when none can be had.
    virtual AStarType* clone() const = 0;
    // Takes over `other`'s settings in place, as `clone` would copy them; false when `other` is another kind, which
    // then takes a `clone`. The engine keeps the copy of its last search this way, so searches allocate nothing.
    virtual bool copyFrom(const AStarType& other) {
        (void)other;
        return false;
    }
    virtual int32_t heuristic(const AStarNode& node) = 0;
    // Writes x, y, z, key and h of each neighbour into nodes[0 .. count - 1] and the move's cost into costs[i];
    // answers the count, at most `m_maxNeighbours`.
    virtual int32_t getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) = 0;
    // May move the node (onto the exact goal point, say).
    virtual bool isGoal(AStarNode& node) = 0;
    // Set x, y, z and key of the search's two ends.
    virtual void initStart(AStarNode& node) = 0;
    virtual void initGoal(AStarNode& node) = 0;

    // How close to the goal a node must come, in the search type's own terms.
    int32_t m_goalTolerance = 0;
    // The cost a search type reports for a move that is not possible.
    int32_t m_blockedCost = 1048576;
    int32_t m_maxNeighbours = 8;
    // The most nodes a search takes from the open heap, less one.
    int32_t m_maxIterations = 1024;

protected:
    AStarType() = default;
    AStarType(const AStarType&) = default;
    AStarType& operator=(const AStarType&) = default;
};

// A caller's circular buffer of points: `points` has `capacity` places, the contents run from `first` up to
// `end`, and first == end is empty.
struct AStarPointRing {
    int32_t capacity = 0;
    int32_t first = 0;
    int32_t end = 0;
    MapPos* points = nullptr;
};

// An A* engine: the nodes, open heap, closed list and lookup tables of one search at a time, over whatever graph
// its search type describes. A search runs to its end (`search`) or in slices of wall-clock time resumed call
// after call (`searchSlice`); after a found search the path readers read the nodes, which stay until the next
// search, `writePath` or `reset`.
//
// Nodes come from one pool shared by every engine (4,096 a chunk, at most 28 chunks), at most 16,384 per engine.
// Equal f values are ordered by a draw of the global random generator at each comparison, so equal-cost ways are
// taken at random and every search moves the generator.
class AStarResource {
public:
    static constexpr int32_t c_bucketCount = 1009;
    static constexpr int32_t c_maxNodes = 16384;
    static constexpr int32_t c_neighbourPlaces = 256;
    static constexpr uint32_t c_nodesPerChunk = 4096;
    static constexpr int32_t c_maxNodeChunks = 28;

    AStarResource();
    ~AStarResource();
    AStarResource(const AStarResource&) = delete;
    AStarResource& operator=(const AStarResource&) = delete;

    // At most `budgetSeconds` of wall clock. resume false starts a new search on a copy of `type`; resume true
    // goes on with the current one and ignores `type`, and answers false (not running) when there is none. True
    // when the goal was found or the search still runs (`stillRunning` tells which), false when it failed.
    bool searchSlice(AStarType& type, bool resume, bool& stillRunning, const double& budgetSeconds);
    // A new search run to its end; true when the goal was found.
    bool search(AStarType& type);
    // Drops the current search and its nodes.
    void reset();

    // The path from the start after a found search: at most `maxPoints` nodes, those nearest the goal left out;
    // (x, y, z) of each, and its key into `keys` when given. Answers the count written.
    int32_t getPath(MapPos* points, int32_t maxPoints, int32_t* keys);
    // One `addPoint` per node, start first, of (x, key, z); then the engine is reset. Answers the node count.
    int32_t writePath(IPathBuffer& buffer);
    // The path appended behind the ring's contents, goal last, when it fits with room to spare; otherwise the
    // ring is emptied and nothing written. Answers the node count either way.
    int32_t appendPathToRing(AStarPointRing& ring);
    // (x, y, z) of the closed nodes, most recently closed first, at most `maxPoints`; answers the count.
    int32_t getVisitedNodes(MapPos* points, int32_t maxPoints) const;

    // Whether a search waits for its next slice.
    bool isSearching() const { return m_type != nullptr; }
    int32_t getNodeCount() const { return m_nodeCount; }
    // The shared pool's chunks in use, for the pool's limit.
    static int32_t getNodeChunkCount();

private:
    AStarNode* newNode();
    void startSearch(AStarType& type);
    // The step loop of one slice; true when it found the goal.
    bool runSlice(double deadline, bool& stillRunning);
    bool ranksBefore(const AStarNode& a, const AStarNode& b) const;
    void push(AStarNode* node);
    void moveUp(AStarNode* node);
    AStarNode* pop();
    static int32_t bucketOf(int32_t x, int32_t z);
    static AStarNode* findIn(AStarNode* const* table, const AStarNode& like);
    void unlinkOpen(AStarNode* node);
    void close(AStarNode* node);
    void unlinkClosed(AStarNode* node);
    // The nodes from `m_lastNode` back to the start.
    int32_t pathLength() const;

    std::vector<AStarNode*> m_open;
    std::vector<AStarNode*> m_nodes;
    AStarNode** m_openHash = nullptr;
    AStarNode** m_closedHash = nullptr;
    AStarNode* m_closedHead = nullptr;
    int32_t m_nodeCount = 0;
    int32_t m_maxNodes = c_maxNodes;
    AStarNode* m_lastNode = nullptr;
    AStarNode* m_startNode = nullptr;
    AStarNode* m_goalNode = nullptr;
    int32_t m_iterationsLeft = 0;
    int32_t m_neighbourCount = 0;
    // The places the search type may fill, its `m_maxNeighbours` held to the 256 there are.
    int32_t m_neighbourLimit = 0;
    AStarNode* m_neighbours[c_neighbourPlaces] = {};
    float m_neighbourCosts[c_neighbourPlaces] = {};
    AStarType* m_type = nullptr;
    // The copies of the last searches that ended, one a kind (a path alternates a strategic and local searches),
    // each taken over by the next search of its kind.
    AStarType* m_spares[2] = {};

    // The running search's copy becomes the spare.
    void retireType();
};

// The engine made at process start-up, which the strategic maps use to join their cells.
AStarResource& globalAStarResource();

}  // namespace kesk::vd::ai
