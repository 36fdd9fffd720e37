/*
 * Describes the wire layout of votes, chat pieces, radio messages and remote commands, one
 * `fields` routine per event that serves both reading and writing. The order of calls in a routine
 * is therefore the format itself, and both peers must agree on it. Chat pieces are also cut here
 * from a queued line.
 */
#include "Game/GameEvents/CommunicationEvents.h"

#include <algorithm>
#include <cstring>

#include "Game/GameEvents/EventFields.h"

namespace kesk::vd {

template <class S>
void VoteEvent::fields(S& s) {
    s.bits(m_target, 8);
    s.bits(m_yesCount, 8);
    s.bits(m_secondCount, 8);
    s.bits(m_needed, 8);
    s.bits(m_voterId, 8);
    s.raw32(m_votingTime);
    s.ranged(m_state, 0, c_maxState);
    s.ranged(m_kind, 0, c_maxKind);
}
VD_STREAMABLE_EVENT_IO(VoteEvent)

ChatFragmentEvent::ChatFragmentEvent(const ChatRecord& line, uint32_t offset, uint32_t count, bool firstFragment)
    : m_firstFragment(firstFragment),
      m_firstFlag(line.m_firstFlag != 0),
      m_everyone(line.m_kind == 0),
      m_secondFlag(line.m_secondFlag != 0),
      m_playerId(line.m_playerId),
      m_totalLength(uint8_t(line.m_length)) {
    // The piece never reaches beyond the line's own characters.
    const uint32_t start = std::min<uint32_t>(offset, sizeof line.m_text);
    // Offset 60 with count 15 leaves min(15, 15, 4) = 4 characters; an offset of 64 or more gives
    // an empty piece.
    const uint32_t n = std::min({count, c_maxCount, uint32_t(sizeof line.m_text) - start});
    std::memcpy(m_characters, line.m_text + start, n);
    m_count = uint8_t(n);
}

template <class S>
void ChatFragmentEvent::fields(S& s) {
    // `flag` returns the value just written or just read, so both directions take the same branch.
    if (s.flag(m_firstFragment)) {
        s.flag(m_everyone);
        s.flag(m_firstFlag);
        s.flag(m_secondFlag);
        if (m_firstFlag) {
            s.bits(m_totalLength, 8);
            if constexpr (S::c_reading) m_playerId = -1;
        } else {
            s.bits(m_playerId, 8);
            s.bits(m_totalLength, 8);
        }
    } else if constexpr (S::c_reading) {
        // Later pieces carry none of this, so the reader resets it rather than keep values from
        // earlier use of the event.
        m_everyone = false;
        m_firstFlag = false;
        m_secondFlag = false;
        m_playerId = -1;
        m_totalLength = 0;
    }
    // The count must precede the characters, since the reader sizes its read by it.
    s.checked(m_count, 4, c_maxCount, "count");
    s.chars(m_characters, m_count);
}
VD_STREAMABLE_EVENT_IO(ChatFragmentEvent)

template <class S>
void RadioMessageEvent::fields(S& s) {
    s.bits(m_message, 16);
    s.flag(m_broadcast);
    s.bits(m_playerId, 8);
}
VD_STREAMABLE_EVENT_IO(RadioMessageEvent)

template <class S>
void RemoteCommandEvent::fields(S& s) {
    s.array(m_password);
    s.array(m_command);
}
VD_STREAMABLE_EVENT_IO(RemoteCommandEvent)

}  // namespace kesk::vd
