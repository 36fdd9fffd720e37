/*
 * Turns an aim statement into one step of flight and measures how far the weapon points off the
 * result. The step asks the statement for a firing solution, falls back to the bare target vector
 * and then to the aircraft's own heading, and hands that one direction to flyInDirection. Flown
 * direction and solution are kept apart, because the errors are taken against the solution even
 * where the flight is levelled. The attitude is stored in the statement last.
 */
#include <algorithm>
#include <cmath>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIDebugRenderer.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/AIPlanInterpreter/PlaneControl.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai {

namespace entryplaneaimat {
namespace {

using orn2::Vec3;

constexpr float c_pi = 3.1415927f;
constexpr float c_halfPi = 1.5707964f;
constexpr uint32_t c_green = 0xFF00FF00u;
constexpr float c_lineSeconds = 0.05f;

float groundPlaneLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The aircraft's own heading on the ground plane.
Vec3 ownHeading(const Information& info) {
    Vec3 heading = info.getForward();
    heading.y = 0.0f;
    heading.normalize();
    return heading;
}

// How far the muzzle's axes are off the solution: the vertical error against the up row, the horizontal one
// against the right row, carried on past a half turn for a solution behind the muzzle.
void writeErrors(BAPAAimAt3d& aim, const orn2::Mat4& muzzle, const Vec3& solution) {
    if (!aim.isAimValid()) {
        aim.m_horizontalError = aim.m_verticalError = c_pi;
        return;
    }
    // The clamp is needed because rounding can carry the dot product of two unit vectors just past
    // 1, where acos gives NaN.
    const auto angleTo = [&](int row) {
        return std::acos(std::clamp(orn2::dot(solution, muzzle.row(row)), -1.0f, 1.0f));
    };
    aim.m_verticalError = angleTo(1) - c_halfPi;
    const float h = angleTo(0) - c_halfPi;
    // The angle to the right row alone cannot tell front from back, so the forward row decides. A
    // solution to the right gives a negative h: -0.3 stays -0.3 in front, but behind the muzzle it
    // becomes -3.14 + 0.3 = -2.84.
    if (orn2::dot(solution, muzzle.row(2)) >= 0.0f)
        aim.m_horizontalError = h;
    else
        aim.m_horizontalError = (h >= 0.0f ? c_pi : -c_pi) - h;
}

}  // namespace
}  // namespace entryplaneaimat

using namespace entryplaneaimat;

bool EntryPlaneAimAt::execute(BAPStatement* statement, Bot* bot, bool* ok, bool* finished) {
    writeBreadcrumb("AIPlanInterpreter/EntryPlaneAimAt", 66);
    // A cast rather than the exact type test of statementOf, since the object form asked for
    // further down must be accepted here too.
    auto* aim = dynamic_cast<BAPAAimAt3d*>(statement);
    if (!aim) return planeentry::fail(ok, finished);
    *ok = true;
    planeentry::applyEndCondition(aim->getEndCondition(), bot, ok, finished);
    Information* info = planeentry::ownRecord(bot);
    const IPIMobile* mobile = info ? info->getMobile() : nullptr;
    const IPIArmament* armament = info ? info->getArmament() : nullptr;
    Weapon* weapon = armament ? armament->getWeapon(armament->getCurrentWeaponIndex()) : nullptr;
    // Without a record, a speed or a weapon to aim there is nothing to fly.
    if (!mobile || !weapon) {
        aim->m_horizontalError = c_pi;
        return planeentry::fail(ok, finished);
    }
    const float ownSpeed = mobile->getSpeed();
    const Vec3 position = info->getPosition();
    const orn2::Mat4 muzzle = *weapon->getMuzzleTransform();
    const Vec3 muzzleOffset = *weapon->getMuzzleOffset();
    const WeaponTemplate& kind = weapon->getTemplate();
    const float drag = kind.m_drag;
    const float gravity = weapon->getGravityModifier();

    // Stays null for a point and also for an object whose handle no longer resolves; both then
    // take the same branch as a flying target.
    const Information* target = nullptr;
    if (aim->isObjectTarget()) {
        const auto* onObject = dynamic_cast<const BAPAAimAtObject3d*>(aim);
        target = onObject ? bapmove::resolve(onObject->getTargetHandle()) : nullptr;
    }

    float minimumThrottle = 1.0f;
    Vec3 d;
    Vec3 solution;
    bool flown = false;
    if (!target || target->hasType(ITAir)) {
        if (aim->computeAimDirection(muzzle, muzzleOffset, mobile->getVelocity(), d, 0.5f, drag,
                                     weapon->getProjectileSpeed(), gravity, kind.m_indirect)) {
            solution = d;
            flown = true;
        } else {
            if (!aim->getTargetVector(position, d)) return planeentry::fail(ok, finished);
            // Within a length of 1 the vector is too short to give a useful direction, and d, not
            // being a unit vector, is replaced by the own heading below.
            if (orn2::length(d) > 1.0f) {
                d.normalize();
                flown = true;
            }
        }
    } else {
        // Against the ground the aircraft may slow down for its run.
        minimumThrottle = 0.5f;
        // The aircraft's motion enters through the projectile speed here, not as a velocity: 800
        // with an own speed of 100 is solved as 900.
        bool solved = aim->computeAimDirection(muzzle, muzzleOffset, Vec3(), d, 0.75f, drag,
                                               weapon->getProjectileSpeed() + ownSpeed, gravity, false);
        if (solved) {
            solution = d;
            // Only d is flattened; the solution copied above keeps its drop for the error
            // measurement. A solution of (0.6, -0.8, 0) is flown as (1, 0, 0), while one straight
            // down leaves no ground track and falls through to the target vector.
            if (kind.m_indirect) {
                // Bombs: level along the solution's ground track.
                d.y = 0.0f;
                if (orn2::length(d) >= 0.001f)
                    d.normalize();
                else
                    solved = false;
            }
        }
        flown = solved;
        if (!solved) {
            if (!aim->getTargetVector(position, d)) return planeentry::fail(ok, finished);
            d.y = 0.0f;
            if (groundPlaneLength(d) > 1.0f) {
                d.normalize();
                flown = true;
            }
        }
    }
    if (!flown) d = ownHeading(*info);

    *ok = flyInDirection(bot, info, d, minimumThrottle, aim->getMinimumAltitude(), bot->getPlayerInput());
    if (aiDebugRenderer) {
        const Vec3 from = muzzle.row(3);
        aiDebugRenderer->drawLine(from, orn2::add(from, orn2::scale(d, 10.0f)), c_green, c_lineSeconds);
    }
    writeErrors(*aim, muzzle, solution);
    const orn2::Mat4& transform = info->getTransform();
    aim->m_lastForward = info->getForward();
    aim->m_lastRight = transform.row(0);
    aim->m_lastUp = transform.row(1);
    aim->m_lastHeight = position.y;
    return true;
}

}  // namespace kesk::vd::ai
