#pragma once
#include <cmath>

#include "Engine/Core/Vec3.h"

// The few vector operations the physics steps need; single precision throughout.

namespace kesk::orn2::world::physicsmath {

constexpr Vec3 add(const Vec3& a, const Vec3& b) { return Vec3(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr Vec3 sub(const Vec3& a, const Vec3& b) { return Vec3(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr Vec3 scale(const Vec3& v, float s) { return Vec3(v.x * s, v.y * s, v.z * s); }
constexpr float lengthSquared(const Vec3& v) { return dot(v, v); }
inline float length(const Vec3& v) { return std::sqrt(lengthSquared(v)); }
inline bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// v projected on the axis a; nothing when the axis has no length at all.
constexpr Vec3 project(const Vec3& v, const Vec3& a) {
    const float aa = lengthSquared(a);
    if (aa == 0.0f) return Vec3();
    return scale(a, dot(v, a) / aa);
}

inline void zeroIfNotFinite(Vec3& v) {
    if (!isFinite(v)) v = Vec3();
}

// The share of a body under water, from its depth there and its height: at most 1, not limited below. A body
// without height is either wholly under or wholly above.
inline float waterFactor(float depth, float height) {
    if (!(height > 0.0f)) return depth > 0.0f ? 1.0f : 0.0f;
    const float f = depth / height;
    return f < 1.0f ? f : 1.0f;
}

// Drag grows with the water share: 25 times under water, 1 in the air.
inline float waterScale(float factor) { return 25.0f * factor + (1.0f - factor); }

}  // namespace kesk::orn2::world::physicsmath
