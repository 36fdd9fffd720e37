#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IGeometry.h"
#include "Engine/Geom/IVectorCollider.h"
#include "support/GeometryFake.h"

namespace testsupport {

// The geometry of an object whose collision shape is an axis-aligned box of half extents `half` around its
// origin. Its vertices are a list per level a test sets (the box's eight corners at first), and so are its faces
// (none at first); its collider tests a
// segment against the box's six faces, all of one material. It counts the collider queries it answers.
class BoxCollisionMesh : public GeometryFake<>,
                         public kesk::orn2::geom::ICollisionMesh,
                         public kesk::orn2::geom::IVectorCollider {
public:
    using Vec3 = kesk::orn2::Vec3;
    using Mat4 = kesk::orn2::Mat4;
    using CollisionVertex = kesk::orn2::geom::CollisionVertex;

    explicit BoxCollisionMesh(const Vec3& halfExtents) : half(halfExtents) { levels.push_back(corners(half)); }

    // The eight corners, bottom four first.
    static std::vector<CollisionVertex> corners(const Vec3& h, uint32_t vertexMaterial = 0) {
        std::vector<CollisionVertex> out;
        for (float y : {-h.y, h.y})
            for (float z : {-h.z, h.z})
                for (float x : {-h.x, h.x}) out.push_back({x, y, z, vertexMaterial});
        return out;
    }

    // The box's twelve triangles over the corners' order, two a side, all of the material.
    static std::vector<kesk::orn2::geom::CollisionFace> faces(uint16_t material = 0) {
        static constexpr uint16_t c_corners[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 5}, {0, 5, 4},
                                                      {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
        std::vector<kesk::orn2::geom::CollisionFace> out;
        for (const auto& c : c_corners) out.push_back({c[0], c[1], c[2], material});
        return out;
    }

    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        using namespace kesk::orn2;
        switch (iid) {
            case IID_IBase:
            case geom::IID_IGeometry: return interfaceOf<geom::IGeometry>(this);
            case geom::IID_ICollisionMesh: return hasMesh ? interfaceOf<geom::ICollisionMesh>(this) : nullptr;
            case geom::IID_IVectorCollider: return hasCollider ? interfaceOf<geom::IVectorCollider>(this) : nullptr;
            default: return nullptr;
        }
    }

    float getRadius() override { return std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z); }
    // Stored, as a real mesh's box is, and set again only once `half` has changed.
    const kesk::orn2::BoundingBox& getBoundingBox() override {
        if (!boxSet || half.x != boxHalf.x || half.y != boxHalf.y || half.z != boxHalf.z) {
            setBox(Vec3(-half.x, -half.y, -half.z), half);
            boxHalf = half;
            boxSet = true;
        }
        return box;
    }

    void setLod(uint32_t level) override {
        lodsSet.push_back(static_cast<int>(level));
        if (level < levels.size()) selected = static_cast<int>(level);
    }
    uint32_t getLod() override { return static_cast<uint32_t>(selected); }
    uint32_t getLodCount() override { return static_cast<uint32_t>(lodCount); }
    uint32_t getVertexCount() override { return static_cast<uint32_t>(levels[selected].size()); }
    const CollisionVertex* getVertices() override { return levels[selected].data(); }
    // No faces for a level the test gave none.
    uint32_t getFaceCount() override {
        return size_t(selected) < faceLevels.size() ? static_cast<uint32_t>(faceLevels[selected].size()) : 0;
    }
    const kesk::orn2::geom::CollisionFace* getFaces() override {
        return size_t(selected) < faceLevels.size() ? faceLevels[selected].data() : nullptr;
    }

    bool collide(bool, const Mat4& transform, const Vec3& start, const Vec3& movement, Vec3& outNormal,
                 Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                 uint32_t* ioMaterial) override {
        ++queries;
        if (ioMaterial && *ioMaterial == 0 && faceMaterial == 90) return false;
        const Vec3 origin = transform.row(3);
        const Vec3 rel(start.x - origin.x, start.y - origin.y, start.z - origin.z);
        float s[3], d[3];
        const float h[3] = {half.x, half.y, half.z};
        for (int i = 0; i < 3; ++i) {
            s[i] = kesk::orn2::dot(rel, transform.row(i));
            d[i] = kesk::orn2::dot(movement, transform.row(i));
        }
        float bestT = 2.0f, bestEnd = 0.0f;
        int bestAxis = -1;
        float bestSign = 1.0f;
        for (int axis = 0; axis < 3; ++axis) {
            for (float sign : {-1.0f, 1.0f}) {
                const float ds = sign * s[axis] - h[axis];
                const float de = sign * (s[axis] + d[axis]) - h[axis];
                if (ds < 0.0f || de > 0.0f || ds == de) continue;
                const float t = ds / (ds - de);
                bool inside = true;
                for (int other = 0; other < 3; ++other)
                    if (other != axis && std::fabs(s[other] + d[other] * t) > h[other] + 1e-5f) inside = false;
                if (inside && t < bestT) {
                    bestT = t;
                    bestEnd = de;
                    bestAxis = axis;
                    bestSign = sign;
                }
            }
        }
        if (bestAxis < 0) return false;
        const Vec3 axisRow = transform.row(bestAxis);
        outNormal = Vec3(axisRow.x * bestSign, axisRow.y * bestSign, axisRow.z * bestSign);
        outContact = Vec3(start.x + movement.x * bestT, start.y + movement.y * bestT, start.z + movement.z * bestT);
        outApproach = 0.0f;
        outDepth = bestEnd;
        const float length = std::sqrt(kesk::orn2::dot(movement, movement));
        outTravelDepth = -(1.0f - bestT) * length;
        if (ioMaterial) *ioMaterial = static_cast<uint32_t>(faceMaterial);
        return true;
    }

    Vec3 half;
    // The half extents the box was last set from.
    Vec3 boxHalf;
    bool boxSet = false;
    std::vector<std::vector<CollisionVertex>> levels;
    // The faces per level; none until a test sets them.
    std::vector<std::vector<kesk::orn2::geom::CollisionFace>> faceLevels;
    int lodCount = 0;
    int selected = 0;
    int faceMaterial = 0;
    bool hasMesh = true;
    bool hasCollider = true;
    std::vector<int> lodsSet;
    int queries = 0;
};

}  // namespace testsupport
