/*
 * Scores targets from separate factors: a filter for what counts as a target, the best weapon slot
 * against a type, and multipliers from radio messages and orders. FireWeapons::load must run
 * before bestSlot, which reads the rounds copied then, so shots fired later stay unseen until the
 * next load. An OrderScale counts the listed targets it is asked about, so one object serves one
 * pass over the candidates.
 */
#include "AI/FireScoring.h"

#include <algorithm>

#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/IAISettings.h"
#include "AI/Information.h"
#include "AI/Bot.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai {

void FireWeapons::load(const std::vector<Weapon*>& weapons) {
    slots = std::min(weapons.size(), c_slots);
    reach = 0.0f;
    // Runs over all eight slots, not just the filled ones, so that a reload with fewer weapons
    // leaves no old template or rounds behind.
    for (size_t i = 0; i < c_slots; ++i) {
        templates[i] = nullptr;
        rounds[i] = 0.0f;
        if (i >= slots || !weapons[i]) continue;
        templates[i] = &weapons[i]->getTemplate();
        const int32_t ammo = weapons[i]->getAmmo();
        rounds[i] = ammo == -1 ? c_unlimitedRounds : float(ammo);
        reach = std::max(reach, templates[i]->m_maxRange);
    }
}

int32_t FireWeapons::bestSlot(int32_t type, const float* fired, const float* credited, float& score) const {
    score = 0.0f;
    int32_t slot = -1;
    for (size_t i = 0; i < slots; ++i) {
        if (!templates[i] || !(rounds[i] > 0.0f)) continue;
        const float strength = float(templates[i]->getStrength(CombatStrengthType(type)));
        const float wasted = fired && credited ? fired[i] - credited[i] : 0.0f;
        // With strength 10 and 100 rounds, nothing wasted gives 10 / 1.1 = 9.09, and five wasted
        // rounds give 10 / 2.1 = 4.76. The check above keeps zero rounds out of the division.
        const float s = strength / ((wasted * 20.0f + 10.0f) / rounds[i] + 1.0f);
        if (s > score) {
            score = s;
            slot = int32_t(i);
        }
    }
    return slot;
}

namespace firescoring {
namespace {

constexpr float c_defaultWeights[c_combatStrengthTypeCount] = {1.0f, 3.0f, 8.0f, 15.0f, 1.0f, 6.0f};

}  // namespace
}  // namespace firescoring

const float* fireCategoryWeights() {
    return aiSettings ? aiSettings->getCategoryWeights() : firescoring::c_defaultWeights;
}

bool isFireCandidate(const Information* info, int32_t side) {
    if (!info || info->getSide() == side) return false;
    const IPIPhysical* physical = info->getPhysical();
    return physical && !info->hasType(ITLowPriority) && !info->hasType(ITVegetation) &&
           !info->hasType(ITNoTemperature) && physical->getHealth() > 0.0f;
}

float fireRadioFactor(uint32_t row) {
    if (!aiRadio) return 1.0f;
    return (1.0f + aiRadio->getMessageLevel(RMLocalFire, row)) *
           (1.0f + aiRadio->getMessageLevel(RMLocalCoverMe, row)) *
           (1.0f - aiRadio->getMessageLevel(RMLocalHoldFire, row));
}

int32_t battleStrengthOf(const IPIUnit& unit, int32_t type) {
    if (type < 0 || uint32_t(type) >= c_combatStrengthTypeCount) return 0;
    return unit.getSource().getTemplate().m_battleStrength[size_t(type)];
}

OrderScale::OrderScale(Bot& bot, uint8_t behaviourId)
    : m_targets(bot.getOrderTargets(behaviourId)),
      m_ordered(bot.isOrderBehaviour(behaviourId) && bot.ordersEnabled()) {
    const BehaviourRecord* record = bot.getBehaviourRecord();
    m_weight = record ? record->m_orderWeight : 1.0f;
}

float OrderScale::of(uint32_t handle) {
    if (!m_ordered || m_counted >= m_targets.size()) return 1.0f;
    if (std::find(m_targets.begin(), m_targets.end(), handle) == m_targets.end()) return 1.0f;
    // Each match uses up one place, so a handle asked about twice counts twice; once as many
    // matches as list entries are counted, every further handle gets 1.
    ++m_counted;
    return m_weight;
}

}  // namespace kesk::vd::ai
