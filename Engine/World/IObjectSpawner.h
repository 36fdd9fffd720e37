#pragma once
#include <cstdint>

#include "Engine/World/IObject.h"

namespace kesk::orn2::world {

// An object spawner as the spawn point manager's lists by OS id keep it. No world object is one yet: the object
// spawners that register themselves under their OS id take this interface when they are built.
class IObjectSpawner {
public:
    // The spawner object's own id.
    virtual ObjectId getSpawnerObjectId() = 0;
    virtual uint32_t getOSId() = 0;

protected:
    ~IObjectSpawner() = default;
};

}  // namespace kesk::orn2::world
