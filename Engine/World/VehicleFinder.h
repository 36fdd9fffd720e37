#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

class IObject;
class IPlayerControlObject;

// A search that stands in for the world's own, as tests and benchmarks install one to give the game server's and
// the spawn points' callers the vehicles they want without building them.
class IVehicleSearch {
public:
    virtual ~IVehicleSearch() = default;
    virtual IObject* findNearest(const Vec3& position, float radius, int32_t team, int32_t mode,
                                 IObject** resultSlot) = 0;
    virtual IPlayerControlObject* findNearestPosition(const Vec3&, float, int32_t, bool,
                                                      IPlayerControlObject** occupied) {
        if (occupied) *occupied = nullptr;
        return nullptr;
    }
    virtual IPlayerControlObject* isEnterable(IObject*, const Vec3&, float, bool) { return nullptr; }
};

// How the game server and the spawn points find the vehicle position a player may enter: through the entry
// points placed on the vehicles, each leading to one position. The finder decides nothing about entering itself.
struct VehicleFinder {
    // The position of the nearest free, undestroyed vehicle whose entry point is within reach (`useEntryRadius`:
    // also within the entry point's own radius) and whose team is the given one or 0. Distances are cut to
    // hundredths; on a tie the later entry point wins unless the earlier one's position template has flag 0x1.
    // `occupied`, when given, receives the nearest occupied position within reach, of any team.
    static IPlayerControlObject* findNearest(const Vec3& position, float radius, int32_t team, bool useEntryRadius,
                                             IPlayerControlObject** occupied);
    // The position holding `object` when it is free, undestroyed, has an entry point and the object's own centre
    // is within reach of `position`.
    static IPlayerControlObject* isEnterable(IObject* object, const Vec3& position, float radius,
                                             bool useEntryRadius);
    // The first entry point among the position's parts, breadth first, never one of a nested position's.
    static IObject* findEntryPoint(IPlayerControlObject* position);
    // The spawn points' question: the position object of the nearest free vehicle of the team within the radius
    // (`mode` 1 also holds it to the entry point's own radius); null when there is none.
    static IObject* findNearest(const Vec3& position, float radius, int32_t team, int32_t mode, IObject** resultSlot);

    // Installed by tests and benchmarks in place of the world's own search; null uses the world's.
    static inline IVehicleSearch* search = nullptr;
};

}  // namespace kesk::orn2::world
