/*
 * Makes short evasive plans for ground vehicles, aircraft and soldiers out of a predicted
 * collision. `setCollision` stores the prediction in the bot's row and raises the request; a later
 * build reads back only the obstacle's handle and the time to contact, and takes positions and
 * velocities from the current information. The geometry runs on the ground plane: the ground
 * vehicle turns by `groundTurnAngle`, while the aircraft and the soldier move along a diagonal
 * from `chooseDiagonal`. The result is a move statement with its end condition, or null when
 * something the build needs is absent.
 */
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/BBPAvoidCollision.h"

#include <cmath>
#include <new>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/WaypointList.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbpavoidcollision {
namespace {

// 30 degrees in radians.
constexpr float c_turn = 0.5235988f;
// The cosine of 105 degrees: headings at least that far apart count as head-on.
constexpr float c_headOn = -0.2588f;
// The sine and cosine of 45 degrees, which turn a vector by 45 degrees without changing its
// length.
constexpr float c_diagonal = 0.7071f;
constexpr float c_square = 1.5707964f;
// 20 degrees in radians, allowed on either side of the right angle above.
constexpr float c_crossingBand = 0.34906584f;

using planworld::ownInformation;

// Height is dropped and the world's z becomes the `y` of the Vec2, so every `.y` of a ground
// vector below has to go back into z when a Vec3 is made.
Vec2 ground(const Vec3& v) { return Vec2(v.x, v.z); }
float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
float sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }
// The vector turned right on the ground plane: (z, -x).
Vec2 right(const Vec2& v) { return Vec2(v.y, -v.x); }

// What a move reads of the bot's vehicle: its drive inputs, top speed and path-search type.
struct Vehicle {
    uint64_t driveMask = 0;
    float maxSpeed = 0.0f;
    int32_t searchType = -1;
};
// Fills `out` only when both the mobile and the control plug-in exist; on false it keeps its
// defaults and the builds give up.
bool readVehicle(const Information& own, Vehicle& out) {
    const auto* mobile = own.getMobile();
    const auto* control = static_cast<const IPIControlInfo*>(own.getPlugIn(InformationPlugInType::ControlInfo));
    if (!mobile || !control) return false;
    out.driveMask = uint64_t(int64_t(control->getSource().getTemplate().getDriveControls()));
    out.maxSpeed = mobile->getSource().getTemplate().m_maxSpeed;
    out.searchType = mobile->getSource().getTemplate().m_vehicleNumber;
    return true;
}

// The free rectangle of the bot's path map about the point; false without one.
bool freeRectangle(int32_t searchType, const Vec2& at, Vec2& low, Vec2& high) {
    // The callers answer a false differently: the ground vehicle makes no plan, the soldier goes
    // on with a rectangle shrunk to his own position.
    if (!aiPathfinding) return false;
    Vec2 centre;
    return aiPathfinding->getLocalSearchArea(searchType, at, low, high, centre);
}

// The move statements take the 64-bit drive mask as two halves: 0x0000000300000001 splits into low
// 1 and high 3.
uint32_t lowHalf(uint64_t mask) { return uint32_t(mask); }
uint32_t highHalf(uint64_t mask) { return uint32_t(mask >> 32); }

}  // namespace
}  // namespace bbpavoidcollision


Vec2 avoidHeading(const Vec2& velocity) {
    const float squared = bbpavoidcollision::dot(velocity, velocity);
    if (std::fabs(squared - 1.0f) < 1.1920929e-07f) return velocity;
    // Too short to have a direction: zero is returned instead of dividing by a length near 0.
    if (squared < 1.4210855e-14f) return Vec2(0.0f, 0.0f);
    const float length = std::sqrt(squared);
    return Vec2(velocity.x / length, velocity.y / length);
}

// Divides by both lengths, so neither vector has to be unit. Own (0, 1) and obstacle (1, 0.2) give
// a cosine of 0.196, an angle of 78.7 degrees, 11.3 off square: they cross. Obstacle (1, 1) gives
// 45 degrees and does not.
bool coursesCross(const Vec2& own, const Vec2& obstacle) {
    const float a = bbpavoidcollision::dot(own, own), b = bbpavoidcollision::dot(obstacle, obstacle);
    if (!(a > 0.0f) || !(b > 0.0f)) return false;
    float cosine = bbpavoidcollision::dot(own, obstacle) / std::sqrt(a * b);
    // Rounding can push the quotient just past 1 or -1, where acos would return NaN.
    cosine = cosine > 1.0f ? 1.0f : cosine < -1.0f ? -1.0f : cosine;
    return std::fabs(std::acos(cosine) - bbpavoidcollision::c_square) <= bbpavoidcollision::c_crossingBand;
}

// The heading is made unit here, but the obstacle's must arrive unit or zero, as `c` is compared
// as a cosine. Head-on, with headings (0, 1) and (0, -1), `c` is -1 and the result -0.5236, which
// the caller's rotation turns into the direction (0.5, 0.866).
float groundTurnAngle(const Vec2& heading, const Vec2& obstacleHeading, const Vec2& own, const Vec2& obstacle) {
    const Vec2 unit = avoidHeading(heading);
    const float c = bbpavoidcollision::dot(unit, obstacleHeading);
    const float s = bbpavoidcollision::sign(bbpavoidcollision::dot(bbpavoidcollision::right(unit), obstacleHeading));
    if (c <= bbpavoidcollision::c_headOn) return -bbpavoidcollision::c_turn;
    if (c < 1.0f) return -s * bbpavoidcollision::c_turn;
    const Vec2 toObstacle(obstacle.x - own.x, obstacle.y - own.y);
    return -s * bbpavoidcollision::c_turn * bbpavoidcollision::sign(bbpavoidcollision::dot(heading, toObstacle));
}

// The offset keeps the length of `v`, so it is the distance the bot covers in one unit of time.
// With `v` (0, 1) and the obstacle at (3, 4) from the bot, `side` is 3, so the left diagonal
// (-0.7071, 0.7071) is taken, away from it. An obstacle dead ahead has `side` 0 and gets the right
// diagonal.
AvoidDiagonal chooseDiagonal(const Vec2& v, const Vec2& obstacleHeading, const Vec2& own, const Vec2& obstacle) {
    AvoidDiagonal out;
    const Vec2 left(bbpavoidcollision::c_diagonal * (v.x - v.y), bbpavoidcollision::c_diagonal * (v.x + v.y));
    const Vec2 rightDiagonal(bbpavoidcollision::c_diagonal * (v.x + v.y), bbpavoidcollision::c_diagonal * (v.y - v.x));
    // Returns before `behind` and `side` are worked out, so they stay false and 0; callers then
    // use the slower speed, and the soldier's side step comes to nothing.
    if (coursesCross(v, obstacleHeading)) {
        out.crossing = true;
        out.left = true;
        out.offset = left;
        return out;
    }
    const Vec2 d(obstacle.x - own.x, obstacle.y - own.y);
    // Behind means in front of neither diagonal: for `v` (0, 1) an obstacle at (0, -5) gives -3.54
    // with both.
    out.behind = bbpavoidcollision::dot(d, left) <= 0.0f && bbpavoidcollision::dot(d, rightDiagonal) <= 0.0f;
    out.side = bbpavoidcollision::dot(bbpavoidcollision::right(v), d);
    out.left = out.side > 0.0f;
    out.offset = out.left ? left : rightDiagonal;
    return out;
}

// ---- base ----

BBPAvoidCollision::BBPAvoidCollision(int32_t behaviourId, const char* builder, bool groundContact)
    : BBPPattern(behaviourId, builder),
      m_obstacle(new (std::nothrow) uint32_t[getCapacity()]),
      m_relativeVelocity(new (std::nothrow) Vec3[getCapacity()]),
      m_timeToContact(new (std::nothrow) float[getCapacity()]),
      m_contact(new (std::nothrow) Vec3[getCapacity()]),
      m_groundContact(groundContact) {
    if (!m_obstacle || !m_relativeVelocity || !m_timeToContact || !m_contact)
        VD_LOG_FATAL << "AI::Allocation failed";
    // The handle and time arrays come from `new` without values, so each row needs a start value
    // before a getter reads it.
    for (uint32_t row = 0; row < getCapacity(); ++row) {
        m_obstacle[row] = c_noHandle;
        m_timeToContact[row] = 0.0f;
    }
}

BBPAvoidCollision::~BBPAvoidCollision() = default;

PlanGenerator* BBPAvoidCollision::build(const std::string& generatorClass, uint8_t behaviourId) {
    PlanGenerator* made = nullptr;
    if (generatorClass == "BBPAvoidCollision2d") {
        made = new (std::nothrow) BBPAvoidCollision2d(behaviourId);
    } else if (generatorClass == "BBPAvoidCollision3d") {
        made = new (std::nothrow) BBPAvoidCollision3d(behaviourId);
    } else if (generatorClass == "BBPAvoidCollisionInfantery") {
        made = new (std::nothrow) BBPAvoidCollisionInfantery(behaviourId);
    } else {
        VD_LOG(orn2::c_DTWarning) << "Plan generator '" << generatorClass << "' is no avoid-collision builder";
        return nullptr;
    }
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

// Each call overwrites the row, so a build sees the latest prediction only. The request is raised
// even for a bot beyond the cells, for which the getters then answer their defaults.
void BBPAvoidCollision::setCollision(Bot* bot, const Vec3& contact, uint32_t handle, const Vec3& relativeVelocity,
                                     float timeToContact) {
    requestPlan(bot);
    const int32_t row = rowOf(bot);
    if (row < 0) return;
    m_obstacle[row] = handle;
    m_relativeVelocity[row] = relativeVelocity;
    m_timeToContact[row] = timeToContact;
    m_contact[row] = m_groundContact ? Vec3(contact.x, 0.0f, contact.z) : contact;
}

Vec3 BBPAvoidCollision::getContact(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? Vec3() : m_contact[row];
}

uint32_t BBPAvoidCollision::getObstacle(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? c_noHandle : m_obstacle[row];
}

Vec3 BBPAvoidCollision::getRelativeVelocity(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? Vec3() : m_relativeVelocity[row];
}

float BBPAvoidCollision::getTimeToContact(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 ? 0.0f : m_timeToContact[row];
}

// Resolved anew for each build, since the obstacle may have gone since the prediction. The mobile
// record is demanded here because the builds read the obstacle's velocity without checking again.
Information* BBPAvoidCollision::resolveObstacle(Bot* bot) {
    const int32_t row = rowOf(bot);
    if (row < 0 || !aiHandleTable) return nullptr;
    Information* obstacle = aiHandleTable->resolve(m_obstacle[row]);
    return obstacle && obstacle->getMobile() ? obstacle : nullptr;
}

// ---- bbpavoidcollision::ground vehicle ----

BBPAvoidCollision2d::BBPAvoidCollision2d(int32_t behaviourId)
    : BBPAvoidCollision(behaviourId, "BBPAvoidCollision2d", true) {}

// Turns the heading by the chosen angle and follows that ray to the edge of the free rectangle;
// the exit point is the target.
BAPStatement* BBPAvoidCollision2d::build(Bot* bot) {
    Information* obstacle = resolveObstacle(bot);
    Information* own = bbpavoidcollision::ownInformation(bot);
    bbpavoidcollision::Vehicle vehicle;
    if (!obstacle || !own || !bbpavoidcollision::readVehicle(*own, vehicle)) return nullptr;
    const float t = getTimeToContact(bot);
    const Vec2 p = bbpavoidcollision::ground(own->getPosition());
    const Vec2 q = bbpavoidcollision::ground(obstacle->getPosition());
    Vec2 heading = bbpavoidcollision::ground(own->getMobile()->getVelocity());
    // A standing vehicle has no course, so an axis of its transform serves as heading; a zero
    // vector would leave the ray without direction.
    if (heading.x == 0.0f && heading.y == 0.0f) heading = bbpavoidcollision::ground(own->getTransform().row(2));
    const Vec2 g = avoidHeading(bbpavoidcollision::ground(obstacle->getMobile()->getVelocity()));
    const float a = groundTurnAngle(heading, g, p, q);
    // Plain rotation by `a` in x and z; a negative angle turns toward the side that `right` gives.
    const Vec2 direction(heading.x * std::cos(a) - heading.y * std::sin(a),
                         heading.y * std::cos(a) + heading.x * std::sin(a));
    Vec2 low, high;
    if (!bbpavoidcollision::freeRectangle(vehicle.searchType, p, low, high)) return nullptr;
    Vec2 target = p;
    // A rectangle without width or depth leaves the bot where it stands.
    if (high.x > low.x && high.y > low.y) {
        // A ray without an exit point gives no target, hence no plan.
        if (!getBoxExitPoint(low, high, direction, p, target)) return nullptr;
    } else if (!isInsideBox(p, low, high)) {
        return nullptr;
    }
    // Whichever comes first ends the move: for a time to contact of 2 that is 3 units of time, or
    // coming within 1 of the target. The time limit keeps a blocked vehicle from holding on to the
    // manoeuvre.
    auto* end = make<BAPConOr>();
    end->addCondition(make<BAPConTime>(1.5f * t, false, false));
    end->addCondition(make<BAPConPosition>(target, 1.0f));
    const uint32_t maskLow = bbpavoidcollision::lowHalf(vehicle.driveMask);
    const uint32_t maskHigh = bbpavoidcollision::highHalf(vehicle.driveMask);
    return make<BAPAMoveToDirect>(bot, Vec3(target.x, 0.0f, target.y), vehicle.maxSpeed, vehicle.maxSpeed, end,
                                  maskLow, maskHigh, getBehaviourId(), true);
}

// ---- aircraft ----

BBPAvoidCollision3d::BBPAvoidCollision3d(int32_t behaviourId)
    : BBPAvoidCollision(behaviourId, "BBPAvoidCollision3d", false) {}

// Needs no free rectangle, as it asks nothing of the path map: the diagonal gives the ground
// position and the altitudes decide the height.
BAPStatement* BBPAvoidCollision3d::build(Bot* bot) {
    Information* obstacle = resolveObstacle(bot);
    Information* own = bbpavoidcollision::ownInformation(bot);
    bbpavoidcollision::Vehicle vehicle;
    if (!obstacle || !own || !bbpavoidcollision::readVehicle(*own, vehicle)) return nullptr;
    const float t = getTimeToContact(bot);
    const Vec2 p = bbpavoidcollision::ground(own->getPosition());
    const Vec2 q = bbpavoidcollision::ground(obstacle->getPosition());
    const Vec2 v = bbpavoidcollision::ground(own->getMobile()->getVelocity());
    const Vec2 g = avoidHeading(bbpavoidcollision::ground(obstacle->getMobile()->getVelocity()));
    const AvoidDiagonal diagonal = chooseDiagonal(v, g, p, q);
    const float altitude = own->getAltitude();
    // At altitude 100 with the obstacle at 90 and a time of 3 the aircraft aims for 106. At equal
    // altitudes the comparison fails and it dives, here to 94.
    const float height = altitude > obstacle->getAltitude() ? altitude + 2.0f * t : altitude - 2.0f * t;
    const Vec3 target(p.x + diagonal.offset.x, height, p.y + diagonal.offset.y);
    // Full speed only with the obstacle behind; a crossing course never sets `behind` and so flies
    // at 0.3.
    const float speed = diagonal.behind ? vehicle.maxSpeed : 0.3f * vehicle.maxSpeed;
    auto* end = make<BAPConOr>();
    end->addCondition(make<BAPConTime>(1.1f * t, false, false));
    end->addCondition(make<BAPConPosition>(target, 5.0f));
    const uint32_t maskLow = bbpavoidcollision::lowHalf(vehicle.driveMask);
    const uint32_t maskHigh = bbpavoidcollision::highHalf(vehicle.driveMask);
    return make<BAPAMoveTo3d>(bot, target, speed, speed, end, maskLow, maskHigh, 30.0f, getBehaviourId());
}

// ---- soldier ----

BBPAvoidCollisionInfantery::BBPAvoidCollisionInfantery(int32_t behaviourId)
    : BBPAvoidCollision(behaviourId, "BBPAvoidCollisionInfantery", true) {}

// Tries the diagonal point `c` first, then the side step `e`, and picks the movement by which of
// them lies in the free rectangle. The physical record is needed as well, since the arrival
// distance comes from its radius.
BAPStatement* BBPAvoidCollisionInfantery::build(Bot* bot) {
    Information* obstacle = resolveObstacle(bot);
    Information* own = bbpavoidcollision::ownInformation(bot);
    bbpavoidcollision::Vehicle vehicle;
    if (!obstacle || !own || !bbpavoidcollision::readVehicle(*own, vehicle) || !own->getPhysical()) return nullptr;
    const int32_t id = getBehaviourId();
    const float t = getTimeToContact(bot);
    const Vec2 p = bbpavoidcollision::ground(own->getPosition());
    const Vec2 q = bbpavoidcollision::ground(obstacle->getPosition());
    const Vec2 v = bbpavoidcollision::ground(own->getMobile()->getVelocity());
    const Vec2 g = avoidHeading(bbpavoidcollision::ground(obstacle->getMobile()->getVelocity()));
    Vec2 low = p, high = p;
    // On failure both corners are put back to the soldier's own position, whatever the call left
    // in them, so the choice below still has a rectangle to test.
    if (!bbpavoidcollision::freeRectangle(vehicle.searchType, p, low, high)) low = high = p;
    const uint32_t maskLow = bbpavoidcollision::lowHalf(vehicle.driveMask);
    const uint32_t maskHigh = bbpavoidcollision::highHalf(vehicle.driveMask);
    const float s = vehicle.maxSpeed;
    const AvoidDiagonal diagonal = chooseDiagonal(v, g, p, q);
    const Vec2 c(p.x + diagonal.offset.x, p.y + diagonal.offset.y);
    const float arrival = 2.0f * own->getPhysical()->getRadius();
    orn2::Vec3 waypoint;
    WaypointList* waypoints = bot->getWaypointList();
    // `waypoint` counts only when this is true; each use below depends on it or is overwritten.
    const bool hasWaypoint = waypoints && waypoints->getCurrentWaypoint(waypoint);
    const float waypointSpeed = diagonal.behind ? s : 0.0f;

    BAPStatement* movement = nullptr;
    const Vec2 blockSide = bbpavoidcollision::right(v);
    // Masking the level to 0..31 keeps the shift defined; level 2 gives a block of 4. Without path
    // finding a block is 1.
    const float block =
        aiPathfinding ? float(1u << (aiPathfinding->getVehicleLevel(vehicle.searchType) & 31u)) : 1.0f;
    // The sign moves `e` away from the obstacle's side: with `v` (0, 1), block 4 and the obstacle
    // on the right, `e` lies 12 to the left of `c`. `blockSide` has the length of the velocity, so
    // the step grows with speed.
    const Vec2 e(c.x - blockSide.x * block * 3.0f * bbpavoidcollision::sign(diagonal.side),
                 c.y - blockSide.y * block * 3.0f * bbpavoidcollision::sign(diagonal.side));
    if (isInsideBox(c, low, high)) {
        auto* end = make<BAPConOr>();
        end->addCondition(make<BAPConTime>(1.1f * t, false, false));
        end->addCondition(make<BAPConPosition>(Vec3(c.x, 0.0f, c.y), 5.0f));
        const float speed = diagonal.behind ? s : 0.3f * s;
        movement = make<BAPAMoveToDirect>(bot, Vec3(c.x, 0.0f, c.y), speed, speed, end, maskLow, maskHigh, id, false);
    } else if (!isInsideBox(e, low, high)) {
        BAPCondition* end = make<BAPConTime>(1.1f * t, false, false);
        Vec3 to = waypoint;
        if (hasWaypoint) {
            // The time condition moves into the new one, so the time limit still holds beside the
            // arrival at the waypoint.
            auto* both = make<BAPConOr>();
            both->addCondition(end);
            both->addCondition(make<BAPConPosition>(waypoint, arrival));
            end = both;
        } else {
            // No waypoint to make for: straight back from the obstacle, as far as the time allows.
            const Vec2 away = avoidHeading(Vec2(p.x - q.x, p.y - q.y));
            // What he can cover at top speed in the time allowed: speed 4 and time 2 give 8.8.
            // Standing exactly on the obstacle's position makes `away` zero and the target his own
            // place.
            const float reach = s * 1.1f * t;
            to = Vec3(p.x + away.x * reach, 0.0f, p.y + away.y * reach);
        }
        // `waypointSpeed` is 0 unless the obstacle is behind, so the time limit above matters most
        // when he is not to advance.
        const float speed = hasWaypoint ? waypointSpeed : s;
        movement = make<BAPAMoveToDirect>(bot, to, speed, speed, end, maskLow, maskHigh, id, false);
    } else {
        const Vec3 forward = own->getForward();
        const Vec3 position = own->getPosition();
        const Vec3 back(position.x - 2.0f * forward.x, position.y - 2.0f * forward.y, position.z - 2.0f * forward.z);
        const Vec2 backGround = bbpavoidcollision::ground(back);
        // The moves of this branch carry no time limit; the steps to `back` or to the waypoint end
        // by distance alone.
        if (!hasWaypoint) {
            movement = make<BAPAMoveToDirect>(bot, back, 0.5f * s, 0.5f * s, make<BAPConPosition>(back, arrival),
                                              maskLow, maskHigh, id, false);
        } else if (!isInsideBox(backGround, low, high)) {
            movement = make<BAPAMoveToDirect>(bot, waypoint, waypointSpeed, waypointSpeed,
                                              make<BAPConPosition>(waypoint, arrival), maskLow, maskHigh, id, false);
        } else {
            auto* steps = make<BAPCombinerSerial>(id);
            // Order matters: the first step asks for speed 0 toward the waypoint and ends by the
            // soldier's own speed measured against 0.1; only then does the second take him back at
            // half speed.
            steps->addStatement(make<BAPAMoveToDirect>(
                bot, waypoint, 0.0f, 0.0f, make<BAPConNot>(make<BAPConObjectSpeed>(bot->getAIHandle(), 0.1f)),
                maskLow, maskHigh, id, false));
            steps->addStatement(make<BAPAMoveToDirect>(bot, back, 0.5f * s, 0.5f * s,
                                                       make<BAPConPosition>(back, arrival), maskLow, maskHigh, id,
                                                       false));
            movement = steps;
        }
    }
    // Every branch above has set `movement`. The pose goes in first so that he takes it before he
    // moves.
    auto* root = make<BAPCombinerSerial>(id);
    root->addStatement(make<BAPASoldierPose>(1, make<BAPConTrue>(), id));
    root->addStatement(movement);
    return root;
}

}  // namespace kesk::vd::ai
