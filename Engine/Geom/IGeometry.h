#pragma once
#include <cstdint>

#include "Engine/Core/BoundingBox.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/IRenderable.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IGeometry = 0x492FE0FE;

class IGeometryTemplate;

// The geometry component of a world object (a mesh, a terrain, a collision shape). A geometry that can write
// itself as console script also answers the console-saveable interface.
class IGeometry : public IRenderable {
public:
    // The template the geometry was made from, without a reference added.
    virtual IGeometryTemplate* getTemplate() = 0;
    // In the object's own coordinates.
    virtual const BoundingBox& getBoundingBox() = 0;
    virtual float getRadius() = 0;
    // The object's world transform. The meshes keep the pointer and read the matrix later, so the caller hands
    // its own transform storage and releases the geometry before that storage goes.
    virtual void setTransform(const Mat4* transform) = 0;
    // While set, the meshes ignore setTransform; the other geometries leave it empty.
    virtual void setTransformLocked(bool locked) = 0;
    // The terrain's shadow value at the object, eased in over `time` (-1 takes it whole).
    virtual void setShadowValue(float value, float time) = 0;

protected:
    ~IGeometry() override = default;
};

}  // namespace kesk::orn2::geom
