#pragma once
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2 {

// A plane a x + b y + c z + d; a point is on the inner side when the value is not positive.
struct Plane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    float distance(const Vec3& p) const { return a * p.x + b * p.y + c * p.z + d; }
};

// A view volume: six planes and eight corners in the camera's own frame (looking along +z, y up) and the same in
// the world after the camera's transform. Plane normals point outwards and have unit length.
struct Frustum {
    enum SphereResult { outside = 0, partlyInside = 1, fullyInside = 2 };

    Plane m_localPlanes[6];
    Plane m_worldPlanes[6];
    float m_fov = 0.0f;
    float m_nearPlane = 0.0f;
    float m_farPlane = 0.0f;
    Mat4 m_transform = Mat4::identity();
    Vec3 m_localCorners[8];
    Vec3 m_worldCorners[8];

    // fov is the horizontal angle in radians; aspect is height over width. Half the angle is held to -1000 to
    // 1000 before its tangent is taken.
    void setPerspective(float fov, float aspect, float nearPlane, float farPlane);
    // A box: half the width across x, half the height across y, from near to far along +z (near may be negative,
    // reaching behind the frame's origin).
    void setOrthographic(float width, float height, float nearPlane, float farPlane);
    // Places the volume: the world planes and corners follow the transform.
    void setTransform(const Mat4& transform);
    // The world corners again from the local ones and the transform: near rectangle, then far, each with y then x
    // rising.
    void computeCorners();
    Vec3 eyePosition() const { return m_transform.row(3); }

    // Outside when the centre lies farther than r beyond any plane; fully inside when the whole sphere is on the
    // inner side of every plane.
    SphereResult testSphere(const Vec3& centre, float radius) const;
    bool acceptsSphere(const Vec3& centre, float radius) const { return testSphere(centre, radius) != outside; }
    // The sphere meets the volume; one touching a plane counts. The AI's sight asks it in this form.
    static bool intersectsSphere(const Frustum& frustum, const Vec3& centre, float radius) {
        return frustum.acceptsSphere(centre, radius);
    }
};

}  // namespace kesk::orn2
