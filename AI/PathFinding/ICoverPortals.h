#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// What map building reads of an AI object's cover plug-in: the polygons of its owner's portal mesh and, per
// portal, the cover data's entrance point and vector, all in the object's frame. The cover plug-in
// (`AIObjectCover`, the AI object's plug-in of type Cover) answers it; map building finds it on the plug-in of
// that type and reopens no doorway for an object whose cover plug-in does not.
class ICoverPortals {
public:
    virtual ~ICoverPortals() = default;
    // 0 when the owner has no portal mesh.
    virtual uint32_t getPortalCount() const = 0;
    virtual uint32_t getPortalPointCount(uint32_t portal) const = 0;
    virtual orn2::Vec3 getPortalPoint(uint32_t portal, uint32_t point) const = 0;
    virtual orn2::Vec3 getCoverPoint(uint32_t portal) const = 0;
    virtual orn2::Vec3 getCoverPointVector(uint32_t portal) const = 0;
};

}  // namespace kesk::vd::ai
