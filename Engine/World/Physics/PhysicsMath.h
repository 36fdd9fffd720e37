#pragma once
#include <cmath>

#include "Engine/Core/Vec3.h"
#include "Engine/World/Physics/IPhysicsSystem.h"

// What the physics steps add to the vector operations; single precision throughout.

namespace kesk::orn2::world::physicsmath {

// What a node without turn, drag offset or scale answers by reference.
inline constexpr Vec3 c_zero;
inline constexpr Vec3 c_unit(1.0f, 1.0f, 1.0f);
// Below this mass a body feels no drag.
constexpr float c_minDragMass = 0.00001f;
// Simulation ticks a second: the contact response hands a velocity change dv to a node as the acceleration
// dv x rate.
constexpr float c_tickRate = 30.0f;

// v projected on the axis a; nothing when the axis has no length at all.
constexpr Vec3 project(const Vec3& v, const Vec3& a) {
    const float aa = lengthSquared(a);
    if (aa == 0.0f) return Vec3();
    return scale(a, dot(v, a) / aa);
}

constexpr float clampTo(float value, float low, float high) {
    return value > high ? high : (value < low ? low : value);
}

// Read anew each time: scripts may change it at any time.
inline float currentGravity() { return basicPhysicsSystem ? basicPhysicsSystem->getGravity() : 0.0f; }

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

// The share of the air's effect still felt at the height: none at or above the height where the air thins out.
inline float airFactor(float height) {
    const float top = basicPhysicsSystem ? basicPhysicsSystem->getAirDensityZeroAtHeight() : 0.0f;
    if (!(top > 0.0f)) return height >= top ? 0.0f : 1.0f;
    return 1.0f - clampTo(height / top, 0.0f, 1.0f);
}

// Drag grows with the water share: 25 times under water, 1 in the air.
inline float waterScale(float factor) { return 25.0f * factor + (1.0f - factor); }

}  // namespace kesk::orn2::world::physicsmath
