#include "Engine/Animation/InverseKinematics.h"

#include <algorithm>
#include <cmath>

namespace kesk::orn2::animationTools {

namespace {

constexpr double c_pi = 3.14159265358979323846;
constexpr double c_axisEpsilon = 1e-10;
// The single-precision 1e-5 the rotation between two vectors is measured against.
constexpr double c_rotationEpsilon = 9.999999747378752e-6;
constexpr double c_parallelTolerance = 1e-10;
constexpr double c_oppositeCosine = 1e-5;

struct D3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

D3 operator+(const D3& a, const D3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(const D3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dotD(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 crossD(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double lengthD(const D3& a) { return std::sqrt(dotD(a, a)); }

D3 homogenised(const IKPoint& p) {
    if (p.w == 1.0) return {p.x, p.y, p.z};
    return {p.x / p.w, p.y / p.w, p.z / p.w};
}

D3 difference(const IKPoint& to, const IKPoint& from) { return homogenised(to) - homogenised(from); }

void normalise(D3& v) {
    const double s = dotD(v, v);
    if (s <= 1e-20 || std::fabs(s - 1.0) <= 2e-10) return;
    v = v * (1.0 / std::sqrt(s));
}

// Opposite directions count as parallel; a zero vector is parallel to nothing.
bool parallel(D3 a, D3 b, double tolerance) {
    normalise(a);
    normalise(b);
    return std::fabs(std::fabs(dotD(a, b)) - 1.0) <= tolerance;
}

IKQuaternion axisAngle(const D3& axis, double angle) {
    const double n2 = dotD(axis, axis);
    if (n2 <= c_axisEpsilon) return {};
    D3 v = axis * std::sin(angle * 0.5);
    if (std::fabs(n2 - 1.0) > c_axisEpsilon) v = v * (1.0 / std::sqrt(n2));
    return {v.x, v.y, v.z, std::cos(angle * 0.5)};
}

// p ⊗ q: applies q first.
IKQuaternion product(const IKQuaternion& p, const IKQuaternion& q) {
    return {p.w * q.x + q.w * p.x + p.y * q.z - p.z * q.y, p.w * q.y + q.w * p.y + p.z * q.x - p.x * q.z,
            p.w * q.z + q.w * p.z + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

D3 turned(const IKQuaternion& q, const D3& v) {
    const IKQuaternion r = product(product(q, {v.x, v.y, v.z, 0.0}), {-q.x, -q.y, -q.z, q.w});
    return {r.x, r.y, r.z};
}

IKQuaternion rotationBetween(const D3& a, const D3& b) {
    const double lengths = lengthD(a) * lengthD(b);
    if (lengths <= c_rotationEpsilon) return {};
    const double c = std::clamp(dotD(a, b) / lengths, -1.0, 1.0);
    D3 axis = crossD(a, b);
    if (c < 0.0 && lengthD(axis) < c_rotationEpsilon) {
        // Opposite directions: any axis at right angles to a will do; take one from a's largest components.
        const double components[3] = {a.x, a.y, a.z};
        int i = 0;
        for (int k = 1; k < 3; ++k) {
            if (std::fabs(components[k]) >= std::fabs(components[i])) i = k;
        }
        const int j = (i + 1) % 3;
        double perpendicular[3] = {0.0, 0.0, 0.0};
        perpendicular[i] = -components[j];
        perpendicular[j] = components[i];
        axis = {perpendicular[0], perpendicular[1], perpendicular[2]};
    }
    return axisAngle(axis, std::acos(c));
}

// The part of v at right angles to the unit-free direction d, whose squared length is dd.
D3 across(const D3& v, const D3& d, double dd) { return v - d * (dotD(v, d) / dd); }

}  // namespace

void solveTwoBoneIKd(const IKPoint& a, const IKPoint& b, const IKPoint& c, const IKPoint& t, const IKPoint& p,
                     double roll, IKQuaternion& q1, IKQuaternion& qe) {
    const D3 u = difference(b, a);
    const D3 l = difference(c, b);
    const D3 d = difference(t, a);
    const D3 h = difference(c, a);
    const D3 pole = homogenised(p);

    // With the chain folded onto its upper joint there is no line from a to c: all of u stands across it.
    const double hh = dotD(h, h);
    const D3 e = hh > 0.0 ? across(u, h, hh) : u;

    // A bone of no length has no bend to change (and nothing to divide by).
    const double lu = lengthD(u);
    const double ll = lengthD(l);
    qe = {};
    if (lu > 0.0 && ll > 0.0) {
        const double unitDot = dotD(u, l) / (lu * ll);
        const double a0 = unitDot >= 1.0 ? 0.0 : unitDot <= -1.0 ? c_pi : std::acos(unitDot);
        const D3 n = crossD(u, l);
        const double cosine = std::clamp((dotD(d, d) - lu * lu - ll * ll) / (2.0 * lu * ll), -1.0, 1.0);
        qe = axisAngle(n, std::acos(cosine) - a0);
    }

    const D3 reach = u + turned(qe, l);
    const IKQuaternion qs = rotationBetween(reach, d);
    D3 swungUpper = turned(qs, u);
    if (parallel(swungUpper, d, c_parallelTolerance)) swungUpper = turned(qs, e);

    IKQuaternion qt;
    const double dd = dotD(d, d);
    if (!parallel(pole, d, c_parallelTolerance) && dd != 0.0) {
        const D3 w1 = across(swungUpper, d, dd);
        const D3 w2 = across(pole, d, dd);
        // A zero w1 or w2 gives no cosine, which never counts as opposite.
        const double lengths = lengthD(w2) * lengthD(w1);
        const bool opposite = lengths > 0.0 && std::fabs(dotD(w1, w2) / lengths + 1.0) < c_oppositeCosine;
        qt = opposite ? axisAngle(d, c_pi) : rotationBetween(w1, w2);
    }
    const IKQuaternion qr = axisAngle(d, roll);
    q1 = product(product(qr, qt), qs);
}

Mat4 solveTwoBoneIK(const Vec3& pole, const Vec3& upper, const Vec3& middle, const Vec3& end, const Vec3& target) {
    const auto point = [](const Vec3& v) { return IKPoint{v.x, v.y, v.z, 1.0}; };
    IKQuaternion q;
    IKQuaternion bend;
    solveTwoBoneIKd(point(upper), point(middle), point(end), point(target), point(pole), 0.0, q, bend);

    const double s = 2.0 / (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const double m[3][3] = {
        {1.0 - s * (q.y * q.y + q.z * q.z), s * (q.x * q.y + q.z * q.w), s * (q.x * q.z - q.y * q.w)},
        {s * (q.x * q.y - q.z * q.w), 1.0 - s * (q.x * q.x + q.z * q.z), s * (q.y * q.z + q.x * q.w)},
        {s * (q.x * q.z + q.y * q.w), s * (q.y * q.z - q.x * q.w), 1.0 - s * (q.x * q.x + q.y * q.y)},
    };
    Mat4 result = Mat4::identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) result.m[i][j] = static_cast<float>(m[i][j]);
    }
    return result;
}

}  // namespace kesk::orn2::animationTools
