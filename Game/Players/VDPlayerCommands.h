#pragma once
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::vd {

// The game's "Player" commands on the player manager's active player, while that player is the game's.
orn2::ConsoleObjectList& vdPlayerCommands();
bool registerVDPlayerCommands();

}  // namespace kesk::vd
