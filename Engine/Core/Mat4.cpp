#include "Engine/Core/Mat4.h"

#include <algorithm>
#include <cmath>

namespace kesk::orn2 {

namespace {

constexpr float c_radiansPerDegree = 0.017453292f;
constexpr float c_degreesPerRadian = 57.295776f;
// Keeps the argument of sin and cos where float still has a useful fraction.
constexpr float c_maxRadians = 1000.0f;

float toRadians(float degrees) { return std::clamp(degrees * c_radiansPerDegree, -c_maxRadians, c_maxRadians); }

float clampUnit(float v) { return std::clamp(v, -1.0f, 1.0f); }

// a's 3×3 part × b's 3×3 part, into out (which may be a or b).
void multiply3x3(const Mat4& a, const Mat4& b, Mat4& out) {
    float r[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.m[i][j] = r[i][j];
    }
}

void setIdentity3x3(Mat4& t) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) t.m[i][j] = i == j ? 1.0f : 0.0f;
    }
}

// The identity turned in the plane of axes a and b: (cos, -sin) in row a, (sin, cos) in row b.
void setPlaneRotation(Mat4& t, int a, int b, float degrees) {
    const float angle = toRadians(degrees);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    t = Mat4::identity();
    t.m[a][a] = c;
    t.m[a][b] = -s;
    t.m[b][a] = s;
    t.m[b][b] = c;
}

// The yaw of a horizontal direction h: 0 along +z, positive towards +x.
float yawOf(const Vec3& h) { return std::acos(clampUnit(h.z)) * c_degreesPerRadian; }

}  // namespace

Mat4 Mat4::identity() {
    Mat4 t;
    for (int i = 0; i < 4; ++i) t.m[i][i] = 1.0f;
    return t;
}

Mat4 Mat4::fromRows(const Vec3& r0, const Vec3& r1, const Vec3& r2) {
    Mat4 t;
    t.setRow(0, r0);
    t.setRow(1, r1);
    t.setRow(2, r2);
    t.m[3][3] = 1.0f;
    return t;
}

Mat4& Mat4::setLookAt(Mat4& out, const Vec3& eye, const Vec3& target, const Vec3& up) {
    out = identity();
    Vec3 forward(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    const float length = std::sqrt(dot(forward, forward));
    if (length < c_mathEpsilon) return out;
    forward = Vec3(forward.x / length, forward.y / length, forward.z / length);
    out.setRow(2, forward);

    // With up along the line of sight there is no right axis to derive: only the forward row is set, and the
    // position deliberately stays at the origin.
    const float d = dot(up, forward);
    if (std::fabs(d - 1.0f) < c_mathEpsilon || std::fabs(d + 1.0f) < c_mathEpsilon) return out;

    Vec3 right = cross(up, forward);
    right.normalize();
    out.setRow(0, right);
    Vec3 newUp = cross(forward, right);
    newUp.normalize();
    out.setRow(1, newUp);
    out.setRow(3, eye);
    return out;
}

void Mat4::setRotationZ(float degrees) { setPlaneRotation(*this, 0, 1, degrees); }

void Mat4::setRotationY(float degrees) { setPlaneRotation(*this, 0, 2, degrees); }

void Mat4::setRotationX(float degrees) { setPlaneRotation(*this, 1, 2, degrees); }

void Mat4::rotateZ(float degrees) {
    Mat4 r;
    r.setRotationZ(degrees);
    multiply3x3(*this, r, *this);
}

void Mat4::rotateX(float degrees) {
    Mat4 r;
    r.setRotationX(degrees);
    multiply3x3(*this, r, *this);
}

void Mat4::rotateAboutAxis(const Vec3& axis, float degrees) {
    if (degrees == 0.0f) return;
    // A helper axis far enough from the rotation axis to give a well-conditioned cross product.
    Vec3 h = std::fabs(axis.x) < 0.1f && std::fabs(axis.y) < 0.1f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(0.0f, 0.0f, 1.0f);
    Vec3 z = axis;
    Vec3 x;
    // Only a (nearly) zero axis fails here; the matrix is then left as it is.
    if (orthonormalizeAxes3(z, h, x) != c_mathOk) return;

    // Turn about z in the frame whose third axis is the rotation axis, then back to world space.
    const Mat4 b = fromRows(x, h, z);
    Mat4 r;
    r.invertOrthonormal(b);
    r.rotateZ(degrees);
    r = r * b;
    multiply3x3(*this, r, *this);
}

void Mat4::rotateAboutOwnX(float degrees) { rotateAboutAxis(row(0), degrees); }

void Mat4::rotateAboutOwnY(float degrees) { rotateAboutAxis(row(1), degrees); }

void Mat4::rotateAboutOwnZ(float degrees) { rotateAboutAxis(row(2), degrees); }

void Mat4::setYawPitchRoll(const Vec3& angles) {
    setIdentity3x3(*this);
    rotateAboutOwnY(angles.x);
    rotateAboutOwnX(angles.y);
    rotateAboutOwnZ(angles.z);
}

void Mat4::invertOrthonormal(const Mat4& src) {
    const Vec3 p = src.row(3);
    Mat4 t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) t.m[i][j] = src.m[j][i];
        t.m[3][i] = -dot(p, src.row(i));
    }
    t.m[3][3] = 1.0f;
    *this = t;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 t;
    multiply3x3(a, b, t);
    for (int j = 0; j < 3; ++j) {
        t.m[3][j] = a.m[3][0] * b.m[0][j] + a.m[3][1] * b.m[1][j] + a.m[3][2] * b.m[2][j] + b.m[3][j];
    }
    t.m[3][3] = 1.0f;
    return t;
}

int orthonormalizeAxes(Vec3& a, Vec3& b, Vec3& c) {
    if (b.normalize() != c_mathOk || c.normalize() != c_mathOk) return c_mathNotOrthonormal;
    a = cross(b, c);
    if (a.normalize() != c_mathOk) return c_mathNotOrthonormal;
    c = cross(a, b);
    c.normalize();
    b = cross(c, a);
    return b.normalize() != c_mathOk ? c_mathNotOrthonormal : c_mathOk;
}

int orthonormalizeAxes3(Vec3& a, Vec3& b, Vec3& c) {
    if (a.normalize() != c_mathOk || b.normalize() != c_mathOk) return c_mathNotOrthonormal;
    c = cross(a, b);
    if (c.normalize() != c_mathOk) return c_mathNotOrthonormal;
    b = cross(c, a);
    b.normalize();
    a = cross(b, c);
    return a.normalize() != c_mathOk ? c_mathNotOrthonormal : c_mathOk;
}

Vec3 getYawPitchRoll(const Mat4& matrix) {
    const Vec3 right = matrix.row(0);
    const Vec3 up = matrix.row(1);
    const Vec3 forward = matrix.row(2);

    // The roll is measured against the horizontal line across the forward axis.
    Vec3 across(-forward.z, 0.0f, forward.x);
    across.normalize();
    float roll = 180.0f - std::acos(clampUnit(dot(across, right))) * c_degreesPerRadian;
    if (right.y < 0.0f) roll = -roll;

    const float pitch = -std::asin(clampUnit(forward.y)) * c_degreesPerRadian;
    float yaw;
    if (std::fabs(forward.y) >= 0.95f) {
        // Looking nearly straight up or down the forward axis has no reliable heading: take it from the up axis,
        // which leans towards the heading when looking down and away from it when looking up.
        Vec3 h(up.x, 0.0f, up.z);
        h.normalize();
        yaw = yawOf(h);
        if (pitch < 0.0f) yaw += 180.0f;
        if (h.x < 0.0f) yaw = 360.0f - yaw;
    } else {
        Vec3 h(forward.x, 0.0f, forward.z);
        h.normalize();
        yaw = yawOf(h);
        if (h.x < 0.0f) yaw = 360.0f - yaw;
    }
    if (yaw > 180.0f) yaw -= 360.0f;
    if (yaw < -180.0f) yaw += 360.0f;
    return Vec3(yaw, pitch, roll);
}

}  // namespace kesk::orn2
