#pragma once
#include <cstddef>
#include <deque>

#include "Game/PlayerActions/PlayerInput.h"

namespace kesk::vd {

// A player's actions waiting for their simulation tick, oldest first.
class ActionBuffer {
public:
    void push(const PlayerAction& action) { m_actions.push_back(action); }
    // False when empty.
    bool pop(PlayerAction& action);
    const PlayerAction* front() const { return m_actions.empty() ? nullptr : &m_actions.front(); }
    size_t size() const { return m_actions.size(); }
    bool empty() const { return m_actions.empty(); }
    void clear() { m_actions.clear(); }

private:
    std::deque<PlayerAction> m_actions;
};

inline bool ActionBuffer::pop(PlayerAction& action) {
    if (m_actions.empty()) return false;
    action = m_actions.front();
    m_actions.pop_front();
    return true;
}

}  // namespace kesk::vd
