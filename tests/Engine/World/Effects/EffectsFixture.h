#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Geom/Mesh/ParticleSystem.h"
#include "Engine/World/Effects/Particle.h"
#include "Engine/World/ObjTemplFxModule.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/Physics/PhysicsPools.h"
#include "Engine/World/Physics/PointPhysicsNode.h"
#include "../SimpleObjectFakes.h"
#include "support/RestoreGlobal.h"

namespace worldtest {

// The effects module's classes beside the base module's and its init run on each test's managers: its pools,
// its commands on the main console and its type names. The switch of the particles and the global generator are
// put back at the end.
class EffectsFixture : public SimpleObjectFixture {
protected:
    EffectsFixture() {
        static const bool once = [] {
            auto* module = new ObjTemplFxModule();
            classManager->registerModule(module);
            module->release();
            return consoleRegistry.registerConsoleObjects(objectConsoleObjects());
        }();
        (void)once;
        auto* module = new ObjTemplFxModule();
        EXPECT_TRUE(module->init());
        EXPECT_TRUE(module->shutdown());
        module->release();
    }
    // The objects go while the pool of their geometries is still there.
    ~EffectsFixture() override {
        objects->removeAllObjects();
        objects->deleteKilledObjects();
    }

    template <typename T>
    T* made(const char* type, const char* name) {
        EXPECT_EQ(run(std::string("ObjectTemplate.create ") + type + " " + name), name);
        return dynamic_cast<T*>(manager->getTemplate(name));
    }
    // The script the template writes back, all its writes joined.
    static std::string saved(IObjectTemplate* t) {
        RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out));
        std::string all;
        for (const std::string& w : out.writes) all += w;
        return all;
    }
    // One property of a template type: what a new template reads, a text set and what it then reads.
    struct PropertyCase {
        const char* property;
        const char* fresh;
        const char* set;
        const char* readBack;
    };
    // Each case on a new template of the type of its own.
    void expectPropertiesReadBack(const char* type, std::initializer_list<PropertyCase> cases) {
        for (const PropertyCase& c : cases) {
            const std::string name = std::string("t_") + c.property;
            EXPECT_EQ(run(std::string("ObjectTemplate.create ") + type + " " + name), name);
            const std::string command = std::string("ObjectTemplate.") + c.property;
            EXPECT_EQ(run(command), c.fresh) << c.property;
            EXPECT_EQ(run(command + " " + c.set), "") << c.property;
            EXPECT_EQ(run(command), c.readBack) << c.property;
        }
    }
    // How many elements of an effects pool and its chained pools are out.
    static int32_t usedOf(IMemoryPool* pool) {
        int32_t used = 0;
        for (auto* p = static_cast<MemoryPool*>(pool); p; p = p->chainedPool()) used += p->usedCount();
        return used;
    }

    // The geometry module's pool of sprite geometries, which its own init makes on the server.
    ScopedPool<IMemoryPool*> m_particleSystems{geom::particleSystemPool, sizeof(geom::ParticleSystem), 1024};
    vdtest::RestoreGlobal<bool> m_particlesSwitch{particlesDisabled};
    vdtest::RestoreGlobal<RandomGenerator> m_random{globalRandom};
};

// Every message a recording part hears, as "<template name> <message>".
inline std::vector<std::string> partMessages;

// A part that writes down each message it is given; its template is created as "RecordingPart".
class RecordingPart final : public SimpleObject {
public:
    using SimpleObject::SimpleObject;
    void handleMessage(uint32_t message, uint32_t argument) override {
        partMessages.push_back(m_template->getName() + " " + std::to_string(message));
        SimpleObject::handleMessage(message, argument);
    }

protected:
    ~RecordingPart() override = default;
};

class RecordingPartTemplate final : public SimpleObjectTemplate {
public:
    static constexpr uint32_t c_classId = 0x7E57AB1E;
    uint32_t getClassId() override { return c_classId; }
    IObject* createObject() override { return new RecordingPart(this); }

protected:
    ~RecordingPartTemplate() override = default;
};

// The recording part's class with the class manager once, and its type name on the test's template manager.
inline void registerRecordingPart(ObjectTemplateManager& templates) {
    static const bool once = [] {
        struct PartModule : ModuleBase {
            void getClasses(std::vector<ClassInfo>& classes) override {
                classes.push_back(
                    {RecordingPartTemplate::c_classId, "test.RecordingPart", &createObject<RecordingPartTemplate>});
            }
        };
        auto* module = new PartModule();
        classManager->registerModule(module);
        module->release();
        return true;
    }();
    (void)once;
    templates.registerTemplateType(RecordingPartTemplate::c_classId, "RecordingPart");
    partMessages.clear();
}

// The point nodes of particles, from a pool of their own, and a real node manager they are listed in.
class ParticleWorld {
public:
    ParticleWorld() : m_nodes(pointPhysicsNodePool, sizeof(PointPhysicsNode), 64) {
        physicsNodeManager = m_manager;
    }
    ~ParticleWorld() { m_manager->release(); }

    std::vector<IPhysicsNode*> listed() const {
        std::vector<IPhysicsNode*> nodes;
        m_manager->forEachNode([&](IPhysicsNode* node) { nodes.push_back(node); });
        return nodes;
    }
    int32_t nodesOut() const { return m_nodes.used(); }

private:
    ScopedPool<IAllocator*> m_nodes;
    vdtest::RestoreGlobal<IPhysicsNodeManager*> m_savedManager{physicsNodeManager};
    PhysicsNodeManager* m_manager = new PhysicsNodeManager();
};

}  // namespace worldtest
