#pragma once
#include <cmath>
#include <ostream>

// The engine's two-component float vector; in console text "x/y".

namespace kesk::orn2 {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}
    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;

    // Scales to unit length and answers 0. A vector of unit length within the float epsilon is left bit for bit;
    // one whose squared length is below 2^-46 becomes (0, 0) and answers -20001 (the zero-length result code).
    int normalize() {
        const float s = x * x + y * y;
        if (std::fabs(s - 1.0f) < 1.1920929e-7f) return 0;
        if (std::fabs(s) < 1.4210855e-14f) {
            x = y = 0.0f;
            return -20001;
        }
        const float inv = 1.0f / std::sqrt(s);
        x *= inv;
        y *= inv;
        return 0;
    }
};

// The console's two-component vector text, in the stream's own float format.
inline std::ostream& operator<<(std::ostream& out, const Vec2& v) { return out << v.x << '/' << v.y; }

}  // namespace kesk::orn2
