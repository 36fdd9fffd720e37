#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/Object/IObject.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_INetworkableObject = 0x57F7B4D2;

// Baseline records of the networkables of one descriptor, one after the other. The owner sets the cursor to 0
// before the networkables save or use their records in descriptor order.
struct StateBuffer {
    static constexpr uint32_t c_words = 512;
    uint16_t words[c_words] = {};
    uint16_t cursor = 0;
};

// The replication component of a world object or of a replicated manager: records a snapshot of the state, writes
// the fields of a change mask to a client, and reads them there.
class INetworkable : public IBase {
public:
    virtual bool init(IObject* object) = 0;
    virtual uint32_t fullUpdateMask() = 0;
    // Records the current state and ORs in the bits of the fields that changed since the last snapshot.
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

// The receiving side's view of a networkable of a world object.
class INetworkableObject : public IBase {
public:
    // `now` in milliseconds of the sender's clock.
    virtual void predict(float now) = 0;

protected:
    ~INetworkableObject() override = default;
};

}  // namespace kesk::orn2::world
