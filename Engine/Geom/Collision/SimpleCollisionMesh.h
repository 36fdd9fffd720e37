#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Geom/Collision/BspTree.h"
#include "Engine/Geom/ICollisionMesh.h"
#include "Engine/Geom/IStreamPersist.h"
#include "Engine/Geom/IVectorCollider.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_SimpleCollisionMesh = 0xEB97C2FA;
inline constexpr const char* c_simpleCollisionMeshClassName = "kesk.orn2.geom.CollisionMesh.Simple";

// Set by a scaled mesh around its call into its collision mesh: the simple collision mesh then divides the
// tested segment by the scale in its own frame and scales what it reports back.
extern bool collisionScaleActive;
extern Vec3 collisionScale;

// Asks a collider with the scale of the mesh or tree that holds it set for the call (and cleared after), so that a
// transform without scale in its rows places the scaled shape.
bool collideScaled(IVectorCollider& collider, const Vec3& scale, bool ignoreFacing, const Mat4& transform,
                   const Vec3& point, const Vec3& movement, Vec3& outNormal, Vec3& outContact, float& outApproach,
                   float& outDepth, float& outTravelDepth, uint32_t* ioMaterial);

// The triangle collision shape of solid objects and trees: vertices, faces and a tree over the faces, as a
// version-5 stream that the mesh files embed. A movement is answered with its earliest crossing. On the server
// meshes are only loaded; the builder (addVertex, addFace, finish) is for tools.
class SimpleCollisionMesh : public IVectorCollider, public ICollisionMesh, public IStreamPersist {
    VD_IMPLEMENT_REFCOUNT

public:
    SimpleCollisionMesh();
    SimpleCollisionMesh(const SimpleCollisionMesh&) = delete;
    SimpleCollisionMesh& operator=(const SimpleCollisionMesh&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    // A scaled hit reports a unit normal and world-unit depths.
    bool collide(bool ignoreFacing, const Mat4& transform, const Vec3& point, const Vec3& movement,
                 Vec3& outNormal, Vec3& outContact, float& outApproach, float& outDepth, float& outTravelDepth,
                 uint32_t* ioMaterial) override;

    uint32_t getClassId() override { return CID_SimpleCollisionMesh; }
    // False for another version and for a stream that ends early or whose counts or vertex numbers do not hold.
    bool load(io::IStream& stream) override;
    bool save(io::IStream& stream) override;
    bool isValid() override { return true; }

    // One level only.
    void setLod(uint32_t) override {}
    uint32_t getLod() override { return 0; }
    uint32_t getLodCount() override { return 0; }
    uint32_t getVertexCount() override { return static_cast<uint32_t>(m_vertices.size()); }
    const CollisionVertex* getVertices() override { return m_vertices.data(); }
    uint32_t getFaceCount() override { return static_cast<uint32_t>(m_faces.size()); }
    const CollisionFace* getFaces() override { return m_faces.data(); }

    // The builder. Vertices take their material from the last face that uses them.
    void addVertex(const Vec3& position);
    void addFace(uint16_t a, uint16_t b, uint16_t c, uint16_t material);
    void finish();

    // Grown from the zero box, so it holds the origin.
    const BoundingBox& getBoundingBox() const { return m_box; }
    const BspTree& getTree() const { return m_tree; }

protected:
    ~SimpleCollisionMesh() override = default;

private:
    void assignVertexMaterials();
    void buildTree();
    Vec3 position(uint32_t vertex) const;

    BoundingBox m_box;
    std::vector<CollisionVertex> m_vertices;
    std::vector<CollisionFace> m_faces;
    BspTree m_tree;
};

}  // namespace kesk::orn2::geom
