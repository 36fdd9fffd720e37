/*
 * Copies a control point's team and held flag between the object and its record. The interface
 * found by bind reaches both directions through the view; when it is null, the record keeps its
 * values and nothing is set.
 */
#include "Engine/World/Networkable/ControlPointNetworkable.h"

#include "Engine/World/IControlPointReplication.h"

namespace kesk::orn2::world {

IControlPointReplication* ControlPointNetworkableTraits::bind(IObject* object) {
    return controlPointReplicationOf(object);
}

void ControlPointNetworkableTraits::capture(const View& v, Record& r) {
    if (IControlPointReplication* point = v.bound) {
        r.team = point->getTeam();
        r.held = point->isHeld();
    }
}

void ControlPointNetworkableTraits::applyRead(const View& v, const Record& r, uint32_t mask, bool, bool) {
    IControlPointReplication* point = v.bound;
    if (!point) return;
    if (has(mask, c_teamBit)) point->setTeam(r.team);
    if (has(mask, c_heldBit)) point->setHeld(r.held);
}

}  // namespace kesk::orn2::world
