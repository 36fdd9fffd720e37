#pragma once
#include <gtest/gtest.h>

#include <list>

#include "Engine/Core/IClassManager.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/ObjectTemplateManager.h"
#include "TreeFakes.h"
#include "WorldFakes.h"

namespace worldtest {

// The base module's template classes in the test's class registry, once for the process.
inline void registerTemplateClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    auto* module = new ObjTemplBaseModule();
    classManager->registerModule(module);
    module->release();
}

// A real template manager with the base module's type names, over a real object manager.
class TemplateManagerTest : public ::testing::Test {
protected:
    TemplateManagerTest() {
        registerFakeCullers();
        registerTemplateClasses();
        objects = new ObjectManager();
        objectManager = objects;
        manager = new ObjectTemplateManager();
        objectTemplateManager = manager;
        ObjTemplBaseModule* module = new ObjTemplBaseModule();
        module->init();
        module->shutdown();
        module->release();
    }
    ~TemplateManagerTest() override {
        manager->removeAllTemplates();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        EXPECT_EQ(pool.used(), 0) << "an object was not freed";
        EXPECT_EQ(projectiles.used(), 0) << "a projectile was not freed";
        objectTemplateManager = nullptr;
        manager->release();
        objectManager = nullptr;
        objects->release();
    }

    IObjectTemplate* create(const char* type, const char* name) {
        return manager->createTemplateByTypeName(type, name);
    }

    // An object of the template that can take parts or be one.
    IObject* makePart(IObjectTemplate* objectTemplate) {
        IObject* object = objectTemplate->createObject();
        if (object) object->m_physicsNode = &nodes.emplace_back();
        return object;
    }

    ScopedObjectPool pool;
    ScopedProjectilePool projectiles;
    ScopedRelativeTransformPool transforms;
    std::list<FakePhysicsNode> nodes;
    ObjectManager* objects;
    ObjectTemplateManager* manager;
};

}  // namespace worldtest
