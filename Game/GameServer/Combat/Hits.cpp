// Hits, collisions and explosions: what a projectile, a crash, a fall or a blast does to the armour it meets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Geom/IVectorCollider.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IAICollisionHandler.h"
#include "Engine/World/IArmor.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IProjectile.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/Vehicles/SupplyDepot.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"
#include "Game/GameServer/ExplosionPredicator.h"
#include "Game/GameServer/Combat/Combat.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace hits {
namespace {

// In handleTerrainCollision this material selects the gentler angle curve, the armour's
// getDamageFromWater check and a damage call without the minimum threshold.
constexpr int32_t c_waterMaterial = 1;
// Soldiers walk off this much speed against the ground or an object unharmed.
constexpr float c_soldierHarmlessSpeed = 8.0f;
// Damage this small is not worth a hit.
constexpr float c_smallestDirectHit = 0.01f;
// The comparison is strict, so a collision worth exactly 1 does nothing. Water damage in
// handleTerrainCollision does not go through this threshold.
constexpr float c_smallestCollisionDamage = 1.0f;
// A driver who jumped out is blamed for his empty vehicle this long.
constexpr double c_previousDriverBlame = 2.0;
// Turns a squareness of 0 to 1 into an angle of 0 to a quarter turn for the sine in angleFactor.
constexpr float c_halfPi = 1.5707964f;
// The blast starts this far off the surface a projectile hit.
constexpr float c_blastLift = 0.1f;
// Closer than this the offset from the blast centre is too short to give a direction, so the push
// takes the terrain normal instead.
constexpr float c_centreDistance = 0.001f;
// Applied to a soldier's push when its physics node reports a state value other than zero: a
// strength of 50 becomes 5.
constexpr float c_soldierPushCut = 0.1f;

// A vector that is not a number counts as none.
Vec3 finiteOrZero(const Vec3& v) { return isFinite(v) ? v : Vec3(); }

Vec3 normalised(Vec3 v) {
    v.normalize();
    return v;
}

// What every hit and collision works from: the direction of travel, the surface normal, how square-on the
// impact was (1 head-on) and the speed.
struct Impact {
    Vec3 direction;
    Vec3 normal;
    float squareness;
    float speed;
};

// A velocity of (0, -10, 0) against a normal of (0, 1, 0) gives direction (0, -1, 0), squareness 1
// and speed 10. A velocity that is not finite becomes zero, so its speed is 0 and collision damage
// built on that speed vanishes.
Impact impactOf(const Vec3& velocity, const Vec3& normal) {
    const Vec3 v = finiteOrZero(velocity);
    Impact impact;
    impact.direction = normalised(v);
    impact.normal = normalised(finiteOrZero(normal));
    // The absolute value makes the result the same whichever side of the surface the normal points
    // to.
    impact.squareness = std::fabs(dot(impact.direction, impact.normal));
    impact.speed = length(v);
    return impact;
}

// The impact effect the materials give for the pair at that intensity, where the hit was.
void impactEffect(Game& game, int32_t attacker, int32_t defender, float intensity, const Vec3& point,
                  const Impact& impact) {
    if (!world::materialManager) return;
    if (world::IObjectTemplate* effect = world::materialManager->getEffectTemplate(
            static_cast<uint32_t>(attacker), static_cast<uint32_t>(defender), intensity))
        game.createHitEffect(point, effect, impact.normal, impact.squareness, impact.speed);
}

// How much of a hit at that squareness the armour feels.
float angleFactor(world::IArmor& armor, float squareness) {
    // A grazing hit still deals the share angleMod and a head-on one deals everything. With an
    // angleMod of 0.2 and a squareness of 0.5 the sine is about 0.71, so the factor is 0.2 + 0.8 *
    // 0.71, about 0.77.
    const float angleMod = armor.getAngleMod();
    return angleMod + (1.0f - angleMod) * std::sin(std::clamp(squareness * c_halfPi, -1000.0f, 1000.0f));
}

// A material of -1 wraps to the largest unsigned value, so the material manager has to cope with
// ids far outside its table.
uint32_t materialId(int32_t material) { return static_cast<uint32_t>(material); }

// The pair is ordered, with the material that does the harm first. Without a material manager the
// result is 0, which cancels every damage product it enters.
float damageMod(int32_t attacker, int32_t defender) {
    return world::materialManager ? world::materialManager->getDamageMod(materialId(attacker), materialId(defender))
                                  : 0.0f;
}

float materialDamage(int32_t material) {
    return world::materialManager ? world::materialManager->getMaterialDamage(materialId(material)) : 0.0f;
}

// The object's own material; -1 for an object that has none.
int32_t materialOf(world::IObject* object) {
    // The cast of a null pointer gives null, so a null object also ends up as -1.
    auto* simple = dynamic_cast<world::SimpleObject*>(object);
    return simple ? simple->m_material : -1;
}

world::IPhysicsNode* physicsNodeOf(world::IObject* object) {
    return object ? static_cast<world::IPhysicsNode*>(
                        object->getComponent(world::IID_IPhysicsNode, world::IID_IPhysicsNode))
                  : nullptr;
}

// The share of a soldier's collision damage its fall adds: the squareness share grows to the whole above a
// fall of 2 and with speeds past 10, and the fall height times the soldier's collision-damage factor
// multiplies it (squared by the caller).
struct FallFactor {
    float share;
    // Never below 1, so squaring it can only raise the damage.
    float height;
};

// The fall is measured from the highest point since the last contact, less 1. From a height of 14
// down to 10 the fall is 3: the share becomes 1, and with a damage factor of 1 the height is 3,
// which the caller squares to 9 times the damage. A fall of 1.5 with a share of 0.5 gives 0.5 +
// 0.5 * 0.5 = 0.75.
FallFactor soldierFallFactor(world::IObject* soldier, world::IArmor& armor, float share, float speed) {
    const float fall = (armor.getHighestPointSinceContact() - soldier->getPosition().y) - 1.0f;
    if (fall >= 2.0f)
        share = 1.0f;
    else if (fall >= 1.0f)
        share += (fall - 1.0f) * (1.0f - share);
    world::IGameSoldier* asSoldier = world::gameSoldierOf(soldier);
    const float factor = asSoldier ? asSoldier->getCollisionDamageFactor() : 1.0f;
    // The outer maximum keeps a collision-damage factor below 1 from pushing the result under that
    // of a hit without a fall.
    const float height = std::max(1.0f, std::max(fall, 1.0f) * factor);
    // This works on the share the fall has already raised. At a speed of 20 half of what is
    // missing is added, so 0.5 becomes 0.75; past 30 the angle of the impact no longer matters.
    if (speed > 30.0f)
        share = 1.0f;
    else if (speed > 10.0f)
        share += ((speed - 10.0f) / 20.0f) * (1.0f - share);
    return {share, height};
}

// The projectile values the rules read, neutral for an object that is none.
struct ProjectileView {
    // An id of -1 stands for nobody, the same value the terrain collisions pass to damageObject.
    int32_t attackerId = -1;
    int32_t attackerTeam = -1;
    int32_t weaponId = -1;
    Vec3 launch;
    bool countsForTeamKill = true;
};

// The values are copied out once, so the rules can read them without testing for a null projectile
// each time.
ProjectileView viewOf(const world::IProjectile* projectile) {
    ProjectileView view;
    if (!projectile) return view;
    view.attackerId = projectile->getAttackerId();
    view.attackerTeam = projectile->getAttackerTeam();
    view.weaponId = projectile->getWeaponId();
    view.launch = projectile->getLaunchPosition();
    view.countsForTeamKill = projectile->countsForTeamKill();
    return view;
}

// Sample points of a soldier's body, offsets from its position.
constexpr Vec3 c_lyingPoints[] = {{0.0f, -0.7f, 0.0f}, {-0.5f, -0.7f, 0.0f}, {0.5f, -0.7f, 0.0f}};
// Three columns, one in the middle and one 0.2 to each side, at three heights. explosionExposure
// uses them for crouching and standing alike and only changes the divisor.
constexpr Vec3 c_uprightPoints[] = {{0.0f, -0.1f, 0.0f},  {0.0f, -0.3f, 0.0f},  {0.0f, -0.7f, 0.0f},
                                    {-0.2f, -0.1f, 0.0f}, {-0.2f, -0.3f, 0.0f}, {-0.2f, -0.7f, 0.0f},
                                    {0.2f, -0.1f, 0.0f},  {0.2f, -0.3f, 0.0f},  {0.2f, -0.7f, 0.0f}};
// Only crouching and lying are told apart; explosionExposure treats any other stance value as
// standing.
constexpr int32_t c_stanceCrouching = 1;
constexpr int32_t c_stanceLying = 2;
// A standing soldier is at most half exposed.
constexpr float c_standingDivisor = 18.0f;

}  // namespace
}  // namespace hits

// There are three outcomes. With no object the effect plays at full intensity and the blast spares
// nobody; with no armour or destroyed armour the effect follows the angle and only the blast can
// hurt; with live armour the direct damage comes first and the blast then leaves that armour out.
void Combat::handleProjectileCollision(world::IObject* projectile, world::IObject* other, const Vec3& velocity,
                                       const Vec3& normal, const Vec3& relativeContact, int32_t projectileMaterial,
                                       int32_t hitMaterial) {
    if (!projectile) return;
    // The colliding object may be a part of the projectile, so the shooter, the template and the
    // position are read from the root of its tree.
    world::IObject* root = world::getRootObject(projectile);
    auto* asProjectile = dynamic_cast<world::IProjectile*>(root);
    const hits::ProjectileView shot = hits::viewOf(asProjectile);
    world::ProjectileTemplate* shotTemplate = asProjectile ? asProjectile->getProjectileTemplate() : nullptr;
    const hits::Impact impact = hits::impactOf(velocity, normal);
    // A contact offset that is not finite is dropped, which leaves the projectile's own position
    // as the point of impact.
    const Vec3 point = add(root->getPosition(), hits::finiteOrZero(relativeContact));

    world::IArmor* armor = other ? world::nearestArmor(other) : nullptr;
    const bool liveArmor = armor && !armor->isDestroyed();
    if (m_server.getRules().drawDebug)
        m_debugLines.add(shot.launch, point, liveArmor ? DebugLines::c_green : DebugLines::c_red);

    const auto impactEffect = [&](float intensity) {
        hits::impactEffect(m_server, projectileMaterial, hitMaterial, intensity, point, impact);
    };
    // Only projectiles that explode on contact blast here; the others end their own way.
    const auto explode = [&](world::IArmor* excluded) {
        // A template exists only when asProjectile does, so this test also covers the use of
        // asProjectile further down.
        if (!shotTemplate || shotTemplate->m_damageType != 1 || !shotTemplate->m_hasCollisionEffect) return;
        // This one material gives both the base damage of the blast and the attacking side of the
        // damage modifier for each object it reaches.
        const int32_t blastMaterial = shotTemplate->m_material2;
        handleExplosion(add(point, scale(impact.normal, hits::c_blastLift)),
                        static_cast<float>(shotTemplate->getRadiusInt()), blastMaterial,
                        hits::materialDamage(blastMaterial), shot.attackerId, excluded, shot.attackerTeam,
                        shot.weaponId, asProjectile->getForceOnExplosion(), projectile, shotTemplate->m_YModOnExplosion,
                        shot.countsForTeamKill, false);
    };

    if (!other) {
        impactEffect(1.0f);
        explode(nullptr);
        if (world::aiCollisionHandler)
            world::aiCollisionHandler->onProjectileImpact(shot.attackerId, root->m_id, point);
        // The AI handler gets onProjectileImpact when no object was hit and onProjectileHit
        // otherwise, never both for one call.
        return;
    }
    if (!liveArmor) {
        impactEffect(impact.squareness);
        explode(armor);
    } else {
        // A projectile does not hit its own tree.
        if (world::getRootObject(other) == root) return;
        // With an angle factor of 0.77, a material modifier of 1 and a projectile damage of 50 the
        // hit deals 38.5. An object that is no projectile deals 0, so it plays the effect but
        // causes no direct damage.
        const float damage = hits::angleFactor(*armor, impact.squareness) *
                             hits::damageMod(projectileMaterial, hitMaterial) *
                             (asProjectile ? asProjectile->getDamageAt(projectileMaterial, point) : 0.0f);
        impactEffect(impact.squareness);
        if (damage > hits::c_smallestDirectHit)
            damageObject(armor->getOwner(), damage, shot.attackerId, shot.attackerTeam, shot.weaponId, shot.launch,
                         hitMaterial, true, shot.countsForTeamKill);
        // What was hit directly takes no share of the blast.
        explode(armor);
    }
    if (world::aiCollisionHandler) world::aiCollisionHandler->onProjectileHit(projectile, other, point);
}

// A null other object means the ground or water was hit. The materials keep their roles on both
// paths: hitMaterial belongs to what was struck, ownMaterial to self, the side that takes the
// damage.
void Combat::handleCollision(world::IObject* other, world::IObject* self, const Vec3& velocity, const Vec3& normal,
                             const Vec3& relativeContact, int32_t hitMaterial, int32_t ownMaterial) {
    if (!self) return;
    if (other)
        handleObjectCollision(other, self, velocity, normal, relativeContact, hitMaterial, ownMaterial);
    else
        handleTerrainCollision(self, velocity, normal, relativeContact, hitMaterial, ownMaterial);
}

// The armour is looked up from the part that touched, but the damage goes to the root of its tree.
// Nobody is credited: attacker, team and weapon are all -1.
void Combat::handleTerrainCollision(world::IObject* self, const Vec3& velocity, const Vec3& normal,
                                    const Vec3& relativeContact, int32_t hitMaterial, int32_t ownMaterial) {
    if (!self) return;
    world::IObject* root = world::getRootObject(self);
    const hits::Impact impact = hits::impactOf(velocity, normal);
    float speed = impact.speed;
    const bool soldier = isSoldier(root);
    if (soldier) {
        // Only the excess speed counts from here on: a soldier landing at 12 is hurt as if at 4.
        speed -= hits::c_soldierHarmlessSpeed;
        // A slower soldier leaves before the impact effect as well, so ordinary walking and small
        // hops make none.
        if (speed < 0.0f) return;
    }
    const Vec3 point = add(self->getPosition(), hits::finiteOrZero(relativeContact));
    const bool water = hitMaterial == hits::c_waterMaterial;
    const int32_t surface = water ? hits::c_waterMaterial : hitMaterial;
    const float c = impact.squareness;
    // A slanting impact loses strength faster on the ground than on water: a squareness of 0.5
    // leaves 0.125 on the ground and 0.25 on water.
    const float share = water ? c * c : c * c * c;
    hits::impactEffect(m_server, surface, ownMaterial, c, point, impact);

    world::IArmor* armor = world::nearestArmor(self);
    // This comes after the effect, so objects without armour, or with armour that water does not
    // harm, still show their impact.
    if (!armor || (water && !armor->getDamageFromWater())) return;
    // Damage grows with the square of the speed, so twice the speed hurts four times as much.
    const float base = armor->getSpeedMod() * speed * speed;
    hits::FallFactor fall{share, 1.0f};
    if (soldier) fall = hits::soldierFallFactor(root, *armor, share, speed);
    // A vehicle with a speed factor of 0.1 hitting the ground at 10 has a base of 10. At a
    // squareness of 0.5 the share is 0.125, so with both material values at 1 the damage is 1.25,
    // just enough to count.
    const float damage = fall.share * base * hits::damageMod(surface, ownMaterial) * hits::materialDamage(surface) *
                         fall.height * fall.height;
    // Water hurts at any strength; the ground only past a bump.
    if (water)
        damageObject(root, damage, -1, -1, -1, Vec3(), 1, false, true);
    else if (damage > hits::c_smallestCollisionDamage)
        damageObject(root, damage, -1, -1, -1, point, hitMaterial, false, true);
}

// Only self is hurt here, and other supplies the cause and the blame. Damaging both sides takes a
// second call with the roles exchanged.
void Combat::handleObjectCollision(world::IObject* other, world::IObject* self, const Vec3& velocity,
                                   const Vec3& normal, const Vec3& relativeContact, int32_t hitMaterial,
                                   int32_t ownMaterial) {
    if (!other || !self) return;
    const hits::Impact impact = hits::impactOf(velocity, normal);
    const float c = impact.squareness;
    const Vec3 point = add(self->getPosition(), hits::finiteOrZero(relativeContact));
    const auto impactEffect = [&] { hits::impactEffect(m_server, hitMaterial, ownMaterial, c, point, impact); };
    world::IArmor* armor = world::nearestArmor(self);
    // With nothing left to damage, the collision is reduced to its visible effect.
    if (!armor || armor->isDestroyed()) {
        impactEffect();
        return;
    }
    world::IObject* otherRoot = world::getRootObject(other);
    world::IObject* selfRoot = world::getRootObject(self);
    // Parts of one tree touching each other cause neither damage nor an effect.
    if (otherRoot == selfRoot) return;

    // Who drove the other object: its player, or the one who jumped out of it just before.
    int32_t attacker = -1;
    int32_t attackerTeam = -1;
    if (world::IPlayerControlObject* driven = world::findControlObjectAbove(otherRoot)) {
        // Whoever sits in the vehicle now comes first; the previous driver is looked up only when
        // the seat is empty and he left less than two seconds ago.
        world::IPlayer* driver = driven->getPlayer();
        if (!driver && driven->getLastPlayerId() != -1 &&
            m_server.getGameTime() - driven->getLastExitTime() < hits::c_previousDriverBlame)
            driver = findVDPlayer(driven->getLastPlayerId());
        if (driver) {
            attacker = driver->getId();
            attackerTeam = world::teamOf(driver);
        }
    }
    world::IPhysicsNode* otherNode = hits::physicsNodeOf(other);
    world::IPhysicsNode* selfNode = hits::physicsNodeOf(self);
    // Both speeds are measured along the direction of impact, so sideways motion does not count.
    // An object without a physics node counts as standing still.
    const float otherSpeed = otherNode ? dot(otherNode->getVelocity(), impact.direction) : 0.0f;
    const float selfSpeed = selfNode ? dot(selfNode->getVelocity(), impact.direction) : 0.0f;
    // With a friendly vehicle moving at 5 and the victim at 9, the blame is dropped but the damage
    // stays. At equal speeds the driver keeps the blame, because the comparison is strict.
    if (attacker != -1 && otherNode && selfNode)
        if (world::IPlayerControlObject* hurt = world::findControlObjectAbove(self);
            hurt && hurt->getTeam() == attackerTeam && otherSpeed < selfSpeed) {
            // A friendly driver is only blamed when he was the faster one.
            attacker = -1;
            attackerTeam = -1;
        }

    // For vehicles this is the final angle factor; for soldiers it is only the starting share that
    // soldierFallFactor may raise.
    const float k = hits::angleFactor(*armor, c);
    const float md = hits::materialDamage(hitMaterial);
    const float mod = hits::damageMod(hitMaterial, ownMaterial);
    float damage = 0.0f;
    float speed = impact.speed;
    if (isSoldier(selfRoot)) {
        // This tests the full impact speed, before any allowance is taken off, and it also skips
        // the effect.
        if (speed < hits::c_soldierHarmlessSpeed) return;
        // Only the soldier's own motion gets the harmless allowance. A vehicle at 12 meeting a
        // soldier at 10 along the same direction gives 12 + 2 = 14. If either physics node is
        // absent, the plain impact speed is used.
        if (otherNode && selfNode) speed = otherSpeed + std::max(0.0f, selfSpeed - hits::c_soldierHarmlessSpeed);
        const hits::FallFactor fall = hits::soldierFallFactor(selfRoot, *armor, k, speed);
        damage = fall.share * armor->getSpeedMod() * speed * speed * mod * md * fall.height * fall.height;
    } else {
        // The armour of the other object scales how hard it strikes; an object without armour
        // strikes with a factor of 1.
        world::IArmor* otherArmor = world::nearestArmor(other);
        const float o = otherArmor ? otherArmor->getDamageMod() : 1.0f;
        damage = o * k * armor->getSpeedMod() * speed * speed * mod * md;
    }
    impactEffect();
    if (damage > hits::c_smallestCollisionDamage)
        damageObject(armor->getOwner(), damage, attacker, attackerTeam, -1, Vec3(), ownMaterial, true, true);
}

// The search finds root objects, and the crews of the vehicles among them are then handled one by
// one. Damage goes through queueDeferredDamage rather than damageObject, while pushes are applied
// during the loop.
void Combat::handleExplosion(const Vec3& centre, float radius, int32_t material, float damage, int32_t attackerId,
                             world::IArmor* excludedArmour, int32_t attackerTeam, int32_t weaponId, float push,
                             world::IObject* ignoredObject, float yMod, bool, bool noStatistics) {
    // The falloff divides by the radius.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !isFinite(centre) || !world::objectManager) return;
    const float inverseRadius = 1.0f / radius;
    world::ObjectFlagPredicator roots(world::root);
    std::vector<world::IObject*> blasted;
    world::objectManager->getObjectsInRadius(centre, radius, blasted, &roots);
    // The |= below always makes its call. A short-circuiting || in its place would stop applying
    // the blast after the first enemy.
    bool enemyHit = false;
    for (world::IObject* object : blasted) {
        if (world::nearestArmor(object))
            enemyHit |= applyExplosionToObject(object, centre, inverseRadius, radius, material, damage, attackerId,
                                               excludedArmour, attackerTeam, weaponId, push, ignoredObject, yMod);
        // Crews are hurt inside their vehicles.
        world::IPlayerControlObject* vehicle = world::findControlObjectAbove(world::getRootObject(object));
        if (!vehicle) continue;
        for (world::IPlayerControlObject* position : vehicle->getOccupiedPositions()) {
            world::IObject* crew = position->getPlayerObject();
            // A crew member who is the found object itself was already handled above and would
            // otherwise take the blast twice.
            if (!crew || crew == object || (crew->m_flags & world::disabled) || !world::nearestArmor(crew)) continue;
            enemyHit |= applyExplosionToObject(crew, centre, inverseRadius, radius, material, damage, attackerId,
                                               excludedArmour, attackerTeam, weaponId, push, ignoredObject, yMod);
        }
    }
    // An explosion counts once for its weapon however many enemies it reached, and a weapon id of
    // -1 or 0 is not counted.
    if (enemyHit && !noStatistics && weaponId > 0)
        if (VDPlayer* attacker = findVDPlayer(attackerId))
            attacker->countBulletGivingDamage(static_cast<uint32_t>(weaponId));
}

// The result tells whether an object with a controller of another team was in reach, not whether
// it was damaged: it can be true even when friendly fire rules or materials bring the damage to 0.
bool Combat::applyExplosionToObject(world::IObject* object, const Vec3& centre, float inverseRadius, float radius,
                                    int32_t material, float damage, int32_t attackerId, world::IArmor* excludedArmour,
                                    int32_t attackerTeam, int32_t weaponId, float push, world::IObject* ignoredObject,
                                    float yMod) {
    if (!object) return false;
    const bool soldier = isSoldier(object);
    // A soldier's exposure comes first: one that sees none of the blast is not looked at further.
    const float exposure = soldier ? explosionExposure(centre, radius, object, ignoredObject) : 1.0f;
    if (exposure == 0.0f) return false;
    world::IArmor* armor = world::nearestArmor(object);
    // The null test comes first, so a null excludedArmour excludes nobody.
    if (!armor || armor == excludedArmour) return false;
    const Vec3 position = object->getPosition();
    const Vec3 offset = sub(position, centre);
    // The height difference is weighted, which flattens the blast when yMod is above 1. With yMod
    // 2 an offset of (3, 2, 0) becomes (3, 4, 0), a distance of 5, so an object found by the plain
    // radius search can still be out of reach here.
    const Vec3 scaled(offset.x, yMod * offset.y, offset.z);
    const float dist = length(scaled);
    // Written so that a distance that is no number is also out of reach.
    if (!(dist < radius)) return false;

    const float falloff = std::clamp((radius - dist) * inverseRadius, 0.0f, 1.0f);
    // At half the radius the falloff is 0.5, so a blast of 100 with a material modifier of 1
    // against a soldier exposed by 0.5 gives 25.
    const float raw = falloff * damage * hits::damageMod(material, hits::materialOf(object)) * exposure;
    const float dealt = applyFriendlyFire(object, raw, attackerTeam, true);
    if (dealt > 0.0f) {
        // An object attached to a parent takes its damage but no push of its own.
        world::IPhysicsNode* node = object->m_parent ? nullptr : hits::physicsNodeOf(object);
        if (node) {
            // Distance does not weaken this force; only the size of the blast does, so the same
            // push spread over twice the radius is half as strong.
            float strength = armor->getExplosionForceMod() * push * inverseRadius * exposure;
            if (soldier) {
                if (node->getStateValue() != 0.0f) strength *= hits::c_soldierPushCut;
                // The push shrinks with the friendly fire reduction: 20 dealt out of 40 halves it.
                strength *= dealt / raw;
            }
            // The limit is applied after the soldier's reductions, so they cannot be cancelled out
            // by a large push.
            strength = std::min(strength, armor->getExplosionForceMax());
            Vec3 direction;
            if (dist < hits::c_centreDistance) {
                direction = Vec3(0.0f, 1.0f, 0.0f);
                // Replaces the straight up direction with the slope of the ground below the
                // centre; without terrain the upward direction stands.
                if (geom::terrain) geom::terrain->getHeightAndNormal(centre.x, centre.z, direction);
            } else {
                const Mat4& transform = object->getTransform();
                // The offset is measured along the object's own axes, so a tilted or turned
                // vehicle is pushed along its own sides.
                const float up = dot(transform.row(1), scaled);
                const float right = dot(transform.row(0), scaled);
                const float forward = dot(transform.row(2), scaled);
                Vec3 axis;
                float along = 0.0f;
                // Up wins only when strictly the largest; when right and forward are equal, right
                // is taken.
                if (std::fabs(up) > std::fabs(right) && std::fabs(up) > std::fabs(forward)) {
                    axis = transform.row(1);
                    along = up;
                } else if (std::fabs(right) >= std::fabs(forward)) {
                    axis = transform.row(0);
                    along = right;
                } else {
                    axis = transform.row(2);
                    along = forward;
                }
                // The axis is turned to the object's side of the blast, so that it never pulls
                // towards the centre.
                if (along < 0.0f) axis = scale(axis, -1.0f);
                axis.normalize();
                Vec3 away = hits::normalised(scaled);
                if (soldier) {
                    // Soldiers near the blast are thrown up; those further off are not pushed at all.
                    const float share = dist / radius;
                    // The upward part is replaced, not added to: at a quarter of the radius it
                    // becomes 0.75 times the configured push. The vector is normalised afterwards,
                    // so this tilts the direction and leaves the strength alone.
                    if (share <= m_server.getRules().soldierExplosionPushFraction)
                        away.y = (1.0f - share) * m_server.getRules().soldierExplosionPush;
                    else
                        strength = 0.0f;
                }
                // Adding the two unit vectors gives a direction halfway between the object's main
                // axis and the straight line away from the centre.
                direction = hits::normalised(add(axis, away));
            }
            // Where the line from the object to the centre leaves its bounding sphere.
            const float reach = object->getRadius();
            const Vec3 towards = sub(centre, position);
            const float apart = length(towards);
            // With a bounding radius of 2 and the centre 8 away, the force acts 2 from the
            // object's position towards the centre, which also makes the object spin. Inside the
            // sphere the centre itself is used, which also avoids dividing by a distance of zero.
            const Vec3 at = apart <= reach ? centre : add(position, scale(towards, reach / apart));
            node->wakeUp();
            // A soldier beyond the push limit still gets here with a strength of 0, so its
            // explosion time is set although it is not moved.
            node->addForceAtPoint(at, scale(direction, strength));
            if (soldier)
                if (world::IGameSoldier* asSoldier = world::gameSoldierOf(object)) asSoldier->setExplosionTime();
        }
        // The queue is given the object's id, not its pointer, and the blast centre as the place
        // the damage came from.
        queueDeferredDamage(object->m_id, dealt, attackerId, attackerTeam, weaponId, centre);
    }
    // An object with no controller above it gives false, so scenery does not count as an enemy
    // hit.
    world::IPlayerControlObject* owner = world::findControlObjectAbove(world::getRootObject(object));
    return owner && owner->getTeam() != attackerTeam;
}

// The share of sample points the blast can see. With 6 of 9 points in view a crouching soldier
// gets 0.67 and a standing one 0.33; lying down uses its own three points and can reach 1.
float Combat::explosionExposure(const Vec3& centre, float, world::IObject* soldier, world::IObject* ignoredObject) {
    if (!soldier) return 0.0f;
    world::IGameSoldier* asSoldier = world::gameSoldierOf(soldier);
    // An object without the soldier interface is measured as if standing.
    const int32_t stance = asSoldier ? asSoldier->getStance() : 0;
    const Vec3 position = soldier->getPosition();
    const auto visible = [&](const auto& points) {
        int32_t seen = 0;
        for (const Vec3& point : points)
            if (isPointExposedToExplosion(centre, sub(add(position, point), centre), soldier, ignoredObject)) ++seen;
        return static_cast<float>(seen);
    };
    if (stance == hits::c_stanceLying) return visible(hits::c_lyingPoints) / 3.0f;
    if (stance == hits::c_stanceCrouching) return visible(hits::c_uprightPoints) / 9.0f;
    return visible(hits::c_uprightPoints) / hits::c_standingDivisor;
}

// A point is exposed when neither an object nor the ground blocks the segment from the centre. The
// offset is relative to the centre, not to the soldier.
bool Combat::isPointExposedToExplosion(const Vec3& centre, const Vec3& offset, world::IObject* soldier,
                                       world::IObject* ignoredObject) {
    if (world::objectManager) {
        ExplosionPredicator shields(soldier ? world::getRootObject(soldier) : nullptr);
        world::IObject* hit = nullptr;
        Vec3 contact;
        Vec3 normal;
        // A hit on the ignored object does not block the view; handleProjectileCollision passes
        // the exploding projectile here.
        if (world::objectManager->getNearestHit(&hit, &contact, &normal, nullptr, centre, offset, &shields) &&
            hit != ignoredObject)
            return false;
    }
    auto* ground = geom::terrain ? queryAs<geom::IVectorCollider>(geom::terrain, geom::IID_IVectorCollider) : nullptr;
    // Without terrain to test against, the object check alone decides.
    if (!ground) return true;
    // The ground stops what enters it from above: the segment is tried going down.
    const bool downwards = offset.y <= 0.0f;
    // For an offset of (2, 3, 0) the segment starts at the point itself and moves by (-2, -3, 0),
    // which covers the same line in reverse.
    const Vec3 start = downwards ? centre : add(centre, offset);
    const Vec3 movement = downwards ? offset : scale(offset, -1.0f);
    Vec3 normal;
    Vec3 contact;
    float approach = 0.0f;
    float depth = 0.0f;
    float travelDepth = 0.0f;
    // Only whether the ground was touched matters; the contact values are filled in because the
    // call requires them.
    return !ground->collide(false, Mat4::identity(), start, movement, normal, contact, approach, depth, travelDepth,
                            nullptr);
}

// Empties the shot lines that handleProjectileCollision gathers while drawDebug is on, and the
// lines each supply depot keeps for itself.
void Combat::clearDebugLines() {
    m_debugLines.clear();
    if (world::objectManager)
        for (const auto& [id, object] : world::objectManager->getSupplyDepots())
            if (auto* depot = dynamic_cast<world::SupplyDepot*>(object)) depot->clearDebugLines();
}

}  // namespace kesk::vd
