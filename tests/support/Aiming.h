#pragma once
// Aiming as a client does it: the look input that turns a soldier toward a point, worked out from what the client
// sees of its own soldier. A client's horizontal look axis turns the soldier's body three degrees a tick for each
// unit once the head has reached its turning limit (the sample soldier's head has none), about its own up axis.
#include <algorithm>
#include <cmath>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Io/Input/PlayerInput.h"

namespace vdtest {

// Degrees of body turn for one unit of the look axis held for one tick.
inline constexpr float c_degreesPerLookUnit = 3.0f;
// The smallest look value that survives the input record's 12-bit packing as a turn (0.01 once unpacked).
inline constexpr float c_smallestLookValue = 0.0125f;
// The largest value the packing carries.
inline constexpr float c_largestLookValue = 16.0f;

// The turn about the soldier's own up axis, in degrees and in the sense `Mat4::rotateAboutOwnY` turns, that points
// its forward axis at the target seen from above. 0 when the target stands on the soldier's vertical.
inline float yawToward(const kesk::orn2::Mat4& facing, const kesk::orn2::Vec3& target) {
    using kesk::orn2::Vec3;
    const Vec3 from = facing.row(3);
    Vec3 toward(target.x - from.x, 0.0f, target.z - from.z);
    Vec3 forward = facing.row(2);
    forward.y = 0.0f;
    if (!(kesk::orn2::length(toward) > 1e-4f) || !(kesk::orn2::length(forward) > 1e-4f)) return 0.0f;
    toward.normalize();
    forward.normalize();
    const float cosine = std::clamp(kesk::orn2::dot(forward, toward), -1.0f, 1.0f);
    const float angle = std::acos(cosine) * 57.29578f;
    // Which way round is the engine's own: the sense whose turn ends nearer the target.
    const auto after = [&](float degrees) {
        kesk::orn2::Mat4 turned = facing;
        turned.rotateAboutOwnY(degrees);
        Vec3 f = turned.row(2);
        f.y = 0.0f;
        return kesk::orn2::dot(f, toward) / std::max(kesk::orn2::length(f), 1e-6f);
    };
    return after(angle) >= after(-angle) ? angle : -angle;
}

// The input that keeps turning the soldier toward the target over about `ticks` ticks (at least one), on top of
// the buttons and axes of `held`: the horizontal look axis, never below what the packing carries as a turn while
// the soldier is further off than `tolerance` degrees, 0 within it.
inline kesk::vd::PlayerInput lookToward(const kesk::orn2::Mat4& facing, const kesk::orn2::Vec3& target,
                                        kesk::vd::PlayerInput held, float tolerance = 0.5f, float ticks = 6.0f) {
    const float yaw = yawToward(facing, target);
    float look = 0.0f;
    if (std::fabs(yaw) > tolerance) {
        look = yaw / (c_degreesPerLookUnit * std::max(ticks, 1.0f));
        look = std::copysign(std::clamp(std::fabs(look), c_smallestLookValue, c_largestLookValue), look);
    }
    held.setPresent(kesk::orn2::io::c_PIMouseLookX, true);
    held.m_values[kesk::orn2::io::c_PIMouseLookX] = look;
    return held;
}

}  // namespace vdtest
