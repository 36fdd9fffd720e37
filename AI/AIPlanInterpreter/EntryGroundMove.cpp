/*
 * Drives a bot's car or tank one step at a time by writing its player input. The entries check
 * that the statement is the kind of move they serve and hand it to one shared step. That step
 * tests the end condition, gathers the vehicle's plug-ins, refreshes the path and turns the next
 * waypoint into a unit direction. The steering derives three values from that direction, and the
 * car or tank control turns them into inputs. The outcome travels in ok and finished, and finished
 * stays false while the move is under way.
 */
#include <cmath>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AIPlanInterpreter/GroundSteering.h"
#include "AI/AIPlanInterpreter/TankControl.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

namespace groundentry {
namespace {

using orn2::Vec2;

IPIControlInfo* controlInfo(const Information& info) {
    return static_cast<IPIControlInfo*>(info.getPlugIn(InformationPlugInType::ControlInfo));
}

}  // namespace

// The return value is true even for a failure: the caller learns of it through ok and finished, so
// a step can end with a plain return of this call.
bool fail(bool* ok, bool* finished) {
    *finished = true;
    *ok = false;
    return true;
}

// The plug-in wakes the node only for its own object's key.
void wake(Information& info) {
    AIObject* object = info.getObject();
    AIObjectPhysical* physical = object ? object->getPhysical() : nullptr;
    // Physics already enabled is left alone, so a step can call this each time.
    if (physical && !physical->isPhysicsEnabled()) physical->enablePhysics(info.getSide());
}

// Writes rows 0 to 2 as right, up and ahead and leaves the position in row 3 alone. The heading
// need not lie in the ground plane, since ahead is rebuilt from right and normal: normal (0,1,0)
// with heading (0,0,1) gives right (1,0,0) and ahead (0,0,1). A heading parallel to the normal has
// no cross product to build on.
void layOnGround(orn2::Mat4& transform, const orn2::Vec3& normal, const orn2::Vec3& heading) {
    orn2::Vec3 right = orn2::cross(normal, heading);
    right.normalize();
    orn2::Vec3 ahead = orn2::cross(right, normal);
    ahead.normalize();
    transform.setRow(0, right);
    transform.setRow(1, normal);
    transform.setRow(2, ahead);
}

// Without an object or a mobile plug-in the result is 0, so a step length multiplied by it is 0
// too.
float topSpeed(const Information& info) {
    const AIObject* object = info.getObject();
    const AIObjectMobile* mobile = object ? object->getMobile() : nullptr;
    return mobile ? mobile->getTemplate().m_maxSpeed : 0.0f;
}

bool moveStep(BAPAMoveTo& move, Bot* bot, bool* ok, bool* finished, Vehicle vehicle, bool toObject) {
    // Tested before the bot's record and input are looked at, so a move whose condition holds ends
    // ok even where those are gone.
    if (BAPCondition* end = move.getEndCondition(); end && end->evaluate(bot)) {
        *ok = true;
        *finished = true;
        return true;
    }
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    if (!info || !input) return fail(ok, finished);
    // The static cast relies on the caller: toObject may be true only for a statement already
    // checked to be a BAPAMoveToObject.
    const uint32_t target = toObject ? static_cast<BAPAMoveToObject&>(move).getTargetHandle() : 0;
    if (toObject) {
        // A move to an object checks what it needs before it wakes the vehicle; a car its target too.
        if (!info->getPhysical() || !info->getMobile() || !controlInfo(*info)) return fail(ok, finished);
        if (vehicle == Vehicle::Car && !bapmove::resolve(target)) return fail(ok, finished);
    }
    wake(*info);
    // For a move to a point this is the first check of the plug-ins, so a vehicle lacking one has
    // been woken by the time the step fails.
    IPIPhysical* physical = info->getPhysical();
    IPIMobile* mobile = info->getMobile();
    IPIControlInfo* control = controlInfo(*info);
    if (!physical || !mobile || !control) return fail(ok, finished);
    if (toObject && !bapmove::resolve(target)) return fail(ok, finished);

    // The path is updated first so that the waypoint read next belongs to it; getWaypoint reports
    // through ok whether that point is valid.
    move.updatePath(bot);
    const Vec2 waypoint = *move.getWaypoint(ok);
    if (!*ok) {
        *finished = true;
        return true;
    }
    const Vec2 position = bapmove::ground(info->getPosition());
    const Vec2 d(waypoint.x - position.x, waypoint.y - position.y);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y);
    // Standing on the waypoint gives no direction to drive in: that counts as arrived whatever the radius.
    if (move.getArrivalRadius() > distance || distance == 0.0f) {
        *ok = resetVehicleControls(*input, true, false, false);
        *finished = !toObject && bot->hasArrived();
        return true;
    }
    // The distance cannot be 0 here, as the arrival test has returned for it. An offset of (3, 4)
    // has distance 5 and gives the direction (0.6, 0.8).
    const Vec2 direction(d.x / distance, d.y / distance);
    float driveDirection = 0.0f, headingError = 0.0f, motionDirection = 0.0f;
    *ok = steerGround(bot, info, &direction, &move, &driveDirection, &headingError, &motionDirection);
    // A steering failure leaves finished false and returns before the car or tank control is
    // called.
    if (!*ok) return true;
    const float maxSpeed = topSpeed(*info);
    if (vehicle == Vehicle::Car) {
        *ok = driveCar(*info, *control, *mobile, *physical, *input, direction, maxSpeed, driveDirection,
                       headingError, motionDirection);
        return true;
    }
    // The option counts for a move to a point only; a move to an object gets 30 whatever it says.
    const float fineLimit = !toObject && move.getOption() ? 60.0f : 30.0f;
    *ok = driveTank(*info, *control, *mobile, *physical, *input, direction, maxSpeed, driveDirection, headingError,
                    motionDirection, fineLimit);
    // Only the tank records its flattened heading and its speed on the move, and does so even if
    // driveTank reported a failure; the car has returned above.
    Vec2 heading = bapmove::ground(info->getForward());
    heading.normalize();
    move.setSteeringHeading(heading);
    move.setSteeringValue(mobile->getSpeed());
    return true;
}

// Finishes in one step whatever happens. The groups parameter is the function that releases whole
// input groups, which lets a soldier pass its own in place of the vehicle's.
void resetStep(BAPStatement* statement, Bot* bot, bool* ok, bool* finished, GroupReset groups) {
    auto* reset = dynamic_cast<BAPAResetControls*>(statement);
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    *finished = true;
    *ok = true;
    // A statement of another kind or a bot without input leaves nothing to release and still
    // counts as ok.
    if (!reset || !input) return;
    if (reset->isSingleInput())
        setInput(*input, reset->getInput(), 0.0f);
    else
        *ok = groups(*input, reset->resetsSteering(), reset->resetsLook(), reset->resetsButtons());
}

}  // namespace groundentry

bool EntryCarMoveTo::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    auto* move = dynamic_cast<BAPAMoveTo*>(statement);
    // The cast gives null for a null statement as well as for one of another type, so both end
    // here.
    if (!move) return groundentry::fail(ok, finished);
    return groundentry::moveStep(*move, bot, ok, finished, groundentry::Vehicle::Car, false);
}

bool EntryCarMoveToObject::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    // The cast must name the object move, not its base: moveStep casts down to it unchecked when
    // its last argument is true.
    auto* move = dynamic_cast<BAPAMoveToObject*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    return groundentry::moveStep(*move, bot, ok, finished, groundentry::Vehicle::Car, true);
}

bool EntryCarResetControls::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryCarResetControls", 22);
    groundentry::resetStep(statement, bot, ok, finished);
    return true;
}

bool EntryTankMoveTo::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryTankMoveTo", 74);
    auto* move = dynamic_cast<BAPAMoveTo*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    return groundentry::moveStep(*move, bot, ok, finished, groundentry::Vehicle::Tank, false);
}

// Shares the car's step; the vehicle argument picks driveTank and skips the car's early look at
// the target, which is then checked only after waking.
bool EntryTankMoveToObject::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryTankMoveToObject", 75);
    auto* move = dynamic_cast<BAPAMoveToObject*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    return groundentry::moveStep(*move, bot, ok, finished, groundentry::Vehicle::Tank, true);
}

bool EntryTankResetControls::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryTankResetControls", 51);
    groundentry::resetStep(statement, bot, ok, finished);
    return true;
}

}  // namespace kesk::vd::ai
