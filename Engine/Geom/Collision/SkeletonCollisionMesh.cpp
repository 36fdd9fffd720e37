/*
 * Answers collisions for an animated body by testing a movement against the bones of its skeleton,
 * and keeps a simple body shape that follows its position. The two are separate: setPosition
 * shifts the shape's vertices from the template's copy, while collide reads only the skeleton and
 * the transform it is given. A hit also records the bone and movement that getLastHit returns.
 * Meshes come from the template's createGeometry and live in a shared pool, which has to be
 * created before them and released after them.
 */
#include "Engine/Geom/Collision/SkeletonCollisionMesh.h"

#include <algorithm>
#include <cmath>

#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/PoolAllocation.h"

namespace kesk::orn2::geom {

// Null outside the span between creation and release. operator delete hands elements back through
// this pointer, so the meshes must be gone before the pool is.
IMemoryPool* skeletonCollisionMeshPool = nullptr;

namespace {

constexpr uint32_t c_meshElementSize = sizeof(SkeletonCollisionMesh);
// Squared, so position changes shorter than about 0.316 are ignored.
constexpr float c_minMoveSquared = 0.1f;
// Reported for each hit in place of a measured depth, since the bone test yields no depth along
// the movement.
constexpr float c_hitDepth = -0.1f;
constexpr float c_parallelLimit = 1e-5f;

// A point at the feet, a square at leg height, an octagon at the waist and a diamond at the shoulders.
constexpr Vec3 c_bodyShape[c_bodyShapeVertexCount] = {
    {0.0f, -1.0f, 0.0f},
    {-0.2f, -0.6f, -0.2f}, {-0.2f, -0.6f, 0.2f}, {0.2f, -0.6f, 0.2f}, {0.2f, -0.6f, -0.2f},
    {-0.2f, 0.0f, -0.4f}, {-0.4f, 0.0f, -0.2f}, {-0.4f, 0.0f, 0.2f}, {-0.2f, 0.0f, 0.4f},
    {0.2f, 0.0f, 0.4f}, {0.4f, 0.0f, 0.2f}, {0.4f, 0.0f, -0.2f}, {0.2f, 0.0f, -0.4f},
    {0.0f, 0.8f, -0.4f}, {0.0f, 0.8f, 0.4f}, {0.4f, 0.8f, 0.0f}, {-0.4f, 0.8f, 0.0f},
};

float clampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// From p to the segment a → b.
float pointSegmentDistanceSquared(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = sub(b, a);
    const float ll = dot(ab, ab);
    // A segment of no length would divide by zero; t = 0 then measures to a.
    const float t = ll > 0.0f ? clampUnit(dot(sub(p, a), ab) / ll) : 0.0f;
    return distanceSquared(p, add(a, scale(ab, t)));
}

}  // namespace

void createSkeletonCollisionMeshPool() {
    // A second call keeps the existing pool, so elements already handed out stay valid.
    if (!skeletonCollisionMeshPool)
        skeletonCollisionMeshPool =
            createMemoryPool(c_meshElementSize, c_meshElementSize * c_skeletonCollisionMeshesPerBlock, 0, 0);
}

void releaseSkeletonCollisionMeshPool() {
    if (skeletonCollisionMeshPool) skeletonCollisionMeshPool->release();
    skeletonCollisionMeshPool = nullptr;
}

// Finds the nearest points as fractions s and t along the two segments: s from the endless lines,
// clamped, then t from s; if t has to be clamped, s is solved again for that end. For (0,0,0) →
// (2,0,0) and (3,1,0) → (3,3,0), s = 1.5 becomes 1, t = -0.5 becomes 0, s stays 1, and the result
// is 2.
float segmentDistanceSquared(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
    const Vec3 d0 = sub(p1, p0);
    const Vec3 d1 = sub(q1, q0);
    const float a = dot(d0, d0);
    const float e = dot(d1, d1);
    const float b = dot(d0, d1);
    const float denominator = a * e - b * b;
    // A segment of no length makes the denominator 0 and goes this way too, so the divisions by a
    // and e further down never meet a zero.
    if (std::fabs(denominator) < c_parallelLimit) {
        // Parallel (or a point): the closest pair has an end of one segment in it.
        const float fromP = std::min(pointSegmentDistanceSquared(p0, q0, q1), pointSegmentDistanceSquared(p1, q0, q1));
        const float fromQ = std::min(pointSegmentDistanceSquared(q0, p0, p1), pointSegmentDistanceSquared(q1, p0, p1));
        return std::fabs(std::min(fromP, fromQ));
    }
    const Vec3 r = sub(p0, q0);
    const float c = dot(d0, r);
    const float f = dot(d1, r);
    float s = clampUnit((b * f - c * e) / denominator);
    float t = (b * s + f) / e;
    if (t < 0.0f) {
        t = 0.0f;
        s = clampUnit(-c / a);
    } else if (t > 1.0f) {
        t = 1.0f;
        s = clampUnit((b - c) / a);
    }
    return std::fabs(distanceSquared(add(p0, scale(d0, s)), add(q0, scale(d1, t))));
}

// ---- template ----

SkeletonCollisionMeshTemplate::SkeletonCollisionMeshTemplate() {
    for (uint32_t i = 0; i < c_bodyShapeVertexCount; ++i) {
        const Vec3& p = c_bodyShape[i];
        m_vertices[i] = {p.x, p.y, p.z, c_bodyShapeMaterial};
    }
    // Starts from a real corner, so the box holds nothing but the shape.
    m_bounds.min = m_bounds.max = c_bodyShape[0];
    float radius = 0.0f;
    for (const Vec3& p : c_bodyShape) {
        m_bounds.addPoint(p);
        radius = std::max(radius, length(p));
    }
    // The foot point (0,-1,0) is the farthest from the origin, which makes this 1; the shoulder
    // corners reach about 0.894.
    m_radius = radius;
}

IBase* SkeletonCollisionMeshTemplate::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IPersist || interfaceId == IID_IGeometryTemplate)
        return interfaceOf<IGeometryTemplate>(this);
    return nullptr;
}

IGeometry* SkeletonCollisionMeshTemplate::createGeometry() {
    // The class's operator new is noexcept, so when it returns null the constructor is skipped and
    // the expression is null; the test below depends on that.
    auto* mesh = new SkeletonCollisionMesh(this);
    return mesh ? static_cast<ISkeletonCollisionMesh*>(mesh) : nullptr;
}

// ---- mesh ----

SkeletonCollisionMesh::SkeletonCollisionMesh(SkeletonCollisionMeshTemplate* t)
    : m_template(RefPtr<SkeletonCollisionMeshTemplate>::share(t)) {
    // Each mesh shifts its own copy; the template's vertices stay unmoved as the base for
    // setPosition.
    std::copy_n(t->getVertices(), c_bodyShapeVertexCount, m_vertices.begin());
}

void* SkeletonCollisionMesh::operator new(size_t size) noexcept {
    return allocateFromPool(skeletonCollisionMeshPool, c_meshElementSize, size);
}

void SkeletonCollisionMesh::operator delete(void* element) { freeToPool(skeletonCollisionMeshPool, element); }

IBase* SkeletonCollisionMesh::queryInterface(uint32_t interfaceId) {
    switch (interfaceId) {
        case IID_IBase:
        case IID_IRenderable:
        case IID_IGeometry:
        case IID_ISkeletonCollisionMesh:
            return interfaceOf<ISkeletonCollisionMesh>(this);
        case IID_IVectorCollider:
            return interfaceOf<IVectorCollider>(this);
        case IID_ICollisionMesh:
            return interfaceOf<ICollisionMesh>(this);
        default:
            return nullptr;
    }
}

// The vector is the movement of the last hit as the caller passed it, not a contact point. The
// pointer leads into the mesh, so the next hit overwrites what it shows.
const Vec3* SkeletonCollisionMesh::getLastHit(int32_t& bone) {
    bone = m_lastHitBone;
    return &m_lastHitVector;
}

void SkeletonCollisionMesh::setPosition(const Vec3& position) {
    // Measured from the last accepted position, so small steps add up: after a step of 0.2 (0.04
    // squared) nothing moves, after a second in the same direction (0.16) the shape catches up.
    if (distanceSquared(position, m_position) < c_minMoveSquared) return;
    m_position = position;
    const CollisionVertex* shape = m_template->getVertices();
    for (uint32_t i = 0; i < c_bodyShapeVertexCount; ++i) {
        // Added to the template's corner and not to the current one, so rounding does not build up
        // over many moves.
        m_vertices[i].x = shape[i].x + position.x;
        m_vertices[i].y = shape[i].y + position.y;
        m_vertices[i].z = shape[i].z + position.z;
    }
}

// Outputs and the last hit are written only when a bone is hit; a mesh without a skeleton is never
// hit. The incoming material is not read, only replaced by the bone's collision id.
bool SkeletonCollisionMesh::collide(bool, const Mat4& transform, const Vec3& start, const Vec3& movement,
                                    Vec3& outNormal, Vec3& outContact, float&, float& outDepth,
                                    float& outTravelDepth, uint32_t* ioMaterial) {
    if (!m_skeleton) return false;
    Mat4 inverse;
    // This inverse is right only for a transform without scale. The segment is brought to the
    // bones because that takes one conversion instead of one for each bone.
    inverse.invertOrthonormal(transform);
    const Vec3 localStart = rotateVector(sub(start, transform.row(3)), inverse);
    const Vec3 localEnd = add(localStart, rotateVector(movement, inverse));

    const animationTools::SkeletonBone* bones = m_skeleton->getBones();
    const animationTools::SkeletonBone* hit = nullptr;
    int32_t hitIndex = -1;
    for (const int32_t index : m_skeleton->getCollisionBones()) {
        const animationTools::SkeletonBone& bone = bones[index];
        const Vec3 joint = bone.world.row(3);
        // Each bone in the collision list must have a parent, since the tested segment runs from
        // the parent's joint to its own.
        const Vec3 parentJoint = bone.parent->world.row(3);
        Vec3 from = parentJoint;
        Vec3 to = joint;
        if (bone.collisionExtent != 0.0f) {
            // Slides the whole segment along the bone without changing its length: joints at
            // (0,0,0) and (0,1,0) with an extent of 0.5 give (0,0.5,0) to (0,1.5,0).
            const Vec3 shift = scale(sub(joint, parentJoint), bone.collisionExtent);
            from = add(from, shift);
            to = add(to, shift);
        }
        // A distance that is no number is no hit.
        if (segmentDistanceSquared(from, to, localStart, localEnd) < bone.collisionRadius) {
            hit = &bone;
            hitIndex = index;
            // The first bone in list order wins, even if the movement would reach another one
            // sooner.
            break;
        }
    }
    if (!hit) return false;

    // The contact is the bone's own joint carried into world space, not the point where the
    // movement meets the bone.
    outContact = transformPoint(hit->world.row(3), transform);
    outNormal = hit->world.row(0);
    if (ioMaterial) *ioMaterial = static_cast<uint32_t>(hit->collisionId);
    outDepth = c_hitDepth;
    outTravelDepth = c_hitDepth;
    m_lastHitVector = movement;
    m_lastHitBone = hitIndex;
    return true;
}

}  // namespace kesk::orn2::geom
