/*
 * Carries chat with one client in both directions. Outgoing lines wait in a queue and leave from
 * its front a fragment at a time, paced by the system clock, with the line's offset marking how
 * much has gone. Incoming fragments fill a single line, which goes to the installed handler once
 * its offset reaches the announced length, so they must arrive in order.
 */
#include "Game/Connection/ChatMessageQueue.h"

#include <algorithm>
#include <cstring>

#include "Engine/Io/File/System.h"

namespace kesk::vd {

namespace {
ChatMessageHandler g_chatMessageHandler = nullptr;
}

void setChatMessageHandler(ChatMessageHandler handler) { g_chatMessageHandler = handler; }

bool ChatMessageQueue::add(const std::string& text, uint32_t kind, int32_t playerId, bool firstFlag,
                           bool secondFlag) {
    // Both limits are held against the whole queue: with 4 lines waiting, a plain line is refused
    // while a flagged one is still taken.
    if (m_outgoing.size() >= (firstFlag ? c_maxQueuedFlagged : c_maxQueuedPlain)) return false;
    ChatRecord line;
    const uint32_t length = uint32_t(std::min<size_t>(text.size(), c_maxLineLength));
    std::memcpy(line.m_text, text.data(), length);
    line.m_length = length;
    line.m_kind = kind;
    line.m_playerId = playerId;
    line.m_firstFlag = firstFlag ? 1 : 0;
    line.m_secondFlag = secondFlag ? 1 : 0;
    line.m_offset = 0;
    m_outgoing.push_back(line);
    return true;
}

ChatFragmentEvent* ChatMessageQueue::nextFragment() {
    if (m_outgoing.empty()) return nullptr;
    const double now = orn2::io::getSystemTime();
    if (now - m_lastFragmentTime < c_fragmentInterval) return nullptr;
    m_lastFragmentTime = now;

    ChatRecord& line = m_outgoing.front();
    // A line without text still yields one fragment, of 0 characters, and then leaves the queue.
    const uint32_t n = std::min(c_fragmentLength, line.m_length - line.m_offset);
    auto* fragment = new ChatFragmentEvent(line, line.m_offset, n, line.m_offset == 0);
    if (!fragment) return nullptr;
    line.m_offset += n;
    if (line.m_offset == line.m_length) m_outgoing.pop_front();
    return fragment;
}

bool ChatMessageQueue::assembleFragment(const ChatFragmentEvent& fragment, int32_t senderId) {
    const uint32_t count = std::min<uint32_t>(fragment.m_count, c_fragmentLength);
    if (m_assembling) {
        if (fragment.m_firstFragment) return false;
        // The text keeps room for its terminating zero.
        if (m_line.m_offset + count > c_maxLineLength) return false;
        std::memcpy(m_line.m_text + m_line.m_offset, fragment.m_characters, count);
        m_line.m_offset += count;
    } else {
        if (!fragment.m_firstFragment) return false;
        m_assembling = true;
        m_line = ChatRecord();
        std::memcpy(m_line.m_text, fragment.m_characters, count);
        m_line.m_kind = fragment.m_everyone ? 0 : 1;
        m_line.m_length = fragment.m_totalLength;
        m_line.m_firstFlag = fragment.m_firstFlag ? 1 : 0;
        m_line.m_secondFlag = fragment.m_secondFlag ? 1 : 0;
        m_line.m_playerId = fragment.m_firstFlag ? -1 : fragment.m_playerId;
        m_line.m_offset = count;
    }
    if (m_line.m_offset == m_line.m_length) {
        m_assembling = false;
        // A known sender overrides the player id taken from the fragment; -1 leaves that id as it
        // is.
        if (senderId != -1) m_line.m_playerId = senderId;
        if (g_chatMessageHandler) g_chatMessageHandler(m_line, fragment);
    }
    return true;
}

}  // namespace kesk::vd
