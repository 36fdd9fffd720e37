/*
 * Scores the enemies reported near a bot and bids for a roam towards the best of them. A full
 * update gathers their handles, skips those the bot has in memory, and lets each enemy compete in
 * two of eight sectors; the winner goes into the target slot and from there to the plan generator.
 * A light update, or one that finds nothing of worth, ends in withdraw, which drops both the plan
 * request and the bid.
 */
#include "AI/BBRoam.h"

#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/BBPRoam.h"
#include "AI/BBTakeCover.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/RandomGenerator.h"

namespace kesk::vd::ai {

using orn2::Vec3;

// m_ownedGenerator holds the ownership and m_roam is a plain pointer to the same object, so the
// generator passed in must not be deleted elsewhere.
BBRoam::BBRoam(uint8_t id, uint8_t group, BBPRoam* generator, const std::list<unsigned char>& kinds,
               UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers), m_roam(generator), m_ownedGenerator(generator) {
    setKinds(kinds);
    makeTargetSlots();
}

BBRoam::~BBRoam() = default;

BotBehaviour* BBRoam::build(const BBArguments& arguments) {
    return buildWithGenerator<BBRoam, BBPRoam>(arguments,
                                               "A roam behaviour needs a roam plan generator: built without one");
}

float BBRoam::withdraw(Bot* bot, int32_t row) {
    // The pending state has to be read before the next line clears it.
    setFlag(row, m_roam && m_roam->isPlanRequested(bot));
    if (m_roam) m_roam->clearPlanRequest(bot);
    setUrgency(row, 0.0f);
    return 0.0f;
}

// carriesUnit describes the top object, not the part being weighed: a crew part without unit
// knowledge counts 0 under an object that has it. Weight 2 and strength 0.5 give 1; without
// carriesUnit the worth stays 2.
float BBRoam::worth(const Information& known, bool carriesUnit, int32_t type) {
    AIObject* object = known.getObject();
    AIObjectUnit* unit = object ? object->getUnit() : nullptr;
    if (!unit || !unit->isVehicleTaken()) return 0.0f;
    float value = known.getWeight();
    if (carriesUnit) {
        const IPIUnit* strength = known.getUnit();
        value *= strength ? strength->getCombatStrength(type) : 0.0f;
    }
    return value;
}

float BBRoam::updateUrge(Bot* bot, bool full, float) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full || !m_roam) return withdraw(bot, row);
    Information* own = resolveInformation(bot->getAIHandle());
    if (!own) return withdraw(bot, row);
    const IPIPhysical* physical = own->getPhysical();
    const int32_t type = physical ? physical->getStrengthType() : 0;
    const Vec3 at = own->getPosition();
    const auto side = int32_t(bot->getSide());
    m_candidates.clear();
    if (aiEnvironment) aiEnvironment->getNearbyEnemyInformation(m_candidates, bot, -1.0f);
    // Cleared before the search, so the exits below leave no target from an earlier update.
    setTargetSlot(row, -1);

    float best[8] = {};
    int32_t chosenOf[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float total = 0.0f;
    for (const uint32_t candidate : m_candidates) {
        if (bot->getMemoryEntry(candidate)) continue;
        Information* known = resolveInformation(candidate);
        if (!known) continue;
        const Vec3 there = known->getPosition();
        int32_t sectors[2];
        BBTakeCover::sectorsOf(there.x - at.x, there.z - at.z, sectors);
        const bool carriesUnit = known->getUnit() != nullptr;
        float value = worth(*known, carriesUnit, type);
        if (AIObject* object = known->getObject()) {
            int32_t walk = 0;
            for (AIObject* part = object->getFirstPart(walk); part; part = object->getNextPart(walk))
                if (Information* crew = resolveInformation(part->getInformationHandle(side)))
                    value += worth(*crew, carriesUnit, type);
        }
        total += value;
        for (const int32_t s : sectors) {
            if (value > best[s]) {
                best[s] = value;
                chosenOf[s] = int32_t(candidate);
            }
        }
    }
    // The negated test also catches a NaN. The total only opens the gate: the bid is c_urgency
    // whatever its size.
    if (!(total > 0.0f)) return withdraw(bot, row);
    total *= orderFactor(bot, false);
    if (!(total > 0.0f)) return withdraw(bot, row);

    float most = 0.0f;
    for (int32_t s = 0; s < 8; ++s) {
        // Empty sectors tie with the starting 0 but carry -1, so they pick nobody. With 3 in
        // sectors 2 and 4 and 5 in sector 7, the draw at sector 4 is overruled by 7.
        if (best[s] > most) {
            most = best[s];
            setTargetSlot(row, chosenOf[s]);
        } else if (best[s] == most && orn2::globalRandom.uniform() > 0.5f) {
            setTargetSlot(row, chosenOf[s]);
        }
    }
    setFlag(row, !m_roam->isPlanRequested(bot));
    // The surface plan drives to where the target is: handed the bot's own position it would hold the bot in place
    // for as long as the target lasts.
    Information* target = resolveInformation(uint32_t(getTargetSlot(bot)));
    // The kind decides the cast, so it must match the generator's real class.
    if (m_roam->getKind() == 1) static_cast<BBPRoam2d*>(m_roam)->setTarget(bot, target ? target->getPosition() : at);
    else if (m_roam->getKind() == 2) static_cast<BBPRoam3d*>(m_roam)->setTarget(uint32_t(getTargetSlot(bot)), bot);
    setUrgency(row, c_urgency);
    return c_urgency;
}

}  // namespace kesk::vd::ai
