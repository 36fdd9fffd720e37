#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "AI/AIPlanInterpreter/TankControl.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

class BAPAMoveTo;
class Information;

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

// The tank's entries drive by the tank's law and record its heading and speed in the statement after each driving
// step: to the point finely up to 60 degrees where the statement's option asks for it (30 otherwise), to the object
// up to 30.
class EntryTankMoveTo final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveTo; }
};

class EntryTankMoveToObject final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToObject; }
};

class EntryTankResetControls final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTResetControls; }
};

// Follows the statement's points on the fixed inputs 0 (yaw) and 3 (throttle), moved towards their goals by the
// regulators: a point counts as passed within a reach that grows with how open the ground is and, in the open,
// with the speed, and the aim looks past it to the next one. Past 50 degrees of error, or with the aim behind, the
// tank turns on the spot (the statement's mode) until the aim is ahead within 20 degrees; driving, the target speed
// falls with the error in cramped or half-open ground. While the follow condition holds it only turns to face the
// statement's direction. Only the end condition or an invalid next point ends it.
class EntryTankMoveToDirection final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTMoveToDirection; }
};

namespace groundentry {

enum class Vehicle { Car, Tank };

// One move step of a car or a tank; `toObject` for a move to an object, which never finishes on arrival. The tank
// steers finely up to 60 degrees where the statement's option asks for it (30 otherwise) and records its heading
// and speed in the statement after each driving step. Answers true.
bool moveStep(BAPAMoveTo& move, Bot* bot, bool* ok, bool* finished, Vehicle vehicle, bool toObject);
// Ends the step as failed; answers true, as every entry does.
bool fail(bool* ok, bool* finished);
// Wakes a resting vehicle before it is driven.
void wake(Information& info);
// The axes of a body placed by hand on the ground: up the ground's normal, right and forward square to it with the
// forward along the heading, both normalised; the position row stays.
void layOnGround(orn2::Mat4& transform, const orn2::Vec3& normal, const orn2::Vec3& heading);
// The top speed of the record's mobile template; 0 without one.
float topSpeed(const Information& info);
// The reset step the land vehicles and soldiers share: the one input, or the groups through the kind's own reset.
using GroupReset = bool (*)(PlayerInput& input, bool steering, bool look, bool buttons);
void resetStep(BAPStatement* statement, Bot* bot, bool* ok, bool* finished, GroupReset groups = &resetVehicleControls);

}  // namespace groundentry

}  // namespace kesk::vd::ai
