#pragma once
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::io {

// The "Console" and "Utils" commands, in declaration order.
ConsoleObjectList& consoleUtilsConsoleObjects();
// The "fileChangeManager", "resourceManager" and "BitStream" commands, in declaration order.
ConsoleObjectList& ioServiceConsoleObjects();

// Every command of the io layer in its group order: Console, Utils, InputDevices, controlMap, fileManager,
// fileChangeManager, resourceManager, BitStream. Assembled on the first call, which comes after static
// initialisation has built every group.
const ConsoleObjectList& ioCommandList();

}  // namespace kesk::orn2::io
