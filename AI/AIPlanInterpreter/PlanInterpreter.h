#pragma once
#include <cstdint>

#include "AI/AIBotActionPlan/BAPStatement.h"

namespace kesk::vd::ai {

class Bot;

// Runs one statement one step for a bot, at the bot's level of detail, with the protocol of `BotScript::execute`:
// true when something ran the step. One interpreter per vehicle type, kept by the AI settings.
class PlanInterpreter {
public:
    virtual ~PlanInterpreter() = default;
    virtual bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) = 0;
};

// What carries out statements of one kind for one kind of vehicle. An entry serves every bot whose interpreter
// refers to it and keeps nothing between steps: an action's progress lives in its statement. The entries belong
// to the AI console, which registers them by name.
class BAPEntry {
public:
    virtual ~BAPEntry() = default;
    virtual bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) = 0;
    virtual BAPStatementType getType() const = 0;
};

}  // namespace kesk::vd::ai
