/*
 * Runs one step of a boat's move and reset statements, reading the bot's own record and writing
 * its player's inputs. The moves to a point and to an object share a path: boatRecord settles the
 * end condition and the required plug-ins, then driveOrBrake steers for the waypoint or brakes.
 * The move along a direction works out its heading from two turning circles and regulates rudder
 * and throttle itself, keeping its phase, last heading and last speed in the statement between
 * steps.
 */
#include "AI/AIPlanInterpreter/EntryBoat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIPlanInterpreter/BoatControl.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

namespace entryboat {
namespace {

using orn2::Vec2;

// No cap beyond the boat's own.
constexpr float c_noLimit = 1.0e9f;
constexpr float c_halfPi = 1.5707964f;
constexpr float c_pi = 3.1415927f;

// Leaves ok and finished untouched when there is no condition or it does not hold, so the caller
// must set them then.
bool endHolds(BAPCondition* end, Bot* bot, bool* ok, bool* finished) {
    if (!end || !end->evaluate(bot)) return false;
    *ok = true;
    *finished = true;
    return true;
}

// The boat's own record with its mobile and physical plug-ins, for a step the end condition has not decided; null
// once the step is decided: finished ok by the end condition, or failed.
Information* boatRecord(BAPCondition* end, Bot* bot, bool* ok, bool* finished) {
    if (endHolds(end, bot, ok, finished)) return nullptr;
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    // The callers use the bot and its player input without further checks, so a requirement
    // dropped here must be tested there.
    if (info && bot->getPlayerInput() && info->getMobile() && info->getPhysical()) return info;
    groundentry::fail(ok, finished);
    return nullptr;
}

bool hasControlInfo(const Information& info) { return info.getPlugIn(InformationPlugInType::ControlInfo); }

// Drives towards the waypoint beyond the arrival radius; within it brakes, and reports whether the boat is at
// rest through `stopped`.
bool driveOrBrake(BAPAMoveTo& move, Bot* bot, Information& info, bool* ok, bool* finished, bool* stopped) {
    move.updatePath(bot);
    const Vec2 target = *move.getWaypoint(ok);
    if (!*ok) {
        *finished = true;
        return false;
    }
    const Vec2 position = bapmove::ground(info.getPosition());
    const Vec2 delta(target.x - position.x, target.y - position.y);
    // The radius itself still drives: with an arrival radius of 5, a boat 5 away steers on and one
    // 4.9 away brakes.
    const float distance = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    // Standing on the waypoint gives no direction to drive in: that counts as arrived whatever the radius.
    if (move.getArrivalRadius() <= distance && distance > 0.0f) {
        *ok = steerAndDriveBoat(bot, &info, Vec2(delta.x / distance, delta.y / distance), &move,
                                bot->getPlayerInput(), c_noLimit);
        // finished stays false from boatRecord, so a steering that cannot decide fails the step
        // without ending it.
        return false;
    }
    *ok = resetBoatControls(bot, true, false, false, stopped);
    return true;
}

float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
// An input the boat does not take reads as 0. The id is not range-checked here, so it must be
// below the input count.
float currentValue(const PlayerInput& input, uint32_t id) { return input.isInputSet(id) ? input.m_values[id] : 0.0f; }

}  // namespace
}  // namespace entryboat

namespace eb = entryboat;
using orn2::Vec2;
using orn2::Vec3;

bool EntryBoatMoveTo::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryBoatMoveTo", 73);
    auto* move = dynamic_cast<BAPAMoveTo*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    Information* info = eb::boatRecord(move->getEndCondition(), bot, ok, finished);
    // boatRecord has already set both outputs, whether the step ended or failed.
    if (!info) return true;
    groundentry::wake(*info);
    if (!eb::hasControlInfo(*info)) return groundentry::fail(ok, finished);
    bool stopped = false;
    // hasArrived is asked only once the boat is at rest; stopped at a point that is not the path's
    // last, the step goes on.
    if (eb::driveOrBrake(*move, bot, *info, ok, finished, &stopped)) *finished = stopped && bot->hasArrived();
    return true;
}

bool EntryBoatMoveToObject::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryBoatMoveToObject", 69);
    auto* move = dynamic_cast<BAPAMoveToObject*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    Information* info = eb::boatRecord(move->getEndCondition(), bot, ok, finished);
    if (!info) return true;
    // Looked up after boatRecord, so a bot without a usable record fails the step even when the
    // object is gone too.
    if (!bapmove::resolve(move->getTargetHandle())) {
        // The object is gone: nothing is left to follow.
        *ok = true;
        *finished = true;
        return true;
    }
    groundentry::wake(*info);
    bool stopped = false;
    // Rest beside the object does not end the step, so the boat can follow again once the object
    // moves out of the radius.
    if (eb::driveOrBrake(*move, bot, *info, ok, finished, &stopped)) *finished = false;
    return true;
}

bool EntryBoatResetControls::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryBoatResetControls", 52);
    auto* reset = dynamic_cast<BAPAResetControls*>(statement);
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    // With no input to release, or a statement of another type, the step ends ok instead of
    // failing as the moves do. The group reset further down passes finished as the stopped flag,
    // so a steering reset stays unfinished until the boat is at rest.
    if (!reset || !input || reset->isSingleInput()) {
        if (reset && input) setInput(*input, reset->getInput(), 0.0f);
        *ok = true;
        *finished = true;
        return true;
    }
    *ok = resetBoatControls(bot, reset->resetsSteering(), reset->resetsLook(), reset->resetsButtons(), finished);
    return true;
}

bool EntryBoatMoveToDirection::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryBoatMoveToDirection", 67);
    auto* move = dynamic_cast<BAPAMoveToDirection*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    if (eb::endHolds(move->getEndCondition(), bot, ok, finished)) return true;
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    const IPIMobile* mobile = info ? info->getMobile() : nullptr;
    const AIObject* object = info ? info->getObject() : nullptr;
    const AIObjectMobile* mobileSource = object ? object->getMobile() : nullptr;
    if (!mobile || !input || !mobileSource) return groundentry::fail(ok, finished);

    const orn2::Mat4& transform = info->getTransform();
    const Vec3 forward3 = transform.row(2);
    const float s = mobile->getSpeed();
    // m is -1 when the boat moves astern, so m * s gives the regulator a signed speed: 6 astern
    // counts as -6.
    const float m = signOf(orn2::dot(mobile->getVelocity(), forward3));
    const float radius = mobileSource->getTemplate().m_turnRadius;
    const Vec2 p = *move->getStartPoint();
    const Vec2 pos = bapmove::ground(info->getPosition());
    const Vec2 fwd(forward3.x, forward3.z);
    Vec2 right(fwd.y, -fwd.x);
    right.normalize();
    Vec2 dn(move->getDirection().z, -move->getDirection().x);
    dn.normalize();

    // a and b are the centres of the circles to the right of the boat and to the right of the
    // wanted direction at p. Both have the same radius, so the line from a to b runs parallel to
    // their common tangent: holding that heading takes the boat off its own circle and onto the
    // other.
    const Vec2 a(pos.x + radius * right.x, pos.y + radius * right.y);
    const Vec2 b(p.x + radius * dn.x, p.y + radius * dn.y);
    const Vec2 ab(b.x - a.x, b.y - a.y);
    const float length = std::sqrt(ab.x * ab.x + ab.y * ab.y);
    // With the circles met there is no heading to correct.
    float theta = 0.0f;
    // With a radius of 20 the circles count as met once their centres are less than 4 apart.
    if (length < 0.2f * radius) {
        move->setPhase(2);
    } else {
        const Vec2 k(ab.x / length, ab.y / length);
        // Negative means the heading to take lies to the right: with k 30 degrees right of the
        // bow, acos gives 60 and theta is -30 degrees.
        theta = std::acos(std::clamp(eb::dot(right, k), -1.0f, 1.0f)) - eb::c_halfPi;
        // acos cannot tell ahead from astern, so a heading behind is unfolded: 150 degrees to the
        // right first gives -30, then -180 + 30 = -150.
        if (eb::dot(fwd, k) < 0.0f) theta = signOf(theta) * eb::c_pi - theta;
        // Phase 1 latches: a larger error later on is regulated as it is, not answered with the
        // full turn. Before that, theta is forced to 90 degrees right, which keeps the boat
        // turning on the circle about a.
        if (move->getPhase() == 1 || std::fabs(theta) < 0.18325958f)
            move->setPhase(1);
        else
            theta = -eb::c_halfPi;
    }
    int32_t level = 0, own = 0;
    boatcontrol::waterLevels(*info, false, level, own);
    const float cap = groundentry::topSpeed(*info) * boatcontrol::speedFactor(theta, level, own);

    float rudder = eb::currentValue(*input, 0);
    float throttle = eb::currentValue(*input, 3);
    // The last heading measured against the present right side tells how far the boat has turned:
    // 2 degrees to the right gives 92 - 90 = +2, the amount by which a negative theta closed.
    const float change = std::acos(std::clamp(eb::dot(move->getSteeringHeading(), right), -1.0f, 1.0f)) - eb::c_halfPi;
    regulateAngle(theta, change, rudder, 1.0f, 1.0f, 1.5f);
    // The gain is negative because regulateValue with a positive one lowers the control when the
    // value is under its target, and too slow a boat needs more throttle.
    regulateValue(cap, m * s, move->getSteeringValue(), throttle, -1.0f, 1.0f, 1.0f);
    // Stored only after both regulators have used the old values; stored earlier, both measured
    // rates would be zero.
    move->setSteeringHeading(fwd);
    move->setSteeringValue(m * s);
    setInput(*input, 0, rudder);
    setInput(*input, 3, throttle);
    *ok = true;
    return true;
}

}  // namespace kesk::vd::ai
