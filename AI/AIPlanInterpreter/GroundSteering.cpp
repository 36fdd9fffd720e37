/*
 * Steers a ground vehicle with a turning radius, one decision per call. steerGround flattens the
 * pose and the wanted direction to the ground plane, then switches on the mode held in the move
 * statement, so a manoeuvre carries on only while the same statement is passed in. When room
 * matters it takes a free rectangle from getCurrentFreeArea, finds where a ray leaves it, and lets
 * getFreeDistance shorten that ray at the first obstacle. The free offset decides between holding
 * the state and switching; after a switch the new state's own tests first run on the next call.
 */
#include "AI/AIPlanInterpreter/GroundSteering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/Bot.h"
#include "AI/InformationPlugIns.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace groundsteering {
namespace {

constexpr float c_pi = 3.14159265358979f;
constexpr float c_halfPi = c_pi / 2.0f;
// Beyond this angle to the point a two-leg turn pays; within the second a manoeuvre has done its work.
constexpr float c_sharpAngle = 1.2566371f;
constexpr float c_doneAngle = 0.5235988f;
// Room behind the vehicle to back out, in its radii.
constexpr float c_backOutRoom = 1.1f;
constexpr float c_diagonal = 0.7071f;

// Kept in the move statement as a bare int32_t; a value not listed here falls to the default
// branch of steerGround.
enum Mode : int32_t {
    Drive = 0,
    ForwardLegOne = 2,
    ReverseLegOne = 3,
    ForwardLegTwo = 4,
    ReverseLegTwo = 5,
    ReverseDiagonal = 7,
    BackOut = 8,
    WideTurn = 9,
};

float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
Vec2 plus(const Vec2& a, const Vec2& b) { return Vec2(a.x + b.x, a.y + b.y); }
Vec2 minus(const Vec2& a, const Vec2& b) { return Vec2(a.x - b.x, a.y - b.y); }
Vec2 scaled(const Vec2& a, float s) { return Vec2(a.x * s, a.y * s); }
Vec2 unit(Vec2 v) {
    v.normalize();
    return v;
}
// The signed angle from the vehicle's heading to a unit direction, by its right axis: within [-pi/2, pi/2].
float sideAngle(const Vec2& right, const Vec2& direction) {
    // Pi/2 minus acos is asin, so a direction behind folds onto one ahead: 150 degrees to the
    // right has a right component of 0.5 and yields 30 degrees. Callers need the forward dot
    // product to tell the two apart. The clamp keeps rounding just past 1 from turning acos into
    // NaN.
    return c_halfPi - std::acos(std::clamp(dot(right, direction), -1.0f, 1.0f));
}

// The bot's obstacles, fetched afresh each time; kept so that a step allocates nothing once it has grown.
std::vector<uint32_t>& obstacleScratch() {
    // The list is shared: a second call empties it under a caller that is still walking it.
    static std::vector<uint32_t> handles;
    handles.clear();
    return handles;
}

// One call's view of the vehicle, and the queries the states share.
struct Steering {
    Bot* bot;
    Information* vehicle;
    IPIPhysical* physical;
    Vec2 pos, fwd, right, ray;
    // These hold usable values only after queryArea has returned true.
    Vec2 areaMin, areaMax, centre, at;
    bool hasArea = false;

    // The free area about the vehicle; its position may be replaced by its last passable one.
    bool queryArea() {
        // Restarting from pos keeps a replacement made by an earlier query from carrying over.
        at = pos;
        hasArea = getCurrentFreeArea(bot, &at, &areaMin, &areaMax, &centre);
        return hasArea;
    }
    // The free distance to where the ray leaves the area; the segment is measured from the true position.
    bool freeAlong(const Vec2& direction, Vec2& offset, float& distance) const {
        Vec2 exit;
        // The ray starts at the point the area was found from, which can differ from pos when the
        // vehicle stands on a blocked cell.
        if (!getBoxExitPoint(areaMin, areaMax, direction, at, exit)) return false;
        const Vec2 segment = minus(exit, pos);
        return getFreeDistance(bot, vehicle, physical, &segment, &offset, &distance);
    }
};

}  // namespace
}  // namespace groundsteering

namespace gs = groundsteering;

bool steerGround(Bot* bot, Information* vehicle, const Vec2* desiredDirection, BAPAMoveTo* statement,
                 float* driveDirection, float* headingError, float* motionDirection) {
    IPIMobile* mobile = vehicle ? vehicle->getMobile() : nullptr;
    IPIPhysical* physical = vehicle ? vehicle->getPhysical() : nullptr;
    // Checked before the first write, so a false answer leaves the three outputs and the steering
    // mode as they were.
    if (!mobile || !physical || !desiredDirection || !statement) return false;

    gs::Steering s{bot, vehicle, physical, {}, {}, {}, {}, {}, {}, {}, {}};
    const Vec3 forward3 = vehicle->getForward();
    s.pos = bapmove::ground(vehicle->getPosition());
    s.fwd = Vec2(forward3.x, forward3.z);
    // A quarter turn to the right on the (x, z) plane: heading (0, 1) gives (1, 0).
    s.right = gs::unit(Vec2(s.fwd.y, -s.fwd.x));
    const Vec2 dir = *desiredDirection;
    const bool noDirection = dir.x == 0.0f && dir.y == 0.0f;
    const float fwdDot = noDirection ? 1.0f : gs::dot(s.fwd, dir);
    const float theta = noDirection ? 1.0f : gs::sideAngle(s.right, dir);
    const float absTheta = std::fabs(theta);
    // Undoes the folding of theta for a point behind: theta 0.5 becomes pi - 0.5 = 2.64, and -0.5
    // becomes -2.64.
    const float fullAngle = fwdDot < 0.0f ? signOf(theta) * gs::c_pi - theta : theta;
    s.ray = noDirection ? s.fwd : dir;
    *headingError = theta;

    const Vec3& velocity = mobile->getVelocity();
    const float motion = signOf(velocity.x * forward3.x + velocity.y * forward3.y + velocity.z * forward3.z);
    *motionDirection = motion;
    // Signed speed, negative while rolling backward.
    const float v = motion * mobile->getSpeed();
    const Vec2 moveDir = motion != 0.0f ? gs::scaled(s.fwd, motion) : s.fwd;
    const float turnRadius = mobile->getSource().getTemplate().m_turnRadius;
    const float halfTurn = turnRadius * 0.5f;
    // The exact opposite of the test that ends the forward legs; the reversing states go on only
    // while it holds.
    const bool pointNotAhead = fwdDot <= 0.0f || absTheta >= gs::c_doneAngle;
    *driveDirection = 0.0f;

    const auto switchTo = [&](int32_t mode) {
        statement->setSteeringMode(mode);
        *headingError = fullAngle;
        *driveDirection = 0.0f;
    };
    const auto keep = [&](float drive, float heading) {
        *driveDirection = drive;
        *headingError = heading;
    };
    // Squared because it is compared with sums of squared distances. The sign of v counts: 3
    // forward gives 16, 3 backward only 4, so reversing needs less room.
    const float speedReach = (v + 1.0f) * (v + 1.0f);
    Vec2 offset;
    float d = 0.0f;

    switch (statement->getSteeringMode()) {
        case gs::Drive: {
            // A point exactly abeam has a dot product of 0 and counts as ahead.
            if (fwdDot >= 0.0f) {
                keep(1.0f, theta);
                break;
            }
            if (!s.queryArea() || !s.freeAlong(s.fwd, offset, d)) {
                switchTo(gs::BackOut);
                break;
            }
            const Vec2 fp = gs::plus(s.pos, offset);
            const float width = s.areaMax.x - s.areaMin.x, height = s.areaMax.y - s.areaMin.y;
            // The tests run in order, so those after the first apply only when the room ahead is
            // at most the turning radius. Theta is folded and the point is behind, so 72 degrees
            // or less here means at least 108 degrees off the heading: at 150 degrees theta is 30
            // and the vehicle backs out, while at 100 degrees theta is 80 and the other manoeuvres
            // stay open if half the turning radius fits the area's shorter side.
            if (d > turnRadius) switchTo(gs::WideTurn);
            else if (absTheta <= gs::c_sharpAngle || halfTurn > std::min(width, height)) switchTo(gs::BackOut);
            else if (gs::dot(gs::minus(fp, s.centre), gs::minus(s.pos, s.centre)) <= 0.0f) switchTo(gs::ReverseDiagonal);
            else {
                // The free point ahead mirrored across each axis through the centre.
                const Vec2 e = gs::minus(fp, s.centre);
                // With the centre at (0, 0) and a free point (3, 8), p1 is (3, -8) and p2 is (-3,
                // 8).
                const Vec2 p1(s.centre.x + e.x, s.centre.y - e.y), p2(s.centre.x - e.x, s.centre.y + e.y);
                // Compares how far each mirrored point lies to the side of the heading; a tie
                // counts for p1 and gives ForwardLegTwo.
                const bool p2Wider = std::fabs(gs::dot(s.right, gs::minus(p2, s.pos))) >
                                     std::fabs(gs::dot(s.right, gs::minus(p1, s.pos)));
                switchTo(p2Wider ? gs::ForwardLegOne : gs::ForwardLegTwo);
            }
            break;
        }
        case gs::WideTurn:
            *headingError = fullAngle;
            // Room is measured the way the vehicle is really rolling, which may still be backward.
            // The area query must stay first, as freeAlong reads the bounds it fills.
            if (s.queryArea() && s.freeAlong(moveDir, offset, d) && turnRadius <= d) *driveDirection = 1.0f;
            else switchTo(gs::Drive);
            break;
        case gs::ForwardLegOne:
        case gs::ForwardLegTwo: {
            const bool one = statement->getSteeringMode() == gs::ForwardLegOne;
            if (!s.queryArea() || !s.freeAlong(s.ray, offset, d)) {
                switchTo(gs::Drive);
                break;
            }
            // This free point lies towards the wanted point, not along the heading as in Drive, so
            // the mirrored aim is worked out anew each step.
            const Vec2 fp = gs::plus(s.pos, offset);
            const float room = gs::dot(offset, offset);
            const Vec2 aim = one ? Vec2(fp.x, 2.0f * s.centre.y - fp.y) : Vec2(2.0f * s.centre.x - fp.x, fp.y);
            const Vec2 w = gs::minus(aim, s.pos);
            const Vec2 wn = gs::unit(w);
            const Vec2 half = gs::minus(s.areaMax, s.centre);
            // A squared measure of room. With a turning radius of 10, a free offset of 8 and an
            // aim 3 away, it is 64 + min(25, 9) = 73; a forward speed of 7 passes (64), 8 does not
            // (81).
            const float reach = room + std::min(halfTurn * halfTurn, gs::dot(w, w));
            // Tested before the done test, so short room leads to the reverse leg even with the
            // point ahead; that leg then returns to Drive if the point is still ahead.
            if (gs::dot(wn, s.fwd) < 0.0f || gs::dot(half, half) > reach || speedReach > reach)
                switchTo(one ? gs::ReverseLegOne : gs::ReverseLegTwo);
            else if (fwdDot > 0.0f && absTheta < gs::c_doneAngle) switchTo(gs::Drive);
            else keep(1.0f, gs::sideAngle(s.right, wn));
            break;
        }
        case gs::ReverseLegOne:
        case gs::ReverseLegTwo: {
            if (!s.queryArea()) {
                switchTo(gs::Drive);
                break;
            }
            const Vec2 mid = gs::plus(s.areaMin, gs::scaled(gs::minus(s.areaMax, s.areaMin), 0.5f));
            if (!s.freeAlong(s.ray, offset, d)) {
                switchTo(gs::Drive);
                break;
            }
            const Vec2 fp = gs::plus(s.pos, offset);
            const float room = gs::dot(offset, offset);
            const Vec2 un = gs::unit(gs::minus(fp, mid));
            // One unit past the centre, on the side away from the free point. It only feeds reach;
            // the steering uses un alone.
            const Vec2 toward = gs::minus(gs::minus(mid, un), s.pos);
            const float reach = room + std::min(halfTurn * halfTurn, gs::dot(toward, toward));
            const float width = s.areaMax.x - s.areaMin.x, height = s.areaMax.y - s.areaMin.y;
            // Asks for the whole diagonal where the forward legs ask for half: a 6 by 8 area needs
            // a reach of 100 here, 25 there. Since un points from the centre to the free point and
            // the vehicle backs the other way, the side angle is negated.
            if (width * width + height * height <= reach && speedReach <= reach && pointNotAhead)
                keep(-1.0f, -gs::sideAngle(s.right, un));
            else switchTo(gs::Drive);
            break;
        }
        case gs::ReverseDiagonal: {
            if (!s.queryArea() || !s.freeAlong(s.ray, offset, d)) {
                switchTo(gs::Drive);
                break;
            }
            const Vec2 fp = gs::plus(s.pos, offset);
            const float room = gs::dot(offset, offset);
            // The free point ahead turned by 225 degrees about the centre.
            const Vec2 e = gs::minus(fp, s.centre);
            // With the centre at (0, 0) and e = (10, 0) this gives about (-7.07, -7.07).
            const Vec2 diagonal = gs::minus(s.centre, gs::scaled(Vec2(e.x - e.y, e.x + e.y), gs::c_diagonal));
            const Vec2 toward = gs::minus(diagonal, s.pos);
            const Vec2 sn = gs::unit(toward);
            const float reach = room + std::min(halfTurn * halfTurn, gs::dot(toward, toward));
            // The target must not lie ahead, as it is reached in reverse. Its side angle is not
            // negated, because sn already points the way the vehicle backs.
            if (gs::dot(s.fwd, toward) <= 0.0f && speedReach <= reach && pointNotAhead)
                keep(-1.0f, gs::sideAngle(s.right, sn));
            else switchTo(gs::Drive);
            break;
        }
        case gs::BackOut: {
            // A failed query leaves 0, which reads as no room; 0 behind then ends the manoeuvre.
            float ahead = 0.0f, behind = 0.0f;
            if (s.queryArea()) {
                if (s.freeAlong(s.fwd, offset, d)) ahead = d;
                if (s.freeAlong(gs::scaled(s.fwd, -1.0f), offset, d)) behind = d;
            }
            // Backing ends once the room ahead reaches the turning radius, where Drive can choose
            // a wide turn. A radius of 2 needs more than 2.2 free behind. The angle -theta is the
            // side angle of the direction opposite to the wanted one.
            if (pointNotAhead && s.hasArea && ahead < turnRadius && behind > gs::c_backOutRoom * physical->getRadius())
                keep(-1.0f, -theta);
            else switchTo(gs::Drive);
            break;
        }
        // An unlisted mode is left as it is: the vehicle coasts with theta as its error, and the
        // call still succeeds.
        default:
            break;
    }
    return true;
}

bool getFreeDistance(Bot* bot, Information* vehicle, IPIPhysical* physical, const Vec2* segment, Vec2* freeOffset,
                     float* freeDistance) {
    if (!vehicle || !physical || !segment) return false;
    const float ownRadius = physical->getRadius();
    const float length = std::sqrt(gs::dot(*segment, *segment));
    if (ownRadius > length) return false;
    // A zero length gets past the radius test only when the radius is not positive; the guard then
    // avoids dividing by it.
    const Vec2 u = length > 0.0f ? gs::scaled(*segment, 1.0f / length) : Vec2();
    const Vec2 own = bapmove::ground(vehicle->getPosition());
    float best = length;
    // Without a bot the list stays empty and the whole segment counts as free.
    std::vector<uint32_t>& handles = gs::obstacleScratch();
    if (bot) bot->getPotentialObstacles(handles);
    for (uint32_t handle : handles) {
        const Information* obstacle = bapmove::resolve(handle);
        const IPIPhysical* body = obstacle ? obstacle->getPhysical() : nullptr;
        if (!body) continue;
        const float r = body->getRadius();
        const Vec2 dd = gs::minus(own, bapmove::ground(obstacle->getPosition()));
        // Where the centre line enters (t0) and leaves (t1) the circle.
        const float b = 2.0f * gs::dot(dd, u);
        // Discriminant of |dd + t * u| = r. For a circle of radius 2 centred 10 ahead, b is -20
        // and disc is 400 - 384 = 16, so t0 = 8 and t1 = 12, and the free distance becomes 8.
        const float disc = b * b - 4.0f * (gs::dot(dd, dd) - r * r);
        // The negated comparison also skips a NaN; a line that merely touches the circle does not
        // count as meeting it.
        if (!(disc > 0.0f)) continue;
        const float q = std::sqrt(disc);
        const float t1 = (q - b) * 0.5f;
        // The circle lies wholly behind the vehicle.
        if (!(t1 > 0.0f)) continue;
        const float t0 = (-b - q) * 0.5f;
        if (!(t0 < best)) continue;
        // A negative t0 means the centre is already inside. With radius 2 and the circle's centre
        // 1 ahead, t0 is -1 and t1 is 3, which blocks; with it 1 behind, t0 is -3 and t1 is 1, and
        // the obstacle is ignored so that the vehicle can drive out.
        if (t0 >= 0.0f) {
            best = t0;
            if (ownRadius > best) return false;
        } else if (std::fabs(t0) <= t1) {
            // Inside the circle and moving deeper in or across.
            return false;
        }
    }
    *freeOffset = gs::scaled(u, best);
    *freeDistance = best;
    // The outputs are written only on success, so callers must not read them after false.
    return true;
}

bool getCurrentFreeArea(Bot* bot, Vec2* position, Vec2* areaMin, Vec2* areaMax, Vec2* areaCentre) {
    const Information* own = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    const int32_t type = bapmove::searchTypeOf(own);
    // A type of -1 has to stop here, before it is used to query a map.
    if (!own || type == -1 || !aiPathfinding) return false;
    if (!bapmove::isPassable(type, *position)) {
        const IPIMobile* mobile = own->getMobile();
        Vec3 last;
        if (!mobile || !mobile->getLastPassablePosition(&last)) return false;
        *position = Vec2(last.x, last.z);
    }
    // The position may already have been replaced even when this answers false.
    return aiPathfinding->getLocalSearchArea(type, *position, *areaMin, *areaMax, *areaCentre);
}

}  // namespace kesk::vd::ai
