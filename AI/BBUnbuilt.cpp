/*
 * Computes the urges of eight bot behaviours, most of which follow one pattern. A full update goes
 * through the bot's enemy contacts or a list queried from the environment, filters and scores each
 * entry, multiplies in the factor for orders and stores the leading handle in the bot's target
 * slot. The resulting sum or best value, times the weight and the order factor for the behaviour
 * as a whole, is stored as the urgency and returned. The slot is written only when a score beats
 * 0, so without one it keeps its earlier target and the urgency must be read along with it.
 */
#include "AI/BBUnbuilt.h"

#include <algorithm>
#include <initializer_list>

#include "AI/AIGeometry.h"
#include "AI/AIHandleTable.h"
#include "AI/BehaviourOrders.h"
#include "AI/Bot.h"
#include "AI/IAIEnvironment.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbunbuilt {
namespace {

// What the physical and unit records would keep of an object, as this game has it (see AI/BBUnbuilt.h).
constexpr float c_factorAtPlace = 1.0f;
// At 0 the share in BBCombatMovement is 0 as well, so each contact's value there is 0 and no
// target is chosen.
constexpr float c_templateFactor = 0.0f;

// The share of its ammunition a unit has left; the unit templates keep no total to measure it by.
float ammunitionShare(const Information&) { return 1.0f; }

// An object without a physical plug-in counts as having no health, not as undamaged.
float health(const Information& information) {
    const IPIPhysical* physical = information.getPhysical();
    return physical ? physical->getHealth() : 0.0f;
}

// 0 where the divisor is 0.
float over(float value, float divisor) { return divisor != 0.0f ? value / divisor : 0.0f; }

bool hasAny(const Information& information, std::initializer_list<InformationType> types) {
    for (const InformationType type : types)
        if (information.hasType(type)) return true;
    return false;
}

// Falls back to a default-made position when the bot's own information cannot be resolved, so
// callers need no null check.
Vec3 ownPosition(Bot& bot) {
    const Information* own = resolveInformation(bot.getAIHandle());
    return own ? own->getPosition() : Vec3();
}

}  // namespace
}  // namespace bbunbuilt

using namespace bbunbuilt;

BBCombatMovement::BBCombatMovement(uint8_t id, uint8_t group, PlanGenerator* generator,
                                   const std::list<unsigned char>& kinds, UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers) {
    setKinds(kinds);
    // The slots must exist before updateUrge can store a target; the behaviours that name targets
    // all make them in their constructors.
    makeTargetSlots();
    fillCells(0.0f, false);
}

float BBCombatMovement::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    // A light update repeats the urgency that the last full one stored.
    if (!full) return getUrgency(bot);
    const Information* own = resolveInformation(bot->getAIHandle());
    const IPIPhysical* ownPhysical = own ? own->getPhysical() : nullptr;
    const int32_t ownType = ownPhysical ? ownPhysical->getStrengthType() : -1;
    const float threshold = float(bot->getStrengthThreshold());
    // The factor at the bot's place over the template factor, less 1; nothing sets the template factor.
    const float share = c_templateFactor != 0.0f ? c_factorAtPlace / c_templateFactor - 1.0f : 0.0f;
    BehaviourOrders orders(*bot, getId());
    float best = 0.0f;
    for (const MemoryEntry* contact : bot->getEnemyEntries()) {
        const Information* t = resolveInformation(contact->handle);
        const IPIUnit* unit = t && t->hasType(ITUnit) ? t->getUnit() : nullptr;
        // Only a contact weaker than the bot's threshold qualifies: at a threshold of 5 a strength
        // of 4 passes and 5 does not. The negated form also drops a strength that is not a number.
        if (!unit || !(threshold > unit->getCombatStrength(ownType))) continue;
        const float value = share * t->getTemperature() * orders.factor(contact->handle);
        if (value > best) {
            best = value;
            setTargetSlot(row, int32_t(contact->handle));
        }
    }
    // The bid follows the single best contact, so more contacts do not raise it.
    const float urgency = weight * best * orders.untargeted();
    setUrgency(row, urgency);
    return urgency;
}

BBExplosives::BBExplosives(uint8_t id, uint8_t group, PlanGenerator* generator, UrgeCurve* curve,
                           const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers) {
    makeTargetSlots();
    fillCells(0.0f, false);
}

float BBExplosives::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full) return getUrgency(bot);
    const Vec3 at = ownPosition(*bot);
    BehaviourOrders orders(*bot, getId());
    float sum = 0.0f, best = 0.0f;
    for (const MemoryEntry* contact : bot->getEnemyEntries()) {
        const Information* t = resolveInformation(contact->handle);
        // Accepts units and structures, unless they are also marked low priority or biological.
        if (!t || !hasAny(*t, {ITUnit, ITStructure}) || hasAny(*t, {ITLowPriority, ITBiological})) continue;
        // A structure without unit knowledge has no ammunition to count: it adds nothing.
        if (!t->getUnit()) continue;
        const float temperature = t->getTemperature() * orders.factor(contact->handle);
        // The ammunition share is 1 for every unit, so its curve is a constant factor and the
        // ranking rests on temperature, health and distance. A target on the bot's own spot has
        // distance 0 and scores 0 through over.
        const float value = over(sigmoidCurve(ammunitionShare(*t)) * temperature * sigmoidCurve(health(*t)),
                                 orn2::distance(t->getPosition(), at));
        // All targets raise the bid but only the best becomes the target: values of 0.2 and 0.3
        // bid 0.5 × weight and point at the second.
        sum += value;
        if (value > best) {
            best = value;
            setTargetSlot(row, int32_t(contact->handle));
        }
    }
    const float urgency = weight * sum * orders.untargeted();
    setUrgency(row, urgency);
    return urgency;
}

// The normaliser is read through its pointer on each full update, so it must stay valid as long as
// updates come.
BBIndirect::BBIndirect(uint8_t id, uint8_t group, PlanGenerator* generator, const float* normaliser,
                       const float* modifiers, UrgeCurve* curve)
    : BotBehaviour(id, group, generator, curve, modifiers), m_normaliser(normaliser) {
    makeTargetSlots();
    fillCells(0.0f, false);
}

float BBIndirect::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full) return getUrgency(bot);
    m_candidates.clear();
    if (aiEnvironment) aiEnvironment->queryIndirectTargets(m_candidates, bot);
    BehaviourOrders orders(*bot, getId());
    // Starting one step below 1 makes the first resolved target bring the factor to 1. Three
    // targets give c_perTarget squared, and a target counts here even when its own value is 0.
    float factor = 1.0f / c_perTarget, best = 0.0f;
    for (const uint32_t handle : m_candidates) {
        const Information* t = resolveInformation(handle);
        if (!t) continue;
        const float value = t->getTemperature() * orders.factor(handle);
        factor *= c_perTarget;
        if (value > best) {
            best = value;
            setTargetSlot(row, int32_t(handle));
        }
    }
    best *= orders.untargeted();
    // Without a normaliser there is no scale; 0 over 0 is nothing to fire at.
    float ratio = m_normaliser ? best * factor / *m_normaliser : 0.0f;
    // Catches a negative ratio and one that is not a number, as 0 / 0 is; the comparison is false
    // for both.
    if (!(ratio > 0.0f)) ratio = 0.0f;
    // The cap comes before the weight, so the bid cannot exceed a positive weight even when a
    // normaliser of 0 makes the ratio infinite.
    const float urgency = std::min(ratio, 1.0f) * weight;
    setUrgency(row, urgency);
    return urgency;
}

BBManWpn::BBManWpn(uint8_t id, uint8_t group, PlanGenerator* generator, const float* modifiers, UrgeCurve* curve)
    : BotBehaviour(id, group, generator, curve, modifiers) {
    makeTargetSlots();
    fillCells(0.0f, false);
}

float BBManWpn::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    // Here a light update drops the urgency to 0 instead of repeating it, so a bid lasts only
    // until the next update.
    if (!full) {
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    const Vec3 at = ownPosition(*bot);
    m_candidates.clear();
    // Without an environment the list stays empty and the urgency comes out as 0.
    if (aiEnvironment) aiEnvironment->queryNearPosition(m_candidates, at, bot);
    BehaviourOrders orders(*bot, getId());
    float sum = 0.0f, best = 0.0f;
    for (const uint32_t handle : m_candidates) {
        const Information* t = resolveInformation(handle);
        // A candidate must be fixed and unmanned and must not be a unit.
        if (!t || !t->hasType(ITFixed) || !t->hasType(ITUnmanned) || t->hasType(ITUnit)) continue;
        sum += over(t->getTemperature() * sigmoidCurve(health(*t)), orn2::distance(t->getPosition(), at)) *
               orders.factor(handle, false);
        if (sum > best) {
            best = sum;
            setTargetSlot(row, int32_t(handle));
        }
    }
    const float urgency = best * orders.untargeted() * weight;
    setUrgency(row, urgency);
    return urgency;
}

BBMine::BBMine(uint8_t id, uint8_t group, PlanGenerator* generator, const float* modifiers, UrgeCurve* curve)
    : BotBehaviour(id, group, generator, curve, modifiers) {
    // No target slots are made, because updateUrge names no target.
    fillCells(0.0f, false);
}

float BBMine::updateUrge(Bot* bot, bool, float) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    // Ordered or not, no place to lay a mine is worth anything.
    setUrgency(row, 0.0f);
    return 0.0f;
}

BBRadio::BBRadio(uint8_t id, uint8_t group, PlanGenerator* generator, UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers) {
    makeTargetSlots();
    fillCells(0.0f, false);
}

float BBRadio::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full) return getUrgency(bot);
    BehaviourOrders orders(*bot, getId());
    float sum = 0.0f, best = 0.0f;
    for (const MemoryEntry* contact : bot->getEnemyEntries()) {
        const Information* t = resolveInformation(contact->handle);
        if (!t) continue;
        // Neither distance nor type matters here: any contact that can be resolved counts by its
        // temperature and orders alone.
        const float value = t->getTemperature() * orders.factor(contact->handle);
        sum += value;
        if (value > best) {
            best = value;
            setTargetSlot(row, int32_t(contact->handle));
        }
    }
    // The bid grows with the number of contacts: temperatures of 1 and 2 without orders' influence
    // sum to 3, while the slot holds the second.
    const float urgency = sum * orders.untargeted() * weight;
    setUrgency(row, urgency);
    return urgency;
}

BBRepair::BBRepair(uint8_t id, uint8_t group, PlanGenerator* generator, UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers) {
    makeTargetSlots();
    fillCells(0.0f, false);
}

float BBRepair::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full) return getUrgency(bot);
    const Vec3 at = ownPosition(*bot);
    m_candidates.clear();
    if (aiEnvironment) aiEnvironment->queryRepairTargets(m_candidates, at, bot);
    BehaviourOrders orders(*bot, getId());
    float sum = 0.0f, best = 0.0f;
    for (const uint32_t handle : m_candidates) {
        const Information* t = resolveInformation(handle);
        // Units and structures are left out here, as are low-priority and biological objects.
        if (!t || hasAny(*t, {ITUnit, ITStructure, ITLowPriority, ITBiological})) continue;
        const float h = health(*t);
        // Only damaged objects go on; full health, or a health that is not a number, is skipped.
        if (!(h < 1.0f)) continue;
        // Distance and the health curve both divide. A temperature of 2 at distance 10 with a
        // curve value of 0.5 and an order factor of 1 gives 2 / 5 = 0.4. If either divisor is 0,
        // over gives 0.
        const float value = over(t->getTemperature() * orders.factor(handle),
                                 orn2::distance(t->getPosition(), at) * sigmoidCurve(h));
        sum += value;
        if (value > best) {
            best = value;
            setTargetSlot(row, int32_t(handle));
        }
    }
    const float urgency = sum * orders.untargeted() * weight;
    setUrgency(row, urgency);
    return urgency;
}

BBResupply::BBResupply(uint8_t id, uint8_t group, PlanGenerator* generator, const std::list<unsigned char>& kinds,
                       UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers) {
    setKinds(kinds);
    makeTargetSlots();
    fillCells(0.0f, false);
}

float BBResupply::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!full) return getUrgency(bot);
    m_candidates.clear();
    if (aiEnvironment) aiEnvironment->queryResupplyTargets(m_candidates, bot);
    const Information* own = resolveInformation(bot->getAIHandle());
    const Vec3 at = own ? own->getPosition() : Vec3();
    // One bit per information type. The test below needs a bit that the bot and the candidate
    // share, so an aircraft and a ground vehicle do not match.
    const uint32_t movesLike = (1u << ITAir) | (1u << ITGround) | (1u << ITNaval) | (1u << ITBiological);
    BehaviourOrders orders(*bot, getId());
    float best = 0.0f;
    for (const uint32_t handle : m_candidates) {
        const Information* t = resolveInformation(handle);
        // An unresolved bot skips every candidate, so the default position above is never used in
        // a score.
        if (!t || !own || !(own->getTypes() & t->getTypes() & movesLike)) continue;
        // Temperature plays no part: the order factor is divided by distance, health curve and
        // ammunition curve, the last being constant. A factor of 1 at distance 4 with curve values
        // of 0.5 and 1 gives 0.5.
        const float value =
            over(orders.factor(handle), orn2::distance(t->getPosition(), at) * sigmoidCurve(health(*t)) *
                                            sigmoidCurve(ammunitionShare(*t)));
        if (value > best) {
            best = value;
            setTargetSlot(row, int32_t(handle));
        }
    }
    // Only the best candidate sets the bid; further suppliers or customers nearby do not add to
    // it.
    const float urgency = best * orders.untargeted() * weight;
    setUrgency(row, urgency);
    return urgency;
}

}  // namespace kesk::vd::ai
