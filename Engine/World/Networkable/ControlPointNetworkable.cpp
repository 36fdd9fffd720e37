#include "Engine/World/Networkable/ControlPointNetworkable.h"

#include "Engine/World/IControlPointReplication.h"

namespace kesk::orn2::world {

void ControlPointNetworkableTraits::capture(IObject* object, Record& r) {
    if (IControlPointReplication* point = controlPointReplicationOf(object)) {
        r.team = point->getTeam();
        r.held = point->isHeld();
    }
}

void ControlPointNetworkableTraits::applyRead(IObject* object, const Record& r, uint32_t mask, bool, bool) {
    IControlPointReplication* point = controlPointReplicationOf(object);
    if (!point) return;
    if (has(mask, c_teamBit)) point->setTeam(r.team);
    if (has(mask, c_heldBit)) point->setHeld(r.held);
}

}  // namespace kesk::orn2::world
