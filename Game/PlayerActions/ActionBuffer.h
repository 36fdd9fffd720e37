#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>

#include "Game/PlayerActions/PlayerInput.h"

namespace kesk::vd {

// A player's actions waiting for their simulation tick, oldest first, and the action applied last, which a tick
// without a new action carries on from. The buffer neither orders nor filters what it is given.
class ActionBuffer {
public:
    ActionBuffer() { reset(0); m_lastApplied.m_tick = -1; }

    // Appends a copy; its tick becomes the newest tick.
    bool push(const PlayerAction& action) {
        m_actions.push_back(action);
        m_newestTick = action.m_tick;
        return true;
    }
    // Appends the input stamped with the newest tick, and counts the newest tick on. The entry stays valid until
    // the queue next changes.
    PlayerAction& pushInput(const PackedPlayerInput& input) {
        m_actions.push_back(PlayerAction{input, m_newestTick});
        if (m_newestTick < std::numeric_limits<int32_t>::max()) ++m_newestTick;
        return m_actions.back();
    }
    // Drops actions from the front until the front is stamped `tick` or later.
    void dropUntil(int32_t tick) {
        while (!m_actions.empty() && m_actions.front().m_tick < tick) m_actions.pop_front();
    }
    // Takes the oldest action off; false when empty. The caller decides whether it counts as applied.
    bool pop(PlayerAction& action);
    const PlayerAction* front() const { return m_actions.empty() ? nullptr : &m_actions.front(); }
    size_t getCount() const { return m_actions.size(); }
    bool empty() const { return m_actions.empty(); }
    // Empties the queue; the newest, the last applied tick and the last applied action's tick become `tick`,
    // and the last applied action the neutral input.
    void reset(int32_t tick);

    int32_t getNewestTick() const { return m_newestTick; }
    int32_t getLastAppliedTick() const { return m_lastAppliedTick; }
    const PlayerAction& getLastAppliedAction() const { return m_lastApplied; }
    void setLastAppliedAction(const PlayerAction& action) { m_lastApplied = action; }

private:
    std::deque<PlayerAction> m_actions;
    int32_t m_newestTick = 0;
    int32_t m_lastAppliedTick = 0;
    PlayerAction m_lastApplied;
};

inline bool ActionBuffer::pop(PlayerAction& action) {
    if (m_actions.empty()) return false;
    action = m_actions.front();
    m_actions.pop_front();
    return true;
}

inline void ActionBuffer::reset(int32_t tick) {
    m_actions.clear();
    m_newestTick = tick;
    m_lastAppliedTick = tick;
    packPlayerInput(m_lastApplied.m_input, PlayerInput());
    m_lastApplied.m_tick = tick;
}

}  // namespace kesk::vd
