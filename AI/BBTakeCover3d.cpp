/*
 * Bids for aircraft cover from a plain sum of danger, with no sectors and no search for a cover
 * object. A full update adds the faded fire events and the remembered enemy air units, weighted by
 * how far ahead they are, and asks the plan builder for cover when the sum is positive. A light
 * update only keeps or drops the last bid.
 */
#include "AI/BBTakeCover3d.h"

#include <algorithm>
#include <cmath>

#include "AI/AIFireEvent.h"
#include "AI/AIRadio.h"
#include "AI/AIHandleTable.h"
#include "AI/BBPTakeCover.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BehaviourOrders.h"
#include "AI/FireValuation.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bbtakecover3d {
namespace {

constexpr float c_epsilon = 1.1920929e-7f;

// A unit vector, near-unit vectors left as they are and near-zero ones zero.
Vec3 direction(const Vec3& v) {
    // The tolerances apply to the squared length, so a vector shorter than about 0.00035 counts as
    // zero.
    const float square = orn2::dot(v, v);
    if (std::fabs(square - 1.0f) < c_epsilon) return v;
    if (square < c_epsilon) return Vec3();
    return orn2::scale(v, 1.0f / std::sqrt(square));
}

}  // namespace
}  // namespace bbtakecover3d

BBTakeCover3d::BBTakeCover3d(uint8_t id, uint8_t group, BBPTakeCover3d* generator,
                             const std::list<unsigned char>& kinds, UrgeCurve* curve, const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers), m_cover(generator), m_ownedGenerator(generator) {
    setKinds(kinds);
    makeTargetSlots();
    fillCells(0.0f, false);
}

BBTakeCover3d::~BBTakeCover3d() = default;

BotBehaviour* BBTakeCover3d::build(const BBArguments& arguments) {
    return buildWithGenerator<BBTakeCover3d, BBPTakeCover3d>(
        arguments, "The aircraft take-cover behaviour needs the aircraft take-cover plan: built without one");
}

// Needs m_cover; updateUrge returns before fullUpdate when there is none.
float BBTakeCover3d::nothing(Bot* bot, int32_t row) {
    m_cover->clearPlanRequest(bot);
    setFlag(row, false);
    setUrgency(row, 0.0f);
    return 0.0f;
}

float BBTakeCover3d::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    // Cleared on every update, including one that ends in a bid.
    setFlag(row, false);
    if (!m_cover) {
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    if (full) return fullUpdate(bot, row, weight);
    // The stored bid lasts only as long as the request; once that is gone the urgency falls to 0
    // until a full update raises it.
    if (m_cover->isPlanRequested(bot)) return getUrgency(bot);
    setUrgency(row, 0.0f);
    return 0.0f;
}

float BBTakeCover3d::fullUpdate(Bot* bot, int32_t row, float weight) {
    const std::vector<MemoryEntry*>& contacts = bot->getEnemyEntries();
    const std::vector<FireEventRef>& events = bot->getFireEvents();
    Information* own = resolveFireHandle(bot->getAIHandle());
    const IPIPhysical* physical = own ? own->getPhysical() : nullptr;
    if (!physical || (contacts.empty() && events.empty())) return nothing(bot, row);
    const int32_t side = int32_t(bot->getSide());
    const int32_t type = physical->getStrengthType();
    const Vec3 forward = own->getForward();
    const Vec3 at = own->getPosition();
    const float now = fireNow();

    float total = 0.0f;
    for (const FireEventRef& held : events) {
        if (const AIFireEvent* event = held.event)
            total += event->getValue(uint32_t(std::max(type, 0))) / (1.0f + (now - event->m_time) * event->m_decayRate);
    }
    BehaviourOrders orders(*bot, getId());
    for (const MemoryEntry* contact : contacts) {
        const uint32_t handle = contact ? contact->handle : c_noHandle;
        Information* enemy = resolveFireHandle(handle);
        // Ground enemies add nothing here, though their shots still count through the fire events.
        if (!enemy || enemy->getSide() == side || !enemy->hasType(ITUnit) || !enemy->hasType(ITAir)) continue;
        const IPIUnit* unit = enemy->getUnit();
        if (!unit) continue;
        // With a unit forward vector the factor runs from 2 dead ahead through 1 abeam to 0
        // directly behind: a strength of 30 counts as 60, 30 or 0. An enemy at the bot's own
        // position gets 1. Distance plays no part.
        const float ahead = 1.0f + orn2::dot(bbtakecover3d::direction(orn2::sub(enemy->getPosition(), at)), forward);
        total += ahead * float(battleStrength(*unit, type)) * orders.factor(handle);
    }
    // A total that is not a number fails this test too.
    if (!(total > 0.0f)) return nothing(bot, row);
    total *= orders.untargeted();
    const float level = aiRadio ? aiRadio->getMessageLevel(RMLocalCheckYourSix, bot->getBotIndex()) : 0.0f;
    // No curve or upper limit is applied: a total of 40, a weight of 0.5 and a radio level of 1
    // bid 40.
    const float urgency = total * weight * (1.0f + level);
    setUrgency(row, urgency);
    m_cover->setCover(bot);
    return urgency;
}

}  // namespace kesk::vd::ai
