#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/Module.h"
#include "Engine/World/Physics/BasicPhysicsSystem.h"
#include "Engine/World/Physics/PhysicsNode.h"
#include "Engine/World/Physics/PhysicsNodeManager.h"
#include "Engine/World/PhysicsModule.h"
#include "support/PhysicsOwnerFake.h"

namespace physicstest {

using namespace kesk::orn2;
using namespace kesk::orn2::world;
using testsupport::BoxGeometryFake;
using testsupport::PhysicsOwnerFake;
using testsupport::PhysicsTemplateFake;

// The memory pool classes the physics module's init asks the registry for.
struct PoolClasses : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override { getMemoryPoolClasses(classes); }
};

// A registry with the pool classes, the physics module initialised (its pools outlive the test, as in the
// server) and a fresh physics system in its holder.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() : m_previousClasses(classManager), m_previousSystem(basicPhysicsSystem) {
        classManager = static_cast<IClassManager*>(new ClassManager());
        auto* pools = new PoolClasses();
        classManager->registerModule(pools);
        pools->release();
        classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        m_module->init();
        system = static_cast<BasicPhysicsSystem*>(
            static_cast<IPhysicsSystem*>(createObject<BasicPhysicsSystem>(IID_IPhysicsSystem, 0)));
        basicPhysicsSystem = system;
    }
    ~PhysicsTest() override {
        for (IPhysicsNode* node : m_nodes) node->release();
        basicPhysicsSystem = m_previousSystem;
        system->release();
        m_module->release();
        classManager->release();
        classManager = m_previousClasses;
    }

    // A pool node moving the owner; released by the fixture.
    PhysicsNode* makeNode(PhysicsOwnerFake& owner) {
        auto* node = new PhysicsNode();
        EXPECT_NE(node, nullptr);
        node->setOwner(&owner);
        owner.attach(node);
        m_nodes.push_back(node);
        return node;
    }

    // A body at rest without drag, held by the fixture: the plain free body of most cases.
    PhysicsNode* makeFreeBody(PhysicsOwnerFake& owner) {
        PhysicsNode* node = makeNode(owner);
        node->setDrag(0.0f);
        return node;
    }

    std::string run(const std::string& line) {
        static const bool registered = consoleRegistry.registerConsoleObjects(physicsConsoleObjects());
        (void)registered;
        const int32_t saved = io::mainConsole.getAccessLevel();
        io::mainConsole.setAccessLevel(c_fullAccess);
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        io::mainConsole.setAccessLevel(saved);
        return result;
    }

    BasicPhysicsSystem* system = nullptr;

private:
    IClassManager* m_previousClasses;
    IPhysicsSystem* m_previousSystem;
    PhysicsModule* m_module = new PhysicsModule();
    std::vector<IPhysicsNode*> m_nodes;
};

}  // namespace physicstest
