#include "Game/Ghosts/GhostManager.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string>

#include "Engine/Core/LogMessage.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/Networkable/NetworkableInfo.h"

namespace kesk::vd {

using orn2::io::BitStream;
using orn2::io::BitStreamPosition;
using orn2::io::NetworkManager;
using orn2::world::IObject;
using orn2::world::NetworkableBase;
using orn2::world::NetworkableObjectBase;

namespace {

int32_t g_numDeltasPerBaseLine = 5;

template <typename T>
T* takeFrom(orn2::IMemoryPool* pool) {
    if (!pool) {
        VD_LOG_FATAL << "mem err";
        return nullptr;
    }
    void* element = pool->allocate(sizeof(T));
    return element ? new (element) T() : nullptr;
}

template <typename T>
void giveBack(orn2::IMemoryPool* pool, T* element) {
    if (!element) return;
    if (!pool) {
        VD_LOG_FATAL << "mem err";
        return;
    }
    element->~T();
    pool->free(element);
}

std::string templateNameOf(NetworkableDescriptor* descriptor) {
    NetworkableObjectBase* part = orn2::world::networkableObjectPartOf(descriptor ? descriptor->first() : nullptr);
    IObject* object = part ? part->getObject() : nullptr;
    while (object && object->m_parent) object = object->m_parent;
    if (object && object->m_template) return object->m_template->getName();
    return descriptor ? "network id " + std::to_string(descriptor->networkId) : std::string();
}

// A state that cannot be sent is a template's fault and comes back every packet: each is reported once.
bool firstReport(const std::string& key) {
    static std::set<std::string> reported;
    return reported.insert(key).second;
}

// Folds a change into a ghost's masks, the first slot's into `first` and the others into `rest`, whose slot 0 is
// not used; whether the change had any bit. A change of the first slot alone, the common one, reads nothing of
// `rest`.
inline bool foldChange(const StateMaskSet& masks, uint32_t& first, StateMaskSet& rest) {
    static_assert(c_maxDescriptorSlots % 2 == 0, "the slots are read as whole 64-bit words");
    uint64_t words[c_maxDescriptorSlots / 2];
    std::memcpy(words, masks, sizeof words);
    uint64_t others = masks[1];
    for (uint32_t w = 1; w < c_maxDescriptorSlots / 2; ++w) others |= words[w];
    if (others != 0)
        for (uint32_t i = 1; i < c_maxDescriptorSlots; ++i) rest[i] |= masks[i];
    first |= masks[0];
    return (masks[0] | others) != 0;
}

void reportOversized(const char* what, NetworkableDescriptor* descriptor, uint32_t bits, uint32_t limit) {
    const std::string name = templateNameOf(descriptor);
    if (!firstReport(std::string(what) + " of " + name)) return;
    VD_LOG(orn2::c_DTWarning) << what << " of " << name << " needs " << bits << " bits, more than " << limit
                              << ": it is not sent";
}

}  // namespace

int32_t GhostManager::getNumDeltasPerBaseLine() { return g_numDeltasPerBaseLine; }
void GhostManager::setNumDeltasPerBaseLine(int32_t count) { g_numDeltasPerBaseLine = count; }

GhostManager::GhostManager(Side side, NetworkManager* net)
    : m_side(side), m_net(net), m_baselines(new (std::nothrow) orn2::world::StateBuffer[c_baselineSlots]) {
    if (!m_baselines) VD_LOG_FATAL << "Failed to allocate baseLine date";
}

GhostManager::~GhostManager() {
    m_dueCount = m_dueTaken = m_candidateCount = 0;
    m_records.reset();
    m_ghostCount = 0;
    for (GhostPacketRecord* record : m_inFlight) freeRecord(record);
    m_inFlight.clear();
}

NetworkManager* GhostManager::net() const { return m_net ? m_net : orn2::io::networkManager; }

void GhostManager::fillFreeIds() {
    for (uint32_t i = 0; i < c_ghostIds; ++i) m_freeIds[i] = static_cast<uint16_t>(i);
    m_freeHead = 0;
    m_freeCount = c_ghostIds;
    m_freeIdsFilled = true;
}

bool GhostManager::allocateGhostId(uint16_t& id) {
    if (!m_freeIdsFilled) fillFreeIds();
    if (m_freeCount == 0) return false;
    id = m_freeIds[m_freeHead];
    m_freeHead = (m_freeHead + 1) % c_ghostIds;
    --m_freeCount;
    return true;
}

void GhostManager::releaseGhostId(uint16_t id) {
    if (m_freeCount >= c_ghostIds) return;
    m_freeIds[(m_freeHead + m_freeCount) % c_ghostIds] = id;
    ++m_freeCount;
}

GhostRecord* GhostManager::findByNetworkId(uint16_t networkId) const {
    const uint16_t slot = m_ghostIdOfNetworkId ? m_ghostIdOfNetworkId[networkId] : 0;
    return slot == 0 ? nullptr : &m_records[slot - 1u];
}

void GhostManager::setState(GhostRecord* ghost, uint32_t state) {
    if (ghost->m_state == state) return;
    if (ghost->m_state == c_ghostRemoved) --m_removedCount;
    if (state == c_ghostRemoved) ++m_removedCount;
    ghost->m_state = static_cast<uint8_t>(state);
}

void GhostManager::gatherMasks(const GhostRecord& ghost, uint32_t* into) const {
    std::memcpy(into, m_states[ghost.m_ghostId].m_stateMasks, sizeof(StateMaskSet));
    into[0] = m_firstMasks[ghost.m_ghostId];
}

GhostManager::MaskCopy GhostManager::getStateMasks(const GhostRecord& ghost) const {
    MaskCopy masks;
    gatherMasks(ghost, masks.data());
    return masks;
}

void GhostManager::setAllMasks(GhostRecord* ghost) {
    StateMaskSet& masks = stateOf(ghost).m_stateMasks;
    for (uint32_t i = 1; i < c_maxDescriptorSlots; ++i) masks[i] = 0xFFFFFFFF;
    m_firstMasks[ghost->m_ghostId] = 0xFFFFFFFF;
    ghost->m_hasChanges = true;
}

inline void GhostManager::orMasks(GhostRecord* ghost, const StateMaskSet& masks) {
    if (foldChange(masks, m_firstMasks[ghost->m_ghostId], stateOf(ghost).m_stateMasks)) ghost->m_hasChanges = true;
}

void GhostManager::clearMasks(GhostRecord* ghost) {
    StateMaskSet& masks = stateOf(ghost).m_stateMasks;
    for (uint32_t i = 1; i < c_maxDescriptorSlots; ++i) masks[i] = 0;
    m_firstMasks[ghost->m_ghostId] = 0;
    ghost->m_hasChanges = false;
}

void GhostManager::addGhost(NetworkableDescriptor* descriptor, float priority, bool raiseOnly) {
    if (!descriptor) return;
    const uint16_t networkId = descriptor->networkId;
    if (GhostRecord* ghost = findByNetworkId(networkId)) {
        // Another object took the id while the old one's removal waited (or the same one came back after its
        // removal was asked for): the client needs all of it.
        GhostState& state = stateOf(ghost);
        if (state.m_descriptor != descriptor && descriptor->slots.size() <= c_maxDescriptorSlots) {
            state.m_descriptor = descriptor;
            state.m_maskCount = static_cast<int32_t>(descriptor->slots.size());
            setAllMasks(ghost);
            ghost->m_sendable = isSendable(descriptor);
        }
        setState(ghost, c_ghostLive);
        if (!raiseOnly || ghost->m_priority >= c_replacedPriority)
            ghost->m_priority = priority;
        else
            ghost->m_priority = std::max(ghost->m_priority, priority);
        return;
    }
    if (descriptor->slots.size() > c_maxDescriptorSlots) {
        // The network manager cuts descriptors to 12 slots, so this one was not made by it.
        VD_LOG(orn2::c_DTWarning) << "To many statemasks: descriptor " << networkId << " gets no ghost";
        return;
    }
    uint16_t ghostId = 0;
    if (!allocateGhostId(ghostId)) {
        // The object stays out of this client's scope until a ghost of the client's is freed; a prioritised one
        // is offered again by the next scope pass, a permanent one when an id frees.
        if (priority < 0.0f && !m_waitingIds.test(networkId)) {
            m_waitingIds.set(networkId);
            m_waitingPermanent.push_back(descriptor);
        }
        if (!m_outOfIdsReported)
            VD_LOG(orn2::c_DTWarning) << "Out of ghost ids: connection " << m_connectionId << " holds "
                                      << c_ghostIds << " ghosts, network id " << networkId << " waits";
        m_outOfIdsReported = true;
        return;
    }
    if (!m_records) {
        // Made with the first ghost, once: a connection that never has one holds neither.
        m_records.reset(new (std::nothrow) GhostRecord[c_ghostIds]);
        m_states.reset(new (std::nothrow) GhostState[c_ghostIds]);
        m_firstMasks.reset(new (std::nothrow) uint32_t[c_ghostIds]());
        m_ghostIdOfNetworkId.reset(new (std::nothrow) uint16_t[c_networkIds]());
        if (!m_records || !m_states || !m_firstMasks || !m_ghostIdOfNetworkId) {
            VD_LOG_FATAL << "mem err";
            m_records.reset();
            m_states.reset();
            m_firstMasks.reset();
            m_ghostIdOfNetworkId.reset();
            releaseGhostId(ghostId);
            return;
        }
    }
    GhostRecord* ghost = &m_records[ghostId];
    *ghost = GhostRecord();
    ghost->m_inUse = true;
    ghost->m_ghostId = ghostId;
    ghost->m_state = c_ghostLive;
    ghost->m_networkId = networkId;
    GhostState& state = stateOf(ghost);
    state = GhostState();
    state.m_descriptor = descriptor;
    state.m_maskCount = static_cast<int32_t>(descriptor->slots.size());
    setAllMasks(ghost);
    ghost->m_priority = c_replacedPriority;
    ghost->m_accumulatedPriority = 0.0f;
    ghost->m_permanent = priority < 0.0f;
    ghost->m_sendable = isSendable(descriptor);
    m_ghostIdOfNetworkId[networkId] = static_cast<uint16_t>(ghostId + 1u);
    ++m_ghostCount;
}

bool GhostManager::isSendable(NetworkableDescriptor* descriptor) const {
    // A client can only take state for an object it has created; an object with a forced id it has already.
    orn2::world::INetworkable* first = descriptor->first();
    if (!first || !orn2::world::networkableObjectPartOf(first) || m_confirmedCreations.test(descriptor->networkId)) return true;
    const orn2::world::NetworkableInfo* info = orn2::world::networkableBaseOf(first)->getInfo();
    return info && info->getForceNetworkableId();
}

void GhostManager::markForRemoval(GhostRecord* ghost) {
    setState(ghost, c_ghostRemoved);
    ghost->m_priority = c_replacedPriority;
    ghost->m_removalWritten = false;
}

void GhostManager::removeGhost(NetworkableDescriptor* descriptor) {
    if (!descriptor) return;
    if (m_waitingIds.test(descriptor->networkId) && std::erase(m_waitingPermanent, descriptor) > 0)
        m_waitingIds.reset(descriptor->networkId);
    GhostRecord* ghost = findByNetworkId(descriptor->networkId);
    if (!ghost) return;
    markForRemoval(ghost);
    // The descriptor is about to be freed; a removal needs no more than the network id.
    stateOf(ghost).m_descriptor = nullptr;
}

void GhostManager::markAllOutOfScope() {
    for (uint32_t id = 0; id < c_ghostIds && m_records; ++id) {
        GhostRecord* ghost = &m_records[id];
        if (!ghost->m_inUse) continue;
        if (ghost->m_permanent)
            ghost->m_priority = c_permanentPriority;
        else
            markForRemoval(ghost);
    }
}

void GhostManager::reset() {
    m_dueCount = m_dueTaken = m_candidateCount = 0;
    markAllOutOfScope();
    purgeRemovedGhosts(true);
}

void GhostManager::freeGhost(GhostRecord* ghost) {
    setState(ghost, c_ghostLive);
    releaseGhostId(ghost->m_ghostId);
    if (m_ghostIdOfNetworkId[ghost->m_networkId] == ghost->m_ghostId + 1u) m_ghostIdOfNetworkId[ghost->m_networkId] = 0;
    ghost->m_inUse = false;
    --m_ghostCount;
    m_outOfIdsReported = false;
}

void GhostManager::purgeRemovedGhosts(bool all) {
    // Ascending ghost id, so the ids reach the free ring in a fixed order.
    for (uint32_t id = 0; id < c_ghostIds && m_removedCount > 0; ++id) {
        GhostRecord* ghost = &m_records[id];
        if (!ghost->m_inUse || ghost->m_state != c_ghostRemoved) continue;
        // A ghost sent live and marked since has no accumulated priority either; the client still holds it
        // until its removal goes out. One the client never had needs none.
        const bool settled = ghost->m_removalWritten || !ghost->m_sendable;
        if (all || (settled && ghost->m_accumulatedPriority <= 0.0f)) freeGhost(ghost);
    }
    offerWaitingPermanent();
}

void GhostManager::offerWaitingPermanent() {
    size_t offered = 0;
    while (offered < m_waitingPermanent.size() && m_freeCount > 0) {
        NetworkableDescriptor* descriptor = m_waitingPermanent[offered++];
        m_waitingIds.reset(descriptor->networkId);
        // A level's load forgets its descriptors all at once: only one its network manager still holds is offered.
        NetworkManager* manager = net();
        if (manager && manager->getDescriptor(descriptor->networkId) != descriptor) continue;
        addGhost(descriptor, -1.0f, false);
    }
    m_waitingPermanent.erase(m_waitingPermanent.begin(), m_waitingPermanent.begin() + ptrdiff_t(offered));
}

GhostManager::DueKey GhostManager::dueKey(float accumulated, uint16_t ghostId, uint16_t index) {
    // The send order: the higher accumulated priority first, and of two equal ones the lower ghost id, so that which
    // of two equally due ghosts fills the last place of a full packet is fixed. A float's bits sort as its value
    // once a negative one's are all flipped and a positive one's sign is set; -0 is 0.
    if (accumulated == 0.0f) accumulated = 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &accumulated, sizeof bits);
    bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    return (DueKey(bits) << 32) | (DueKey(static_cast<uint16_t>(~ghostId)) << 16) | index;
}

void GhostManager::refresh(uint32_t roundTick) {
    m_packetTick = roundTick;
    m_packetTime = roundTick / c_ticksPerSecond;
    m_dueTaken = 0;
    m_candidateCount = 0;
    m_candidatesFresh = true;
    GhostRecord* records = m_records.get();
    DueKey* due = m_due.data();
    uint32_t size = 0;
    for (uint32_t id = 0; records && id < c_ghostIds; ++id) {
        GhostRecord* ghost = &records[id];
        if (!ghost->m_inUse || !ghost->m_sendable) continue;
        if (ghost->m_state == c_ghostLive && !ghost->m_hasChanges) continue;
        ghost->m_accumulatedPriority += ghost->m_priority;
        due[size] = dueKey(ghost->m_accumulatedPriority, static_cast<uint16_t>(id), static_cast<uint16_t>(size));
        considerForPacket(due[size]);
        ++size;
    }
    m_dueCount = size;
}

inline void GhostManager::considerForPacket(DueKey key) {
    // A heap whose top is the candidate sent last: most keys are below it and cost one comparison.
    DueKey* heap = m_candidates.data();
    if (m_candidateCount < c_maxHeapGhostsPerPacket) {
        heap[m_candidateCount++] = key;
        std::push_heap(heap, heap + m_candidateCount, std::greater<DueKey>());
        return;
    }
    if (key <= heap[0]) return;
    // The top gives way; the key sinks to its place.
    const uint32_t count = m_candidateCount;
    uint32_t hole = 0;
    for (uint32_t child = 1; child < count; child = 2 * hole + 1) {
        if (child + 1 < count && heap[child + 1] < heap[child]) ++child;
        if (key <= heap[child]) break;
        heap[hole] = heap[child];
        hole = child;
    }
    heap[hole] = key;
}

void GhostManager::reselectForPacket() {
    uint32_t kept = 0;
    m_candidateCount = 0;
    for (uint32_t i = 0; i < m_dueCount; ++i) {
        if (m_due[i] == 0) continue;
        m_due[kept] = (m_due[i] & ~DueKey(0xFFFF)) | kept;
        considerForPacket(m_due[kept]);
        ++kept;
    }
    m_dueCount = kept;
    m_dueTaken = 0;
}

void GhostManager::applyChangeMasks(const std::vector<DescriptorChange>& changes) {
    if (!m_ghostIdOfNetworkId) return;
    // The changes reach the tables at random: each is asked for a few changes ahead of its use, so that the
    // reads overlap.
    constexpr size_t c_indexAhead = 16;
    constexpr size_t c_ghostAhead = 8;
    // The tables in locals: the stores below could otherwise change them as far as the compiler knows.
    const uint16_t* ghostIdOf = m_ghostIdOfNetworkId.get();
    GhostRecord* records = m_records.get();
    GhostState* states = m_states.get();
    uint32_t* firstMasks = m_firstMasks.get();
    const size_t count = changes.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + c_indexAhead < count)
            if (const NetworkableDescriptor* ahead = changes[i + c_indexAhead].m_descriptor)
                __builtin_prefetch(&ghostIdOf[ahead->networkId]);
        if (i + c_ghostAhead < count)
            if (const NetworkableDescriptor* ahead = changes[i + c_ghostAhead].m_descriptor)
                if (const uint16_t slot = ghostIdOf[ahead->networkId]) {
                    __builtin_prefetch(&records[slot - 1u], 1);
                    __builtin_prefetch(&firstMasks[slot - 1u], 1);
                }
        const DescriptorChange& change = changes[i];
        if (!change.m_descriptor) continue;
        const uint16_t slot = ghostIdOf[change.m_descriptor->networkId];
        if (slot == 0) continue;
        const uint32_t id = slot - 1u;
        if (foldChange(change.m_masks, firstMasks[id], states[id].m_stateMasks)) records[id].m_hasChanges = true;
    }
}

void GhostManager::setControlObject(orn2::world::IPlayer* player, int32_t inputNumber) {
    m_hasControlObject = true;
    m_pendingInputNumber = inputNumber;
    IObject* vehicle = player ? player->getVehicle() : nullptr;
    orn2::IBase* held = vehicle ? vehicle->m_networkable : nullptr;
    orn2::IBase* found = held ? held->queryInterface(orn2::world::IID_INetworkable) : nullptr;
    const uint16_t networkId =
        found ? orn2::world::networkableBaseOf(static_cast<orn2::world::INetworkable*>(found))->getNetworkId() : uint16_t(0);
    if (networkId != m_controlNetworkId) m_acknowledgedBaseline = -1;
    m_controlNetworkId = networkId;
    if (m_lastSentInputNumber != -1 && m_lastSentInputNumber == m_pendingInputNumber) m_pendingInputNumber = -1;
}

void GhostManager::confirmCreation(uint16_t networkId) {
    m_confirmedCreations.set(networkId);
    if (GhostRecord* ghost = findByNetworkId(networkId)) ghost->m_sendable = true;
}

void GhostManager::revokeCreation(uint16_t networkId) { m_confirmedCreations.reset(networkId); }

bool GhostManager::writeControlObject(BitStream& stream) {
    if (m_pendingInputNumber == -1 || !m_confirmedCreations.test(m_controlNetworkId)) return false;
    NetworkManager* manager = net();
    stream.markRollback();
    BitStreamPosition sizePosition;
    stream.savePosition(sizePosition);
    stream.skipBits(c_controlSizeBits);
    stream.writeSignedInt(m_pendingInputNumber, 32);
    stream.writeBool(m_hitIndication);
    m_hitIndication = false;
    const auto fail = [&stream] {
        stream.rollback();
        stream.clearReference();
        return false;
    };
    NetworkableDescriptor* descriptor = manager ? manager->getDescriptor(m_controlNetworkId) : nullptr;
    if (!descriptor) {
        // The object went without its creation being revoked: the confirmation is stale, and nothing of it can
        // be sent until the client confirms an object of that id again.
        VD_LOG(orn2::c_DTWarning) << "Control object not found: network id " << m_controlNetworkId;
        m_confirmedCreations.reset(m_controlNetworkId);
        return fail();
    }
    NetworkableObjectBase* part = orn2::world::networkableObjectPartOf(descriptor->first());
    IObject* root = part ? part->getObject() : nullptr;
    while (root && root->m_parent) root = root->m_parent;
    const orn2::Vec3 position = root ? root->getPosition() : orn2::Vec3();
    stream.clearReference();
    stream.writeVec3(position, 1.0f);
    stream.setReference(position);
    stream.writeBits(m_controlNetworkId, 16);
    int32_t fullSlot = -1;
    if (m_acknowledgedBaseline == -1 || m_deltasLeft < 1) {
        int32_t slot = (m_lastBaselineSlot + 1) % int32_t(c_baselineSlots);
        // Deltas go on against the acknowledged slot until a newer one is acknowledged: it is never overwritten.
        if (slot == m_acknowledgedBaseline) slot = (slot + 1) % int32_t(c_baselineSlots);
        if (!manager->saveStates(m_baselines[size_t(slot)], descriptor)) {
            const std::string name = templateNameOf(descriptor);
            if (firstReport("baseline of " + name))
                VD_LOG(orn2::c_DTWarning) << "Failed to get baseLine: the state of " << name << " does not fit";
            return fail();
        }
        stream.writeBool(false);
        stream.writeBits(uint32_t(slot), 3);
        if (!manager->writeDescriptor(stream, descriptor, nullptr, 3, false)) return fail();
        fullSlot = slot;
    } else {
        stream.writeBool(true);
        stream.writeBits(uint32_t(m_acknowledgedBaseline), 3);
        if (!manager->writeDescriptorDelta(stream, descriptor, &m_baselines[size_t(m_acknowledgedBaseline)], nullptr,
                                           3, false))
            return fail();
    }
    if (stream.m_errorFlag) return fail();
    const uint32_t size = stream.getBitPosition() - sizePosition.m_bitPosition - c_controlSizeBits;
    if (size >= (1u << c_controlSizeBits)) {
        reportOversized("Control object", descriptor, size, (1u << c_controlSizeBits) - 1);
        return fail();
    }
    stream.setPosition(sizePosition);
    stream.writeBits(size, c_controlSizeBits);
    stream.resetWritePosition();
    if (stream.m_errorFlag) return fail();
    stream.clearRollback();
    if (fullSlot >= 0) {
        m_lastBaselineSlot = fullSlot;
        m_baselineWritten = fullSlot;
        m_deltasLeft = g_numDeltasPerBaseLine;
    } else {
        --m_deltasLeft;
    }
    return true;
}

bool GhostManager::writeGhostEntry(BitStream& stream, uint32_t state, uint16_t networkId, GhostRecord* ghost,
                                   const uint32_t* masks) {
    stream.writeBits(state, 2);
    stream.writeBits(networkId, 16);
    if (state != c_ghostLive) return !stream.m_errorFlag;
    stream.writeBool(false);
    BitStreamPosition sizePosition;
    stream.savePosition(sizePosition);
    if (!stream.skipBits(c_entrySizeBits)) return false;
    NetworkManager* manager = net();
    NetworkableDescriptor* descriptor = stateOf(ghost).m_descriptor;
    if (!manager || !manager->writeDescriptor(stream, descriptor, masks, 2, true)) return false;
    if (stream.m_errorFlag) return false;
    const uint32_t size = stream.getBitPosition() - sizePosition.m_bitPosition - c_entrySizeBits;
    if (size >= (1u << c_entrySizeBits)) {
        reportOversized("Ghost update", descriptor, size, (1u << c_entrySizeBits) - 1);
        return false;
    }
    stream.setPosition(sizePosition);
    stream.writeBits(size, c_entrySizeBits);
    stream.resetWritePosition();
    return !stream.m_errorFlag;
}

void GhostManager::appendEntry(uint32_t state, uint16_t networkId, GhostRecord* ghost, const uint32_t* masks) {
    GhostPacketEntry* entry = takeFrom<GhostPacketEntry>(ghostPacketEntryPool);
    if (!entry) return;
    entry->m_state = state;
    entry->m_networkId = networkId;
    if (ghost) {
        entry->m_ghostId = ghost->m_ghostId;
        std::memcpy(entry->m_masks, masks, sizeof(StateMaskSet));
        entry->m_maskCount = stateOf(ghost).m_maskCount;
    }
    if (m_currentRecord->m_last)
        m_currentRecord->m_last->m_next = entry;
    else
        m_currentRecord->m_first = entry;
    m_currentRecord->m_last = entry;
}

bool GhostManager::writeGhost(BitStream& stream, uint32_t state, uint16_t networkId, GhostRecord* ghost) {
    StateMaskSet masks = {};
    if (ghost) gatherMasks(*ghost, masks);
    stream.markRollback();
    if (!writeGhostEntry(stream, state, networkId, ghost, masks)) {
        stream.rollback();
        return false;
    }
    stream.clearRollback();
    appendEntry(state, networkId, ghost, masks);
    if (ghost) {
        clearMasks(ghost);
        if (state == c_ghostRemoved) ghost->m_removalWritten = true;
    }
    ++m_entriesThisPacket;
    return true;
}

int32_t GhostManager::writePacket(BitStream& stream, PacketRecord& record, uint32_t budget) {
    // A packet the connection abandoned after this part was written reuses its number: what it carried is lost.
    while (!m_inFlight.empty() && m_inFlight.back()->m_packetNumber == record.m_packetNumber)
        handleLoss(std::prev(m_inFlight.end()));

    PacketPartWriter part(stream, budget);
    if (!part.reserveHeader(c_headerBits)) return 0;
    m_entriesThisPacket = 0;
    m_currentRecord = takeFrom<GhostPacketRecord>(ghostPacketRecordPool);
    if (!m_currentRecord) {
        part.discard();
        return 0;
    }
    m_currentRecord->m_packetNumber = record.m_packetNumber;
    m_baselineWritten = -1;

    bool controlWritten = false;
    if (m_hasControlObject && m_pendingInputNumber != -1) {
        stream.clearReference();
        controlWritten = writeControlObject(stream);
        if (controlWritten) {
            m_currentRecord->m_controlNetworkId = m_controlNetworkId;
            m_currentRecord->m_inputNumber = m_pendingInputNumber;
            m_currentRecord->m_baselineSlot = m_baselineWritten;
        }
        m_lastSentInputNumber = m_pendingInputNumber;
        m_pendingInputNumber = -1;
    }

    // A repeated removal that does not fit stays at the front: dropped, it would leave the client its ghost.
    while (!m_urgentRemovals.empty() && m_entriesThisPacket < c_maxEntriesPerPacket) {
        const Removal removal = m_urgentRemovals.front();
        if (!writeGhost(stream, removal.state, removal.networkId, nullptr)) break;
        m_urgentRemovals.pop_front();
    }

    // A packet sent without a refresh before it takes the next candidates from what the last one left.
    if (!m_candidatesFresh) reselectForPacket();
    m_candidatesFresh = false;
    DueKey* candidates = m_candidates.data();
    std::sort(candidates, candidates + m_candidateCount, std::greater<DueKey>());
    for (uint32_t taken = 0; taken < m_candidateCount && m_entriesThisPacket < c_maxEntriesPerPacket; ++taken) {
        GhostRecord* ghost = findByGhostId(dueGhostIdOf(candidates[taken]));
        m_due[dueIndexOf(candidates[taken])] = 0;
        ++m_dueTaken;
        // The next one is asked for while this one is written: the state of a ghost is seldom at hand.
        if (taken + 1 < m_candidateCount && m_records) {
            const uint16_t next = dueGhostIdOf(candidates[taken + 1]);
            __builtin_prefetch(&m_states[next]);
            __builtin_prefetch(&m_records[next]);
        }
        // Freed since it was found due, by a packet sent without a refresh before it.
        if (!ghost) continue;
        if (writeGhost(stream, ghost->m_state, ghost->m_networkId, ghost)) {
            ghost->m_accumulatedPriority = 0.0f;
            continue;
        }
        if (stream.getBitsLeft() / 8 < c_minBytesToGoOn) break;
    }

    int32_t written = 0;
    if (!controlWritten && m_entriesThisPacket == 0) {
        part.discard();
        freeRecord(m_currentRecord);
    } else {
        m_inFlight.push_back(m_currentRecord);
        part.seekHeader();
        stream.writeBits(m_packetTick, 32);
        stream.writeBits(m_entriesThisPacket, 8);
        stream.writeBool(controlWritten);
        written = part.finish();
    }
    m_currentRecord = nullptr;
    record.m_header.m_ghostCount = uint8_t(m_entriesThisPacket);
    purgeRemovedGhosts(false);
    stream.clearReference();
    return written;
}

void GhostManager::freeRecord(GhostPacketRecord* record) {
    if (!record) return;
    for (GhostPacketEntry* entry = record->m_first; entry;) {
        GhostPacketEntry* next = entry->m_next;
        giveBack(ghostPacketEntryPool, entry);
        entry = next;
    }
    giveBack(ghostPacketRecordPool, record);
}

void GhostManager::handleLoss(Flight::iterator lost) {
    GhostPacketRecord* record = *lost;
    m_lostGhostIds.clear();
    for (GhostPacketEntry* entry = record->m_first; entry; entry = entry->m_next) {
        if (entry->m_state == c_ghostLive) {
            if (entry->m_ghostId >= c_ghostIds) continue;
            if (!m_lostMasks[entry->m_ghostId]) m_lostGhostIds.push_back(entry->m_ghostId);
            m_lostMasks[entry->m_ghostId] = entry->m_masks;
        } else if (entry->m_state == c_ghostRemoved) {
            m_urgentRemovals.push_back({c_ghostRemoved, entry->m_networkId});
            // A ghost of that id made since has gone out before the repeated removal reaches the client, which
            // drops it then: it is sent whole again after the removal.
            if (GhostRecord* newer = findByNetworkId(entry->m_networkId)) {
                setAllMasks(newer);
                newer->m_priority = c_replacedPriority;
            }
        }
    }
    // What a later packet still in flight carries again need not be sent again now.
    for (auto later = std::next(lost); later != m_inFlight.end(); ++later) {
        for (GhostPacketEntry* entry = (*later)->m_first; entry; entry = entry->m_next) {
            if (entry->m_state != c_ghostLive || entry->m_ghostId >= c_ghostIds) continue;
            uint32_t* lostMasks = m_lostMasks[entry->m_ghostId];
            if (!lostMasks) continue;
            for (uint32_t i = 0; i < c_maxDescriptorSlots; ++i) lostMasks[i] &= ~entry->m_masks[i];
        }
    }
    // Ascending ghost id, as the ghosts are walked everywhere else.
    std::sort(m_lostGhostIds.begin(), m_lostGhostIds.end());
    for (uint16_t ghostId : m_lostGhostIds) {
        const uint32_t* masks = m_lostMasks[ghostId];
        m_lostMasks[ghostId] = nullptr;
        GhostRecord* ghost = findByGhostId(ghostId);
        if (!ghost) continue;
        StateMaskSet lostSet;
        for (uint32_t i = 0; i < c_maxDescriptorSlots; ++i) lostSet[i] = masks[i];
        orMasks(ghost, lostSet);
        ghost->m_priority = c_replacedPriority;
    }
    m_lostGhostIds.clear();
    freeRecord(record);
    m_inFlight.erase(lost);
}

void GhostManager::packetNotify(const PacketRecord& record, bool delivered) {
    // Packets the connection never reported are older than this one: their fate is unknown, so they count lost.
    while (!m_inFlight.empty() && m_inFlight.front()->m_packetNumber < record.m_packetNumber)
        handleLoss(m_inFlight.begin());
    if (m_inFlight.empty() || m_inFlight.front()->m_packetNumber != record.m_packetNumber) return;
    if (!delivered) {
        handleLoss(m_inFlight.begin());
        return;
    }
    GhostPacketRecord* oldest = m_inFlight.front();
    if (oldest->m_baselineSlot != -1 && oldest->m_controlNetworkId == m_controlNetworkId)
        m_acknowledgedBaseline = oldest->m_baselineSlot;
    freeRecord(oldest);
    m_inFlight.pop_front();
}

namespace {
GhostManagerBase* makeServerGhostManager() { return new GhostManager(GhostManager::Side::Server); }
}  // namespace

void installGhostManager() { setGhostManagerMaker(&makeServerGhostManager); }

}  // namespace kesk::vd
