#pragma once
#include <ostream>

// The engine's two-component float vector; in console text "x/y".

namespace kesk::orn2 {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}
    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

// The console's two-component vector text, in the stream's own float format.
inline std::ostream& operator<<(std::ostream& out, const Vec2& v) { return out << v.x << '/' << v.y; }

}  // namespace kesk::orn2
