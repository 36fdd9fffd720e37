#pragma once

#include "Engine/Core/Mat4.h"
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

}  // namespace kesk::orn2::world
