#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/World/IObject.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IPlayerControlObject = 50373;

// What a player can control: vehicles, stationary weapons and soldiers. The contact rules need only where it was
// spawned and the entry points whether it is taken; the rest comes with the vehicles.
class IPlayerControlObject : public IBase {
public:
    // The object came from an object spawner.
    virtual bool hasObjectSpawner() = 0;
    virtual ObjectId getObjectSpawnerId() = 0;
    virtual bool isOccupied() = 0;

protected:
    ~IPlayerControlObject() override = default;
};

// An object spawner as the objects it spawned see it, reached from the spawner object itself.
class IObjectSpawnerHold {
public:
    // The object it spawned while it still holds it at the spawner; -1 for none.
    virtual int32_t getHeldObjectId() = 0;

protected:
    ~IObjectSpawnerHold() = default;
};

}  // namespace kesk::orn2::world
