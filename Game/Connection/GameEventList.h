#pragma once
#include <cstdint>

#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

// Events linked through their own link word: an event is in at most one list at a time.
class GameEventList {
public:
    GameEventList() = default;
    GameEventList(const GameEventList&) = delete;
    GameEventList& operator=(const GameEventList&) = delete;

    void append(GameEvent* event);
    // Null when empty.
    GameEvent* takeHead();
    GameEvent* head() const { return m_head; }
    uint32_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Destroys every event still linked.
    void destroyAll();

private:
    GameEvent* m_head = nullptr;
    GameEvent* m_tail = nullptr;
    uint32_t m_count = 0;
};

}  // namespace kesk::vd
