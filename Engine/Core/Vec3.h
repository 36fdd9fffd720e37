#pragma once

#include <cmath>

// The engine's float vector; in console text "x/y/z".

namespace kesk::orn2 {

// Result codes of the vector and matrix operations.
constexpr int c_mathOk = 0;
constexpr int c_mathZeroLength = -20001;
constexpr int c_mathNotOrthonormal = -20003;

// The float epsilon; the vector operations compare squared lengths against it.
constexpr float c_mathEpsilon = 1.1920929e-7f;

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;

    // Scales to unit length. A vector already of unit length within the epsilon is left bit for bit as it is, so
    // repeated normalising does not drift; a (nearly) zero one becomes (0, 0, 0) and gives c_mathZeroLength.
    int normalize() {
        const float s = x * x + y * y + z * z;
        if (std::fabs(s - 1.0f) < c_mathEpsilon) return c_mathOk;
        if (std::fabs(s) < c_mathEpsilon) {
            x = y = z = 0.0f;
            return c_mathZeroLength;
        }
        const float inv = 1.0f / std::sqrt(s);
        x *= inv;
        y *= inv;
        z *= inv;
        return c_mathOk;
    }
};

constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

constexpr float distanceSquared(const Vec3& a, const Vec3& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

inline float distance(const Vec3& a, const Vec3& b) { return std::sqrt(distanceSquared(a, b)); }

constexpr Vec3 add(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr Vec3 sub(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr Vec3 scale(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
constexpr float lengthSquared(const Vec3& v) { return dot(v, v); }
inline float length(const Vec3& v) { return std::sqrt(lengthSquared(v)); }
inline bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// No component is NaN (infinities pass).
inline bool isNumber(const Vec3& v) { return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z); }
// Some component lies beyond ±0.0001: the vector is worth writing out.
constexpr bool beyondZero(const Vec3& v) {
    constexpr float e = 0.0001f;
    return v.x < -e || v.x > e || v.y < -e || v.y > e || v.z < -e || v.z > e;
}
// Some component is not `value`.
constexpr bool differs(const Vec3& v, float value) { return v.x != value || v.y != value || v.z != value; }

// The components in order, for code that walks the three axes.
inline constexpr float Vec3::* c_vec3Axes[3] = {&Vec3::x, &Vec3::y, &Vec3::z};

}  // namespace kesk::orn2
