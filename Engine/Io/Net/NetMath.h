#pragma once

// The float vector and quaternion the wire formats carry. Kept minimal on purpose: once the core provides the
// shared vector types, this header becomes an include of them.

namespace kesk::orn2 {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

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
