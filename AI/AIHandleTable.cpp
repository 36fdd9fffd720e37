#include "AI/AIHandleTable.h"

namespace kesk::vd::ai {

AIHandleTable::AIHandleTable() : m_storage(std::make_unique<Storage>()) {
    for (uint32_t k = 1; k <= c_slotCount; ++k) {
        slot(k).handle = k;
        if (k < c_slotCount) slot(k).next = static_cast<uint16_t>(k + 1);
    }
    m_storage->head = 1;
    m_storage->tail = c_slotCount;
}

AIHandleTable::~AIHandleTable() = default;

uint32_t AIHandleTable::allocate(Information* object) {
    Storage& s = *m_storage;
    if (s.head == 0 || !object) return 0;
    const uint32_t number = s.head;
    Slot& taken = slot(number);
    const uint32_t handle = taken.handle;
    taken.object = object;
    if (s.tail == s.head) {
        s.head = 0;
        s.tail = 0;
    } else {
        s.head = taken.next;
    }
    return handle;
}

void AIHandleTable::release(uint32_t handle) {
    const uint32_t number = handle & 0xFFFFu;
    if (number == 0) return;
    Slot& released = slot(number);
    if (released.handle != handle || !released.object) return;
    released.handle = ((((handle >> 16) + 1) & 0xFFFFu) << 16) | number;
    if (released.handle == c_noHandle) released.handle = number;
    released.object = nullptr;
    released.next = 0;
    Storage& s = *m_storage;
    if (s.tail != 0) slot(s.tail).next = static_cast<uint16_t>(number);
    else s.head = number;
    s.tail = number;
}

void AIHandleTable::replace(uint32_t handle, Information* object) {
    const uint32_t number = handle & 0xFFFFu;
    if (number == 0 || !object) return;
    Slot& held = slot(number);
    if (held.handle == handle && held.object) held.object = object;
}

}  // namespace kesk::vd::ai
