#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_ICollisionMesh = 0xD0867DFB;

// One vertex of a collision mesh: the low 16 bits of `material` are its material id.
struct CollisionVertex {
    float x, y, z;
    uint32_t material;
};
static_assert(sizeof(CollisionVertex) == 16);

// A geometry's collision shape, kept at several levels of detail.
class ICollisionMesh : public IBase {
public:
    virtual void setLod(int level) = 0;
    virtual int getLod() = 0;
    // 0 for a mesh of a single level.
    virtual int getLodCount() = 0;
    // Of the level selected.
    virtual int getVertexCount() = 0;
    virtual const CollisionVertex* getVertices() = 0;
};

}  // namespace kesk::orn2::geom
