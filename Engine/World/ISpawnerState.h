#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// The 2-bit byte an object spawner keeps on the objects it spawned. Placed objects carry it and their
// networkable replicates it; the networkable reaches it through this view so it needs no object class.
class ISpawnerState {
public:
    virtual uint8_t getSpawnerState() const = 0;
    virtual void setSpawnerState(uint8_t state) = 0;

protected:
    ~ISpawnerState() = default;
};

}  // namespace kesk::orn2::world
