#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// An object spawner as the spawn point manager's lists by OS id keep it, and as the control points and the
// objectives reach it; the object spawners (Vehicles/ObjectSpawner.h) register themselves under their OS id.
class IObjectSpawner {
public:
    // The spawner object's own id.
    virtual ObjectId getSpawnerObjectId() = 0;
    virtual uint32_t getOSId() = 0;
    // The side whose players may take what it spawns; a control point hands its spawners to its owner.
    virtual void setTeam(int32_t team) = 0;
    // Spawning on or off; a pending respawn starts its clock again.
    virtual void setActive(bool active) = 0;
    // The id of the object it spawned last; -1 for none.
    virtual int32_t getSpawnedObjectId() = 0;

protected:
    ~IObjectSpawner() = default;
};

}  // namespace kesk::orn2::world
