/*
 * Hands out, retires and redirects handles through a free list threaded by slot number through the
 * next array. Allocation takes from the head and release appends at the tail, and both ends are 0
 * together when no slot is free.
 */
#include "AI/AIHandleTable.h"

namespace kesk::vd::ai {

// Made value-initialised: every object null, every next 0, slot 0 answering only the handle 0.
AIHandleTable::AIHandleTable() : m_storage(std::make_unique<Storage>()) {
    Storage& s = *m_storage;
    for (uint32_t k = 1; k <= c_slotCount; ++k) {
        s.handles[k] = k;
        if (k < c_slotCount) s.next[k] = static_cast<uint16_t>(k + 1);
    }
    s.head = 1;
    s.tail = c_slotCount;
}

AIHandleTable::~AIHandleTable() = default;

uint32_t AIHandleTable::allocate(Information* object) {
    Storage& s = *m_storage;
    if (s.head == 0 || !object) return 0;
    const uint32_t number = s.head;
    s.objects[number] = object;
    // Head equal to tail means this is the last free slot, so both ends must become 0.
    if (s.tail == s.head) {
        s.head = 0;
        s.tail = 0;
    } else {
        s.head = s.next[number];
    }
    return s.handles[number];
}

void AIHandleTable::release(uint32_t handle) {
    const uint32_t number = handle & 0xFFFFu;
    if (number == 0) return;
    Storage& s = *m_storage;
    if (s.handles[number] != handle || !s.objects[number]) return;
    // Raising the serial makes old copies stale: 0x00010005 becomes 0x00020005, and 0xFFFF0005
    // wraps to 0x00000005.
    uint32_t next = ((((handle >> 16) + 1) & 0xFFFFu) << 16) | number;
    if (next == c_noHandle) next = number;
    s.handles[number] = next;
    s.objects[number] = nullptr;
    s.next[number] = 0;
    if (s.tail != 0) s.next[s.tail] = static_cast<uint16_t>(number);
    else s.head = number;
    s.tail = number;
}

void AIHandleTable::replace(uint32_t handle, Information* object) {
    const uint32_t number = handle & 0xFFFFu;
    if (number == 0 || !object) return;
    Storage& s = *m_storage;
    if (s.handles[number] == handle && s.objects[number]) s.objects[number] = object;
}

}  // namespace kesk::vd::ai
