#pragma once
#include "Engine/Io/Console/ConsoleObject.h"

namespace kesk::orn2::world {
class IObjectManager;
}

namespace kesk::orn2::geom {

// The geometry core's commands: the "GeometryTemplate" ones and "Object.geometry.template".
ConsoleObjectList& geometryCoreConsoleObjects();

// The object manager lives in the world layer above this one, so the set-up hands over the holder of its
// singleton; until then "Object.geometry.template" finds no object.
void setObjectManagerHolder(world::IObjectManager* const* holder);

}  // namespace kesk::orn2::geom
