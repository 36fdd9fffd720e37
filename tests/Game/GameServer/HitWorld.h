#pragma once
// A playing round on flat ground at height 0 whose object manager finds what is placed in its grid, with a
// material table and armoured targets: barrels, vehicles, and soldiers that have a stance and a physics node.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Vec2.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/World/Armor.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IProjectile.h"
#include "Engine/World/MaterialManager.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "Engine/World/Weapons/ProjectileTemplate.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/GameServer/RoundRuleFakes.h"
#include "support/PhysicsNodeFake.h"
#include "support/TestTerrain.h"

namespace vdtest {

// What makes a fake a part of a tree for the root lookups.
class TreeNode final : public kesk::orn2::world::CompositeNode {
public:
    void forgetRoot() { m_cachedRoot = nullptr; }
};

// Keeps the pushes it is given.
class PushNode final : public testsupport::PhysicsNodeFake {
public:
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
        armor = new kesk::orn2::world::Armor(nullptr);
        armor->setOwner(this);
        armor->setMaxHitPoints(hitPoints);
        armor->setHitPoints(hitPoints);
        armor->setSpeedMod(1.0f);
        setComponent(kesk::orn2::world::IID_IArmor, armor);
        armor->release();
    }
    ~HitTarget() override {
        setComponent(kesk::orn2::world::IID_IArmor, nullptr);
        setComponent(kesk::orn2::world::IID_IPhysicsNode, nullptr);
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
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

    void givePhysics() { setComponent(kesk::orn2::world::IID_IPhysicsNode, &node); }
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
    explicit FakeProjectile(kesk::orn2::world::ProjectileTemplate* objectTemplate)
        : LoggedObject(nullptr, "projectile", nullptr), m_projectileTemplate(objectTemplate) {}
    int32_t getAttackerId() const override { return attackerId; }
    int32_t getAttackerTeam() const override { return attackerTeam; }
    int32_t getWeaponId() const override { return weaponId; }
    kesk::orn2::Vec3 getLaunchPosition() const override { return launch; }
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

class HitWorld : public PlayingRound {
protected:
    HitWorld() { m_realCullers = true; }
    void SetUp() override {
        PlayingRound::SetUp();
        objects().initGrid(kesk::orn2::Vec2(-512.0f, -512.0f), kesk::orn2::Vec2(512.0f, 512.0f), 0,
                           kesk::orn2::Vec3());
        terrain.height = 0.0f;
        m_savedTerrain = kesk::orn2::geom::terrain;
        kesk::orn2::geom::terrain = &terrain;
        materials = static_cast<kesk::orn2::world::IMaterialManager*>(
            kesk::orn2::world::MaterialManager::create(kesk::orn2::world::IID_IMaterialManager, 0));
        materials->setDefaultDamageMod(1.0f);
        m_savedMaterials = kesk::orn2::world::materialManager;
        kesk::orn2::world::materialManager = materials;
    }
    void TearDown() override {
        targets.clear();
        kesk::orn2::world::materialManager = m_savedMaterials;
        materials->release();
        kesk::orn2::geom::terrain = m_savedTerrain;
        PlayingRound::TearDown();
    }
    void restart() {
        TearDown();
        SetUp();
    }

    enum Kind { Barrel, Vehicle, Soldier };
    // Placed in the grid at the position (the grid takes nothing at height 0 exactly).
    HitTarget& add(Kind kind, const kesk::orn2::Vec3& at, float hitPoints = 100.0f) {
        kesk::orn2::world::IObjectTemplate* objectTemplate =
            kind == Soldier ? &m_soldierTemplate : (kind == Vehicle ? &m_vehicleTemplate : &m_barrelTemplate);
        targets.push_back(std::make_unique<HitTarget>(objectTemplate, "target", hitPoints));
        HitTarget& target = *targets.back();
        target.setPosition(at);
        target.setFlags(kesk::orn2::world::inGrid | kesk::orn2::world::hasCollision, 0);
        objects().queueCullerUpdate(&target);
        objects().updateCullers();
        return target;
    }
    // Makes the child a part of the parent's tree, and a root again.
    template <class Child>
    static void attach(HitTarget& parent, Child& child) {
        parent.addChild(&child);
        child.m_flags &= ~static_cast<uint32_t>(kesk::orn2::world::root);
        child.tree.forgetRoot();
    }
    template <class Child>
    static void detach(Child& child) {
        child.m_parent = nullptr;
        child.m_flags |= kesk::orn2::world::root;
        child.tree.forgetRoot();
    }
    // A material of that damage.
    void setMaterialDamage(uint32_t material, float damage) {
        materials->selectMaterial(material);
        materials->getCurrentMaterial()->damage = damage;
    }
    // One playing tick of the upkeep: the blasts queued before it land.
    void nextTick() { game->updatePlayerUpkeep(1.0f / 30.0f); }

    testsupport::TestTerrain terrain;
    kesk::orn2::world::IMaterialManager* materials = nullptr;
    std::vector<std::unique_ptr<HitTarget>> targets;

private:
    kesk::orn2::geom::ITerrain* m_savedTerrain = nullptr;
    kesk::orn2::world::IMaterialManager* m_savedMaterials = nullptr;
    DamageableTemplate m_barrelTemplate{"barrel", 37999};
    DamageableTemplate m_vehicleTemplate{"jeep", 37998};
    DamageableTemplate m_soldierTemplate{"soldier", kesk::orn2::world::CID_VDSoldierTemplate};
};

}  // namespace vdtest
