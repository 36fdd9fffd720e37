/*
 * Answers the questions a fire behaviour puts about a target: whether it counts at all, which
 * weapon suits it, and how its motion, the danger it poses and the bot's assigned area scale its
 * worth. Handles are resolved anew at each call, so an object that has gone reads as null. The
 * timer, radio, settings and managers are globals that may be absent, and each case has a
 * fallback. FireStamps alone keeps values by handle from one call to the next, and it purges them
 * through the same handle lookup.
 */
#include "AI/FireValuation.h"

#include <algorithm>
#include <new>
#include <vector>

#include "AI/AIHandleTable.h"
#include "AI/AIMain.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIRadio.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/Bot.h"
#include "AI/IAISettings.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/SAI.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/LogMessage.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace firevaluation {
namespace {

constexpr float c_defaultWeights[c_combatStrengthTypeCount] = {1.0f, 3.0f, 8.0f, 15.0f, 1.0f, 6.0f};
constexpr float c_unlimitedRounds = 65536.0f;

}  // namespace
}  // namespace firevaluation

float* FireStamps::findOrCreateValue(uint32_t handle) {
    // An existing cell keeps its time, since try_emplace writes the fresh stamp only for a new
    // handle.
    return &m_cells.try_emplace(handle, c_freshStamp).first->second;
}

void FireStamps::purgeIfDue(float now) {
    // With the last purge at 0, a time of 60 does nothing and 60.5 purges. A purge ends the life
    // of the cells it erases, so a pointer from findOrCreateValue must not be kept across this
    // call.
    if (!(now - m_lastPurge > c_purgeInterval)) return;
    for (auto at = m_cells.begin(); at != m_cells.end();) {
        if (resolveFireHandle(at->first)) ++at;
        else at = m_cells.erase(at);
    }
    m_lastPurge = now;
}

float fireNow() { return aiTimer ? aiTimer->getTime() : 0.0f; }

Information* resolveFireHandle(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

float fireRadioFactor(uint32_t row) {
    if (!aiRadio) return 1.0f;
    return (1.0f + aiRadio->getMessageLevel(RMLocalFire, row)) * (1.0f + aiRadio->getMessageLevel(RMLocalCoverMe, row)) *
           (1.0f - aiRadio->getMessageLevel(RMLocalHoldFire, row));
}

float fireDangerFactor(Bot& bot, uint32_t handle, float now) {
    float dangerTime = 0.0f;
    if (!bot.getDangerTime(handle, dangerTime)) return 1.0f;
    // A danger 15 s old gives 1.5 - 0.5 * 0.5 = 1.25. The clamp holds the factor at 1.0 for older
    // dangers, and at 1.5 should the danger time lie ahead of now.
    return 1.5f - 0.5f * std::clamp((now - dangerTime) / 30.0f, 0.0f, 1.0f);
}

int32_t battleStrength(const IPIUnit& unit, int32_t type) {
    return unit.getSource().getTemplate().getBattleStrength(type);
}

float categoryWeight(int32_t type) {
    if (type < 0 || uint32_t(type) >= c_combatStrengthTypeCount) return 0.0f;
    const float* weights = aiSettings ? aiSettings->getCategoryWeights() : firevaluation::c_defaultWeights;
    return weights[type];
}

float templateMaxSpeed(const IPIMobile* mobile) {
    return mobile ? mobile->getSource().getTemplate().m_maxSpeed : 0.0f;
}

Information* fireCandidate(uint32_t handle, int32_t side) {
    Information* t = resolveFireHandle(handle);
    if (!t || t->getSide() == side) return nullptr;
    IPIPhysical* physical = t->getPhysical();
    if (!physical || t->hasType(ITLowPriority) || t->hasType(ITVegetation) || t->hasType(ITNoTemperature) ||
        !(physical->getHealth() > 0.0f))
        return nullptr;
    return t;
}

FireWeapons::FireWeapons(const IPIArmament& armament) : FireWeapons(armament.getWeapons()) {}

FireWeapons::FireWeapons(const std::vector<Weapon*>& weapons) {
    m_count = std::min<size_t>(weapons.size(), c_slots);
    for (size_t i = 0; i < m_count; ++i) {
        // An empty slot is passed over but keeps its index, so slot numbers still match the
        // armament's weapon list.
        if (!weapons[i]) continue;
        m_templates[i] = &weapons[i]->getTemplate();
        const int32_t ammo = weapons[i]->getAmmo();
        m_rounds[i] = ammo == -1 ? firevaluation::c_unlimitedRounds : float(ammo);
        m_reach = std::max(m_reach, m_templates[i]->m_maxRange);
    }
}

const WeaponTemplate* FireWeapons::getTemplate(int32_t slot) const {
    return slot >= 0 && size_t(slot) < m_count ? m_templates[slot] : nullptr;
}

float FireWeapons::best(int32_t type, const float* fired, const float* hit, float nearest, int32_t& slot) const {
    float bestScore = 0.0f;
    slot = -1;
    for (size_t i = 0; i < m_count; ++i) {
        if (!m_templates[i] || !(m_rounds[i] > 0.0f)) continue;
        // Only the minimum range is tested here; a target beyond a weapon's maximum range does not
        // rule the slot out.
        if (nearest >= 0.0f && m_templates[i]->m_minRange > nearest) continue;
        const float strength = float(m_templates[i]->getStrength(CombatStrengthType(type)));
        const float missed = fired && hit ? fired[i] - hit[i] : 0.0f;
        // Strength 6 with 20 rounds and nothing missed gives 6 / 1.5 = 4; two shots missed give 6
        // / 3.5 = 1.71. Fewer rounds make the same misses weigh more.
        const float score = strength / ((missed * 20.0f + 10.0f) / m_rounds[i] + 1.0f);
        if (score > bestScore) {
            bestScore = score;
            slot = int32_t(i);
        }
    }
    return bestScore;
}

float groundEngagement(bool targetMoves, float dist, float reach, const Vec3& dir, const Vec3& velocity,
                       const Vec3& ownVelocity, float theirMaxSpeed, float ownMaxSpeed) {
    if (!targetMoves) return 1.0f;
    const float speed = orn2::length(velocity);
    // A target at speed 10 within reach gives 1 / 6, and one standing still gives 1, the same as a
    // target that cannot move.
    if (dist <= reach) return 1.0f / (0.5f * speed + 1.0f);
    if (!(theirMaxSpeed - ownMaxSpeed > 5.0f)) return 0.25f;
    const Vec3 relative = orn2::sub(velocity, ownVelocity);
    // The speed at which the target draws away from the bot along the line between them; a closing
    // target counts as 0 and so is not marked down for it.
    const float opening = std::max(0.0f, orn2::dot(dir, relative));
    const Vec3 sideways(dir.z, 0.0f, -dir.x);
    const float lateral = std::max(0.0f, orn2::dot(sideways, relative));
    // At speed 20, opening at 10 with no lateral part, this is 0.25 / (10 + 20 + 1) = 0.008, so a
    // fast target that is getting away is worth next to nothing.
    return 0.25f / (0.5f * speed + 2.0f * lateral + 2.0f * opening + 1.0f);
}

float fireEngagement(bool ownAir, bool antiAircraft, bool targetAir, const IPIMobile* mobile, float dist,
                     float reach, const Vec3& dir, const Vec3& ownVelocity, float ownMaxSpeed) {
    const Vec3 velocity = mobile ? mobile->getVelocity() : Vec3();
    if (!ownAir && targetAir) {
        if (!antiAircraft && (dist > 0.5f * reach || orn2::length(velocity) > 15.0f)) return 0.0f;
        if (antiAircraft && dist < 0.9f * reach) return 1.0f;
    }
    // Also reached by aircraft that neither test above settled: a slow one within half the reach
    // of a bot without anti-aircraft armament, or one at 0.9 of the reach or beyond for a bot with
    // it. A flying bot comes here for every target.
    return groundEngagement(mobile != nullptr, dist, reach, dir, velocity, ownVelocity, templateMaxSpeed(mobile),
                            ownMaxSpeed);
}

AssignedArea::AssignedArea(Bot& bot) {
    const AIMain* main = AIMain::getInstance();
    const SAI* sai = main ? main->getSAI(int32_t(bot.getSide())) : nullptr;
    // Leaving early keeps the area null, which makes contains false but factor 1.0, so a bot
    // without an assignment marks nothing down.
    if (!sai || !aiStrategicObjectManager) return;
    m_area = aiStrategicObjectManager->getArea(sai->getAssignedObjectId(int32_t(bot.getBotIndex())));
}

bool AssignedArea::contains(const Vec3& position) const { return m_area && m_area->containsPosition(position); }

float AssignedArea::factor(const Vec3& position) const { return !m_area || contains(position) ? 1.0f : 0.75f; }

UnitGroupWalk::UnitGroupWalk(Information& unit, uint32_t handle, int32_t side, Unresolved unresolved)
    : m_member(&unit), m_handle(handle), m_object(unit.getObject()), m_side(side), m_unresolved(unresolved) {
    // The walk stays one step ahead: m_member holds what the next call hands out, and m_part the
    // part to be looked up after it.
    m_part = m_object ? m_object->getFirstPart(m_walk) : nullptr;
}

bool UnitGroupWalk::next(Information*& member, uint32_t& handle) {
    if (!m_member) return false;
    member = m_member;
    handle = m_handle;
    m_member = nullptr;
    // Looks for the following member before returning the current one. Finding none leaves
    // m_member null, which ends the walk at the next call.
    while (m_part && !m_member) {
        m_handle = m_part->getInformationHandle(m_side);
        m_member = resolveFireHandle(m_handle);
        m_part = m_object->getNextPart(m_walk);
        // After a part that resolved the loop would stop anyway, so this break matters only for
        // one that did not: the walk then ends there, while Skipped goes on to later parts.
        if (m_unresolved == Unresolved::Ends) break;
    }
    return true;
}

}  // namespace kesk::vd::ai
