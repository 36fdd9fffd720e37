/*
 * Replicates an objective's position and progress: capture fills the record from the object, and
 * applyRead puts back the values whose mask bits are set.
 */
#include "Engine/World/Networkable/ObjectiveNetworkable.h"

#include "Engine/World/IObjectiveReplication.h"

namespace kesk::orn2::world {

IObjectiveReplication* ObjectiveNetworkableTraits::bind(IObject* object) { return objectiveReplicationOf(object); }

void ObjectiveNetworkableTraits::capture(const View& v, Record& r) {
    const Mat4& m = placementOf(v);
    r.position = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
    // Without a bound objective the record keeps the progress it already had.
    if (IObjectiveReplication* objective = v.bound) r.progress = objective->getProgress();
}

void ObjectiveNetworkableTraits::applyRead(const View& v, const Record& r, uint32_t mask, bool, bool) {
    if (has(mask, c_positionBit)) placeAt(v, r.position);
    if (has(mask, c_progressBit))
        if (IObjectiveReplication* objective = v.bound) objective->setProgress(r.progress);
}

}  // namespace kesk::orn2::world
