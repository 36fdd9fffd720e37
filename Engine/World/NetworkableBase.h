#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/IObject.h"

namespace kesk::orn2::world {

class StateBuffer;

// The replication component of a world object or of a replicated manager: the replication records a snapshot of
// the state, writes the fields of a change mask to a client, and reads them there.
class INetworkable : public IBase {
public:
    virtual bool init(IObject* object) = 0;
    virtual uint32_t fullUpdateMask() = 0;
    // Records the current state and adds the bits of the fields that changed since the last snapshot.
    virtual void snapshot(uint32_t& mask) = 0;
    virtual bool write(io::BitStream& stream, StateBuffer* baseline, uint32_t mask, int32_t kind,
                       bool fullPrecision) = 0;
    virtual void read(io::BitStream& stream, float timeStamp, bool reset, StateBuffer* baseline,
                      bool fullPrecision) = 0;
    virtual bool saveState(StateBuffer& buffer) = 0;
    virtual uint32_t minimumBits() = 0;

protected:
    ~INetworkable() override = default;
};

// What every networkable shares: the defaults and the bookkeeping of its ring of 16 snapshots.
class NetworkableBase : public INetworkable {
public:
    static constexpr uint32_t c_ringSize = 16;

    uint32_t fullUpdateMask() override { return 0xFFFFFFFF; }
    void snapshot(uint32_t&) override {}
    bool saveState(StateBuffer&) override { return true; }
    uint32_t minimumBits() override { return 0; }

    uint32_t getRingCount() const { return m_ringCount; }
    uint32_t getNewestIndex() const { return m_newest; }
    uint32_t getOldestIndex() const { return m_oldest; }

protected:
    ~NetworkableBase() override = default;

    // Server side: the entry a snapshot fills.
    uint32_t advanceSnapshotIndex() {
        m_newest = (m_newest + 1) % c_ringSize;
        return m_newest;
    }

    // Client side: the entry a read fills. A reset (forced, or the first read ever) starts the ring over at entry
    // 0; otherwise a full ring drops its oldest entry first. `previous` is the newest entry before the step.
    uint32_t advanceReadIndex(bool reset, uint32_t& previous) {
        previous = m_newest;
        if (m_firstRead) {
            m_firstRead = false;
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

    io::BitStreamPosition m_streamStart;

private:
    uint32_t m_ringCount = 0;
    uint32_t m_newest = 0;
    uint32_t m_oldest = 0;
    bool m_firstRead = true;
};

}  // namespace kesk::orn2::world
