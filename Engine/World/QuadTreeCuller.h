#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/Rend/Frustum.h"
#include "Engine/World/ICuller.h"

namespace kesk::orn2::world {

// A loose quadtree over the x/z plane for objects that move. Every cell exists from init on; an entry is listed in
// each cell its sphere overlaps at the depth its radius allows, and query stamps report it once however many
// cells list it.
class QuadTreeCuller final : public ICuller {
public:
    struct Entry;
    struct Cell {
        // Listings in this cell and every cell below it.
        uint32_t count = 0;
        // Where the children's centres start in the tree's table of them.
        uint32_t firstChild = 0;
        Cell* parent = nullptr;
        Cell* child[4] = {nullptr, nullptr, nullptr, nullptr};
        Vec3 centre;
        // The radius of the circle around the square, plus the root's loose margin.
        float size = 0.0f;
        std::vector<Entry*> list;
    };
    struct Entry {
        Vec3 position;
        IObject* object = nullptr;
        uint32_t stamp = 0;
        // Each cell that lists the entry, with the entry's place in that cell's list.
        std::vector<std::pair<Cell*, uint32_t>> cells;
        uint32_t index = 0;
    };

    static constexpr uintptr_t c_notMoved = 0xFFFFFFFFu;
    // What one tree's cells may take; a world of 16,384 units needs about 31 MB.
    static constexpr uint64_t c_maxCellBytes = 32ull << 20;

    QuadTreeCuller() = default;
    QuadTreeCuller(const QuadTreeCuller&) = delete;
    QuadTreeCuller& operator=(const QuadTreeCuller&) = delete;

    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override;
    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_QuadTreeCuller; }

    uintptr_t insert(const Vec3& position, float radius, IObject* object) override;
    void init(const Vec3& centre, float halfSize, float minCellSize, float extent) override;
    void remove(uintptr_t handle) override;
    uintptr_t move(uintptr_t handle, const Vec3& position, float radius) override;
    void build() override {}
    void clear() override {}
    void collectAll(std::vector<IObject*>&) override {}
    void querySegment(const Vec3& start, const Vec3& movement,
                      std::vector<std::pair<float, IObject*>>& out) override;
    void querySphere(const Vec3& centre, float radius, std::vector<IObject*>& out,
                     ObjectPredicator* predicator) override;
    void queryView(const Frustum& view, std::vector<IObject*>& inside, std::vector<IObject*>& partial,
                   ObjectPredicator* predicator) override;
    void newQueryStamp() override { ++m_stamp; }
    void querySphereSameStamp(const Vec3& centre, float radius, std::vector<IObject*>& out,
                              ObjectPredicator* predicator) override;

    // The cells init would make for this extent and smallest cell size; 0 when they cannot be made.
    static uint64_t cellCountFor(float extent, float minCellSize);
    static bool fitsMemoryCap(float extent, float minCellSize);
    static constexpr uint32_t cellBytes() { return sizeof(Cell); }
    const Cell* rootCell() const { return m_root; }
    // The pools every quad tree of the process shares; null while no tree holds them.
    static IMemoryPool* sharedCellPool();
    static IMemoryPool* sharedEntryPool();
    uint32_t stamp() const { return m_stamp; }

    static inline int32_t liveEntries = 0;
    static inline uint64_t viewInsideCount = 0;
    static inline uint64_t viewPartialCount = 0;

private:
    ~QuadTreeCuller() override;

    Cell* buildCell(Cell* parent, const Vec3& centre, float size, float offset, float minCellSize);
    void indexLeaves(Cell* cell, uint32_t x, uint32_t z);
    bool listEntryInLeaves(Entry* entry, float radius, uint32_t& listed);
    void freeCells(Cell* cell);
    uint32_t listEntry(Cell* cell, Entry* entry, float radius);
    void unlistEntry(Entry* entry);
    void freeEntry(Entry* entry);
    void visitSphere(Cell* cell, const Vec3& centre, float radius, std::vector<IObject*>& out,
                     ObjectPredicator* predicator);
    void visitSegment(Cell* cell, std::vector<std::pair<float, IObject*>>& out);
    bool segmentReaches(float cx, float cz, float size) const;
    struct LeafInOrder;
    bool visitSegmentLeaves(std::vector<std::pair<float, IObject*>>& out);
    void collectCrossing(Cell* cell, std::vector<std::pair<float, IObject*>>& out);
    bool leafRange(float p, float first, float reach, int& lo, int& hi) const;
    uint32_t walkOrderOf(uint32_t x, uint32_t z) const;
    void measureLeafSlack();
    void visitView(Cell* cell, const Frustum& view, float eyeHeight);
    void takeBelow(Cell* cell, const Cell* seen);
    bool viewAccepts(IObject* object) const;

    uint32_t m_refCount = 1;
    bool m_initialised = false;
    bool m_holdsPools = false;
    Cell* m_root = nullptr;
    uint32_t m_stamp = 0;
    std::vector<Entry*> m_entries;
    // The x/z centres of each cell's four children side by side, so that a walk tests a child before it reads it.
    std::vector<std::pair<float, float>> m_childCentres;

    // The smallest cells as a grid, x-major, with their centres at hand: an entry small enough to be listed only
    // in them is tested against the few near it instead of walking down from the root. The leaves sit on a regular
    // grid, `m_leafSpacing` apart from the first one's centre.
    std::vector<Cell*> m_leaves;
    std::vector<std::pair<float, float>> m_leafCentres;
    uint32_t m_leavesPerSide = 0;
    float m_leafSize = 0.0f;
    // A smaller radius than this ends in the leaves wherever the entry is.
    float m_leafParentSize = 0.0f;
    float m_firstLeafX = 0.0f;
    float m_firstLeafZ = 0.0f;
    float m_leafSpacing = 0.0f;
    float m_leafsPerUnit = 0.0f;
    // How far within its own size a point must lie of each leaf's centre for all the leaf's parents to reach it.
    std::vector<float> m_leafSlack;
    float m_slackMargin = 0.0f;
    // Listings in cells that have children; while there are none, a query need look at the leaves only.
    uint32_t m_innerListings = 0;

    // The query under way.
    Vec3 m_segmentStart;
    Vec3 m_segmentEnd;
    Vec3 m_segmentDirection;
    float m_xzDirX = 0.0f;
    float m_xzDirZ = 0.0f;
    float m_xzMidX = 0.0f;
    float m_xzMidZ = 0.0f;
    float m_xzHalfLength = 0.0f;
    ObjectPredicator* m_predicator = nullptr;
    std::vector<IObject*>* m_inside = nullptr;
    std::vector<IObject*>* m_partial = nullptr;
};

IBase* createQuadTreeCuller(uint32_t interfaceId, uint32_t outer);

}  // namespace kesk::orn2::world
