#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "VehicleFixture.h"
#include "support/BoxCollisionMesh.h"

namespace vehiclepartstest {
namespace vehiclescenariotest {
namespace {

using testsupport::BoxCollisionMesh;

// The ground of the test terrain.
constexpr float c_ground = 10.0f;

IPhysicsNode* nodeOf(IObject* object) { return queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode); }

// Bodies and cars built from real templates and stepped at 30 ticks a second on the flat test terrain. A car is
// a mobile hull; below it an engine; below the engine four wheels on springs with engine grip.
class ScenarioTest : public VehicleTest {
protected:
    ScenarioTest() {
        hull->setPhysicsFlag(collisionPhysics, true);
        hull->m_mass = 1000.0f;
        motor->m_maxSpeed = Vec3();
        motor->setInputToRoll(io::c_PIThrottle);
        wheel = world.mountWheels(motor);
    }
    // The objects go before the shapes they hold.
    ~ScenarioTest() override {
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
    }

    struct Car {
        IObject* hull = nullptr;
        Engine* engine = nullptr;
        std::vector<Spring*> wheels;
    };
    Car car(int32_t engineType, const Vec3& at, bool hullCollides = true) {
        motor->setEngineType(engineType);
        Car made;
        made.hull = make();
        made.hull->setPosition(at);
        made.hull->m_geometry = shaped(Vec3(1.2f, 0.4f, 2.2f));
        // A hull that does not collide still has its box for its inertia.
        meshOf(made.hull)->hasMesh = hullCollides;
        made.engine = engineOf(made.hull);
        for (IObject* part = made.engine->getFirstChild(); part; part = part->m_nextSibling) {
            part->m_geometry = shaped(Vec3(0.2f, 0.4f, 0.4f));
            made.wheels.push_back(dynamic_cast<Spring*>(part));
        }
        responsephysics::responseOf(made.hull)->setDirtyNextToCheck();
        return made;
    }
    // Each object gets a shape of its own, so the test can tell who was tested against whom.
    IBase* shaped(const Vec3& half) {
        BoxCollisionMesh& shape = m_shapes.emplace_back(half);
        return interfaceOf<geom::IGeometry>(&shape);
    }
    static BoxCollisionMesh* meshOf(IObject* object) {
        return dynamic_cast<BoxCollisionMesh*>(static_cast<geom::IGeometry*>(object->m_geometry));
    }
    // The throttle lever of a driven car, pressed for one tick.
    void drive(Car& c, float lever) {
        kesk::vd::PlayerInput input;
        input.setPresent(io::c_PIThrottle, true);
        input.m_values[io::c_PIThrottle] = lever;
        c.engine->handleInput(input);
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) world.tick();
    }

    SpringTemplate* wheel = nullptr;

private:
    std::deque<BoxCollisionMesh> m_shapes;
};

// A box dropped 2 up falls, lands, stops and falls asleep exactly 100 quiet ticks after the last one that woke it.
// Only a contact that takes all of the approach (elasticity 1) cancels the gravity a resting body gathers each
// tick; on the sample mod's materials (elasticity 0) half of it is left, and that keeps the body awake.
TEST_F(ScenarioTest, ADroppedBoxLandsStopsAndSleeps) {
    world.materials.others.elasticity = 1.0f;
    auto* crate = dynamic_cast<SimpleObjectTemplate*>(world.templates->createTemplateByTypeName("SimpleObject", "crate"));
    crate->setPhysicsFlag(mobilePhysics, true);
    crate->setPhysicsFlag(collisionPhysics, true);
    IObject* box = world.place("crate", Vec3(0, c_ground + 0.5f + 2.0f, 0));
    box->m_geometry = shaped(Vec3(0.5f, 0.5f, 0.5f));
    IPhysicsNode* node = nodeOf(box);
    std::vector<float> heights;
    std::vector<int32_t> counters;
    for (int i = 0; i < 400; ++i) {
        world.tick();
        heights.push_back(box->getPosition().y);
        counters.push_back(node->getSleepCounter());
    }
    const float lowest = *std::min_element(heights.begin(), heights.end());
    EXPECT_GT(lowest, c_ground + 0.5f - 0.3f) << "it does not fall through";
    EXPECT_NEAR(heights.back(), c_ground + 0.5f, 0.02f);
    EXPECT_TRUE(node->isSleeping());
    const auto lastWoken = std::find(counters.rbegin(), counters.rend(), 100);
    ASSERT_NE(lastWoken, counters.rend());
    const size_t woken = static_cast<size_t>(counters.rend() - lastWoken - 1);
    ASSERT_LT(woken + 100, counters.size());
    EXPECT_EQ(counters[woken + 99], 1);
    EXPECT_EQ(counters[woken + 100], 0);
    EXPECT_GT(woken, 15u) << "it fell for half a second first";
    // Asleep it stays where it is.
    EXPECT_EQ(heights[woken + 100], heights.back());
}

// A car on four springs settles on its wheels, drives off along its forward axis and brakes.
TEST_F(ScenarioTest, ACarRestsDrivesAlongItsAxisAndBrakes) {
    Car c = car(c_ETCar, Vec3(0, c_ground + 1.2f, 0));
    ticks(150);
    const Vec3 settled = c.hull->getPosition();
    EXPECT_LT(length(nodeOf(c.hull)->getVelocity()), 0.05f) << "it rests";
    EXPECT_GT(settled.y - 0.4f, c_ground) << "on its wheels, the hull clear of the ground";
    EXPECT_LT(settled.y, c_ground + 0.9f) << "the springs carry its weight";

    c.engine->handleMessage(4, 0);
    for (int i = 0; i < 60; ++i) {
        drive(c, 1.0f);
        world.tick();
    }
    const Vec3 driven = c.hull->getPosition();
    const float speed = nodeOf(c.hull)->getVelocity().z;
    EXPECT_GT(driven.z - settled.z, 3.0f) << "along its forward axis";
    EXPECT_LT(std::fabs(driven.x - settled.x), 0.2f);
    EXPECT_GT(speed, 4.0f);

    bool braked = false;
    for (int i = 0; i < 10; ++i) {
        drive(c, -1.0f);
        world.tick();
        braked = braked || c.engine->getEngineNode()->m_brake;
    }
    EXPECT_TRUE(braked);
    EXPECT_LT(nodeOf(c.hull)->getVelocity().z, speed - 2.0f) << "the brake slows it";
}

// The same car with an engine that starts itself drives off on its own; with a car engine nobody started it
// stays where it settled.
TEST_F(ScenarioTest, ASelfStartingCarDrivesOffAndAParkedOneStays) {
    const struct {
        const char* what;
        int32_t type;
        float least, most;
    } cases[] = {
        {"type 18 starts itself", c_engineSelfStarting | c_ETCar, 5.0f, 1000.0f},
        {"a car engine waits for its driver", c_ETCar, 0.0f, 0.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Car made = car(c.type, Vec3(0, c_ground + 1.2f, 0));
        ticks(60);
        const Vec3 settled = made.hull->getPosition();
        ticks(90);
        const float moved = distance(made.hull->getPosition(), settled);
        EXPECT_GE(moved, c.least);
        EXPECT_LE(moved, c.most);
        EXPECT_NEAR(made.hull->getPosition().x, 0.0f, 0.2f) << "straight ahead";
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
    }
}

// Two parked cars side by side are not tested against each other until one moves; a wheel of the moving one is
// tested against the other's hull but not against its wheels.
TEST_F(ScenarioTest, ParkedCarsAreLeftAloneAndWheelsMeetHullsOnly) {
    Car near = car(c_ETCar, Vec3(0, c_ground + 0.75f, 0), false);
    Car far = car(c_ETCar, Vec3(2.6f, c_ground + 0.75f, 0));
    ticks(300);
    ASSERT_TRUE(nodeOf(near.hull)->isSleeping());
    ASSERT_TRUE(nodeOf(far.hull)->isSleeping());
    auto queries = [&far] {
        int wheels = 0;
        for (Spring* w : far.wheels) wheels += meshOf(w)->queries;
        return std::pair<int, int>(meshOf(far.hull)->queries, wheels);
    };
    const auto before = queries();
    ticks(5);
    EXPECT_EQ(queries(), before) << "asleep, neither is tested";

    nodeOf(near.hull)->wakeUp();
    world.tick();
    const auto after = queries();
    EXPECT_GT(after.first, before.first) << "the awake car's wheels meet the other's hull";
    EXPECT_EQ(after.second, before.second) << "never its wheels";
}

}  // namespace
}  // namespace vehiclescenariotest
}  // namespace vehiclepartstest
