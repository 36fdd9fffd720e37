/*
 * Builds a world object's components from its template and carries it through damage, destruction
 * and removal. Contacts and damage go to the nearest armour, starting at the object and going up
 * its parents. The armour's state comes back through handleMessage, which sets the damage flags,
 * and update then counts down the time to live, fades the mesh and removes or restores the object.
 * Sound and AI attachments may be given up on destruction already, so the destructor has to cope
 * with their absence.
 */
#include "Engine/World/SimpleObject.h"

#include <cmath>

#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/IPortalMesh.h"
#include "Engine/Geom/IStandardMesh.h"
#include "Engine/Io/File/System.h"
#include "Engine/World/Armor.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Effects/Decal.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IAIObject.h"
#include "Engine/World/IAIWeaponModel.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPortalManager.h"
#include "Engine/World/Lod/ILodObject.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjectLookups.h"
#include "Engine/World/ObjectTreeSearch.h"
#include "Engine/World/Physics/CollisionContact.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

namespace {

bool isAiLevel() { return simpleObjectGame && simpleObjectGame->isAiLevel(); }

bool isProjectile(IObject* object) {
    return object && object->m_template && object->m_template->getClassId() == CID_ProjectileTemplate;
}

// The object must not be null; findArmor stops at the end of the parent chain before calling this.
IArmor* armorOf(IObject* object) { return static_cast<IArmor*>(object->getComponent(IID_IArmor, IID_IArmor)); }

}  // namespace

SimpleObject::SimpleObject(SimpleObjectTemplate* objectTemplate)
    : PlayerObject(objectTemplate), m_simpleTemplate(objectTemplate) {
    SimpleObjectTemplate* t = objectTemplate;
    if (!t) return;
    m_material = t->m_material;
    // A template marked as destroyed starts the object in that state, with the update flag set
    // further down, so that its time to live can run out without any damage.
    m_isDestroyed = m_isCriticallyDamaged = t->m_destroyed;
    m_timeToLive = t->m_timeToLiveAfterDeath;
    if (t->hasPhysicsFlag(bundable))
        t->createPhysicsNode(this);
    else
        t->createPhysicsComponent(this);
    m_physicsFrequency = t->m_physicsFrequency;
    if (t->hasPhysicsFlag(collisionPhysics)) setFlags(hasCollision, 0);
    t->createResponsePhysics(this);
    if (t->hasPhysicsFlag(dynamicShadowPhysics)) setFlags(hasDynamicShadow, 0);
    // No start-up step makes the decal manager, so on the server the emitter bit gives no component.
    if (t->hasPhysicsFlag(decalEmitterPhysics) && decalManager) {
        // The manager keeps the emitter too.
        setComponent(IID_IDecalEmitter, decalManager->createDecalEmitter());
        m_hasDecalEmitter = true;
    }
    if (!t->m_geometry.empty()) setGeometryFromTemplate(this, t->m_geometry);
    if (t->m_destroyed) setFlags(hasUpdate, 0);
    if (t->m_hasArmor) {
        setFlags(hasUpdate, 0);
        t->createArmor(this);
    }
    // The AI data comes from the AI's template managers, which only exist where aiMain does.
    if (isAiLevel() && aiMain && !t->m_aiTemplate.empty()) aiMain->attachAIData(this, t->m_aiTemplate);
    setUpSound();
    if (isAiLevel() && t->m_isPortalPassing && portalManager)
        portalManager->addPortalPassingObject(this, t->m_portalPassingPosition);
}

SimpleObject::~SimpleObject() {
    // Not through the template: the manager may have removed it before this object is deleted.
    SimpleObjectTemplate::detachResponsePhysics(this);
    SimpleObjectTemplate::detachPhysicsNode(this);
    setComponent(IID_IAIObject, nullptr);
    dropAIWeaponModel();
    if (m_sound) {
        m_sound->release();
        m_sound = nullptr;
    }
    SimpleObject::unregisterFromPortalManager();
}

void SimpleObject::init() {
    PlayerObject::init();
    // A player-control object tells its AI object itself, once its positions are set up.
    if (!queryInterface(IID_IPlayerControlObject))
        if (auto* ai = static_cast<IAIObject*>(static_cast<IBase*>(getComponent(IID_IAIObject, IID_IAIObject))))
            ai->onOwnerInit();
    // A placed object whose mesh has portals is a sector the followed objects pass in and out of.
    if (isAiLevel() && !m_parent && portalManager) {
        auto* portals = queryAs<geom::IPortalMesh>(getPortalMesh(this, nullptr), geom::IID_IPortalMesh);
        if (portals && portals->getPortalCount() != 0) portalManager->addSector(this);
    }
    if (IAIWeaponModel* weapon = aiWeaponModelOf(this)) weapon->onOwnerInit();
}

void SimpleObject::dropAIWeaponModel() {
    // Whoever still lists the model learns that its weapon is gone before the object lets go of it.
    if (IAIWeaponModel* weapon = aiWeaponModelOf(this)) weapon->onOwnerGone();
    setComponent(IID_IAIWeaponModel, nullptr);
}

IArmor* SimpleObject::ownArmor() { return armorOf(this); }

// A part without armour of its own answers with that of its closest armoured ancestor, so a hit on
// it counts against that ancestor.
IArmor* SimpleObject::findArmor() {
    for (IObject* object = this; object; object = object->m_parent)
        if (IArmor* armor = armorOf(object)) return armor;
    return nullptr;
}

void SimpleObject::update(float dt, uint32_t updateFlags) {
    if (updateFlags & c_physicsOnlyUpdate) return;
    // Uses the object's own armour and not findArmor, since otherwise every unarmoured part would
    // advance its parent's armour once more per tick.
    IArmor* armor = ownArmor();
    if (armor && !armor->update(dt)) return;
    // A part without its own armour leaves removal to the object it is mounted on.
    if (m_parent && !armor) return;
    SimpleObjectTemplate* t = m_simpleTemplate;
    if (!m_isDestroyed || !t || t->m_stayAsDestroyed) return;
    // The first update after destruction just starts the timer and takes no time off. With a time
    // to live of 2 and steps of 0.5, the following updates leave 1.5, 1, 0.5 and 0, and the one
    // after that goes below zero and removes the object.
    if (!m_deathTimerRunning) {
        m_deathTimerRunning = true;
        return;
    }
    // Removal is the server's: a networked copy without it waits to be told.
    if (!serverGame() && m_networkable) return;
    // A template time below zero skips the countdown, so the object goes on the first update after
    // the timer has started.
    if (m_timeToLive < 0.0f) {
        destroyObject();
        return;
    }
    m_timeToLive -= dt;
    if (m_timeToLive < 0.0f) {
        if (!t->m_resetWhenRemoved) {
            destroyObject();
            return;
        }
        // Full hit points, a stopped timer and cleared flags belong together: with m_isDestroyed
        // left set, the next update would start the countdown again.
        if (armor) {
            armor->setHitPoints(armor->getMaxHitPoints());
            m_deathTimerRunning = false;
            m_timeToLive = t->m_timeToLiveAfterDeath;
            m_isCriticallyDamaged = false;
            m_isDestroyed = false;
        }
    }
    fade();
}

void SimpleObject::destroyObject() {
    if (simpleObjectGame)
        simpleObjectGame->destroyObject(this);
    else
        kill();
}

// Relies on update having checked that the template is not null. With 10 seconds to live and a
// fade start of 6, the span is 4: the mesh stays as it is until 4 seconds remain, and at 2 seconds
// alpha is 0.5, stored as 127 because 127.5 is cut off.
void SimpleObject::fade() {
    SimpleObjectTemplate* t = m_simpleTemplate;
    if (!t->m_fadeAtTimeToLiveAfterDeath) return;
    const float span = t->m_timeToLiveAfterDeath - t->m_timeToStartFadeAfterDeath;
    if (!(m_timeToLive < span)) return;
    float alpha = m_timeToLive / span;
    if (!(alpha > 0.0f)) return;
    alpha = std::min(alpha, 1.0f);
    // This global switch covers the lookup and the alpha change and has to be turned off again at
    // the end, so no return may be added in between.
    distCompareSelector2Enabled = true;
    IBase* geometry = nullptr;
    IObject* lod = findDescendantByClassId(getFirstChild(), CID_LodObjectTemplate, CID_PlayerControlObjectTemplate);
    // With a LOD object below, its first child's mesh is the one that fades. Otherwise the
    // object's own mesh does, but not for a part mounted on a parent.
    if (lod) {
        if (IObject* level = lod->getFirstChild()) geometry = level->m_geometry;
    } else if (!m_parent) {
        geometry = m_geometry;
    }
    if (auto* mesh = geometry ? queryAs<geom::IStandardMesh>(geometry, geom::IID_IStandardMesh) : nullptr) {
        const auto byte = static_cast<uint8_t>(alpha * 255.0f);
        mesh->setAlpha(byte);
        m_fadeAlpha = byte;
    }
    distCompareSelector2Enabled = false;
}

void SimpleObject::reportBadSpeed(IObject* other, const Vec3& speed, const Vec3& relativePosition,
                                  int32_t otherMaterial) {
    const double now = io::getSystemTime();
    // One report a second per object at most, so a contact repeated every tick does not flood the
    // log.
    if (now - m_badSpeedReportTime < 1.0) return;
    m_badSpeedReportTime = now;
    LogMessage message(c_DTWarning, std::string(), 0, std::string());
    std::ostream& report = message.stream();
    report << "speed:";
    writeVec3(report, speed);
    if (other)
        report << " other:" << (other->m_template ? other->m_template->getName() : std::string());
    else
        report << " other: terrain";
    report << " me:" << (m_template ? m_template->getName() : std::string()) << " relPos:";
    writeVec3(report, relativePosition);
    report << " mat:" << otherMaterial;
}

// True while the spawner that made this object's root still holds it and the other object belongs
// to the same root as that spawner. This keeps a held object from colliding with whatever carries
// its spawner. Negative ids mean that there is no spawner or nothing is held.
bool SimpleObject::isHeldAgainstItsSpawner(IObject* other) {
    IObject* top = getRootObject(this);
    auto* control = queryAs<IPlayerControlObject>(top, IID_IPlayerControlObject);
    if (!control || control->getSpawnerId() < 0 || !objectManager) return false;
    IObject* spawner = objectManager->getObjectSpawnerById(static_cast<ObjectId>(control->getSpawnerId()));
    auto* hold = dynamic_cast<IObjectSpawnerHold*>(spawner);
    if (!hold) return false;
    const int32_t held = hold->getHeldObjectId();
    return held >= 0 && static_cast<ObjectId>(held) == top->m_id && getRootObject(spawner) == getRootObject(other);
}

bool SimpleObject::handleCollision(IObject* other, const CollisionContact* contact) {
    if (!contact) return true;
    return handleCollision(other, contact->speed, contact->normal, contact->relativePosition, contact->material,
                           contact->otherMaterial);
}

bool SimpleObject::handleCollision(IObject* other, const Vec3& speed, const Vec3& normal,
                                   const Vec3& relativePosition, int32_t material, int32_t otherMaterial) {
    // The class argument of 0 is not read here: with classRead false, contactCore looks up the
    // other object's class itself.
    return contactCore<false>(other, 0, true, speed, normal, relativePosition, material, otherMaterial);
}

// For callers that already know the other object's class, which saves the lookup. Passing false
// for mayBeProjectile skips the test of this object too, so it must be true whenever this could be
// a projectile.
bool SimpleObject::respondToContact(IObject* other, uint32_t otherClass, bool mayBeProjectile, const Vec3& speed,
                                    const Vec3& normal, const Vec3& relativePosition, int32_t material,
                                    int32_t otherMaterial) {
    return contactCore<true>(other, otherClass, mayBeProjectile, speed, normal, relativePosition, material,
                             otherMaterial);
}

template <bool classRead>
[[gnu::always_inline]] inline bool SimpleObject::contactCore(IObject* other, uint32_t otherClass,
                                                             bool mayBeProjectile, const Vec3& speed,
                                                             const Vec3& normal, const Vec3& relativePosition,
                                                             int32_t material, int32_t otherMaterial) {
    if (!isNumber(speed)) reportBadSpeed(other, speed, relativePosition, otherMaterial);
    // Tested ahead of the ignored materials and the armour search, so neither can prevent the
    // destruction. Without a server game the contact is accepted and no damage is done.
    if (otherMaterial == c_destroyingMaterial) {
        if (serverGame())
            serverGame()->damageObject(this, 1e10f, -1, -1, -1, Vec3(), -1, false, true);
        return true;
    }
    if (material == c_ignoredMaterial || otherMaterial == c_ignoredMaterial) return true;
    // A hit by a projectile is dealt with from the projectile's side, where it is `this` and
    // reaches handleProjectileCollision. Handling it here as well would count it twice.
    if (classRead ? otherClass == CID_ProjectileTemplate : isProjectile(other)) return true;
    IArmor* armor = findArmor();
    if (!armor) {
        if (mayBeProjectile && isProjectile(this) && simpleObjectGame)
            simpleObjectGame->handleProjectileCollision(this, other, speed, normal, relativePosition, material,
                                                        otherMaterial);
        return true;
    }
    // Comes before any armour call, so a refused contact leaves no collision mark, material or
    // recent collider behind.
    if (isHeldAgainstItsSpawner(other)) return false;
    armor->markCollision();
    armor->setCollisionMaterial(otherMaterial);
    // While the armour remembers the other object, a lasting contact is passed to the game once
    // and not on every call. The marks above and the height below are still refreshed.
    if (!armor->isRecentCollider(other)) {
        if (simpleObjectGame) {
            if (mayBeProjectile && isProjectile(this))
                simpleObjectGame->handleProjectileCollision(this, other, speed, normal, relativePosition, material,
                                                            otherMaterial);
            else
                simpleObjectGame->handleCollision(other, this, speed, normal, relativePosition, otherMaterial,
                                                  material);
        }
        armor->addRecentCollider(other);
    }
    // With the timer already marked as running, the next update takes time off at once instead of
    // spending a tick on starting it.
    if (armor->isDestroyed()) m_deathTimerRunning = true;
    armor->setHighestPointSinceContact(getPosition().y);
    return true;
}

void SimpleObject::handleMessage(uint32_t message, uint32_t) {
    IArmor* armor = findArmor();
    // The damage flags follow the nearest armour, and only while it is reporting. The same message
    // from elsewhere leaves them alone, though a destroyed message still drops the AI parts and
    // the sound.
    const bool fromArmor = armor && armor->isReportingDamageState();
    switch (message) {
        case c_armorMessageSound:
            if (fromArmor) m_isCriticallyDamaged = m_isDestroyed = false;
            break;
        case c_armorMessageCritical:
            if (fromArmor) {
                m_isCriticallyDamaged = true;
                m_isDestroyed = false;
            }
            break;
        case c_armorMessageDestroyed:
            // A destroyed object leaves the AI's world, whoever says so.
            dropAIWeaponModel();
            setComponent(IID_IAIObject, nullptr);
            if (fromArmor) {
                m_isDestroyed = true;
                if (m_simpleTemplate && m_simpleTemplate->m_noCollisionAsDestroyed) setFlags(0, hasCollision);
            }
            // Soldiers keep their sound when destroyed; for other objects it is released here and
            // the pointer cleared, so the destructor does not release it again.
            if (m_sound && !(m_template && m_template->getClassId() == CID_SoldierTemplate)) {
                m_sound->release();
                m_sound = nullptr;
            }
            break;
        default: break;
    }
}

bool SimpleObject::createNetworkable() {
    if (!m_template || m_template->getNetworkableInfo().empty()) return false;
    return attachNetworkable(this, CID_SimpleObjectNetworkable);
}

void SimpleObject::addDamage(float amount) {
    // A NaN would reach the armour as a repair of NaN and poison its hit points.
    if (!std::isfinite(amount)) return;
    IArmor* armor = findArmor();
    if (!armor) return;
    // A negative amount is a repair: -5 becomes repair(5).
    if (amount > 0.0f)
        armor->addDamage(amount);
    else
        armor->repair(-amount);
}

void SimpleObject::unregisterFromPortalManager() {
    if (!isAiLevel() || !portalManager) return;
    // The components tell what was registered, so an object that is neither portal passing nor a
    // sector asks nothing of the manager. The destructor needs this call while the components are
    // still attached.
    if (getComponent(IID_IPortalPassing, IID_IPortalPassing)) portalManager->removePortalPassingObject(this);
    if (getComponent(IID_ISector, IID_ISector)) portalManager->removeSector(this);
}

}  // namespace kesk::orn2::world
