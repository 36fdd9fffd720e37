#pragma once
// The chat lines a client was sent, put back together from their fragments the way a client does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/GameEvent.h"

namespace vdtest {

struct HeardLine {
    // -1 for the server.
    int32_t sender = -1;
    bool everyone = false;
    bool fromServer = false;
    bool notice = false;
    std::string text;
};

// Every complete line among the events, in the order received; a line still short of fragments is left out.
inline std::vector<HeardLine> chatLinesOf(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& events) {
    std::vector<HeardLine> lines;
    HeardLine current;
    size_t length = 0;
    bool open = false;
    for (const auto& event : events) {
        if (event->getType() != kesk::vd::GEChatFragment) continue;
        const auto& fragment = static_cast<const kesk::vd::ChatFragmentEvent&>(*event);
        if (fragment.m_firstFragment) {
            current = HeardLine{fragment.m_playerId, fragment.m_everyone, fragment.m_firstFlag, fragment.m_secondFlag,
                                std::string()};
            length = fragment.m_totalLength;
            open = true;
        }
        if (!open) continue;
        current.text += fragment.getText();
        if (current.text.size() >= length) {
            lines.push_back(current);
            open = false;
        }
    }
    return lines;
}

// The texts of the lines only.
inline std::vector<std::string> chatTextsOf(const std::vector<std::unique_ptr<kesk::vd::GameEvent>>& events) {
    std::vector<std::string> texts;
    for (const HeardLine& line : chatLinesOf(events)) texts.push_back(line.text);
    return texts;
}

}  // namespace vdtest
