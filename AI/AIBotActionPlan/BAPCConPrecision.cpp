/*
 * Decides whether a bot's aim or view is close enough to what an aim, look or turn statement
 * wants. The aim conditions compare squared distances: aimError places a shot fired now at the
 * solution's impact time, and the result is tested directly or against the best error remembered
 * between evaluations. The bomb condition adds a second test at the closest approach, with a best
 * of its own. The look condition keeps no such memory and compares cosines. The waiting forms can
 * change state on each evaluate, so extra calls may alter when they answer true.
 */
#include "AI/AIBotActionPlan/BAPCConPrecision.h"

#include <algorithm>
#include <cmath>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIPlayerRef.h"
#include "AI/Bot.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace bapcconprecision {
namespace {

// Serves both as the smallest squared precision and as the error at which an approach counts as
// finished: a best of 0.01 or less is not improved further, and the next evaluation settles it.
constexpr float c_floor = 0.01f;
constexpr float c_noBest = std::numeric_limits<float>::max();

// A precision of 0.5 gives 0.25, while 0.05 would give 0.0025 and is raised to 0.01, a distance of
// 0.1.
float squaredPrecision(float precision) { return std::max(precision * precision, c_floor); }

void markPrecise(Bot* bot) {
    if (bot) bot->setPrecisionTime(planworld::now());
}

// The squared miss of a shot fired now along the muzzle, at the solution's impact time.
template <typename Aim>
float aimError(const Aim& aim) {
    // Callers check isAimValid first, because the outcome of these getters is not looked at.
    float hit = 0.0f;
    Vec3 point;
    aim.getHitTime(hit);
    aim.getAimPoint(point);
    Vec3 shot;
    // The hit time is absolute and the projectile query takes a duration: with a hit at 102.5 and
    // now at 100, the shot is placed 2.5 after firing.
    aim.getProjectilePosition(shot, hit - planworld::now());
    return orn2::distanceSquared(point, shot);
}

// False while the error shrinks; at the first one after the best, whether the best was precise, and the best
// starts over. An error that stays as it was has passed its best too: an aim held still on its target (its last
// small corrections lost to the packed input) would otherwise never fire.
bool afterClosest(float error, float& best, float precisionSquared, Bot* bot) {
    // With a squared precision of 0.25, errors of 4, 1 and 0.16 each become the best and answer
    // false, the last already marking the bot. A following 0.2 is no better, so 0.16 is judged,
    // the answer is true and the best returns to the maximum.
    if (best > c_floor && error < best) {
        best = error;
        if (error <= precisionSquared) markPrecise(bot);
        return false;
    }
    const bool precise = best <= precisionSquared;
    if (precise) markPrecise(bot);
    best = c_noBest;
    return precise;
}

constexpr float c_pi = 3.1415927f;

// Clamped because the cosine rises again past pi: 3.5 would give about -0.94, a stricter limit
// than the -1 of pi. A negative angle becomes 0.
float cosineOf(float maxAngle) { return std::cos(std::clamp(maxAngle, 0.0f, c_pi)); }

// Rounding may carry the dot of two unit vectors just past -1; every direction is within pi.
bool within(float minCosine, const Vec3& direction, float length, const Vec3& forward) {
    return minCosine <= std::max(orn2::dot(orn2::scale(direction, 1.0f / length), forward), -1.0f);
}

}  // namespace
}  // namespace bapcconprecision

BAPCConPrecision::BAPCConPrecision(uint32_t handle, BAPAAimAt* statement, float precision, bool waitForClosest)
    : m_handle(handle),
      m_precisionSquared(bapcconprecision::squaredPrecision(precision)),
      m_statement(statement),
      m_waitForClosest(waitForClosest) {}

bool BAPCConPrecision::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPCConPrecision", 77);
    if (!m_statement || !m_statement->isAimValid() || !planworld::resolve(m_handle)) return false;
    // This shortcut ignores waiting and leaves the best untouched. If the muzzle is even slightly
    // off, the ordinary error below still decides.
    if (Weapon* weapon = planworld::currentWeapon(planworld::ownInformation(bot));
        weapon && weapon->getTemplate().m_useAimerOnly) {
        Vec3 direction;
        if (m_statement->getAimDirection(direction) &&
            orn2::dot(m_statement->getMuzzleTransform()->row(2), direction) >= 1.0f) {
            bapcconprecision::markPrecise(bot);
            return true;
        }
    }
    const float error = bapcconprecision::aimError(*m_statement);
    if (m_waitForClosest) return bapcconprecision::afterClosest(error, m_bestSquared, m_precisionSquared, bot);
    // Strict, unlike afterClosest and the 3d form. Written as a negation, it also answers false
    // for a NaN error.
    if (!(error < m_precisionSquared)) return false;
    bapcconprecision::markPrecise(bot);
    return true;
}

BAPCConPrecision3d::BAPCConPrecision3d(uint32_t handle, BAPAAimAt3d* statement, float precision,
                                       bool waitForClosest)
    : m_handle(handle),
      m_precisionSquared(bapcconprecision::squaredPrecision(precision)),
      m_statement(statement),
      m_waitForClosest(waitForClosest) {}

bool BAPCConPrecision3d::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPCConPrecision3d", 70);
    if (!m_statement || !m_statement->isAimValid() || !planworld::resolve(m_handle)) return false;
    const float error = bapcconprecision::aimError(*m_statement);
    if (m_waitForClosest) return bapcconprecision::afterClosest(error, m_bestSquared, m_precisionSquared, bot);
    if (!(error <= m_precisionSquared)) return false;
    bapcconprecision::markPrecise(bot);
    return true;
}

BAPCConBombPrecision3d::BAPCConBombPrecision3d(BAPAAimAt3d* statement, float precision, bool waitForClosest)
    : m_precisionSquared(bapcconprecision::squaredPrecision(precision)),
      m_statement(statement),
      m_waitForClosest(waitForClosest) {}

bool BAPCConBombPrecision3d::evaluate(Bot* bot) {
    if (!m_statement || !m_statement->isAimValid() || !planworld::ownInformation(bot)) return false;
    const float aimError = bapcconprecision::aimError(*m_statement);
    if (!m_waitForClosest) {
        if (aimError <= m_precisionSquared) {
            bapcconprecision::markPrecise(bot);
            return true;
        }
    } else if (m_bestSquared <= bapcconprecision::c_floor || m_bestSquared < aimError) {
        // The aim error releases only while no closest approach has been precise yet; once one
        // has, the decision is left to the second test below. Either release resets only its own
        // best.
        if (m_bestSquared <= m_precisionSquared && m_bestClosestSquared > m_precisionSquared) {
            bapcconprecision::markPrecise(bot);
            m_bestSquared = bapcconprecision::c_noBest;
            return true;
        }
    } else {
        m_bestSquared = aimError;
        if (aimError <= m_precisionSquared) bapcconprecision::markPrecise(bot);
    }

    // The closest approach; its debug line is not drawn on the server.
    Vec3 closest;
    float when = 0.0f;
    // Must come before the prediction, which places the target at the time found here.
    m_statement->findClosestApproach(closest, when);
    Vec3 predicted;
    m_statement->predictTargetPosition(when, predicted);
    const float closestError = orn2::distanceSquared(predicted, closest);
    if (!m_waitForClosest) {
        if (!(closestError <= m_precisionSquared)) return false;
        bapcconprecision::markPrecise(bot);
        return true;
    }
    // An equal error still counts as approaching here, unlike in afterClosest, so a constant error
    // above 0.01 keeps answering false.
    if (m_bestClosestSquared > bapcconprecision::c_floor && closestError <= m_bestClosestSquared) {
        m_bestClosestSquared = closestError;
        if (closestError <= m_precisionSquared) bapcconprecision::markPrecise(bot);
        return false;
    }
    if (m_bestClosestSquared <= m_precisionSquared) {
        bapcconprecision::markPrecise(bot);
        m_bestClosestSquared = bapcconprecision::c_noBest;
        return true;
    }
    return false;
}

BAPCConLookDeviation::BAPCConLookDeviation(BAPALook* statement, float maxAngle, bool groundPlane)
    : m_minCosine(bapcconprecision::cosineOf(maxAngle)),
      m_look(statement),
      m_turn(nullptr),
      m_groundPlane(groundPlane) {}

BAPCConLookDeviation::BAPCConLookDeviation(BAPATurn* statement, float maxAngle, bool groundPlane)
    : m_minCosine(bapcconprecision::cosineOf(maxAngle)),
      m_look(nullptr),
      m_turn(statement),
      m_groundPlane(groundPlane) {}

bool BAPCConLookDeviation::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPCConLookDeviation", 59);
    if (!planworld::ownInformation(bot) || (!m_look && !m_turn)) return false;
    bool valid = false;
    Vec3 v = m_look ? m_look->getDirection(&valid) : m_turn->getDirection(&valid);
    // An invalid direction leaves the player null, so the fallback vector is never measured.
    AIPlayerRef* player = valid ? bot->getPlayerRef() : nullptr;
    if (!player) return false;
    Vec3 f = player->getViewMatrix().row(2);
    if (!m_groundPlane) {
        const float length = orn2::length(v);
        if (length < 0.001f) return false;
        // The view's axis is of unit length as the view object holds it.
        return bapcconprecision::within(m_minCosine, v, length, f);
    }
    // Only headings are compared from here on: a direction of (0, 5, 5) against a view along (0,
    // 0, 1) is 45 degrees off in space but 0 once flattened.
    v.y = 0.0f;
    f.y = 0.0f;
    const float lengthV = orn2::length(v);
    const float lengthF = orn2::length(f);
    // A vector pointing almost straight up or down has no usable heading left, and dividing by its
    // length would be meaningless.
    if (lengthV < 0.0001f || lengthF < 0.0001f) return false;
    return bapcconprecision::within(m_minCosine, v, lengthV, orn2::scale(f, 1.0f / lengthF));
}

}  // namespace kesk::vd::ai
