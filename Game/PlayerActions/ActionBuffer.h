#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "Game/PlayerActions/PlayerInput.h"

namespace kesk::vd {

// A player's actions waiting for their simulation tick, oldest first, and the action applied last, which a tick
// without a new action carries on from. The buffer neither orders nor filters what it is given. The queue is a
// ring that keeps its storage: a player pushes and takes one action a tick, which then costs no heap call.
class ActionBuffer {
public:
    ActionBuffer() { reset(0); m_lastApplied.m_tick = -1; }

    // Appends a copy; its tick becomes the newest tick.
    bool push(const PlayerAction& action) {
        append(action);
        m_newestTick = action.m_tick;
        return true;
    }
    // Appends the input stamped with the newest tick, and counts the newest tick on. The entry stays valid until
    // the queue next changes.
    PlayerAction& pushInput(const PackedPlayerInput& input) {
        PlayerAction& entry = append(PlayerAction{input, m_newestTick});
        if (m_newestTick < std::numeric_limits<int32_t>::max()) ++m_newestTick;
        return entry;
    }
    // Drops actions from the front until the front is stamped `tick` or later.
    void dropUntil(int32_t tick) {
        while (m_count > 0 && m_ring[m_head].m_tick < tick) dropFront();
    }
    // Takes the oldest action off; false when empty. The caller decides whether it counts as applied.
    bool pop(PlayerAction& action);
    const PlayerAction* front() const { return m_count == 0 ? nullptr : &m_ring[m_head]; }
    size_t getCount() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Empties the queue; the newest, the last applied tick and the last applied action's tick become `tick`,
    // and the last applied action the neutral input.
    void reset(int32_t tick);

    int32_t getNewestTick() const { return m_newestTick; }
    int32_t getLastAppliedTick() const { return m_lastAppliedTick; }
    const PlayerAction& getLastAppliedAction() const { return m_lastApplied; }
    void setLastAppliedAction(const PlayerAction& action) { m_lastApplied = action; }

private:
    PlayerAction& append(const PlayerAction& action);
    void dropFront() {
        m_head = m_head + 1 < m_ring.size() ? m_head + 1 : 0;
        --m_count;
    }

    // The queue is `m_count` entries from `m_head`, wrapping at the ring's end.
    std::vector<PlayerAction> m_ring;
    size_t m_head = 0;
    size_t m_count = 0;
    int32_t m_newestTick = 0;
    int32_t m_lastAppliedTick = 0;
    PlayerAction m_lastApplied;
};

inline PlayerAction& ActionBuffer::append(const PlayerAction& action) {
    if (m_count == m_ring.size()) {
        // Full: unwrapped into a ring twice the size.
        std::vector<PlayerAction> grown;
        grown.reserve(m_ring.empty() ? 8 : 2 * m_ring.size());
        for (size_t i = 0; i < m_count; ++i) grown.push_back(m_ring[(m_head + i) % m_ring.size()]);
        grown.resize(grown.capacity());
        m_ring.swap(grown);
        m_head = 0;
    }
    PlayerAction& entry = m_ring[(m_head + m_count) % m_ring.size()];
    entry = action;
    ++m_count;
    return entry;
}

inline bool ActionBuffer::pop(PlayerAction& action) {
    if (m_count == 0) return false;
    action = m_ring[m_head];
    dropFront();
    return true;
}

inline void ActionBuffer::reset(int32_t tick) {
    m_head = 0;
    m_count = 0;
    m_newestTick = tick;
    m_lastAppliedTick = tick;
    packPlayerInput(m_lastApplied.m_input, PlayerInput());
    m_lastApplied.m_tick = tick;
}

}  // namespace kesk::vd
