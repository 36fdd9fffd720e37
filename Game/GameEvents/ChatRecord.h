#pragma once
#include <cstdint>

namespace kesk::vd {

// One chat line, as the chat message queue keeps it and the chat fragments carry it.
struct ChatRecord {
    // Set by the game server; crosses the wire inverted as the fragments' "everyone" flag.
    uint32_t m_kind = 0;
    char m_text[64] = {};
    // Characters in the line, at most 63 when queued.
    uint32_t m_length = 0;
    // The speaking player, -1 for none.
    int32_t m_playerId = -1;
    uint8_t m_firstFlag = 0;
    uint8_t m_secondFlag = 0;
    // Characters already sent (queued lines) or already received (the line being assembled).
    uint32_t m_offset = 0;
};

}  // namespace kesk::vd
