#pragma once
#include <cstdint>

namespace kesk::orn2::world {

// The object message numbers that both the game and the world send or take, each defined once here.
//
// The numbers of the messages a player's buttons send to what the player controls (`IObject::handleMessage`, with
// the player's id as the argument), as the game sends them and the soldier, its hands, the fire arms and the weapon
// bundles take them. Other messages mean what their receiver makes of them.
enum ObjectMessage : uint32_t {
    c_fireMessage = 6,
    c_altFireMessage = 7,
    c_ejectMessage = 8,
    c_reloadMessage = 9,
    // Item key n (1 to 9) on foot is this plus n.
    c_itemKeyMessageBase = 9,
};

// The object messages a vehicle receives as a player gets in and out of one of its seats (`IObject::handleMessage`,
// with the player's id as the argument), in the order they are sent: entering, entered; leaving, left.
enum SeatMessage : uint32_t {
    c_messageEntering = 2,
    c_messageLeft = 3,
    c_messageEntered = 4,
    c_messageLeaving = 5,
};

}  // namespace kesk::orn2::world
