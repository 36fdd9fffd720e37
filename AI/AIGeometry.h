#pragma once
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// The AI's ground plane is world x and z (y is up); a Vec2 on it holds (x, z).

// The squared distance of two positions on the ground plane.
constexpr float distanceSquaredXZ(const orn2::Vec3& a, const orn2::Vec3& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return dx * dx + dz * dz;
}

// (x, 0, y) of a ground-plane point.
inline void toVec3XZ(const orn2::Vec2& in, orn2::Vec3& out) { out = orn2::Vec3(in.x, 0.0f, in.y); }

// (x, z) of a world vector.
inline orn2::Vec2& toVec2XZ(const orn2::Vec3& in, orn2::Vec2& out) {
    out = orn2::Vec2(in.x, in.z);
    return out;
}

// (x, z) of a cell of three integer coordinates, as floats.
template <typename Cell>
constexpr orn2::Vec2 intToVec2XZ(const Cell& cell) {
    return orn2::Vec2(static_cast<float>(cell.x), static_cast<float>(cell.z));
}

// A ground-plane vector turned a right angle: (y, -x), the right side of a forward vector.
constexpr orn2::Vec2 perpendicular2D(const orn2::Vec2& v) { return orn2::Vec2(v.y, -v.x); }

// The S-shaped response: 0 up to x = 0, 1 from x = 1, and between them one shared table of 101 samples at steps
// of 0.01, read with linear interpolation.
float sigmoidCurve(float x);

}  // namespace kesk::vd::ai
