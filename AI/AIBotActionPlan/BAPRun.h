#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/Bot.h"

namespace kesk::vd::ai {

// One step of a held statement through the bot's interpreter, as composites step their children. A bot
// without an interpreter cannot run it: the step fails (ok false, finished true) and nothing ran.
inline bool runStatement(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    PlanInterpreter* interpreter = bot ? bot->getInterpreter() : nullptr;
    if (!interpreter || !statement) {
        *ok = false;
        *finished = true;
        return false;
    }
    return interpreter->execute(statement, bot, ok, finished);
}

}  // namespace kesk::vd::ai
