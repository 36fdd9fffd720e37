/*
 * Geometric tests on segments, rays, triangles, spheres and capsules, which share no state and
 * answer through reference parameters. Positions along a segment are fractions of its length, 0 at
 * the start and 1 at the end. The segment-triangle test finds where the plane is crossed, then
 * checks the edges in two coordinates chosen from the normal. The capsule test rests on the
 * segment-segment distance, which falls back on point-segment distances when it finds no crossing
 * to solve for.
 */
#include "Engine/Geom/Collision/CollisionPrimitives.h"

#include <cmath>

#include "Engine/Geom/Math/Polynomial.h"

namespace kesk::orn2::geom {

namespace {

Vec3 along(const Vec3& from, const Vec3& d, float t) {
    return Vec3(from.x + d.x * t, from.y + d.y * t, from.z + d.z * t);
}

float component(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

template <int Axis>
float& at(Vec3& v) {
    if constexpr (Axis == 0) return v.x;
    else if constexpr (Axis == 1) return v.y;
    else return v.z;
}
template <int Axis>
float at(const Vec3& v) {
    if constexpr (Axis == 0) return v.x;
    else if constexpr (Axis == 1) return v.y;
    else return v.z;
}

// The edge function of p against the edge from `from` to `to`, in the coordinates I and J.
template <int I, int J>
float edgeValue(const Vec3& from, const Vec3& to, const Vec3& p) {
    return (at<J>(to) - at<J>(from)) * (at<I>(p) - at<I>(from)) -
           (at<I>(to) - at<I>(from)) * (at<J>(p) - at<J>(from));
}

// Steps 7 to 10 in the projection that keeps I and J and drops K: the point of the plane at t, and whether it lies
// inside the edges.
template <int I, int J, int K>
bool projectedHit(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& start, const Vec3& d, float t,
                  Vec3& hit) {
    // Two coordinates of `hit` are written before the edge tests, so a miss still changes them;
    // the third is filled in only for a hit.
    at<I>(hit) = at<I>(start) + t * at<I>(d);
    at<J>(hit) = at<J>(start) + t * at<J>(d);
    // The edges run a to b, b to c, c to a. Winding and projection can flip all three signs
    // together, so the test asks only that they agree, not that they be positive.
    const float e1 = edgeValue<I, J>(a, b, hit);
    const float e2 = edgeValue<I, J>(b, c, hit);
    const float e3 = edgeValue<I, J>(c, a, hit);
    // Zero agrees with either sign, so points on an edge or a vertex are inside.
    if (e1 < 0.0f) {
        if (e2 > 0.0f || e3 > 0.0f) return false;
    } else if (e1 > 0.0f) {
        if (e2 < 0.0f || e3 < 0.0f) return false;
    } else if ((e2 < 0.0f && e3 > 0.0f) || (e2 > 0.0f && e3 < 0.0f)) {
        return false;
    }
    at<K>(hit) = at<K>(start) + t * at<K>(d);
    return true;
}

}  // namespace

bool segmentTriangleIntersect(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n, const Vec3& start,
                              const Vec3& end, Vec3& hit, float& endPlane, float& travelDepth, bool ignoreFacing) {
    const Vec3 d = sub(end, start);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return false;
    const float endDistance = dot(sub(end, a), n);
    // The start must be strictly in front of the plane, while the end may lie on it: a segment
    // ending on the plane can hit, one starting there cannot.
    if (endDistance > 0.0f) return false;
    const float startDistance = dot(sub(start, a), n);
    if (startDistance <= 0.0f) return false;
    const float approach = dot(n, d);
    if (!ignoreFacing && approach >= 0.0f) return false;
    // The two distance tests put t above 0 and, rounding aside, at most 1. With a unit normal, a
    // start 3 in front and an end 1 behind give 3 / 4 = 0.75.
    const float t = startDistance / -approach;

    // Dropping the normal's largest direction keeps the projected triangle from collapsing; the thresholds
    // favour the ground plane, which most faces are near.
    bool inside;
    // For a unit normal the dropped component is at least 0.3 in size, though not always the
    // largest: (0.8, 0, 0.6) drops z.
    if (std::fabs(n.y) >= 0.7f) inside = projectedHit<0, 2, 1>(a, b, c, start, d, t, hit);
    else if (std::fabs(n.z) <= 0.3f) inside = projectedHit<1, 2, 0>(a, b, c, start, d, t, hit);
    else inside = projectedHit<0, 1, 2>(a, b, c, start, d, t, hit);
    if (!inside) return false;

    endPlane = endDistance;
    // Zero or negative: the length of the segment past the hit, negated. With t = 0.75 and a
    // length of 4 it is -1.
    travelDepth = (t - 1.0f) * std::sqrt(dot(d, d));
    return true;
}

bool segmentTriangleIntersectAnyFacing(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& n,
                                       const Vec3& start, const Vec3& end, Vec3& hit, float& endPlane,
                                       float& travelDepth) {
    // This skips only the test of direction against the normal; the start must still be in front
    // of the plane and the end on or behind it.
    return segmentTriangleIntersect(a, b, c, n, start, end, hit, endPlane, travelDepth, true);
}

// Solves origin + t * direction = a + u * (b - a) + v * (c - a), accepting either side of the
// triangle. t is not limited, so it may be negative or exceed 1, and the outputs change only on a
// hit. For a = (0,0,0), b = (1,0,0), c = (0,1,0), a ray from (0.25, 0.5, 2) along (0,0,-1) gives t
// = 2, u = 0.25, v = 0.5.
bool rayTriangleIntersect(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3 ray[2], float& t, float& u,
                          float& v) {
    const Vec3& origin = ray[0];
    const Vec3& direction = ray[1];
    const Vec3 e1 = sub(b, a);
    const Vec3 e2 = sub(c, a);
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    if (det > -1e-5f && det < 1e-5f) return false;
    const float inv = 1.0f / det;
    const Vec3 s = sub(origin, a);
    const float uu = dot(s, p) * inv;
    if (uu < 0.0f || uu > 1.0f) return false;
    const Vec3 q = cross(s, e1);
    const float vv = dot(direction, q) * inv;
    if (vv < 0.0f || uu + vv > 1.0f) return false;
    t = dot(e2, q) * inv;
    u = uu;
    v = vv;
    return true;
}

void segmentSphereIntersect(const Vec3& centre, float radius, const Vec3& start, const Vec3& end,
                            std::vector<float>& out) {
    const Vec3 offset = sub(start, centre);
    const Vec3 d = sub(end, start);
    // Coefficients of |offset + t * d|^2 = radius^2, constant term first. Radius 1 at the origin
    // with a segment from x = -2 to 2 gives 3 - 16t + 16t^2, so t = 0.25 and 0.75.
    const Polynomial p{dot(offset, offset) - radius * radius, 2.0f * dot(offset, d), dot(d, d)};
    std::vector<float> roots;
    solvePolynomial(p, roots);
    // Appends to `out` without clearing it; a segment wholly inside the sphere adds nothing.
    for (float t : roots)
        if (t >= 0.0f && t <= 1.0f) out.push_back(t);
}

float pointSegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b, float& s) {
    const Vec3 ab = sub(b, a);
    // s is handed back unclamped, so the caller can tell whether p projects inside the segment;
    // only the distance uses the nearer end.
    s = dot(sub(p, a), ab) / dot(ab, ab);
    if (s <= 0.0f) return distance(p, a);
    if (s >= 1.0f) return distance(p, b);
    return distance(p, along(a, ab, s));
}

void segmentSegmentDistance(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, float& s, float& t,
                            float& distanceOut) {
    const Vec3 da = sub(a1, a0);
    const Vec3 db = sub(b1, b0);
    // Looks for two coordinates k and m in which the lines are not parallel, and solves for their
    // crossing there. dak must not be zero because ss is divided by it.
    for (int k = 0; k < 3; ++k) {
        const float dak = component(da, k);
        if (dak == 0.0f) continue;
        for (int step = 1; step <= 2; ++step) {
            const int m = (k + step) % 3;
            const float det = dak * component(db, m) - component(da, m) * component(db, k);
            if (det == 0.0f) continue;
            const float tt = ((component(a0, m) - component(b0, m)) * dak +
                              component(da, m) * (component(b0, k) - component(a0, k))) /
                             det;
            const float ss = (component(db, k) * tt + component(b0, k) - component(a0, k)) / dak;
            // Both parameters go out unclamped; the clamped copies serve the distance alone.
            s = ss;
            t = tt;
            const float sc = ss < 0.0f ? 0.0f : (ss > 1.0f ? 1.0f : ss);
            const float tc = tt < 0.0f ? 0.0f : (tt > 1.0f ? 1.0f : tt);
            distanceOut = distance(along(a0, da, sc), along(b0, db, tc));
            return;
        }
    }
    // Parallel: the first end point that projects inside the other segment, or lies on it, gives the distance.
    float parameters[4];
    const float distances[4] = {
        pointSegmentDistance(a0, b0, b1, parameters[0]), pointSegmentDistance(a1, b0, b1, parameters[1]),
        pointSegmentDistance(b0, a0, a1, parameters[2]), pointSegmentDistance(b1, a0, a1, parameters[3])};
    float smallest = distances[0];
    for (int i = 0; i < 4; ++i) {
        // Here s and t keep the caller's values. The order of the four candidates matters, since
        // the first that qualifies ends the search.
        if ((parameters[i] >= 0.0f && parameters[i] < 1.0f) || distances[i] == 0.0f) {
            distanceOut = distances[i];
            return;
        }
        if (distances[i] < smallest) smallest = distances[i];
    }
    // No end point projects inside the other segment: 0 to 1 and 3 to 5 on one line give distances
    // 3, 2, 2, 4, so the answer is 2.
    distanceOut = smallest;
}

bool capsulesOverlap(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, float radiusA, float radiusB,
                     float& s, float& t, float& distanceOut) {
    segmentSegmentDistance(a0, a1, b0, b1, s, t, distanceOut);
    // Capsules that just touch count as overlapping.
    return distanceOut <= radiusA + radiusB;
}

}  // namespace kesk::orn2::geom
