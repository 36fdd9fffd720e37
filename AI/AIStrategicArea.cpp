/*
 * Holds the geometry, type bits, neighbour links and landing zones of one strategic area, and
 * weighs its temperature for a side by the current strategy. The top-left corner and the position
 * together span the rectangle, and the size, containment and control-point queries work from these
 * two values. Type bits and the neighbours' status choose the factors that modifyTemperature
 * applies. Areas and zones are held as plain pointers that are not owned here, so they must
 * outlive their use. The path-finding, settings, world and landing-zone services are globals that
 * may be null, and each use has a fallback.
 */
#include "AI/AIStrategicArea.h"

#include <algorithm>
#include <cmath>

#include "AI/AILandingZone.h"
#include "AI/AILandingZoneManager.h"
#include "AI/IAISettings.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/Strategy.h"
#include "AI/VDEnvironment.h"

namespace kesk::vd::ai {

namespace {

// An area built while there is no path-finding service gets no order positions, and
// getOrderPosition then answers with the side's position.
int32_t searchMapCount() { return aiPathfinding ? static_cast<int32_t>(aiPathfinding->getNSearchMaps()) : 0; }

// The ground plane's second coordinate is the world's z, so every `.y` of a Vec2 in this file
// means z.
orn2::Vec2 groundPoint(const orn2::Vec3& position) { return {position.x, position.z}; }

bool holds(const std::vector<AIStrategicArea*>& areas, const AIStrategicArea* area) {
    return std::find(areas.begin(), areas.end(), area) != areas.end();
}

bool anyWithStatus(const std::vector<AIStrategicArea*>& areas, StatusMap::Status status, int32_t side) {
    return std::any_of(areas.begin(), areas.end(), [&](const AIStrategicArea* a) { return a->getStatus(side) == status; });
}

}  // namespace

AIStrategicArea::AIStrategicArea(std::string name, const orn2::Vec2& topLeftCorner, const orn2::Vec2& position,
                                 float basicTemperature)
    : AIStrategicObject(basicTemperature),
      m_topLeftCorner(topLeftCorner),
      m_orderPositions(static_cast<size_t>(searchMapCount()), position),
      m_name(std::move(name)) {
    // Sets both sides' position. The order positions were filled from the same point above, but
    // later calls of setPosition leave them where they are.
    setPosition(position);
    // Distance from corner to centre: corner (0, 0) with position (30, 40) gives 50.
    const float radius = std::hypot(topLeftCorner.x - position.x, topLeftCorner.y - position.y);
    m_radius[0] = m_radius[1] = radius;
    m_vehicleSearchRadius = radius;
    // The vehicle groups the settings hold now, and at least one.
    const int32_t groups = aiSettings ? aiSettings->getNumberOfVehicleGroups() : 0;
    for (auto& perSide : m_reach) perSide.resize(static_cast<size_t>(groups > 1 ? groups : 1));
}

AIStrategicArea::~AIStrategicArea() = default;

const orn2::Vec2& AIStrategicArea::getOrderPosition(int32_t searchMap, int32_t side) const {
    // Both counts are checked, because the list was sized at construction while the service is
    // asked for its count now.
    if (searchMap >= 0 && searchMap < searchMapCount() && searchMap < getOrderPositionCount())
        return m_orderPositions[static_cast<size_t>(searchMap)];
    return getPosition(side);
}

bool AIStrategicArea::setOrderPosition(int32_t searchMap, const orn2::Vec2& position) {
    if (searchMap < 0 || searchMap >= searchMapCount() || searchMap >= getOrderPositionCount()) return false;
    m_orderPositions[static_cast<size_t>(searchMap)] = position;
    return true;
}

// Reads the side's stored temperature and writes the result back, so a second call without a fresh
// temperature in between applies the factors twice. With 10 stored, type factor 2, status factor
// 1.5, object modifier 1 and objective value 5, the result is 10 * 2 * 1.5 * 1 + 5 = 35.
float AIStrategicArea::modifyTemperature(const Strategy& strategy, int32_t side) {
    if (!isSide(side)) return 0.0f;
    float temperature = getTemperature(side);
    const StatusMap::Status status = getStatus(side);
    if (const float* row = strategy.getStrategicObjectsModifiers(status)) {
        // The factors of all set type bits multiply together, so an area with two types takes
        // both.
        for (int32_t type = 0; type <= SOTEast; ++type)
            if (hasObjectTypeFlag(type)) temperature *= row[type];
        // Exactly one status column applies. An area neither hostile nor neutral counts as front
        // if at least one area it links to is hostile, otherwise as safe; links coming in are not
        // considered.
        if (status == StatusMap::Hostile) temperature *= row[SOTEnemy];
        else if (status == StatusMap::Neutral) temperature *= row[SOTNeutral];
        else temperature *= row[hasNeighbourWithStatus(StatusMap::Hostile, side) ? SOTFront : SOTSafe];
    }
    temperature *= strategy.getObjectModifier(getId());
    // Added after the factors, so the strategy does not scale the objective weights.
    temperature += m_objectiveValue;
    setTemperature(side, temperature);
    return temperature;
}

bool AIStrategicArea::isNeighbour(const AIStrategicArea* area) const { return holds(m_neighbours, area); }

bool AIStrategicArea::hasNeighbourWithStatus(StatusMap::Status status, int32_t side) const {
    return anyWithStatus(m_neighbours, status, side);
}

bool AIStrategicArea::isNeighbourOf(const AIStrategicArea* area) const { return holds(m_neighbourOf, area); }

bool AIStrategicArea::hasNeighbourOfWithStatus(StatusMap::Status status, int32_t side) const {
    return anyWithStatus(m_neighbourOf, status, side);
}

bool AIStrategicArea::hasObjectTypeFlag(int32_t type) const {
    uint32_t bit = 0;
    return bitOf(type, bit) && (m_objectTypeFlags & bit) != 0;
}

int32_t AIStrategicArea::getSideLimit(int32_t side) const { return isSide(side) ? m_sideLimit[slot(side)] : 0; }

float AIStrategicArea::getInfluenceAt(const orn2::Vec3& position, int32_t side) const {
    return getInfluenceAtPoint(groundPoint(position), side);
}

float AIStrategicArea::getInfluenceAtPoint(const orn2::Vec2& point, int32_t side) const {
    const orn2::Vec2& p = getPosition(side);
    return influence(std::hypot(point.x - p.x, point.y - p.y), side);
}

// With radius 100 the influence is 100 up to distance 1, 25 at distance 2 and 1 at distance 10.
// The first branch also keeps a distance of zero out of the division.
float AIStrategicArea::influence(float distance, int32_t side) const {
    const float radius = getRadius(side);
    return distance <= 1.0f ? radius : radius / (distance * distance);
}

// The position is the rectangle's centre, hence the doubling: corner x 20 and position x 50 give a
// width of 60.
float AIStrategicArea::getWidth(int32_t side) const { return 2.0f * (getPosition(side).x - m_topLeftCorner.x); }

float AIStrategicArea::getDepth(int32_t side) const { return 2.0f * (getPosition(side).y - m_topLeftCorner.y); }

bool AIStrategicArea::setPosition(const orn2::Vec2& position) {
    setPositionForSide(1, position);
    setPositionForSide(2, position);
    return true;
}

bool AIStrategicArea::setTopLeftCorner(const orn2::Vec2& corner) {
    m_topLeftCorner = corner;
    return true;
}

// Side 1's position can stand for both, since setPosition gives the two sides the same one. Moving
// the corner or the position does not run this search; setting the type flags does.
void AIStrategicArea::findControlPoint() {
    m_controlPoint = vdEnvironment ? vdEnvironment->findControlPoint(m_topLeftCorner, getPosition(1)) : -1;
}

uint32_t AIStrategicArea::setObjectTypeFlags(uint32_t mask) {
    m_objectTypeFlags = mask;
    if (hasObjectTypeFlag(SOTControlPoint)) findControlPoint();
    return m_objectTypeFlags;
}

// The search runs even if the bit was already set, so adding the type again refreshes the index. A
// type without a bit changes nothing.
uint32_t AIStrategicArea::addObjectTypeFlag(int32_t type) {
    uint32_t bit = 0;
    if (!bitOf(type, bit)) return m_objectTypeFlags;
    m_objectTypeFlags |= bit;
    if (type == SOTControlPoint) findControlPoint();
    return m_objectTypeFlags;
}

uint32_t AIStrategicArea::toggleObjectTypeFlag(int32_t type) {
    uint32_t bit = 0;
    if (bitOf(type, bit)) m_objectTypeFlags ^= bit;
    return m_objectTypeFlags;
}

bool AIStrategicArea::containsPosition(const orn2::Vec3& position) const {
    return containsPoint(groundPoint(position));
}

bool AIStrategicArea::containsPoint(const orn2::Vec2& point) const {
    return cornerRectangleHolds(m_topLeftCorner, getPosition(1), point);
}

// A missing manager and an unknown name give the same text. Attaching a zone twice lists it twice.
std::string AIStrategicArea::attachLandingZone(const std::string& name) {
    AILandingZone* zone = aiLandingZoneManager ? aiLandingZoneManager->findZone(name) : nullptr;
    if (!zone) return c_noZoneFound;
    m_landingZones.push_back(zone);
    return zone->getName();
}

std::string AIStrategicArea::listLandingZones() const {
    std::string out;
    for (const AILandingZone* zone : m_landingZones) out += zone->getName() + "\n";
    return out;
}

// A type for which bitOf finds no bit is ignored here, and isLandingZoneUnit answers false for it.
void AIStrategicArea::addLandingZoneUnit(int32_t vehicleType) {
    uint32_t bit = 0;
    if (bitOf(vehicleType, bit)) m_landingZoneVehicleTypes |= bit;
}

bool AIStrategicArea::isLandingZoneUnit(int32_t vehicleType) const {
    uint32_t bit = 0;
    return bitOf(vehicleType, bit) && (m_landingZoneVehicleTypes & bit) != 0;
}

AILandingZone* AIStrategicArea::getNearestLandingZone(const orn2::Vec2& point) const {
    AILandingZone* nearest = nullptr;
    // Upper bound of the search: a zone must be nearer than this to be chosen.
    float best = 1.0e9f;
    for (AILandingZone* zone : m_landingZones) {
        const float distance = zone->distanceTo(point);
        if (distance < best) {
            best = distance;
            nearest = zone;
        }
    }
    return nearest;
}

AILandingZone* AIStrategicArea::getNearestLandingZone(const orn2::Vec3& position) const {
    return getNearestLandingZone(groundPoint(position));
}

}  // namespace kesk::vd::ai
