#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

// The control entries of a bot driving a boat. A move step tests the end condition first (holding, ok and
// finished), wakes a resting boat and drives it by the shared ground steering and the boat's law towards the
// statement's waypoint; within the arrival radius it brakes. A bot without a record or a needed plug-in, or an
// invalid waypoint, fails the step (not ok, finished).

// Finishes once the boat has stopped at the last point of its path.
class EntryBoatMoveTo final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// Near the object it brakes and waits; it ends by its end condition, or ok once the object is gone.
class EntryBoatMoveToObject final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
};

// Heads from the boat's right turning circle onto the one beside the statement's current point at full rudder
// until the heading is within 10.5 degrees (the statement's phase 1), then regulates rudder and throttle; phase 2
// once the two circles meet.
class EntryBoatMoveToDirection final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
};

// Releases the one input at once, or the groups, finishing only when the boat has braked to rest.
class EntryBoatResetControls final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTResetControls; }
};

}  // namespace kesk::vd::ai
