#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "Game/GameEvents/ChatRecord.h"
#include "Game/GameEvents/CommunicationEvents.h"

namespace kesk::vd {

// Where complete chat lines from clients go: the game's chat handling, installed by the owner of the game. Without
// one, complete lines are dropped.
using ChatMessageHandler = void (*)(const ChatRecord& line, const ChatFragmentEvent& fragment);
void setChatMessageHandler(ChatMessageHandler handler);

// Both halves of chat with one client: lines cut into paced fragments on the way out, fragments put back together
// into lines on the way in.
class ChatMessageQueue {
public:
    static constexpr uint32_t c_maxLineLength = 63;
    static constexpr uint32_t c_fragmentLength = ChatFragmentEvent::c_maxCount;
    static constexpr size_t c_maxQueuedFlagged = 16;
    static constexpr size_t c_maxQueuedPlain = 4;
    // Seconds between two fragments.
    static constexpr double c_fragmentInterval = 0.5;

    // False when the queue is full for this kind of line; a longer text keeps its first 63 characters.
    bool add(const std::string& text, uint32_t kind, int32_t playerId = -1, bool firstFlag = false,
             bool secondFlag = false);
    // The next fragment to send, at most one per half second; null when none is due. The caller owns it.
    ChatFragmentEvent* nextFragment();
    // False when the fragment does not fit what is being assembled (it is dropped then).
    bool assembleFragment(const ChatFragmentEvent& fragment, int32_t senderId);

    size_t queuedLines() const { return m_outgoing.size(); }
    bool isAssembling() const { return m_assembling; }

private:
    std::deque<ChatRecord> m_outgoing;
    bool m_assembling = false;
    ChatRecord m_line;
    double m_lastFragmentTime = -100.0;
};

}  // namespace kesk::vd
