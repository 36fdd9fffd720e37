#pragma once
#include <cstdint>
#include <vector>

#include "AI/PathFinding/AStarResource.h"
#include "AI/PathFinding/MapPos.h"

namespace kesk::vd::ai {

class Vehicle;

// A circle on the ground plane that a search keeps out of: its centre and radius in world units.
struct GroundCircle {
    float x = 0.0f;
    float z = 0.0f;
    float radius = 0.0f;
};

// The search over a vehicle's stack of level maps: level L has cells of 2^L world units, free (0) when the whole
// square is passable. A node is a free cell: x and z its centre (the cell itself at level 0), key its level and y
// the ground's height there as float bits. The search strides through the largest free cells it finds and steps
// down to smaller ones only along what blocks, so open ground costs few nodes.
//
// The same object answers two questions without a search: the coarsest free cell holding a point (`findLevel`,
// Vehicle.h) and the largest free box about a point (`growFreeBox`), the latter cached for the last point asked.
//
// Modes: 0 plain, 1 keeping out of circles, 2 confined to a rectangle (joining strategic cells), 3 the free box
// alone (the start is the goal when it lies inside the box, and nothing is expanded).
class AStarLocalSearch final : public AStarType {
public:
    enum Mode : int32_t { Plain = 0, AvoidCircles = 1, InRegion = 2, FreeBox = 3 };

    AStarLocalSearch() = default;
    AStarLocalSearch(const AStarLocalSearch&) = default;
    AStarLocalSearch& operator=(const AStarLocalSearch&) = default;

    // Each set-up replaces the one before. The goal radius is how near the goal a node must come on each axis
    // (1.41421 times it in |dx| + |dz|); `weight` is kept and read by nothing.
    void setup(Vehicle* vehicle, const MapPos& start, const MapPos& goal, float goalRadius, float weight);
    // As `setup`, keeping out of the circles, which are shrunk by the goal radius to test the goal: false when the
    // goal lies inside one. A start inside circles moves to the nearest free cell outside all of them whose
    // straight way from the start leaves them by their shorter way out; `start` then receives it.
    bool setupAvoiding(Vehicle* vehicle, MapPos& start, const MapPos& goal, const std::vector<GroundCircle>& circles,
                       float goalRadius, float weight);
    // Between two strategic region points, inside [regionMin, regionMax) (an axis whose two ends are equal is not
    // bounded), within 2 of the goal.
    void setupInRegion(Vehicle* vehicle, const MapPos& start, const MapPos& goal, const MapPos& regionMin,
                       const MapPos& regionMax);
    // The free box about `at` becomes the rectangle; a search then only answers whether `from` lies in it.
    void setupFreeBox(Vehicle* vehicle, const MapPos& from, const MapPos& at);
    // The free box about p, worked out only when it was last asked for another point or vehicle.
    void freeBoxAround(Vehicle* vehicle, const MapPos& p);
    void getFreeBox(MapPos& min, MapPos& max) const {
        min = m_boxMin;
        max = m_boxMax;
    }
    // Forgets the cached free box, for maps that have changed under it.
    void forgetFreeBox() { m_boxVehicle = nullptr; }

    // The largest of four boxes of free level-L cells grown about p (L the coarsest level free at p), each
    // starting its turns on another side, moved out by one cell of margin. False when p is free at no level.
    static bool growFreeBox(const Vehicle& vehicle, const MapPos& p, MapPos& min, MapPos& max);

    // AStarType
    AStarType* clone() const override;
    bool copyFrom(const AStarType& other) override;
    int32_t heuristic(const AStarNode& node) override;
    int32_t getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) override;
    bool isGoal(AStarNode& node) override;
    void initStart(AStarNode& node) override;
    void initGoal(AStarNode& node) override;

    int32_t getMode() const { return m_mode; }
    const MapPos& getStart() const { return m_start; }
    const MapPos& getGoal() const { return m_goal; }
    int32_t getGoalRegion() const { return m_goalRegion; }

private:
    // A circle as the cell tests read it: an octagon, |dx| < r, |dz| < r and |dx| + |dz| < rDiag.
    struct Circle {
        int32_t x, z, r, rDiag;
    };
    // The lent records of one expansion and how many are filled.
    struct Expansion {
        AStarNode** nodes;
        float* costs;
        int32_t count;
        const AStarNode& current;
    };

    void setupCommon(Vehicle* vehicle, const MapPos& start, const MapPos& goal, float goalRadius, float weight);
    bool insideCircle(int64_t x, int64_t z) const;
    bool inRectangle(int64_t x, int64_t z) const;
    // Inside the map, free at the level, inside the rectangle when confined, and outside the circles in mode 1.
    bool passes(int64_t x, int64_t z, uint32_t level) const;
    void expand(Expansion& e, int32_t dx, int32_t dz);
    // The halves of the level-(level) cell at the corner along the side facing d, down to the first level.
    void expandFiner(Expansion& e, int64_t cornerX, int64_t cornerZ, uint32_t level, int32_t dx, int32_t dz);
    // Fills the next record with the candidate of that level; false when no record is left.
    bool take(Expansion& e, int64_t x, int64_t z, uint32_t level, float fromHeight);
    float groundHeight(int32_t x, int32_t z) const;
    bool segmentMeetsCircle(const MapPos& from, const MapPos& to, const Circle& circle) const;
    bool findStartOutsideCircles();

    Vehicle* m_vehicle = nullptr;
    MapPos m_start;
    MapPos m_goal;
    MapPos m_goalExact;
    MapPos m_goalCell;
    int32_t m_startLevel = -1;
    int32_t m_goalLevel = -1;
    float m_weight = 0.0f;
    int32_t m_goalRegion = -1;
    int32_t m_goalRadiusDiag = 0;
    MapPos m_regionMin;
    MapPos m_regionMax;
    MapPos m_boxMin;
    MapPos m_boxMax;
    MapPos m_boxPoint{-1, -1, -1};
    // The vehicle the cached box was found for; null when there is none.
    const Vehicle* m_boxVehicle = nullptr;
    int32_t m_mode = Plain;
    bool m_inRegion = false;
    std::vector<Circle> m_circles;
};

}  // namespace kesk::vd::ai
