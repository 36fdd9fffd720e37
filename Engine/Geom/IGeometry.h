#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IGeometry = 0x492FE0FE;

class IGeometryTemplate;

// The geometry component of a world object (mesh, collision mesh or portal mesh). A geometry that can write
// itself as console script also answers the console-saveable interface.
class IGeometry : public IBase {
public:
    // The template the geometry was made from, without a reference added.
    virtual IGeometryTemplate* getTemplate() = 0;
    virtual float getRadius() = 0;
    virtual void setTransform(const Mat4& transform) = 0;
};

}  // namespace kesk::orn2::geom
