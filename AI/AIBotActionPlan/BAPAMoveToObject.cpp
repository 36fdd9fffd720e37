/*
 * Plans and follows a ground path to another object that is known by its handle. The constructor
 * chooses a goal through planGoal, which asks the bot for a path, and then reads the first
 * waypoint; each updatePath may plan again, moves the bot along its path and reads the next
 * waypoint. The waypoint flag links these steps: planGoal clears it before doing anything else, a
 * successful path request sets it, and updatePath gives up while it is false. The path itself is
 * held by the bot, so the statement keeps just the goal and the current waypoint.
 */
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIBotActionPlan/BAPRun.h"
#include "AI/AIGeometry.h"
#include "AI/Bot.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "Engine/Core/Mat4.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bapamovetoobject {
namespace {

// A path no wider than the object itself, by this share.
constexpr float c_targetRadiusShare = 1.1f;
// Below this the bot stands on the target and has no way to back off.
constexpr float c_shortestAway = 0.001f;
// Beyond the keep-away distance times the root of this, farther from the target no longer scores more.
constexpr float c_awayScoreSpan = 5.0f;

float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
Vec2 minus(const Vec2& a, const Vec2& b) { return Vec2(a.x - b.x, a.y - b.y); }
float distanceSquared(const Vec2& a, const Vec2& b) { return dot(minus(a, b), minus(a, b)); }
// A Vec2 here holds ground x and z, so its y becomes the cell's z; intToVec2XZ goes the other way.
MapPos cellOf(const Vec2& p) { return MapPos{AIMapGeometry::truncated(p.x), 0, AIMapGeometry::truncated(p.y)}; }

// The line from a point toward another cut to the reach: a free point beyond it is refused anyway, and the walk
// in from a target far off the map (or of no number) would otherwise cross every cell on the way.
Vec2 withinReach(const Vec2& from, const Vec2& toward, float reach) {
    // With from (0, 0), toward (30, 40) and a reach of 10, the length is 50 and the share 0.2,
    // which gives (6, 8).
    const Vec2 d = minus(toward, from);
    const float length = std::sqrt(dot(d, d));
    if (length <= reach) return toward;
    // A negative reach would flip the line to the other side of the start, so it collapses to the
    // start point.
    if (!(reach >= 0.0f)) return from;
    const float share = reach / length;
    return Vec2(from.x + d.x * share, from.y + d.y * share);
}

}  // namespace
}  // namespace bapamovetoobject

namespace bmo = bapamovetoobject;

BAPAMoveToObject::BAPAMoveToObject(uint32_t targetHandle, float reachDistance, float maxSpeed, float cruiseSpeed,
                                   BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                                   int32_t behaviourId)
    : m_targetHandle(targetHandle), m_reachDistance(reachDistance) {
    // The target starts as a default point; planGoal in the derived class writes the real one once
    // a goal is chosen.
    setMove(Vec3(), maxSpeed, cruiseSpeed, endCondition, maskLow, maskHigh, behaviourId);
}

bool BAPAMoveToObject::execute(Bot*, bool* ok, bool* finished) {
    return failWithout("AIBotActionPlan/BAPAMoveToObject", 57, ok, finished);
}

BAPAMoveToObjectFinding::BAPAMoveToObjectFinding(Bot* bot, uint32_t targetHandle, float reachDistance,
                                                 float maxSpeed, float cruiseSpeed, BAPCondition* endCondition,
                                                 uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId,
                                                 bool option, BAPCondition* replanCondition, float keepAwayDistance)
    : BAPAMoveToObject(targetHandle, reachDistance, maxSpeed, cruiseSpeed, endCondition, maskLow, maskHigh,
                       behaviourId),
      m_option(option),
      m_bot(bot),
      m_replanCondition(replanCondition),
      m_keepAwayDistance(std::min(keepAwayDistance, reachDistance)) {
    // Adopted before the early return below, so this also happens for a statement whose bot or
    // target does not resolve. The destructor deletes the condition.
    adoptCondition(m_replanCondition, this);
    if (!bot || !bapmove::resolve(bot->getAIHandle()) || !bapmove::resolve(targetHandle)) {
        m_waypointValid = false;
        return;
    }
    planGoal();
    if (!m_waypointValid) return;
    MapPos cell;
    // The request in planGoal comes first, since the waypoint is read from the path the bot then
    // holds. The point is converted even when the call fails, so m_waypoint means something only
    // while the flag is true.
    m_waypointValid = bot->getNextPathPoint(&m_pathFlag, &cell);
    m_waypoint = intToVec2XZ(cell);
}

BAPAMoveToObjectFinding::~BAPAMoveToObjectFinding() { delete m_replanCondition; }

const Vec2* BAPAMoveToObjectFinding::getTargetPoint() {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToObjectFinding", 369);
    return &m_goal2D;
}

const Vec2* BAPAMoveToObjectFinding::getTargetArea(Vec2* areaMin, Vec2* areaMax, Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToObjectFinding", 376);
    *areaMin = *areaMax = m_goal2D;
    return &m_goal2D;
}

const Vec2* BAPAMoveToObjectFinding::getWaypoint(bool* valid) {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToObjectFinding", 391);
    *valid = m_waypointValid;
    return &m_waypoint;
}

float BAPAMoveToObjectFinding::getArrivalRadius() { return m_bot ? m_bot->getBodyRadius() : 0.0f; }

// Finds a start the bot can path from, picks an approach or a back-off goal by the distance to the
// target, and requests the path. When no goal is found the previous m_target and m_goal2D stay as
// they were, and only the cleared flag tells that they are stale.
void BAPAMoveToObjectFinding::planGoal() {
    Information* own = m_bot ? bapmove::resolve(m_bot->getAIHandle()) : nullptr;
    Information* target = bapmove::resolve(m_targetHandle);
    m_waypointValid = false;
    if (!own || !target) return;
    // A part without motion of its own (a gun position) moves with its primary object.
    const IPIMobile* targetMobile = target->getMobile();
    AIObject* targetObject = target->getObject();
    if (!targetMobile && targetObject && !targetObject->isPrimary()) {
        AIObject* primary = targetObject->getPrimary();
        const uint32_t handle = primary ? primary->getInformationHandle(int32_t(m_bot->getSide())) : c_noHandle;
        if (const Information* whole = bapmove::resolve(handle)) targetMobile = whole->getMobile();
    }
    float maxRadius = FLT_MAX;
    if (const IPIPhysical* physical = target->getPhysical()) maxRadius = physical->getRadius() * bmo::c_targetRadiusShare;

    const int32_t type = bapmove::searchTypeOf(own);
    Vec3 start = own->getPosition();
    // A bot standing on ground its search type cannot pass plans from its last passable position
    // instead; without one there is no plan. The distance test below then measures from that
    // replaced point.
    if (!bapmove::isPassable(type, bapmove::ground(start))) {
        const IPIMobile* ownMobile = own->getMobile();
        if (!ownMobile || !ownMobile->getLastPassablePosition(&start)) return;
    }
    const Vec3 at = target->getPosition();
    const Vec2 from = bapmove::ground(start);
    Vec3 goal;
    bool chosen = false;
    // A bot exactly at the keep-away distance already backs off.
    if (std::sqrt(distanceSquaredXZ(start, at)) > m_keepAwayDistance) {
        chosen = chooseApproach(type, from, at, targetMobile, goal);
    } else {
        // Row 2 of the transform is the forward axis; its x and z give the facing on the ground.
        const orn2::Mat4& transform = own->getTransform();
        chosen = chooseBackOff(type, from, Vec2(transform.m[2][0], transform.m[2][2]), bapmove::ground(at), goal);
    }
    if (!chosen) return;
    m_target = goal;
    toVec2XZ(goal, m_goal2D);
    m_steeringValue = 0.0f;
    m_pathFlag = false;
    // The smaller of the two limits is used. A target of radius 3 with a reach of 10 gives 3.3;
    // one of radius 20 would give 22 and is held to 10. A target without a physical record leaves
    // FLT_MAX, so the reach applies.
    const float radius = maxRadius <= m_reachDistance ? maxRadius : m_reachDistance;
    m_waypointValid = m_bot->requestPath(goal, m_option ? 2 : 3, radius);
}

// Tries candidates from best to worst and stops at the first that fits: the target's own point,
// its last passable point, a free point toward the bot, then one toward the nearest free cell. The
// first two keep their height; the points found on a line get height 0.
bool BAPAMoveToObjectFinding::chooseApproach(int32_t type, const Vec2& from, const Vec3& at,
                                             const IPIMobile* mobile, Vec3& goal) {
    const Vec2 point = bapmove::ground(at);
    const float reach = m_reachDistance * m_reachDistance;
    if (bapmove::isPassable(type, point)) {
        goal = at;
        return true;
    }
    Vec3 last;
    // The target's last passable point is tested again with the bot's own search type, and it may
    // lie too far from where the target is now.
    if (mobile && mobile->getLastPassablePosition(&last) && bapmove::isPassable(type, bapmove::ground(last)) &&
        bmo::distanceSquared(bapmove::ground(last), point) <= reach) {
        goal = last;
        return true;
    }
    // Without the path finder only the two candidates above can be offered.
    if (!aiPathfinding) return false;
    Vec2 free;
    if (aiPathfinding->findValidOnLine(type, point, bmo::withinReach(point, from, m_reachDistance), free) &&
        bmo::distanceSquared(free, point) <= reach) {
        goal = Vec3(free.x, 0.0f, free.y);
        return true;
    }
    // The nearest free cell only gives a direction. The goal is the free point on the line toward
    // it, and it must still lie within reach of the target.
    MapPos nearest;
    if (!aiPathfinding->findValidCell(type, bmo::cellOf(point), nearest)) return false;
    if (!aiPathfinding->findValidOnLine(type, point, bmo::withinReach(point, intToVec2XZ(nearest), m_reachDistance),
                                        free) ||
        bmo::distanceSquared(free, point) > reach)
        return false;
    goal = Vec3(free.x, 0.0f, free.y);
    return true;
}

bool BAPAMoveToObjectFinding::chooseBackOff(int32_t type, const Vec2& from, const Vec2& forward, const Vec2& at,
                                            Vec3& goal) const {
    if (!aiPathfinding) return false;
    const float reach = m_reachDistance, keep = m_keepAwayDistance;
    // Straight back first.
    const Vec2 back(from.x - reach * forward.x, from.y - reach * forward.y);
    Vec2 free;
    // Backing up follows the bot's facing, not the bearing of the target, so the end point must be
    // checked. With a reach of 10, a keep-away distance of 8 and the target 4 away, a bot facing
    // it ends 14 away and is accepted; one facing away ends 6 beyond it and is refused.
    if (aiPathfinding->traceLine(type, from, back, &free) && std::sqrt(bmo::distanceSquared(free, at)) >= keep) {
        goal = Vec3(free.x, 0.0f, free.y);
        return true;
    }
    // Else the cell of the bot's area that lies most away from the target, and far from it.
    std::vector<MapPos> cells;
    aiPathfinding->collectCellsAround(type, bmo::cellOf(from), reach, cells);
    const Vec2 away = bmo::minus(at, from);
    const float awayLength = std::sqrt(bmo::dot(away, away));
    // The score needs a direction to the target, which a bot standing on it does not have.
    if (awayLength < bmo::c_shortestAway || cells.empty()) return false;
    const Vec2 e(away.x / awayLength, away.y / awayLength);
    const float keepSquared = keep * keep;
    float best = 0.0f;
    const MapPos* choice = nullptr;
    for (const MapPos& cell : cells) {
        const Vec2 p = intToVec2XZ(cell);
        const float fromTarget = bmo::distanceSquared(at, p);
        // Negated so that a distance that is not a number is skipped as well.
        if (!(fromTarget > keepSquared)) continue;
        const Vec2 w = bmo::minus(p, from);
        const float wLength = std::sqrt(bmo::dot(w, w));
        // The bot's own point has no direction.
        if (!(wLength > 0.0f)) continue;
        const float cosine = bmo::dot(Vec2(w.x / wLength, w.y / wLength), e);
        const float share = std::clamp(fromTarget / (bmo::c_awayScoreSpan * keepSquared), 0.0f, 1.0f);
        // The cosine is -1 for a cell directly away from the target and 1 for one toward it, so
        // the first factor runs from 2 down to 0. With a keep-away distance of 10 the share is
        // full from a squared distance of 500: a cell directly away at distance 15 scores 2 * 0.45
        // = 0.9, and one square to the side at distance 25 scores 1 and wins.
        const float score = std::fabs(1.0f - cosine) * share;
        // Strictly greater than a best that starts at 0, so a cell exactly toward the target is
        // not chosen, and of equal cells the first stays.
        if (score > best) {
            best = score;
            choice = &cell;
        }
    }
    if (!choice) return false;
    goal = Vec3(float(choice->x), 0.0f, float(choice->z));
    return true;
}

// Returns whether the bot progressed on its path, and false whenever there is no waypoint to
// follow. A failed plan is not final: a later re-plan can set the flag again.
bool BAPAMoveToObjectFinding::updatePath(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPAMoveToObjectFinding", 400);
    if (!bot) bot = m_bot;
    if (!bot || !bapmove::resolve(bot->getAIHandle()) || !bapmove::resolve(m_targetHandle)) {
        m_waypointValid = false;
        return false;
    }
    // Armed means the condition was already true on the last check. It starts armed, so a
    // condition true from the first step does not repeat the constructor's plan unless the bot has
    // arrived. For false, true, true the plan is made on the second step, and on the third only if
    // the bot stands at the path's end.
    if (!m_replanCondition || !m_replanCondition->evaluate(bot)) {
        m_replanArmed = false;
    } else if (!m_replanArmed || bot->hasArrived()) {
        m_replanArmed = true;
        planGoal();
    }
    if (!m_waypointValid) return false;
    // Progress is updated before the next point is read, so the waypoint belongs to the bot's new
    // place on the path.
    const bool progressed = bot->updatePathProgress();
    MapPos cell;
    m_waypointValid = bot->getNextPathPoint(&m_pathFlag, &cell);
    m_waypoint = intToVec2XZ(cell);
    return progressed;
}

// Both conditions start null, and deleting null does nothing, so one that was not set needs no
// check.
BAPAMoveToDirection::~BAPAMoveToDirection() {
    delete m_endCondition;
    delete m_followCondition;
}

}  // namespace kesk::vd::ai
