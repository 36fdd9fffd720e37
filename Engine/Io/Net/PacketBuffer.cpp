/*
 * Stores datagrams in fixed slots whose memory is allocated once, in two first-in, first-out rings
 * and one unordered buffer. Adding an entry copies its bytes into the slot's own storage, so the
 * source buffer may be reused at once. A ring's reader looks at front and then pops; the slot's
 * contents last until a later push claims it again. Nothing here locks, so threads that share a
 * container must synchronise around it.
 */
#include "Engine/Io/Net/PacketBuffer.h"

#include <cstring>
#include <new>

#include "Engine/Core/LogMessage.h"

namespace kesk::orn2::io {

namespace {

// 5 gives 8, and 0 gives 1. The doubling stops at 2^31, where another shift would wrap to 0.
uint32_t powerOfTwoAtLeast(uint32_t n) {
    uint32_t p = 1;
    while (p < n && p < (1u << 31)) p <<= 1;
    return p;
}

// Entries and one slot of storage per entry; false when either allocation fails.
bool allocateSlots(uint32_t capacity, std::unique_ptr<PacketEntry[]>& entries, std::unique_ptr<uint8_t[]>& storage) {
    // The nothrow form returns null on failure, which lets the caller log it and stay at capacity
    // 0.
    entries.reset(new (std::nothrow) PacketEntry[capacity]);
    storage.reset(new (std::nothrow) uint8_t[size_t(capacity) * c_maxDatagramSize]);
    if (!entries || !storage) {
        entries.reset();
        storage.reset();
        return false;
    }
    for (uint32_t i = 0; i < capacity; ++i) entries[i].data = storage.get() + size_t(i) * c_maxDatagramSize;
    return true;
}

// The data pointer is not copied, since each slot must keep pointing at its own storage. The code
// is not copied either; PacketQueue sets it itself. The length must already be checked against the
// slot size.
void copyEntry(PacketEntry& to, const PacketEntry& from) {
    to.length = from.length;
    to.offset = from.offset;
    to.sequence = from.sequence;
    to.time = from.time;
    if (from.length != 0 && from.data) std::memcpy(to.data, from.data, from.length);
}

}  // namespace

PacketRing::PacketRing(uint32_t capacity, const char* failureMessage) {
    const uint32_t rounded = powerOfTwoAtLeast(capacity == 0 ? 1 : capacity);
    // On failure the capacity stays 0, so full() holds from the start and no push reaches the
    // missing arrays.
    if (!allocateSlots(rounded, m_entries, m_storage)) {
        VD_LOG_FATAL << failureMessage;
        return;
    }
    m_capacity = rounded;
    m_mask = rounded - 1;
}

PacketEntry* PacketRing::front() { return m_count == 0 ? nullptr : &m_entries[m_head]; }

void PacketRing::clear() {
    // Lengths and bytes stay in the slots; the count alone decides what a ring holds.
    m_count = 0;
    m_head = 0;
    m_tail = 0;
}

PacketEntry* PacketRing::claimSlot() {
    if (full()) return nullptr;
    // m_tail is the index of the newest entry, not of the next free slot, so the first entry must
    // go in without advancing it. With capacity 4 and the tail at 3, the next entry goes to (3 +
    // 1) & 3 = 0.
    if (m_count == 0) {
        m_head = 0;
        m_tail = 0;
    } else {
        m_tail = (m_tail + 1) & m_mask;
    }
    ++m_count;
    return &m_entries[m_tail];
}

PacketEntry* PacketRing::popSlot() {
    if (m_count == 0) return nullptr;
    PacketEntry* oldest = &m_entries[m_head];
    m_head = (m_head + 1) & m_mask;
    --m_count;
    return oldest;
}

PacketBuffer::PacketBuffer(uint32_t capacity) : PacketRing(capacity, "Failed to allocate memory for PacketBuffer") {}

bool PacketBuffer::push(const PacketEntry& entry) {
    // The length is checked before claimSlot, because a claim already counts the slot as filled.
    if (entry.length > c_maxDatagramSize) return false;
    PacketEntry* slot = claimSlot();
    if (!slot) return false;
    copyEntry(*slot, entry);
    return true;
}

bool PacketBuffer::pop() {
    PacketEntry* oldest = popSlot();
    if (!oldest) return false;
    oldest->length = 0;
    return true;
}

PacketQueue::PacketQueue(uint32_t capacity) : PacketRing(capacity, "Failed to allocate memory for PacketQueue") {}

bool PacketQueue::push(const PacketEntry& entry) {
    if (entry.length > c_maxDatagramSize) return false;
    PacketEntry* slot = claimSlot();
    if (!slot) return false;
    slot->code = entry.code;
    if (entry.code == 0) {
        copyEntry(*slot, entry);
    } else {
        // An event carries no data; a length left over from an earlier use of the slot must not pass for one.
        slot->length = 0;
    }
    return true;
}

bool PacketQueue::pop() {
    // The code may stay in the popped slot, since each push writes it anew.
    PacketEntry* oldest = popSlot();
    if (!oldest) return false;
    oldest->length = 0;
    oldest->sequence = 0;
    return true;
}

PacketSaveBuffer::PacketSaveBuffer(uint32_t capacity) {
    // Slots are searched rather than wrapped with a mask, so the capacity is used as given,
    // without rounding.
    if (capacity == 0 || !allocateSlots(capacity, m_entries, m_storage)) {
        VD_LOG_FATAL << "Failed to allocate memory for PacketSaveBuffer";
        return;
    }
    m_capacity = capacity;
}

bool PacketSaveBuffer::add(const PacketEntry& entry) {
    // A length of 0 marks a free slot, so an empty entry could never be found again.
    if (entry.length == 0 || entry.length > c_maxDatagramSize || uint32_t(m_count) >= m_capacity) return false;
    PacketEntry* slot = nullptr;
    if (m_count == 0) {
        slot = &m_entries[0];
    } else {
        // With capacity 4, the first four entries land in slots 0, 3, 2 and 1. Sequences are not
        // compared, so duplicates each take a slot.
        for (uint32_t i = m_capacity; i-- > 0;) {
            if (m_entries[i].length == 0) {
                slot = &m_entries[i];
                break;
            }
        }
    }
    if (!slot) return false;
    copyEntry(*slot, entry);
    ++m_count;
    return true;
}

// The index is a slot number, not a sequence. To visit the entries, walk up to capacity() and skip
// nulls, as count() does not bound the indices.
const PacketEntry* PacketSaveBuffer::get(uint32_t index) const {
    if (index >= m_capacity || m_entries[index].length == 0) return nullptr;
    return &m_entries[index];
}

bool PacketSaveBuffer::remove(uint32_t sequence) {
    for (uint32_t i = 0; i < m_capacity; ++i) {
        // The length is tested too because a freed slot keeps its old sequence.
        if (m_entries[i].length != 0 && m_entries[i].sequence == sequence) {
            m_entries[i].length = 0;
            --m_count;
            return true;
        }
    }
    return false;
}

void PacketSaveBuffer::clear() {
    m_count = 0;
    // Each length must be zeroed, since it is the length that marks a slot as free.
    for (uint32_t i = 0; i < m_capacity; ++i) m_entries[i].length = 0;
}

}  // namespace kesk::orn2::io
