#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "Game/ClientConnection/GhostManagerSlot.h"
#include "Game/Ghosts/GhostRecords.h"

namespace kesk::orn2::world {
class IPlayer;
}

namespace kesk::vd {

// One client's ghosts: which replicated objects the client should hold, what each still has to be told, and the
// ghost part of every packet to it, with the client's own control object first, then the ghosts of highest
// accumulated priority (of two equal ones the lower ghost id first). The same class reads a ghost part on the
// client's side; a server-side manager refuses one. Main thread only.
class GhostManager final : public GhostManagerBase {
public:
    static constexpr uint32_t c_ghostIds = 1023;
    static constexpr float c_replacedPriority = 10000.0f;
    static constexpr float c_permanentPriority = 255.0f;
    static constexpr uint32_t c_maxHeapGhostsPerPacket = 40;
    static constexpr uint32_t c_maxEntriesPerPacket = 255;
    static constexpr uint32_t c_headerBits = 41;
    static constexpr uint32_t c_removalBits = 18;
    static constexpr uint32_t c_updateHeaderBits = 30;
    static constexpr uint32_t c_entrySizeBits = 11;
    static constexpr uint32_t c_controlSizeBits = 12;
    static constexpr uint32_t c_baselineSlots = 8;
    // A due ghost that did not fit ends the scan when fewer bytes than this are left.
    static constexpr uint32_t c_minBytesToGoOn = 3;
    static constexpr double c_ticksPerSecond = 30.0;

    enum class Side { Server, Client };

    // Without a network manager of its own it uses the process's one at each call.
    explicit GhostManager(Side side = Side::Server, orn2::io::NetworkManager* net = nullptr);
    ~GhostManager() override;
    GhostManager(const GhostManager&) = delete;
    GhostManager& operator=(const GhostManager&) = delete;

    // Control-object deltas sent per full state, for every manager of the process.
    static int32_t getNumDeltasPerBaseLine();
    static void setNumDeltasPerBaseLine(int32_t count);

    void setPlayer(IPlayer* player) override { m_player = player; }
    bool readPacket(orn2::io::BitStream& stream) override;
    void packetNotify(const PacketRecord& record, bool delivered) override;
    int32_t writePacket(orn2::io::BitStream& stream, PacketRecord& record, uint32_t budget) override;

    // A negative priority makes the ghost permanent; a new ghost starts at c_replacedPriority whatever is given.
    // With `raiseOnly` an existing ghost's priority only goes up, unless it stands at c_replacedPriority.
    void addGhost(NetworkableDescriptor* descriptor, float priority, bool raiseOnly);
    // Marks the ghost for removal and forgets the descriptor, which its owner frees next.
    void removeGhost(NetworkableDescriptor* descriptor);
    void markAllOutOfScope();
    void reset();
    // Frees the marked ghosts whose removal went out (all of them with `all`).
    void purgeRemovedGhosts(bool all);
    // Ages the priorities of the ghosts that have something to send and makes them the ones due.
    void refresh(uint32_t roundTick);
    void applyChangeMasks(const std::vector<DescriptorChange>& changes);
    // The player's vehicle becomes the control object, sent with `inputNumber` unless that was tried already.
    void setControlObject(orn2::world::IPlayer* player, int32_t inputNumber);
    void confirmCreation(uint16_t networkId);
    void revokeCreation(uint16_t networkId);
    void setHitIndication(bool on) { m_hitIndication = on; }
    // The front of the free ids; false when all 1,023 are in use.
    bool allocateGhostId(uint16_t& id);

    GhostRecord* findByNetworkId(uint16_t networkId) const;
    GhostRecord* findByGhostId(uint16_t ghostId) const {
        return m_records && ghostId < c_ghostIds && m_records[ghostId].m_inUse ? &m_records[ghostId] : nullptr;
    }
    size_t getGhostCount() const { return m_ghostCount; }
    // What the ghost's client still has to be sent, and of which descriptor.
    using MaskCopy = std::array<uint32_t, c_maxDescriptorSlots>;
    MaskCopy getStateMasks(const GhostRecord& ghost) const;
    NetworkableDescriptor* getDescriptor(const GhostRecord& ghost) const { return m_states[ghost.m_ghostId].m_descriptor; }
    int32_t getMaskCount(const GhostRecord& ghost) const { return m_states[ghost.m_ghostId].m_maskCount; }
    size_t getPacketsInFlight() const { return m_inFlight.size(); }
    size_t getUrgentRemovalCount() const { return m_urgentRemovals.size(); }
    size_t getDueCount() const { return m_dueCount - m_dueTaken; }
    size_t getWaitingPermanentCount() const { return m_waitingPermanent.size(); }
    int32_t getAcknowledgedBaseline() const { return m_acknowledgedBaseline; }
    int32_t getDeltasLeft() const { return m_deltasLeft; }
    uint16_t getControlNetworkId() const { return m_controlNetworkId; }
    uint32_t getPacketTick() const { return m_packetTick; }
    bool getHitIndication() const { return m_hitIndication; }
    int32_t getLastReadInputNumber() const { return m_lastReadInputNumber; }
    bool isClientSide() const { return m_side == Side::Client; }

private:
    struct Removal {
        uint32_t state;
        uint16_t networkId;
    };
    using Flight = std::list<GhostPacketRecord*>;
    // A ghost due for sending as its place in the send order, one number: the accumulated priority it was found due
    // with (which stays its own until it is taken, so the selection reads no record), then the lower ghost id, then
    // its place in the due list. 0 marks one a packet took.
    using DueKey = uint64_t;
    static DueKey dueKey(float accumulated, uint16_t ghostId, uint16_t index);
    static uint16_t dueGhostIdOf(DueKey key) { return static_cast<uint16_t>(~(key >> 16)); }
    static uint16_t dueIndexOf(DueKey key) { return static_cast<uint16_t>(key); }
    static constexpr uint32_t c_networkIds = 65536;

    orn2::io::NetworkManager* net() const;
    bool writeControlObject(orn2::io::BitStream& stream);
    // One entry under a rollback point; false, with nothing left of it, when it does not fit.
    bool writeGhost(orn2::io::BitStream& stream, uint32_t state, uint16_t networkId, GhostRecord* ghost);
    // `masks`: the ghost's, gathered (none for a repeated removal).
    bool writeGhostEntry(orn2::io::BitStream& stream, uint32_t state, uint16_t networkId, GhostRecord* ghost,
                         const uint32_t* masks);
    void appendEntry(uint32_t state, uint16_t networkId, GhostRecord* ghost, const uint32_t* masks);
    void gatherMasks(const GhostRecord& ghost, uint32_t* into) const;
    void handleLoss(Flight::iterator lost);
    void freeRecord(GhostPacketRecord* record);
    void freeGhost(GhostRecord* ghost);
    void markForRemoval(GhostRecord* ghost);
    // Every change of a ghost's state goes through here, which keeps the count of ghosts marked for removal.
    void setState(GhostRecord* ghost, uint32_t state);
    // Every change of its masks goes through these, which keep its record's change flag.
    GhostState& stateOf(const GhostRecord* ghost) { return m_states[ghost->m_ghostId]; }
    void setAllMasks(GhostRecord* ghost);
    void orMasks(GhostRecord* ghost, const StateMaskSet& masks);
    void clearMasks(GhostRecord* ghost);
    bool isSendable(NetworkableDescriptor* descriptor) const;
    void fillFreeIds();
    void releaseGhostId(uint16_t id);
    // The permanent descriptors refused for want of an id get the ids free now, in the order they were refused.
    void offerWaitingPermanent();
    // Keeps the entry among the next packet's candidates when it is more urgent than the least of them.
    void considerForPacket(DueKey key);
    // Drops the due ghosts a packet took since the refresh and chooses the candidates again from the rest.
    void reselectForPacket();

    bool readControlObject(orn2::io::BitStream& stream);
    bool readGhostEntry(orn2::io::BitStream& stream);
    bool failRead(orn2::io::BitStream& stream);

    Side m_side;
    orn2::io::NetworkManager* m_net;
    // Flat tables, made with the first ghost: the record of each ghost id, and each network id's ghost id + 1
    // (0 for none). Every walk of the ghosts goes through the first, in ascending ghost id.
    std::unique_ptr<GhostRecord[]> m_records;
    std::unique_ptr<GhostState[]> m_states;
    // The first slot's mask of each ghost, which nearly every change is of: the pass that hands the changes to
    // every client then touches four bytes of a ghost. The state's own first mask stays 0.
    std::unique_ptr<uint32_t[]> m_firstMasks;
    std::unique_ptr<uint16_t[]> m_ghostIdOfNetworkId;
    uint32_t m_ghostCount = 0;
    // Ghosts in state 3; without any, nothing is left to purge.
    uint32_t m_removedCount = 0;
    // The ghosts due, in their first m_dueCount entries; and the next packet's candidates, the most urgent
    // c_maxHeapGhostsPerPacket of them, chosen as the refresh finds them (a heap with the least urgent on top) so
    // that no packet orders every due ghost.
    std::array<DueKey, c_ghostIds> m_due{};
    uint32_t m_dueCount = 0;
    uint32_t m_dueTaken = 0;
    std::array<DueKey, c_maxHeapGhostsPerPacket> m_candidates{};
    uint32_t m_candidateCount = 0;
    bool m_candidatesFresh = false;
    uint32_t m_entriesThisPacket = 0;
    GhostPacketRecord* m_currentRecord = nullptr;
    // The free ids as a ring, filled on the first allocation: a freed id goes to the back.
    std::array<uint16_t, c_ghostIds> m_freeIds{};
    uint32_t m_freeHead = 0;
    uint32_t m_freeCount = 0;
    bool m_freeIdsFilled = false;
    bool m_outOfIdsReported = false;
    // A permanent ghost is offered only when its descriptor is made: one refused then waits here for an id, and
    // the set marks its network id while it does.
    std::vector<NetworkableDescriptor*> m_waitingPermanent;
    std::bitset<c_networkIds> m_waitingIds;
    double m_packetTime = 0.0;
    uint32_t m_packetTick = 0;
    bool m_hasControlObject = false;
    Flight m_inFlight;
    std::list<Removal> m_urgentRemovals;
    // Per ghost id, the lost masks of the packet being settled; the ids set, in the packet's order.
    std::array<uint32_t*, c_ghostIds> m_lostMasks{};
    std::vector<uint16_t> m_lostGhostIds;
    uint16_t m_controlNetworkId = 0;
    int32_t m_pendingInputNumber = -1;
    int32_t m_lastSentInputNumber = -1;
    int32_t m_baselineWritten = -1;
    int32_t m_acknowledgedBaseline = -1;
    std::unique_ptr<orn2::world::StateBuffer[]> m_baselines;
    int32_t m_lastBaselineSlot = 0;
    int32_t m_deltasLeft = 0;
    IPlayer* m_player = nullptr;
    std::bitset<c_networkIds> m_confirmedCreations;
    bool m_hitIndication = false;
    int32_t m_lastReadInputNumber = -1;
};

// Installs the server's ghost manager in every connection made from now on.
void installGhostManager();

}  // namespace kesk::vd
