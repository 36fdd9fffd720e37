#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Io/Net/BitStream.h"
#include "Game/Connection/PacketRecord.h"

namespace kesk::vd {

constexpr uint32_t IID_IStreamManager = 120004;

// Error states of a stream manager; sticky once set.
enum StreamManagerError : int32_t {
    c_SMNoError = 0,
    c_SMSendError = 1,     // something it must send no longer fits; the packet is abandoned
    c_SMReceiveError = 2,  // a received part was malformed; the client is dropped
};

// One part of a client packet: one kind of traffic of one connection.
class IStreamManager : public orn2::IBase {
public:
    // Position in the connection, -1 until registered; it is the manager's bit in the packet mask.
    virtual int32_t getIndex() const = 0;
    // Takes effect only while the index is still -1.
    virtual void setIndex(int32_t index) = 0;
    // Reads this manager's part at the read position; false (error state 2) on a short or malformed part.
    virtual bool readPacket(orn2::io::BitStream& stream) = 0;
    // The fate of one sent packet that carried this manager's part, in sending order.
    virtual void packetNotify(const PacketRecord& record, bool delivered) = 0;
    // Writes this manager's part at the write position within `budget` bytes (0: no budget of its own); answers
    // the bytes the stream grew by, 0 when nothing was written.
    virtual int32_t writePacket(orn2::io::BitStream& stream, PacketRecord& record, uint32_t budget) = 0;
    virtual void setConnectionId(int32_t id) = 0;
    virtual int32_t getErrorState() const = 0;

    virtual ~IStreamManager() = default;
};

// What every manager keeps alike: count, index, connection id, error state and the bits of its last read.
class StreamManagerBase : public IStreamManager {
    VD_IMPLEMENT_REFCOUNT

public:
    orn2::IBase* queryInterface(uint32_t interfaceId) override;
    int32_t getIndex() const override { return m_index; }
    void setIndex(int32_t index) override;
    void setConnectionId(int32_t id) override { m_connectionId = id; }
    int32_t getErrorState() const override { return m_errorState; }

    int32_t getConnectionId() const { return m_connectionId; }
    uint32_t getBitsRead() const { return m_bitsRead; }

protected:
    // Error states only ever go up from none; the first one stays.
    void setErrorState(int32_t state);

    int32_t m_connectionId = -1;
    int32_t m_errorState = c_SMNoError;
    int32_t m_index = -1;
    uint32_t m_bitsRead = 0;
};

// The write protocol every manager follows for its part: the budget lowers the stream's limit while the part is
// written (restored when this goes out of scope, on every path), the header bits are reserved up front and
// filled in last, and a part that ends up empty leaves the stream exactly as it was found.
class PacketPartWriter {
public:
    PacketPartWriter(orn2::io::BitStream& stream, uint32_t budget);
    ~PacketPartWriter();
    PacketPartWriter(const PacketPartWriter&) = delete;
    PacketPartWriter& operator=(const PacketPartWriter&) = delete;

    // False (stream untouched) when not even the header fits.
    bool reserveHeader(uint32_t bits);
    // Puts position and written size back as they were when the part began.
    void discard();
    // Moves to the reserved header bits; the caller writes them, then calls `finish`.
    bool seekHeader();
    // Returns to the end of the part and answers the bytes the stream grew by (at least 1).
    int32_t finish();

    // Bits one part may hold at most under this budget, header included.
    uint32_t partCapacityBits() const { return m_capacityBits; }
    orn2::io::BitStream& stream() { return m_stream; }

private:
    orn2::io::BitStream& m_stream;
    orn2::io::BitStreamPosition m_start;
    uint32_t m_startBytes = 0;
    uint32_t m_oldLimit = 0;
    uint32_t m_capacityBits = 0;
};

}  // namespace kesk::vd
