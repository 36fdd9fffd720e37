/*
 * Turns a wanted ground direction or turn angle into steering and throttle values for land
 * vehicles, written to the player input under the ids the control template names. The tank and car
 * entry points differ only in the fine limit and in clamping, and share one drive law, which picks
 * between a full-lock turn and damped proportional steering with a speed limit read from the
 * terrain. Turning towards an angle has its own shorter law, and the reset zeroes fixed groups of
 * inputs. No state is kept between calls: each step works afresh from the vehicle's transform,
 * velocity and rotation rates.
 */
#include "AI/AIPlanInterpreter/TankControl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "AI/AIDebugRenderer.h"
#include "AI/AIGeometry.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/Terrain/ITerrain.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace kesk::vd::ai {

namespace tankcontrol {
namespace {

using orn2::Vec2;
using orn2::Vec3;
namespace io = orn2::io;

constexpr float c_degreesToRadians = 0.017453292f;
constexpr float c_radiansToDegrees = 57.295776f;
constexpr float c_lineSeconds = 0.025f;
constexpr uint32_t c_red = 0xFFFF0000u, c_green = 0xFF00FF00u, c_blue = 0xFF0000FFu;
// How far ahead of each side the ground is read for its bends, and the step along that path.
constexpr float c_probeLength = 20.0f;
constexpr float c_probeStep = 0.05f;
constexpr float c_topSpeedOnFlatGround = 20.0f;
constexpr float c_slowestSpeedLimit = 2.0f;
// Above this ground speed a turn at full lock is taken with the throttle released.
constexpr float c_hardTurnSpeed = 2.0f;
// A car steers finely within 30 degrees, in radians.
constexpr float c_carFineLimit = 0.5235988f;

// The reset works on these fixed ids, not on the template's bindings, so it does not follow a
// template that binds driving to other inputs. An id added to one of these arrays is covered by
// the reset without further change.
constexpr uint32_t c_steeringInputs[] = {io::c_PIYaw, io::c_PIRoll, io::c_PIPitch, io::c_PIThrottle};
constexpr uint32_t c_lookInputs[] = {io::c_PIMouseLookX, io::c_PIMouseLookY};
constexpr uint32_t c_buttonInputs[] = {io::c_PIFire,        io::c_PIAltFire, io::c_PIMenuSelect1,
                                       io::c_PIMenuSelect2, io::c_PIMenuSelect3, io::c_PICrouch,
                                       io::c_PILie,         io::c_PIUse,     io::c_PIReload};


// The template is looked up anew for every write: the plug-in may change between them.
AITemplateControlInfo& controls(IPIControlInfo& control) { return control.getSource().getTemplate(); }

void writeAxis(PlayerInput& input, int32_t id, float value) { setInput(input, static_cast<uint32_t>(id), value); }

// Ground-plane vectors keep world z in their y, here and in the drive law. A unit axis is drawn 3
// long, level at the height of its start.
void drawAxis(const Vec3& from, const Vec2& axis, uint32_t colour) {
    if (!aiDebugRenderer) return;
    aiDebugRenderer->drawLine(from, Vec3(from.x + axis.x * 3.0f, from.y, from.z + axis.y * 3.0f), colour,
                              c_lineSeconds);
}

// Without a terrain the ground counts as level everywhere, so the bends come out as 0.
Vec3 terrainNormal(float x, float z) {
    Vec3 normal(0.0f, 1.0f, 0.0f);
    if (orn2::geom::terrain) orn2::geom::terrain->getNormal(x, z, normal);
    return normal;
}

// The greatest bend of the ground, in degrees, between neighbouring samples of the path from the start. The
// single-precision step overshoots 1 after twenty steps, so the end point itself is never read.
float greatestBend(const Vec2& start, const Vec2& path) {
    // The first sample is the start point again and adds no bend; from then on each normal is
    // compared with the one before it, so a long even slope counts as smooth however steep it is.
    Vec3 previous = terrainNormal(start.x, start.y);
    float greatest = 0.0f;
    for (float t = 0.0f; t <= 1.0f; t += c_probeStep) {
        const Vec3 normal = terrainNormal(start.x + path.x * t, start.y + path.y * t);
        // Rounding can lift the product of two equal unit normals just above 1, where acos gives
        // NaN. The lower bound caps a single bend at 90 degrees.
        const float d = std::clamp(orn2::dot(previous, normal), 0.0f, 1.0f);
        greatest = std::max(greatest, std::acos(d) * c_radiansToDegrees);
        previous = normal;
    }
    return greatest;
}

}  // namespace
}  // namespace tankcontrol

namespace tc = tankcontrol;
using orn2::Vec2;
using orn2::Vec3;

bool resetVehicleControls(PlayerInput& input, bool steering, bool look, bool buttons) {
    // Generic because the three arrays differ in length and so in type.
    const auto zero = [&input](const auto& ids) {
        for (uint32_t id : ids)
            if (input.isInputSet(id)) input.m_values[id] = 0.0f;
    };
    if (steering) zero(tc::c_steeringInputs);
    if (look) zero(tc::c_lookInputs);
    if (buttons) zero(tc::c_buttonInputs);
    return true;
}

namespace tankcontrol {
namespace {

// The law behind both tank and car. `limit` is in radians here, and `headingError` is a copy that
// may be mirrored below. Both ways out write turn and throttle, so no axis keeps its value from an
// earlier step.
bool driveLandVehicle(Information& vehicle, IPIControlInfo& control, IPIMobile& mobile, IPIPhysical& physical,
                      PlayerInput& input, const Vec2& direction, float maxSpeed, float driveDirection,
                      float headingError, float motionDirection, float limit, bool clampFineSteering) {
    const orn2::Mat4& transform = vehicle.getTransform();
    const Vec2 right2(transform.m[0][0], transform.m[0][2]);
    const Vec2 forward2(transform.m[2][0], transform.m[2][2]);
    const Vec2 pos2(transform.m[3][0], transform.m[3][2]);
    const Vec3 up = transform.row(1);
    const Vec3 forward3 = transform.row(2);
    const Vec3 position = transform.row(3);
    tc::drawAxis(position, direction, tc::c_red);
    tc::drawAxis(position, right2, tc::c_green);
    tc::drawAxis(position, forward2, tc::c_blue);

    const Vec3& velocity = mobile.getVelocity();
    const float groundSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);

    // Until the vehicle moves the way it is told to, the turn that direction asks for is the other way round.
    if (driveDirection != 0.0f && motionDirection != driveDirection) headingError = -headingError;
    const float s = signOf(headingError);

    // The mirroring above changes only the sign, so it never affects which branch is taken. With a
    // limit of 0.52, an error of -0.8 and drive direction -1, the turn is full lock at -1, with
    // throttle -1 at ground speed 1.5 and 0 at 3. A drive direction of 0 turns with forward
    // throttle.
    if (driveDirection == 0.0f || std::fabs(headingError) > limit) {
        tc::writeAxis(input, tc::controls(control).m_driveTurnControl.id, s);
        const float crawl = driveDirection != 0.0f ? driveDirection : 1.0f;
        const float throttle = groundSpeed > tc::c_hardTurnSpeed ? 0.0f : crawl;
        tc::writeAxis(input, tc::controls(control).m_driveThrottleControl.id, throttle);
        return true;
    }

    // A vehicle at rest has no path ahead, so the ground reads as flat.
    float bendLeft = 0.0f, bendRight = 0.0f;
    if (groundSpeed > 0.0f) {
        // The path follows the motion, not the nose, so a reversing vehicle reads the ground
        // behind it. The speed test above keeps this division from being by zero.
        const Vec2 path(velocity.x / groundSpeed * tc::c_probeLength, velocity.z / groundSpeed * tc::c_probeLength);
        const float* box = physical.getBoundingBox();
        bendLeft = tc::greatestBend(Vec2(pos2.x + right2.x * box[0], pos2.y + right2.y * box[0]), path);
        bendRight = tc::greatestBend(Vec2(pos2.x + right2.x * box[3], pos2.y + right2.y * box[3]), path);
    }

    const Vec3& turning = mobile.getAngularVelocity();
    const float yawRate = orn2::dot(turning, up);
    // Damping is strongest near the wanted heading: the yaw rate counts in full at error 0 but
    // only a quarter at 0.1, where the divisor is 4. With error 0.1 and yaw rate 0.4 the two
    // cancel and the steering is centred before the heading is reached.
    const float q = std::clamp(static_cast<float>(yawRate / (30.0 * std::fabs(headingError) + 1.0)), -10.0f, 10.0f);
    const float fine = headingError - q;
    const float steering = clampFineSteering ? std::clamp(fine, -1.0f, 1.0f) : fine;

    const float bump = (bendLeft + bendRight) * tc::controls(control).m_maxSpeedBumpinessFallOff;
    float speedLimit = std::max(tc::c_topSpeedOnFlatGround * (1.0f - sigmoidCurve(bump)), tc::c_slowestSpeedLimit);
    const float rollRate = orn2::dot(turning, forward3);
    // This comes after the floor of 2, so rolling can push the limit below it: a roll rate of 0.1
    // makes the divisor 2 and halves the limit.
    speedLimit = static_cast<float>(speedLimit / (10.0 * std::fabs(rollRate) + 1.0));
    const float target = maxSpeed <= speedLimit ? maxSpeed : speedLimit;

    // No brake input: a vehicle above its target is given reverse throttle.
    float e = driveDirection * target - groundSpeed;
    // The speed term grows as the error shrinks, so going forwards the throttle reverses slightly
    // before the target. At target 10 and speed 9.5 the error 0.5 loses 9.5 / 16, about 0.59,
    // leaving a throttle near -0.19.
    e -= std::clamp(static_cast<float>(groundSpeed / (30.0 * std::fabs(e) + 1.0)), -10.0f, 10.0f);
    const float throttle = std::clamp(2.0f * e, -1.0f, 1.0f);

    tc::writeAxis(input, tc::controls(control).m_driveTurnControl.id, steering);
    tc::writeAxis(input, tc::controls(control).m_driveThrottleControl.id, throttle);
    return true;
}

}  // namespace
}  // namespace tankcontrol

bool driveTank(Information& vehicle, IPIControlInfo& control, IPIMobile& mobile, IPIPhysical& physical,
               PlayerInput& input, const Vec2& direction, float maxSpeed, float driveDirection, float headingError,
               float motionDirection, float fineSteeringLimit) {
    // The sign of the given limit is ignored. A limit of 0 sends every error but exactly 0 to the
    // full-lock turn.
    const float limit = std::min(std::fabs(fineSteeringLimit), 90.0f) * tc::c_degreesToRadians;
    return tc::driveLandVehicle(vehicle, control, mobile, physical, input, direction, maxSpeed, driveDirection,
                                headingError, motionDirection, limit, true);
}

bool driveCar(Information& vehicle, IPIControlInfo& control, IPIMobile& mobile, IPIPhysical& physical,
              PlayerInput& input, const Vec2& direction, float maxSpeed, float driveDirection, float headingError,
              float motionDirection) {
    // A car's fine steering is left unclamped: the yaw-rate term may push it past full lock.
    return tc::driveLandVehicle(vehicle, control, mobile, physical, input, direction, maxSpeed, driveDirection,
                                headingError, motionDirection, tc::c_carFineLimit, false);
}

void turnTank(float angleError, float /*tolerance*/, bool forward, Information& vehicle, IPIMobile& mobile,
              IPIControlInfo& control, PlayerInput& input) {
    const orn2::Mat4& transform = vehicle.getTransform();
    const Vec3 position = transform.row(3);
    tc::drawAxis(position, Vec2(transform.m[0][0], transform.m[0][2]), tc::c_green);
    tc::drawAxis(position, Vec2(transform.m[2][0], transform.m[2][2]), tc::c_blue);

    const Vec3& velocity = mobile.getVelocity();
    const float groundSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    const float dirSign = forward ? 1.0f : -1.0f;
    // The allowed speed falls with the square of the angle: 1 at 2 radians, where the cap applies,
    // 0.3 at 1 radian and 0.075 at 0.5.
    const float speedLimit = std::min(0.3f * angleError * angleError, 1.0f);
    // The sign is opposite to the drive law's, which writes the sign of its heading error as it
    // is, so the two errors are not interchangeable. Reversing flips the steering as well as the
    // throttle. Nothing here tests for arrival: the throttle stays at 0.4 or more in size, so the
    // caller has to end the turn.
    tc::writeAxis(input, tc::controls(control).m_driveTurnControl.id, -signOf(angleError) * dirSign);
    tc::writeAxis(input, tc::controls(control).m_driveThrottleControl.id,
              groundSpeed <= speedLimit ? dirSign : dirSign * 0.4f);
}

}  // namespace kesk::vd::ai
