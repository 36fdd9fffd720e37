#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Io/Net/BitStream.h"
#include "Engine/Io/PredictionMode.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/Networkable/INetworkable.h"

namespace kesk::vd {
class IGameNetworked;
}
namespace kesk::orn2::world {
class IObject;
class IPlayer;
class NetworkableBase;
}  // namespace kesk::orn2::world

namespace kesk::orn2::io {

using world::INetworkable;
using world::StateBuffer;

// A ghost keeps one change mask per slot.
constexpr uint32_t c_maxDescriptorSlots = 12;
using StateMaskSet = uint32_t[c_maxDescriptorSlots];

// Soldiers, vehicles and free cameras (IID_IPlayerControlObject) are each a replicated unit of their own.
using world::IID_IPlayerControlObject;
using world::CID_ProjectileTemplate;

// The replicated unit one network id names. Networkables of parts that look alike share a slot; the slot's first
// networkable writes, snapshots and saves for all of them.
struct NetworkableDescriptor {
    // A player-control object's pco id; -1 for every other descriptor.
    int32_t controlNumber = -1;
    uint16_t networkId = 0;
    std::vector<std::vector<INetworkable*>> slots;
    bool root = false;
    uint32_t minimumBits = 0;
    // Entered among the prioritised or the always replicated descriptors, and waiting in the manager's queue of
    // snapshots.
    bool prioritised = false;
    bool alwaysReplicated = false;
    bool snapshotQueued = false;

    INetworkable* first() const { return slots.empty() || slots[0].empty() ? nullptr : slots[0][0]; }
};

// The slots of each unit of a tree, in unit order, as lists of member indexes.
struct DescriptorLayout {
    std::vector<std::vector<std::vector<uint32_t>>> units;
};

// Gives replicated object trees their network ids and descriptors, and moves the state of a descriptor's
// networkables in one call. It also holds the settings the networkables' prediction reads. Start-up creates the
// one instance and shutdown deletes it.
class NetworkManager {
public:
    // Players' ids are below this; automatic ids that wrap start again here.
    static constexpr uint16_t c_firstAutomaticId = 512;
    static constexpr uint32_t c_automaticIdCount = 65536u - c_firstAutomaticId;

    NetworkManager() = default;
    virtual ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // Forgets every descriptor without freeing it; the layouts, precache templates and settings stay.
    virtual void clear();
    // New automatic ids follow the largest id in use (at least 512); answers that id, -1 when there is none.
    virtual int32_t recomputeNextNetworkId();
    // A player's descriptor is 2 x its id + 1; 0 when it has no networkable.
    virtual uint16_t registerObject(world::IPlayer* player);
    virtual uint16_t addObject(world::IObject* object) { return addObject(object, 0); }
    virtual uint16_t addObject(world::IObject* object, uint16_t requestedId);
    virtual uint16_t assignNetworkId(INetworkable* networkable) { return assignNetworkId(networkable, 0); }
    virtual uint16_t assignNetworkId(INetworkable* networkable, uint16_t requestedId);
    // Removes the descriptor and, for an object, the descriptors of its whole tree.
    virtual void unregister(uint16_t networkId);
    virtual world::IObject* getObject(uint16_t networkId);
    virtual NetworkableDescriptor* getDescriptor(uint16_t networkId);

    // The slots' first networkables write in order; false, with nothing written, when the descriptor is null or
    // its minimum bits do not fit. Without masks every field goes; without applyFullMask at full precision.
    virtual bool writeDescriptor(BitStream& stream, uint16_t networkId, const uint32_t* masks, int32_t kind,
                                 bool applyFullMask);
    virtual bool writeDescriptor(BitStream& stream, NetworkableDescriptor* descriptor, const uint32_t* masks,
                                 int32_t kind, bool applyFullMask);
    // Every member of a slot reads the slot's data, so parts that share a slot take the same state.
    virtual bool readDescriptor(BitStream& stream, NetworkableDescriptor* descriptor, float timeStamp, bool reset,
                                bool fullPrecision);
    virtual bool readDescriptor(BitStream& stream, uint16_t networkId, float timeStamp, bool reset,
                                bool fullPrecision);
    virtual bool saveStates(StateBuffer& buffer, uint16_t networkId);
    virtual bool saveStates(StateBuffer& buffer, NetworkableDescriptor* descriptor);
    virtual bool writeDescriptorDelta(BitStream& stream, NetworkableDescriptor* descriptor, StateBuffer* baseline,
                                      const uint32_t* masks, int32_t kind, bool applyFullMask);
    virtual bool writeDescriptorDelta(BitStream& stream, uint16_t networkId, StateBuffer* baseline,
                                      const uint32_t* masks, int32_t kind, bool applyFullMask);
    virtual bool readDescriptorDelta(BitStream& stream, NetworkableDescriptor* descriptor, StateBuffer* baseline,
                                     float timeStamp, bool reset, bool fullPrecision);
    virtual bool readDescriptorDelta(BitStream& stream, uint16_t networkId, StateBuffer* baseline, float timeStamp,
                                     bool reset, bool fullPrecision);
    // ORs each slot's changes into masks[slot]; `masks` holds c_maxDescriptorSlots entries.
    virtual bool snapshotDescriptor(NetworkableDescriptor* descriptor, uint32_t* masks);

    // The descriptors due for a snapshot (prioritised and always replicated alike), in no fixed order: the new
    // ones, those queued again and those whose networkable was marked changed since the last call. Each is due
    // once; what is not queued again (`queueSnapshot`) waits for its next mark. Valid until the next call, `clear`
    // or `unregister`.
    const std::vector<NetworkableDescriptor*>& takeSnapshotsDue();
    void queueSnapshot(NetworkableDescriptor* descriptor);
    // Whether a snapshot without a mark since the last one would find nothing: one slot, whose networkable says
    // every change marks it. Anything else is snapshotted on every pass.
    static bool snapshotsOnlyWhenMarked(NetworkableDescriptor* descriptor);

    virtual std::map<uint16_t, world::IObject*>& getObjects() { return m_objects; }
    virtual std::map<uint16_t, NetworkableDescriptor*>& getDescriptors() { return m_descriptors; }
    virtual std::map<uint16_t, NetworkableDescriptor*>& getPrioritisedDescriptors() { return m_prioritised; }
    virtual std::map<uint16_t, NetworkableDescriptor*>& getAlwaysReplicatedDescriptors() { return m_always; }
    virtual std::map<int32_t, bool>& getPrecacheTemplates() { return m_precacheTemplates; }

    virtual uint16_t registerObjectTree(world::IObject* root, uint16_t requestedId);
    virtual void createDescriptor(NetworkableDescriptor* descriptor, uint16_t id);

    // 0 on failure: the requested id is taken, or every automatic id is.
    uint16_t allocateNetworkId(uint16_t requestedId);
    // How many of the automatic ids no descriptor holds.
    uint32_t getFreeAutomaticIdCount() const;
    PredictionMode getGlobalPredictionMode() const { return m_globalPredictionMode; }
    void setGlobalPredictionMode(PredictionMode mode) { m_globalPredictionMode = mode; }
    uint32_t getInterpolationTime() const { return m_interpolationTime; }
    void setInterpolationTime(uint32_t ms) { m_interpolationTime = ms; }
    uint32_t getExtrapolationTime() const { return m_extrapolationTime; }
    void setExtrapolationTime(uint32_t ms) { m_extrapolationTime = ms; }
    bool getDumpNetworkDebugStats() const { return m_dumpNetworkDebugStats; }
    void setDumpNetworkDebugStats(bool on) { m_dumpNetworkDebugStats = on; }

    // The game that hands out ghosts; null while there is none.
    void setGame(vd::IGameNetworked* networked) { m_game = networked; }
    uint16_t getNextNetworkId() const { return m_nextNetworkId; }
    // How many layouts have been built (each template's once).
    uint32_t getLayoutBuildCount() const { return m_layoutBuilds; }

private:
    struct Member {
        world::IObject* object;
        INetworkable* networkable;
    };

    static INetworkable* networkableOf(world::IObject* object);
    static void collectUnits(world::IObject* object, std::vector<world::IObject*>& units);
    static void collectMembers(world::IObject* unit, std::vector<Member>& members);
    const DescriptorLayout* layoutFor(world::IObject* root, const std::vector<world::IObject*>& units);
    // createDescriptor, and the descriptor freed when it was refused; true when it was entered.
    bool enter(NetworkableDescriptor* descriptor, uint16_t id);
    void unregisterObjectTree(world::IObject* object);
    void forget(uint16_t networkId, NetworkableDescriptor* descriptor);
    bool writeSlots(BitStream& stream, NetworkableDescriptor* descriptor, StateBuffer* baseline,
                    const uint32_t* masks, int32_t kind, bool applyFullMask);
    bool readSlots(BitStream& stream, NetworkableDescriptor* descriptor, StateBuffer* baseline, float timeStamp,
                   bool reset, bool fullPrecision);

    std::map<uint16_t, world::IObject*> m_objects;
    uint16_t m_nextNetworkId = 513;
    std::map<uint16_t, NetworkableDescriptor*> m_descriptors;
    std::map<uint16_t, NetworkableDescriptor*> m_always;
    std::map<uint16_t, NetworkableDescriptor*> m_prioritised;
    std::map<int32_t, bool> m_precacheTemplates;
    uint32_t m_interpolationTime = 100;
    uint32_t m_extrapolationTime = 1200;
    PredictionMode m_globalPredictionMode = PMLinear;
    bool m_dumpNetworkDebugStats = false;
    std::map<int32_t, DescriptorLayout> m_layoutCache;
    // A tree whose root has no template is laid out anew each time.
    DescriptorLayout m_uncachedLayout;
    std::vector<NetworkableDescriptor*> m_cleared;
    std::vector<NetworkableDescriptor*> m_snapshotQueue;
    std::vector<NetworkableDescriptor*> m_snapshotsDue;
    std::vector<world::NetworkableBase*> m_marked;
    uint32_t m_layoutBuilds = 0;
    vd::IGameNetworked* m_game = nullptr;
};

extern NetworkManager* networkManager;

}  // namespace kesk::orn2::io
