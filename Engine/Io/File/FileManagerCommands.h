#pragma once
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::io {

// The "fileManager.*" console commands, in their group order. The io module registers the list with the other
// io command groups; the commands are active while the file manager singleton exists.
ConsoleObjectList& fileManagerConsoleObjects();

}  // namespace kesk::orn2::io
