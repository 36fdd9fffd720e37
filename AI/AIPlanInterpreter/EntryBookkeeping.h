#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

// Carries out a sense statement for every kind of vehicle: finished by its stop condition, or by its sense
// condition, which also tells the scout behaviour it has done its work.
class EntrySense final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTSense; }
};

// Carries out a soldier pose statement: asks the bot for the pose the statement decides until the soldier has
// it. A bot without its own information fails without finishing.
class EntrySoldierPose final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTSoldierPose; }
};

}  // namespace kesk::vd::ai
