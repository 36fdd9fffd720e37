#pragma once

// The vector and quaternion the wire formats carry.

#include "Engine/Core/Vec3.h"

namespace kesk::orn2 {

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quat() = default;
    constexpr Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    friend constexpr bool operator==(const Quat&, const Quat&) = default;
};

}  // namespace kesk::orn2
