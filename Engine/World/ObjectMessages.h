#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// The object messages a vehicle receives as a player gets in and out of one of its seats (`IObject::handleMessage`,
// with the player's id as the argument), in the order they are sent: entering, entered; leaving, left.
enum SeatMessage : uint32_t {
    c_messageEntering = 2,
    c_messageLeft = 3,
    c_messageEntered = 4,
    c_messageLeaving = 5,
};

}  // namespace kesk::orn2::world
