// A soldier made from a real template in a world of real physics on flat test ground, stepped as the game's tick
// steps it: its input first, then the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Geom/IGeometry.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/ObjTemplVDModule.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Physics/IResponsePhysics.h"
#include "Engine/World/Soldier/VDSoldier.h"
#include "Engine/World/Soldier/VDSoldierTemplate.h"
#include "support/BoxCollisionMesh.h"
#include "support/FakeStateMachine.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedSkeletonPools.h"
#include "support/SoldierSkeletonBytes.h"
#include "support/TempDir.h"
#include "support/VehicleWorld.h"

namespace worldtest {
namespace soldierwalktest {
namespace {

using kesk::orn2::Vec3;
using kesk::orn2::world::IPhysicsNode;
using kesk::orn2::world::VDSoldier;
namespace world = kesk::orn2::world;
namespace io = kesk::orn2::io;

class SoldierWalkTest : public ::testing::Test {
protected:
    SoldierWalkTest() {
        dir.write("soldier.ske", vdtest::soldierSkeletonBytes());
        states.add(vdtest::FakeState{"Lb_Run"}).add(vdtest::FakeState{"Ub_Run"});
        for (const char* name : {"Lb_Run", "Ub_Run"})
            states.machine().getState(vdtest::FakeStateMachine::index(name))->setSpeed(1.0f, 1.0f, 1.0f);
        states.addSoldierStates();
        m_module = new world::ObjTemplVDModule();
        kesk::orn2::classManager->registerModule(m_module);
        m_module->release();
        m_module->init();
        auto* walker = dynamic_cast<world::VDSoldierTemplate*>(
            ground.templates->createTemplateByTypeName("VDSoldier", "walker"));
        EXPECT_NE(walker, nullptr);
        if (!walker) return;
        walker->createSkeleton("soldier.ske");
        walker->setPhysicsFlag(world::mobilePhysics, true);
        walker->setPhysicsFlag(world::collisionPhysics, true);
        walker->setDefaultInitState(0, "Lb_Run");
        walker->setDefaultInitState(1, "Ub_Run");
    }
    ~SoldierWalkTest() override { m_module->shutdown(); }

    // Standing on the ground (height 10) in a box 1.8 high about its origin.
    VDSoldier* stand() {
        auto* soldier = dynamic_cast<VDSoldier*>(ground.place("walker", Vec3(0.0f, 10.9f, 0.0f)));
        EXPECT_NE(soldier, nullptr);
        if (!soldier) return nullptr;
        soldier->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&body);
        if (auto* response = kesk::orn2::queryAs<world::IResponsePhysics>(soldier->m_responsePhysics,
                                                                          world::IID_IResponsePhysics))
            response->setGeometryDirty();
        return soldier;
    }
    // Forty-five ticks of a soldier holding forward from rest, checked as it goes; the soldier goes afterwards.
    void walkForward(bool controlled);
    static IPhysicsNode* nodeOf(VDSoldier* soldier) {
        return kesk::orn2::queryAs<IPhysicsNode>(soldier->m_physicsNode, world::IID_IPhysicsNode);
    }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedSkeletonPools skeletonPools{16};
    vdtest::FakeStateMachine states;
    testsupport::BoxCollisionMesh body{Vec3(0.3f, 0.9f, 0.3f)};
    testsupport::VehicleWorld ground;

private:
    world::ObjTemplVDModule* m_module = nullptr;
};

// Holding forward from rest, the body's speed along its facing follows the ramp of the forward byte through the
// friction step, which takes its limits from the ground normal of the soldier's own contact handling: it rises while
// the byte rises to full over seven ticks, settles at 6 units a second, and the body stays on the ground. A soldier
// its player controls is deactivated, left out of the world's passes and stepped on its own after them, as the
// game's tick steps what a player controls: it walks the same.
TEST_F(SoldierWalkTest, HoldingForwardFollowsTheRampedSpeed) {
    for (const bool controlled : {false, true}) {
        SCOPED_TRACE(controlled ? "controlled by its player" : "in the world's passes");
        walkForward(controlled);
        if (HasFatalFailure()) return;
    }
}

void SoldierWalkTest::walkForward(bool controlled) {
    VDSoldier* soldier = stand();
    ASSERT_NE(soldier, nullptr);
    IPhysicsNode* node = nodeOf(soldier);
    ASSERT_NE(node, nullptr);
    if (controlled) world::deactivateObjectTree(soldier, false);
    kesk::vd::PlayerInput forward;
    forward.setPresent(io::c_PIThrottle, true);
    forward.m_values[io::c_PIThrottle] = 1.0f;

    std::vector<float> speeds;
    for (int i = 0; i < 45; ++i) {
        soldier->handleInput(nullptr, forward, testsupport::VehicleWorld::c_tick);
        if (controlled) {
            soldier->update(testsupport::VehicleWorld::c_tick, 0);
            ground.nodes->update(testsupport::VehicleWorld::c_tick, node);
        }
        ground.tick();
        if (controlled) ground.responses->updateObject(testsupport::VehicleWorld::c_tick, soldier);
        speeds.push_back(node->getVelocity().z);
    }
    for (int i = 1; i < 7; ++i) EXPECT_GT(speeds[i], speeds[i - 1]) << "tick " << i;
    EXPECT_LT(speeds[0], 1.0f) << "the first tick's target is (20/127)² of 6";
    for (int i = 7; i < 45; ++i) EXPECT_LT(speeds[i], 6.0f * 1.03f) << "tick " << i;
    EXPECT_NEAR(speeds.back(), 6.0f, 0.01f);
    EXPECT_NEAR(node->getVelocity().x, 0.0f, 1e-3f) << "along its facing only";
    EXPECT_NEAR(soldier->getPosition().y, 10.9f, 0.1f) << "on the ground";
    EXPECT_GT(soldier->getPosition().z, 4.0f);
    EXPECT_EQ(soldier->getNetworkStateBits() & 0x4F, 0x41) << "walking forward with the ground's contact";
    soldier->destroy();
    ground.objects->deleteKilledObjects();
}

}  // namespace
}  // namespace soldierwalktest
}  // namespace worldtest
