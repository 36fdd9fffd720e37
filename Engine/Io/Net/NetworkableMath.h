#pragma once

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Net/NetMath.h"

// The rotation math of the networkables. Matrices are m[row][column] with the translation in row 3; quaternions
// are (x, y, z, w).

namespace kesk::orn2::world {

float dotProduct3(const Quat& a, const Quat& b);
void matrixToQuaternion(Quat& q, const Mat4& m);
// Only the rotation part and m[3][3] are set; the caller puts the position into row 3.
void quaternionToMatrix(const Quat& q, Mat4& m);
// Along the shorter arc; the result is not normalised.
void slerpQuaternion(Quat& out, const Quat& a, const Quat& b, float t);
// a + (b - a) f.
Vec3 lerpPosition(const Vec3& a, const Vec3& b, float f);
// How far t is from `from` towards `to` (1 where they do not come one after the other).
inline float bracketFraction(float t, float from, float to) {
    const float gap = to - from;
    return gap > 0.0f ? (t - from) / gap : 1.0f;
}
// The cubic Hermite curve from p1 to p2 at f, with the tangents p1 - p0 and p3 - p2.
Vec3 hermitePosition(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float f);

}  // namespace kesk::orn2::world
