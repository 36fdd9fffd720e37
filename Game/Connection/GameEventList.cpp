/*
 * Chains events in the order they were appended through their own link word, so adding or taking
 * one allocates nothing. An event taken out is unlinked and belongs to the taker.
 */
#include "Game/Connection/GameEventList.h"

namespace kesk::vd {

void GameEventList::append(GameEvent* event) {
    event->m_link = nullptr;
    if (m_tail) {
        m_tail->m_link = event;
    } else {
        m_head = event;
    }
    m_tail = event;
    ++m_count;
}

GameEvent* GameEventList::takeHead() {
    GameEvent* event = m_head;
    if (!event) return nullptr;
    m_head = event->m_link;
    event->m_link = nullptr;
    // The tail must go with the last event, or the next append would link to an event that has
    // already left.
    if (--m_count == 0) {
        m_head = nullptr;
        m_tail = nullptr;
    }
    return event;
}

void GameEventList::destroyAll() {
    while (GameEvent* event = takeHead()) delete event;
}

}  // namespace kesk::vd
