#pragma once
#include "AI/AIPlanInterpreter/PlanInterpreter.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// The entries of the turn statements: they turn the whole vehicle in place towards the statement's direction, stop
// turning within its tolerance and record the vehicle's forward axis and speed after each step. Only the end
// condition finishes a turn; a bot without its record, a record without its mobile, control-info or physical
// plug-in, or a statement without a direction fails the step.

// With the tank's controls: full lock and the tank's turning throttle, the steering let go within the tolerance.
class EntryTankTurnTo final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTurn; }
};

// At medium detail the vehicle rests and is turned by hand: at most pi/800 a step, its axes laid on the ground under
// it. No name is registered for it.
class EntryTurnToMedium final : public BAPEntry {
public:
    bool execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) override;
    BAPStatementType getType() const override { return BAPSTTurn; }
};

// The signed heading error of a transform towards a wanted world direction, in the ground plane: 0 straight ahead,
// negative to the right, and past a quarter turn (with the sign of its side) behind; pi straight behind. The wanted
// direction's ground part, normalised, comes back in *ground when given.
float turnHeadingError(const orn2::Vec3& wanted, const orn2::Mat4& transform, orn2::Vec2* ground = nullptr);

}  // namespace kesk::vd::ai
