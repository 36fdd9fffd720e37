#pragma once
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2 {

// A box by its eight corners, so that it can be turned and moved and still be measured: the AI takes the ground
// footprint of an object's bounding box in the world this way.
struct OrientedBox {
    Vec3 m_corners[8];

    // The corners with x, then y, then z taken from min (0) or max (1) as the bits of the corner's index run from
    // high to low: (min,min,min), (min,min,max), (min,max,min), ... (max,max,max).
    void setFromMinMax(const Vec3& min, const Vec3& max);
    // Every corner through the transform: rows 0 to 2 the axes, row 3 the translation.
    void transform(const Mat4& matrix);
    // The component-wise smallest and largest of the corners.
    Vec3 getMin() const;
    Vec3 getMax() const;
};

}  // namespace kesk::orn2
