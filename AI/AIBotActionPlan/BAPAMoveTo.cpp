/*
 * Stores ground moves and answers the steering code's questions about goal, waypoint and arrival.
 * The base constructor sets up the pose component, then each derived constructor calls setMove to
 * fill in the move itself. A direct move uses its flattened target as a fixed waypoint. A path
 * move requests a path from the bot during construction, and updatePath later copies the bot's
 * next cell into the waypoint; the path itself stays with the bot. The returned points are members
 * of the statement, so they live no longer than it does.
 */
#include "AI/AIBotActionPlan/BAPAMoveTo.h"

#include <cmath>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AIGeometry.h"
#include "AI/Bot.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bapamoveto {
namespace {

constexpr float c_threatBaseLeast = 1.0f;
constexpr float c_threatBaseSpread = 14.0f;
constexpr float c_poseInterval = 10.0f;

// A draw of 0.5 gives 1 + 0.5 * 14 = 8.
float drawThreatBase() { return c_threatBaseLeast + orn2::globalRandom.uniform() * c_threatBaseSpread; }

}  // namespace
}  // namespace bapamoveto

// BAPAction is default constructed here, so the resource mask and behaviour id of the move are not
// in place until setMove runs.
BAPAMoveTo::BAPAMoveTo()
    : BAPAComponentSoldierPose(c_poseStand, c_poseLie, bapamoveto::drawThreatBase(), c_poseCrouch, 0.0f,
                               bapamoveto::c_poseInterval) {}

BAPAMoveTo::~BAPAMoveTo() { delete m_endCondition; }

// Meant to run once, from the derived constructor: it takes over the end condition without
// deleting one set earlier.
void BAPAMoveTo::setMove(const Vec3& target, float maxSpeed, float cruiseSpeed, BAPCondition* endCondition,
                         uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId) {
    m_target = target;
    m_maxSpeed = maxSpeed;
    m_cruiseSpeed = cruiseSpeed;
    m_endCondition = endCondition;
    adoptCondition(m_endCondition, this);
    // A direct move keeps this value; a path move overwrites it with the result of its path
    // request.
    m_waypointValid = true;
    m_steeringValue = 0.0f;
    // The high word is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. Low 1 and high 2 give 0x200000001.
    m_resourceMask = uint64_t(maskLow) | (uint64_t(maskHigh) << 32);
    m_behaviourId = behaviourId;
}

bool BAPAMoveTo::failWithout(const char* path, uint32_t line, bool* ok, bool* finished) {
    writeBreadcrumb(path, line);
    *ok = false;
    *finished = true;
    return false;
}

BAPAMoveToDirect::BAPAMoveToDirect(Bot*, const Vec3& target, float maxSpeed, float cruiseSpeed,
                                   BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                                   int32_t behaviourId, bool option)
    : m_option(option) {
    setMove(target, maxSpeed, cruiseSpeed, endCondition, maskLow, maskHigh, behaviourId);
    toVec2XZ(target, m_target2D);
}

bool BAPAMoveToDirect::execute(Bot*, bool* ok, bool* finished) {
    return failWithout("AIBotActionPlan/BAPAMoveToDirect", 84, ok, finished);
}

const Vec2* BAPAMoveToDirect::getTargetPoint() {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToDirect", 93);
    return &m_target2D;
}

// Both corners start at the target, so when the map is not asked the area is a rectangle of zero
// size there.
const Vec2* BAPAMoveToDirect::getTargetArea(Vec2* areaMin, Vec2* areaMax, Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToDirect", 100);
    *areaMin = *areaMax = m_target2D;
    const Information* own = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    const int32_t type = bapmove::searchTypeOf(own);
    // The map of a vehicle without one is not asked.
    if (own && type != -1 && aiPathfinding) {
        Vec2 centre;
        // The target is passed as both points of the query. The centre is discarded: callers get
        // the target back, not the middle of the area.
        aiPathfinding->getLocalSearchArea(type, m_target2D, m_target2D, *areaMin, *areaMax, centre);
    }
    return &m_target2D;
}

const Vec2* BAPAMoveToDirect::getWaypoint(bool* valid) {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToDirect", 122);
    *valid = m_waypointValid;
    return &m_target2D;
}

BAPAMoveToFinding::BAPAMoveToFinding(Bot* bot, const Vec3& target, float maxSpeed, float cruiseSpeed,
                                     BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                                     int32_t behaviourId, bool secondPath, float radius)
    : m_bot(bot), m_radius(std::fabs(radius)) {
    setMove(target, maxSpeed, cruiseSpeed, endCondition, maskLow, maskHigh, behaviourId);
    toVec2XZ(target, m_goal2D);
    // A null bot stops the expression before the call and leaves the statement without a waypoint.
    // The planner receives the radius with its sign, while m_radius holds the absolute value.
    m_waypointValid = bot && bot->requestPath(target, secondPath ? 0 : 1, radius);
    if (!m_waypointValid) return;
    MapPos cell;
    m_waypointValid = bot->getNextPathPoint(&m_pathFlag, &cell);
    // Converted even when no point was returned, so m_waypoint has meaning only while
    // m_waypointValid is true.
    m_waypoint = intToVec2XZ(cell);
}

bool BAPAMoveToFinding::execute(Bot*, bool* ok, bool* finished) {
    return failWithout("AIBotActionPlan/BAPAMoveToFinding", 119, ok, finished);
}

const Vec2* BAPAMoveToFinding::getTargetPoint() {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToFinding", 128);
    return &m_goal2D;
}

const Vec2* BAPAMoveToFinding::getTargetArea(Vec2* areaMin, Vec2* areaMax, Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToFinding", 135);
    *areaMin = *areaMax = m_goal2D;
    return &m_goal2D;
}

const Vec2* BAPAMoveToFinding::getWaypoint(bool* valid) {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToFinding", 199);
    *valid = m_waypointValid;
    return &m_waypoint;
}

float BAPAMoveToFinding::getArrivalRadius() { return m_bot ? m_bot->getBodyRadius() : 0.0f; }

bool BAPAMoveToFinding::updatePath(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToFinding", 208);
    // The bot passed in takes precedence; the one kept from construction is the fallback.
    if (!bot) bot = m_bot;
    if (!bot) {
        m_waypointValid = false;
        return false;
    }
    // Progress must be updated before the next point is read, or the waypoint would lag behind a
    // path point reached in this very call.
    const bool progressed = bot->updatePathProgress();
    MapPos cell;
    m_waypointValid = bot->getNextPathPoint(&m_pathFlag, &cell);
    Vec2 candidate = intToVec2XZ(cell);
    if (m_radius == 0.0f && bot->hasArrived()) {
        // The exact point asked for, when it lies in the last cell.
        const Vec2* end = bot->getPathEnd();
        // With a last cell of (12, 30), an end at (12.7, 30.2) truncates to the same cell and
        // becomes the waypoint, while (13.1, 30.2) does not and the cell's own point stays. The
        // end's y is compared with the cell's z because ground-plane vectors carry z in y.
        if (end && AIMapGeometry::truncated(end->x) == cell.x && AIMapGeometry::truncated(end->y) == cell.z)
            candidate = *end;
    }
    m_waypoint = candidate;
    // Reports progress alone: it can be true while the waypoint is invalid, so callers have to
    // check getWaypoint as well.
    return progressed;
}

}  // namespace kesk::vd::ai
