#pragma once
#include <cstdint>

#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

// The update category of trees a player controls: the world's global update leaves them to their player's input.
constexpr uint32_t c_controlledUpdateCategory = 10;

// A player takes an object tree out of the global passes while it controls it, and the tree goes back when it lets
// go: the object and its parts are put in or out of update category 0 and their physics nodes in or out of the
// global physics pass. Nested player-control objects are left to their own players unless `includeControlObjects`;
// disabled parts are walked all the same.
void activateObjectTree(IObject* object, bool includeControlObjects);
void deactivateObjectTree(IObject* object, bool includeControlObjects);
// The motion of the tree's physics nodes and the state of its collision responses start again from rest.
void resetObjectTreePhysics(IObject* object, bool includeControlObjects);
// The object alone: it is out of the global update.
bool isObjectDeactivated(IObject* object);
// A ghost that comes into or leaves a client's scope shows or hides its object; only roots and player-control
// objects change, the parts of a tree follow their root.
void enableGhostObject(IObject* object);
void disableGhostObject(IObject* object);

}  // namespace kesk::orn2::world
