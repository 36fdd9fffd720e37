#pragma once

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::animationTools {

// The two-bone solver works in double precision. A point is divided by its w when that is not 1; positions
// have w = 1.
struct IKPoint {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};
// (x, y, z, w) with w the scalar part; it turns a vector v into q v q*.
struct IKQuaternion {
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

// The rotation that turns the upper bone of the chain upper → middle → end about its own joint so that the end
// can reach the target, as a matrix for row vectors. The pole steers the plane of the bend; at the origin it
// leaves the plane as the pose has it.
Mat4 solveTwoBoneIK(const Vec3& pole, const Vec3& upper, const Vec3& middle, const Vec3& end, const Vec3& target);

// For the chain a (upper) → b (middle) → c (end), the target t, the pole p and a roll about the line from a to
// t: q1, the upper bone's rotation (swing, then twist towards the pole, then roll), and qe, the change of the
// bend at b that puts the end at the target's distance from a. A target out of reach straightens the chain, one
// too close folds it.
void solveTwoBoneIKd(const IKPoint& a, const IKPoint& b, const IKPoint& c, const IKPoint& t, const IKPoint& p,
                     double roll, IKQuaternion& q1, IKQuaternion& qe);

}  // namespace kesk::orn2::animationTools
