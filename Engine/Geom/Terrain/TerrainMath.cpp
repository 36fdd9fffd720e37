/*
 * Solves the ray and triangle intersection directly from cross and dot products, and turns a wave
 * phase into a height.
 */
#include "Engine/Geom/Terrain/TerrainMath.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kesk::orn2::geom {

namespace terrainmath {
namespace {

constexpr float c_determinantLimit = 1e-5f;
constexpr float c_twoPi = 6.28318530718f;
constexpr float c_waveArgumentLimit = 1000.0f;

}  // namespace
}  // namespace terrainmath

bool rayHitsTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c,
                     float& t) {
    // For a = (0,0,0), b = (1,0,0), c = (0,0,1) and a ray from (0.25,1,0.25) along (0,-1,0), n is
    // (0,-1,0) and det is -1, which gives u = 0.25, v = 0.25 and t = 1.
    const Vec3 e1 = sub(b, a);
    const Vec3 e2 = sub(c, a);
    const Vec3 n = cross(e1, e2);
    // The determinant of (direction, e1, e2) with the sign that makes t come out as (o - a).n / det.
    const float det = -dot(direction, n);
    // Also keeps the divisions below away from zero. The determinant grows with the triangle's
    // area and the direction's length, so the limit is not a pure angle.
    if (det > -terrainmath::c_determinantLimit && det < terrainmath::c_determinantLimit) return false;
    const Vec3 s = sub(origin, a);
    const Vec3 w = cross(s, direction);
    const float u = dot(e2, w) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const float v = -dot(e1, w) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    // Written on a hit alone; after a miss the caller's t is unchanged.
    t = dot(s, n) / det;
    return true;
}

int bitLength(uint32_t v) { return static_cast<int>(std::bit_width(v)); }

float getWaveHeightAt(const TerrainWater& water, float phase) {
    const float argument =
        std::clamp(terrainmath::c_twoPi * phase, -terrainmath::c_waveArgumentLimit, terrainmath::c_waveArgumentLimit);
    return water.waveHeight * std::sin(argument);
}

}  // namespace kesk::orn2::geom
