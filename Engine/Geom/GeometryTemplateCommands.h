#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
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

// The geometry component of the object manager's active object asked for an interface, or null (no holder, no
// active object, no geometry, or one that does not answer it). The "Object.geometry.*" commands act on it.
IBase* activeObjectGeometryAs(uint32_t interfaceId);

}  // namespace kesk::orn2::geom
