#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/IEngineDrive.h"
#include "Engine/World/Lod/ILodObject.h"
#include "VehicleFixture.h"
#include "support/PhysicsOwnerFake.h"

namespace vehiclepartstest {
namespace physicsenginetest {
namespace {

constexpr float c_tick = 1.0f / 30.0f;
// 3.5 x 10 / 0.94 with one gear, and the torque at full throttle, 0.7 x 60.
constexpr float c_gearFactor = 37.234043f;

class PhysicsEngineTest : public VehicleTest {
protected:
    // The hull at the height with the engine's node, the engine of the type.
    PhysicsEngine* engineAt(int32_t type, float height) {
        motor->setEngineType(type);
        vehicle = make();
        vehicle->setPosition(Vec3(0, height, 0));
        return engineOf(vehicle)->getEngineNode();
    }
    IPhysicsNode* hullNode() { return queryAs<IPhysicsNode>(vehicle->m_physicsNode, IID_IPhysicsNode); }

    IObject* vehicle = nullptr;
};

// Only |throttle| >= 0.05 wakes the vehicle, and never a frozen one; otherwise the node follows the root.
TEST_F(PhysicsEngineTest, AnOpenThrottleKeepsTheVehicleAwake) {
    const struct {
        const char* what;
        float throttle;
        int32_t rootCounter, rootAfter, nodeAfter;
    } cases[] = {
        {"0.05 wakes", 0.05f, 10, 100, 100},
        {"0.049 follows the root", 0.049f, 10, 10, 10},
        {"reverse wakes too", -0.5f, 0, 100, 100},
        {"a frozen vehicle stays frozen", 0.5f, -1, -1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsEngine* node = engineAt(c_ETCar, 20.0f);
        node->setSleepCounter(100);
        hullNode()->setSleepCounter(c.rootCounter);
        node->m_throttle = c.throttle;
        node->update(c_tick);
        EXPECT_EQ(hullNode()->getSleepCounter(), c.rootAfter);
        EXPECT_EQ(node->getSleepCounter(), c.nodeAfter);
        EXPECT_EQ(hullNode()->getAcceleration(), Vec3()) << "a car engine pushes nothing itself";
    }
}

// Thrust along the engine's forward axis: x = throttle - speed along it x air factor / noPropellerEffectAtSpeed,
// F = |throttle| x 0.1 + x |x|, times the gear factor; the air factor falls from 1 on the ground to 0 at 1000.
TEST_F(PhysicsEngineTest, ThrustFallsWithSpeedWhereTheAirIsThick) {
    const struct {
        const char* what;
        float height, speed, noEffectAt, throttle, push;
    } cases[] = {
        {"at rest on the ground", 0.0f, 0.0f, 100.0f, 1.0f, 1.1f * c_gearFactor},
        {"at the no-effect speed on the ground", 0.0f, 100.0f, 100.0f, 1.0f, 0.1f * c_gearFactor},
        {"half way up the speed costs half", 500.0f, 100.0f, 100.0f, 1.0f, 0.35f * c_gearFactor},
        {"where the air has thinned out it costs nothing", 1000.0f, 100.0f, 100.0f, 1.0f, 1.1f * c_gearFactor},
        {"no no-effect speed: no loss", 0.0f, 100.0f, 0.0f, 1.0f, 1.1f * c_gearFactor},
        {"half throttle", 0.0f, 0.0f, 100.0f, 0.5f, 0.3f * c_gearFactor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        motor->m_noPropellerEffectAtSpeed = c.noEffectAt;
        PhysicsEngine* node = engineAt(c_ETPlane, c.height);
        hullNode()->setVelocity(Vec3(0, 0, c.speed));
        node->m_throttle = c.throttle;
        node->update(c_tick);
        EXPECT_NEAR(hullNode()->getAcceleration().z, c.push, 1e-3f);
        EXPECT_EQ(hullNode()->getAcceleration().x, 0.0f);
    }
}

// A water engine races without pushing out of the water and pushes under it; any other engine stops under water.
TEST_F(PhysicsEngineTest, TheWaterDecidesWhatAPropellerDoes) {
    const struct {
        const char* what;
        int32_t type;
        float water, throttle, throttleAfter, push;
    } cases[] = {
        {"a boat lifted out of the water", c_ETShip, -100.0f, 0.5f, 1.0f, 0.0f},
        {"a boat idling out of the water", c_ETShip, -100.0f, 0.02f, 0.02f, (0.002f + 0.0004f) * c_gearFactor},
        {"a boat under water pushes", c_ETShip, 30.0f, 0.5f, 0.5f, 0.3f * c_gearFactor},
        {"a plane under water stops", c_ETPlane, 30.0f, 0.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.terrain.waterLevel = c.water;
        PhysicsEngine* node = engineAt(c.type, 20.0f);
        node->m_throttle = c.throttle;
        node->update(c_tick);
        EXPECT_NEAR(node->m_throttle, c.throttleAfter, 1e-6f);
        EXPECT_NEAR(hullNode()->getAcceleration().z, c.push, 1e-3f);
    }
}

// The wheels of a side take its throttle, limited to one; the parts on the engine (a track's scrolling texture, as
// the animated bundle asks the node) follow the same drive unlimited.
TEST_F(PhysicsEngineTest, TracksSteerBySide) {
    const struct {
        int32_t type;
        float side, throttle, drive;
    } cases[] = {{c_ETTank, 1.0f, 0.25f, 0.25f}, {c_ETTank, -1.0f, 1.0f, 1.75f}, {c_ETTank, 0.0f, 1.0f, 1.0f},
                 {c_ETCar, 1.0f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        PhysicsEngine* node = engineAt(c.type, 20.0f);
        node->m_throttle = 1.0f;
        node->m_steer = 0.5f;
        EXPECT_NEAR(node->getSideThrottle(c.side), c.throttle, 1e-6f) << c.type << " side " << c.side;
        auto* drive = dynamic_cast<IEngineDrive*>(static_cast<IPhysicsNode*>(node));
        ASSERT_NE(drive, nullptr);
        EXPECT_NEAR(drive->getDriveSpeed() * drive->getSideFactor(c.side), c.drive, 1e-6f)
            << c.type << " side " << c.side;
    }
}

// The load is force . direction x gear factor / throttle torque: limited to [-1, 1] on the ground, a track's
// hardest wheel, otherwise a decaying average.
TEST_F(PhysicsEngineTest, WheelFeedbackGathersTheLoad) {
    const struct {
        const char* what;
        int32_t type;
        float throttle, torque, before, count, force, answer, after;
    } cases[] = {
        {"a ground engine's load is limited", c_ETCar, 1.0f, 60.0f, 0.0f, 0.0f, 2.0f, 1.0f, 0.99f},
        {"the average decays", c_ETPlane, 1.0f, 60.0f, 0.5f, 1.0f, 0.5f, 0.443262f, 0.4669149f},
        {"a track keeps its hardest wheel", c_ETTank, 1.0f, 60.0f, 0.3f, 0.0f, 0.2f, 0.177305f, 0.3f},
        {"a track in reverse keeps the lowest", c_ETTank, -1.0f, 60.0f, 0.3f, 0.0f, 0.2f, 0.177305f, 0.177305f},
        {"no torque, no load", c_ETPlane, 1.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        motor->m_torque = c.torque;
        PhysicsEngine* node = engineAt(c.type, 20.0f);
        node->m_throttle = c.throttle;
        node->m_wheelFeedback = c.before;
        node->m_feedbackCount = c.count;
        EXPECT_NEAR(node->addWheelFeedback(Vec3(0, 0, c.force), Vec3(0, 0, 1)), c.answer, 1e-5f);
        EXPECT_NEAR(node->m_wheelFeedback, c.after, 1e-5f);
    }
}

TEST_F(PhysicsEngineTest, TheGearFactorFollowsTheGearCurve) {
    motor->setNumberOfGears(4);
    PhysicsEngine* node = engineAt(c_ETCar, 20.0f);
    const struct {
        int32_t gear;
        float factor;
    } cases[] = {{1, 11.023622f}, {2, 18.918919f}, {4, c_gearFactor}};
    for (const auto& c : cases) {
        node->m_gear = c.gear;
        EXPECT_NEAR(node->getGearFactor(), c.factor, 1e-4f) << c.gear;
    }
}

// A propeller: the first part of the engine is a level-of-detail object; its selector compares |throttle| and
// the blades it shows turn by throttle x 400 degrees a tick when slow, throttle x 20 otherwise.
class Blade final : public testsupport::PhysicsOwnerFake {};

// The selector only keeps the value it was told.
class ThrottleSelector final : public ILodSelector {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return this; }
    int32_t selectLod(ILodObject*) override { return 0; }
    void setCompareValue(float value) override { compared = value; }
    float getCompareValue() override { return compared; }
    int32_t getClassId() override { return 38059; }

    float compared = -1.0f;
};

class Propeller final : public testsupport::PhysicsOwnerFake, public ILodObject {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_ILodObject) return interfaceOf<ILodObject>(this);
        return PhysicsOwnerFake::queryInterface(iid);
    }
    ILodSelector* getLodSelector() override { return &selector; }
    const std::vector<IObject*>& getChildren() override { return levels; }
    IObject* getFirstChild() override { return &blade; }

    Blade blade;
    ThrottleSelector selector;
    std::vector<IObject*> levels{&blade};
};

class Hub final : public testsupport::PhysicsOwnerFake {
public:
    IObject* getFirstChild() override { return &propeller; }
    Propeller propeller;
};

TEST_F(PhysicsEngineTest, ThePropellerTurnsWithTheThrottle) {
    motor->setEngineType(c_ETPlane);
    const struct {
        float throttle;
        Vec3 right;
    } cases[] = {{0.05f, {0.939693f, 0.342020f, 0}}, {0.5f, {0.984808f, 0.173648f, 0}}, {-0.5f, {0.984808f, -0.173648f, 0}}};
    for (const auto& c : cases) {
        Hub hub;
        auto* node = new PhysicsEngine();
        node->setTemplate(motor);
        node->setOwner(&hub);
        node->m_throttle = c.throttle;
        node->update(c_tick);
        EXPECT_NEAR(hub.propeller.selector.compared, std::fabs(c.throttle), 1e-6f);
        const Vec3 right = hub.propeller.blade.getTransform().row(0);
        EXPECT_NEAR(right.x, c.right.x, 1e-5f) << c.throttle;
        EXPECT_NEAR(right.y, c.right.y, 1e-5f) << c.throttle;
        node->release();
    }
}

}  // namespace
}  // namespace physicsenginetest
}  // namespace vehiclepartstest
