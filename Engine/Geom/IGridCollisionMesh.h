#pragma once
#include <cstdint>

#include "Engine/Geom/IVectorCollider.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IGridCollisionMesh = 0x852DC2FD;

// A triangle collider that files its faces in a grid over the ground plane. With smooth normals a hit reports
// the normal interpolated from the face's vertex normals.
class IGridCollisionMesh : public IVectorCollider {
public:
    virtual void setSmoothNormals(bool on) = 0;
    virtual bool getSmoothNormals() = 0;
};

}  // namespace kesk::orn2::geom
