/*
 * Moves a sent list from m_inFlight to the completed slot of its sequence when its packet arrives,
 * or to m_resend when that is lost, and completes the slots strictly in ring order. Received lists
 * wait in a map, by sequence, until the receive counter reaches them. recordSent must run once for
 * each part sent, as packetNotify matches notices to lists by their order alone.
 */
#include "Game/Connection/ReliableListChannel.h"

namespace kesk::vd {

void ReliableListChannel::destroyList(GameEventList* list) {
    if (!list) return;
    list->destroyAll();
    delete list;
}

void ReliableListChannel::releaseAll() {
    for (std::deque<SentList>* fifo : {&m_inFlight, &m_resend}) {
        for (SentList& sent : *fifo) destroyList(sent.m_list);
        fifo->clear();
    }
    for (auto& [sequence, list] : m_receivedLists) destroyList(list);
    m_receivedLists.clear();
    for (GameEventList*& slot : m_completed) {
        destroyList(slot);
        slot = nullptr;
    }
}

void ReliableListChannel::reset() {
    releaseAll();
    m_sendCounter = 0;
    m_receiveCounter = 0;
    // One step behind sequence 0, which makes list 0 the first that can complete.
    m_lastCompleted = c_sequenceCount - 1;
}

uint32_t ReliableListChannel::getHeldCount() const {
    uint32_t n = 0;
    for (const SentList& sent : m_inFlight) n += sent.m_list->count();
    for (const SentList& sent : m_resend) n += sent.m_list->count();
    for (const auto& [sequence, list] : m_receivedLists) n += list->count();
    for (const GameEventList* slot : m_completed) n += slot ? slot->count() : 0;
    return n;
}

void ReliableListChannel::recordSent(int32_t sequence, GameEventList* list, bool resend, uint32_t packedBytes) {
    m_inFlight.push_back({sequence, list, packedBytes});
    if (!resend) ++m_sendCounter;
    destroyList(m_completed[sequence]);
    m_completed[sequence] = nullptr;
}

void ReliableListChannel::packetNotify(bool delivered, int32_t connectionId) {
    if (m_inFlight.empty()) return;
    const SentList sent = m_inFlight.front();
    m_inFlight.pop_front();
    if (delivered) {
        destroyList(m_completed[sent.m_sequence]);
        m_completed[sent.m_sequence] = sent.m_list;
        // Say lists 3 and 4 are in flight, 3 is lost and 4 delivered: 4 stays in its slot because
        // 3 is next. Once 3 has gone again and arrived, this loop completes both.
        while (completeDeliveredLists(connectionId)) {
        }
    } else if (!sent.m_list->empty()) {
        m_resend.push_back(sent);
    } else {
        delete sent.m_list;
    }
}

bool ReliableListChannel::completeDeliveredLists(int32_t connectionId) {
    const int32_t next = sequenceOf(m_lastCompleted + 1);
    GameEventList*& slot = m_completed[next];
    // With the send counter at 5 and list 4 completed, next is 5, which has not been sent yet, so
    // there is nothing to complete.
    if (next == sequenceOf(m_sendCounter) || !slot) return false;
    while (GameEvent* item = slot->takeHead()) {
        item->onDelivered(connectionId);
        delete item;
    }
    delete slot;
    slot = nullptr;
    m_lastCompleted = next;
    return true;
}

bool ReliableListChannel::acceptReceived(int32_t sequence, GameEventList* list) {
    return m_receivedLists.emplace(sequence, list).second;
}

GameEventList* ReliableListChannel::takeReadyReceived() {
    const auto it = m_receivedLists.find(sequenceOf(m_receiveCounter));
    if (it == m_receivedLists.end()) return nullptr;
    GameEventList* ready = it->second;
    m_receivedLists.erase(it);
    ++m_receiveCounter;
    return ready;
}

}  // namespace kesk::vd
