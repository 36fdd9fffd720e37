#pragma once

namespace kesk::vd::ai {

class BAPStatement;
class Bot;

// Runs a plan one step for a bot, at the bot's level of detail: *ok false when the plan failed, *finished true
// when it ended. One interpreter per vehicle kind, kept by the AI settings.
//
// Seam: the interpreter with its entry table per statement kind and level comes with the plan language (#107);
// until then the tests give the bots a stand-in.
class PlanInterpreter {
public:
    virtual ~PlanInterpreter() = default;
    virtual void execute(BAPStatement* plan, Bot* bot, bool* ok, bool* finished) = 0;
};

}  // namespace kesk::vd::ai
