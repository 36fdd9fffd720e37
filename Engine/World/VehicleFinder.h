#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;
class IPlayerControlObject;

// The search for a free vehicle near a place, which spawn points ask when their soldiers enter a vehicle on
// spawning: the nearest entry point, within the radius, of a vehicle nobody has taken, that is not destroyed and
// belongs to the team or to team 0.
class IVehicleSearch {
public:
    virtual ~IVehicleSearch() = default;
    virtual IObject* findNearest(const Vec3& position, float radius, int32_t team, int32_t mode,
                                 IObject** resultSlot) = 0;
    // What the game server asks for a player's use of a vehicle: the free position of that nearest vehicle
    // (`useEntryRadius`: also within its entry point's own reach), with the nearest occupied position within reach
    // in `occupied` when it is given; and the position holding `object` when it can be entered from the position.
    virtual IPlayerControlObject* findNearestPosition(const Vec3&, float, int32_t, bool,
                                                      IPlayerControlObject** occupied) {
        if (occupied) *occupied = nullptr;
        return nullptr;
    }
    virtual IPlayerControlObject* isEnterable(IObject*, const Vec3&, float, bool) { return nullptr; }
};

// Stand-in: vehicles and their entry-point search are not built yet, so no search is installed and nothing is
// found (tests install one). The vehicles' own finder takes this place when they exist.
struct VehicleFinder {
    static IObject* findNearest(const Vec3& position, float radius, int32_t team, int32_t mode,
                                IObject** resultSlot) {
        return search ? search->findNearest(position, radius, team, mode, resultSlot) : nullptr;
    }
    static IPlayerControlObject* findNearest(const Vec3& position, float radius, int32_t team, bool useEntryRadius,
                                             IPlayerControlObject** occupied) {
        if (occupied) *occupied = nullptr;
        return search ? search->findNearestPosition(position, radius, team, useEntryRadius, occupied) : nullptr;
    }
    static IPlayerControlObject* isEnterable(IObject* object, const Vec3& position, float radius,
                                             bool useEntryRadius) {
        return search ? search->isEnterable(object, position, radius, useEntryRadius) : nullptr;
    }

    static inline IVehicleSearch* search = nullptr;
};

}  // namespace kesk::orn2::world
