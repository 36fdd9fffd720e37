/*
 * Converts rotations between matrix and quaternion form and blends rotations and positions between
 * samples. The functions keep no state, and the blends take a fraction such as bracketFraction
 * gives. slerpQuaternion does not normalise its result, but quaternionToMatrix divides by the
 * squared length and so accepts it.
 */
#include "Engine/Io/Net/NetworkableMath.h"

#include <algorithm>
#include <cmath>

namespace kesk::orn2::world {

float dotProduct3(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void matrixToQuaternion(Quat& q, const Mat4& m) {
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    // With a positive trace, trace + 1 equals 4w², so s is above 1 and a sound divisor. The
    // identity has trace 3, s = 2 and w = 1.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        const float k = 0.5f / s;
        q.x = (m.m[2][1] - m.m[1][2]) * k;
        q.y = (m.m[0][2] - m.m[2][0]) * k;
        q.z = (m.m[1][0] - m.m[0][1]) * k;
        return;
    }
    // Otherwise w may be near 0, so start from the largest diagonal element to keep s away from 0.
    // A half turn about x has the diagonal (1, -1, -1): i = 0, s = 2, x = 1, w = 0.
    int i = 0;
    if (m.m[0][0] < m.m[1][1]) i = 1;
    if (m.m[i][i] < m.m[2][2]) i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float* v[3] = {&q.x, &q.y, &q.z};
    const float s = std::sqrt(m.m[i][i] - (m.m[k][k] + m.m[j][j]) + 1.0f);
    *v[i] = s * 0.5f;
    const float t = 0.5f / s;
    q.w = (m.m[k][j] - m.m[j][k]) * t;
    *v[j] = (m.m[i][j] + m.m[j][i]) * t;
    *v[k] = (m.m[i][k] + m.m[k][i]) * t;
}

void quaternionToMatrix(const Quat& q, Mat4& m) {
    const float s = 2.0f / (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // This overwrites the whole matrix, so a position must be written after the call.
    m = Mat4{};
    m.m[0][0] = 1.0f - s * (q.y * q.y + q.z * q.z);
    m.m[0][1] = s * (q.x * q.y - q.w * q.z);
    m.m[0][2] = s * (q.x * q.z + q.w * q.y);
    m.m[1][0] = s * (q.x * q.y + q.w * q.z);
    m.m[1][1] = 1.0f - s * (q.x * q.x + q.z * q.z);
    m.m[1][2] = s * (q.y * q.z - q.w * q.x);
    m.m[2][0] = s * (q.x * q.z - q.w * q.y);
    m.m[2][1] = s * (q.y * q.z + q.w * q.x);
    m.m[2][2] = 1.0f - s * (q.x * q.x + q.y * q.y);
    m.m[3][3] = 1.0f;
}

void slerpQuaternion(Quat& out, const Quat& a, const Quat& b, float t) {
    float d = dotProduct3(a, b) + a.w * b.w;
    // q and -q are the same rotation; a negative dot product means that b's negative lies nearer
    // to a.
    const float sign = d < 0.0f ? -1.0f : 1.0f;
    d *= sign;
    float w0 = 1.0f - t;
    float w1 = t;
    // For nearly equal rotations sinTheta goes to 0, so the linear weights stay in place of the
    // division.
    if (1.0f - d > 0.000001f) {
        const float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
        const float sinTheta = std::sin(std::clamp(theta, -1000.0f, 1000.0f));
        w0 = std::sin(std::clamp((1.0f - t) * theta, -1000.0f, 1000.0f)) / sinTheta;
        w1 = std::sin(std::clamp(t * theta, -1000.0f, 1000.0f)) / sinTheta;
    }
    w1 *= sign;
    out = Quat(w0 * a.x + w1 * b.x, w0 * a.y + w1 * b.y, w0 * a.z + w1 * b.z, w0 * a.w + w1 * b.w);
}

Vec3 lerpPosition(const Vec3& a, const Vec3& b, float f) {
    return Vec3(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f);
}

Vec3 hermitePosition(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float f) {
    const float f2 = f * f;
    const float f3 = f2 * f;
    // At f = 0 only h1 is 1 and the curve is at p1; at f = 1 only h2 is 1 and it is at p2. At 0.5
    // the weights are 0.5, 0.5, 0.125 and -0.125.
    const float h1 = 2 * f3 - 3 * f2 + 1;
    const float h2 = 3 * f2 - 2 * f3;
    const float h3 = f3 - 2 * f2 + f;
    const float h4 = f3 - f2;
    const auto curve = [&](float Vec3::* c) {
        return h1 * p1.*c + h2 * p2.*c + h3 * (p1.*c - p0.*c) + h4 * (p3.*c - p2.*c);
    };
    return Vec3(curve(&Vec3::x), curve(&Vec3::y), curve(&Vec3::z));
}

}  // namespace kesk::orn2::world
