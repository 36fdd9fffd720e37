#pragma once

namespace kesk::vd::ai {

// The bot: the whole state of one bot behind the bot interface. Its state, act cycle, decision step and controls
// come with the bot itself (#106); until then the class names the record in which it keeps each of its four
// paths (`Path`, AI/BotMainPath.h).
class BotMain {
public:
    class Path;
};

}  // namespace kesk::vd::ai
