#pragma once

// The engine's four-component float vector; in console text "x/y/z/w".

namespace kesk::orn2 {

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    friend constexpr bool operator==(const Vec4&, const Vec4&) = default;
};

}  // namespace kesk::orn2
