#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

class BAPAMoveTo;

// The control entries of a bot driving a car or a tank. A move step tests the end condition first (holding, the
// step reports ok and finished and drives no more), wakes a resting vehicle, steers towards the statement's
// waypoint with the shared ground steering and drives by the vehicle's law; within the arrival radius it lets go
// of the steering axes. A bot without a record, a record without its physical, mobile or control-info plug-in,
// or an invalid waypoint fails the step (not ok, finished); a steering that cannot decide fails it unfinished.

// Drives to the point; within the arrival radius the move finishes once the bot's path is at its end.
class EntryCarMoveTo final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// Drives to the point the statement keeps near the object; only the end condition finishes it.
class EntryCarMoveToObject final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
};

// A car does not follow a direction: the step leaves everything as it is, so only an enclosing statement ends it.
class EntryCarMoveToDirection final : public BAPEntry {
public:
    bool execute(BAPStatement*, Bot*, bool*, bool*) override { return true; }
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
};

// Releases the one input, or the groups; always finishes ok.
class EntryCarResetControls final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTResetControls; }
};

namespace groundentry {

enum class Vehicle { Car, Tank };

// One move step of a car or a tank; `toObject` for a move to an object, which never finishes on arrival. The tank
// steers finely up to 60 degrees where the statement's option asks for it (30 otherwise) and records its heading
// and speed in the statement after each driving step.
void moveStep(BAPAMoveTo& move, Bot* bot, bool* ok, bool* finished, Vehicle vehicle, bool toObject);
// The reset step both vehicles share.
void resetStep(BAPStatement* statement, Bot* bot, bool* ok, bool* finished);

}  // namespace groundentry

}  // namespace kesk::vd::ai
