/*
 * Walks a soldier bot by writing its player input. Moves to a point and to an object share one
 * step, which refreshes the path, lets the infantry control turn and walk the soldier, and then
 * requests a pose from the bot. The move along a direction works out look and throttle itself from
 * two successive points and presses the pose inputs directly. Failing, waking, top speed and the
 * control reset are borrowed from the ground vehicles' helpers.
 */
#include "AI/AIPlanInterpreter/EntryInfantery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIObject.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AIPlanInterpreter/InfanteryControl.h"
#include "AI/AIPlanInterpreter/MouseControl.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

using orn2::Mat4;
using orn2::Vec2;
using orn2::Vec3;

namespace entryinfantery {
namespace {

constexpr float c_halfPi = 1.5707964f;
// Ninety degrees in radians, about 1.5708: the angle taken for an aim that lies behind the
// soldier.
constexpr float c_fullTurn = 0.017453292f * 90.0f;
// Ten degrees in radians: up to this angle the look input grows in proportion, beyond it a fixed
// value is used.
constexpr float c_turnScale = 0.17453292f;
// The direction entry's own throttle scale, where the others take the template's sensitivity.
constexpr float c_throttleScale = 6.829f;
constexpr uint32_t c_look = orn2::io::c_PIMouseLookX;
constexpr uint32_t c_throttle = orn2::io::c_PIThrottle;

float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

float areaValue(Bot* bot) { return vdEnvironment ? vdEnvironment->getAssignedAreaValue(bot) : 0.0f; }

float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
float length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 minus(const Vec2& a, const Vec2& b) { return Vec2(a.x - b.x, a.y - b.y); }
// Signed angle of v away from straight ahead, positive to the right; both vectors must have unit
// length. The clamp keeps a dot product rounded just past 1 from making acos return NaN. Ahead and
// behind look alike: 30 and 150 degrees to the right both give 30, so the caller has to test the
// forward side itself.
float sideAngle(const Vec2& v, const Vec2& right) {
    return c_halfPi - std::acos(std::clamp(dot(v, right), -1.0f, 1.0f));
}

// Changes the value only of an input already marked as set; for any other index the call does
// nothing.
void store(PlayerInput& input, uint32_t index, float value) {
    if (input.isInputSet(index)) input.m_values[index] = value;
}

// A move without an end condition does not end here. ok and finished are written only when the
// result is true.
bool ended(BAPCondition* end, Bot* bot, bool* ok, bool* finished) {
    if (!end || !end->evaluate(bot)) return false;
    *ok = true;
    *finished = true;
    return true;
}

// One move step of a soldier to a point or to an object.
bool moveStep(BAPAMoveTo& move, Bot* bot, bool* ok, bool* finished, bool toObject) {
    if (ended(move.getEndCondition(), bot, ok, finished)) return true;
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    // The mobile plug-in is demanded before waking, so a record without one fails with its physics
    // untouched.
    if (!info || !input || !info->getMobile()) return groundentry::fail(ok, finished);
    groundentry::wake(*info);
    if (toObject && !bapmove::resolve(static_cast<BAPAMoveToObject&>(move).getTargetHandle()))
        return groundentry::fail(ok, finished);
    // The view turns by the control template's look inputs: a soldier without one cannot be walked.
    IPIControlInfo* control = controlInfoOf(*info);
    if (!control) return groundentry::fail(ok, finished);
    // The full position goes to the pose update further down, its ground projection to the
    // distance and direction.
    const Vec3 position = info->getPosition();
    const Vec2 p = bapmove::ground(position);
    // Must precede getWaypoint, which would otherwise answer for the path as it was before this
    // step.
    move.updatePath(bot);
    const Vec2 target = *move.getWaypoint(ok);
    if (!*ok) {
        *finished = true;
        return true;
    }
    const Vec2 delta = minus(target, p);
    const float distance = length(delta);
    // Standing on the point gives no direction to walk in: that counts as arrived whatever the radius.
    if (distance < move.getArrivalRadius() || distance == 0.0f) {
        *ok = resetInfanteryControls(*input, true, false, false);
        *finished = !toObject && bot->hasArrived();
        return true;
    }
    // Filled in by moveInfantery and kept on the move as its steering mode at the end of the step.
    bool turning = false;
    *ok = moveInfantery(Vec3(delta.x / distance, 0.0f, delta.y / distance), *input, info->getTransform(),
                        viewOf(*bot), control, &turning, groundentry::topSpeed(*info));
    // A failed walk requests no pose and leaves finished false.
    if (!*ok) return true;
    bot->requestPose(uint32_t(move.update(bot->getDangerRecent(), areaValue(bot), now(), position)));
    move.setSteeringMode(turning ? 1 : 0);
    return true;
}

}  // namespace
}  // namespace entryinfantery

namespace ei = entryinfantery;

bool EntryInfanteryMoveTo::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryInfanteryMoveTo", 79);
    auto* move = dynamic_cast<BAPAMoveTo*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    return ei::moveStep(*move, bot, ok, finished, false);
}

bool EntryInfanteryMoveToObject::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryInfanteryMoveToObject", 73);
    // The exact type matters, because the shared step casts down to it unchecked to read the
    // target handle.
    auto* move = dynamic_cast<BAPAMoveToObject*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    return ei::moveStep(*move, bot, ok, finished, true);
}

bool EntryInfanteryMoveToDirection::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryInfanteryMoveToDirection", 69);
    auto* move = dynamic_cast<BAPAMoveToDirection*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    if (ei::ended(move->getEndCondition(), bot, ok, finished)) return true;
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    // The mobile plug-in is not required yet: only the walking branch needs it, so a soldier
    // without one can still turn to face the direction.
    if (!info || !input) return groundentry::fail(ok, finished);
    groundentry::wake(*info);

    const Vec3 position = info->getPosition();
    const Vec2 p = bapmove::ground(position);
    const Vec3 forward3 = info->getForward();
    const Vec2 forward = bapmove::ground(forward3);
    // Forward turned a quarter clockwise: (0, 1) gives (1, 0). Only right is normalized, because
    // forward is used just for the sign of its dot products.
    Vec2 right(forward.y, -forward.x);
    right.normalize();
    float angle = 0.0f;
    // Stays 0 while the follow condition holds, so the soldier turns without being given any
    // throttle.
    float speed = 0.0f;
    if (BAPCondition* facing = move->getFollowCondition(); facing && facing->evaluate(bot)) {
        const Vec2 d = bapmove::ground(move->getDirection());
        const float c = std::clamp(ei::dot(d, right), -1.0f, 1.0f);
        // A direction ahead gives its true side angle: 30 degrees to the right has c = 0.5 and
        // gives about 0.524. One behind takes the full quarter turn towards its side.
        angle = ei::dot(d, forward) > 0.0f ? ei::c_halfPi - std::acos(c) : ei::c_halfPi * signOf(c);
    } else {
        IPIMobile* mobile = info->getMobile();
        if (!mobile) return groundentry::fail(ok, finished);
        Vec2 a = *move->getStartPoint();
        Vec2 b = *move->getWaypoint(ok);
        Vec2 da = ei::minus(a, p), db = ei::minus(b, p);
        float distA = ei::length(da), distB = ei::length(db);
        // Negative while the soldier moves against its own facing, which makes the open-ground
        // reach below negative too.
        const float s = mobile->getSpeed() * signOf(orn2::dot(mobile->getVelocity(), forward3));
        const int32_t type = bapmove::searchTypeOf(info);
        // Without pathfinding the level is -1 and own is 0, which matches neither special case
        // below and so counts as open ground.
        const int32_t level = aiPathfinding ? aiPathfinding->getCoarsestFreeLevel(type, position) : -1;
        const int32_t own = aiPathfinding ? static_cast<int32_t>(aiPathfinding->getVehicleLevel(type)) : 0;
        // In the open, a speed of 3 gives a reach of 7.5. At a standstill the reach there is 0 and
        // no point counts as passed.
        const float reach = level == own ? 4.0f : level == own + 1 ? 5.0f : 2.5f * s;
        if (distA < reach) {
            bool moved = false;
            move->advance(bot, &moved);
            // The old next point becomes the current one, and its offset and distance move along
            // with it before the new next point is read.
            a = b;
            da = db;
            distA = distB;
            b = *move->getWaypoint(ok);
            db = ei::minus(b, p);
            distB = ei::length(db);
        }
        // One test covers both reads of the waypoint: ok holds the answer of whichever came last.
        if (!*ok) {
            *finished = true;
            return true;
        }
        // A next point on the soldier itself gives no pull.
        const Vec2 u = distB > 0.0f ? Vec2(db.x / distB, db.y / distB) : Vec2();
        // Shifts the aim past the current point, more so the nearer it is. In the open, speed 4
        // and distance 10 give 4.5 * 4 - 10 = 8; one level above own gives 0, and at own level the
        // aim stays on the point.
        const float pull = level == own ? 0.0f : std::max(0.0f, (level == own + 1 ? 2.5f : 4.5f) * s - distA);
        Vec2 aim(da.x + u.x * pull, da.y + u.y * pull);
        aim.normalize();
        angle = ei::sideAngle(aim, right);
        // sideAngle cannot tell behind from ahead, so an aim behind would otherwise shrink to a
        // small angle and stop the turn.
        if (ei::dot(aim, forward) < 0.0f) angle = signOf(angle) * ei::c_fullTurn;
        speed = groundentry::topSpeed(*info);
    }

    // Five degrees gives a look value of 0.5; anything past ten degrees gives 5 towards that side.
    if (std::fabs(angle) <= ei::c_turnScale)
        ei::store(*input, ei::c_look, angle / ei::c_turnScale);
    else
        setInput(*input, ei::c_look, 5.0f * signOf(angle));
    // A speed below the scale gives a partial throttle, 3.4145 giving 0.5; from 6.829 up it is
    // full.
    if (std::fabs(speed) < ei::c_throttleScale)
        ei::store(*input, ei::c_throttle, speed / ei::c_throttleScale);
    else
        setInput(*input, ei::c_throttle, signOf(speed));

    const int32_t wanted = move->update(bot->getDangerRecent(), ei::areaValue(bot), ei::now(), position);
    // A record without an object passes pose 0 as the current pose. A failed pose change leaves
    // finished false.
    const AIObject* object = info->getObject();
    *ok = changeInfanteryPose(*input, object ? object->getPose() : 0, wanted);
    return true;
}

bool EntryInfanteryResetControls::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryInfanteryResetControls", 52);
    // Hands over the infantry release function, so group resets act on a soldier's controls.
    groundentry::resetStep(statement, bot, ok, finished, &resetInfanteryControls);
    return true;
}

}  // namespace kesk::vd::ai
