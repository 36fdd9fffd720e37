#pragma once
// Communication between players and with the server: votes, chat lines in fragments, radio messages and command
// lines for the server's remote console.
#include <cstdint>
#include <string>

#include "Game/GameEvents/ChatRecord.h"
#include "Game/GameEvents/GameEvent.h"

namespace kesk::vd {

// From a client a vote request or a vote; from the server the state of a vote.
class VoteEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEVote);
    // Ends of the wire ranges of state (0 started, 3 changed, 1 failed, 2 passed) and kind (0 map, 1 kick,
    // 2 kick within a team).
    static constexpr uint32_t c_maxState = 4;
    static constexpr uint32_t c_maxKind = 3;

    uint8_t m_target = 0;
    uint8_t m_yesCount = 0;
    uint8_t m_secondCount = 0;
    uint8_t m_needed = 0;
    uint8_t m_voterId = 0;
    float m_votingTime = 0.0f;
    uint32_t m_state = 0;
    uint32_t m_kind = 0;
};

// One piece of at most 15 characters of a chat line. Only the first piece carries the line's flags, speaker and
// total length.
class ChatFragmentEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GEChatFragment);
    static constexpr uint32_t c_maxCount = 15;

    ChatFragmentEvent() = default;
    ChatFragmentEvent(const ChatRecord& line, uint32_t offset, uint32_t count, bool firstFragment);
    std::string getText() const { return eventText(m_characters, m_count); }

    bool m_firstFragment = false;
    bool m_firstFlag = false;
    bool m_everyone = false;
    bool m_secondFlag = false;
    int32_t m_playerId = -1;
    uint8_t m_totalLength = 0;
    uint8_t m_count = 0;
    char m_characters[16] = {};
};

class RadioMessageEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GERadioMessage);

    uint16_t m_message = 0;
    bool m_broadcast = false;
    uint8_t m_playerId = 0;
};

// A command line for the server's remote console with the password the client gives; both arrays travel whole.
class RemoteCommandEvent final : public StreamableEvent {
public:
    VD_DECLARE_STREAMABLE_EVENT(GERemoteCommand);
    std::string getPassword() const { return eventText(m_password, sizeof m_password); }
    std::string getCommand() const { return eventText(m_command, sizeof m_command); }

    char m_password[9] = {};
    char m_command[64] = {};
};

}  // namespace kesk::vd
