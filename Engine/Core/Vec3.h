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

}  // namespace kesk::orn2
