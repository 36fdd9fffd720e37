#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IPortalMesh = 0xD10DC2FB;

// The portal polygons of one object: flat polygons, each a list of vertices in order around it, through which
// objects pass between the sectors of a level. Portal and vertex numbers are the caller's to keep in range.
class IPortalMesh : public IBase {
public:
    virtual uint32_t getPortalCount() = 0;
    virtual uint32_t getPortalVertexCount(uint32_t portal) = 0;
    // Copies the polygon's vertices into `out` and answers it.
    virtual std::vector<Vec3>& getPortalVertices(uint32_t portal, std::vector<Vec3>& out) = 0;
    virtual const Vec3* getPortalVertex(uint32_t portal, uint32_t vertex) = 0;
};

}  // namespace kesk::orn2::geom
