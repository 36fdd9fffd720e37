#include "Engine/World/QuadTreeCuller.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/CullerPool.h"
#include "Engine/Object/IObject.h"
#include "Engine/World/ObjectFlagPredicator.h"

namespace kesk::orn2::world {

namespace {

constexpr uint32_t c_cellBlockBytes = 0x16000;
constexpr uint32_t c_entryBlockBytes = 65536;
// Deeper than this no world is subdivided; it keeps the count below from overflowing.
constexpr int c_maxDepth = 16;
// The most leaves along one side that an entry listed only in leaves can reach, with a leaf of margin each way.
constexpr int c_leafReachSpan = 9;

// Shared by every quad tree of the process; each tree that uses them holds a reference of its own.
IMemoryPool* cellPool = nullptr;
IMemoryPool* entryPool = nullptr;

void holdPool(IMemoryPool*& pool, uint32_t elementSize, uint32_t blockBytes) {
    if (pool)
        pool->addRef();
    else
        pool = makeCullerPool(elementSize, blockBytes);
}

void dropPool(IMemoryPool*& pool) {
    if (pool && pool->release() == 0) pool = nullptr;
}


float xzDistanceSquared(float x0, float z0, float x1, float z1) {
    const float dx = x1 - x0;
    const float dz = z1 - z0;
    return dx * dx + dz * dz;
}

}  // namespace

QuadTreeCuller::~QuadTreeCuller() {
    for (Entry* entry : m_entries) {
        entry->~Entry();
        entryPool->free(entry);
        --liveEntries;
    }
    m_entries.clear();
    if (m_root) freeCells(m_root);
    m_root = nullptr;
    if (m_holdsPools) {
        dropPool(cellPool);
        dropPool(entryPool);
    }
}

IMemoryPool* QuadTreeCuller::sharedCellPool() { return cellPool; }
IMemoryPool* QuadTreeCuller::sharedEntryPool() { return entryPool; }

uint32_t QuadTreeCuller::release() {
    const uint32_t left = --m_refCount;
    if (left == 0) delete this;
    return left;
}

IBase* QuadTreeCuller::queryInterface(uint32_t interfaceId) {
    return interfaceId == IID_IBase || interfaceId == IID_ICuller ? interfaceOf<ICuller>(this) : nullptr;
}

uint64_t QuadTreeCuller::cellCountFor(float extent, float minCellSize) {
    const float size = extent + 2.0f;
    if (!std::isfinite(size) || !(size > 0.0f) || !std::isfinite(minCellSize) || !(minCellSize > 0.0f)) return 0;
    uint64_t count = 1;
    uint64_t level = 1;
    float at = size;
    for (int depth = 0; minCellSize < at; ++depth) {
        if (depth == c_maxDepth) return 0;
        at *= 0.5f;
        level *= 4;
        count += level;
    }
    return count;
}

bool QuadTreeCuller::fitsMemoryCap(float extent, float minCellSize) {
    const uint64_t cells = cellCountFor(extent, minCellSize);
    return cells != 0 && cells * sizeof(Cell) <= c_maxCellBytes;
}

void QuadTreeCuller::init(const Vec3& centre, float, float minCellSize, float extent) {
    if (!fitsMemoryCap(extent, minCellSize) || !std::isfinite(centre.x) || !std::isfinite(centre.z)) {
        VD_LOG(c_DTWarning) << "quad tree refused: extent " << extent << ", smallest cell " << minCellSize;
        return;
    }
    if (!m_holdsPools) {
        holdPool(cellPool, sizeof(Cell), c_cellBlockBytes);
        holdPool(entryPool, sizeof(Entry), c_entryBlockBytes);
        m_holdsPools = true;
    }
    for (Entry* entry : m_entries) entry->cells.clear();
    if (m_root) freeCells(m_root);
    m_childCentres.clear();
    m_innerListings = 0;
    const float size0 = extent + 2.0f;
    m_root = buildCell(nullptr, Vec3(centre.x, 0.0f, centre.z), size0, 0.5f * std::sqrt(size0 * size0 * 0.5f),
                       minCellSize);
    m_initialised = m_root != nullptr;
    m_leaves.clear();
    m_leafCentres.clear();
    m_leavesPerSide = 0;
    int depth = 0;
    for (const Cell* cell = m_root; cell && cell->child[0]; cell = cell->child[0]) ++depth;
    if (m_root && depth > 0) {
        m_leavesPerSide = 1u << depth;
        m_leaves.assign(size_t(m_leavesPerSide) * m_leavesPerSide, nullptr);
        m_leafCentres.assign(m_leaves.size(), {0.0f, 0.0f});
        indexLeaves(m_root, 0, 0);
        const Cell* first = m_leaves.front();
        const Cell* lastAlongX = m_leaves[size_t(m_leavesPerSide - 1) * m_leavesPerSide];
        m_leafSize = first->size;
        m_leafParentSize = first->parent->size;
        m_firstLeafX = first->centre.x;
        m_firstLeafZ = first->centre.z;
        m_leafSpacing = (lastAlongX->centre.x - first->centre.x) / float(m_leavesPerSide - 1);
        m_leafsPerUnit = 1.0f / m_leafSpacing;
        // A tree whose cells failed to be made part way keeps to the walk from the root.
        if (std::find(m_leaves.begin(), m_leaves.end(), nullptr) != m_leaves.end() || !(m_leafSpacing > 0.0f))
            m_leavesPerSide = 0;
        else
            measureLeafSlack();
    }
    // Entries made over the old cells are listed again where they now fall.
    for (Entry* entry : m_entries)
        if (m_root) listEntry(m_root, entry, entry->object->getRadius());
}

QuadTreeCuller::Cell* QuadTreeCuller::buildCell(Cell* parent, const Vec3& centre, float size, float offset,
                                                float minCellSize) {
    void* memory = cellPool->allocate(sizeof(Cell));
    if (!memory) return nullptr;
    Cell* cell = new (memory) Cell();
    cell->parent = parent;
    cell->centre = centre;
    cell->size = size;
    if (minCellSize < size) {
        const float h = offset;
        const Vec3 centres[4] = {Vec3(centre.x - h, 0.0f, centre.z - h), Vec3(centre.x + h, 0.0f, centre.z - h),
                                 Vec3(centre.x + h, 0.0f, centre.z + h), Vec3(centre.x - h, 0.0f, centre.z + h)};
        cell->firstChild = static_cast<uint32_t>(m_childCentres.size());
        for (const Vec3& c : centres) m_childCentres.emplace_back(c.x, c.z);
        for (int i = 0; i < 4; ++i) cell->child[i] = buildCell(cell, centres[i], 0.5f * size, 0.5f * offset, minCellSize);
    }
    return cell;
}

void QuadTreeCuller::indexLeaves(Cell* cell, uint32_t x, uint32_t z) {
    if (!cell) return;
    if (!cell->child[0]) {
        const size_t at = size_t(x) * m_leavesPerSide + z;
        if (at >= m_leaves.size()) return;
        m_leaves[at] = cell;
        m_leafCentres[at] = {cell->centre.x, cell->centre.z};
        return;
    }
    // Children 1 and 2 lie towards +x, 2 and 3 towards +z.
    for (uint32_t i = 0; i < 4; ++i)
        indexLeaves(cell->child[i], 2 * x + (i == 1 || i == 2 ? 1 : 0), 2 * z + (i >= 2 ? 1 : 0));
}

// Each leaf's circle lies inside every parent's, touching the outermost ones: the slack is how far inside the
// leaf's centre a point must be, beyond the leaf's own size, for every parent's circle to hold it, measured on the
// centres as they were made. A point that far inside needs no parent tested; `m_slackMargin` covers the rounding
// of a test made in floats on the largest cell.
void QuadTreeCuller::measureLeafSlack() {
    m_leafSlack.assign(m_leaves.size(), 0.0f);
    for (size_t i = 0; i < m_leaves.size(); ++i) {
        const Cell* leaf = m_leaves[i];
        double slack = leaf->size;
        for (const Cell* up = leaf->parent; up; up = up->parent) {
            const double dx = double(leaf->centre.x) - double(up->centre.x);
            const double dz = double(leaf->centre.z) - double(up->centre.z);
            slack = std::min(slack, double(up->size) - std::sqrt(dx * dx + dz * dz));
        }
        m_leafSlack[i] = float(slack);
    }
    m_slackMargin = 1e-5f * (m_root->size + std::fabs(m_root->centre.x) + std::fabs(m_root->centre.z)) + 1e-3f;
}

void QuadTreeCuller::freeCells(Cell* cell) {
    for (Cell* child : cell->child)
        if (child) freeCells(child);
    cell->~Cell();
    cellPool->free(cell);
}

// A leaf found by a listing or a query, with its place in the walk's order; left uninitialised in the arrays.
struct QuadTreeCuller::LeafInOrder {
    uint32_t order;
    Cell* leaf;
    bool operator<(const LeafInOrder& other) const { return order < other.order; }
};

// The leaves whose centres lie within reach of p along one axis, and a hundredth of a leaf more each way for the
// rounding of the centres made cell by cell; false when they are too many to take one by one.
bool QuadTreeCuller::leafRange(float p, float first, float reach, int& lo, int& hi) const {
    const int last = int(m_leavesPerSide) - 1;
    const float a = std::clamp((p - reach - first) * m_leafsPerUnit - 0.01f, -2.0f, float(last) + 2.0f);
    const float b = std::clamp((p + reach - first) * m_leafsPerUnit + 0.01f, -2.0f, float(last) + 2.0f);
    // Both lie within -2 and the last leaf + 2, where a conversion and one comparison round them.
    const int ta = int(a);
    const int tb = int(b);
    lo = std::max(ta + (float(ta) < a ? 1 : 0), 0);
    hi = std::min(tb - (float(tb) > b ? 1 : 0), last);
    return hi - lo < c_leafReachSpan;
}

// The place of a leaf in the order of the walk from the root: child 0 (-x, -z), 1 (+x, -z), 2 (+x, +z), 3 (-x, +z)
// at every level.
uint32_t QuadTreeCuller::walkOrderOf(uint32_t x, uint32_t z) const {
    uint32_t key = 0;
    for (uint32_t bit = m_leavesPerSide >> 1; bit; bit >>= 1) {
        const bool bx = x & bit;
        const bool bz = z & bit;
        key = key * 4 + (bz ? (bx ? 2u : 3u) : (bx ? 1u : 0u));
    }
    return key;
}

// The leaves the walk from the root would list the entry in, found among those near it by the walk's own tests (the
// leaf's and each of its parents'), listed in the walk's order; false when the walk must be taken after all.
bool QuadTreeCuller::listEntryInLeaves(Entry* entry, float radius, uint32_t& listed) {
    const float px = entry->position.x;
    const float pz = entry->position.z;
    const float reach = radius + m_leafSize;
    int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!leafRange(px, m_firstLeafX, reach, x0, x1) || !leafRange(pz, m_firstLeafZ, reach, z0, z1)) return false;
    LeafInOrder found[c_leafReachSpan * c_leafReachSpan];
    size_t count = 0;
    const float reach2 = reach * reach;
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) {
            const size_t at = size_t(x) * m_leavesPerSide + size_t(z);
            const auto [cx, cz] = m_leafCentres[at];
            const float d2 = xzDistanceSquared(cx, cz, px, pz);
            if (d2 > reach2) continue;
            Cell* leaf = m_leaves[at];
            const float inside = radius + m_leafSlack[at] - m_slackMargin;
            bool reached = true;
            for (const Cell* up = leaf->parent; up && reached && !(inside > 0.0f && d2 <= inside * inside);
                 up = up->parent) {
                const float upReach = radius + up->size;
                reached = !(xzDistanceSquared(up->centre.x, up->centre.z, px, pz) > upReach * upReach);
            }
            if (reached) found[count++] = {walkOrderOf(uint32_t(x), uint32_t(z)), leaf};
        }
    std::sort(found, found + count);
    for (size_t i = 0; i < count; ++i) {
        Cell* leaf = found[i].leaf;
        entry->cells.emplace_back(leaf, static_cast<uint32_t>(leaf->list.size()));
        leaf->list.push_back(entry);
        for (Cell* up = leaf; up; up = up->parent) ++up->count;
    }
    listed = static_cast<uint32_t>(count);
    return true;
}

uint32_t QuadTreeCuller::listEntry(Cell* cell, Entry* entry, float radius) {
    // So small an entry is listed only in leaves, wherever it is.
    uint32_t listed = 0;
    if (cell == m_root && m_leavesPerSide != 0 && radius >= 0.0f && radius < m_leafParentSize &&
        std::isfinite(entry->position.x) && std::isfinite(entry->position.z) && listEntryInLeaves(entry, radius, listed))
        return listed;
    const float reach = radius + cell->size;
    if (xzDistanceSquared(cell->centre.x, cell->centre.z, entry->position.x, entry->position.z) > reach * reach)
        return 0;
    if (cell->child[0] && radius < cell->size) {
        for (Cell* child : cell->child) listed += listEntry(child, entry, radius);
    } else {
        entry->cells.emplace_back(cell, static_cast<uint32_t>(cell->list.size()));
        cell->list.push_back(entry);
        if (cell->child[0]) ++m_innerListings;
        listed = 1;
    }
    cell->count += listed;
    return listed;
}

void QuadTreeCuller::unlistEntry(Entry* entry) {
    for (const auto& [cell, at] : entry->cells) {
        Entry* last = cell->list.back();
        if (last != entry) {
            cell->list[at] = last;
            for (auto& place : last->cells)
                if (place.first == cell) place.second = at;
        }
        cell->list.pop_back();
        if (cell->child[0]) --m_innerListings;
        for (Cell* up = cell; up; up = up->parent) --up->count;
    }
    entry->cells.clear();
}

void QuadTreeCuller::freeEntry(Entry* entry) {
    Entry* last = m_entries.back();
    m_entries[entry->index] = last;
    last->index = entry->index;
    m_entries.pop_back();
    entry->~Entry();
    entryPool->free(entry);
    --liveEntries;
}

uintptr_t QuadTreeCuller::insert(const Vec3& position, float radius, IObject* object) {
    if (!m_root || position.y == 0.0f || !object) return 0;
    void* memory = entryPool->allocate(sizeof(Entry));
    if (!memory) return 0;
    Entry* entry = new (memory) Entry();
    entry->position = position;
    entry->object = object;
    entry->index = static_cast<uint32_t>(m_entries.size());
    m_entries.push_back(entry);
    ++liveEntries;
    if (listEntry(m_root, entry, radius) == 0) {
        freeEntry(entry);
        return 0;
    }
    return reinterpret_cast<uintptr_t>(entry);
}

void QuadTreeCuller::remove(uintptr_t handle) {
    if (!handle || handle == c_notMoved) return;
    Entry* entry = reinterpret_cast<Entry*>(handle);
    unlistEntry(entry);
    freeEntry(entry);
}

uintptr_t QuadTreeCuller::move(uintptr_t handle, const Vec3& position, float radius) {
    if (!handle || handle == c_notMoved) return c_notMoved;
    Entry* entry = reinterpret_cast<Entry*>(handle);
    IObject* object = entry->object;
    if (distanceSquared(entry->position, worldPositionOf(object)) < 1.0f) return c_notMoved;
    if (!(radius > 0.0f)) radius = object->getRadius();
    // The entry is listed again where it now falls: a new one would cost its cell list a heap block at every move.
    unlistEntry(entry);
    entry->position = position;
    if (!m_root || position.y == 0.0f || listEntry(m_root, entry, radius) == 0) {
        freeEntry(entry);
        return 0;
    }
    return handle;
}

void QuadTreeCuller::querySphere(const Vec3& centre, float radius, std::vector<IObject*>& out,
                                 ObjectPredicator* predicator) {
    ++m_stamp;
    querySphereSameStamp(centre, radius, out, predicator);
}

void QuadTreeCuller::querySphereSameStamp(const Vec3& centre, float radius, std::vector<IObject*>& out,
                                          ObjectPredicator* predicator) {
    m_predicator = predicator;
    if (m_root) visitSphere(m_root, centre, radius, out, predicator);
}

void QuadTreeCuller::visitSphere(Cell* cell, const Vec3& centre, float radius, std::vector<IObject*>& out,
                                 ObjectPredicator* predicator) {
    const float reach = cell->size + radius;
    if (xzDistanceSquared(cell->centre.x, cell->centre.z, centre.x, centre.z) > reach * reach) return;
    for (Entry* entry : cell->list) {
        if (entry->stamp == m_stamp) continue;
        entry->stamp = m_stamp;
        IObject* object = entry->object;
        const float touch = object->getRadius() + radius;
        if (distanceSquared(centre, worldPositionOf(object)) < touch * touch && (!predicator || predicator->accept(object)))
            out.push_back(object);
    }
    for (Cell* child : cell->child)
        if (child && child->count) visitSphere(child, centre, radius, out, predicator);
}

void QuadTreeCuller::querySegment(const Vec3& start, const Vec3& movement,
                                  std::vector<std::pair<float, IObject*>>& out) {
    const float length = std::sqrt(dot(movement, movement));
    if (!(length > 0.001f) || !m_root) return;
    ++m_stamp;
    m_segmentStart = start;
    m_segmentEnd = Vec3(start.x + movement.x, start.y + movement.y, start.z + movement.z);
    m_segmentDirection = Vec3(movement.x / length, movement.y / length, movement.z / length);
    const float xzLength = std::sqrt(movement.x * movement.x + movement.z * movement.z);
    if (xzLength > c_mathEpsilon) {
        m_xzDirX = movement.x / xzLength;
        m_xzDirZ = movement.z / xzLength;
    } else {
        m_xzDirX = m_xzDirZ = 0.0f;
    }
    m_xzHalfLength = 0.5f * xzLength;
    m_xzMidX = start.x + m_xzDirX * m_xzHalfLength;
    m_xzMidZ = start.z + m_xzDirZ * m_xzHalfLength;
    if (visitSegmentLeaves(out)) return;
    if (segmentReaches(m_root->centre.x, m_root->centre.z, m_root->size)) visitSegment(m_root, out);
}

// While every entry is listed in leaves only, what the walk from the root finds is what the leaves it would reach
// list, in its order: the leaves near the segment that pass their own test and every parent's.
bool QuadTreeCuller::visitSegmentLeaves(std::vector<std::pair<float, IObject*>>& out) {
    if (m_leavesPerSide == 0 || m_innerListings != 0 || !std::isfinite(m_xzMidX) || !std::isfinite(m_xzMidZ) ||
        !std::isfinite(m_xzHalfLength))
        return false;
    const float reach = m_leafSize + m_xzHalfLength;
    int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!leafRange(m_xzMidX, m_firstLeafX, reach, x0, x1) || !leafRange(m_xzMidZ, m_firstLeafZ, reach, z0, z1))
        return false;
    // The parents already judged in this query, each with whether it and all above it are reached.
    // Left uninitialised: a query fills only the few it needs.
    struct Judged {
        const Cell* cell;
        bool reached;
    };
    Judged judged[4 * c_leafReachSpan * c_leafReachSpan];
    size_t judgedCount = 0;
    const auto judgedAs = [&](const Cell* cell, bool& reached) {
        for (size_t i = 0; i < judgedCount; ++i)
            if (judged[i].cell == cell) {
                reached = judged[i].reached;
                return true;
            }
        return false;
    };
    const auto parentsReached = [&](const Cell* leaf) {
        const Cell* chain[c_maxDepth + 2];
        size_t depth = 0;
        bool reached = true;
        for (const Cell* up = leaf->parent; up && !judgedAs(up, reached); up = up->parent) chain[depth++] = up;
        while (depth > 0) {
            const Cell* cell = chain[--depth];
            reached = reached && segmentReaches(cell->centre.x, cell->centre.z, cell->size);
            if (judgedCount < std::size(judged)) judged[judgedCount++] = {cell, reached};
        }
        return reached;
    };
    LeafInOrder found[c_leafReachSpan * c_leafReachSpan];
    size_t count = 0;
    for (int x = x0; x <= x1; ++x)
        for (int z = z0; z <= z1; ++z) {
            const size_t at = size_t(x) * m_leavesPerSide + size_t(z);
            const auto [cx, cz] = m_leafCentres[at];
            if (!segmentReaches(cx, cz, m_leafSize)) continue;
            Cell* leaf = m_leaves[at];
            if (!leaf->count) continue;
            // A segment whose whole x/z extent lies within the leaf's slack is inside every parent's circle.
            const float inside = m_leafSlack[at] - m_slackMargin - m_xzHalfLength;
            const bool certain = inside > 0.0f && xzDistanceSquared(cx, cz, m_xzMidX, m_xzMidZ) <= inside * inside;
            if (certain || parentsReached(leaf)) found[count++] = {walkOrderOf(uint32_t(x), uint32_t(z)), leaf};
        }
    std::sort(found, found + count);
    for (size_t i = 0; i < count; ++i) collectCrossing(found[i].leaf, out);
    return true;
}

// Every test is taken, none skipped: a branch on each of them costs more than the arithmetic.
bool QuadTreeCuller::segmentReaches(float cx, float cz, float size) const {
    const float size2 = size * size;
    const float reach = size + m_xzHalfLength;
    bool far = xzDistanceSquared(cx, cz, m_xzMidX, m_xzMidZ) > reach * reach;
    if (m_xzDirX != 0.0f || m_xzDirZ != 0.0f) {
        const float along = (cx - m_segmentStart.x) * m_xzDirX + (cz - m_segmentStart.z) * m_xzDirZ;
        const float nx = m_segmentStart.x + m_xzDirX * along;
        const float nz = m_segmentStart.z + m_xzDirZ * along;
        far |= xzDistanceSquared(cx, cz, nx, nz) > size2;
        far |= (along < 0.0f) & (xzDistanceSquared(cx, cz, m_segmentStart.x, m_segmentStart.z) > size2);
        far |= (along > 2.0f * m_xzHalfLength) & (xzDistanceSquared(cx, cz, m_segmentEnd.x, m_segmentEnd.z) > size2);
    }
    // A vertical segment has no x/z line: the midpoint test above keeps the cells within their size of it.
    return !far;
}

// The cell is reached; its children are tested from the table before any of them is read.
void QuadTreeCuller::visitSegment(Cell* cell, std::vector<std::pair<float, IObject*>>& out) {
    collectCrossing(cell, out);
    // A child is half its parent's size, as it was made.
    const float childSize = 0.5f * cell->size;
    if (!cell->child[0] && !cell->child[1] && !cell->child[2] && !cell->child[3]) return;
    const std::pair<float, float>* centres = &m_childCentres[cell->firstChild];
    bool reached[4];
    for (uint32_t i = 0; i < 4; ++i) reached[i] = segmentReaches(centres[i].first, centres[i].second, childSize);
    for (uint32_t i = 0; i < 4; ++i) {
        Cell* child = cell->child[i];
        if (reached[i] && child && child->count) visitSegment(child, out);
    }
}

// The entries of the cell not yet seen in this query whose spheres the segment crosses, with their distance along.
void QuadTreeCuller::collectCrossing(Cell* cell, std::vector<std::pair<float, IObject*>>& out) {
    for (Entry* entry : cell->list) {
        if (entry->stamp == m_stamp) continue;
        entry->stamp = m_stamp;
        IObject* object = entry->object;
        const Vec3 p = worldPositionOf(object);
        const float r = object->getRadius();
        const float r2 = r * r;
        const Vec3 toCentre(p.x - m_segmentStart.x, p.y - m_segmentStart.y, p.z - m_segmentStart.z);
        const float t = dot(toCentre, m_segmentDirection);
        bool crosses = distanceSquared(m_segmentStart, p) <= r2 || distanceSquared(m_segmentEnd, p) <= r2;
        if (!crosses && t >= 0.0f) {
            const Vec3 nearest(m_segmentStart.x + m_segmentDirection.x * t, m_segmentStart.y + m_segmentDirection.y * t,
                               m_segmentStart.z + m_segmentDirection.z * t);
            crosses = distanceSquared(nearest, p) <= r2;
        }
        if (crosses) out.emplace_back(t, object);
    }
}

bool QuadTreeCuller::viewAccepts(IObject* object) const {
    if (m_predicator && !(m_predicator->getFlags() & visible)) return m_predicator->accept(object);
    return object->m_flags & visible;
}

void QuadTreeCuller::queryView(const Frustum& view, std::vector<IObject*>& inside, std::vector<IObject*>& partial,
                               ObjectPredicator* predicator) {
    ++m_stamp;
    m_predicator = predicator;
    if (!m_root) return;
    // Cells are flat, so they are judged against the view turned upright about its own eye.
    Mat4 upright = view.m_transform;
    const Vec3 up(0.0f, 1.0f, 0.0f);
    Vec3 forward = upright.row(2);
    forward.normalize();
    Vec3 side = cross(up, forward);
    side.normalize();
    forward = cross(side, up);
    const Vec3 axes[3] = {side, up, forward};
    for (int i = 0; i < 3; ++i) {
        upright.m[i][0] = axes[i].x;
        upright.m[i][1] = axes[i].y;
        upright.m[i][2] = axes[i].z;
    }
    Frustum turned = view;
    turned.setTransform(upright);
    m_inside = &inside;
    m_partial = &partial;
    const size_t insideBefore = inside.size();
    const size_t partialBefore = partial.size();
    visitView(m_root, turned, upright.m[3][1]);
    viewInsideCount += inside.size() - insideBefore;
    viewPartialCount += partial.size() - partialBefore;
}

void QuadTreeCuller::visitView(Cell* cell, const Frustum& view, float eyeHeight) {
    const Frustum::SphereResult seen = view.testSphere(Vec3(cell->centre.x, eyeHeight, cell->centre.z), cell->size);
    if (seen == Frustum::outside) return;
    if (seen == Frustum::fullyInside) {
        takeBelow(cell, cell);
        return;
    }
    for (Entry* entry : cell->list) {
        if (entry->stamp == m_stamp) continue;
        entry->stamp = m_stamp;
        if (viewAccepts(entry->object)) m_partial->push_back(entry->object);
    }
    for (Cell* child : cell->child)
        if (child && child->count) visitView(child, view, eyeHeight);
}

// An entry listed elsewhere too may reach out of the cell seen whole.
void QuadTreeCuller::takeBelow(Cell* cell, const Cell* seen) {
    for (Entry* entry : cell->list) {
        if (entry->stamp == m_stamp) continue;
        entry->stamp = m_stamp;
        IObject* object = entry->object;
        if (!viewAccepts(object)) continue;
        bool whole = true;
        if (entry->cells.size() != 1) {
            const Vec3 p = worldPositionOf(object);
            const float reach = object->getRadius() + seen->size;
            whole = reach * reach > xzDistanceSquared(seen->centre.x, seen->centre.z, p.x, p.z);
        }
        (whole ? m_inside : m_partial)->push_back(object);
    }
    for (Cell* child : cell->child)
        if (child && child->count) takeBelow(child, seen);
}

IBase* createQuadTreeCuller(uint32_t interfaceId, uint32_t outer) {
    if (outer) return nullptr;
    auto* culler = new QuadTreeCuller();
    IBase* answer = culler->queryInterface(interfaceId);
    if (!answer) culler->release();
    return answer;
}

}  // namespace kesk::orn2::world
