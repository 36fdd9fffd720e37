#include "AI/AIHandleTable.h"

namespace kesk::vd::ai {

AIHandleTable::AIHandleTable() : m_storage(std::make_unique<Storage>()) {
    for (uint32_t k = 1; k < c_slotCount; ++k) slot(k).next = static_cast<uint16_t>(k + 1);
    m_storage->head = 1;
    m_storage->tail = c_slotCount;
}

AIHandleTable::~AIHandleTable() = default;

uint32_t AIHandleTable::allocate(Information* object) {
    Storage& s = *m_storage;
    if (s.head == 0 || !object) return 0;
    const uint32_t number = s.head;
    Slot& taken = slot(number);
    const uint32_t handle = (uint32_t(taken.serial) << 16) | number;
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
    if (released.serial != (handle >> 16) || !released.object) return;
    ++released.serial;
    if ((uint32_t(released.serial) << 16 | number) == c_noHandle) released.serial = 0;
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
    if (held.serial == (handle >> 16) && held.object) held.object = object;
}

}  // namespace kesk::vd::ai
