/*
 * Finds the vehicle position a player could enter near a point. The world search collects nearby
 * objects, keeps the entry points, climbs from each to the control object above it and picks the
 * nearest free and the nearest occupied position in one pass. The enterable test goes the other
 * way, from a given object up to its position and down to that position's entry point. Both kinds
 * of query go to the installed search instead when there is one.
 */
#include "Engine/World/VehicleFinder.h"

#include <cmath>
#include <deque>
#include <limits>

#include "Engine/Core/Vec3.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/EntryPoint.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IEntryPointObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjectFlagPredicator.h"

namespace kesk::orn2::world {

namespace {

// Objects that are removed when killed: what the search looks among.
constexpr uint32_t c_searchMask = deleteWhenKilled;
// A position template's flag that keeps its entry point the choice on a tie.
constexpr uint32_t c_preferredOnTie = 0x1;
constexpr float c_noBest = 100000.0f;

// The nearest armour up the parent chain decides alone; armour further up is not asked. Without
// any armour the object counts as undestroyed.
bool isDestroyedAbove(IObject* object) {
    for (IObject* at = object; at; at = at->m_parent)
        if (auto* armor = static_cast<IArmor*>(at->getComponent(IID_IArmor, IID_IArmor))) return armor->isDestroyed();
    return false;
}

// Lets isEnterable tell "no armour" from "armour intact", which isDestroyedAbove answers alike.
bool hasArmorAbove(IObject* object) {
    for (IObject* at = object; at; at = at->m_parent)
        if (at->getComponent(IID_IArmor, IID_IArmor)) return true;
    return false;
}

// The template's class id must match exactly, so an object that merely offers the entry point
// interface is turned down.
EntryPoint* asEntryPoint(IObject* object) {
    if (!object || !object->queryInterface(IID_IEntryPointObject)) return nullptr;
    if (!object->m_template || object->m_template->getClassId() != CID_EntryPointTemplate) return nullptr;
    return dynamic_cast<EntryPoint*>(object);
}

// An entry point without a template of the expected type gets a radius of 3.
float entryRadiusOf(IObject* entryPoint) {
    auto* t = entryPoint ? dynamic_cast<EntryPointTemplate*>(entryPoint->m_template) : nullptr;
    return t ? t->m_entryRadius : 3.0f;
}

IObject* finderObjectOf(IPlayerControlObject* position) {
    return position ? queryAs<IObject>(position, IID_IObject) : nullptr;
}

uint32_t templateFlagsOf(IPlayerControlObject* position) {
    IObject* object = finderObjectOf(position);
    return object && object->m_template ? object->m_template->getFlags() : 0;
}

IPlayerControlObject* worldFindNearest(const Vec3& position, float radius, int32_t team, bool useEntryRadius,
                                       IPlayerControlObject** occupied) {
    if (occupied) *occupied = nullptr;
    if (!objectManager) return nullptr;
    // The vector is the object manager's own and is shared, so nothing called inside the loop may
    // refill it.
    ObjectVector& found = objectManager->getScratchVector();
    found.clear();
    ObjectFlagPredicator predicator(c_searchMask);
    objectManager->getObjectsInRadius(position, radius, found, &predicator);

    const float reach = radius * radius;
    float bestDistance = c_noBest;
    IPlayerControlObject* best = nullptr;
    bool bestPreferred = false;
    float bestOccupiedDistance = std::numeric_limits<float>::max();
    for (IObject* object : found) {
        EntryPoint* entry = asEntryPoint(object);
        IPlayerControlObject* candidate = entry ? findControlObjectAbove(object) : nullptr;
        if (!candidate) continue;
        const float exact = distance(position, object->getPosition());
        const float entryRadius = entryRadiusOf(object);
        if (!candidate->isOccupied()) {
            if (isDestroyedAbove(object)) continue;
            // Cutting to hundredths makes near-equal distances tie: 5.128 and 5.121 both become
            // 5.12, and the tie rule below then decides.
            const float d = std::trunc(exact * 100.0f) / 100.0f;
            // Strict, and on the cut distance: with an entry radius of 3, 2.999 becomes 2.99 and
            // passes, while 3.004 becomes 3.00 and fails. The negated form also rejects a NaN.
            if (!(d < (useEntryRadius ? entryRadius : radius))) continue;
            // The square of the search radius, held against the distance itself.
            if (d > reach) continue;
            if (d > bestDistance || (d == bestDistance && bestPreferred)) continue;
            // The team is read from the control object at the top of the hierarchy, not from the
            // candidate, which may be a position nested below it. The best is replaced only after
            // this check, so another team's vehicle never displaces a valid one.
            IPlayerControlObject* root = findControlObjectAbove(getRootObject(finderObjectOf(candidate)));
            if (!root) continue;
            const int32_t vehicleTeam = root->getTeam();
            if (vehicleTeam != team && vehicleTeam != 0) continue;
            best = candidate;
            bestDistance = d;
            bestPreferred = (templateFlagsOf(candidate) & c_preferredOnTie) != 0;
        } else if (occupied) {
            if (isDestroyedAbove(object)) continue;
            if (useEntryRadius && !(exact < entryRadius)) continue;
            // Uses the uncut distance, and on a tie the first one found stays, unlike the free
            // positions above.
            if (exact > reach || !(exact < bestOccupiedDistance)) continue;
            *occupied = candidate;
            bestOccupiedDistance = exact;
        }
    }
    return best;
}

}  // namespace

IObject* VehicleFinder::findEntryPoint(IPlayerControlObject* position) {
    IObject* object = finderObjectOf(position);
    if (!object) return nullptr;
    // Holds the first child of each sibling chain still to be walked. Taking them from the front
    // finishes one level before the next, which gives the breadth-first order.
    std::deque<IObject*> chains;
    IObject* part = object->getFirstChild();
    while (part) {
        for (; part; part = part->m_nextSibling) {
            if (part->queryInterface(IID_IEntryPointObject)) return part;
            // A nested position's children are not queued, because the entry points below it lead
            // to that position.
            if (!part->queryInterface(IID_IPlayerControlObject))
                if (IObject* first = part->getFirstChild()) chains.push_back(first);
        }
        if (chains.empty()) break;
        part = chains.front();
        chains.pop_front();
    }
    return nullptr;
}

IPlayerControlObject* VehicleFinder::isEnterable(IObject* object, const Vec3& position, float radius,
                                                 bool useEntryRadius) {
    if (search) return search->isEnterable(object, position, radius, useEntryRadius);
    IPlayerControlObject* holder = findControlObjectAbove(object);
    if (!holder || holder->isOccupied()) return nullptr;
    // Armour is required here, whereas the world search accepts a vehicle without any.
    if (!hasArmorAbove(object) || isDestroyedAbove(object)) return nullptr;
    IObject* entry = findEntryPoint(holder);
    if (!entry || !entry->m_template || entry->m_template->getClassId() != CID_EntryPointTemplate) return nullptr;
    // The entry point's radius replaces the caller's altogether, even when it is larger.
    if (useEntryRadius) radius = entryRadiusOf(entry);
    const Vec3 d = sub(object->getPosition(), position);
    // Compares squares to spare the root, and the edge counts as inside: at distance 3 with radius
    // 3, 9 > 9 is false and the holder is returned.
    return dot(d, d) > radius * radius ? nullptr : holder;
}

IPlayerControlObject* VehicleFinder::findNearest(const Vec3& position, float radius, int32_t team,
                                                 bool useEntryRadius, IPlayerControlObject** occupied) {
    if (!search) return worldFindNearest(position, radius, team, useEntryRadius, occupied);
    // Cleared beforehand, so a search that leaves the slot alone still reports no occupied
    // position.
    if (occupied) *occupied = nullptr;
    return search->findNearestPosition(position, radius, team, useEntryRadius, occupied);
}

IObject* VehicleFinder::findNearest(const Vec3& position, float radius, int32_t team, int32_t mode,
                                    IObject** resultSlot) {
    if (search) return search->findNearest(position, radius, team, mode, resultSlot);
    IObject* found = finderObjectOf(worldFindNearest(position, radius, team, mode == 1, nullptr));
    // Written on a miss too, so the slot then holds null and no earlier result.
    if (resultSlot) *resultSlot = found;
    return found;
}

}  // namespace kesk::orn2::world
