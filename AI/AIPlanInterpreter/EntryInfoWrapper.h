#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

// The info wrappers' entry: a label runs what it wraps. A fire label whose target has gone ends the step (ok
// false, finished true) without running it; otherwise the wrapped fire runs and, against a bot at reduced detail,
// the shot is simulated: the weapon launches nothing while a draw from the bot skill and the strength ratio
// decides it, a hit books damage on the target's bot for the next frame and warns it, and the impact and the shot
// go to the collision handler as a real shot's would. Against a bot at full detail, a shooting aircraft or an
// indirect weapon the weapon fires for real. Damage is never negative: a lucky draw on a weak ratio books none.
class EntryInfoWrapper final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTInfoWrapper; }
};

}  // namespace kesk::vd::ai
