#pragma once
// What a game server needs to hold players: the player class in the class registry, the player, object and
// template managers, and the spectator camera's template as a level defines it. Installed for the life of the
// value; the class registry must exist first.
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/World/BinTreeCuller.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/QuadTreeCuller.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/TreeFakes.h"
#include "Engine/World/WorldFakes.h"
#include "Game/Players/VDPlayer.h"
#include "support/RestoreGlobal.h"

namespace vdtest {

class PlayerClassModule : public kesk::orn2::ModuleBase {
public:
    void getClasses(std::vector<kesk::orn2::ClassInfo>& classes) override {
        classes.push_back({kesk::vd::CID_VDPlayer, kesk::vd::c_vdPlayerClassName,
                           &kesk::orn2::createObject<kesk::vd::VDPlayer>});
    }
};

class PlayerWorld {
public:
    // Without `withPlayerClass` the class registry offers the player class already (the main game module does).
    // `realCullers`: the object manager's spatial queries find the objects placed in its grid.
    explicit PlayerWorld(bool withPlayerClass = true, bool realCullers = false) {
        using namespace kesk::orn2;
        if (realCullers) registerRealCullers();
        if (withPlayerClass) {
            IModule* module = new PlayerClassModule();
            classManager->registerModule(module);
            module->release();
        }
        IModule* baseTemplates = new world::ObjTemplBaseModule();
        classManager->registerModule(baseTemplates);
        baseTemplates->release();
        worldtest::registerFakeCullers();
        objects = new world::ObjectManager();
        world::objectManager = objects;
        templates = new world::ObjectTemplateManager();
        world::objectTemplateManager = templates;
        auto* base = new world::ObjTemplBaseModule();
        base->init();
        base->shutdown();
        base->release();
        templates->createTemplateByTypeName("FreeCamera", "MultiPlayerFreeCamera");
        players = new world::PlayerManager();
        world::playerManager = players;
        // No physics pools here: the cameras go without bodies.
        m_savedMakers = world::physicsComponentMakers;
        world::physicsComponentMakers = {};
    }
    // The game server goes first: it lets go of its players.
    ~PlayerWorld() {
        using namespace kesk::orn2;
        world::physicsComponentMakers = m_savedMakers;
        players->release();
        templates->removeAllTemplates();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        templates->release();
        objects->release();
    }
    PlayerWorld(const PlayerWorld&) = delete;
    PlayerWorld& operator=(const PlayerWorld&) = delete;

    vdtest::RestoreGlobal<kesk::orn2::world::IObjectManager*> keepObjects{kesk::orn2::world::objectManager};
    vdtest::RestoreGlobal<kesk::orn2::world::IObjectTemplateManager*> keepTemplates{
        kesk::orn2::world::objectTemplateManager};
    vdtest::RestoreGlobal<kesk::orn2::world::IPlayerManager*> keepPlayers{kesk::orn2::world::playerManager};
    worldtest::ScopedObjectPool pool;
    worldtest::ScopedRelativeTransformPool transforms;
    kesk::orn2::world::ObjectManager* objects = nullptr;
    kesk::orn2::world::ObjectTemplateManager* templates = nullptr;
    kesk::orn2::world::PlayerManager* players = nullptr;

private:
    static void registerRealCullers() {
        struct CullerClasses : kesk::orn2::ModuleBase {
            void getClasses(std::vector<kesk::orn2::ClassInfo>& classes) override {
                classes.push_back({kesk::orn2::world::CID_QuadTreeCuller, "kesk.orn2.world.Culler.QuadTreeCuller",
                                   kesk::orn2::world::createQuadTreeCuller});
                classes.push_back({kesk::orn2::world::CID_BinTreeCuller, "kesk.orn2.world.Culler.BinTreeCuller",
                                   kesk::orn2::world::createBinTreeCuller});
            }
        };
        auto* module = new CullerClasses();
        kesk::orn2::classManager->registerModule(module);
        module->release();
    }

    kesk::orn2::world::PhysicsComponentMakers m_savedMakers;
};

}  // namespace vdtest
