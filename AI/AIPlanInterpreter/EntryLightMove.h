#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

// The move entries of a bot far from every player, at light detail: no controls are driven. The bot's physics is
// put to rest and the bot is placed by its transform each step, gliding from where it is towards the first point
// of its own path at its height above the ground; the statement's target is not looked at. Only the end condition
// finishes the move: a bot whose path has run out waits where it is. A bot without its own record fails the step.
//
// At medium detail a vehicle still follows the statement's own target: it slides straight at it at 0.6 of its top
// speed (less to the side, never below a fifth of that, and less on a slope) while its heading turns at a limited
// rate, and it sits at its reduced-detail height above the ground, sinking by its radius a step when higher. A
// boat at medium detail floats its reduced-detail height above the water, or lies on a bottom too shallow for it.

// A vehicle glides at 0.65 of its top speed, its axes laid on the ground under it.
class EntryMoveToLight final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// A soldier keeps the pose the move's component chooses (pressing the pose inputs itself), glides at its top speed
// times 1.0 standing, 0.5 crouching and 0.25 lying, and stays upright. An unknown pose fails the step.
class EntryMoveToLightSoldier final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// The vehicle's medium move: within the arrival radius it stops and finishes where its path ends; an invalid
// target finishes the move as the statement reports it.
class EntryMoveToMedium final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// The vehicle's medium move to an object: it drives along its turning heading and, at the object, stays there
// until the end condition holds; the object gone ends the move as done.
class EntryMoveToObjectMedium final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
};

// The soldier's medium moves: it asks for the pose the move chooses and walks straight at the target at its top
// speed times its pose's share (no turn limit), upright, or lying 0.5 lower along the ground.
class EntryMoveToMediumSoldier final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

class EntryMoveToObjectMediumSoldier final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
};

// The boat's medium move: its controls released, it heads for the move's waypoint at 0.9 of its top speed (less
// aside, never below a fifth), turning at a limited rate; a move that finds paths does not take a boat off an
// impassable cell onto another.
class EntryMoveToMediumBoat final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// The boat's medium move to an object: at 0.6 of its top speed along its turning heading, waiting within the
// arrival radius; the object gone ends the move as done.
class EntryMoveToObjectMediumBoat final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
};

}  // namespace kesk::vd::ai
