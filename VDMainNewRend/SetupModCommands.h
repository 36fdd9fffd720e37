#pragma once
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::vd {

// The "game" commands through which mod scripts describe their mod, in declaration order. The main game module's
// init registers them; they stay registered until the process ends.
orn2::ConsoleObjectList& setupModCommands();
bool registerSetupModCommands();

}  // namespace kesk::vd
