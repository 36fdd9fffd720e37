#pragma once
#include <cstdint>

#include "Engine/Core/MemoryPool.h"
#include "Engine/World/Networkable/NetworkManager.h"

namespace kesk::vd {

using orn2::io::NetworkableDescriptor;
using orn2::io::StateMaskSet;
using orn2::io::c_maxDescriptorSlots;

// A ghost's or an entry's state on the wire: updates go out for live ghosts, removals for marked ones.
constexpr uint32_t c_ghostLive = 1;
constexpr uint32_t c_ghostRemoved = 3;

// How one mask set is folded into another.
enum MaskOperator : int32_t {
    c_maskCopy = 0,
    c_maskOr = 1,
    c_maskClear = 2,  // drops the bits the other set has
    c_maskAnd = 3,
};
// Inline: the ghost refresh folds and tests masks for every ghost of every packet.
inline void combineStateMasks(StateMaskSet& into, const StateMaskSet& other, int32_t op) {
    switch (op) {
        case c_maskCopy:
            for (uint32_t i = 0; i < c_maxDescriptorSlots; ++i) into[i] = other[i];
            break;
        case c_maskOr:
            for (uint32_t i = 0; i < c_maxDescriptorSlots; ++i) into[i] |= other[i];
            break;
        case c_maskClear:
            for (uint32_t i = 0; i < c_maxDescriptorSlots; ++i) into[i] &= ~other[i];
            break;
        case c_maskAnd:
            for (uint32_t i = 0; i < c_maxDescriptorSlots; ++i) into[i] &= other[i];
            break;
        default: break;
    }
}
inline bool anyMaskSet(const StateMaskSet& masks) {
    uint32_t any = 0;
    for (uint32_t mask : masks) any |= mask;
    return any != 0;
}

// The server's record of what one client holds of one descriptor, as every refresh reads it: small, so that the
// walk over all of a client's ghosts reads little. What the client still has to be told, and of what, stands in
// the manager's table beside it (GhostManager::getStateMasks, getDescriptor).
struct GhostRecord {
    // At or above c_replacedPriority the next addGhost replaces it whatever it is.
    float m_priority = 0.0f;
    float m_accumulatedPriority = 0.0f;
    uint16_t m_ghostId = 0;
    uint16_t m_networkId = 0;
    // c_ghostLive or c_ghostRemoved.
    uint8_t m_state = c_ghostLive;
    bool m_sendable = true;
    bool m_permanent = false;
    // Set when a packet carried the removal asked for last; only then may the record go.
    bool m_removalWritten = false;
    // The manager's table holds a ghost here.
    bool m_inUse = false;
    // Some state mask is set.
    bool m_hasChanges = false;
};
static_assert(sizeof(GhostRecord) <= 20, "a refresh walks every record of a client: they stay small");

// The rest of a ghost: the fields the client still has to be sent, one mask per networkable slot.
struct GhostState {
    // Slots 1 to 11; the first slot's mask stands in a table of the manager's own (GhostManager::m_firstMasks).
    StateMaskSet m_stateMasks = {};
    int32_t m_maskCount = 0;
    NetworkableDescriptor* m_descriptor = nullptr;
};

// One entry of a sent ghost part. For a repeated removal only the state and network id mean anything.
struct GhostPacketEntry {
    uint32_t m_state = 0;
    uint16_t m_ghostId = 0;
    uint16_t m_networkId = 0;
    StateMaskSet m_masks = {};
    int32_t m_maskCount = 0;
    GhostPacketEntry* m_next = nullptr;
};

// What the ghost part of one sent packet carried.
struct GhostPacketRecord {
    GhostPacketEntry* m_first = nullptr;
    GhostPacketEntry* m_last = nullptr;
    uint16_t m_controlNetworkId = 0;
    int32_t m_inputNumber = -1;
    int32_t m_baselineSlot = -1;
    // The connection's number of the packet, which tells an abandoned packet from the one sent after it.
    uint32_t m_packetNumber = 0;
};

// The fields of one descriptor that changed in a pass of the game server's ghost refresh.
struct DescriptorChange {
    NetworkableDescriptor* m_descriptor = nullptr;
    StateMaskSet m_masks = {};
    int32_t m_slotCount = 0;
};

// The two pools every ghost manager takes its packet records and entries from; the game server makes them when it
// is built. The ghosts themselves stand in a table of each manager's own.
constexpr uint32_t c_ghostPacketRecordsPerBlock = 2048;
constexpr uint32_t c_ghostPacketEntriesPerBlock = 65536;
extern orn2::IMemoryPool* ghostPacketRecordPool;
extern orn2::IMemoryPool* ghostPacketEntryPool;
// Makes whichever of the two is missing; false when one could not be made.
bool createGhostPools();
// Releases the two; every ghost manager must be gone.
void releaseGhostPools();

}  // namespace kesk::vd
