/*
 * Chooses which nearby friend a bot should heal or repair, and with which weapon. A full update
 * first reduces the bot's healing weapons to a table with the strongest one per strength type,
 * then filters the nearby friends by health, posture and reachability, and weighs the rest by
 * temperature, distance and need. The winner goes to the target slot and, with its weapon index,
 * to the medic plan generator, while the summed worth of all accepted friends makes the urgency.
 * Light updates only check that the stored friend and the plan request still stand, so they need a
 * full update before them.
 */
#include "AI/BBMedicAssist.h"

#include <cmath>
#include <limits>

#include "AI/AIHandleTable.h"
#include "AI/AIGeometry.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBChange.h"
#include "AI/BBPMedicAssist.h"
#include "AI/BehaviourOrders.h"
#include "AI/Bot.h"
#include "AI/BotBehaviourManager.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/ResponseCurve.h"
#include "AI/VDEnvironment.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bbmedicassist {
namespace {

// Without a radio the level is 0, which leaves the factors built from it at 1.
float radioLevel(RadioMessage message, uint32_t row) { return aiRadio ? aiRadio->getMessageLevel(message, row) : 0.0f; }

// Whether the bot can get to a friend beyond its weapon's reach: a friend reached along a path must stand on a
// cell the bot's search type may enter; one reached without path-finding needs a free point behind it.
bool canGetTo(int32_t searchType, const Information& friendly, bool noPathFinding, float reachSquared) {
    if (!aiPathfinding) return true;
    const Vec3 q = friendly.getPosition();
    const Vec2 a(q.x, q.z);
    if (!noPathFinding) return aiPathfinding->isPositionValid(searchType, a);
    // The distance behind is the radius plus the square of the range: so it has always read.
    const IPIPhysical* physical = friendly.getPhysical();
    const float k = (physical ? physical->getRadius() : 0.0f) + reachSquared - 1.0f;
    const Vec3 f = friendly.getTransform().row(2);
    Vec2 free;
    return aiPathfinding->findValidOnLine(searchType, a, Vec2(a.x - k * f.x, a.y - k * f.z), free);
}

// Temperature over distance × need; at distance 0 the friend is worth everything it is worth anything at all.
float worth(float temperature, float distance, float health) {
    // An infinite worth cannot be beaten later, because the choice asks for strictly more: of two
    // friends at distance 0 the first one listed stays chosen.
    if (!(distance > 0.0f)) return temperature > 0.0f ? std::numeric_limits<float>::infinity() : 0.0f;
    return temperature / (distance * sigmoidCurve(health));
}

}  // namespace
}  // namespace bbmedicassist

BBMedicAssist::BBMedicAssist(uint8_t id, uint8_t group, BBPMedicAssist* generator, UrgeCurve* curve,
                             const float* modifiers)
    : BotBehaviour(id, group, generator, curve, modifiers), m_medic(generator), m_ownedGenerator(generator) {
    makeTargetSlots();
    fillCells(0.0f, false);
}

BBMedicAssist::~BBMedicAssist() = default;

// A behaviour can come out of this without a generator; updateUrge then keeps it at urgency 0.
BotBehaviour* BBMedicAssist::build(const BBArguments& arguments) {
    return buildWithGenerator<BBMedicAssist, BBPMedicAssist>(
        arguments, "The medic behaviour needs the medic plan generator: built without one");
}

// Ammunition is not looked at here, so a bot with empty healing weapons still qualifies;
// buildHealingTable then leaves those weapons out.
bool BBMedicAssist::isApplicable(Information* information) {
    const IPIArmament* armament = information ? information->getArmament() : nullptr;
    if (!armament) return false;
    for (const Weapon* weapon : armament->getWeapons())
        if (weapon && weapon->getTemplate().isHealing()) return true;
    return false;
}

void BBMedicAssist::buildHealingTable(const std::vector<Weapon*>& weapons, HealingTable& table) {
    for (HealingRow& row : table) row = HealingRow{};
    for (size_t i = 0; i < weapons.size(); ++i) {
        const Weapon* weapon = weapons[i];
        // A weapon needs at least two rounds left to enter the table.
        if (!weapon || !weapon->getTemplate().isHealing() || !(weapon->getAmmo() > 1)) continue;
        const WeaponTemplate& healing = weapon->getTemplate();
        for (uint32_t c = 0; c < c_combatStrengthTypeCount; ++c) {
            const int32_t strength = healing.getStrength(CombatStrengthType(c));
            // Strictly greater, so of equally strong weapons the first in the list wins. The row
            // keeps the weapon's index in that list, and the range squared (5 becomes 25) to be
            // compared with squared distances.
            if (strength > table[c].strength)
                table[c] = HealingRow{int32_t(i), strength, healing.m_maxRange * healing.m_maxRange};
        }
    }
}

float BBMedicAssist::updateUrge(Bot* bot, bool full, float weight) {
    const int32_t row = rowOf(bot);
    if (row < 0) return 0.0f;
    if (!m_medic) {
        setFlag(row, false);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    return full ? fullUpdate(bot, row, weight) : lightUpdate(bot, row);
}

float BBMedicAssist::lightUpdate(Bot* bot, int32_t row) {
    const Information* friendly = resolveInformation(uint32_t(getTargetSlot(bot)));
    // The side is tested again because the handle dates from the last full update.
    if (friendly && friendly->getSide() == int32_t(bot->getSide())) {
        setFlag(row, false);
        // Once the request has gone the old bid must not live on; otherwise the urgency of the
        // last full update is returned unchanged.
        if (!m_medic->isPlanRequested(bot)) setUrgency(row, 0.0f);
        return getUrgency(bot);
    }
    // Must come before the urgency is zeroed: a new decision is asked for only if the behaviour
    // was bidding.
    setFlag(row, getUrgency(bot) != 0.0f);
    setUrgency(row, 0.0f);
    m_medic->clearPlanRequest(bot);
    return 0.0f;
}

float BBMedicAssist::fullUpdate(Bot* bot, int32_t row, float weight) {
    Information* own = resolveInformation(bot->getAIHandle());
    const Vec3 p = own ? own->getPosition() : Vec3();
    const bool afloat = own && (own->hasType(ITNaval) || own->hasType(ITAir));
    // Water depth is surface height minus ground height at the bot's position. Ships and aircraft
    // are exempt, and without an environment nothing counts as deep.
    const bool deep = !afloat && vdEnvironment && vdEnvironment->getWaterHeight(p.x, p.z) -
                                                          vdEnvironment->getHeight(p.x, p.z) >
                                                      c_deepWater;
    if (!own || deep) {
        setFlag(row, true);
        bot->setFireTarget(-1);
        m_medic->clearPlanRequest(bot);
        setUrgency(row, 0.0f);
        return 0.0f;
    }
    const IPIMobile* ownMobile = own->getMobile();
    // The -1 never reaches the path search, since a bot without mobility is turned away from
    // friends beyond its reach further down.
    const int32_t searchType = ownMobile ? ownMobile->getSource().getTemplate().m_vehicleNumber : -1;
    HealingTable table;
    const IPIArmament* armament = own->getArmament();
    static const std::vector<Weapon*> none;
    buildHealingTable(armament ? armament->getWeapons() : none, table);

    float sum = 0.0f, best = 0.0f;
    uint32_t chosen = 0;
    int32_t chosenWeapon = -1;
    // The candidate list is a member reused between calls, so without an environment it has to be
    // emptied or old handles would be weighed again.
    if (aiEnvironment) aiEnvironment->getNearbyFriendlyUnits(m_candidates, p, bot);
    else m_candidates.clear();
    const float medic = 1.0f + bbmedicassist::radioLevel(RMLocalMedic, bot->getBotIndex());
    const float repairs = 1.0f + bbmedicassist::radioLevel(RMLocalNeedRepairs, bot->getBotIndex());
    BehaviourOrders orders(*bot, getId());

    for (const uint32_t handle : m_candidates) {
        Information* t = resolveInformation(handle);
        const IPIPhysical* physical = t ? t->getPhysical() : nullptr;
        if (!physical) continue;
        const int32_t c = physical->getStrengthType();
        // The range test protects the table index, and a negative weapon means that the bot has
        // nothing to heal this type with.
        if (c < 0 || uint32_t(c) >= c_combatStrengthTypeCount || table[c].weapon < 0) continue;
        const float h = physical->getHealth();
        // Leaves out the dead at 0 as well as friends healthy enough to wait.
        if (!(h > 0.0f && h < c_healthBelow)) continue;
        if (BBChange::isTilted(t, vdEnvironment, c_uprightCosine)) continue;
        const IPIUnit* unit = t->getUnit();
        const AITemplateUnit* unitTemplate = unit ? &unit->getSource().getTemplate() : nullptr;
        if (unitTemplate && unitTemplate->m_alwaysTargetSoldier) continue;
        const Vec3 d = orn2::sub(t->getPosition(), p);
        const float distanceSquared = orn2::dot(d, d);
        // A friend within the weapon's range needs no route; beyond it the bot must be able to
        // move and to find a place to go.
        if (distanceSquared > table[c].reachSquared) {
            if (!ownMobile) continue;
            const bool noPathFinding = unitTemplate && unitTemplate->m_useNoPathfindingToGetToObject;
            if (!bbmedicassist::canGetTo(searchType, *t, noPathFinding, table[c].reachSquared)) continue;
        }
        float x = bbmedicassist::worth(t->getTemperature() * orders.factor(handle), std::sqrt(distanceSquared), h);
        // Summed before the radio factor, so radio calls steer the choice but not the urgency. A
        // soldier worth 0.4 with a medic factor of 1.5 scores 0.6 and beats a vehicle worth 0.5 at
        // factor 1, while the sum is 0.9 either way.
        sum += x;
        x *= t->hasType(ITSoldier) ? medic : repairs;
        if (x > best) {
            best = x;
            chosenWeapon = table[c].weapon;
            chosen = handle;
        }
    }
    sum *= orders.untargeted();
    const float urgency = fastRiseCurve(sum) * c_urgencyScale * weight;
    setUrgency(row, urgency);
    // Compares with the previous slot, so it must run before the slot is overwritten.
    setFlag(row, uint32_t(getTargetSlot(bot)) != chosen);
    setTargetSlot(row, int32_t(chosen));
    // Also called when no friend was accepted, then with handle 0 and weapon -1.
    m_medic->setTarget(chosen, chosenWeapon, bot);
    return urgency;
}

}  // namespace kesk::vd::ai
