/*
 * Makes a short serial tree for the bail-out: a Use press first, then the vehicle update. The
 * static build turns a pattern key into a generator, and that generator's protected build
 * allocates a new tree per call without looking at the bot.
 */
#include "AI/BBPBailOut.h"

#include <new>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace kesk::vd::ai {

BBPBailOut::BBPBailOut(int32_t behaviourId) : BBPPattern(behaviourId, "BBPBailOut") {}

BBPBailOut::~BBPBailOut() = default;

PlanGenerator* BBPBailOut::build(const std::string& generatorClass, uint8_t behaviourId) {
    return buildNamedPlan<BBPBailOut>(generatorClass, "BBPBailOut", behaviourId, "bail-out plan");
}

BAPStatement* BBPBailOut::build(Bot*) {
    const int32_t id = getBehaviourId();
    // The constantly true first condition lets the press happen at once; the constantly false
    // second one, which would call it off, stays out of play.
    auto* use = make<BAPATrigger>(uint32_t(orn2::io::c_PIUse), make<BAPConTrue>(), make<BAPConFalse>(),
                                  uint32_t(inputMask(orn2::io::c_PIUse)), 0u, id);
    auto* update = make<BAPAUpdateVehicle>(id);
    auto* serial = make<BAPCombinerSerial>(id);
    serial->addStatement(use);
    serial->addStatement(update);
    return serial;
}

}  // namespace kesk::vd::ai
