#pragma once
#include <cstdint>

#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/MapPos.h"

namespace kesk::vd::ai {

class Vehicle;

// The search over a vehicle's strategic map: a node is a region of a strategic cell, at its region point (x and
// z), with the region in y and as its key (the start keeps key 0). A node's neighbours are the regions of the four
// adjacent cells its cell is linked to; moves and the estimate are Manhattan distances between region points, so
// a path is the chain of region points from the start's region to the goal's.
class AStarStrategicSearch final : public AStarType {
public:
    static constexpr int32_t c_maxIterations = 16892;
    static constexpr int32_t c_maxNeighbours = 32;

    AStarStrategicSearch() = default;
    AStarStrategicSearch(const AStarStrategicSearch&) = default;
    AStarStrategicSearch& operator=(const AStarStrategicSearch&) = default;

    // start and goal carry their regions in y. The goal is reached within tolerance × 5 (Manhattan) of the goal
    // region's point; no region point outside [regionMin, regionMax) is entered (an axis whose ends are equal is
    // not bounded).
    void setup(Vehicle* vehicle, const MapPos& start, const MapPos& goal, float tolerance, const MapPos& regionMin,
               const MapPos& regionMax);

    // Direction d >> 2 (0 north, 1 east, 2 south, 3 west) into region d & 3 of that neighbour: the move's cost and
    // the neighbour in `out`, or `m_blockedCost` without a link or outside the rectangle.
    int32_t newPositionAndCost(const AStarNode& current, int32_t d, AStarNode& out) const;

    // AStarType
    AStarType* clone() const override;
    bool copyFrom(const AStarType& other) override;
    int32_t heuristic(const AStarNode& node) override;
    int32_t getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) override;
    bool isGoal(AStarNode& node) override;
    void initStart(AStarNode& node) override;
    void initGoal(AStarNode& node) override;

    const MapPos& getStart() const { return m_start; }
    const MapPos& getGoal() const { return m_goal; }

private:
    bool inRectangle(int64_t x, int64_t z) const;

    Vehicle* m_vehicle = nullptr;
    MapPos m_regionMin;
    MapPos m_regionMax;
    MapPos m_start;
    MapPos m_goal;
};

}  // namespace kesk::vd::ai
