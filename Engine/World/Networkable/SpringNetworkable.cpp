/*
 * Replicates a spring's place and spring vector. capture reads both from the object, and applyRead
 * writes them back only when the reset, the place bit and enableSpringFix all hold. Without a
 * spring node, neither changes anything.
 */
#include "Engine/World/Networkable/SpringNetworkable.h"

#include "Engine/World/ISpringReplication.h"
#include "Engine/World/ObjTemplNetworkModule.h"

namespace kesk::orn2::world {

ISpringReplication* SpringNetworkableTraits::bind(IObject* object) { return springReplicationOf(object); }

void SpringNetworkableTraits::capture(const View& v, Record& r) {
    ISpringReplication* spring = v.bound;
    if (!spring || !spring->hasSpringNode()) return;
    const Mat4& m = placementOf(v);
    // The matrix keeps its translation in the fourth row.
    r.position = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
    r.springVector = spring->getSpringVector();
}

bool SpringNetworkableTraits::beforeRead(IObject*, uint32_t, bool& reset) {
    reset = false;
    return true;
}

void SpringNetworkableTraits::applyRead(const View& v, const Record& r, uint32_t mask, bool reset, bool) {
    if (!reset || !has(mask, c_placeBit) || !enableSpringFix) return;
    ISpringReplication* spring = v.bound;
    if (!spring || !spring->hasSpringNode()) return;
    v->setRelativePosition(r.position);
    spring->setSpringVector(r.springVector);
}

}  // namespace kesk::orn2::world
