#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;

constexpr uint32_t IID_IPortalPassing = 0xEAA654FB;
constexpr uint32_t IID_ISector = 0x7B0FC3FD;

// Follows objects through the portals of sectors on levels with bots. Null until the portal module makes one.
class IPortalManager {
public:
    virtual ~IPortalManager() = default;
    virtual void addPortalPassingObject(IObject* object, const Vec3& position) = 0;
    virtual void removePortalPassingObject(IObject* object) = 0;
    virtual void addSector(IObject* object) = 0;
    virtual void removeSector(IObject* object) = 0;
    // Moves the followed objects on through the portals, once per simulation tick.
    virtual void update(float /*dt*/) {}
};

inline IPortalManager* portalManager = nullptr;

}  // namespace kesk::orn2::world
