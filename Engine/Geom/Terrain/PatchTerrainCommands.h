#pragma once
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::geom {

// The terrain module's commands: the terrain template's "GeometryTemplate.*" properties and the installed
// terrain's "Terrain.*" settings.
ConsoleObjectList& patchTerrainConsoleObjects();

}  // namespace kesk::orn2::geom
