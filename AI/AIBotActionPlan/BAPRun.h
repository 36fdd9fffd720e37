#pragma once
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/Bot.h"

namespace kesk::vd::ai {

// What the composite statements share. One step of a held statement through the bot's interpreter: a bot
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

// A statement's own condition (may be null) learns its parent.
inline void adoptCondition(BAPCondition* condition, const void* parent) {
    if (condition) condition->setParent(parent);
}

}  // namespace kesk::vd::ai
