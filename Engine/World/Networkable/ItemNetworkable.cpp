/*
 * Captures and applies the state shared by items and kits, each of which passes its own bit
 * numbers. The place comes from the object and the rest from the item interface, so an object
 * without that interface still replicates its position.
 */
#include "Engine/World/Networkable/ItemNetworkable.h"

#include "Engine/World/IItemReplication.h"

namespace kesk::orn2::world {

IItemReplication* CarriedNetworkableTraits::bind(IObject* object) { return itemReplicationOf(object); }

void CarriedNetworkableTraits::captureItem(const View& v, Record& r, bool withType) {
    const Mat4& m = placementOf(v);
    r.position = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
    IItemReplication* item = v.bound;
    if (!item) return;
    r.ownerId = item->getOwnerId();
    if (withType) r.itemType = item->getItemType();
    r.enabled = item->isEnabled();
    r.team = item->getTeam();
}

void CarriedNetworkableTraits::applyItem(const View& v, const Record& r, uint32_t mask, const Bits& bits) {
    IObject* object = v;
    if (has(mask, bits.position)) {
        // The rotation it has, as its quaternion gives it back.
        Quat rotation;
        // Filled only because captureTransform gives both; the received position is the one
        // applied.
        Vec3 position;
        captureTransform(object, rotation, position);
        applyTransform(object, rotation, r.position);
    }
    IItemReplication* item = v.bound;
    if (!item) return;
    if (has(mask, bits.owner)) item->setOwnerId(r.ownerId);
    // Never reached for a kit, whose type bit is 31 while its mask is cut to the low four bits.
    if (has(mask, bits.type)) item->setItemType(r.itemType);
    if (has(mask, bits.enabled)) {
        if (r.enabled) item->enable();
        else item->disable();
    }
    if (has(mask, bits.team)) item->setTeam(r.team);
}

}  // namespace kesk::orn2::world
