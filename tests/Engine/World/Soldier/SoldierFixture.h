#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../GameTemplateFixture.h"
#include "../SimpleObjectFakes.h"
#include "../TestGamePlayer.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "support/FakeStateMachine.h"
#include "support/PhysicsNodeFake.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedSkeletonPools.h"
#include "support/SoldierSkeletonBytes.h"
#include "support/TempDir.h"

namespace worldtest {

// A player whose vehicle changes are recorded, and whose default vehicle the test sets.
class VehicleRecordingPlayer : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    IObject* getDefaultVehicle() override { return defaultVehicle; }
    bool setVehicle(IObject* object, int32_t inputId) override {
        vehicles.emplace_back(object, inputId);
        return true;
    }

    IObject* defaultVehicle = nullptr;
    std::vector<std::pair<IObject*, int32_t>> vehicles;
};

// A soldier's physics node: it moves the soldier itself and sums what is pushed onto it.
class SoldierBodyNode final : public testsupport::PhysicsNodeFake {
public:
    const Mat4& getTransform() override { return owner->getTransform(); }
    void setTransform(const Mat4& t) override { owner->setTransform(t); }
    void addForceAtRelativePoint(const Vec3&, const Vec3& a) override { pushed = add(pushed, a); }
    Vec3 pushed;
};

// Soldier templates made by the game module's type name with its commands and the base module's on the main
// console, a skeleton file "soldier.ske" of the bones the soldier's rules look up in the working folder, the
// skeleton pools, the physics fakes, and a fake state machine holding every state a soldier looks up.
class SoldierFixture : public GameTemplatesTest {
protected:
    SoldierFixture() {
        consoleRegistry.registerConsoleObjects(objTemplBaseConsoleObjects());
        consoleRegistry.registerConsoleObjects(objTemplVDConsoleObjects());
        dir.write("soldier.ske", vdtest::soldierSkeletonBytes());
    }
    ~SoldierFixture() override {
        // The skeletons go back to their pools before the pools go.
        for (IObject* object : m_made) object->destroy();
        objects->removeAllObjects();
        objects->deleteKilledObjects();
        manager->removeAllTemplates();
        consoleRegistry.unregisterConsoleObjects(objTemplVDConsoleObjects());
        consoleRegistry.unregisterConsoleObjects(objTemplBaseConsoleObjects());
    }

    // The lines run with the new template active; a soldier template reads the skeleton first unless told not to.
    VDSoldierTemplate* soldierTemplate(const std::string& name, const std::vector<std::string>& lines = {},
                                       bool withSkeleton = true) {
        EXPECT_EQ(run("ObjectTemplate.create VDSoldier " + name), name);
        auto* t = dynamic_cast<VDSoldierTemplate*>(manager->getTemplate(name));
        EXPECT_NE(t, nullptr) << name;
        if (withSkeleton) { EXPECT_EQ(run("ObjectTemplate.createSkeleton soldier.ske"), ""); }
        runAll(lines);
        return t;
    }
    void runAll(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) EXPECT_EQ(run(line), "") << line;
    }
    IObjectTemplate* plain(const std::string& type, const std::string& name,
                           const std::vector<std::string>& lines = {}) {
        EXPECT_EQ(run("ObjectTemplate.create " + type + " " + name), name);
        runAll(lines);
        return manager->getTemplate(name);
    }
    // Made and initialised; destroyed at the test's end.
    VDSoldier* soldier(VDSoldierTemplate* t) {
        auto* made = dynamic_cast<VDSoldier*>(t->createObject());
        EXPECT_NE(made, nullptr);
        return adopt(made);
    }
    template <typename S>
    S* adopt(S* made) {
        if (!made) return nullptr;
        made->init();
        m_made.push_back(made);
        return made;
    }
    // The object of the test's list, taken off it, for a test that ends it itself.
    void forget(IObject* object) { std::erase(m_made, object); }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedSkeletonPools skeletonPools{64};
    vdtest::FakeStateMachine states;
    ScopedPhysicsFakes physics;
    std::vector<IObject*> m_made;
};

}  // namespace worldtest
