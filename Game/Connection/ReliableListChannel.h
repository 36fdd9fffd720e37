#pragma once
#include <cstdint>
#include <deque>
#include <map>

#include "Game/Connection/GameEventList.h"

namespace kesk::vd {

// The sequencing both reliable list channels share: sent lists numbered in a 5-bit ring, at most window - 1
// outstanding, a delivered list completed only once every earlier one is, a lost list queued to go out again first
// under its old sequence, and received lists released in sequence order. It owns every list it holds and the
// events in them; what a list holds and how its items travel is the owning manager's business.
class ReliableListChannel {
public:
    static constexpr int32_t c_sequenceCount = 32;

    struct SentList {
        int32_t m_sequence;
        GameEventList* m_list;
        // The bytes of the part that first carried a list packed past the ordinary budget; 0 for any other.
        uint32_t m_packedBytes = 0;
    };

    // What one part is to carry.
    struct Outgoing {
        GameEventList* m_list = nullptr;
        int32_t m_sequence = 0;
        bool m_resend = false;
        uint32_t m_packedBytes = 0;
    };

    enum class NextResult { Nothing, List, Failed };

    explicit ReliableListChannel(int32_t window) : m_window(window) {}
    ~ReliableListChannel() { releaseAll(); }
    ReliableListChannel(const ReliableListChannel&) = delete;
    ReliableListChannel& operator=(const ReliableListChannel&) = delete;

    static int32_t sequenceOf(int32_t counter) {
        return ((counter % c_sequenceCount) + c_sequenceCount) % c_sequenceCount;
    }
    static void destroyList(GameEventList* list);

    // Whether a new list may go out: the window is not full.
    bool canOpenList() const { return inFlightCount() < m_window; }
    int32_t nextSequence() const { return sequenceOf(m_sendCounter); }

    // Writes what the next part carries: the oldest lost list again under its old sequence through
    // writeItem(GameEvent*) -> bool, else, when hasNew and the window allows, a fresh list that fill(GameEventList&)
    // writes and fills. List: `out` is to be recorded once the part is finished. Failed: the lost list could not be
    // written and stays first in line. Nothing: nothing to send.
    template <class WriteItem, class Fill>
    NextResult writeNext(WriteItem&& writeItem, bool hasNew, Fill&& fill, Outgoing& out) {
        out = {};
        if (!m_resend.empty()) {
            const SentList sent = m_resend.front();
            for (GameEvent* item = sent.m_list->head(); item; item = item->m_link) {
                if (!writeItem(item)) return NextResult::Failed;
            }
            m_resend.pop_front();
            out = {sent.m_list, sent.m_sequence, true, sent.m_packedBytes};
        } else if (hasNew && canOpenList()) {
            out.m_list = new GameEventList;
            fill(*out.m_list);
            out.m_sequence = nextSequence();
        }
        if (!out.m_list || out.m_list->empty()) {
            delete out.m_list;
            out = {};
            return NextResult::Nothing;
        }
        return NextResult::List;
    }

    // Takes the written list in flight; a fresh one advances the send counter. Any completed list still held
    // under the same sequence is released. `packedBytes`: see SentList.
    void recordSent(int32_t sequence, GameEventList* list, bool resend, uint32_t packedBytes = 0);
    // The packed bytes of the lost list that goes out next, 0 when none waits or it was not packed.
    uint32_t nextResendPackedBytes() const { return m_resend.empty() ? 0 : m_resend.front().m_packedBytes; }
    // Delivered: completes what it can, in order (every item told on the given connection). Lost: sent again.
    void packetNotify(bool delivered, int32_t connectionId);

    // How far a received sequence lies beyond the next one expected.
    int32_t receiveDistance(int32_t sequence) const { return sequenceOf(sequence - m_receiveCounter); }
    // Takes the list when no list with that sequence waits already; false (list untouched) otherwise.
    bool acceptReceived(int32_t sequence, GameEventList* list);
    // The next received list in sequence order, or null; the caller owns it.
    GameEventList* takeReadyReceived();

    // Releases every list in flight, waiting or received, and starts the counters afresh.
    void reset();

    uint32_t getListsInFlight() const { return uint32_t(m_inFlight.size()); }
    uint32_t getListsToResend() const { return uint32_t(m_resend.size()); }
    // Items in every list the channel holds.
    uint32_t getHeldCount() const;

private:
    int32_t inFlightCount() const { return sequenceOf(sequenceOf(m_sendCounter) - m_lastCompleted); }
    bool completeDeliveredLists(int32_t connectionId);
    void releaseAll();

    std::deque<SentList> m_inFlight;
    std::deque<SentList> m_resend;
    std::map<int32_t, GameEventList*> m_receivedLists;
    GameEventList* m_completed[c_sequenceCount] = {};
    int32_t m_sendCounter = 0;
    int32_t m_receiveCounter = 0;
    int32_t m_lastCompleted = c_sequenceCount - 1;
    int32_t m_window;
};

}  // namespace kesk::vd
