#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Geom/Collision/BspTree.h"
#include "Engine/Geom/Collision/PortalPolygonBuilder.h"
#include "Engine/Geom/IPortalCollider.h"
#include "Engine/Geom/IPortalMesh.h"
#include "Engine/Geom/IStreamPersist.h"

namespace kesk::orn2::geom {

constexpr uint32_t CID_PortalMesh = 0x99C3C2FC;
inline constexpr const char* c_portalMeshClassName = "kesk.orn2.geom.PortalMesh.standard";

// The portal polygons of one object with a tree over their fan triangles, each triangle's datum the number of its
// polygon. Streams of versions 0 to 4 are read (higher ones as 4; 2 and 3 carry a tree that is thrown away); the
// tree is built again for every version below 4, and saving always writes version 4.
// A mesh may also be built from a polygon soup (startBuilder, addVertex, addPolygon, finishBuilder): tools and
// tests do; the server itself reads its portals from streams.
class PortalMesh : public IPortalMesh, public IPortalCollider, public IStreamPersist {
    VD_IMPLEMENT_REFCOUNT

public:
    PortalMesh();
    PortalMesh(const PortalMesh&) = delete;
    PortalMesh& operator=(const PortalMesh&) = delete;

    IBase* queryInterface(uint32_t interfaceId) override;

    uint32_t getPortalCount() override { return static_cast<uint32_t>(m_polygons.size()); }
    uint32_t getPortalVertexCount(uint32_t portal) override {
        return static_cast<uint32_t>(m_polygons[portal].size());
    }
    std::vector<Vec3>& getPortalVertices(uint32_t portal, std::vector<Vec3>& out) override;
    const Vec3* getPortalVertex(uint32_t portal, uint32_t vertex) override { return &m_polygons[portal][vertex]; }

    bool collide(uint32_t& portal, Vec3& normal, Vec3& point, float& depth, const Mat4& transform, const Vec3& a,
                 const Vec3& b, bool forward) override;

    uint32_t getClassId() override { return CID_PortalMesh; }
    // False for a stream that ends early, whose vertex counts pass its end, or whose stored tree does not hold
    // together or names polygons or vertices the mesh lacks.
    bool load(io::IStream& stream) override;
    bool save(io::IStream& stream) override;
    bool isValid() override { return true; }

    // Drops any unfinished builder and starts a new one.
    void startBuilder();
    // Between startBuilder and finishBuilder only; PortalPolygonBuilder::c_refused otherwise.
    uint32_t addVertex(const Vec3& vertex);
    uint32_t addPolygon(const std::vector<uint32_t>& vertexIndexes);
    // Appends the built portals and rebuilds the tree over every polygon; nothing without a builder.
    void finishBuilder();

    const BoundingBox& getBoundingBox() const { return m_bounds; }
    const BspTree& getTree() const { return m_tree; }

protected:
    ~PortalMesh() override = default;

private:
    friend class PortalPolygonBuilder;

    void computeBounds();
    void rebuildTree();
    bool treeFitsPolygons() const;

    std::unique_ptr<PortalPolygonBuilder> m_builder;
    BspTree m_tree;
    BoundingBox m_bounds;
    std::vector<std::vector<Vec3>> m_polygons;
};

}  // namespace kesk::orn2::geom
