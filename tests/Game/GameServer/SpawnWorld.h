#pragma once
// What a spawn needs of the world, over a round's class registry and managers: the game's spawn point manager with
// groups and real game spawn points placed in them, and a small soldier template (class 38035) whose soldiers take
// their player, carry hit points (where the armours' pool exists) and a body, and keep the parachute they were given. Installed for the life of the
// value, which must go before the round's managers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/World/Armor.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjectTemplate.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/VDSpawnPoint.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Game/Game.h"
#include "Game/Players/PlayerFakes.h"
#include "support/PhysicsNodeFake.h"

namespace vdtest {

// A soldier as the spawn and the death reach it: it seats its player behind its one camera, has 100 hit points
// and a body.
class SpawnedSoldier final : public kesk::orn2::world::PlayerObject,
                             public kesk::orn2::world::IPlayerControlObject,
                             public kesk::orn2::world::IGameSoldier {
public:
    explicit SpawnedSoldier(kesk::orn2::world::IObjectTemplate* objectTemplate) : PlayerObject(objectTemplate) {
        using namespace kesk::orn2::world;
        m_template = objectTemplate;
        // Only where the armours' pool exists.
        if (auto* armor = new Armor(nullptr)) {
            armor->setOwner(this);
            armor->setMaxHitPoints(100.0f);
            armor->setHitPoints(100.0f);
            setComponent(IID_IArmor, armor);
            armor->release();
        }
        m_physicsNode = &body;
        m_cameras = {&m_camera};
    }
    uint32_t addRef() override { return PlayerObject::addRef(); }
    uint32_t release() override { return PlayerObject::release(); }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        if (iid == kesk::orn2::world::IID_IPlayerControlObject)
            return static_cast<kesk::orn2::world::IPlayerControlObject*>(this);
        return PlayerObject::queryInterface(iid);
    }

    kesk::orn2::world::IPlayer* getPlayer() override { return occupant; }
    const std::vector<kesk::orn2::world::ICameraObject*>& getCameras() override { return m_cameras; }
    bool isOccupied() override { return occupant != nullptr; }
    bool enter(kesk::orn2::world::IPlayer* player, bool) override {
        if (!player) return false;
        occupant = player;
        player->setVehicle(this, 0);
        return true;
    }
    bool exit(bool keepPlayer) override {
        if (!keepPlayer) occupant = nullptr;
        return true;
    }
    kesk::orn2::world::IObject* detachPlayer() override {
        occupant = nullptr;
        return nullptr;
    }
    void setParachute(bool open) override { parachute = open; }
    bool isReadyForAction() override { return ready; }

    kesk::orn2::world::IPlayer* occupant = nullptr;
    bool parachute = false;
    // False while the weapon it was handed is still being drawn, as for a real soldier just made.
    bool ready = true;
    testsupport::PhysicsNodeFake body;

private:
    playertest::FakeCamera m_camera;
    std::vector<kesk::orn2::world::ICameraObject*> m_cameras;

    ~SpawnedSoldier() override {
        m_physicsNode = nullptr;
        setComponent(kesk::orn2::world::IID_IArmor, nullptr);
    }
};

// A template of the class, made by the class registry and counting its references; `Derived` makes the objects.
template <typename Derived, uint32_t ClassId>
class SpawnTestTemplate : public kesk::orn2::world::ObjectTemplate {
public:
    static kesk::orn2::IBase* create(uint32_t interfaceId, uint32_t outer) {
        if (outer != 0) return nullptr;
        return kesk::orn2::world::answerOrRelease(new Derived(), interfaceId);
    }
    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override {
        const uint32_t left = --m_refCount;
        if (left == 0) delete this;
        return left;
    }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override { return answerTemplateInterface(iid); }
    uint32_t getClassId() override { return ClassId; }
    kesk::orn2::world::IObjectTemplate* queryClass(uint32_t classId) override {
        return classId == ClassId ? this : ObjectTemplate::queryClass(classId);
    }

protected:
    ~SpawnTestTemplate() override = default;

private:
    uint32_t m_refCount = 1;
};

class SpawnedSoldierTemplate final
    : public SpawnTestTemplate<SpawnedSoldierTemplate, kesk::orn2::world::CID_VDSoldierTemplate> {
public:
    kesk::orn2::world::IObject* createObject() override {
        if (refuse) return nullptr;
        auto* soldier = new SpawnedSoldier(this);
        made.push_back(soldier);
        if (onMade) onMade(*soldier);
        return soldier;
    }

    // Makes nothing, as with a full object pool.
    bool refuse = false;
    // Told of each new soldier, as the world tells the AI of an object whose template names an AI template.
    std::function<void(kesk::orn2::world::IObject&)> onMade;
    std::vector<SpawnedSoldier*> made;
};

// Kits of the kit class, plain objects that answer no item operations.
class SpawnedKitTemplate final : public SpawnTestTemplate<SpawnedKitTemplate, kesk::orn2::world::CID_KitTemplate> {
public:
    kesk::orn2::world::IObject* createObject() override {
        ++made;
        return new kesk::orn2::world::PlayerObject(this);
    }

    int32_t made = 0;
};

class SpawnedSoldierModule final : public kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<kesk::orn2::ClassInfo>& classes) override {
        classes.push_back({kesk::orn2::world::CID_VDSoldierTemplate, "test.spawnedSoldierTemplate",
                           &SpawnedSoldierTemplate::create});
        classes.push_back({kesk::orn2::world::CID_KitTemplate, "test.spawnedKitTemplate", &SpawnedKitTemplate::create});
    }
};

class SpawnWorld {
public:
    static constexpr const char* c_kitTemplate = "SpawnKit";

    // The soldier template made under that name and a kit template; the groups 1 and 2 of teams 1 and 2 are made
    // empty.
    SpawnWorld(kesk::orn2::world::ObjectTemplateManager& templates,
               const std::string& soldierTemplate = "USSoldier")
        : m_savedManager(kesk::orn2::world::spawnPointManager) {
        using namespace kesk::orn2;
        auto* module = new SpawnedSoldierModule();
        classManager->registerModule(module);
        module->release();
        soldiers = dynamic_cast<SpawnedSoldierTemplate*>(
            templates.createTemplate(world::CID_VDSoldierTemplate, soldierTemplate));
        kits = dynamic_cast<SpawnedKitTemplate*>(templates.createTemplate(world::CID_KitTemplate, c_kitTemplate));
        spawns = static_cast<kesk::vd::VDSpawnPointManager*>(static_cast<world::ISpawnPointManager*>(
            createObject<kesk::vd::VDSpawnPointManager>(world::IID_ISpawnPointManager, 0)));
        world::spawnPointManager = spawns;
        for (int32_t team : {1, 2}) {
            spawns->setCurrentGroup(static_cast<uint32_t>(team));
            spawns->getCurrentGroup()->team = team;
        }
    }
    ~SpawnWorld() {
        for (kesk::vd::VDSpawnPoint* point : m_points) point->destroy();
        kesk::orn2::world::spawnPointManager = m_savedManager;
        spawns->release();
    }
    SpawnWorld(const SpawnWorld&) = delete;
    SpawnWorld& operator=(const SpawnWorld&) = delete;

    // A game spawn point of the group at the place, with the template's extras; the group is made when new.
    kesk::vd::VDSpawnPoint* addPoint(int32_t group, const kesk::orn2::Vec3& at, bool paratrooper = false,
                                     bool enterOnSpawn = false) {
        using namespace kesk::orn2;
        auto* pointTemplate = static_cast<kesk::vd::VDSpawnPointTemplate*>(static_cast<world::IObjectTemplate*>(
            kesk::vd::VDSpawnPointTemplate::create(world::IID_IObjectTemplate, 0)));
        pointTemplate->m_group = group;
        pointTemplate->m_spawnAsParaTroper = paratrooper;
        pointTemplate->m_enterOnSpawn = enterOnSpawn;
        auto* point = static_cast<kesk::vd::VDSpawnPoint*>(pointTemplate->createObject());
        // The point keeps its template.
        pointTemplate->release();
        point->init();
        point->setPosition(at);
        m_points.push_back(point);
        return point;
    }
    kesk::vd::SpawnGroup* group(int32_t number) { return spawns->findGroup(static_cast<uint32_t>(number)); }

    // Kit 0 of both teams is the kit template.
    void giveKits(kesk::vd::Game& game) {
        for (int32_t team : {1, 2}) game.setKit(team, 0, c_kitTemplate);
    }

    SpawnedSoldierTemplate* soldiers = nullptr;
    SpawnedKitTemplate* kits = nullptr;
    kesk::vd::VDSpawnPointManager* spawns = nullptr;

private:
    kesk::orn2::world::ISpawnPointManager* m_savedManager;
    std::vector<kesk::vd::VDSpawnPoint*> m_points;
};

}  // namespace vdtest
