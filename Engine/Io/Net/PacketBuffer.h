#pragma once
#include <cstdint>
#include <memory>

#include "Engine/Io/Net/ConnectionPacket.h"

namespace kesk::orn2::io {

// One datagram or one event in a container. A length of 0 marks an empty slot.
struct PacketEntry {
    uint32_t length = 0;
    uint32_t offset = 0;    // next field to read or write; 7 for a data datagram (its payload length)
    uint32_t sequence = 0;  // 6-bit sequence of a data datagram
    uint32_t code = 0;      // 0 for a datagram, else the event code the entry stands for
    uint32_t time = 0;      // server clock (ms) at reception
    uint8_t* data = nullptr;
};

// A ring of fixed 1,472-byte slots, all storage allocated once. The capacity is a power of two so that wrapping is
// a mask. An empty ring restarts at index 0.
class PacketRing {
public:
    PacketRing(const PacketRing&) = delete;
    PacketRing& operator=(const PacketRing&) = delete;

    // Oldest entry, null when empty.
    PacketEntry* front();
    void clear();
    int32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    bool full() const { return uint32_t(m_count) >= m_capacity; }
    bool empty() const { return m_count == 0; }

protected:
    PacketRing(uint32_t capacity, const char* failureMessage);
    // The slot the next push fills; null when full. Commits head and tail.
    PacketEntry* claimSlot();
    PacketEntry* popSlot();

private:
    int32_t m_count = 0;
    uint32_t m_tail = 0;
    uint32_t m_head = 0;
    std::unique_ptr<PacketEntry[]> m_entries;
    std::unique_ptr<uint8_t[]> m_storage;
    uint32_t m_capacity = 0;
    uint32_t m_mask = 0;
};

// Framed datagrams waiting to go out.
class PacketBuffer : public PacketRing {
public:
    explicit PacketBuffer(uint32_t capacity);
    // False when the entry does not fit a slot or the ring is full.
    bool push(const PacketEntry& entry);
    bool pop();
};

// Received datagrams and events on their way to the main thread. An event (code ≠ 0) carries no data.
class PacketQueue : public PacketRing {
public:
    explicit PacketQueue(uint32_t capacity);
    bool push(const PacketEntry& entry);
    bool pop();
};

// Unordered slots keyed by sequence.
class PacketSaveBuffer {
public:
    explicit PacketSaveBuffer(uint32_t capacity);
    PacketSaveBuffer(const PacketSaveBuffer&) = delete;
    PacketSaveBuffer& operator=(const PacketSaveBuffer&) = delete;

    // An empty buffer fills slot 0, otherwise the free slot with the highest index.
    bool add(const PacketEntry& entry);
    // Null for an empty slot or an index outside the buffer.
    const PacketEntry* get(uint32_t index) const;
    // Clears the first slot holding that sequence.
    bool remove(uint32_t sequence);
    void clear();
    int32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }

private:
    int32_t m_count = 0;
    std::unique_ptr<PacketEntry[]> m_entries;
    std::unique_ptr<uint8_t[]> m_storage;
    uint32_t m_capacity = 0;
};

}  // namespace kesk::orn2::io
