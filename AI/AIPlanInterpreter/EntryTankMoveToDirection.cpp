/*
 * Drives a tank one step along the statement's points, or turns it on the spot to a given
 * direction while the follow condition holds. Each step derives a heading error and a target speed
 * from the position, the next two points and how open the ground is, then regulates yaw and
 * throttle towards them. The statement keeps the turning mode and the last heading and speed, so
 * steps must run in sequence on the same statement.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

namespace tankdirection {
namespace {

using orn2::Vec2;

constexpr float c_halfPi = 1.5707964f;
constexpr float c_fullTurn = 90.0f * 0.017453292f;
// Twenty degrees to leave the turning mode and fifty to enter it. The gap keeps a tank whose error
// hovers around one limit from switching back and forth.
constexpr float c_keepTurning = 0.34906584f;
constexpr float c_startTurning = 0.87266463f;
constexpr float c_thirty = 0.5235988f, c_fifteen = 0.2617994f, c_two = 0.034906585f;
constexpr uint32_t c_yaw = orn2::io::c_PIYaw;
constexpr uint32_t c_throttle = orn2::io::c_PIThrottle;

float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
float length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 minus(const Vec2& a, const Vec2& b) { return Vec2(a.x - b.x, a.y - b.y); }
// The signed angle from straight ahead, by the side axis: negative towards the side.
float sideAngle(const Vec2& v, const Vec2& side) { return std::acos(std::clamp(dot(v, side), -1.0f, 1.0f)) - c_halfPi; }

// The target speed by how open the ground is (the level against the vehicle's own), the error and the distance on.
float tableSpeed(int32_t level, int32_t own, float m, float a, float d) {
    // Tight ground, which includes level -1. With m = 15 and an error of 0.3 (about 17 degrees)
    // the speed is min(6, 3) = 3; with more than 60 to go it is 6 whatever the error.
    if (level <= own) {
        float v = a > c_thirty ? std::min(0.3f * m, 2.0f)
                  : a > c_fifteen ? std::min(0.4f * m, 3.0f)
                  : a > c_two     ? std::min(0.5f * m, 3.5f)
                                  : 0.4f * m;
        if (d > 60.0f) v = 0.4f * m;
        return v;
    }
    // One level of room more: the same m = 15 and error 0.3 give min(9, 4) = 4, and the full 15
    // once the point is over 40 away.
    if (level == own + 1) {
        float v = a > c_startTurning ? std::min(0.4f * m, 3.0f) : a > c_fifteen ? std::min(0.6f * m, 4.0f) : m;
        if (d > 40.0f) v = m;
        return v;
    }
    // On open ground only a near point with a large error slows the tank; further off there is
    // room to correct at full speed.
    if (a > c_startTurning && d < 20.0f) return std::min(0.6f * m, 5.0f);
    if (a > c_thirty && d < 20.0f) return 0.7f * m;
    return m;
}

float currentValue(const PlayerInput& input, uint32_t id) { return input.isInputSet(id) ? input.m_values[id] : 0.0f; }

}  // namespace
}  // namespace tankdirection

namespace td = tankdirection;

bool EntryTankMoveToDirection::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    using orn2::Vec2;
    writeBreadcrumb("AIPlanInterpreter/EntryTankMoveToDirection", 69);
    auto* move = dynamic_cast<BAPAMoveToDirection*>(statement);
    if (!move) return groundentry::fail(ok, finished);
    // Tested before the bot's record is looked up, so a met condition ends the step with success
    // and leaves the inputs as they were.
    if (BAPCondition* end = move->getEndCondition(); end && end->evaluate(bot)) {
        *ok = true;
        *finished = true;
        return true;
    }
    *finished = false;
    Information* info = bot ? bapmove::resolve(bot->getAIHandle()) : nullptr;
    PlayerInput* input = bot ? bot->getPlayerInput() : nullptr;
    if (!info || !input) return groundentry::fail(ok, finished);
    groundentry::wake(*info);
    IPIMobile* mobile = info->getMobile();
    if (!mobile) return groundentry::fail(ok, finished);

    const orn2::Vec3 position3 = info->getPosition();
    const Vec2 pos = bapmove::ground(position3);
    const orn2::Vec3 forward3 = info->getForward();
    Vec2 forward = bapmove::ground(forward3);
    Vec2 side(forward.y, -forward.x);
    side.normalize();
    // The sign comes from the velocity along the forward axis, so a tank rolling backwards has a
    // negative speed.
    const float motion = orn2::dot(mobile->getVelocity(), forward3);
    const float signedSpeed = mobile->getSpeed() * signOf(motion);

    float command = 0.0f;
    float targetSpeed = 0.0f;
    // Target speed stays 0 in this branch, so the tank turns without driving on.
    if (BAPCondition* facing = move->getFollowCondition(); facing && facing->evaluate(bot)) {
        const Vec2 wanted = bapmove::ground(move->getDirection());
        const float angle = td::sideAngle(wanted, side);
        // The side angle alone cannot tell front from back: 150 degrees to the side reads as 30.
        // Anything not in front therefore asks for a quarter turn towards its side.
        command = td::dot(forward, wanted) > 0.0f ? angle : signOf(angle) * td::c_halfPi;
    } else {
        Vec2 p1 = *move->getStartPoint();
        Vec2 p2 = *move->getWaypoint(ok);
        Vec2 d1 = td::minus(p1, pos), d2 = td::minus(p2, pos);
        float dist1 = td::length(d1), dist2 = td::length(d2);

        const int32_t type = bapmove::searchTypeOf(info);
        // Without path finding the levels become -1 and 0, which selects the slow speeds for tight
        // ground.
        const int32_t level = aiPathfinding ? aiPathfinding->getCoarsestFreeLevel(type, position3) : -1;
        const int32_t own = aiPathfinding ? static_cast<int32_t>(aiPathfinding->getVehicleLevel(type)) : 0;
        // How near counts as reached. On open ground it grows with speed: at 10 the tank moves on
        // to the next point from 25 away.
        const float reach = level == own ? 4.0f : level == own + 1 ? 5.0f : 2.5f * signedSpeed;
        // The second point becomes the first before advance, and the new second is read after it,
        // so both stay consecutive.
        if (dist1 < reach) {
            p1 = p2;
            d1 = d2;
            dist1 = dist2;
            bool moved = false;
            move->advance(bot, &moved);
            p2 = *move->getWaypoint(ok);
            d2 = td::minus(p2, pos);
            dist2 = td::length(d2);
        }
        // No usable point ends the move as failed, before any input is written.
        if (!*ok) {
            *finished = true;
            return true;
        }
        // A next point on the tank itself gives no direction to look along.
        const Vec2 dir2 = dist2 > 0.0f ? Vec2(d2.x / dist2, d2.y / dist2) : Vec2();
        const float f = level == own + 1 ? 2.5f : 4.5f;
        // Shifts the aim past the first point towards the second to round the corner early. On
        // open ground at speed 10 with 30 to go, k = 4.5 * 10 - 30 = 15; on the tightest ground it
        // is 0, so the tank drives to the point itself.
        const float k = level == own ? 0.0f : std::max(0.0f, f * signedSpeed - dist1);
        Vec2 aim(d1.x + dir2.x * k, d1.y + dir2.y * k);
        aim.normalize();

        const float angle = td::sideAngle(aim, side);
        const float s = signOf(angle);
        const float ahead = td::dot(aim, forward);
        // While turning, the target speed stays 0 and the command is a quarter turn to the aim's
        // side, until the aim is in front and within twenty degrees.
        if (move->getMode()) {
            command = s * td::c_fullTurn;
            if (ahead > 0.0f && std::fabs(angle) < td::c_keepTurning) move->setMode(false);
        } else {
            forward.normalize();
            if (std::fabs(angle) > td::c_startTurning || ahead < 0.0f) {
                move->setMode(true);
                command = s * td::c_fullTurn;
            } else {
                command = angle;
            }
            const float v = td::tableSpeed(level, own, groundentry::topSpeed(*info), std::fabs(angle), dist1);
            // An aim behind gives 0, so the tank never drives away from its point while it swings
            // round.
            targetSpeed = ahead < 0.0f ? 0.0f : std::min(v, move->getMaxSpeed());
        }
    }

    float yaw = td::currentValue(*input, td::c_yaw);
    float throttle = td::currentValue(*input, td::c_throttle);
    // How far the heading moved since the last step, without a sign; the clamp keeps rounding from
    // pushing acos out of its range.
    const float headingChange = std::acos(std::clamp(td::dot(forward, move->getSteeringHeading()), -1.0f, 1.0f));
    regulateAngle(command, headingChange, yaw, 1.0f, 1.0f, 0.8f);
    regulateValue(targetSpeed, signedSpeed, move->getSteeringValue(), throttle, -0.9f, 1.0f, 1.0f);
    // Heading and speed are replaced only after both regulators have used the old values.
    move->setSteeringHeading(forward);
    move->setSteeringValue(signedSpeed);
    setInput(*input, td::c_yaw, yaw);
    setInput(*input, td::c_throttle, throttle);
    *ok = true;
    return true;
}

}  // namespace kesk::vd::ai
