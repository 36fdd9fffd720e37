#pragma once
#include <cstdint>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// A named rectangle of the ground where landing craft put troops ashore, with the edge its beach lies on, as the
// bots' beach-landing orders ask it. Bots do not own zones.
//
// Seam: the zones themselves (their corners and beach side, the landing-zone manager that finds them by name and
// index, and the "AILandingZone.*" commands) come with the strategic AI; until then no order names a zone.
class AILandingZone {
public:
    virtual ~AILandingZone() = default;
    // 0 inside the rectangle, else the ground-plane distance to it.
    virtual float distanceToPosition(const orn2::Vec3& position) const = 0;
    // A point on the beach edge for the path-finding vehicle.
    virtual bool getBeachPoint(int32_t vehicle, orn2::Vec2& out) const = 0;
    // A fresh random point on the edge opposite the beach, usable by the vehicle; false when none was found.
    virtual bool getRandomLandingPoint(int32_t vehicle, orn2::Vec2& out, float spread) const = 0;
};

}  // namespace kesk::vd::ai
