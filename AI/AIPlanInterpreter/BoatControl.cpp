/*
 * Turns a wished direction into rudder and throttle inputs for a boat. Ground steering first
 * yields a drive direction and heading error; driving then either swings the boat round or runs it
 * under a speed cap drawn from the free water around it and the size of the error. The statement
 * carries the last speed and heading from one call to the next. A separate reset releases the
 * inputs and brakes until the boat rests.
 */
#include "AI/AIPlanInterpreter/BoatControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AIPlanInterpreter/GroundSteering.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

namespace boatcontrol {
namespace {

using orn2::Vec2;
using orn2::Vec3;

constexpr uint32_t c_rudder = 0, c_throttle = 3;
constexpr float c_halfPi = 1.5707964f;
constexpr float c_thirty = 0.5235988f;
constexpr uint32_t c_buttons[] = {8, 23, 14, 15, 16, 17, 18, 19, 29, 28, 10, 24};

float currentValue(const PlayerInput& input, uint32_t id) { return input.isInputSet(id) ? input.m_values[id] : 0.0f; }

// Reverse throttle by the forward speed, on a log curve below 1; false while the boat still moves.
bool brake(PlayerInput& input, float forwardSpeed) {
    const float speed = std::fabs(forwardSpeed);
    if (speed > 1.0f) {
        setInput(input, c_throttle, -signOf(forwardSpeed));
        return false;
    }
    if (speed > 0.03f) {
        // The curve gives 1 at speed 1, so it meets the full throttle above without a jump; at
        // speed 0.1 it gives about 0.28.
        setInput(input, c_throttle, -signOf(forwardSpeed) * std::log10(1.0f + 9.0f * speed));
        return false;
    }
    setInput(input, c_throttle, 0.0f);
    return true;
}

}  // namespace

void waterLevels(const Information& boat, bool checkPassable, int32_t& level, int32_t& own) {
    const int32_t type = bapmove::searchTypeOf(&boat);
    own = aiPathfinding ? static_cast<int32_t>(aiPathfinding->getVehicleLevel(type)) : 0;
    level = own;
    const Vec3 position = boat.getPosition();
    // On an impassable spot, or without path-finding, the level stays equal to the boat's own,
    // which makes speedFactor use its slowest row.
    if (aiPathfinding && (!checkPassable || bapmove::isPassable(type, bapmove::ground(position))))
        level = aiPathfinding->getCoarsestFreeLevel(type, position);
}

float speedFactor(float error, int32_t level, int32_t own) {
    const float a = std::fabs(error);
    // The column bounds are about 2, 15, 30 and 50 degrees. An error of 0.4 radians falls in
    // column 2, so one level above the boat's own gives 0.6.
    const int column = a <= 0.034906585f ? 0 : a <= 0.2617994f ? 1 : a <= c_thirty ? 2 : a <= 0.87266463f ? 3 : 4;
    static constexpr float narrow[] = {0.4f, 0.5f, 0.4f, 0.3f, 0.3f};
    static constexpr float half[] = {1.0f, 1.0f, 0.6f, 0.6f, 0.4f};
    static constexpr float open[] = {1.0f, 1.0f, 1.0f, 0.8f, 0.6f};
    if (level <= own) return narrow[column];
    if (level == own + 1) return half[column];
    return open[column];
}

}  // namespace boatcontrol

namespace bc = boatcontrol;
using orn2::Vec2;
using orn2::Vec3;

bool steerAndDriveBoat(Bot* bot, Information* boat, Vec2 direction, BAPAMoveTo* statement, PlayerInput* input,
                       float speedLimit) {
    float driveDirection = 0.0f, headingError = 0.0f, motionDirection = 0.0f;
    // The direction is a local copy passed by address: what steerGround writes there reaches
    // driveBoat, and the caller's vector stays as it was.
    if (!steerGround(bot, boat, &direction, statement, &driveDirection, &headingError, &motionDirection))
        return false;
    return driveBoat(boat, &direction, driveDirection, headingError, statement, speedLimit, input, motionDirection);
}

bool driveBoat(Information* boat, const Vec2* direction, float driveDirection, float headingError,
               BAPAMoveTo* statement, float speedLimit, PlayerInput* input, float motionDirection) {
    const IPIMobile* mobile = boat ? boat->getMobile() : nullptr;
    if (!mobile || !input || !statement || !direction) return true;
    const orn2::Mat4& transform = boat->getTransform();
    const Vec3 forward3 = transform.row(2);
    const float s = mobile->getSpeed();
    const float yawRate = orn2::dot(transform.row(1), mobile->getAngularVelocity());
    const Vec2 fwd(forward3.x, forward3.z);
    // The second component holds world z, so a boat facing (0, 1) has its right side at (1, 0).
    Vec2 right(fwd.y, -fwd.x);
    right.normalize();
    int32_t level = 0, own = 0;
    bc::waterLevels(*boat, true, level, own);

    // Steering mode 0 turns on the spot for errors beyond 30 degrees; other modes do so only when
    // there is no drive direction.
    const bool turning =
        driveDirection == 0.0f || (statement->getSteeringMode() == 0 && std::fabs(headingError) > bc::c_thirty);
    if (turning) {
        const float fd = fwd.x * direction->x + fwd.y * direction->y;
        const float sd = right.x * direction->x + right.y * direction->y;
        const float t = fd > 0.0f ? sd : signOf(sd);
        const float f = orn2::dot(mobile->getVelocity(), forward3);
        setInput(*input, bc::c_rudder, 0.0f);
        const float previous = bc::currentValue(*input, bc::c_throttle);
        // For a level boat and a unit direction this is within about 5 degrees of the target,
        // where turning ends and braking begins.
        if (fd > 0.996f) {
            bc::brake(*input, f);
            return true;
        }
        // A boat at rest has no way of its own to keep: it starts ahead, or with no speed to turn by it would never
        // move off.
        const float way = f != 0.0f ? signOf(f) : 1.0f;
        // Beyond speed 3 the throttle goes against the motion; below it a full throttle already
        // set is kept. At 5 ahead it becomes -1 and stays so through rest until the boat passes 3
        // astern, so the boat shuttles to and fro while it turns instead of flipping the throttle
        // at each change of way.
        if (std::fabs(f) > 3.0f)
            setInput(*input, bc::c_throttle, -way);
        else
            setInput(*input, bc::c_throttle, std::fabs(previous) == 1.0f ? previous : way);
        // The rudder works the other way round when moving astern, so the side is multiplied by
        // the way: at -2 with the target to the right, the rudder is -1.
        setInput(*input, bc::c_rudder, way * signOf(t));
        return true;
    }

    // A top speed of 20 with a factor of 0.6 gives 12, which a speed limit of 10 then lowers to
    // 10.
    float cap = groundentry::topSpeed(*boat) * bc::speedFactor(headingError, level, own);
    // Flipped only after speedFactor has used the error, which looks at its size alone.
    if (driveDirection != motionDirection) headingError = -headingError;
    cap = std::min(cap, speedLimit);
    const float desired = driveDirection * cap;
    float throttle = 0.0f;
    clampDifference(desired - s, statement->getSteeringValue() - s, throttle);
    // Past a quarter turn the sine would shrink again: 2.6 radians would give about 0.52, while
    // the clamped angle keeps 1. The yaw rate shifts the result by at most 0.1.
    const float a = std::clamp(headingError, -bc::c_halfPi, bc::c_halfPi);
    const float u = std::clamp(std::sin(a) - 0.1f * std::clamp(yawRate, -1.0f, 1.0f), -1.0f, 1.0f);
    const float rudder = signOf(u) * std::log10(1.0f + 9.0f * std::fabs(u));
    statement->setSteeringHeading(fwd);
    // Stored only after clampDifference has been given the previous speed; any earlier, that
    // difference would be zero.
    statement->setSteeringValue(s);
    setInput(*input, bc::c_rudder, rudder);
    setInput(*input, bc::c_throttle, throttle);
    return true;
}

bool resetBoatControls(Bot* bot, bool steering, bool look, bool buttons, bool* stopped) {
    writeBreadcrumb("AIPlanInterpreter/BoatControl", 859);
    *stopped = true;
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    if (!input) return true;
    if (steering) {
        const Information* own = bapmove::resolve(bot->getAIHandle());
        const IPIMobile* mobile = own ? own->getMobile() : nullptr;
        setInput(*input, 0, 0.0f);
        setInput(*input, 2, 0.0f);
        setInput(*input, 1, 0.0f);
        // Without a record the boat's speed is unknown: it is taken to be at rest.
        if (mobile) *stopped = bc::brake(*input, orn2::dot(mobile->getVelocity(), own->getTransform().row(2)));
    }
    if (look) {
        setInput(*input, 4, 0.0f);
        setInput(*input, 5, 0.0f);
    }
    if (buttons)
        for (uint32_t id : bc::c_buttons) setInput(*input, id, 0.0f);
    // The result is true on each path; whether the boat rests is told through stopped alone.
    return true;
}

}  // namespace kesk::vd::ai
