/*
 * Runs a projectile's life from launch to end. activate resets the flight's state and posts a
 * time-out; after that a collision, the time-out message or the proximity fuse in update ends it,
 * through explode (effect and blast) or detonate (neither). A projectile without a networkable is
 * killed at its end, while one with a networkable is put to rest and can be activated again. Two
 * flags steer this: m_hasEnded stops further hits, fuses and time-outs, and m_isActive holds until
 * detonate has cleaned up, so no new flight can start before then.
 */
#include "Engine/World/Weapons/Projectile.h"

#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/PoolAllocation.h"
#include "Engine/Geom/IScaleable.h"
#include "Engine/Io/File/System.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/IAICollisionHandler.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IArmor.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/ISoldierReplication.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjectFlagPredicator.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"

namespace kesk::orn2::world {

IAllocator* projectilePool = nullptr;

double (*Projectile::s_clock)() = &io::getSystemTime;

namespace projectilecpp {

// Water as a contact's material.
constexpr int32_t c_waterContactMaterial = 1;
// Damage types that blast at the end: 1 also at a collision, 4 only at the end. Type 3 is in the game's list.
constexpr int32_t c_blastDamageType = 1;
constexpr int32_t c_endBlastDamageType = 4;
constexpr int32_t c_listedDamageType = 3;
// The proximity fuse: the heaviest target it feels in the air, the lightest under water, the slowest it feels.
constexpr float c_fuseHeaviestTarget = 100000.0f;
constexpr float c_fuseLightestUnderWater = 50000.0f;
constexpr float c_fuseSlowestSquared = 6.25f;
// A networked projectile that exploded is recycled this long after, so clients see the end first.
constexpr float c_recycleDelay = 0.2f;

IPhysicsNode* nodeOf(IObject* object) { return queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode); }

// Answers 0 for a null object or one without a template, so isSoldier may be asked about a
// collision that has no other object.
uint32_t templateClassOf(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

bool isSoldier(IObject* object) { return templateClassOf(object) == CID_VDSoldierTemplate; }

// Without a game the time reads 0.
double gameTimeNow() { return simpleObjectGame ? simpleObjectGame->getGameTime() : 0.0; }

}  // namespace projectilecpp

using namespace projectilecpp;

void createProjectilePool() {
    // A second pool would replace the pointer while projectiles of the first are still alive, and
    // they would then be freed into the wrong pool.
    if (projectilePool) return;
    projectilePool = createMemoryPool(sizeof(Projectile), c_projectilesPerPoolBlock * sizeof(Projectile), 0, 0);
}

// Being noexcept matters: when this returns null, the new expression skips the constructor and
// yields null, so whoever creates a projectile has to check for it.
void* Projectile::operator new(size_t size) noexcept {
    return allocateFromPool(projectilePool, sizeof(Projectile), size);
}

void Projectile::operator delete(void* element) { freeToPool(projectilePool, element); }

Projectile::Projectile(ProjectileTemplate* objectTemplate)
    : Bundle(objectTemplate), m_projectileTemplate(objectTemplate) {
    // A new projectile stays disabled and out of the grid until activate turns both around.
    setFlags(disabled, inGrid);
    m_projectileTemplate->resolveReferences();
    if (IPhysicsNode* node = nodeOf(this)) node->setGravityModifier(m_projectileTemplate->m_gravityModifier);
}

void Projectile::init() {
    Bundle::init();
    // A networked projectile begins as if its last flight were over, so collisions, updates and
    // time-outs are ignored until activate clears the flag.
    if (m_networkable) m_hasEnded = true;
}

bool Projectile::createNetworkable() {
    // Without networkable info the projectile serves for one flight: detonate then kills it
    // instead of keeping it.
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, CID_ProjectileNetworkable);
}

bool Projectile::activate() {
    if (m_isActive) return false;
    m_isActive = true;
    // Two clocks are kept: system time drives the tracer's growth, game time the fuse's primer and
    // the team-kill window.
    m_launchSystemTime = static_cast<float>(s_clock());
    m_hasEnded = false;
    m_hasExploded = false;
    m_launchGameTime = static_cast<float>(gameTimeNow());
    // The shooter of the last flight is forgotten here, so setting the owner before activate would
    // be lost.
    m_ownerPlayerId = -1;
    m_startEffectChildId = -1;
    m_isStuck = false;
    m_stuckTo = nullptr;
    ProjectileTemplate& t = *m_projectileTemplate;
    if (t.m_invisible)
        setFlags(0, visible | inGrid);
    else
        setFlags(inGrid, 0);
    setFlags(0, disabled);
    resetObjectTreePhysics(this, false);
    createStartEffect();
    const float timeToLive = t.m_timeToLive.draw();
    // detonate cancels this message for a projectile it keeps; otherwise a time-out left from one
    // flight could end the next one early.
    if (objectManager) objectManager->postMessage(static_cast<IObject*>(this), c_projectileTimeOutMessage, timeToLive);
    if (t.m_tracerScaler > 0.0f && m_geometry) {
        if (auto* scaled = queryAs<geom::IScaleable>(m_geometry, geom::IID_IScaleable))
            scaled->setScale(Vec3(1.0f, 1.0f, 1.0f));
        // Updates are asked for only when there is a tracer to grow or a fuse to test.
        setFlags(hasUpdate, 0);
    }
    if (t.m_explodeNearEnemyDistance > 0.0f) setFlags(hasUpdate, 0);
    // The count goes up by one per launch, so a reader of getActivationCounter can tell a new
    // flight of the same object from the previous one.
    ++m_activationSerial;
    noteReplicatedChange(this);
    if (t.m_addToProjectileList && objectManager) objectManager->addProjectile(this);
    return true;
}

void Projectile::createStartEffect() {
    IObjectTemplate* effect = m_projectileTemplate->getStartEffect();
    if (!effect || !simpleObjectGame || !simpleObjectGame->showsLocalEffects()) return;
    IObject* child = effect->createObject();
    if (!child) return;
    // The child is remembered by id, not by pointer, so detonate looks it up among the children
    // and simply finds nothing if it has gone by then.
    m_startEffectChildId = static_cast<int32_t>(child->m_id);
    addChild(child);
    child->init();
    child->handleMessage(0, 0);
}

void Projectile::handleMessage(uint32_t message, uint32_t) {
    if (message == c_projectileDetonateMessage) {
        if (m_isActive) detonate();
    } else if (message == c_projectileTimeOutMessage) {
        // An exploded projectile waiting to be recycled lands here when its time runs out, and
        // must not end twice.
        if (m_hasEnded) return;
        if (m_projectileTemplate->m_hasOnTimeEffect)
            explode();
        else
            detonate();
    }
}

void Projectile::explode() {
    if (m_hasEnded) return;
    // Set before the effect and the blast, so that anything they set off that comes back to this
    // projectile finds it ended.
    m_hasEnded = true;
    m_hasExploded = true;
    noteReplicatedChange(this);
    applyEndEffect();
    if (m_projectileTemplate->m_addToProjectileList && objectManager) objectManager->removeProjectile(this);
    // During the recycle delay m_isActive stays true, so activate refuses a new launch until the
    // posted message reaches detonate.
    if (!m_networkable)
        detonate();
    else if (objectManager)
        objectManager->postMessage(static_cast<IObject*>(this), c_projectileDetonateMessage, c_recycleDelay);
    tellAIEnded();
}

void Projectile::tellAIEnded() {
    if (aiCollisionHandler) aiCollisionHandler->onProjectileEnded(this);
}

void Projectile::applyEndEffect() {
    const ProjectileTemplate& t = *m_projectileTemplate;
    IArmor* armor = findArmor();
    IObjectTemplate* effect = t.getEndEffect();
    // With this option the effect is chosen by the pair of m_material2 and the material of the
    // projectile's own armor contact, water coming before any other. It replaces the template's
    // end effect, even when the lookup gives none.
    if (t.m_useMMOnEndEffect && armor && materialManager) {
        const int32_t defender = armor->isInWater() ? c_waterContactMaterial : armor->getCollisionMaterial();
        effect = materialManager->getEffectTemplate(static_cast<uint32_t>(t.m_material2),
                                                    static_cast<uint32_t>(defender), 1.0f);
    }
    const Vec3 position = getPosition();
    if (effect && simpleObjectGame) simpleObjectGame->createEffectAt(position, effect, Vec3(0.0f, 1.0f, 0.0f));
    // The blast is dealt only where there is a server game. Without a material manager it still
    // goes out, with damage 0 but with its radius and force.
    if ((t.m_damageType == c_blastDamageType || t.m_damageType == c_endBlastDamageType) && serverGame()) {
        const float damage =
            materialManager ? materialManager->getMaterialDamage(static_cast<uint32_t>(t.m_material2)) : 0.0f;
        serverGame()->handleExplosion(position, t.m_radius, t.m_material2, damage, m_ownerPlayerId, 0, m_ownerTeam,
                                         m_firingTemplateId, t.m_forceOnExplosion, this, t.m_YModOnExplosion,
                                         countsForTeamKill(), 0);
    }
}

void Projectile::detonate() {
    // Several ends can meet in one flight, such as a collision and a posted message; the first to
    // get here does the work and later calls do nothing.
    if (!m_isActive) return;
    const ProjectileTemplate& t = *m_projectileTemplate;
    if (t.m_addToProjectileList && objectManager) objectManager->removeProjectile(this);
    setFlags(disabled, inGrid | hasUpdate);
    m_hasEnded = true;
    tellAIEnded();
    if (!m_networkable) {
        kill();
        return;
    }
    // From here on the projectile is kept, so everything tied to this flight has to be undone by
    // hand: messages, list entry, start effect, colliders and carrier.
    if (objectManager) objectManager->cancelMessages(this);
    // kill does this for projectiles that are killed; a kept one does not pass through kill.
    if (t.m_damageType == c_listedDamageType && simpleObjectGame) simpleObjectGame->removeProjectile(this);
    if (m_startEffectChildId != -1) {
        for (IObject* child = getFirstChild(); child; child = child->m_nextSibling)
            if (static_cast<int32_t>(child->m_id) == m_startEffectChildId) {
                child->kill();
                // Leaving at once avoids reading the sibling link of a child that was just killed.
                break;
            }
    }
    m_isActive = false;
    if (IArmor* armor = findArmor()) armor->clearRecentColliders();
    if (m_isStuck) leaveCarrier();
    noteReplicatedChange(this);
}

void Projectile::kill() {
    if (m_projectileTemplate->m_addToProjectileList && objectManager) objectManager->removeProjectile(this);
    m_hasEnded = true;
    Bundle::kill();
    if (m_projectileTemplate->m_damageType == c_listedDamageType && simpleObjectGame)
        simpleObjectGame->removeProjectile(this);
}

void Projectile::destroy() {
    // All conditions must hold: a projectile already killed, or one no longer a child of its
    // carrier, is destroyed in the ordinary way.
    if (m_networkable && m_isStuck && m_stuckTo && m_parent == m_stuckTo && !isKilled()) {
        // The carrier goes; its weapon's reserve still holds this one.
        const bool wasActive = m_isActive;
        leaveCarrier();
        // leaveCarrier has already cleared m_isStuck, so detonate does not try to leave a second
        // time.
        if (wasActive) detonate();
        return;
    }
    Bundle::destroy();
}

void Projectile::leaveCarrier() {
    // The parent is compared first, so a projectile that has since been moved elsewhere is not
    // removed from an object that does not hold it.
    if (m_stuckTo && m_parent == m_stuckTo) m_stuckTo->removeChild(this);
    m_isStuck = false;
    m_stuckTo = nullptr;
    // Makes up for handleCollision, which deactivates the tree when the carrier itself is
    // deactivated.
    activateObjectTree(this, true);
}

void Projectile::update(float, uint32_t updateFlags) {
    if ((updateFlags & c_physicsOnlyUpdate) || m_hasEnded) return;
    const ProjectileTemplate& t = *m_projectileTemplate;
    IPhysicsNode* node = nodeOf(this);
    if (t.m_tracerScaler > 0.0f && node) {
        if (auto* scaled = m_geometry ? queryAs<geom::IScaleable>(m_geometry, geom::IID_IScaleable) : nullptr) {
            const float speed = length(node->getVelocity());
            // At a steady speed the cap is reached 1 / (20 * m_tracerScaler) seconds after launch,
            // whatever the speed. With a scaler of 0.5 and speed 100, the length grows by 2000 a
            // second up to 200, which takes 0.1 seconds.
            float tracerLength = static_cast<float>(s_clock() - m_launchSystemTime) * speed * 20.0f;
            const float maxLength = speed / t.m_tracerScaler;
            if (tracerLength > maxLength) {
                setFlags(0, hasUpdate);
                tracerLength = maxLength;
            }
            scaled->setScale(Vec3(10.0f, 10.0f, tracerLength));
        }
    }
    // The primer keeps the fuse asleep just after launch, so that it does not go off beside the
    // shooter's own surroundings.
    if (t.m_explodeNearEnemyDistance > 0.0f && gameTimeNow() - m_launchGameTime > t.m_ProximityFusePrimer &&
        proximityFuseGoesOff())
        explode();
}

bool Projectile::proximityFuseGoesOff() {
    if (!objectManager) return false;
    const float r = m_projectileTemplate->m_explodeNearEnemyDistance;
    IPhysicsNode* ownNode = nodeOf(this);
    const float ownMass = ownNode ? ownNode->getMass() : 0.0f;
    const bool underWater = ownNode && ownNode->getWaterDepth() != 0.0f;
    const Vec3 position = getPosition();
    ObjectFlagPredicator roots(root);
    // The list is borrowed from the object manager. The verdict is returned before explode runs,
    // so nothing that happens there can disturb this loop.
    ObjectVector& candidates = objectManager->getScratchVector();
    objectManager->getObjectsInRadius(position, r, candidates, &roots);
    for (IObject* candidate : candidates) {
        // Only root objects with armor count, and soldiers never set the fuse off.
        if (candidate == this || !candidate->getComponent(IID_IArmor, IID_IArmor)) continue;
        if (isSoldier(candidate)) continue;
        IPhysicsNode* node = nodeOf(candidate);
        if (!node) {
            VD_LOG(c_DTWarning) << "No physicsNodeComp!";
            continue;
        }
        const float m = node->getMass();
        const Vec3 at = candidate->getPosition();
        if (!underWater) {
            // In the air a target must be heavier than the projectile, close in all three
            // directions and moving. With own mass 50 and r 10, a vehicle of mass 2000 at distance
            // 8 and speed 3 sets it off; parked, it does not.
            if (ownMass < m && m <= c_fuseHeaviestTarget && distanceSquared(at, position) <= r * r &&
                lengthSquared(node->getVelocity()) >= c_fuseSlowestSquared)
                return true;
        } else if (m >= c_fuseLightestUnderWater && std::fabs(at.y - position.y) <= r) {
            // Under water speed does not matter and only the height difference is checked here;
            // the sideways limit comes from the radius query alone. With r 10, a hull of mass
            // 60000 whose position is 6 higher sets it off.
            return true;
        }
    }
    return false;
}

bool Projectile::handleCollision(IObject* other, const Vec3& velocity, const Vec3& normal, const Vec3& relativePoint,
                                 int32_t ownMaterial, int32_t otherMaterial) {
    if (m_hasEnded) return true;
    const ProjectileTemplate& t = *m_projectileTemplate;
    // Water is met here as a contact without an object, and a projectile not meant to go off on it
    // leaves before any hit handling.
    if (!other && otherMaterial == c_waterContactMaterial && !t.m_detonateOnWaterCollision) return false;
    if (isSoldier(other)) {
        auto* soldier = dynamic_cast<ISoldierReplication*>(other);
        // A dead soldier's body neither stops the projectile nor takes a hit from it.
        if (soldier && soldier->isDead()) return false;
    }
    // -1 means the template names no material, and the one passed in stays.
    if (t.m_material != -1) ownMaterial = t.m_material;
    SimpleObject::handleCollision(other, velocity, normal, relativePoint, ownMaterial, otherMaterial);
    // A body is needed to carry it: without one it hits as a projectile that does not stick.
    if (other && t.m_isSticky && !m_isStuck && other->m_physicsNode && m_physicsNode) {
        // The contact point is turned into the carrier's space, so the projectile moves with it.
        // For an unrotated carrier at (100, 0, 50) and a contact at (101, 2, 50), the child is
        // placed at (1, 2, 0), with the carrier's own orientation.
        const Vec3 worldPoint = add(getPosition(), relativePoint);
        Mat4 toLocal;
        toLocal.invertOrthonormal(other->getTransform());
        const Vec3 localPoint = transformPoint(worldPoint, toLocal);
        setTemplateChildIndex(0);
        other->addChild(this);
        Mat4 placed = Mat4::identity();
        placed.setRow(3, localPoint);
        setRelativeTransform(placed);
        if (isObjectDeactivated(other)) deactivateObjectTree(this, true);
        m_isStuck = true;
        m_stuckTo = other;
    } else if (!m_hasEnded && ((other && t.m_dieAtObjectHit) || t.m_dieAfterColl || t.m_hasCollisionEffect)) {
        // Sticking takes precedence: a projectile that has just stuck is not ended here even if
        // m_dieAtObjectHit is set, and waits for its time-out or fuse. The flag is read again
        // because the base handling ran in between.
        detonate();
    }
    if (isSoldier(other)) {
        if (!t.m_noFFSound)
            if (IGameSoldier* soldier = gameSoldierOf(other)) soldier->onFriendlyProjectileHit(m_ownerTeam);
        return false;
    }
    // False for water while the flight goes on, true for other contacts that get this far.
    return !(otherMaterial == c_waterContactMaterial && !m_hasEnded);
}

float Projectile::getDamage(int32_t material, const Vec3& hitPoint) const {
    const ProjectileTemplate& t = *m_projectileTemplate;
    float base = 0.0f;
    if (const Material* record = t.getMaterialRecord())
        base = record->damage;
    else if (materialManager)
        base = materialManager->getMaterialDamage(static_cast<uint32_t>(material));
    // Distance matters only with both a minimum factor below 1 and a start distance above 0;
    // otherwise the damage is the same at every range.
    if (!(t.m_minDamage < 1.0f && t.m_distToStartLoseDamage > 0.0f)) return base;
    const float d = distance(m_launchPosition, hitPoint);
    float factor = 1.0f;
    // Testing the far limit first means the slope is used only between the two distances, so its
    // divisor is above 0. With m_minDamage 0.5, start 100 and end 300, a hit at 200 gives 0.5 +
    // 0.5 * 100 / 200 = 0.75, and a base of 40 becomes 30.
    if (d > t.m_distToMinDamage)
        factor = t.m_minDamage;
    else if (d > t.m_distToStartLoseDamage)
        factor = t.m_minDamage + (1.0f - t.m_minDamage) * (t.m_distToMinDamage - d) /
                                     (t.m_distToMinDamage - t.m_distToStartLoseDamage);
    return base * factor;
}

int32_t Projectile::getDamageType() const { return m_projectileTemplate->m_damageType; }

float Projectile::getForceOnExplosion() const { return m_projectileTemplate->m_forceOnExplosion; }

bool Projectile::countsForTeamKill() const {
    const float window = m_projectileTemplate->m_timeToRemoveTK;
    // -1 means no time limit. Otherwise the hit counts only while the flight is younger than the
    // window: with 5, it counts at 4.9 seconds and no longer at 5.
    if (window == -1.0f) return true;
    return gameTimeNow() - m_launchGameTime < window;
}

}  // namespace kesk::orn2::world
