#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

class ICameraObject;

// The id of the position a camera object belongs to: the pco id of the nearest player-control object at or above
// it (a camera keeps the one it found first); 0 without one.
int32_t cameraPcoIdOf(IObject* camera);

// Inserts every camera of the object's hierarchy (breadth first, the object itself first) that belongs to the
// position id into the list, before the first camera of a larger camera id; equal ids keep the order found.
void collectCameras(IObject* object, int32_t pcoId, std::vector<ICameraObject*>& list);

// For each player-control object of the hierarchy (the object itself included), by pco id, appends the cameras
// of the hierarchy that belong to it to its list; the lists are not emptied first.
void rebuildCameraLists(IObject* object);

}  // namespace kesk::orn2::world
