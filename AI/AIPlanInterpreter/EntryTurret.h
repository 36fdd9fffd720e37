#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

// The entries of a bot whose weapon turns by its player's aim or look inputs (a turret, or any weapon position so
// configured; the input indexes are its control template's). The aim entries solve the ground aim statement from
// the current weapon's muzzle and ballistics (straight at the target when no solution is found), measure the
// muzzle's error and turn; they leave the two errors in the statement and run until its end condition holds. A
// bot without its record, an armament, a current weapon or a control-info plug-in, or a target gone, fails the
// step with a horizontal error of pi.

// Turns by the aim inputs as keys or an axis would, each moved by the angle regulator on the template's pitch and
// roll gains, look-aheads and tolerances, from the error's change since the last step.
class EntryKeyTurretAimAt final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTAimAt; }
};

// Turns the player's view by the mouse law, and names the aim point to the shot record it is following.
class EntryMouseTurretAimAt final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTAimAt; }
};

// The look statements by the same mouse law, their tolerance the dead zone; it leaves the horizontal error and the
// view's forward axis in the statement. A statement without a direction fails unfinished.
class EntryMouseTurretLookAt final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTLookAt; }
};

}  // namespace kesk::vd::ai
