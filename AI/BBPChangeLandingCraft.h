#pragma once
#include <cstdint>
#include <string>

#include "AI/BBPChange.h"

namespace kesk::vd::ai {

// The plans of the landing-craft change: the change plan's rows, hand-over and wrapping
// (Change(target, Parallel(ChangeVehicle(target), X))), with X a press of the target position's select key for
// a seat change, and otherwise one press of Use, which takes the bot out of the craft. Neither resets the bot's
// inputs. A bot whose own object is gone, or whose seat-change target is, gets no plan.
class BBPChangeLandingCraft final : public BBPChange {
public:
    explicit BBPChangeLandingCraft(int32_t behaviourId);

    // The plan generator of the landing-craft pattern key; null (with a warning) for any other.
    static PlanGenerator* build(const std::string& generatorClass, uint8_t behaviourId);

protected:
    BAPStatement* build(Bot* bot) override { return buildWithoutDriving(bot); }
    BAPStatement* buildOtherChange(Bot* bot) override;
};

}  // namespace kesk::vd::ai
