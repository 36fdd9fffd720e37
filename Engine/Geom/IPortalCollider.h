#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::geom {

constexpr uint32_t IID_IPortalCollider = 0x8048A8FD;

// Whether a movement between two frames crossed a portal of an object placed by `transform`. A portal is crossed
// only against its normal: `forward` tests the movement from `a` to `b`, otherwise the reverse one from `b` to `a`.
// On a crossing: the portal's number, its world normal, the world crossing point and the end's distance behind the
// portal's plane (0 or less); of several portals crossed, the one whose plane the end lies deepest behind when
// `forward`, least deep otherwise. `depth` is written on a miss too.
class IPortalCollider : public IBase {
public:
    virtual bool collide(uint32_t& portal, Vec3& normal, Vec3& point, float& depth, const Mat4& transform,
                         const Vec3& a, const Vec3& b, bool forward) = 0;
};

}  // namespace kesk::orn2::geom
