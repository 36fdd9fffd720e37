#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Core/MemoryPool.h"
#include "Engine/World/Networkable/INetworkable.h"

namespace kesk::orn2::world {

class NetworkableInfo;

// The two pools the networkable module makes at init; null before. Without them networkables and rings come
// from the heap.
constexpr uint32_t c_networkableElementSize = 100;
constexpr uint32_t c_networkablesPerBlock = 2048;
constexpr uint32_t c_snapshotRingElementSize = 2304;
constexpr uint32_t c_snapshotRingsPerBlock = 512;
extern IMemoryPool* networkablePool;
extern IMemoryPool* snapshotRingPool;

// What every networkable shares: the defaults, the settings the replication reads and the bookkeeping of its ring
// of 16 snapshots.
class NetworkableBase : public INetworkable {
public:
    static constexpr uint32_t c_ringSize = 16;

    uint32_t fullUpdateMask() override { return 0xFFFFFFFF; }
    void snapshot(uint32_t&) override {}
    bool saveState(StateBuffer&) override { return true; }
    uint32_t minimumBits() override { return 0; }

    uint16_t getNetworkId() const { return m_networkId; }
    void setNetworkId(uint16_t id) { m_networkId = id; }
    NetworkableInfo* getInfo() const { return m_info; }
    void setInfo(NetworkableInfo* info) { m_info = info; }
    // Both decide whether a client's scope weighs the networkable's object.
    bool getGhostFlag() const { return m_ghostFlag; }
    void setGhostFlag(bool on) {
        m_ghostFlag = on;
        markChanged();
    }
    float getBasePriority() const { return m_basePriority; }
    void setBasePriority(float priority) {
        m_basePriority = priority;
        markChanged();
    }
    bool getApplyLock() const { return m_applyLock; }
    void setApplyLock(bool on) { m_applyLock = on; }
    bool isPooled() const { return m_pooled; }
    // Made by the running game rather than by the level, so a joining client is told to create it.
    bool isMadeAtRunTime() const { return m_madeAtRunTime; }
    void setMadeAtRunTime(bool on) { m_madeAtRunTime = on; }
    // One of a batch of objects announced together.
    bool isMultiSpawned() const { return m_multiSpawned; }
    void setMultiSpawned(bool on) { m_multiSpawned = on; }
    bool isResetPending() const { return m_resetPending; }
    INetworkableObject* getObjectInterface() const { return m_objectInterface; }

    // The object's replicated state may have changed: its descriptor is snapshotted in the next pass of the ghost
    // refresh. Only the first mark of a pass costs anything.
    void markChanged();
    bool isChangeMarked() const { return m_changeMarked; }
    // Whether every change of the state this networkable snapshots marks it, so that a snapshot without a mark
    // would find nothing: then it is snapshotted only when marked. A kind that cannot tell is snapshotted on
    // every pass.
    virtual bool snapshotsOnlyWhenMarked() { return false; }
    // Hands over the networkables marked since the last call, their marks cleared.
    static void takeMarkedNetworkables(std::vector<NetworkableBase*>& into);

    uint32_t getRingCount() const { return m_ringCount; }
    uint32_t getNewestIndex() const { return m_newest; }
    uint32_t getOldestIndex() const { return m_oldest; }

protected:
    // A marked networkable leaves the list of marked ones.
    ~NetworkableBase() override;

    // Sending side: the entry a snapshot fills.
    uint32_t advanceSnapshotIndex() {
        m_newest = (m_newest + 1) % c_ringSize;
        return m_newest;
    }

    // Receiving side: the entry a read fills. A reset (asked for, or pending since construction) starts the ring
    // over at entry 0; otherwise a full ring drops its oldest entry first. `previous` is the newest entry before.
    uint32_t advanceReadIndex(bool reset, uint32_t& previous) {
        previous = m_newest;
        if (m_resetPending) {
            m_resetPending = false;
            reset = true;
        }
        if (reset) {
            m_newest = m_oldest = 0;
            m_ringCount = 1;
            return 0;
        }
        if (m_ringCount == c_ringSize) {
            m_oldest = (m_oldest + 1) % c_ringSize;
            --m_ringCount;
        }
        m_newest = (m_newest + 1) % c_ringSize;
        ++m_ringCount;
        return m_newest;
    }

    // The 2-entry bracket (a, b) around t in a ring of records with a `timeStamp`, kept by this bookkeeping: b the
    // first entry after the oldest that t does not pass.
    template <typename Record>
    bool findRingBracket(const Record* ring, float t, uint32_t& a, uint32_t& b) const {
        if (m_ringCount < 2 || ring[m_oldest].timeStamp > t) return false;
        for (uint32_t i = 1; i < m_ringCount; ++i) {
            const uint32_t index = (m_oldest + i) % c_ringSize;
            if (t <= ring[index].timeStamp) {
                b = index;
                a = (index + c_ringSize - 1) % c_ringSize;
                return true;
            }
        }
        return false;
    }

    // True once: the first read after construction is a reset whatever the caller says.
    bool takeResetPending() {
        const bool pending = m_resetPending;
        m_resetPending = false;
        return pending;
    }

    // Packed for the 100-byte element of the networkable pool.
    NetworkableInfo* m_info = nullptr;
    INetworkableObject* m_objectInterface = nullptr;
    uint32_t m_ringCount = 0;
    uint32_t m_newest = 0;
    uint32_t m_oldest = 0;
    float m_basePriority = 1.0f;
    uint16_t m_networkId = 0;
    bool m_ghostFlag : 1 = true;
    bool m_applyLock : 1 = true;
    bool m_pooled : 1 = false;
    bool m_resetPending : 1 = true;
    bool m_madeAtRunTime : 1 = false;
    bool m_multiSpawned : 1 = false;
    bool m_changeMarked : 1 = false;
};

// The part of a world object's networkable that the receiving side and the players reach.
class NetworkableObjectBase : public INetworkableObject {
public:
    int32_t getControllingPlayer() const { return m_controllingPlayer; }
    void setControllingPlayer(int32_t id) { m_controllingPlayer = id; }
    IObject* getObject() const { return m_object; }
    bool getHoldAsleep() const { return m_holdAsleep; }
    void setHoldAsleep(bool on) { m_holdAsleep = on; }
    // 0 the newest snapshot, 1 extrapolated, 2 interpolated; -1 after a reset was applied.
    int32_t getPredictionOutcome() const { return m_predictionOutcome; }

protected:
    ~NetworkableObjectBase() override = default;

    IObject* m_object = nullptr;
    int32_t m_controllingPlayer = -1;
    int32_t m_predictionOutcome = -1;
    bool m_holdAsleep = false;
};

// Gives the object the networkable of the class when its template names an info the info manager knows; true
// also when the template names none. Each world class's networkable step calls it with its class id.
bool attachNetworkable(IObject* object, uint32_t classId);

// The networkable a holder answers (a replicated manager, or an object's networkable component), and that of an
// object's component; null without one. Every networkable of the process is built on the shared base.
NetworkableBase* networkableOf(IBase* holder);
NetworkableBase* networkableOf(IObject* object);
// The network id of that networkable; 0 without one.
uint16_t networkIdOf(IBase* holder);
uint16_t networkIdOf(IObject* object);
// The part of an object's networkable that names its controlling player; null without one.
NetworkableObjectBase* networkableObjectOf(IObject* object);
// The same two for a networkable in hand.
inline NetworkableBase* networkableBaseOf(INetworkable* networkable) {
    return static_cast<NetworkableBase*>(networkable);
}
NetworkableObjectBase* networkableObjectPartOf(INetworkable* networkable);

}  // namespace kesk::orn2::world
