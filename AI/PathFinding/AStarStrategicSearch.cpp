/*
 * Supplies an A* search with nodes, moves and costs over a vehicle's strategic map. `setup` comes
 * first: it stores the goal, bounds and limits the other methods read, and moves both ends onto
 * region points so that distances compare like with like. `getNeighbours` then tries 16 directions
 * from a node, and `newPositionAndCost` turns a direction into a neighbour by testing link bits. A
 * node's y is read as a region number, not a height, which is why cells are looked up with y set
 * to 0.
 */
#include "AI/PathFinding/AStarStrategicSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "AI/PathFinding/StrategicMap.h"
#include "AI/PathFinding/Vehicle.h"

namespace kesk::vd::ai {

namespace astarstrategicsearch {
namespace {

constexpr int32_t c_step = StrategicMap::c_cellSize;
constexpr int32_t c_directions = 16;

// The 64-bit parameters keep differences of 32-bit positions from overflowing; the sum is capped
// before it narrows.
int32_t manhattan(int64_t ax, int64_t az, int64_t bx, int64_t bz) {
    return int32_t(std::min<int64_t>(std::llabs(ax - bx) + std::llabs(az - bz), INT32_MAX));
}

bool hasLink(uint32_t links, int32_t bit) { return (links >> bit) & 1u; }

}  // namespace
}  // namespace astarstrategicsearch

namespace ass = astarstrategicsearch;

void AStarStrategicSearch::setup(Vehicle* vehicle, const MapPos& start, const MapPos& goal, float tolerance,
                                 const MapPos& regionMin, const MapPos& regionMax) {
    m_vehicle = vehicle;
    m_maxNeighbours = c_maxNeighbours;
    m_maxIterations = c_maxIterations;
    const double scaled = std::trunc(double(tolerance) * 5.0);
    // Casting NaN or an out-of-range double to int32_t is undefined, hence the test and the clamp.
    // A tolerance of 2.5 gives 12.
    m_goalTolerance = std::isnan(scaled) ? 0 : int32_t(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX)));
    m_regionMin = regionMin;
    m_regionMax = regionMax;
    // Each end at its region's point; an end the map does not hold stays where it was given.
    const StrategicMap* map = vehicle ? vehicle->getStrategicMap() : nullptr;
    const auto regionPointOf = [map](const MapPos& p) {
        const StrategicCell* cell = map ? map->cellAt(p) : nullptr;
        return cell && p.y >= 0 && p.y < 4 ? StrategicMap::regionPoint(p, *cell, p.y) : p;
    };
    m_start = regionPointOf(start);
    m_goal = regionPointOf(goal);
}

AStarType* AStarStrategicSearch::clone() const { return new (std::nothrow) AStarStrategicSearch(*this); }

// A search of another type is refused and leaves this one as it was.
bool AStarStrategicSearch::copyFrom(const AStarType& other) {
    const auto* same = dynamic_cast<const AStarStrategicSearch*>(&other);
    if (!same) return false;
    *this = *same;
    return true;
}

int32_t AStarStrategicSearch::heuristic(const AStarNode& node) {
    return ass::manhattan(node.x, node.z, m_goal.x, m_goal.z);
}

bool AStarStrategicSearch::inRectangle(int64_t x, int64_t z) const {
    // Qualified because the member's own name hides the namespace's function.
    return ai::inRectangle(m_regionMin, m_regionMax, x, z);
}

bool AStarStrategicSearch::isGoal(AStarNode& node) {
    const StrategicMap* map = m_vehicle ? m_vehicle->getStrategicMap() : nullptr;
    const StrategicCell* cell = map ? map->cellAt(MapPos{node.x, 0, node.z}) : nullptr;
    // Both points must share a 64-unit square, so a large tolerance cannot accept a node from
    // another one.
    if (!cell || (node.x >> 6) != (m_goal.x >> 6) || (node.z >> 6) != (m_goal.z >> 6)) return false;
    return StrategicMap::regionExists(*cell, node.y) && node.y == m_goal.y &&
           ass::manhattan(node.x, node.z, m_goal.x, m_goal.z) <= m_goalTolerance;
}

void AStarStrategicSearch::initStart(AStarNode& node) {
    node.x = m_start.x;
    node.y = m_start.y;
    node.z = m_start.z;
}

void AStarStrategicSearch::initGoal(AStarNode& node) {
    node.x = m_goal.x;
    node.y = m_goal.y;
    node.z = m_goal.z;
}

int32_t AStarStrategicSearch::newPositionAndCost(const AStarNode& current, int32_t d, AStarNode& out) const {
    const StrategicMap* map = m_vehicle ? m_vehicle->getStrategicMap() : nullptr;
    const int32_t r = current.y, q = d & 3;
    const StrategicCell* cell = map ? map->cellAt(MapPos{current.x, 0, current.z}) : nullptr;
    if (!cell || r < 0 || r > 3) return m_blockedCost;
    // Each pair of cells keeps its links in the southern or western one.
    bool linked = false;
    int32_t stepX = 0, stepZ = 0;
    switch (d >> 2) {
        case 0:
            // Bits 0 to 15 hold the northern links and 16 to 31 the eastern ones, four per own
            // region: region 2 to northern region 1 is bit 4 × 2 + 1 = 9.
            linked = ass::hasLink(cell->links, 4 * r + q);
            stepZ = ass::c_step;
            break;
        case 1:
            linked = ass::hasLink(cell->links, 16 + 4 * r + q);
            stepX = ass::c_step;
            break;
        case 2: {
            const StrategicCell* south = map->cellAt(MapPos{current.x, 0, current.z - ass::c_step});
            // The southern cell keeps this link as a northern one of its own, so the regions swap
            // places: d = 9 from region 2 gives q = 1 and bit 4 × 1 + 2 = 6.
            linked = south && StrategicMap::regionExists(*south, q) && ass::hasLink(south->links, 4 * q + r);
            stepZ = -ass::c_step;
            break;
        }
        case 3: {
            const StrategicCell* west = map->cellAt(MapPos{current.x - ass::c_step, 0, current.z});
            linked = west && StrategicMap::regionExists(*west, q) && ass::hasLink(west->links, 16 + 4 * q + r);
            stepX = -ass::c_step;
            break;
        }
        default:
            break;
    }
    // A link off the map's edge (a damaged file) leads nowhere.
    const MapPos next{current.x + stepX, 0, current.z + stepZ};
    const StrategicCell* neighbour = linked ? map->cellAt(next) : nullptr;
    if (!neighbour) return m_blockedCost;
    const MapPos point = StrategicMap::regionPoint(next, *neighbour, q);
    out.x = point.x;
    out.y = q;
    out.z = point.z;
    // `out` is already overwritten here, so its contents count only when the result is not
    // `m_blockedCost`.
    if (!inRectangle(out.x, out.z)) return m_blockedCost;
    out.h = ass::manhattan(out.x, out.z, m_goal.x, m_goal.z);
    return ass::manhattan(out.x, out.z, current.x, current.z);
}

int32_t AStarStrategicSearch::getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) {
    int32_t count = 0;
    for (int32_t d = 0; d < ass::c_directions && count < m_maxNeighbours; ++d) {
        // The entry at `count` is scratch until a move is accepted: after a blocked one the next
        // direction overwrites it.
        const int32_t cost = newPositionAndCost(current, d, *nodes[count]);
        costs[count] = float(cost);
        if (cost == m_blockedCost) continue;
        nodes[count]->key = nodes[count]->y;
        ++count;
    }
    return count;
}

}  // namespace kesk::vd::ai
