#pragma once
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

class BAPAMoveTo;
class Bot;
class IPIPhysical;
class Information;

// The steering of every surface vehicle a bot drives (boat, car, tank). Given the unit ground-plane direction to
// the point the bot wants to reach, it answers a drive command: drive forward (+1), reverse (-1) or coast (0), the
// signed angle to turn (positive to the right) and whether the vehicle rolls forward, backward or not at all now.
// With the point ahead it simply drives and turns; with it behind, a vehicle that cannot turn on the spot runs a
// small manoeuvre machine whose state is the move statement's steering mode: a wide forward turn while there is
// room ahead (9), a two-leg turn towards points mirrored about the centre of the free area it stands in (2 then 3,
// or 4 then 5), a reverse leg along a diagonal (7), or backing straight out (8); each ends once the point comes
// within 30 degrees ahead, back in the deciding state (0). A change of state coasts for that step. False, writing
// nothing, for a record without mobile or physical plug-in.
bool steerGround(Bot* bot, Information* vehicle, const orn2::Vec2* desiredDirection, BAPAMoveTo* statement,
                 float* driveDirection, float* headingError, float* motionDirection);

// How far the vehicle can go along the segment (an offset from its position) before its centre line meets one of
// the bot's potential obstacles, as circles of their radius; freeOffset is that distance along the segment. False
// when it is blocked at once: a segment shorter than the vehicle's radius, an obstacle nearer than that, or its
// centre inside a circle and moving deeper in.
bool getFreeDistance(Bot* bot, Information* vehicle, IPIPhysical* physical, const orn2::Vec2* segment,
                     orn2::Vec2* freeOffset, float* freeDistance);

// The free rectangle of the bot's vehicle's path-finding map about the position, and its centre. A position on a
// blocked cell is replaced by where the vehicle last stood on a passable one; false without one, without a free
// rectangle, and for a vehicle that has no map (which is not looked up).
bool getCurrentFreeArea(Bot* bot, orn2::Vec2* position, orn2::Vec2* areaMin, orn2::Vec2* areaMax,
                        orn2::Vec2* areaCentre);

}  // namespace kesk::vd::ai
