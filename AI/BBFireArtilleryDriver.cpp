/*
 * Chooses at each update between two inner fire behaviours, depending on whether someone mans the
 * first part of the bot's vehicle. The large-bore one is run with the gun's knowledge and the
 * vehicle's mobility, the unarmed one otherwise, and the result is copied into this behaviour's
 * own row. All share one plan generator, which this object owns and the large-bore behaviour only
 * points to.
 */
#include "AI/BBFireArtilleryDriver.h"

#include <new>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/BBFireLargeBore.h"
#include "AI/BBFireUnarmed.h"
#include "AI/BBPFire.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/FireValuation.h"
#include "AI/Information.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

namespace bbfireartillerydriver {
namespace {

// The side's knowledge of the first part of the vehicle, when someone mans that part.
Information* mannedGun(Information* own, int32_t side) {
    // Each step yields null when the one before did, so a missing vehicle, part, knowledge or unit
    // plug-in reads the same as an empty gun.
    AIObject* vehicle = own ? own->getObject() : nullptr;
    int32_t walk = -1;
    AIObject* part = vehicle ? vehicle->getFirstPart(walk) : nullptr;
    Information* gun = part ? resolveFireHandle(part->getInformationHandle(side)) : nullptr;
    AIObject* gunObject = gun ? gun->getObject() : nullptr;
    const auto* unit =
        gunObject ? static_cast<const AIObjectUnit*>(gunObject->getPlugIn(AIObjectPlugInType::Unit)) : nullptr;
    return unit && unit->isVehicleTaken() ? gun : nullptr;
}

}  // namespace
}  // namespace bbfireartillerydriver

// The inner large-bore behaviour is told not to own the generator, which would otherwise be
// deleted twice. Its constructor names itself the generator's owner, so the setBehaviour call in
// this body has to come after it.
BBFireArtilleryDriver::BBFireArtilleryDriver(uint8_t id, uint8_t group, BBPFire* generator,
                                             const std::list<unsigned char>& kinds, UrgeCurve* curve,
                                             const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers),
      m_ownedGenerator(generator),
      m_unarmed(new (std::nothrow) BBFireUnarmed(id, group)),
      m_largeBore(new (std::nothrow) BBFireLargeBore(id, group, generator, kinds, curve, modifiers, false)) {
    if (!m_unarmed || !m_largeBore) VD_LOG_FATAL << "AI::Allocation failed";
    setKinds(kinds);
    makeTargetSlots();
    fillCells(0.0f, false);
    // The plan is the driver's: the generator's owner is this behaviour, not the inner one.
    if (generator) generator->setBehaviour(this);
}

BBFireArtilleryDriver::~BBFireArtilleryDriver() = default;

BotBehaviour* BBFireArtilleryDriver::build(const BBArguments& arguments) {
    return buildWithGenerator<BBFireArtilleryDriver, BBPFire>(
        arguments, c_fireWithoutGenerator);
}

float BBFireArtilleryDriver::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0 || !m_unarmed || !m_largeBore) return 0.0f;
    Information* own = resolveFireHandle(bot->getAIHandle());
    float urgency = 0.0f;
    if (Information* gun = bbfireartillerydriver::mannedGun(own, int32_t(bot->getSide()))) {
        // The driver's own knowledge is not null here, because without it no manned gun is found.
        urgency = m_largeBore->updateUrgeWith(bot, full, weight, gun, own->getMobile());
        setFlag(row, m_largeBore->getFlag(bot));
    } else {
        setFlag(row, false);
        urgency = m_unarmed->updateUrge(bot, full, weight);
    }
    // The inner large-bore behaviour has already added its bid to the bot's fire urgency, so the
    // bid is only stored here.
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
