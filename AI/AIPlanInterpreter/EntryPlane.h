#pragma once
#include <type_traits>
#include <typeinfo>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIPlanInterpreter/PlanInterpreter.h"

namespace kesk::vd::ai {

class BAPCondition;
class Information;

// The control entries of a bot flying an aircraft. Each tests its statement's end condition first (holding, the
// step reports ok and finished, and still flies this step), resolves the bot's own record, flies one step with
// the plane control functions and records the aircraft's attitude in the statement. A bot without a record, or a
// record without the mobile plug-in a step reads, or a statement of another class than the entry's, fails the
// step (not ok, finished).

// Flies to the point at a throttle of at least 1.
class EntryPlaneMoveTo final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

// Flies to the object: at full throttle towards one that does not fly; matching the speed of one that flies
// within the follow distance, of a point whose speed grows with the distance out to twice that, full beyond.
class EntryPlaneMoveToObject final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
};

// Rolls through what is left of the statement's angle, a full turn taken off at each wrap; levels and climbs
// instead while the clearance along the next ten seconds of flight is below the statement's minimum.
class EntryPlaneRoll final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTRoll3d; }
};

// Releases the one input, or the groups, keeping the flight axes while the aircraft flies; always finishes ok.
class EntryPlaneResetControls final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTResetControls; }
};

// Flies onto the statement's line and along it, on the fixed inputs 0 to 3 at full throttle: two turning circles
// of 80 on the ground plane, one beside the aircraft and one beside the line's start; it turns until heading for
// the tangent of the second (phase 1), then steers yaw, pitch and roll with the angle regulator; with the circles
// met (phase 2) it flies its side direction. Short of 0.9 of the wanted clearance ahead it stops turning and
// climbs.
class EntryPlaneMoveToDirection final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
};

// Aims the airframe's guns or bombs by flying, diving allowed: along the solution that takes the aircraft's own
// velocity against a flying target or a point; diving along it against a ground target with a direct-fire weapon,
// level along its ground track with bombs, the throttle then allowed down to 0.5. Without a solution it flies
// towards the target (on the ground plane against the ground), else on along its own heading; it records how far
// the muzzle is off the solution. A bot whose aircraft has no current weapon fails the step, as one without a
// mobile plug-in does.
class EntryPlaneAimAt final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTAimAt; }
};

namespace planeentry {

// The end-condition rule: holding, ok and finished; else not finished, ok left as it is.
void applyEndCondition(BAPCondition* condition, Bot* bot, bool* ok, bool* finished);
// The bot's own record; null when its handle does not resolve.
Information* ownRecord(const Bot* bot);
// Ends the step as failed; answers true, as every entry does.
bool fail(bool* ok, bool* finished);

// The statement as the entry's own flying class, null for another (the ground moves share the kinds). The classes
// are final, so an exact type test answers as a cast would, at a fraction of a cast's cost through their two bases
// in a step every flying bot takes.
template <typename Statement>
Statement* statementOf(BAPStatement* statement) {
    static_assert(std::is_final_v<Statement>);
    return statement && typeid(*statement) == typeid(Statement) ? static_cast<Statement*>(statement) : nullptr;
}

}  // namespace planeentry

}  // namespace kesk::vd::ai
