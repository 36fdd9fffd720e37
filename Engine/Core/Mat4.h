#pragma once

#include "Engine/Core/Vec3.h"

// The engine's transform: vectors are rows multiplied from the left (v' = v × M). Rows 0, 1 and 2 are the right,
// up and forward axes and row 3 the position; the fourth column of a transform is (0, 0, 0, 1). The product A B
// applies A first. Every angle taken here is in degrees.

namespace kesk::orn2 {

struct Mat4 {
    float m[4][4] = {};

    static Mat4 identity();
    // Rows 0 to 2 from the vectors with 0 in the fourth column, row 3 (0, 0, 0, 1).
    static Mat4 fromRows(const Vec3& r0, const Vec3& r1, const Vec3& r2);
    // The transform of an observer at eye looking at target. Fills out and returns it.
    static Mat4& setLookAt(Mat4& out, const Vec3& eye, const Vec3& target, const Vec3& up);

    Vec3 row(int i) const { return Vec3(m[i][0], m[i][1], m[i][2]); }
    // The first three numbers of the row; its fourth stays.
    void setRow(int i, const Vec3& v) {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
    }

    // The identity with its upper-left 2×2 block (cos a, -sin a; sin a, cos a).
    void setRotationZ(float degrees);
    // The identity with row 0 (cos a, 0, -sin a) and row 2 (sin a, 0, cos a).
    void setRotationY(float degrees);
    // The identity with row 1 (0, cos a, -sin a) and row 2 (0, sin a, cos a).
    void setRotationX(float degrees);
    // Post-multiplies the 3×3 part by that of setRotationZ; the position is kept.
    void rotateZ(float degrees);
    // Post-multiplies the 3×3 part by that of setRotationX; the position is kept.
    void rotateX(float degrees);
    // Turns the 3×3 part about a world-space axis; the position is kept. An angle of exactly 0 changes nothing,
    // and so does an axis of (nearly) zero length: it has no direction to turn about.
    void rotateAboutAxis(const Vec3& axis, float degrees);
    void rotateAboutOwnX(float degrees);
    void rotateAboutOwnY(float degrees);
    void rotateAboutOwnZ(float degrees);
    // Yaw about the own up axis, then pitch about the own right axis, then roll about the own forward axis,
    // from an identity 3×3 part; the position is kept.
    void setYawPitchRoll(const Vec3& angles);
    // Becomes the inverse of the rigid transform src (which may be this matrix).
    void invertOrthonormal(const Mat4& src);
};

// The product of two rigid transforms: applying it equals applying a, then b.
Mat4 operator*(const Mat4& a, const Mat4& b);

// v × the 3×3 part: a direction turned by the transform.
inline Vec3 rotateVector(const Vec3& v, const Mat4& t) {
    return Vec3(v.x * t.m[0][0] + v.y * t.m[1][0] + v.z * t.m[2][0],
                v.x * t.m[0][1] + v.y * t.m[1][1] + v.z * t.m[2][1],
                v.x * t.m[0][2] + v.y * t.m[1][2] + v.z * t.m[2][2]);
}
// p × the transform: a point turned and then moved by the position row.
inline Vec3 transformPoint(const Vec3& p, const Mat4& t) { return add(rotateVector(p, t), t.row(3)); }

// Makes the three axes orthonormal, keeping b's direction; c_mathNotOrthonormal when an axis has no length.
int orthonormalizeAxes(Vec3& a, Vec3& b, Vec3& c);
// The same, keeping a's direction.
int orthonormalizeAxes3(Vec3& a, Vec3& b, Vec3& c);

// The yaw, pitch and roll in degrees (x, y, z) of a transform; the yaw lies in (-180, 180].
Vec3 getYawPitchRoll(const Mat4& matrix);

}  // namespace kesk::orn2
