#pragma once
// A player whose vehicle the benchmark sets: what a bot's player reads of its seat.
#include "Engine/Object/IObject.h"
#include "Engine/World/Player.h"

namespace benchplayers {

class SeatedPlayer final : public kesk::orn2::world::Player {
public:
    kesk::orn2::world::IObject* getVehicle() override { return vehicle; }
    kesk::orn2::world::IObject* vehicle = nullptr;
};

}  // namespace benchplayers
