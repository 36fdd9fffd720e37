#pragma once
#include "Engine/Geom/Terrain/ITerrain.h"

namespace kesk::orn2::geom {

// The world's one terrain; null until the first `setTerrain`. The holder owns a reference only to a null terrain
// it made itself: a level's terrain belongs to the object that carries it and uninstalls itself when it dies.
extern ITerrain* terrain;

// Installs `t` (kept without a reference), or a fresh null terrain when `t` is null, and answers the new value.
// The null terrain installed until then is released; any other terrain is only uninstalled.
ITerrain* setTerrain(ITerrain* t);

}  // namespace kesk::orn2::geom
