#pragma once

// The engine's float vector; in console text "x/y/z".

namespace kesk::orn2 {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

}  // namespace kesk::orn2
