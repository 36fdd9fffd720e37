#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IVectorCollider = 0xB54616FC;

// Exact test of a segment (start, movement) against a shape placed by a transform.
class IVectorCollider : public IBase {
public:
    virtual bool collide(uint32_t flags, const Mat4& transform, const Vec3& start, const Vec3& movement,
                         Vec3* outNormal, Vec3* outContact, float* outDot, float* outDistance,
                         float* outSecondDistance, int* outMaterial) = 0;
};

}  // namespace kesk::orn2::geom
