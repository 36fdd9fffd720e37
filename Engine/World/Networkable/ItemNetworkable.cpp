#include "Engine/World/Networkable/ItemNetworkable.h"

#include "Engine/World/IItemReplication.h"

namespace kesk::orn2::world {

void CarriedNetworkableTraits::captureItem(IObject* object, Record& r, bool withType) {
    const Mat4& m = placementOf(object);
    r.position = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
    IItemReplication* item = itemReplicationOf(object);
    if (!item) return;
    r.ownerId = item->getOwnerId();
    if (withType) r.itemType = item->getItemType();
    r.enabled = item->isEnabled();
    r.team = item->getTeam();
}

void CarriedNetworkableTraits::applyItem(IObject* object, const Record& r, uint32_t mask, const Bits& bits) {
    if (has(mask, bits.position)) {
        // The rotation it has, as its quaternion gives it back.
        Quat rotation;
        Vec3 position;
        captureTransform(object, rotation, position);
        applyTransform(object, rotation, r.position);
    }
    IItemReplication* item = itemReplicationOf(object);
    if (!item) return;
    if (has(mask, bits.owner)) item->setOwnerId(r.ownerId);
    if (has(mask, bits.type)) item->setItemType(r.itemType);
    if (has(mask, bits.enabled)) {
        if (r.enabled) item->enable();
        else item->disable();
    }
    if (has(mask, bits.team)) item->setTeam(r.team);
}

}  // namespace kesk::orn2::world
