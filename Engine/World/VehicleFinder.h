#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;

// The search for a free vehicle near a place, which spawn points ask when their soldiers enter a vehicle on
// spawning: the nearest entry point, within the radius, of a vehicle nobody has taken, that is not destroyed and
// belongs to the team or to team 0.
class IVehicleSearch {
public:
    virtual ~IVehicleSearch() = default;
    virtual IObject* findNearest(const Vec3& position, float radius, int32_t team, int32_t mode,
                                 IObject** resultSlot) = 0;
};

// Stand-in: vehicles and their entry-point search are not built yet, so no search is installed and nothing is
// found (tests install one). The vehicles' own finder takes this place when they exist.
struct VehicleFinder {
    static IObject* findNearest(const Vec3& position, float radius, int32_t team, int32_t mode,
                                IObject** resultSlot) {
        return search ? search->findNearest(position, radius, team, mode, resultSlot) : nullptr;
    }

    static inline IVehicleSearch* search = nullptr;
};

}  // namespace kesk::orn2::world
