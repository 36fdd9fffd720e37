/*
 * Turns a target, an object or a point, into a launch direction for a bot's weapon. Each
 * computeAimDirection picks a world aim point and a target velocity and hands them to its family's
 * solve, which adds the aim offset and lets AimSolution::solve load the aimer with ballistics and
 * a sample and run it. The ground family also adds a correction learned from the bot's shot record
 * and writes a valid aim point back to that record; the 3d family does neither. The result stays
 * in m_solution, which the getters read until the next solve.
 */
#include "AI/AIBotActionPlan/BAPAAimAt.h"

#include <cmath>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/ShotFeedback.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

using orn2::Mat4;
using orn2::Vec2;
using orn2::Vec3;

namespace bapaaimat {
namespace {

// Without a timer the time stands at 0, and an aimer then accepts just its first sample.
float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

Information* resolve(uint32_t handle) { return aiHandleTable ? aiHandleTable->resolve(handle) : nullptr; }

float gravity() { return vdEnvironment ? vdEnvironment->getGravity() : 0.0f; }

void adopt(BAPCondition* condition, const void* parent) {
    if (condition) condition->setParent(parent);
}

// The bot's side holds information about the primary object above a part.
void knowPrimaryOf(Information* information, Bot* bot) {
    AIObject* object = information ? information->getObject() : nullptr;
    if (!object || object->isPrimary()) return;
    if (AIObject* primary = object->getPrimary()) primary->getInformationHandle(static_cast<int32_t>(bot->getSide()));
}

// A direction normalised the engine's way: a vector within the epsilon of unit length stays as it is.
Vec3 normalised(Vec3 v) {
    v.normalize();
    return v;
}

}  // namespace
}  // namespace bapaaimat

// ---- the solution ----

bool AimSolution::getDirection(Vec3& out) const {
    if (valid) out = direction;
    return valid;
}

bool AimSolution::getPoint(Vec3& out) const {
    if (valid) out = point;
    return valid;
}

bool AimSolution::getHitTime(float& out) const {
    if (valid) out = hitTime;
    return valid;
}

void AimSolution::projectilePosition(const Aimer& aimer, Vec3& out, float t) const {
    // Row 2 is the muzzle's own forward axis, not the solved `direction`, so this shows where the
    // weapon would shoot as it stood at the solve. The aimer returns a displacement, hence the
    // start in row 3 is added.
    aimer.projectilePosition(out, muzzle.row(2), t);
    out = orn2::add(out, muzzle.row(3));
}

bool AimSolution::solve(Aimer& aimer, const Mat4& from, const Vec3& offset, const Vec3& target,
                        const Vec3& relativeVelocity, float precision, float drag, float speed, float gravityModifier,
                        bool lob) {
    muzzle = from;
    // The offset goes through `from`, whose position is still the muzzle's. The copy keeps the
    // axes but sits at the projectile's start, and later calls read that start from row 3.
    muzzle.setRow(3, orn2::transformPoint(offset, from));
    const Vec3 start = muzzle.row(3);
    aimer.drag = drag;
    aimer.projectileSpeed = speed;
    aimer.gravity = bapaaimat::gravity() * gravityModifier;
    // One clock reading serves both the sample and the shot, so with an accepted sample the first
    // prediction adds no target motion.
    const float time = bapaaimat::now();
    aimer.update(orn2::sub(target, start), relativeVelocity, time);
    // The speed test comes first because the search divides by it. A failed solve may leave
    // `direction` from an earlier one.
    valid = speed > 0.0f && aimer.computeAim(time, precision, lob, direction, point, &hitTime);
    point = orn2::add(point, start);
    return valid;
}

// ---- the ground family ----

BAPAAimAt::BAPAAimAt(Bot* bot, const Vec3& aimOffset, BAPCondition* endCondition, uint32_t maskLow,
                     uint32_t maskHigh, int32_t behaviourId, BAPVariable<bool>* validVariable,
                     BAPVariable<Vec3>* directionVariable)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_aimOffset(aimOffset),
      m_endCondition(endCondition),
      m_validVariable(validVariable),
      m_directionVariable(directionVariable),
      m_bot(bot) {
    bapaaimat::adopt(m_endCondition, this);
}

// The condition is owned, so one condition must not be given to two statements.
BAPAAimAt::~BAPAAimAt() { delete m_endCondition; }

bool BAPAAimAt::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPAAimAt", 44);
    *ok = false;
    *finished = true;
    return false;
}

// An object without a mobile of its own borrows the velocity of its primary object, looked up
// through the information handle for the bot's side. A missing link in that chain gives zero,
// which the solve treats as a still target.
Vec3 BAPAAimAt::motionOf(Information* information, Bot* bot) {
    if (!information) return Vec3();
    if (IPIMobile* mobile = information->getMobile()) return mobile->getVelocity();
    AIObject* object = information->getObject();
    if (!object || object->isPrimary() || !bot) return Vec3();
    AIObject* primary = object->getPrimary();
    Information* above =
        primary ? bapaaimat::resolve(primary->getInformationHandle(static_cast<int32_t>(bot->getSide()))) : nullptr;
    IPIMobile* mobile = above ? above->getMobile() : nullptr;
    return mobile ? mobile->getVelocity() : Vec3();
}

// Called ahead of a ground solve, it learns from a followed shot once, as the pending flag is
// cleared below. The correction lives in the record the bot hands out, not in the statement.
Vec3 BAPAAimAt::updateAimCorrection(Bot* bot) {
    ShotFeedback* shot = bot ? bot->getShotRecord() : nullptr;
    if (!shot) return Vec3();
    if (shot->resultPending) {
        if (shot->passedTracking) {
            const Vec3 a = orn2::sub(shot->passPoint, shot->launchPoint);
            const Vec3 b = orn2::sub(shot->trackedPoint, shot->launchPoint);
            Vec2 groundB(b.x, b.z);
            const float squared = groundB.x * groundB.x + groundB.y * groundB.y;
            // Below a length of about 1.2e-7 the aim has no usable ground direction and dividing
            // would blow up, so it becomes zero; a length already next to 1 is left alone.
            if (squared < 1.4210855e-14f)
                groundB = Vec2();
            else if (std::fabs(squared - 1.0f) >= 1.1920929e-7f)
                groundB = Vec2(groundB.x / std::sqrt(squared), groundB.y / std::sqrt(squared));
            // Dot and cross of `a` with the aim's ground direction; once normalised, x is the
            // cosine of the angle between them on the ground.
            Vec2 angle(a.x * groundB.x + a.z * groundB.y, a.z * groundB.x - a.x * groundB.y);
            angle.normalize();
            // A shot at right angles to its aim on the ground, or one of them straight up or down, meets the aim
            // point's distance nowhere along its line: it teaches no correction.
            const float along = orn2::length(b) / angle.x;
            if (std::isfinite(along)) {
                // Dividing by that cosine puts `expected` on the shot's line abreast of the aim
                // point. With a launch at the origin, tracked point (0, 0, 100) and pass point
                // (10, 0, 100), `along` is about 100.5 and `expected` is (10, 0, 100), so the
                // correction moves by (-8, 0, 0).
                const Vec3 expected = orn2::add(shot->launchPoint, orn2::scale(bapaaimat::normalised(a), along));
                shot->aimCorrection =
                    orn2::add(shot->aimCorrection, orn2::scale(orn2::sub(shot->trackedPoint, expected), 0.8f));
            }
        } else {
            // Only the ground gap counts: 3 along x and 4 along z give 5, and the aim rises by
            // 0.5.
            const float dx = shot->lastTrackedPoint.x - shot->trackedPoint.x;
            const float dz = shot->lastTrackedPoint.z - shot->trackedPoint.z;
            shot->aimCorrection.y += 0.1f * std::sqrt(dx * dx + dz * dz);
        }
        // Cleared on both branches, even when nothing was learned; left set, the same shot would
        // be added again on the next solve.
        shot->resultPending = false;
    } else if (bapaaimat::now() - bot->getLastShotTime() > 10.0f) {
        // The decay is per call, not per second: 69 solves halve the correction, however long they
        // take.
        shot->aimCorrection = orn2::scale(shot->aimCorrection, 0.99f);
    }
    return shot->aimCorrection;
}

bool BAPAAimAt::takeSharedResult(Vec3& outDir) const {
    if (!m_validVariable || !m_directionVariable) return false;
    outDir = m_directionVariable->value;
    return true;
}

bool BAPAAimAt::solve(const Mat4& muzzle, const Vec3& muzzleOffset, const Vec3& shooterVelocity, bool scaleOffset,
                      const Vec3& offsetScale, const Vec3& aimPoint, const Vec3& targetVelocity,
                      const Vec3& correction, Vec3& outDir, float precision, float drag, float speed,
                      float gravityModifier, bool lob) {
    const Vec3 offset = scaleOffset ? Vec3(muzzleOffset.x * offsetScale.x, muzzleOffset.y * offsetScale.y,
                                           muzzleOffset.z * offsetScale.z)
                                    : muzzleOffset;
    // The aimer works relative to the projectile's start, so the shooter's velocity is taken off
    // the target's: when both move at (5, 0, 0) no lead is needed.
    m_solution.solve(m_aimer, muzzle, offset, orn2::add(orn2::add(aimPoint, m_aimOffset), correction),
                     orn2::sub(targetVelocity, shooterVelocity), precision, drag, speed, gravityModifier, lob);
    // The stored aim point is where the target will be, without the correction that moved the shot.
    m_solution.point = orn2::sub(m_solution.point, correction);
    // The followed shot is measured against where the target was aimed at, not where the correction sent it.
    if (m_solution.valid && m_bot)
        if (ShotFeedback* shot = m_bot->getShotRecord()) shot->trackingPoint = m_solution.point;
    outDir = m_solution.direction;
    return m_solution.valid;
}

BAPAAimAtObject::BAPAAimAtObject(Bot* bot, uint32_t targetHandle, const Vec3& aimOffset, BAPCondition* endCondition,
                                 uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId, bool allowUnsensedTarget,
                                 BAPVariable<bool>* validVariable, BAPVariable<Vec3>* directionVariable)
    : BAPAAimAt(bot, aimOffset, endCondition, maskLow, maskHigh, behaviourId, validVariable, directionVariable),
      m_targetHandle(targetHandle),
      m_allowUnsensedTarget(allowUnsensedTarget) {
    if (!bot) return;
    // Both ends of the shot may be parts; motionOf later finds a part's velocity through the same
    // per-side lookup on its primary.
    bapaaimat::knowPrimaryOf(bapaaimat::resolve(bot->getAIHandle()), bot);
    bapaaimat::knowPrimaryOf(bapaaimat::resolve(targetHandle), bot);
}

bool BAPAAimAtObject::computeAimDirection(const Mat4& muzzle, const Vec3& muzzleOffset, const Vec3& shooterVelocity,
                                          bool scaleOffset, const Vec3& offsetScale, Vec3& outDir, float precision,
                                          float drag, float speed, float gravityModifier, bool lob, Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPAAimAtObject", 134);
    // The shared path skips the solve, so m_solution and the shot record stay as they were and the
    // getters do not describe this direction.
    if (takeSharedResult(outDir)) return m_validVariable->value;
    // Taken before the target is resolved, so a pending shot result is used up even when the
    // target has gone.
    const Vec3 correction = updateAimCorrection(bot);
    Information* target = bapaaimat::resolve(m_targetHandle);
    // Leaving before the solve keeps the previous m_solution, so the return value, not isAimValid,
    // speaks for this call.
    if (!target) return false;
    Vec3 aimPoint;
    const MemoryEntry* sensed = bot ? bot->getMemoryEntry(m_targetHandle) : nullptr;
    AIObject* targetObject = target->getObject();
    if (sensed && targetObject) {
        // The seen point is stored in the target's frame; putting it through the current transform
        // keeps it on the same spot of a target that has moved or turned since.
        aimPoint = orn2::transformPoint(sensed->localPoint, targetObject->getTransform());
    } else {
        if (!m_allowUnsensedTarget) return false;
        aimPoint = target->getPosition();
    }
    return solve(muzzle, muzzleOffset, shooterVelocity, scaleOffset, offsetScale, aimPoint, motionOf(target, bot),
                 correction, outDir, precision, drag, speed, gravityModifier, lob);
}

bool BAPAAimAtObject::getTargetVector(const Vec3& from, Vec3& out) const {
    Information* target = bapaaimat::resolve(m_targetHandle);
    if (!target) return false;
    out = orn2::sub(target->getPosition(), from);
    return true;
}

BAPAAimAtPoint::BAPAAimAtPoint(Bot* bot, BAPVariable<Vec3>* pointVariable, const Vec3& aimOffset,
                               BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId,
                               BAPVariable<bool>* validVariable, BAPVariable<Vec3>* directionVariable)
    : BAPAAimAt(bot, aimOffset, endCondition, maskLow, maskHigh, behaviourId, validVariable, directionVariable),
      m_pointVariable(pointVariable) {}

bool BAPAAimAtPoint::computeAimDirection(const Mat4& muzzle, const Vec3& muzzleOffset, const Vec3& shooterVelocity,
                                         bool scaleOffset, const Vec3& offsetScale, Vec3& outDir, float precision,
                                         float drag, float speed, float gravityModifier, bool lob, Bot* bot) {
    const Vec3 correction = updateAimCorrection(bot);
    // The variable is read anew on each call, so it may change between solves; without one the
    // world origin is aimed at. Its motion gets no lead, as the target velocity passed on is zero.
    const Vec3 point = m_pointVariable ? m_pointVariable->value : Vec3();
    return solve(muzzle, muzzleOffset, shooterVelocity, scaleOffset, offsetScale, point, Vec3(), correction, outDir,
                 precision, drag, speed, gravityModifier, lob);
}

bool BAPAAimAtPoint::getTargetVector(const Vec3& from, Vec3& out) const {
    out = orn2::sub(m_pointVariable ? m_pointVariable->value : Vec3(), from);
    return true;
}

// ---- the aircraft family ----

BAPAAimAt3d::BAPAAimAt3d(const Vec3& aimOffset, BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                         int32_t behaviourId, float minimumAltitude, float secondFlightValue)
    : BAPAction(maskLow, maskHigh, behaviourId),
      m_endCondition(endCondition),
      m_aimOffset(aimOffset),
      m_minimumAltitude(minimumAltitude),
      m_secondFlightValue(secondFlightValue) {
    bapaaimat::adopt(m_endCondition, this);
}

BAPAAimAt3d::~BAPAAimAt3d() { delete m_endCondition; }

bool BAPAAimAt3d::execute(Bot*, bool* ok, bool* finished) {
    writeBreadcrumb("AIBotActionPlan/BAPAAimAt3d", 41);
    *ok = false;
    *finished = true;
    return false;
}

bool BAPAAimAt3d::findClosestApproach(Vec3& outPosition, float& outTime) const {
    // Works from the stored muzzle and sample, so `outTime` counts from that sample, not from now.
    // On false both outputs stay untouched.
    if (!m_aimer.findClosestApproach(m_solution.muzzle.row(2), outPosition, outTime)) return false;
    outPosition = orn2::add(outPosition, m_solution.muzzle.row(3));
    return true;
}

void BAPAAimAt3d::predictTargetPosition(float dt, Vec3& out) const {
    // The aimer wants an absolute time, hence now() + dt. Its sample is relative to the
    // projectile's start at the solve, so that stored start, not the weapon's present place, is
    // added back.
    m_aimer.predictRelativePosition(bapaaimat::now() + dt, out);
    out = orn2::add(out, m_solution.muzzle.row(3));
}

bool BAPAAimAt3d::solve(const Mat4& muzzle, const Vec3& muzzleOffset, const Vec3& shooterVelocity,
                        const Vec3& aimPoint, const Vec3& targetVelocity, Vec3& outDir, float precision, float drag,
                        float speed, float gravityModifier, bool lob) {
    m_solution.solve(m_aimer, muzzle, muzzleOffset, orn2::add(aimPoint, m_aimOffset),
                     orn2::sub(targetVelocity, shooterVelocity), precision, drag, speed, gravityModifier, lob);
    outDir = m_solution.direction;
    return m_solution.valid;
}

BAPAAimAtObject3d::BAPAAimAtObject3d(Bot* bot, uint32_t targetHandle, const Vec3& aimOffset,
                                     BAPCondition* endCondition, uint32_t maskLow, uint32_t maskHigh,
                                     int32_t behaviourId, float minimumAltitude, float secondFlightValue)
    : BAPAAimAt3d(aimOffset, endCondition, maskLow, maskHigh, behaviourId, minimumAltitude, secondFlightValue),
      m_bot(bot),
      m_targetHandle(targetHandle) {}

bool BAPAAimAtObject3d::getTargetVector(const Vec3& from, Vec3& out) const {
    Information* target = bapaaimat::resolve(m_targetHandle);
    if (!target) return false;
    out = orn2::sub(target->getPosition(), from);
    return true;
}

bool BAPAAimAtObject3d::computeAimDirection(const Mat4& muzzle, const Vec3& muzzleOffset,
                                            const Vec3& shooterVelocity, Vec3& outDir, float precision, float drag,
                                            float speed, float gravityModifier, bool lob) {
    Information* target = bapaaimat::resolve(m_targetHandle);
    if (!target) return false;
    const MemoryEntry* sensed = m_bot ? m_bot->getMemoryEntry(m_targetHandle) : nullptr;
    AIObject* targetObject = target->getObject();
    const Vec3 aimPoint = sensed && targetObject
                              ? orn2::transformPoint(sensed->localPoint, targetObject->getTransform())
                              : target->getPosition();
    // Shares the ground family's motionOf, so a part of a moving object is led by its primary's
    // velocity here too.
    return solve(muzzle, muzzleOffset, shooterVelocity, aimPoint, BAPAAimAt::motionOf(target, m_bot), outDir,
                 precision, drag, speed, gravityModifier, lob);
}

// The base gets a zero offset because m_point already contains it; passing it on would make solve
// add it twice. Point (10, 0, 0) with offset (0, 2, 0) is stored as (10, 2, 0).
BAPAAimAtPoint3d::BAPAAimAtPoint3d(const Vec3& point, const Vec3& aimOffset, BAPCondition* endCondition,
                                   uint32_t maskLow, uint32_t maskHigh, int32_t behaviourId, float minimumAltitude,
                                   float secondFlightValue)
    : BAPAAimAt3d(Vec3(), endCondition, maskLow, maskHigh, behaviourId, minimumAltitude, secondFlightValue),
      m_point(orn2::add(point, aimOffset)) {}

bool BAPAAimAtPoint3d::getTargetVector(const Vec3& from, Vec3& out) const {
    out = orn2::sub(m_point, from);
    return true;
}

bool BAPAAimAtPoint3d::computeAimDirection(const Mat4& muzzle, const Vec3& muzzleOffset, const Vec3& shooterVelocity,
                                           Vec3& outDir, float precision, float drag, float speed,
                                           float gravityModifier, bool lob) {
    // The zero target velocity leaves just the shooter's own motion: when it flies at (0, 0, 50),
    // the aimer sees the point move at (0, 0, -50).
    return solve(muzzle, muzzleOffset, shooterVelocity, m_point, Vec3(), outDir, precision, drag, speed,
                 gravityModifier, lob);
}

}  // namespace kesk::vd::ai
