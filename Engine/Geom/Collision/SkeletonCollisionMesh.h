#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IGeometryTemplate.h"
#include "Engine/Geom/ISkeletonCollisionMesh.h"
#include "Engine/Geom/IVectorCollider.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_SkeletonCollisionMeshTemplate = 0x9EA71D5E;
inline constexpr const char* c_skeletonCollisionMeshTemplateClassName =
    "kesk.orn2.geom.GeometryTemplate.SkeletonCollisionMesh";
constexpr uint32_t c_skeletonCollisionMeshesPerBlock = 256;
constexpr uint32_t c_bodyShapeVertexCount = 17;
constexpr uint32_t c_bodyShapeMaterial = 41;

// The meshes live here; the geometry base module makes the pool at its init and releases it at its shutdown.
extern IMemoryPool* skeletonCollisionMeshPool;
// Makes the pool when it is missing; one that exists may hold live meshes and is kept.
void createSkeletonCollisionMeshPool();
void releaseSkeletonCollisionMeshPool();

// The exact squared distance between the closed segments p0 → p1 and q0 → q1.
float segmentDistanceSquared(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1);

// The template of soldiers' hit-test geometry ("GeometryTemplate.create SkeletonCollisionMesh <name>"). It has
// no properties of its own: the per-bone values live in the skeleton. It keeps the 17 points of the body shape
// (feet, legs, waist and shoulders), their bounds and their largest distance from the origin.
class SkeletonCollisionMeshTemplate : public IGeometryTemplate {
    VD_IMPLEMENT_REFCOUNT

public:
    SkeletonCollisionMeshTemplate();
    SkeletonCollisionMeshTemplate(const SkeletonCollisionMeshTemplate&) = delete;
    SkeletonCollisionMeshTemplate& operator=(const SkeletonCollisionMeshTemplate&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;
    uint32_t getClassId() override { return CID_SkeletonCollisionMeshTemplate; }
    void setName(const std::string& name) override { m_name = name; }
    const std::string& getName() const override { return m_name; }
    // A mesh from the pool with one reference for the caller; null without the pool.
    IGeometry* createGeometry() override;

    const BoundingBox& getBounds() const { return m_bounds; }
    float getRadius() const { return m_radius; }
    uint32_t getVertexCount() const { return c_bodyShapeVertexCount; }
    const CollisionVertex* getVertices() const { return m_vertices.data(); }

protected:
    ~SkeletonCollisionMeshTemplate() override = default;

private:
    std::string m_name;
    BoundingBox m_bounds;
    float m_radius = 1.0f;
    std::array<CollisionVertex, c_bodyShapeVertexCount> m_vertices{};
};

// A soldier's geometry. A shot is tested against the segment from each collision bone's parent joint to its own
// joint in the posed skeleton, in the skeleton's list order; the first bone it passes within the bone's size
// (a squared distance) is the hit. The body shape is the template's, moved to the owner's position, and is
// offered as vertices without faces. Nothing draws it; its box is the template's, not moved by the position.
class SkeletonCollisionMesh final : public ISkeletonCollisionMesh, public IVectorCollider, public ICollisionMesh {
    VD_IMPLEMENT_REFCOUNT

public:
    // Holds a reference to the template, which a script may delete while soldiers still use it.
    explicit SkeletonCollisionMesh(SkeletonCollisionMeshTemplate* t);
    SkeletonCollisionMesh(const SkeletonCollisionMesh&) = delete;
    SkeletonCollisionMesh& operator=(const SkeletonCollisionMesh&) = delete;

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* element);

    IBase* queryInterface(uint32_t interfaceId) override;

    void render(RenderView*, IBase*, world::IObject*) override {}
    uint32_t getRenderKind() override { return 1; }
    bool acceptsRenderPass(IRenderPass*) override { return true; }
    IGeometryTemplate* getTemplate() override { return m_template.get(); }
    const BoundingBox& getBoundingBox() override { return m_template->getBounds(); }
    float getRadius() override { return m_template->getRadius(); }
    // The soldier moves the body shape itself (setPosition).
    void setTransform(const Mat4*) override {}
    void setTransformLocked(bool) override {}
    void setShadowValue(float, float) override {}

    void setSkeleton(animationTools::Skeleton* skeleton) override { m_skeleton = skeleton; }
    const Vec3* getLastHit(int32_t& bone) override;
    void setPosition(const Vec3& position) override;

    // The joint of the hit bone placed by the transform is the contact; the normal is the bone's x axis in the
    // skeleton's frame, as the bone stores it. Both depths are -0.1 and the approach is not written.
    bool collide(bool ignoreFacing, const Mat4& transform, const Vec3& start, const Vec3& movement,
                 Vec3& outNormal, Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                 uint32_t* ioMaterial) override;

    void setLod(uint32_t) override {}
    uint32_t getLod() override { return 0; }
    uint32_t getLodCount() override { return 0; }
    uint32_t getVertexCount() override { return m_template->getVertexCount(); }
    const CollisionVertex* getVertices() override { return m_vertices.data(); }
    uint32_t getFaceCount() override { return 0; }
    const CollisionFace* getFaces() override { return nullptr; }

private:
    ~SkeletonCollisionMesh() override = default;

    RefPtr<SkeletonCollisionMeshTemplate> m_template;
    animationTools::Skeleton* m_skeleton = nullptr;
    Vec3 m_position;
    Vec3 m_lastHitVector;
    int32_t m_lastHitBone = -1;
    std::array<CollisionVertex, c_bodyShapeVertexCount> m_vertices{};
};

}  // namespace kesk::orn2::geom
