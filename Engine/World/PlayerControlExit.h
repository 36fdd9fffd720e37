#pragma once

namespace kesk::orn2::world {

class IPlayerControlObject;

// Whether the occupant of the position may get out where the vehicle is now (a submarine under water, a restricted
// exit blocked on both sides are not). A position that is no vehicle position, or none at all, always lets go.
bool canExitPosition(IPlayerControlObject* position);

}  // namespace kesk::orn2::world
