/*
 * Answers yes-or-no questions about a target object for a bot's plan. The usual path turns the
 * stored handle into the side's information at each call, fetches the bot's own information or a
 * plug-in where needed, and ends in one comparison or query. The null checks come first and their
 * order decides the answer when several things are missing. Most conditions keep nothing between
 * calls, but the moved test keeps its mark, the frustum test its projection and the aiming test
 * its aimer, so how often those are evaluated matters.
 */
#include "AI/AIBotActionPlan/BAPConObject.h"

#include "AI/AIBotActionPlan/BAPMoveSupport.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIBotActionPlan/PlanWorld.h"
#include "AI/AIGeometry.h"
#include "AI/AILandingZone.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "AI/Bot.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "Engine/Core/Vec2.h"

namespace kesk::vd::ai {

using orn2::Vec2;
using orn2::Vec3;

namespace bapconobject {
namespace {

// Takes the place of the squared minimum when none is given. A squared distance is never negative,
// so the lower comparison then holds for any real distance.
constexpr float c_noMinimum = -1e20f;
// The kind bit of an information whose view is the narrow one.
constexpr uint32_t c_narrowViewKind = 23;
// Both angles are in radians: 90 degrees here and 120 degrees for the wide view.
constexpr float c_narrowFov = 1.5707964f;
constexpr float c_wideFov = 2.0943952f;

// Starts from the reported position and lets the mobile plug-in overwrite it on request; a target
// without that plug-in keeps the reported one.
Vec3 targetPoint(const Information& target, bool useEstimate) {
    Vec3 point = target.getPosition();
    if (useEstimate)
        if (IPIMobile* mobile = target.getMobile()) mobile->getCurrentPosition(point);
    return point;
}

// Whether the squared distance lies within the bounds; a NaN does not.
bool within(float squared, float minSquared, float maxSquared) {
    // Both comparisons are written so that NaN fails them. Turning this into a negated "outside"
    // test would let NaN pass.
    return minSquared <= squared && squared <= maxSquared;
}

// The ground form drops the height difference: from (0, 0, 0) to (3, 10, 4) it gives 25, the full
// form 125. The result must be compared with squared limits.
float squaredBetween(const Vec3& a, const Vec3& b, bool groundPlane) {
    return groundPlane ? distanceSquaredXZ(a, b) : orn2::distanceSquared(a, b);
}


}  // namespace
}  // namespace bapconobject

bool BAPConObjectBehind::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectBehind", 66);
    Information* target = planworld::resolve(m_handle);
    // This comes before the bot's own lookup, so a target that is gone answers true even when the
    // bot has no information.
    if (!target) return true;
    Information* own = planworld::ownInformation(bot);
    if (!own) return false;
    const Vec3 t = bapconobject::targetPoint(*target, m_useEstimate);
    const Vec3 o = own->getPosition();
    const Vec3 forward = target->getForward();
    Vec2 f(forward.x, forward.z);
    // Points from the target to the bot, with world z held in the vector's y. Reversing the
    // subtraction would turn the test into one for the front sector.
    Vec2 d(o.x - t.x, o.z - t.z);
    f.normalize();
    d.normalize();
    // Both vectors are normalized, so the dot product is the cosine. For a target facing +z and a
    // bot straight behind it the value is -1, which passes a limit of -0.5; a bot exactly beside
    // it gives 0 and fails.
    return d.x * f.x + d.y * f.y <= m_maxCosine;
}

BAPConObjectDistance::BAPConObjectDistance(uint32_t handle, float maxDistance, bool useEstimate, bool groundPlane)
    : BAPConObject(handle),
      m_minDistanceSquared(bapconobject::c_noMinimum),
      m_maxDistanceSquared(maxDistance * maxDistance),
      m_useEstimate(useEstimate),
      m_groundPlane(groundPlane) {}

// Squaring once here spares a square root at each evaluation: limits of 10 and 50 become 100 and
// 2500, and a distance of 30 is tested as 900. The sign is lost, so a minimum of -5 acts as 5; the
// constructor without a minimum is the way to leave it open.
BAPConObjectDistance::BAPConObjectDistance(uint32_t handle, float minDistance, float maxDistance, bool useEstimate,
                                           bool groundPlane)
    : BAPConObject(handle),
      m_minDistanceSquared(minDistance * minDistance),
      m_maxDistanceSquared(maxDistance * maxDistance),
      m_useEstimate(useEstimate),
      m_groundPlane(groundPlane) {}

bool BAPConObjectDistance::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectDistance", 83);
    Information* target = planworld::resolve(m_handle);
    if (!target) return true;
    Information* own = planworld::ownInformation(bot);
    if (!own) return false;
    const float s = bapconobject::squaredBetween(bapconobject::targetPoint(*target, m_useEstimate),
                                                 own->getPosition(), m_groundPlane);
    return bapconobject::within(s, m_minDistanceSquared, m_maxDistanceSquared);
}

BAPConObjectDistanceToPoint::BAPConObjectDistanceToPoint(const Vec3& point, uint32_t handle, float maxDistance,
                                                         bool useEstimate, bool groundPlane)
    : BAPConObject(handle),
      m_minDistanceSquared(bapconobject::c_noMinimum),
      m_maxDistanceSquared(maxDistance * maxDistance),
      m_useEstimate(useEstimate),
      m_groundPlane(groundPlane),
      m_point(point) {}

BAPConObjectDistanceToPoint::BAPConObjectDistanceToPoint(const Vec3& point, uint32_t handle, float minDistance,
                                                         float maxDistance, bool useEstimate, bool groundPlane)
    : BAPConObject(handle),
      m_minDistanceSquared(minDistance * minDistance),
      m_maxDistanceSquared(maxDistance * maxDistance),
      m_useEstimate(useEstimate),
      m_groundPlane(groundPlane),
      m_point(point) {}

// Measures from the stored point, so the bot plays no part and may be null.
bool BAPConObjectDistanceToPoint::evaluate(Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectDistanceToPoint", 88);
    Information* target = planworld::resolve(m_handle);
    if (!target) return true;
    const float s =
        bapconobject::squaredBetween(bapconobject::targetPoint(*target, m_useEstimate), m_point, m_groundPlane);
    return bapconobject::within(s, m_minDistanceSquared, m_maxDistanceSquared);
}

bool BAPConObjectEnemyOccupied::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectEnemyOccupied", 51);
    // Occupancy is asked by handle first; the information is then needed just for the side. The
    // side is read at each call, so a target that changes sides changes the answer.
    if (!bot || !planworld::isVehicleTaken(m_handle)) return false;
    Information* target = planworld::resolve(m_handle);
    return target && target->getSide() != static_cast<int32_t>(bot->getSide());
}

bool BAPConObjectExists::evaluate(Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectExists", 49);
    return planworld::resolve(m_handle) != nullptr;
}

bool BAPConObjectHealth::evaluate(Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectHealth", 53);
    Information* target = planworld::resolve(m_handle);
    IPIPhysical* physical = target ? target->getPhysical() : nullptr;
    // The limit is inclusive: a health equal to the threshold counts.
    return physical && physical->getHealth() <= m_threshold;
}

bool BAPConObjectInFront::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectInFront", 28);
    Information* target = planworld::resolve(m_handle);
    // The bot's information is fetched only for a live target, so the single check below covers
    // both pointers.
    Information* own = target ? planworld::ownInformation(bot) : nullptr;
    if (!own) return false;
    const Vec3 f = own->getForward();
    const Vec3 plane = orn2::add(own->getPosition(), orn2::scale(f, m_distance));
    // The dot product is the signed distance past the plane when the forward has unit length. For
    // a bot at the origin facing +z with a distance of 10, a target at z = 12 gives 2 and passes,
    // while one at z = 10 gives 0 and fails. Height counts too, since all three axes enter.
    return orn2::dot(f, orn2::sub(target->getPosition(), plane)) > 0.0f;
}

bool BAPConObjectInLandingZone::evaluate(Bot* bot) {
    Information* target = planworld::resolve(m_handle);
    // The zone is read from the bot at each call, so the test follows a change of order.
    const AILandingZone* zone = target && bot ? bot->getLandingZone() : nullptr;
    return zone && zone->containsPosition(target->getPosition());
}

bool BAPConObjectInsideFrustum::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectInsideFrustum", 37);
    if (!bot) return false;
    Information* target = planworld::resolve(m_handle);
    Information* own = target ? planworld::ownInformation(bot) : nullptr;
    AIPlayerRef* player = bot->getPlayerRef();
    AIObject* targetObject = target ? target->getObject() : nullptr;
    // These checks must stay ahead of the projection setup, which reads both the player and the
    // bot's information. A call that stops here leaves the projection pending for a later one.
    if (!own || m_disabled != 0 || !player || !targetObject) return false;
    if (m_frustumPending) {
        m_frustumPending = false;
        const bool narrow = (own->getTypes() >> bapconobject::c_narrowViewKind) & 1u;
        m_frustum.setPerspective(narrow ? bapconobject::c_narrowFov : bapconobject::c_wideFov, 1.0f, 0.01f,
                                 player->getViewDistance());
    }
    // Unlike the projection, the transform is refreshed at each call, since the view moves with
    // the player.
    m_frustum.setTransform(player->getViewMatrix());
    return orn2::Frustum::intersectsSphere(m_frustum, target->getPosition(), targetObject->getRadius());
}

bool BAPConObjectLineOfFire::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectLineOfFire", 67);
    // The target must still resolve, so a sensing record left for a vanished object is not enough
    // here, as it would be for the visible test.
    if (!planworld::resolve(m_handle) || !planworld::ownInformation(bot)) return false;
    const MemoryEntry* record = planworld::sensed(bot, m_handle);
    return record && !record->lost;
}

bool BAPConObjectMoved::evaluate(Bot*) {
    Information* target = planworld::resolve(m_handle);
    if (!target) return false;
    const Vec3 p = target->getPosition();
    // The mark stays put on failure, so slow drift adds up. With a distance of 5, a first move of
    // 3 gives 9 against 25 and fails; 3 more the same way gives 36 and holds. The negated form
    // also makes NaN fail without storing it.
    if (!(orn2::distanceSquared(p, m_lastPosition) > m_distanceSquared)) return false;
    // A true answer uses up the movement: asking again at once gives false unless the distance is
    // negligible, so two callers sharing one condition would take answers from each other.
    m_lastPosition = p;
    return true;
}

bool BAPConObjectOccupied::evaluate(Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectOccupied", 51);
    Information* target = planworld::resolve(m_handle);
    // The Unit plug-in is checked on the information here and again on the object below, because
    // either may be missing.
    if (!target || !target->getUnit()) return false;
    AIObject* object = target->getObject();
    AIObjectUnit* unit = object ? object->getUnit() : nullptr;
    return unit && unit->isVehicleTaken();
}

bool BAPConObjectSpeed::evaluate(Bot*) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectSpeed", 55);
    Information* target = planworld::resolve(m_handle);
    if (!target) return false;
    IPIMobile* mobile = target->getMobile();
    // No mobile plug-in counts as standing still and holds, whereas a target that is gone has
    // already failed above.
    return !mobile || mobile->getSpeed() < m_threshold;
}

bool BAPConObjectTouchingLand::evaluate(Bot*) {
    Information* target = planworld::resolve(m_handle);
    IPIPhysical* physical = target ? target->getPhysical() : nullptr;
    // The query needs somewhere to write the contact point; the value is not used.
    Vec3 contact;
    return physical && physical->isTouchingLand(contact);
}

bool BAPConObjectValidAiming::findDirection(Bot* bot, Vec3& direction) {
    // Both variables are needed for the published route; with just one, the condition solves for
    // itself. The direction is written even when the published flag is false, so the caller must
    // go by the return value.
    if (m_validVariable && m_directionVariable) {
        direction = m_directionVariable->value;
        return m_validVariable->value;
    }
    Information* own = planworld::ownInformation(bot);
    // The bot's own information needs ControlInfo for the solve even when another shooter's limits
    // are tested afterwards.
    if (!own || !own->getPlugIn(InformationPlugInType::ControlInfo)) return false;
    Weapon* weapon = planworld::currentWeapon(own);
    Information* target = planworld::resolve(m_handle);
    if (!weapon || !target) return false;
    // The aimer member is passed in rather than a local one so that its history carries over
    // between evaluations.
    return planworld::solveAimAt(m_aimer, bot, *own, *weapon, *target, m_handle, direction);
}

bool BAPConObjectValidAiming::evaluate(Bot* bot) {
    Vec3 direction;
    if (!findDirection(bot, direction)) return false;
    // The direction comes from the bot's weapon or the variables; the shooter chosen here decides
    // only whose limits it is held against.
    Information* shooter = m_shooterHandle == c_ownShooter ? planworld::ownInformation(bot)
                                                           : planworld::resolve(m_shooterHandle);
    if (!shooter || !shooter->getPlugIn(InformationPlugInType::ControlInfo)) return false;
    AIObject* object = shooter->getObject();
    auto* control =
        object ? static_cast<AIObjectControlInfo*>(object->getPlugIn(AIObjectPlugInType::ControlInfo)) : nullptr;
    // The virtual call is the one step in which the pitch and yaw forms differ, so changes to the
    // lookups above reach all three.
    return control && withinLimits(*control, direction);
}

bool BAPConObjectValidAiming::withinLimits(const AIObjectControlInfo& control, const Vec3& direction) const {
    return control.isValidAiming(direction);
}

bool BAPConObjectValidPitchAiming::withinLimits(const AIObjectControlInfo& control, const Vec3& direction) const {
    return control.isValidPitchAiming(direction);
}

bool BAPConObjectValidYawAiming::withinLimits(const AIObjectControlInfo& control, const Vec3& direction) const {
    return control.isValidYawAiming(direction);
}

// The search type is fixed at construction. A handle that starts to resolve later does not update
// it.
BAPConObjectValidPosition::BAPConObjectValidPosition(uint32_t handle)
    : BAPConObject(handle), m_searchType(bapmove::searchTypeOf(planworld::resolve(handle))) {}

bool BAPConObjectValidPosition::evaluate(Bot*) {
    Information* target = planworld::resolve(m_handle);
    if (!target) return true;
    // The position is taken afresh and projected to the ground, so the answer follows a moving
    // target although the search type stays.
    return bapmove::isPassable(m_searchType, bapmove::ground(target->getPosition()));
}

bool BAPConObjectVisible::evaluate(Bot* bot) {
    writeBreadcrumb("AIBotActionPlan/BAPConObjectVisible", 54);
    return planworld::sensed(bot, m_handle) != nullptr;
}

}  // namespace kesk::vd::ai
