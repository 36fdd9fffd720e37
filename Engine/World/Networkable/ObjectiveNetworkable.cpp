#include "Engine/World/Networkable/ObjectiveNetworkable.h"

#include "Engine/World/IObjectiveReplication.h"

namespace kesk::orn2::world {

void ObjectiveNetworkableTraits::capture(IObject* object, Record& r) {
    const Mat4& m = placementOf(object);
    r.position = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
    if (IObjectiveReplication* objective = objectiveReplicationOf(object)) r.progress = objective->getProgress();
}

void ObjectiveNetworkableTraits::applyRead(IObject* object, const Record& r, uint32_t mask, bool, bool) {
    if (has(mask, c_positionBit)) placeAt(object, r.position);
    if (has(mask, c_progressBit))
        if (IObjectiveReplication* objective = objectiveReplicationOf(object)) objective->setProgress(r.progress);
}

}  // namespace kesk::orn2::world
