#pragma once
#include <cstdint>

#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class AIObjectCover;
class IPIPhysical;
class IAIPathfinding;
class Information;

// Where a bot taking cover goes, from the world's queries and the path maps alone.

// A vector of squared length within 1.1920929e-07 of 1 as it is; otherwise divided by its length, or zero when its
// squared length is below the limit.
orn2::Vec3 coverNormalised(const orn2::Vec3& v, float limit);

// How big an object is as cover: the larger of its bounding box's ground extents, and the box's height.
void coverExtents(const IPIPhysical& physical, float& width, float& height);

// Within this of its spot a move has arrived: half the top speed from 4.0 on, else 4.0.
float coverArrivalRadius(float maxSpeed);

// The spot behind a cover object with no cover points: the last point the path map lets the search type reach
// on the line from the cover position towards `surfacePoint` (the cover position itself when it is not free).
orn2::Vec2 coverSpotTowards(const IAIPathfinding& paths, int32_t searchType, const orn2::Vec3& coverPosition,
                            const orn2::Vec3& surfacePoint);

// The spot at a cover object's cover points: the point whose vector points most nearly at the danger (the
// earlier on ties), the first free point from it to 2 m behind it (the point itself when none is), and from there
// as far as is free towards the side step of twice its width (width A when the danger lies on the positive side
// of the point's perpendicular, else B). Only the points the cover data hold are read; false without any.
bool coverSpotAtPoints(const IAIPathfinding& paths, int32_t searchType, const Information& cover,
                       const AIObjectCover& data, const orn2::Vec3& danger, orn2::Vec2& spot);

// The first lowest free ground point, in steps of 4 m, of the 100 m box on the far side of the bot from the
// danger (held to the world map); the bot's own position when nothing there lies lower than its ground.
orn2::Vec3 lowestGroundAwayFrom(const IAIPathfinding& paths, int32_t searchType, const orn2::Vec3& own,
                                const orn2::Vec3& danger);

}  // namespace kesk::vd::ai
