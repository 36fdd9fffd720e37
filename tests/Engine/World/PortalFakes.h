#pragma once
#include <cstdint>
#include <utility>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/PortalMesh.h"
#include "WorldFakes.h"

namespace worldtest {

// A geometry whose portals are a mesh built from polygons.
class PortalGeometry final : public FakeGeometry {
public:
    explicit PortalGeometry(RefPtr<geom::PortalMesh> mesh) : m_mesh(std::move(mesh)) {}
    IBase* queryInterface(uint32_t iid) override {
        if (iid == geom::IID_IPortalMesh || iid == geom::IID_IPortalCollider) return m_mesh->queryInterface(iid);
        return FakeGeometry::queryInterface(iid);
    }

private:
    RefPtr<geom::PortalMesh> m_mesh;
};

}  // namespace worldtest
