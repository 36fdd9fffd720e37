/*
 * Groups the networkables of object trees into descriptors with network ids and moves their state
 * to and from bit streams. Registration splits a tree into units, takes the slot layout kept for
 * the root's template and enters a descriptor for each unit that has slots. The first networkable
 * of a slot takes the snapshots, writes and saves for it, while a read goes to every one in the
 * slot. Writing, reading and saving walk the slots in the same order, which keeps stream and
 * baseline in step. The manager owns the descriptors, not the networkables in them.
 */
#include "Engine/World/Networkable/NetworkManager.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/World/IGameNetworked.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IRotationalBundleSettings.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableInfo.h"

namespace kesk::orn2::io {

NetworkManager* networkManager = nullptr;

namespace {

using world::IObject;
using world::NetworkableBase;
using world::NetworkableObjectBase;

// The cast is unchecked: every networkable handed to the manager must be a NetworkableBase.
NetworkableBase* baseOf(INetworkable* networkable) { return static_cast<NetworkableBase*>(networkable); }

// The networkable's world object; null for one without object part (a player, a manager).
IObject* objectOf(INetworkable* networkable) {
    IBase* part = networkable ? networkable->queryInterface(world::IID_INetworkableObject) : nullptr;
    return part ? static_cast<NetworkableObjectBase*>(static_cast<world::INetworkableObject*>(part))->getObject()
                : nullptr;
}

bool isPlayerControlObject(IObject* object) { return object->queryInterface(IID_IPlayerControlObject) != nullptr; }

bool forcesNetworkId(INetworkable* networkable) {
    const world::NetworkableInfo* info = baseOf(networkable)->getInfo();
    return info && info->getForceNetworkableId();
}

std::string templateName(IObject* object) {
    return object && object->m_template ? object->m_template->getName() : std::string();
}

uint32_t classOf(IObject* object) { return object->m_template ? object->m_template->getClassId() : 0; }

// Depth first, an object before its children; `visit` answers whether to go below the object.
template <typename Visit>
void walkPreOrder(IObject* top, Visit visit) {
    // An explicit stack takes the place of recursion. Children A, B and C lie on it as A, B, C
    // after the pushes and as C, B, A after the swaps, so A comes off next and its whole subtree
    // is visited before B. The cached layouts depend on this order, because they store members by
    // their position in it.
    std::vector<IObject*> pending{top};
    while (!pending.empty()) {
        IObject* object = pending.back();
        pending.pop_back();
        if (!visit(object)) continue;
        const size_t mark = pending.size();
        for (IObject* child = object->getFirstChild(); child; child = child->m_nextSibling) pending.push_back(child);
        // Children were pushed in tree order; the first must come off first.
        for (size_t a = mark, b = pending.size(); a + 1 < b; ++a, --b) std::swap(pending[a], pending[b - 1]);
    }
}

bool sameRotationalSettings(IObject* a, IObject* b) {
    auto* x = dynamic_cast<world::IRotationalBundleSettings*>(a->m_template);
    auto* y = dynamic_cast<world::IRotationalBundleSettings*>(b->m_template);
    // Without the settings to compare, separate slots are always correct.
    if (!x || !y) return false;
    return x->getAutomaticReset() == y->getAutomaticReset() && x->getInputToYaw() == y->getInputToYaw() &&
           x->getInputToPitch() == y->getInputToPitch() && x->getInputToRoll() == y->getInputToRoll() &&
           x->getMaxRotation() == y->getMaxRotation() && x->getMinRotation() == y->getMinRotation() &&
           x->getMaxSpeed() == y->getMaxSpeed() && x->getAcceleration() == y->getAcceleration();
}

// Decides whether two parts may share a slot. Parts of one template may, and so may two without a
// template. Parts of different templates need the same class, which must be a rotational bundle,
// and equal settings.
bool similar(IObject* a, IObject* b) {
    if (a->m_template == b->m_template) return true;
    if (!a->m_template || !b->m_template || a->m_template->getClassId() != b->m_template->getClassId()) return false;
    return a->m_template->queryClass(world::CID_RotationalBundleTemplate) && sameRotationalSettings(a, b);
}

}  // namespace

// clear moves descriptors from the map to the list, so none is in both and each is deleted once.
NetworkManager::~NetworkManager() {
    for (auto& [id, descriptor] : m_descriptors) delete descriptor;
    for (NetworkableDescriptor* descriptor : m_cleared) delete descriptor;
}

void NetworkManager::clear() {
    // Ghosts may still point at the descriptors of the old level; they are freed with the manager.
    for (auto& [id, descriptor] : m_descriptors) {
        // With both replication flags off, queueSnapshot turns down a retired descriptor that a
        // ghost may still hand in.
        descriptor->prioritised = false;
        descriptor->alwaysReplicated = false;
        descriptor->snapshotQueued = false;
        m_cleared.push_back(descriptor);
    }
    m_snapshotQueue.clear();
    m_snapshotsDue.clear();
    m_objects.clear();
    m_descriptors.clear();
    m_always.clear();
    m_prioritised.clear();
    m_nextNetworkId = 513;
}

// Sets the next automatic id to one past the largest in use, but not below the automatic range,
// and returns that largest id, or -1 when there is none. With 600 as the largest the next is 601;
// with 65535 the 16-bit cast gives 0, which allocateNetworkId moves to the start of the range.
int32_t NetworkManager::recomputeNextNetworkId() {
    const int32_t largest = m_descriptors.empty() ? -1 : m_descriptors.rbegin()->first;
    const int32_t next = largest + 1 < c_firstAutomaticId ? c_firstAutomaticId : largest + 1;
    m_nextNetworkId = static_cast<uint16_t>(next);
    return largest;
}

// Returns 0 on failure, and a request of 0 asks for an automatic id, so 0 is never an id of its
// own. Nothing is reserved here: an id counts as taken only once createDescriptor has entered it
// in m_descriptors.
uint16_t NetworkManager::allocateNetworkId(uint16_t requestedId) {
    if (requestedId != 0) {
        if (m_descriptors.count(requestedId)) {
            VD_LOG(c_DTError) << "Duplicate descriptor detected error " << requestedId;
            return 0;
        }
        // Keeps the counter ahead of requested ids: with the counter at 600, a request for 700
        // moves it to 701.
        if (m_nextNetworkId <= requestedId) m_nextNetworkId = static_cast<uint16_t>(requestedId + 1);
        return requestedId;
    }
    // Past 65535, and around ids still in use, automatic ids go on from 512; players' ids stay below it.
    uint32_t candidate = m_nextNetworkId;
    // The bound equals the size of the automatic range, so each id in it is tried once before the
    // search gives up.
    for (uint32_t tries = 0; tries <= 65535u - c_firstAutomaticId; ++tries, ++candidate) {
        if (candidate > 65535u || candidate < c_firstAutomaticId) candidate = c_firstAutomaticId;
        if (m_descriptors.count(static_cast<uint16_t>(candidate))) continue;
        m_nextNetworkId = static_cast<uint16_t>(candidate + 1);
        return static_cast<uint16_t>(candidate);
    }
    return 0;
}

uint32_t NetworkManager::getFreeAutomaticIdCount() const {
    // Counted below the automatic range, where at most the players' few hundred ids lie.
    const auto below =
        static_cast<size_t>(std::distance(m_descriptors.begin(), m_descriptors.lower_bound(c_firstAutomaticId)));
    const auto held = static_cast<uint32_t>(m_descriptors.size() - below);
    // The count is unsigned, so holding more than the range's count must give 0 here instead of
    // wrapping round to a huge number.
    return held < c_automaticIdCount ? c_automaticIdCount - held : 0;
}

uint16_t NetworkManager::registerObject(world::IPlayer* player) {
    IBase* found = player ? player->queryInterface(world::IID_INetworkable) : nullptr;
    if (!found) return 0;
    // Players get odd ids: player 0 gets 1, player 3 gets 7 and player 255 gets 511, the last one
    // below 512.
    const auto id = static_cast<uint16_t>(player->getId() * 2 + 1);
    return assignNetworkId(static_cast<INetworkable*>(found), id);
}

uint16_t NetworkManager::addObject(IObject* object, uint16_t requestedId) {
    if (!object) return 0;
    // Marked before the registration, so the template stays marked even when the tree gets no id.
    if (object->m_template) m_precacheTemplates[static_cast<int32_t>(object->m_template->getId())] = true;
    return registerObjectTree(object, requestedId);
}

// A networkable with a world object goes through addObject, which registers the whole tree below
// that object. One without an object gets a descriptor with a single slot. The result is 0 when no
// id could be had.
uint16_t NetworkManager::assignNetworkId(INetworkable* networkable, uint16_t requestedId) {
    if (!networkable) return 0;
    if (IObject* object = objectOf(networkable)) return addObject(object, requestedId);
    const uint16_t id = allocateNetworkId(requestedId);
    if (id == 0) {
        VD_LOG(c_DTError) << "Failed to assign networkID";
        return 0;
    }
    auto* descriptor = new NetworkableDescriptor();
    descriptor->slots.push_back({networkable});
    if (!enter(descriptor, id)) return 0;
    // Set after enter, because createDescriptor clears this flag.
    descriptor->root = true;
    return baseOf(networkable)->getNetworkId();
}

INetworkable* NetworkManager::networkableOf(IObject* object) {
    IBase* held = object ? object->m_networkable : nullptr;
    return held ? static_cast<INetworkable*>(held->queryInterface(world::IID_INetworkable)) : nullptr;
}

// Lists the parts that may each head a descriptor. The root stands for the tree only when there is
// no player-control object in it; otherwise the list holds those objects alone, in tree order.
void NetworkManager::collectUnits(IObject* root, std::vector<IObject*>& units) {
    walkPreOrder(root, [&](IObject* object) {
        if (isPlayerControlObject(object)) units.push_back(object);
        return true;
    });
    if (units.empty()) units.push_back(root);
}

// A member's position in this list is what a layout stores, so layoutFor and registerObjectTree
// must both collect through here and see the same order.
void NetworkManager::collectMembers(IObject* unit, std::vector<Member>& members) {
    walkPreOrder(unit, [&](IObject* object) {
        // A player-control object below the unit is a unit of its own.
        if (object != unit && isPlayerControlObject(object)) return false;
        if (INetworkable* networkable = networkableOf(object)) members.push_back({object, networkable});
        return true;
    });
}

// Works out for each unit which members share a slot and keeps the result under the root's
// template id, so later trees of that template skip the work. For a root without a template the
// pointer leads to m_uncachedLayout, which the next such call overwrites, so it must be used
// before then.
const DescriptorLayout* NetworkManager::layoutFor(IObject* root, const std::vector<IObject*>& units) {
    const bool cached = root->m_template != nullptr;
    const auto key = cached ? static_cast<int32_t>(root->m_template->getId()) : 0;
    if (cached) {
        const auto found = m_layoutCache.find(key);
        if (found != m_layoutCache.end()) return &found->second;
    }
    ++m_layoutBuilds;
    DescriptorLayout layout;
    std::vector<Member> members;
    for (IObject* unit : units) {
        members.clear();
        collectMembers(unit, members);
        auto& slots = layout.units.emplace_back();
        for (uint32_t i = 0; i < members.size(); ++i) {
            const Member& m = members[i];
            const bool child = m.object->m_parent != nullptr;
            // A projectile is left out while it hangs below another object; one without a parent
            // gets its slot.
            if (child && classOf(m.object) == CID_ProjectileTemplate) continue;
            // A part that forces an id of its own is left out too, unless the registration started
            // from it, which is how it comes to head its own descriptor.
            if (child && m.object != root && forcesNetworkId(m.networkable)) continue;
            const world::NetworkableInfo* info = baseOf(m.networkable)->getInfo();
            bool placed = false;
            // A unique networkable skips the search and opens a new slot. Any other joins the
            // first slot whose front member is similar: with two wheels of one template and a gun
            // as members 0, 1 and 2, the slots become {0, 1} and {2}.
            if (!(info && info->getIsUnique())) {
                for (auto& slot : slots) {
                    if (!similar(members[slot.front()].object, m.object)) continue;
                    slot.push_back(i);
                    placed = true;
                    break;
                }
            }
            if (placed) continue;
            // Members that joined an existing slot have left the loop body by now, so a full
            // descriptor still takes in parts similar to those it has.
            if (slots.size() == c_maxDescriptorSlots) {
                VD_LOG(c_DTWarning) << "Networkable descriptor of " << templateName(unit) << " has no slot left for "
                                    << templateName(m.object) << ": the part is not replicated";
                continue;
            }
            slots.push_back({i});
        }
    }
    if (!cached) {
        m_uncachedLayout = std::move(layout);
        return &m_uncachedLayout;
    }
    return &m_layoutCache.emplace(key, std::move(layout)).first->second;
}

// Enters a descriptor for each unit that has slots and returns the id the root's networkable then
// carries. A root without a networkable ends the registration at once, even when parts below it
// have one.
uint16_t NetworkManager::registerObjectTree(IObject* root, uint16_t requestedId) {
    INetworkable* rootNetworkable = networkableOf(root);
    if (!rootNetworkable) return 0;
    std::vector<IObject*> units;
    collectUnits(root, units);
    const DescriptorLayout* layout = layoutFor(root, units);
    if (layout->units.size() != units.size())
        VD_LOG(c_DTWarning) << "Object tree of " << templateName(root)
                            << " differs from the first of its template: only the parts it shares are replicated";
    bool first = true;
    std::vector<Member> members;
    for (size_t u = 0; u < units.size() && u < layout->units.size(); ++u) {
        members.clear();
        collectMembers(units[u], members);
        auto* descriptor = new NetworkableDescriptor();
        for (const auto& indexes : layout->units[u]) {
            std::vector<INetworkable*> slot;
            // The layout may stem from another tree of the same template, so an index can lie past
            // the members of this one.
            for (uint32_t index : indexes)
                if (index < members.size()) slot.push_back(members[index].networkable);
            if (!slot.empty()) descriptor->slots.push_back(std::move(slot));
        }
        if (descriptor->slots.empty()) {
            delete descriptor;
            continue;
        }
        // Only the first unit with slots tries the requested id; the rest take automatic ones.
        // When that id is already taken, this unit is dropped and the others are still entered.
        const uint16_t id = allocateNetworkId(first ? requestedId : 0);
        first = false;
        if (id == 0) {
            VD_LOG(c_DTError) << "Failed to assign networkID";
            delete descriptor;
            continue;
        }
        if (enter(descriptor, id) && units[u] == root) descriptor->root = true;
    }
    return baseOf(rootNetworkable)->getNetworkId();
}

// createDescriptor returns nothing, so the map tells whether it took the descriptor. After false
// the descriptor is deleted and the caller must not touch it again.
bool NetworkManager::enter(NetworkableDescriptor* descriptor, uint16_t id) {
    createDescriptor(descriptor, id);
    const auto found = m_descriptors.find(id);
    if (found != m_descriptors.end() && found->second == descriptor) return true;
    delete descriptor;
    return false;
}

// Drops empty slots, fills in the descriptor's fields and enters it in the maps, the snapshot
// queue and the game's ghosts. Every refusal comes before the first map is touched, so enter can
// delete a refused descriptor without leaving a pointer to it behind.
void NetworkManager::createDescriptor(NetworkableDescriptor* descriptor, uint16_t id) {
    if (!descriptor) return;
    // Every slot has its writer, and a ghost's masks cover every slot.
    for (auto& slot : descriptor->slots) std::erase(slot, nullptr);
    std::erase_if(descriptor->slots, [](const std::vector<INetworkable*>& slot) { return slot.empty(); });
    if (descriptor->slots.size() > c_maxDescriptorSlots) {
        VD_LOG(c_DTWarning) << "Networkable descriptor " << id << " has " << descriptor->slots.size()
                            << " slots: those past " << c_maxDescriptorSlots << " are not replicated";
        descriptor->slots.resize(c_maxDescriptorSlots);
    }
    INetworkable* first = descriptor->first();
    if (!first) return;
    // A taken id is refused before anything of the descriptor's is entered.
    if (m_descriptors.count(id)) {
        VD_LOG(c_DTError) << "Duplicate descriptor " << id << " detected error";
        return;
    }
    // The networkable heading the descriptor carries the id; takeSnapshotsDue and
    // unregisterObjectTree find the descriptor through it.
    NetworkableBase* base = baseOf(first);
    base->setNetworkId(id);
    descriptor->networkId = id;
    descriptor->root = false;
    descriptor->minimumBits = 0;
    descriptor->controlNumber = -1;
    if (IObject* object = objectOf(first)) {
        m_objects[id] = object;
        if (auto* control = queryAs<world::IPlayerControlObject>(object, IID_IPlayerControlObject))
            descriptor->controlNumber = control->getPcoId();
        else if (!forcesNetworkId(first) && object->m_parent) {
            IObject* top = object;
            while (top->m_parent) top = top->m_parent;
            // This is only logged: the descriptor is still entered below.
            VD_LOG(c_DTError) << "Descriptors can only be assigned to PCO:s or RootObjects. RootObject = "
                              << templateName(top) << " Object = " << templateName(object);
        }
    }
    m_descriptors[id] = descriptor;
    // A networkable without an object, or with a negative priority, goes to the always list and
    // the rest to the prioritised one. A priority of exactly 0 is entered and queued there, but no
    // ghost is asked for.
    if (!objectOf(first) || base->getBasePriority() < 0.0f) {
        m_always[id] = descriptor;
        descriptor->alwaysReplicated = true;
        // Has to follow the flag, since queueSnapshot ignores a descriptor that has neither
        // replication flag set.
        queueSnapshot(descriptor);
        if (m_game) m_game->addGhostForAllClients(descriptor);
    } else {
        m_prioritised[id] = descriptor;
        descriptor->prioritised = true;
        queueSnapshot(descriptor);
        if (m_game && base->getBasePriority() > 0.0f) m_game->addGhostForAllClientsByPriority(descriptor);
    }
    // Only the first of each slot counts, as only it writes: slots with minimums of 11 and 4 bits
    // make 15, the room writeSlots asks for before it starts.
    for (const auto& slot : descriptor->slots) descriptor->minimumBits += slot.front()->minimumBits();
}

// Takes the descriptor out of the lists and maps, then has the game remove its ghosts while the
// pointer is still valid, and deletes it last.
void NetworkManager::forget(uint16_t networkId, NetworkableDescriptor* descriptor) {
    if (descriptor->snapshotQueued) std::erase(m_snapshotQueue, descriptor);
    // Nulled and not erased, because a caller may be walking the list that takeSnapshotsDue
    // returned, and erasing would shift the entries under it. Such a caller has to skip nulls.
    std::replace(m_snapshotsDue.begin(), m_snapshotsDue.end(), descriptor, static_cast<NetworkableDescriptor*>(nullptr));
    m_objects.erase(networkId);
    m_descriptors.erase(networkId);
    m_always.erase(networkId);
    m_prioritised.erase(networkId);
    if (m_game) m_game->removeGhostForAllClients(descriptor);
    delete descriptor;
}

void NetworkManager::unregister(uint16_t networkId) {
    NetworkableDescriptor* descriptor = getDescriptor(networkId);
    if (!descriptor) return;
    IObject* object = objectOf(descriptor->first());
    if (!object) {
        forget(networkId, descriptor);
        return;
    }
    // For a world object the descriptors of all units in the tree below it go as well, not just
    // the one with this id.
    unregisterObjectTree(object);
}

void NetworkManager::unregisterObjectTree(IObject* object) {
    // Every part that may head a descriptor: the player-control objects, the root, and a part replicated under an
    // id of its own (a kit's weapon), whose descriptor would otherwise outlive its networkable.
    std::vector<IObject*> units;
    walkPreOrder(object, [&](IObject* o) {
        if (o == object || isPlayerControlObject(o) || o->m_networkable) units.push_back(o);
        return true;
    });
    for (IObject* unit : units) {
        INetworkable* networkable = networkableOf(unit);
        if (!networkable) continue;
        const uint16_t id = baseOf(networkable)->getNetworkId();
        NetworkableDescriptor* descriptor = getDescriptor(id);
        // Only the descriptor this unit heads: an id left over from an earlier level may name another one now.
        if (descriptor && descriptor->first() == networkable) forget(id, descriptor);
    }
}

IObject* NetworkManager::getObject(uint16_t networkId) {
    const auto found = m_objects.find(networkId);
    return found == m_objects.end() ? nullptr : found->second;
}

NetworkableDescriptor* NetworkManager::getDescriptor(uint16_t networkId) {
    const auto found = m_descriptors.find(networkId);
    return found == m_descriptors.end() ? nullptr : found->second;
}

// Writes each slot through its first networkable. False means that the descriptor is missing, that
// too few bits are left, or that a writer failed; in the last case the slots written before it
// stay in the stream, which is not rewound here.
bool NetworkManager::writeSlots(BitStream& stream, NetworkableDescriptor* descriptor, StateBuffer* baseline,
                                const uint32_t* masks, int32_t kind, bool applyFullMask) {
    if (!descriptor || descriptor->minimumBits > stream.getBitsLeft()) return false;
    if (baseline) baseline->cursor = 0;
    for (size_t i = 0; i < descriptor->slots.size() && i < c_maxDescriptorSlots; ++i) {
        if (descriptor->slots[i].empty()) continue;
        INetworkable* writer = descriptor->slots[i].front();
        // With applyFullMask the slot's mask is cut to the fields of a full update, so 0x1A
        // against a full mask of 0x0F leaves 0x0A. Without it the given mask passes unchanged, or
        // all ones when there are no masks, and the writer gets kind 3 and full precision.
        uint32_t mask = 0xFFFFFFFF;
        if (applyFullMask) mask = masks ? writer->fullUpdateMask() & masks[i] : writer->fullUpdateMask();
        else if (masks) mask = masks[i];
        if (!writer->write(stream, baseline, mask, applyFullMask ? kind : 3, !applyFullMask)) return false;
    }
    return true;
}

bool NetworkManager::writeDescriptor(BitStream& stream, uint16_t networkId, const uint32_t* masks, int32_t kind,
                                     bool applyFullMask) {
    // An unknown id becomes a null descriptor, which writeSlots answers with false.
    return writeDescriptor(stream, getDescriptor(networkId), masks, kind, applyFullMask);
}

bool NetworkManager::writeDescriptor(BitStream& stream, NetworkableDescriptor* descriptor, const uint32_t* masks,
                                     int32_t kind, bool applyFullMask) {
    return writeSlots(stream, descriptor, nullptr, masks, kind, applyFullMask);
}

bool NetworkManager::writeDescriptorDelta(BitStream& stream, NetworkableDescriptor* descriptor,
                                          StateBuffer* baseline, const uint32_t* masks, int32_t kind,
                                          bool applyFullMask) {
    return writeSlots(stream, descriptor, baseline, masks, kind, applyFullMask);
}

bool NetworkManager::writeDescriptorDelta(BitStream& stream, uint16_t networkId, StateBuffer* baseline,
                                          const uint32_t* masks, int32_t kind, bool applyFullMask) {
    return writeDescriptorDelta(stream, getDescriptor(networkId), baseline, masks, kind, applyFullMask);
}

// Gives the same bits to every networkable of a slot by going back to the slot's start before each
// read. The slots must match the sender's in number and order, since writeSlots puts no slot marks
// into the stream. True only says that the descriptor was there, as the reads themselves report
// nothing.
bool NetworkManager::readSlots(BitStream& stream, NetworkableDescriptor* descriptor, StateBuffer* baseline,
                               float timeStamp, bool reset, bool fullPrecision) {
    if (!descriptor) return false;
    if (baseline) baseline->cursor = 0;
    for (const auto& slot : descriptor->slots) {
        if (slot.empty()) continue;
        BitStreamPosition start;
        stream.savePosition(start);
        // The baseline holds one record per slot, so all networkables of the slot have to start
        // from the same cursor.
        const uint16_t record = baseline ? baseline->cursor : 0;
        BitStreamPosition end;
        uint16_t after = record;
        for (size_t m = 0; m < slot.size(); ++m) {
            stream.restorePosition(start);
            if (baseline) baseline->cursor = record;
            slot[m]->read(stream, timeStamp, reset, baseline, fullPrecision);
            // The slot's writer sent the data; where its read ends, the slot's data ends.
            if (m == 0) {
                stream.savePosition(end);
                if (baseline) after = baseline->cursor;
            }
        }
        // A later reader may have stopped elsewhere, so the next slot starts from the end of the
        // first one's read.
        stream.restorePosition(end);
        if (baseline) baseline->cursor = after;
    }
    return true;
}

bool NetworkManager::readDescriptor(BitStream& stream, NetworkableDescriptor* descriptor, float timeStamp, bool reset,
                                    bool fullPrecision) {
    return readSlots(stream, descriptor, nullptr, timeStamp, reset, fullPrecision);
}

bool NetworkManager::readDescriptor(BitStream& stream, uint16_t networkId, float timeStamp, bool reset,
                                    bool fullPrecision) {
    return readDescriptor(stream, getDescriptor(networkId), timeStamp, reset, fullPrecision);
}

bool NetworkManager::readDescriptorDelta(BitStream& stream, NetworkableDescriptor* descriptor, StateBuffer* baseline,
                                         float timeStamp, bool reset, bool fullPrecision) {
    return readSlots(stream, descriptor, baseline, timeStamp, reset, fullPrecision);
}

bool NetworkManager::readDescriptorDelta(BitStream& stream, uint16_t networkId, StateBuffer* baseline,
                                         float timeStamp, bool reset, bool fullPrecision) {
    return readDescriptorDelta(stream, getDescriptor(networkId), baseline, timeStamp, reset, fullPrecision);
}

bool NetworkManager::saveStates(StateBuffer& buffer, uint16_t networkId) {
    return saveStates(buffer, getDescriptor(networkId));
}

// Saves one record per slot, from its first networkable, in the order in which writeSlots and
// readSlots walk the slots. After false the buffer may be partly filled and is no complete
// baseline.
bool NetworkManager::saveStates(StateBuffer& buffer, NetworkableDescriptor* descriptor) {
    if (!descriptor) return false;
    buffer.cursor = 0;
    for (const auto& slot : descriptor->slots)
        if (!slot.empty() && !slot.front()->saveState(buffer)) return false;
    return true;
}

// The caller provides a mask for each slot, up to c_maxDescriptorSlots. Changed bits are added to
// what a mask already holds, so clearing it between rounds is up to the caller.
bool NetworkManager::snapshotDescriptor(NetworkableDescriptor* descriptor, uint32_t* masks) {
    if (!descriptor || !masks) return false;
    for (size_t i = 0; i < descriptor->slots.size() && i < c_maxDescriptorSlots; ++i)
        if (!descriptor->slots[i].empty()) descriptor->slots[i].front()->snapshot(masks[i]);
    return true;
}

// The queued flag keeps a descriptor in the queue at most once, and one that is not entered in
// either replication map is turned down.
void NetworkManager::queueSnapshot(NetworkableDescriptor* descriptor) {
    if (!descriptor || !(descriptor->prioritised || descriptor->alwaysReplicated) || descriptor->snapshotQueued)
        return;
    descriptor->snapshotQueued = true;
    m_snapshotQueue.push_back(descriptor);
}

// Turns the marks made so far into queue entries and hands the queue over. The list belongs to the
// manager and is replaced by the next call; until then forget may set entries in it to null.
const std::vector<NetworkableDescriptor*>& NetworkManager::takeSnapshotsDue() {
    // A mark names the networkable, which names its descriptor by its id when it is the descriptor's first;
    // marks of anything else (a client's replicas, a networkable not registered yet) lead nowhere.
    m_marked.clear();
    NetworkableBase::takeMarkedNetworkables(m_marked);
    for (NetworkableBase* networkable : m_marked) {
        NetworkableDescriptor* descriptor = getDescriptor(networkable->getNetworkId());
        if (descriptor && descriptor->first() == static_cast<INetworkable*>(networkable)) queueSnapshot(descriptor);
    }
    // After the swap the queue holds the previous round's list, which is dropped. No entry of the
    // new list is null yet, because forget erases from the queue and puts nulls only into the due
    // list, so the loop below needs no check.
    m_snapshotsDue.swap(m_snapshotQueue);
    m_snapshotQueue.clear();
    // Cleared before the caller takes the snapshots, so a descriptor marked in the meantime can be
    // queued for the next round.
    for (NetworkableDescriptor* descriptor : m_snapshotsDue) descriptor->snapshotQueued = false;
    return m_snapshotsDue;
}

// takeSnapshotsDue follows a mark only from a descriptor's first networkable, so with two slots a
// change marked in the second would go unnoticed. For that reason only a descriptor with a single
// slot may rely on marks alone.
bool NetworkManager::snapshotsOnlyWhenMarked(NetworkableDescriptor* descriptor) {
    if (!descriptor || descriptor->slots.size() != 1) return false;
    INetworkable* first = descriptor->first();
    return first && baseOf(first)->snapshotsOnlyWhenMarked();
}

}  // namespace kesk::orn2::io
