/*
 * Builds the six outward planes and eight corners of a perspective or box-shaped volume, carries
 * them into the world, and tests spheres against them. Both shape setters write the local planes
 * and corners first, then call setTransform with the stored matrix, so the world copies never lag
 * behind the shape. setTransform in turn calls computeCorners. testSphere reads only the world
 * planes.
 */
#include "Engine/Rend/Frustum.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kesk::orn2 {

namespace {

// Scales normal and d together, so distance() gives true lengths. A zero normal is returned
// unscaled rather than divided by zero.
Plane unitPlane(float a, float b, float c, float d) {
    const float length = std::sqrt(a * a + b * b + c * c);
    if (length <= 0.0f) return Plane{a, b, c, d};
    return Plane{a / length, b / length, c / length, d / length};
}

}  // namespace

void Frustum::setPerspective(float fov, float aspect, float nearPlane, float farPlane) {
    m_fov = fov;
    m_nearPlane = nearPlane;
    m_farPlane = farPlane;
    const float tx = std::tan(std::clamp(0.5f * fov, -1000.0f, 1000.0f));
    const float ty = tx * aspect;
    // Near and far give -z + near and z - far, both positive outside. The sides pass through the
    // eye, hence d = 0: at depth z, x = tx * z lies exactly on plane 3.
    m_localPlanes[0] = unitPlane(0.0f, 0.0f, -1.0f, nearPlane);
    m_localPlanes[1] = unitPlane(0.0f, 0.0f, 1.0f, -farPlane);
    m_localPlanes[2] = unitPlane(-1.0f, 0.0f, -tx, 0.0f);
    m_localPlanes[3] = unitPlane(1.0f, 0.0f, -tx, 0.0f);
    m_localPlanes[4] = unitPlane(0.0f, -1.0f, -ty, 0.0f);
    m_localPlanes[5] = unitPlane(0.0f, 1.0f, -ty, 0.0f);
    int i = 0;
    // With fov 1.0471976 and aspect 0.75, tx is about 0.577 and ty 0.433, so a far plane at 1000
    // has corners at x ±577 and y ±433.
    for (float z : {nearPlane, farPlane})
        for (float sy : {-1.0f, 1.0f})
            for (float sx : {-1.0f, 1.0f}) m_localCorners[i++] = Vec3(sx * tx * z, sy * ty * z, z);
    setTransform(m_transform);
}

void Frustum::setOrthographic(float width, float height, float nearPlane, float farPlane) {
    m_fov = 0.0f;
    m_nearPlane = nearPlane;
    m_farPlane = farPlane;
    const float hx = 0.5f * width;
    const float hy = 0.5f * height;
    m_localPlanes[0] = Plane{0.0f, 0.0f, -1.0f, nearPlane};
    m_localPlanes[1] = Plane{0.0f, 0.0f, 1.0f, -farPlane};
    m_localPlanes[2] = Plane{-1.0f, 0.0f, 0.0f, -hx};
    m_localPlanes[3] = Plane{1.0f, 0.0f, 0.0f, -hx};
    m_localPlanes[4] = Plane{0.0f, -1.0f, 0.0f, -hy};
    m_localPlanes[5] = Plane{0.0f, 1.0f, 0.0f, -hy};
    int i = 0;
    for (float z : {nearPlane, farPlane})
        for (float sy : {-1.0f, 1.0f})
            for (float sx : {-1.0f, 1.0f}) m_localCorners[i++] = Vec3(sx * hx, sy * hy, z);
    setTransform(m_transform);
}

void Frustum::computeCorners() {
    const Vec3 r0 = m_transform.row(0);
    const Vec3 r1 = m_transform.row(1);
    const Vec3 r2 = m_transform.row(2);
    const Vec3 t = m_transform.row(3);
    for (int i = 0; i < 8; ++i) {
        const Vec3& c = m_localCorners[i];
        m_worldCorners[i] = Vec3(c.x * r0.x + c.y * r1.x + c.z * r2.x + t.x, c.x * r0.y + c.y * r1.y + c.z * r2.y + t.y,
                                 c.x * r0.z + c.y * r1.z + c.z * r2.z + t.z);
    }
}

// Normals go through the axis rows without being rescaled, so the matrix must be a rotation and a
// translation for them to stay unit length.
void Frustum::setTransform(const Mat4& transform) {
    m_transform = transform;
    const Vec3 r0 = transform.row(0);
    const Vec3 r1 = transform.row(1);
    const Vec3 r2 = transform.row(2);
    const Vec3 t = transform.row(3);
    auto toWorld = [&](float x, float y, float z) {
        return Vec3(x * r0.x + y * r1.x + z * r2.x, x * r0.y + y * r1.y + z * r2.y, x * r0.z + y * r1.z + z * r2.z);
    };
    for (int i = 0; i < 6; ++i) {
        const Plane& local = m_localPlanes[i];
        const Vec3 n = toWorld(local.a, local.b, local.c);
        // Keeps distances unchanged by the move: a near plane at 1 moved by z = 10 gets d = 1 + 10
        // = 11, which is zero at z = 11.
        m_worldPlanes[i] = Plane{n.x, n.y, n.z, local.d - dot(n, t)};
    }
    computeCorners();
}

Frustum::SphereResult Frustum::testSphere(const Vec3& centre, float radius) const {
    bool fully = true;
    for (const Plane& plane : m_worldPlanes) {
        const float e = plane.distance(centre);
        if (e > radius) return outside;
        // Written negated so that a NaN distance ends as partlyInside, never as fullyInside.
        if (!(e + radius < 0.0f)) fully = false;
    }
    return fully ? fullyInside : partlyInside;
}

}  // namespace kesk::orn2
