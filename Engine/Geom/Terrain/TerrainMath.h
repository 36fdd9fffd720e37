#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/Geom/Terrain/ITerrain.h"

namespace kesk::orn2::geom {

// Small pieces of terrain arithmetic that the drawing side of a terrain works with; the server's own ground queries
// do not use them.

// Whether the ray origin + t * direction meets the triangle (a, b, c), and at which t (negative behind the origin).
// The test works from the triangle's normal, which terrain code has at hand; a ray within the determinant limit
// 1e-5 of the triangle's plane never meets it.
bool rayHitsTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c,
                     float& t);

// v & (v - 1) == 0, so 0 passes too: a caller that needs a size checks that it is not 0 as well.
constexpr bool isPowerOfTwo(uint32_t v) { return (v & (v - 1)) == 0; }
// The number of bits v needs: 0 for 0, 32 for 2^31 and above.
int bitLength(uint32_t v);

// The height of the water's waves above its level at a phase (in turns) that the caller keeps: the wave height
// times sin(2 pi phase), the sine's argument held to [-1000, 1000] where float sines stay accurate. The surface
// is flat, so the point does not change it.
float getWaveHeightAt(const TerrainWater& water, float phase);

}  // namespace kesk::orn2::geom
