/*
 * Scores a bot's remembered enemies, keeps the best as a target slot and stores a fire wish per
 * bot row, which is added to the bot's fire urgency. A full update does the scoring; short updates
 * reuse the stored slot and wish, so they rest on the last full one. The behaviour's own urgency
 * stays 0, and its decision flag goes up when the chosen target changes or stops resolving.
 */
#include "AI/BBFireUnarmed.h"

#include <algorithm>
#include <new>

#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/BehaviourOrders.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/FireValuation.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/ResponseCurve.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::Vec3;

// The trailing parentheses zero the wishes, so a short update that comes before any full one adds
// 0.
BBFireUnarmed::BBFireUnarmed(uint8_t id, uint8_t group)
    : BotBehaviour(id, group), m_fireWish(new (std::nothrow) float[getCapacity()]()) {
    if (!m_fireWish) VD_LOG_FATAL << "AI::Allocation failed";
    makeTargetSlots();
    fillCells(0.0f, false);
}

BBFireUnarmed::~BBFireUnarmed() = default;

BotBehaviour* BBFireUnarmed::build(const BBArguments& arguments) {
    auto* made = new (std::nothrow) BBFireUnarmed(arguments.id, arguments.flag);
    if (!made) VD_LOG_FATAL << "AI::Allocation failed";
    return made;
}

float BBFireUnarmed::getFireWish(Bot* bot) {
    const int32_t row = rowOf(bot);
    return row < 0 || !m_fireWish ? 0.0f : m_fireWish[row];
}

float BBFireUnarmed::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0 || !m_fireWish) return 0.0f;
    setUrgency(row, 0.0f);
    if (full) {
        fullUpdate(bot, row, weight);
    } else if (resolveFireHandle(uint32_t(getTargetSlot(bot)))) {
        setFlag(row, false);
        bot->addFireUrgency(m_fireWish[row]);
    } else {
        // The target no longer resolves: the wish is zeroed too, so getFireWish does not report a
        // stale value.
        setFlag(row, true);
        bot->setFireTarget(-1);
        m_fireWish[row] = 0.0f;
    }
    return 0.0f;
}

void BBFireUnarmed::fullUpdate(Bot* bot, int32_t row, float weight) {
    Information* own = resolveFireHandle(bot->getAIHandle());
    IPIPhysical* ownPhysical = own ? own->getPhysical() : nullptr;
    if (!ownPhysical) {
        m_fireWish[row] = 0.0f;
        return;
    }
    const float now = fireNow();
    const int32_t ownType = ownPhysical->getStrengthType();
    const int32_t side = int32_t(bot->getSide());
    const Vec3 ownPosition = own->getPosition();
    const bool ownMoves = own->getMobile() != nullptr;
    const AssignedArea assigned(*bot);
    const float areaFactor = assigned.factor(ownPosition);
    const float threshold = float(bot->getStrengthThreshold());
    BehaviourOrders orders(*bot, getId());
    float best = 0.0f;
    // Read before the loop, because setTargetSlot overwrites the slot as soon as a better contact
    // turns up.
    const int32_t previous = getTargetSlot(bot);
    bool previousSeen = false;
    float previousValue = 0.0f;

    for (const MemoryEntry* contact : bot->getEnemyEntries()) {
        const uint32_t handle = contact->handle;
        Information* t = fireCandidate(handle, side);
        if (!t) continue;
        Vec3 p = contact->worldPoint;
        if (IPIMobile* mobile = t->getMobile()) mobile->getCurrentPosition(p);
        // The floor of 0.5 keeps the divisor below at 0.15 or more, so an enemy on top of the bot
        // does not divide by zero.
        const float dist = std::max(orn2::length(orn2::sub(p, ownPosition)), 0.5f);
        if (dist > c_senseRange) continue;
        // A lost contact fades with time: 20 s after it was lost it counts 1 / (20 × 0.05 + 1) =
        // 0.5.
        const float memory = contact->lost ? 1.0f / ((now - contact->lostTime) * 0.05f + 1.0f) : 1.0f;
        float area = areaFactor;
        if (ownMoves && assigned.exists() && !assigned.contains(p)) area *= 0.75f;
        const float divisor = dist * 1.5f * 0.2f;
        const float w = categoryWeight(t->getPhysical()->getStrengthType());
        float value = 0.0f;
        if (!t->hasType(ITTargetTemperature)) {
            // Without a heat signature only a taken vehicle counts, and its value is the sum over
            // the members of its unit group that have a unit.
            if (!t->getUnit() || !planworld::isVehicleTaken(handle)) continue;
            float threat = 0.0f;
            UnitGroupWalk walk(*t, handle, side);
            Information* member = nullptr;
            uint32_t memberHandle = 0;
            while (walk.next(member, memberHandle)) {
                const IPIUnit* unit = member->getUnit();
                if (!unit) continue;
                const float against = float(battleStrength(*unit, ownType));
                threat += against;
                value += (against + member->getWeight()) * w * orders.factor(memberHandle) * area;
            }
            value = value * memory / divisor;
            // A group whose summed strength does not exceed the bot's threshold stays a candidate,
            // with its value scaled by the threat factor.
            if (!(threat > threshold)) value *= c_fireThreatFactor;
        } else {
            value = w * t->getWeight() * orders.factor(handle) * area * memory / divisor;
        }
        if (int32_t(handle) == previous) {
            previousSeen = true;
            previousValue = value;
        }
        if (value > best) {
            best = value;
            setTargetSlot(row, int32_t(handle));
        }
    }

    const float radio = fireRadioFactor(bot->getBotIndex());
    // Nothing scored above 0, so the loop never wrote the slot and the earlier target stays in it.
    if (!(best > 0.0f)) {
        setFlag(row, !previousSeen);
        bot->setFireTarget(-1);
        m_fireWish[row] = 0.0f;
        return;
    }
    // With the factor at 1.2, a previous 0.5 holds against a best of 0.58 (0.6 is more) but yields
    // to 0.65. Only the slot goes back: the wish is still computed from the best value.
    if (previousSeen && previousValue * c_fireKeepFactor > best) setTargetSlot(row, previous);
    else previousSeen = false;
    // Applied after the choice, so it changes the size of the wish and not the target.
    best *= orders.untargeted();
    setFlag(row, !previousSeen);
    m_fireWish[row] = fastRiseCurve(2.0f * best) * radio * weight;
    bot->addFireUrgency(m_fireWish[row]);
}

}  // namespace kesk::vd::ai
