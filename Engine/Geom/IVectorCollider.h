#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IVectorCollider = 0xB54616FC;

// Whether the segment from `point` to `point` + `movement` (world frame) enters a shape placed by `transform`.
// On a hit: the world normal and contact point, the approach (normal · movement, negative into the surface), the
// end's signed distance from the hit surface (`outDepth`) and, for triangle shapes, minus the length left from the
// contact to the end (`outTravelDepth`; the terrains repeat `outDepth`). `ioMaterial`, when not null, receives the
// hit surface's material; holding 0 on the way in it asks a triangle mesh to pass over its faces of material 90.
// With `ignoreFacing` a triangle mesh also accepts a crossing that rounding shows as not running against the face.
// The outputs mean nothing on a miss, and an implementation may have changed them.
class IVectorCollider : public IBase {
public:
    virtual bool collide(bool ignoreFacing, const Mat4& transform, const Vec3& point, const Vec3& movement,
                         Vec3& outNormal, Vec3& outContact, float& outApproach, float& outDepth,
                         float& outTravelDepth, uint32_t* ioMaterial) = 0;
};

}  // namespace kesk::orn2::geom
