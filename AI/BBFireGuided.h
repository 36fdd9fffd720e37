#pragma once
#include <cstdint>
#include <list>

#include "AI/BBFireLargeBore.h"

namespace kesk::vd::ai {

// The fire behaviour of bots with guided weapons. A full update values the enemies within 850 m as the large-bore
// fire values the manned units it finds there (AI/BBFireLargeBore.h), whatever the armament and without a mount's
// yaw test: a heat target, or a unit whose strength against the bot passes its threshold, is of the heavy class,
// any other unit of the light one. The best heavy target is handed over (the one fired at before stays until
// another is worth 1.2 times as much) and bids fastRiseCurve(2v) × radio × weight; without one the best light
// target bids fastRiseCurve(2v) × radio × v. No target withdraws the request; without a plan builder the behaviour
// bids 0. Its builders: the guided, the 2-D vehicle and the soldiers' fire plans.
class BBFireGuided final : public BBFireLargeBore {
public:
    BBFireGuided(uint8_t id, uint8_t group, BBPFire* generator, const std::list<unsigned char>& kinds,
                 UrgeCurve* curve, const float* modifiers)
        : BBFireLargeBore(id, group, generator, kinds, curve, modifiers, Valuation::Guided) {}

    // The factory's builder: a fire plan builder the key names, or none.
    static BotBehaviour* build(const BBArguments& arguments);
};

}  // namespace kesk::vd::ai
