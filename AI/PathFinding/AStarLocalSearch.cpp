/*
 * Supplies the moves, costs and goal test for an A* search over the level maps of one vehicle,
 * where a cell of level n spans 2^n map positions a side and a coarse cell is tried before a finer
 * one. A setup call fixes the mode, the ends and the limits, and must come first. The start and
 * goal nodes are then given their level and ground height, and the heuristic and the goal test
 * read what the goal step stored. Expansion goes out over the four sides of a cell and writes
 * neighbours and costs into arrays that the caller provides. Apart from the search, the largest
 * free box found around a point is grown here and kept for reuse.
 */
#include "AI/PathFinding/AStarLocalSearch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/LevelMapSet.h"
#include "AI/PathFinding/StrategicMap.h"
#include "AI/PathFinding/Vehicle.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/Terrain/ITerrain.h"

namespace kesk::vd::ai {

namespace astarlocalsearch {
namespace {

// Circles are tested as octagons: both axis distances are held to r and their sum to r times this
// factor, which cuts the corners off the square without a square root.
constexpr float c_diagonal = 1.41421f;
constexpr int32_t c_searchIterations = 16382;
constexpr int32_t c_freeBoxIterations = 8192;
constexpr int32_t c_freeBoxNeighbours = 8;
constexpr float c_regionGoalRadius = 2.0f;
constexpr int32_t c_escapePasses = 100;
constexpr int32_t c_boxTurns = 32;
// One level span more than a search map may declare would ask for more neighbour places than an engine has.
constexpr uint32_t c_maxLevelSpan = 6;
// Steps in x and z, in the order +z, +x, -z, -x; the sides of growFreeBox are numbered in the same
// order.
constexpr int32_t c_directions[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};

// Ground heights travel as raw float bits in the integer y of positions and nodes. Such a y has to
// go back through heightOf before any arithmetic.
int32_t heightBits(float height) { return std::bit_cast<int32_t>(height); }
float heightOf(int32_t bits) { return std::bit_cast<float>(bits); }

// Halves away from zero, held to what a cost can be (no number counts as the most).
int64_t roundAway(float value) {
    if (!(value < 2.0e9f)) return 2000000000;
    if (value <= -2.0e9f) return -2000000000;
    return std::lround(value);
}

int32_t toI32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Toward minus infinity, held to an i32; no number is 0.
int32_t floorOf(float value) {
    // Clamping a NaN would leave it a NaN, and converting that to an integer is undefined, so it
    // is sorted out first.
    if (std::isnan(value)) return 0;
    return toI32(int64_t(std::clamp(std::floor(double(value)), double(INT32_MIN), double(INT32_MAX))));
}

bool isInsideMap(int64_t x, int64_t z) {
    return x >= 0 && z >= 0 && x < AIMapGeometry::sizeX && z < AIMapGeometry::sizeZ;
}

// Clears the low bits, which rounds down for negative values too: at level 2, 13 becomes 12 and -1
// becomes -4. The centre of the cell at 12 is then 14; a level 0 cell is its own centre.
int64_t cornerOf(int64_t v, uint32_t level) { return v & -(int64_t(1) << level); }
int64_t centreOf(int64_t corner, uint32_t level) { return level ? corner + (int64_t(1) << (level - 1)) : corner; }

// A cell is free when its map value is 0. Positions off the map and levels without a map count as
// blocked, so callers may probe past the edge.
bool isFreeAt(const Vehicle& vehicle, int64_t x, int64_t z, uint32_t level) {
    if (!isInsideMap(x, z)) return false;
    const CellMap* map = vehicle.getLevelMap(level);
    return map && map->getValue(MapPos{int32_t(x), 0, int32_t(z)}) == 0;
}

}  // namespace
}  // namespace astarlocalsearch

namespace als = astarlocalsearch;

// Resets what the searching modes share. The level -1 means not looked up yet and makes initStart
// and initGoal do it. m_goalExact keeps the goal as given, while initGoal hands m_goal to
// findLevel and overwrites its y.
void AStarLocalSearch::setupCommon(Vehicle* vehicle, const MapPos& start, const MapPos& goal, float goalRadius,
                                   float weight) {
    m_vehicle = vehicle;
    m_start = start;
    m_goal = goal;
    m_goalExact = goal;
    m_goalCell = MapPos{};
    m_goalTolerance = als::floorOf(goalRadius);
    m_goalRadiusDiag = als::floorOf(goalRadius * als::c_diagonal);
    m_maxIterations = als::c_searchIterations;
    const uint32_t span =
        vehicle && vehicle->getLastLevel() > vehicle->getLevel() ? vehicle->getLastLevel() - vehicle->getLevel() : 0;
    // Room for the worst case: each of the four sides can split in two once per finer level. With
    // a span of 2 that is 4 << 2 = 16 neighbours.
    m_maxNeighbours = 4 << std::min(span, als::c_maxLevelSpan);
    m_startLevel = -1;
    m_goalLevel = -1;
    m_weight = weight;
    m_goalRegion = -1;
    m_inRegion = false;
    m_circles.clear();
}

void AStarLocalSearch::setup(Vehicle* vehicle, const MapPos& start, const MapPos& goal, float goalRadius,
                             float weight) {
    setupCommon(vehicle, start, goal, goalRadius, weight);
    m_mode = Plain;
}

// Returns false when the goal lies too deep in a circle, and then m_circles holds just the circles
// read before that one. A start inside a circle is no failure: it is moved out if a place is found
// and otherwise stays.
bool AStarLocalSearch::setupAvoiding(Vehicle* vehicle, MapPos& start, const MapPos& goal,
                                     const std::vector<GroundCircle>& circles, float goalRadius, float weight) {
    setupCommon(vehicle, start, goal, goalRadius, weight);
    m_mode = AvoidCircles;
    bool startInside = false;
    for (const GroundCircle& given : circles) {
        // A centre past 32 bits, or no number, lies far outside the map.
        const int32_t x = AIMapGeometry::truncated(double(given.x) + 0.5);
        const int32_t z = AIMapGeometry::truncated(double(given.z) + 0.5);
        // The goal may lie within the goal radius of a circle's edge, not deeper.
        const float shrunk = given.radius - goalRadius;
        const int32_t r = als::floorOf(shrunk);
        // A circle that does not reach past the goal radius cannot shut the goal out. With radius
        // 10 and goal radius 4 the limits are 6 and 8, so a goal at offset (5, 2) is refused
        // because 5 and 2 are below 6 and 7 is below 8.
        if (r > 0) {
            const int32_t rDiag = als::floorOf(shrunk * als::c_diagonal);
            const int64_t ax = std::llabs(int64_t(goal.x) - x), az = std::llabs(int64_t(goal.z) - z);
            if (ax < r && az < r && ax + az < rDiag) return false;
        }
        m_circles.push_back(Circle{x, z, als::floorOf(given.radius), als::floorOf(given.radius * als::c_diagonal)});
        const Circle& c = m_circles.back();
        const int64_t sx = std::llabs(int64_t(start.x) - c.x), sz = std::llabs(int64_t(start.z) - c.z);
        startInside = startInside || (sx < c.r && sz < c.r && sx + sz < c.rDiag);
    }
    // This waits until the loop has stored every circle, since the new start must be clear of them
    // all. The caller's start is updated as well, so that both agree on where the path begins.
    if (startInside && findStartOutsideCircles()) start = m_start;
    return true;
}

// Confines the search to a rectangle: passes turns down any cell whose centre falls outside it.
// The region of the goal is -1 when there is no strategic map.
void AStarLocalSearch::setupInRegion(Vehicle* vehicle, const MapPos& start, const MapPos& goal,
                                     const MapPos& regionMin, const MapPos& regionMax) {
    setupCommon(vehicle, start, goal, als::c_regionGoalRadius, 0.0f);
    m_mode = InRegion;
    m_regionMin = regionMin;
    m_regionMax = regionMax;
    m_inRegion = true;
    const StrategicMap* strategic = vehicle ? vehicle->getStrategicMap() : nullptr;
    m_goalRegion = strategic ? strategic->regionOf(goal) : -1;
}

// Prepares no expansion, as getNeighbours yields nothing in this mode. The result is the box
// itself, which isGoal then uses as the goal area.
void AStarLocalSearch::setupFreeBox(Vehicle* vehicle, const MapPos& from, const MapPos& at) {
    m_vehicle = vehicle;
    m_mode = FreeBox;
    m_maxIterations = als::c_freeBoxIterations;
    m_maxNeighbours = als::c_freeBoxNeighbours;
    m_goalTolerance = 0;
    m_goalRadiusDiag = 0;
    m_start = from;
    m_goal = at;
    m_goalExact = at;
    m_startLevel = -1;
    m_goalLevel = -1;
    m_circles.clear();
    // A point free at no level has no box: the point alone, never the box of another point.
    if (!vehicle || !growFreeBox(*vehicle, at, m_boxMin, m_boxMax)) m_boxMin = m_boxMax = at;
    // Point and vehicle are the key by which freeBoxAround recognises the stored box, so they must
    // change together with it.
    m_boxPoint = at;
    m_boxVehicle = vehicle;
    m_regionMin = m_boxMin;
    m_regionMax = m_boxMax;
    m_inRegion = true;
}

// A repeated question for the same vehicle and point keeps the stored m_boxMin and m_boxMax. In
// that case the mode and the region rectangle also stay as they were.
void AStarLocalSearch::freeBoxAround(Vehicle* vehicle, const MapPos& p) {
    if (vehicle && vehicle == m_boxVehicle && p.x == m_boxPoint.x && p.z == m_boxPoint.z) return;
    setupFreeBox(vehicle, p, p);
}

// Grows a rectangle of free cells around p, one row or column at a time in turn over the four
// sides. Which side goes first can change the outcome, so four boxes are grown, one per first
// side, and the largest wins, the earlier one on a tie. Returns false, with min and max untouched,
// when p is off the map or free at no level.
bool AStarLocalSearch::growFreeBox(const Vehicle& vehicle, const MapPos& p, MapPos& min, MapPos& max) {
    if (!als::isInsideMap(p.x, p.z)) return false;
    MapPos centre = p;
    const int32_t found = findLevel(vehicle, centre);
    if (found < 0) return false;
    const uint32_t level = uint32_t(found);
    const int64_t s = int64_t(1) << level;
    struct Box {
        int64_t minX, minZ, maxX, maxZ;
    };
    const int64_t x0 = als::cornerOf(p.x, level), z0 = als::cornerOf(p.z, level);
    // The four boxes read the same cells over and over: the map is fetched once and read without the virtual
    // call, and the part of a row or column inside the largest box so far is free without a read.
    const CellMap* map = vehicle.getLevelMap(level);
    const auto freeAt = [map](int64_t x, int64_t z) {
        return als::isInsideMap(x, z) && map->cellValue(MapPos{int32_t(x), 0, int32_t(z)}) == 0;
    };
    Box best{x0, z0, x0, z0};
    // Negative until the first box is done, which tells lineFree that no cells are known to be
    // free yet.
    int64_t bestArea = -1;
    // Every cell from `from` to `to` along x (or z) at `at` on the other axis.
    const auto lineFree = [&](auto alongXTag, int64_t at, int64_t from, int64_t to) {
        constexpr bool alongX = decltype(alongXTag)::value;
        const auto scan = [&](int64_t first, int64_t last) {
            for (int64_t v = first; v <= last; v += s)
                if (!(alongX ? freeAt(v, at) : freeAt(at, v))) return false;
            return true;
        };
        const int64_t acrossMin = alongX ? best.minZ : best.minX, acrossMax = alongX ? best.maxZ : best.maxX;
        if (bestArea < 0 || at < acrossMin || at > acrossMax) return scan(from, to);
        const int64_t knownMin = alongX ? best.minX : best.minZ, knownMax = alongX ? best.maxX : best.maxZ;
        return scan(from, std::min(to, knownMin - s)) && scan(std::max(from, knownMax + s), to);
    };
    const auto rowFree = [&](int64_t z, int64_t fromX, int64_t toX) {
        return lineFree(std::true_type{}, z, fromX, toX);
    };
    const auto columnFree = [&](int64_t x, int64_t fromZ, int64_t toZ) {
        return lineFree(std::false_type{}, x, fromZ, toZ);
    };
    for (int firstSide = 0; firstSide < 4; ++firstSide) {
        Box b{x0, z0, x0, z0};
        bool failed[4] = {};
        int side = firstSide;
        for (int turn = 0; turn < als::c_boxTurns; ++turn) {
            // Must come before the search for the next open side, which would loop forever with
            // all four failed.
            if (failed[0] && failed[1] && failed[2] && failed[3]) break;
            while (failed[side]) side = (side + 1) % 4;
            bool grown = false;
            switch (side) {
                case 0:
                    if ((grown = rowFree(b.maxZ + s, b.minX, b.maxX))) b.maxZ += s;
                    break;
                case 1:
                    if ((grown = columnFree(b.maxX + s, b.minZ, b.maxZ))) b.maxX += s;
                    break;
                case 2:
                    if ((grown = rowFree(b.minZ - s, b.minX, b.maxX))) b.minZ -= s;
                    break;
                default:
                    if ((grown = columnFree(b.minX - s, b.minZ, b.maxZ))) b.minX -= s;
                    break;
            }
            // A failed side is closed for good: the box can only widen, so a later line there
            // would still contain the blocked cell.
            failed[side] = !grown;
            side = (side + 1) % 4;
        }
        // The maxima are corners of the last cells, so one more step is added per axis: corners 4
        // to 8 with a step of 2 are three cells, 6 wide.
        const int64_t area = (b.maxX - b.minX + s) * (b.maxZ - b.minZ + s);
        if (area > bestArea) {
            bestArea = area;
            best = b;
        }
    }
    // The corners handed out lie one cell step beyond the outermost free cells: free corners 4 to
    // 8 with a step of 2 give 2 and 10.
    min = MapPos{als::toI32(best.minX - s), 0, als::toI32(best.minZ - s)};
    max = MapPos{als::toI32(best.maxX + s), 0, als::toI32(best.maxZ + s)};
    return true;
}

// Returns null when there is no memory for the new object. The copy works on the same vehicle.
AStarType* AStarLocalSearch::clone() const { return new (std::nothrow) AStarLocalSearch(*this); }

// An object of another type is refused and leaves this one unchanged.
bool AStarLocalSearch::copyFrom(const AStarType& other) {
    const auto* same = dynamic_cast<const AStarLocalSearch*>(&other);
    if (!same) return false;
    *this = *same;
    return true;
}

// Takes map positions and scales them to world units for the terrain; without a vehicle or terrain
// the ground is flat at 0.
float AStarLocalSearch::groundHeight(int32_t x, int32_t z) const {
    orn2::geom::ITerrain* terrain = m_vehicle ? m_vehicle->getLevelMaps().getTerrain() : nullptr;
    return terrain ? terrain->getHeight(float(x) * AIMapGeometry::cellSizeX, float(z) * AIMapGeometry::cellSizeZ)
                   : 0.0f;
}

// A start that is off the map or free at no level keeps a negative level, which makes
// getNeighbours return nothing, so the search ends at its first node.
void AStarLocalSearch::initStart(AStarNode& node) {
    if (m_startLevel == -1 && m_vehicle && als::isInsideMap(m_start.x, m_start.z))
        m_startLevel = findLevel(*m_vehicle, m_start);
    m_start.y = als::heightBits(groundHeight(m_start.x, m_start.z));
    node.x = m_start.x;
    node.y = m_start.y;
    node.z = m_start.z;
    node.key = m_startLevel;
}

// Must run before heuristic and isGoal, which read the goal height and goal cell set here. A goal
// with no free level gets the vehicle's finest one, because the level is used as a shift count
// below and must not be negative.
void AStarLocalSearch::initGoal(AStarNode& node) {
    if (m_goalLevel == -1) {
        const int32_t found =
            m_vehicle && als::isInsideMap(m_goal.x, m_goal.z) ? findLevel(*m_vehicle, m_goal) : -1;
        m_goalLevel = found >= 0 ? found : int32_t(m_vehicle ? m_vehicle->getLevel() : 0);
    }
    // Computed after the level lookup, since the cell depends on the level found.
    m_goalCell = MapPos{int32_t(als::cornerOf(m_goal.x, uint32_t(m_goalLevel))), 0,
                        int32_t(als::cornerOf(m_goal.z, uint32_t(m_goalLevel)))};
    m_goal.y = als::heightBits(groundHeight(m_goal.x, m_goal.z));
    node.x = m_goal.x;
    node.y = m_goal.y;
    node.z = m_goal.z;
    node.key = m_goalLevel;
}

// Sum of the axis distances plus three times the height difference: 10 and 4 positions away with a
// height difference of 2 gives 14 + 6 = 20. The height in node.y must already be set.
int32_t AStarLocalSearch::heuristic(const AStarNode& node) {
    const int64_t distance = std::llabs(int64_t(node.x) - m_goal.x) + std::llabs(int64_t(node.z) - m_goal.z);
    const float climb = 3.0f * std::fabs(als::heightOf(m_goal.y) - als::heightOf(node.y));
    return als::toI32(distance + als::roundAway(climb));
}

// May move the node: one that matches the goal cell is put on the exact goal position, so the path
// ends there and not at a cell centre.
bool AStarLocalSearch::isGoal(AStarNode& node) {
    switch (m_mode) {
        case FreeBox:
            return inRectangle(node.x, node.z);
        case Plain:
        case AvoidCircles:
        case InRegion: {
            // A node of the goal's own cell stands for the goal itself.
            if (node.key > 0 && node.key < 31 && als::cornerOf(node.x, uint32_t(node.key)) == m_goalCell.x &&
                als::cornerOf(node.z, uint32_t(node.key)) == m_goalCell.z) {
                node.x = m_goalExact.x;
                node.z = m_goalExact.z;
                return true;
            }
            // Unlike the circle test, this one includes its limits. A goal radius of 2 gives 2 for
            // both limits, so offsets (2, 0) and (1, 1) arrive and (2, 1) does not.
            const int64_t ax = std::llabs(int64_t(node.x) - m_goalExact.x);
            const int64_t az = std::llabs(int64_t(node.z) - m_goalExact.z);
            return ax <= m_goalTolerance && az <= m_goalTolerance && ax + az <= m_goalRadiusDiag;
        }
        default:
            return true;
    }
}

// The edge itself is outside. Radius 10 gives limits 10 and 14, so offset (7, 6) is inside and (7,
// 7) is not; a circle of radius 0 contains nothing.
bool AStarLocalSearch::insideCircle(int64_t x, int64_t z) const {
    for (const Circle& c : m_circles) {
        const int64_t ax = std::llabs(c.x - x), az = std::llabs(c.z - z);
        if (ax < c.r && az < c.r && ax + az < c.rDiag) return true;
    }
    return false;
}

bool AStarLocalSearch::inRectangle(int64_t x, int64_t z) const {
    return ai::inRectangle(m_regionMin, m_regionMax, x, z);
}

// Judges a cell by the one point passed in, normally its centre, so a coarse cell may still
// overlap a circle or the region border. Needs a vehicle, which getNeighbours has checked.
bool AStarLocalSearch::passes(int64_t x, int64_t z, uint32_t level) const {
    if (m_inRegion && !inRectangle(x, z)) return false;
    if (m_mode == AvoidCircles && insideCircle(x, z)) return false;
    return als::isFreeAt(*m_vehicle, x, z, level);
}

// Fills nodes and costs from the front and returns how many were written; both arrays need
// m_maxNeighbours places.
int32_t AStarLocalSearch::getNeighbours(const AStarNode& current, AStarNode* nodes[], float costs[]) {
    if (!m_vehicle || m_startLevel < 0 || (m_goalLevel < 0 && m_mode != InRegion)) return 0;
    if (m_mode != Plain && m_mode != AvoidCircles && m_mode != InRegion) return 0;
    Expansion e{nodes, costs, 0, current};
    for (const auto& d : als::c_directions) expand(e, d[0], d[1]);
    return e.count;
}

// Finds what lies beyond one side of the current cell, trying the coarsest level first, then the
// cell's own level, then finer cells along that side. The first two give at most one neighbour,
// the last one several.
void AStarLocalSearch::expand(Expansion& e, int32_t dx, int32_t dz) {
    const uint32_t first = m_vehicle->getLevel(), last = m_vehicle->getLastLevel();
    if (e.current.key < int32_t(first) || e.current.key > int32_t(last)) return;
    const uint32_t level = uint32_t(e.current.key);
    const float height = als::heightOf(e.current.y);
    const int64_t size = int64_t(1) << level;
    const int64_t cx = als::cornerOf(e.current.x, level), cz = als::cornerOf(e.current.z, level);

    // The coarsest cell beyond the side of an ancestor that the current cell lies on.
    for (uint32_t up = last; up > level; --up) {
        const int64_t upSize = int64_t(1) << up;
        const int64_t ax = als::cornerOf(cx, up), az = als::cornerOf(cz, up);
        // The cell must touch the ancestor's side in this direction, or the ancestor's neighbour
        // would not be adjacent. Going +x from level 0 cell (3, 1), the level 2 ancestor spans 0
        // to 3 and 3 + 1 = 4 matches, so the neighbour's centre is (6, 2); from x = 2 it does not
        // match.
        const bool onSide = (dx > 0 ? cx + size == ax + upSize : dx < 0 ? cx == ax : true) &&
                            (dz > 0 ? cz + size == az + upSize : dz < 0 ? cz == az : true);
        if (!onSide) continue;
        const int64_t x = als::centreOf(ax + dx * upSize, up), z = als::centreOf(az + dz * upSize, up);
        // A circle over the coarse centre ends the climb at once: the levels in between are
        // skipped and the cell's own level is tried next.
        if (m_mode == AvoidCircles && insideCircle(x, z)) break;
        if (passes(x, z, up)) {
            take(e, x, z, up, height);
            return;
        }
    }
    const int64_t x = als::centreOf(cx + dx * size, level), z = als::centreOf(cz + dz * size, level);
    if (passes(x, z, level)) {
        take(e, x, z, level, height);
        return;
    }
    if (level > first) expandFiner(e, cx, cz, level, dx, dz);
}

// Takes the corner of the near cell, not of the blocked one, and steps across from each of its two
// halves along the side. For corner (0, 0), level 2 and +x, the halves (2, 0) and (2, 2) lead to
// centres (5, 1) and (5, 3). A half that is blocked is split again down to the vehicle's finest
// level. The level passed in must be above that finest one.
void AStarLocalSearch::expandFiner(Expansion& e, int64_t cornerX, int64_t cornerZ, uint32_t level, int32_t dx,
                                   int32_t dz) {
    const uint32_t half = level - 1;
    const int64_t h = int64_t(1) << half;
    const int64_t firstX = cornerX + (dx > 0 ? h : 0), firstZ = cornerZ + (dz > 0 ? h : 0);
    const int64_t halves[2][2] = {{firstX, firstZ}, {firstX + (dx == 0 ? h : 0), firstZ + (dz == 0 ? h : 0)}};
    for (const auto& hv : halves) {
        const int64_t x = als::centreOf(hv[0] + dx * h, half), z = als::centreOf(hv[1] + dz * h, half);
        // The halves carry no height of their own.
        if (passes(x, z, half)) take(e, x, z, half, 0.0f);
        else if (half > m_vehicle->getLevel()) expandFiner(e, hv[0], hv[1], half, dx, dz);
    }
}

// Writes one neighbour into the next free place. When the places are used up it returns false and
// the neighbour is dropped.
bool AStarLocalSearch::take(Expansion& e, int64_t x, int64_t z, uint32_t level, float fromHeight) {
    if (e.count >= m_maxNeighbours) return false;
    AStarNode& node = *e.nodes[e.count];
    node.x = int32_t(x);
    node.z = int32_t(z);
    node.key = int32_t(level);
    orn2::Vec3 normal(0.0f, 1.0f, 0.0f);
    float height = 0.0f;
    if (orn2::geom::ITerrain* terrain = m_vehicle->getLevelMaps().getTerrain())
        height = terrain->getHeightAndNormal(float(x) * AIMapGeometry::cellSizeX,
                                             float(z) * AIMapGeometry::cellSizeZ, normal);
    node.y = als::heightBits(height);
    // The height has to be stored in the node before this, as the heuristic reads it. The factor
    // 16 matches the scale of the costs below.
    node.h = als::toI32(16 * int64_t(heuristic(node)));
    const float flatness = 1.0f - std::fabs(normal.y);
    // Adds cost for slope and for height difference, and is 0 on level ground. A normal.y of 0.5
    // and a difference of 1 give 16 * (7 * 0.25 + 3) = 76.
    const float terrainCost = 16.0f * (7.0f * flatness * flatness + 3.0f * std::fabs(fromHeight - height));
    const std::vector<uint32_t>& levelCosts = m_vehicle->getLevelCosts();
    const uint64_t extra = level < levelCosts.size() ? levelCosts[level] : 0;
    // The base is the cell's side length plus the vehicle's extra for that level, if its list
    // reaches that far. Level 2 without an extra costs 4 * 16 = 64, or 140 with the 76 above. The
    // terrain part is held at 0 or more before it becomes unsigned.
    const uint64_t cost = ((uint64_t(1) << level) + extra) * 16 + uint64_t(std::max<int64_t>(0, als::roundAway(terrainCost)));
    e.costs[e.count++] = float(cost);
    return true;
}

// Solves for where the line through both points cuts the true circle, not the octagon; t1 is the
// far cut and t2 the near one, as distances from the start. From (0, 0) to (10, 0) with a circle
// at (5, 0) of radius 2, q is 16 and the cuts are at 7 and 3, so they meet. A segment of no length
// and a line that just touches do not.
bool AStarLocalSearch::segmentMeetsCircle(const MapPos& from, const MapPos& to, const Circle& circle) const {
    const float ux0 = float(to.x) - float(from.x), uz0 = float(to.z) - float(from.z);
    const float length = std::sqrt(ux0 * ux0 + uz0 * uz0);
    if (!(length > 0.0f)) return false;
    const float ux = ux0 / length, uz = uz0 / length;
    const float ox = float(from.x) - float(circle.x), oz = float(from.z) - float(circle.z);
    const float r = float(circle.r);
    const float b = 2.0f * (ox * ux + oz * uz);
    const float q = b * b - 4.0f * (ox * ox + oz * oz - r * r);
    if (!(q > 0.0f)) return false;
    const float root = std::sqrt(q);
    const float t1 = (root - b) / 2.0f, t2 = (-b - root) / 2.0f;
    const bool crossesSegment = (t1 >= 0.0f && t1 <= length) || (t2 >= 0.0f && t2 <= length);
    // From inside a circle, only a way out longer than the way back counts as meeting it.
    return t1 > 0.0f && crossesSegment && (t2 >= 0.0f || -t2 < t1);
}

// Searches outward in growing square rings of finest-level cells for a free cell outside all
// circles that can be reached in a straight line without meeting one. On failure m_start stays as
// it was.
bool AStarLocalSearch::findStartOutsideCircles() {
    const uint32_t first = m_vehicle ? m_vehicle->getLevel() : 0;
    if (!m_vehicle || !m_vehicle->getLevelMap(first)) return false;
    const int64_t s = int64_t(1) << first;
    int64_t minX = als::cornerOf(m_start.x, first), minZ = als::cornerOf(m_start.z, first);
    int64_t maxX = minX, maxZ = minZ;
    enum { West, East, South, North };
    bool stuck[4] = {};
    const MapPos start = m_start;
    bool found = false;
    int64_t bestX = 0, bestZ = 0, bestDistance = 0;
    const auto consider = [&](int64_t x, int64_t z) {
        if (!als::isFreeAt(*m_vehicle, x, z, first) || insideCircle(x, z)) return;
        const MapPos c{int32_t(x), 0, int32_t(z)};
        for (const Circle& circle : m_circles)
            if (segmentMeetsCircle(start, c, circle)) return;
        const int64_t distance = std::llabs(x - start.x) + std::llabs(z - start.z);
        if (!found || distance < bestDistance) {
            found = true;
            bestX = x;
            bestZ = z;
            bestDistance = distance;
        }
    };
    // The test for a find sits here and not inside the ring, so a whole ring is compared and its
    // nearest cell wins.
    for (int pass = 0; pass < als::c_escapePasses && !found; ++pass) {
        // A side that would leave the map stays where it is, for good.
        const auto grow = [](bool& sideStuck, bool leaves, int64_t& bound, int64_t by) {
            if (sideStuck) return;
            if (leaves) sideStuck = true;
            else bound += by;
        };
        // All four sides move before any is scanned, so the scans cover the corners of the new
        // ring.
        grow(stuck[West], minX - s < 0, minX, -s);
        grow(stuck[East], maxX + s >= AIMapGeometry::sizeX, maxX, s);
        grow(stuck[South], minZ - s < 0, minZ, -s);
        grow(stuck[North], maxZ + s >= AIMapGeometry::sizeZ, maxZ, s);
        // With every side at the map's edge no new cells can turn up.
        if (stuck[West] && stuck[East] && stuck[South] && stuck[North]) break;
        // A side that is stuck needs no second scan: the new cells at its ends belong to the rows
        // or columns of the sides that still move.
        if (!stuck[West])
            for (int64_t z = minZ; z <= maxZ; z += s) consider(minX, z);
        if (!stuck[East])
            for (int64_t z = minZ; z <= maxZ; z += s) consider(maxX, z);
        if (!stuck[South])
            for (int64_t x = minX; x <= maxX; x += s) consider(x, minZ);
        if (!stuck[North])
            for (int64_t x = minX; x <= maxX; x += s) consider(x, maxZ);
    }
    if (!found) return false;
    m_start = MapPos{int32_t(bestX), 0, int32_t(bestZ)};
    return true;
}

}  // namespace kesk::vd::ai
