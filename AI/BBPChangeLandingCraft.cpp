/*
 * Supplies the part of the change plan that differs for landing craft: a single Use press. It is
 * reached through buildWithoutDriving, which deals with seat changes itself and wraps the result.
 */
#include "AI/BBPChangeLandingCraft.h"

#include <new>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

BBPChangeLandingCraft::BBPChangeLandingCraft(int32_t behaviourId) : BBPChange(behaviourId, "BBPChangeLandingCraft") {}

PlanGenerator* BBPChangeLandingCraft::build(const std::string& generatorClass, uint8_t behaviourId) {
    return buildNamedPlan<BBPChangeLandingCraft>(generatorClass, "BBPChangeLandingCraft", behaviourId,
                                                 "landing-craft change plan");
}

BAPStatement* BBPChangeLandingCraft::buildOtherChange(Bot*) {
    // The bot's target plays no part in this press; it appears just in the wrapper around it.
    return make<BAPATrigger>(uint32_t(orn2::io::c_PIUse), make<BAPConTrue>(), make<BAPConFalse>(),
                             uint32_t(inputMask(orn2::io::c_PIUse)), 0u, getBehaviourId());
}

}  // namespace kesk::vd::ai
