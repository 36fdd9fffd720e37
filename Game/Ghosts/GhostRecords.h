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
void combineStateMasks(StateMaskSet& into, const StateMaskSet& other, int32_t op);
bool anyMaskSet(const StateMaskSet& masks);

// The server's record of what one client holds of one descriptor and what it still has to be told.
struct GhostRecord {
    uint16_t m_ghostId = 0;
    uint32_t m_state = c_ghostLive;
    uint16_t m_networkId = 0;
    StateMaskSet m_stateMasks = {};
    int32_t m_maskCount = 0;
    NetworkableDescriptor* m_descriptor = nullptr;
    bool m_permanent = false;
    // At or above c_replacedPriority the next addGhost replaces it whatever it is.
    float m_priority = 0.0f;
    float m_accumulatedPriority = 0.0f;
    bool m_sendable = true;
    // Set when a packet carried the removal asked for last; only then may the record go.
    bool m_removalWritten = false;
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

// The three pools every ghost manager takes its records from; the game server makes them when it is built.
constexpr uint32_t c_ghostRecordsPerBlock = 65536;
constexpr uint32_t c_ghostPacketRecordsPerBlock = 2048;
constexpr uint32_t c_ghostPacketEntriesPerBlock = 65536;
extern orn2::IMemoryPool* ghostRecordPool;
extern orn2::IMemoryPool* ghostPacketRecordPool;
extern orn2::IMemoryPool* ghostPacketEntryPool;
// Makes whichever of the three is missing; false when one could not be made.
bool createGhostPools();
// Releases the three; every ghost manager must be gone.
void releaseGhostPools();

}  // namespace kesk::vd
