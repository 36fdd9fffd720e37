#pragma once
// A world that vehicles and crates can be built in from real templates and stepped tick by tick as the game's
// simulation tick steps them: its own class registry with the object, physics and template classes, real object,
// template, node and response managers, a test terrain, a material stand-in and the template commands on the
// main console. Installed for the life of the value; every holder it sets is given back.
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/Vec2.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Armor.h"
#include "Engine/World/Module.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjTemplVehicleModule.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/ObjectModule.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "Engine/World/Physics/BasicPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/Physics/ResponsePhysicsManager.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/PhysicsModule.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "Engine/World/VehicleParts/Spring.h"
#include "Engine/World/VDMaterialSystemModule.h"
#include "support/MaterialManagerStandIn.h"
#include "support/TestTerrain.h"

namespace testsupport {

class VehicleWorld {
public:
    using IObject = kesk::orn2::world::IObject;

    static constexpr float c_tick = 1.0f / 30.0f;

    explicit VehicleWorld(uint32_t objectCapacity = 256) {
        using namespace kesk::orn2;
        using namespace kesk::orn2::world;
        m_saved = {classManager, objectPool, relativeTransformPool, objectManager, objectTemplateManager,
                   basicPhysicsSystem, physicsNodeManager, responsePhysicsManager, geom::terrain, materialManager};
        classManager = static_cast<IClassManager*>(new ClassManager());
        struct PoolClasses : ModuleBase {
            void getClasses(std::vector<ClassInfo>& classes) override { getMemoryPoolClasses(classes); }
        };
        for (IModule* module : {static_cast<IModule*>(new PoolClasses()), static_cast<IModule*>(new ObjectModule()),
                                static_cast<IModule*>(new PhysicsModule()),
                                static_cast<IModule*>(new ObjTemplBaseModule()),
                                static_cast<IModule*>(new ObjTemplVehicleModule())}) {
            classManager->registerModule(module);
            m_modules.push_back(module);
        }
        classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        m_objectPool = pool(c_objectPoolElementSize, objectCapacity);
        objectPool = m_objectPool;
        m_transformPool = pool(sizeof(Mat4), objectCapacity);
        relativeTransformPool = m_transformPool;
        m_savedArmors = armorPool;
        m_armorPool = pool(sizeof(Armor), objectCapacity);
        armorPool = m_armorPool;
        // The physics pools, which outlive the world as they outlive the server.
        m_modules[2]->init();

        objects = new ObjectManager();
        objectManager = objects;
        objects->initGrid(Vec2(-512.0f, -512.0f), Vec2(512.0f, 512.0f), 0, Vec3());
        templates = new ObjectTemplateManager();
        objectTemplateManager = templates;
        system = static_cast<BasicPhysicsSystem*>(
            static_cast<IPhysicsSystem*>(createObject<BasicPhysicsSystem>(IID_IPhysicsSystem, 0)));
        basicPhysicsSystem = system;
        nodes = new PhysicsNodeManager();
        physicsNodeManager = nodes;
        responses = static_cast<ResponsePhysicsManager*>(static_cast<IResponsePhysicsManager*>(
            ResponsePhysicsManager::create(IID_IResponsePhysicsManager, 0)));
        responsePhysicsManager = responses;
        geom::terrain = &terrain;
        terrain.waterLevel = -100.0f;
        materialManager = &materials;
        // The type names and the template commands.
        m_modules[3]->init();
        m_modules[4]->init();
        m_savedAccess = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
    }

    ~VehicleWorld() {
        using namespace kesk::orn2;
        using namespace kesk::orn2::world;
        io::mainConsole.setAccessLevel(m_savedAccess);
        m_modules[4]->shutdown();
        m_modules[3]->shutdown();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        templates->removeAllTemplates();
        responses->release();
        nodes->release();
        system->release();
        templates->release();
        objects->release();
        m_objectPool->release();
        m_transformPool->release();
        armorPool = m_savedArmors;
        m_armorPool->release();
        for (IModule* module : m_modules) module->release();
        classManager->release();
        classManager = m_saved.classes;
        objectPool = m_saved.objects;
        relativeTransformPool = m_saved.transforms;
        objectManager = m_saved.objectManager;
        objectTemplateManager = m_saved.templates;
        basicPhysicsSystem = m_saved.system;
        physicsNodeManager = m_saved.nodes;
        responsePhysicsManager = m_saved.responses;
        geom::terrain = m_saved.terrain;
        materialManager = m_saved.materials;
    }
    VehicleWorld(const VehicleWorld&) = delete;
    VehicleWorld& operator=(const VehicleWorld&) = delete;

    // One console line at full access; its answer.
    std::string run(const std::string& line) {
        std::string result;
        kesk::orn2::io::mainConsole.executeString(line + "\n", result);
        return result;
    }

    // A made and initialised object of the named template, placed at the position.
    IObject* place(const std::string& templateName, const kesk::orn2::Vec3& at) {
        kesk::orn2::world::IObjectTemplate* t = templates->getTemplate(templateName);
        IObject* object = t ? t->createObject() : nullptr;
        if (!object) return nullptr;
        object->init();
        object->setPosition(at);
        return object;
    }

    // The template "wheel": a wheel on a spring stiff enough to carry a car on four of them, with engine grip, and
    // four of them mounted on the engine's corners.
    kesk::orn2::world::SpringTemplate* mountWheels(kesk::orn2::world::EngineTemplate* motor) {
        using namespace kesk::orn2;
        using namespace kesk::orn2::world;
        auto* wheel = dynamic_cast<SpringTemplate*>(templates->createTemplateByTypeName("Spring", "wheel"));
        wheel->setPhysicsFlag(mobilePhysics, true);
        wheel->setPhysicsFlag(collisionPhysics, true);
        wheel->setGrip(c_PGFEngineGrip);
        wheel->setStrength(10.0f);
        wheel->setDamping(3.0f);
        for (const Vec3& at : {Vec3(-1, -0.5f, 1.5f), Vec3(1, -0.5f, 1.5f), Vec3(-1, -0.5f, -1.5f),
                               Vec3(1, -0.5f, -1.5f)})
            motor->setChildPosition(at, motor->addTemplate("wheel"));
        return wheel;
    }

    // What the game's simulation tick does for the world: the objects' updates, the bodies' integration and
    // the collision pass.
    void tick() {
        objects->updateObjects(c_tick, 0, 3);
        nodes->update(c_tick, nullptr);
        responses->setDirty();
        objects->updateCullers();
        responses->beginFrame();
        responses->update(c_tick);
        responses->setDirty();
    }

    kesk::orn2::world::ObjectManager* objects = nullptr;
    kesk::orn2::world::ObjectTemplateManager* templates = nullptr;
    kesk::orn2::world::BasicPhysicsSystem* system = nullptr;
    kesk::orn2::world::PhysicsNodeManager* nodes = nullptr;
    kesk::orn2::world::ResponsePhysicsManager* responses = nullptr;
    TestTerrain terrain;
    MaterialManagerStandIn materials;

private:
    static kesk::orn2::MemoryPool* pool(uint32_t elementSize, uint32_t count) {
        auto* made = new kesk::orn2::MemoryPool();
        made->init(elementSize, elementSize * count, 0);
        return made;
    }

    struct Saved {
        kesk::orn2::IClassManager* classes;
        kesk::orn2::IAllocator* objects;
        kesk::orn2::IAllocator* transforms;
        kesk::orn2::world::IObjectManager* objectManager;
        kesk::orn2::world::IObjectTemplateManager* templates;
        kesk::orn2::world::IPhysicsSystem* system;
        kesk::orn2::world::IPhysicsNodeManager* nodes;
        kesk::orn2::world::IResponsePhysicsManager* responses;
        kesk::orn2::geom::ITerrain* terrain;
        kesk::orn2::world::IMaterialManager* materials;
    } m_saved;
    std::vector<kesk::orn2::IModule*> m_modules;
    kesk::orn2::MemoryPool* m_objectPool = nullptr;
    kesk::orn2::MemoryPool* m_transformPool = nullptr;
    kesk::orn2::MemoryPool* m_armorPool = nullptr;
    kesk::orn2::IMemoryPool* m_savedArmors = nullptr;
    int32_t m_savedAccess = 0;
};

}  // namespace testsupport
