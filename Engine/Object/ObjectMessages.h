#pragma once
#include <cstdint>

namespace kesk::orn2::world {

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

}  // namespace kesk::orn2::world
