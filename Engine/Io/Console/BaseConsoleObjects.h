#pragma once
#include "Engine/Core/Profiler.h"
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2 {

// The base module's commands: the objects "Debug", "Memory", "profiler" and "ConsoleProfiler", in declaration
// order. The base module's init registers them.
ConsoleObjectList& baseConsoleObjects();
bool registerBaseConsoleObjects();
bool unregisterBaseConsoleObjects();

// The second profiler, driven only by the "ConsoleProfiler" commands; it lives for the whole process.
extern Profiler consoleProfiler;

}  // namespace kesk::orn2
