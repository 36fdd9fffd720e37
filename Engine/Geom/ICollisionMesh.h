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

// One triangle of a collision mesh: three vertex numbers and the face's material.
struct CollisionFace {
    uint16_t a, b, c;
    uint16_t material;
};
static_assert(sizeof(CollisionFace) == 8);

// A geometry's collision shape, kept at several levels of detail. The physics response and the bots read the
// selected level's triangles in the two record layouts above.
class ICollisionMesh : public IBase {
public:
    virtual void setLod(uint32_t level) = 0;
    virtual uint32_t getLod() = 0;
    // 0 for a mesh of a single level.
    virtual uint32_t getLodCount() = 0;
    // Of the level selected.
    virtual uint32_t getVertexCount() = 0;
    virtual const CollisionVertex* getVertices() = 0;
    virtual uint32_t getFaceCount() = 0;
    virtual const CollisionFace* getFaces() = 0;
};

}  // namespace kesk::orn2::geom
