#pragma once
#include <cstdint>
#include <memory>

namespace kesk::vd::ai {

// What a side knows of one object of the AI's world model; the AI's knowledge of the world defines it.
class Information;

// The handle that stands for "none" where a handle is answered: it never resolves and is never given out.
constexpr uint32_t c_noHandle = 0xFFFFFFFFu;

// The AI names the objects of its world model by 32-bit handles instead of pointers, so a handle kept after its
// object is gone resolves to nothing rather than to freed memory. A handle is the slot number (1 to 65,535) in
// its low 16 bits and the slot's serial in its high 16 bits; 0 names nothing. The table does not own the objects.
// Free slots are handed out first in, first out, so a released slot comes back only after every other free
// slot, which keeps a very old handle from meeting a recycled serial for as long as the table allows.
class AIHandleTable {
public:
    static constexpr uint32_t c_slotCount = 65535;

    AIHandleTable();
    ~AIHandleTable();
    AIHandleTable(const AIHandleTable&) = delete;
    AIHandleTable& operator=(const AIHandleTable&) = delete;

    // The object's new handle; 0, with nothing stored, when no slot is free or there is no object.
    uint32_t allocate(Information* object);
    // Invalidates the handle; 0, a stale handle and one released before change nothing. The object is untouched.
    // A handle whose serial has come round again while its slot is free changes nothing either: appended twice,
    // the slot would be handed to two holders.
    void release(uint32_t handle);
    // Puts another object behind a handle that still resolves, which keeps it; otherwise, or without an object,
    // nothing.
    void replace(uint32_t handle, Information* object);

    // A mask, an index and one comparison, inlined at every use: null for 0, a stale handle or a free slot (slot
    // number 0 is a slot that never holds an object, so it needs no test of its own).
    Information* resolve(uint32_t handle) const {
        const uint32_t number = handle & 0xFFFFu;
        return m_storage->handles[number] == handle ? m_storage->objects[number] : nullptr;
    }

    // The free list's ends, for checks: 0 when no slot is free.
    uint32_t getHead() const { return m_storage->head; }
    uint32_t getTail() const { return m_storage->tail; }

private:
    // One block, allocated once, for the slots numbered 0 (never given out) to 65,535: each slot's fields in an
    // array of their own, indexed by the slot number, which a resolve scales straight into its two reads; then the
    // free list's ends.
    struct Storage {
        // The handle each slot answers: its number with its serial, which each release raises by one, 65,535
        // followed by 0 (the last slot skips 65,535, which would make `c_noHandle`). Kept whole so that a resolve
        // is one comparison.
        uint32_t handles[c_slotCount + 1];
        // Null while the slot is free.
        Information* objects[c_slotCount + 1];
        // The next free slot; 0 ends the list.
        uint16_t next[c_slotCount + 1];
        uint32_t head = 0;
        uint32_t tail = 0;
    };

    std::unique_ptr<Storage> m_storage;
};

// The one table while the AI exists: built with the AI's start-up set, gone between "AI.kill" and "AI.reset",
// when nothing of the AI runs.
inline AIHandleTable* aiHandleTable = nullptr;

// What the handle stands for, null while no table exists.
inline Information* resolveInformation(uint32_t handle) {
    return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr;
}

}  // namespace kesk::vd::ai
