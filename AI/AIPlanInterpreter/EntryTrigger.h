#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

// Carries out a trigger for every kind of vehicle: one press of its input, then the release. Before a fire
// input it sets how accurately the bot's current weapon fires (worse against an aircraft from a ground mount).
class EntryTrigger final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTrigger; }
};

// Carries out a continuous trigger for every kind of vehicle: the input held while its conditions say so.
class EntryTriggerContinously final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTriggerContinously; }
};

}  // namespace kesk::vd::ai
