#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

// The entries of a soldier bot on foot at full detail. A move step tests the end condition first, wakes the
// soldier's physics and walks by the infantry control: the view turns towards the next point and the soldier walks
// only while it lies ahead; the move's pose component chooses the pose. A bot without its record, a record without
// its mobile or control-info plug-in, or a statement without a waypoint fails the step.

// To the point; within the arrival radius of a path point the soldier stands with its controls let go, and the
// move finishes where the bot's path has reached its end.
class EntryInfanteryMoveTo final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// To the point the statement keeps near an object; at it the soldier stands and keeps following, so only the end
// condition finishes it. The object gone fails the step.
class EntryInfanteryMoveToObject final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
};

// Along the statement's points on the fixed look input 4 and throttle 3: a point counts as passed within a reach
// that grows with how open the ground is and, in the open, with the speed, and the aim looks past it to the next
// one. While the follow condition holds the soldier only turns to face the statement's direction. It presses the
// pose inputs itself; an unknown pose fails the step, and otherwise only the end condition or an invalid next point
// ends it.
class EntryInfanteryMoveToDirection final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
};

// Releases the one input, or the groups the statement names; always finishes ok.
class EntryInfanteryResetControls final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTResetControls; }
};

}  // namespace kesk::vd::ai
