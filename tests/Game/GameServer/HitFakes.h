/*
 * Answers the engine's object interfaces from plain public fields: a test sets them, runs the hit
 * rules, then reads back what changed. Damage goes to a real Armor registered as a component, so
 * the rules reach it as they would on any object, while pushes land in a recording physics node.
 * Nothing here is freed through reference counts; whoever creates a fake must keep it alive as
 * long as the world may refer to it.
 */
#pragma once
// Armoured targets the hit rules meet: barrels, vehicles a player may drive, and soldiers with a stance and a
// physics node; and a projectile in flight.
#include <cstdint>
#include <string>

#include "Engine/World/Armor.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IProjectile.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"
#include "Game/Players/PlayerFakes.h"
#include "support/PhysicsNodeFake.h"

namespace vdtest {

// What makes a fake a part of a tree for the root lookups.
class TreeNode final : public kesk::orn2::world::CompositeNode {
public:
    // Call after changing an object's parent or root flag. The root found earlier is cached, and
    // without this a lookup could still answer with the old one.
    void forgetRoot() { m_cachedRoot = nullptr; }
};

// Keeps the pushes it is given.
class PushNode final : public testsupport::PhysicsNodeFake {
public:
    // Forces add up but the point is overwritten: pushes of (1,0,0) at A and (0,2,0) at B leave
    // pushForce (1,2,0), pushPoint B and pushes 2.
    void addForceAtPoint(const kesk::orn2::Vec3& point, const kesk::orn2::Vec3& force) override {
        pushPoint = point;
        pushForce = kesk::orn2::add(pushForce, force);
        ++pushes;
    }
    void wakeUp() override { ++wakeUps; }
    float getStateValue() override { return stateValue; }

    kesk::orn2::Vec3 pushPoint;
    kesk::orn2::Vec3 pushForce;
    int32_t pushes = 0;
    int32_t wakeUps = 0;
    float stateValue = 0.0f;
};

// An armoured root in the grid: a barrel, a vehicle a player may drive, or a soldier.
class HitTarget final : public playertest::LoggedObject,
                        public kesk::orn2::world::IPlayerControlObject,
                        public kesk::orn2::world::IGameSoldier {
public:
    HitTarget(kesk::orn2::world::IObjectTemplate* objectTemplate, const std::string& name, float hitPoints)
        : LoggedObject(objectTemplate, name, nullptr) {
        // Both hit point values start equal, so lost() begins at 0.
        armor = new kesk::orn2::world::Armor(nullptr);
        armor->setOwner(this);
        armor->setMaxHitPoints(hitPoints);
        armor->setHitPoints(hitPoints);
        armor->setSpeedMod(1.0f);
        setComponent(kesk::orn2::world::IID_IArmor, armor);
        // Gives up the reference that came with new. The component set above must then keep the
        // armour alive, as the raw pointer is still used by lost().
        armor->release();
    }
    // Runs while node is still alive, so the base class is not left holding a component that
    // points at a destroyed member.
    ~HitTarget() override {
        setComponent(kesk::orn2::world::IID_IArmor, nullptr);
        setComponent(kesk::orn2::world::IID_IPhysicsNode, nullptr);
    }
    // Fixed counts: a release never deletes the target, which belongs to the test that made it.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // Answers for barrels and soldiers too, since the kind lies in the template and not in this
    // class.
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IPlayerControlObject)
            return static_cast<kesk::orn2::world::IPlayerControlObject*>(this);
        return LoggedObject::queryInterface(iid);
    }
    float getRadius() override { return 1.0f; }
    kesk::orn2::world::CompositeNode* getCompositeNode() override { return &tree; }

    kesk::orn2::world::IPlayer* getPlayer() override { return occupant; }
    kesk::orn2::world::IObject* getPlayerObject() override { return crew; }
    int32_t getLastPlayerId() override { return lastPlayerId; }
    double getLastExitTime() override { return lastExitTime; }
    int32_t getStance() override { return stance; }
    float getCollisionDamageFactor() override { return collisionDamageFactor; }
    void setExplosionTime() override { ++explosionTimes; }

    // Optional: the node records pushes only once it has been made the component.
    void givePhysics() { setComponent(kesk::orn2::world::IID_IPhysicsNode, &node); }
    // With a maximum of 100 and 70 left this gives 30.
    float lost() { return armor->getMaxHitPoints() - armor->getHitPoints(); }

    kesk::orn2::world::Armor* armor = nullptr;
    kesk::orn2::world::IPlayer* occupant = nullptr;
    kesk::orn2::world::IObject* crew = nullptr;
    int32_t lastPlayerId = -1;
    double lastExitTime = -1.0;
    int32_t stance = 0;
    float collisionDamageFactor = 1.0f;
    int32_t explosionTimes = 0;
    PushNode node;
    TreeNode tree;
};

// A projectile in flight: what the hit rules read of it.
class FakeProjectile final : public playertest::LoggedObject, public kesk::orn2::world::IProjectile {
public:
    // The base gets no template; the projectile's own is kept apart and handed out by
    // getProjectileTemplate().
    explicit FakeProjectile(kesk::orn2::world::ProjectileTemplate* objectTemplate)
        : LoggedObject(nullptr, "projectile", nullptr), m_projectileTemplate(objectTemplate) {}
    int32_t getAttackerId() const override { return attackerId; }
    int32_t getAttackerTeam() const override { return attackerTeam; }
    int32_t getWeaponId() const override { return weaponId; }
    kesk::orn2::Vec3 getLaunchPosition() const override { return launch; }
    // Ignores its arguments, so the damage a test sets arrives unchanged whatever is hit and
    // wherever.
    float getDamageAt(int32_t, const kesk::orn2::Vec3&) const override { return damage; }
    float getForceOnExplosion() const override { return 0.0f; }
    bool countsForTeamKill() const override { return true; }
    kesk::orn2::world::ProjectileTemplate* getProjectileTemplate() const override { return m_projectileTemplate; }
    kesk::orn2::world::CompositeNode* getCompositeNode() override { return &tree; }

    int32_t attackerId = -1;
    int32_t attackerTeam = -1;
    int32_t weaponId = -1;
    kesk::orn2::Vec3 launch;
    float damage = 0.0f;
    TreeNode tree;

private:
    kesk::orn2::world::ProjectileTemplate* m_projectileTemplate;
};

}  // namespace vdtest
