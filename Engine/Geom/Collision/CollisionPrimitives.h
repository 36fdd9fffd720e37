#pragma once
#include <vector>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

// The triangle tests the triangle-based colliders share. Points and normals are in one common frame; nothing here
// allocates except segmentSphereIntersect.

// Whether the segment from `start` to `end` enters the triangle (a, b, c) from the front of its stored unit normal
// `n`: the start must lie strictly in front, the end in front of nothing (on the plane counts). On a hit, `hit` is
// the crossing point, `endPlane` the end's signed distance from the plane and `travelDepth` minus the length left
// from the crossing to the end. `hit` may be partly written on a miss. With `ignoreFacing` a movement that rounding
// shows as not running against the normal is still accepted.
bool segmentTriangleIntersect(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const Vec3& start,
                              const Vec3& end, Vec3& hit, float& endPlane, float& travelDepth, bool ignoreFacing);
bool segmentTriangleIntersectAnyFacing(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n,
                                       const Vec3& start, const Vec3& end, Vec3& hit, float& endPlane,
                                       float& travelDepth);

// The ray is its origin followed by its direction. On a hit, t is the ray parameter (negative behind the origin)
// and u, v the barycentric weights of b and c. A ray (nearly) parallel to the triangle never hits.
bool rayTriangleIntersect(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3 ray[2], float& t, float& u,
                          float& v);

// Appends the parameters t in [0, 1] at which start + t * (end - start) lies at `radius` from `centre`.
void segmentSphereIntersect(const Vec3& centre, float radius, const Vec3& start, const Vec3& end,
                            std::vector<float>& out);

// Distance from p to the segment ab; s is the unclamped parameter of p's projection on the line.
float pointSegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b, float& s);

// Distance between the segments a0a1 and b0b1 at the parameters of their lines' crossing in the first coordinate
// pair that separates them, each clamped to [0, 1]; s and t are the unclamped parameters and are not written for
// parallel segments, whose distance comes from their end points.
void segmentSegmentDistance(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, float& s, float& t,
                            float& distance);

// Whether two capsules around the segments touch.
bool capsulesOverlap(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, float radiusA, float radiusB,
                     float& s, float& t, float& distance);

}  // namespace kesk::orn2::geom
