#pragma once
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {

// The "MaterialManager" commands, registered by the material-system module's init.
ConsoleObjectList& materialManagerConsoleObjects();

}  // namespace kesk::orn2::world
