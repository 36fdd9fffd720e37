/*
 * Answers a plan's questions about the world from handles, turning each into a live object at the
 * moment of the call. Most helpers build on resolve() and give null, zero or false when a link in
 * the chain is absent, so callers can pass results on without testing every step. solveAimAt()
 * joins them: it loads the aimer with the weapon's ballistics, feeds it relative position and
 * motion, and then asks for a direction.
 */
#include "AI/AIBotActionPlan/PlanWorld.h"

#include "AI/AIBotActionPlan/Aimer.h"
#include "AI/AIHandleTable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/Bot.h"
#include "AI/IAITimer.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/VDEnvironment.h"
#include "AI/Weapon.h"
#include "AI/WeaponTemplate.h"

namespace kesk::vd::ai::planworld {

using orn2::Vec3;

float now() { return aiTimer ? aiTimer->getTime() : 0.0f; }

Information* resolve(uint32_t handle) { return resolveInformation(handle); }

// Climbs to the primary object first, so a handle to one seat or part answers for the whole
// vehicle.
bool isVehicleTaken(uint32_t handle) {
    Information* target = resolve(handle);
    AIObject* object = target ? target->getObject() : nullptr;
    AIObject* primary = object ? object->getPrimary() : nullptr;
    if (!primary) return false;
    if (AIObjectUnit* unit = primary->getUnit(); unit && unit->isVehicleTaken()) return true;
    // The cursor of the part walk: getFirstPart() and getNextPart() share it, so it must not be
    // changed in between.
    int32_t walk = 0;
    for (AIObject* part = primary->getFirstPart(walk); part; part = primary->getNextPart(walk))
        if (AIObjectUnit* unit = part->getUnit(); unit && unit->isVehicleTaken()) return true;
    return false;
}

Information* ownInformation(Bot* bot) { return bot ? resolve(bot->getAIHandle()) : nullptr; }

Weapon* currentWeapon(Information* information) {
    IPIArmament* armament = information ? information->getArmament() : nullptr;
    return armament ? armament->getWeapon(armament->getCurrentWeaponIndex()) : nullptr;
}

MemoryEntry* sensed(Bot* bot, uint32_t handle) { return bot ? bot->getMemoryEntry(handle) : nullptr; }

Vec3 primaryVelocity(Information* information, Bot* bot) {
    AIObject* object = information ? information->getObject() : nullptr;
    AIObject* primary = object ? object->getPrimary() : nullptr;
    if (!primary || !bot) return Vec3();
    // Information is kept per side, so the handle is picked by the bot's side; the velocity is
    // what that side's information holds.
    Information* above = resolve(primary->getInformationHandle(static_cast<int32_t>(bot->getSide())));
    IPIMobile* mobile = above ? above->getMobile() : nullptr;
    return mobile ? mobile->getVelocity() : Vec3();
}

float gravity() { return vdEnvironment ? vdEnvironment->getGravity() : 0.0f; }

// The drag, speed and gravity fields are set before update() and computeAim() run on the aimer.
bool solveAimAt(Aimer& aimer, Bot* bot, Information& shooter, Weapon& weapon, Information& target,
                uint32_t targetHandle, Vec3& dir) {
    const WeaponTemplate& weaponTemplate = weapon.getTemplate();
    aimer.drag = weaponTemplate.m_drag;
    aimer.projectileSpeed = weapon.getProjectileSpeed();
    aimer.gravity = gravity() * weapon.getGravityModifier();
    const MemoryEntry* record = sensed(bot, targetHandle);
    // The sensed point is kept in the target's own space, so applying the present transform moves
    // and turns it with the target.
    const Vec3 aimPoint = record && !record->lost ? orn2::transformPoint(record->localPoint, target.getTransform())
                                                  : target.getPosition();
    const orn2::Mat4* muzzle = weapon.getMuzzleTransform();
    // Row 3 of the muzzle matrix is its translation; without a muzzle the shooter's position
    // serves as the start.
    const Vec3 start = muzzle ? muzzle->row(3) : shooter.getPosition();
    // Target minus shooter: at 10 and 4 along the same axis, the aimer sees the target move at 6.
    const Vec3 relativeVelocity = orn2::sub(primaryVelocity(&target, bot), primaryVelocity(&shooter, bot));
    const float time = now();
    aimer.update(orn2::sub(aimPoint, start), relativeVelocity, time);
    Vec3 point;
    return aimer.computeAim(time + 0.1f, 0.5f, weaponTemplate.m_indirect, dir, point, nullptr);
}

}  // namespace kesk::vd::ai::planworld
