#pragma once
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::vd {

// The "game" commands of the frame loop, the restart and the port report, in declaration order. The main game
// module's init registers them; they stay registered until the process ends.
orn2::ConsoleObjectList& setupFrameCommands();
bool registerSetupFrameCommands();

}  // namespace kesk::vd
