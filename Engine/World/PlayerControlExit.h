#pragma once

namespace kesk::orn2::world {

class IPlayerControlObject;

// Whether the occupant of the position may get out where the vehicle is now (a submarine under water, an exit
// blocked by the ground are not). The vehicle class answers this itself; until it exists every occupant may leave.
inline bool canExitPosition(IPlayerControlObject*) { return true; }

}  // namespace kesk::orn2::world
