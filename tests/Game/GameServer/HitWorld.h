#pragma once
// A playing round on flat ground at height 0 whose object manager finds what is placed in its grid, with a
// material table and the armoured targets of HitFakes.h.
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
#include "Game/GameServer/HitFakes.h"
#include "Game/GameServer/PlayingRound.h"
#include "Game/GameServer/RoundRuleFakes.h"
#include "support/PhysicsNodeFake.h"
#include "support/TestTerrain.h"

namespace vdtest {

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
