#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"

namespace kesk::orn2::world {

class IObject;

// The collision-response component of an object (component id IID_IResponsePhysics).
class IResponsePhysics : public IBase {
public:
    // The cached shape data is stale.
    virtual void invalidateBounds() = 0;
    // Marks this component stale, and then every component chained to it, unless it is stale already.
    virtual void invalidateChain() = 0;
    virtual void setOwner(IObject* owner) = 0;
    // A c_PGF* bit set.
    virtual void setGrip(uint8_t grip) = 0;
    // ORs the groups in.
    virtual void addCollisionGroups(uint32_t groups) = 0;

protected:
    ~IResponsePhysics() override = default;
};

// The collision-response loop: only roots take part on their own.
class IResponsePhysicsManager : public IBase {
public:
    virtual void addObject(IObject* object) = 0;
    virtual void removeObject(IObject* object) = 0;

protected:
    ~IResponsePhysicsManager() override = default;
};

// The "ResponsePhysicsManager" singleton while it exists.
inline IResponsePhysicsManager* responsePhysicsManager = nullptr;

}  // namespace kesk::orn2::world
