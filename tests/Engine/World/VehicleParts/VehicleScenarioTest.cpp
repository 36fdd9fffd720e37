#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/RotationalBundle.h"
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
        // The steered front axle, when the car has one.
        RotationalBundle* axle = nullptr;
        std::vector<Spring*> wheels;
    };
    Car car(int32_t engineType, const Vec3& at, bool hullCollides = true) {
        motor->setEngineType(engineType);
        return carOf(make(), at, hullCollides);
    }
    // A car of the hull template's, its parts made: the engine first, the wheels on it or on a part below it.
    Car carOf(IObject* hullObject, const Vec3& at, bool hullCollides = true) {
        Car made;
        made.hull = hullObject;
        made.hull->setPosition(at);
        made.hull->m_geometry = shaped(Vec3(1.2f, 0.4f, 2.2f));
        // A hull that does not collide still has its box for its inertia.
        meshOf(made.hull)->hasMesh = hullCollides;
        made.engine = engineOf(made.hull);
        const auto mount = [&](IObject* part) {
            part->m_geometry = shaped(Vec3(0.2f, 0.4f, 0.4f));
            made.wheels.push_back(dynamic_cast<Spring*>(part));
        };
        for (IObject* part = made.engine->getFirstChild(); part; part = part->m_nextSibling) {
            if (auto* axle = dynamic_cast<RotationalBundle*>(part)) {
                made.axle = axle;
                for (IObject* w = axle->getFirstChild(); w; w = w->m_nextSibling) mount(w);
            } else {
                mount(part);
            }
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
    // The throttle lever and the yaw input of a driven car for one tick, to its engine and axle as its driver's
    // vehicle hands them on.
    void drive(Car& c, float lever, float yaw) {
        kesk::vd::PlayerInput input;
        input.setPresent(io::c_PIThrottle, true);
        input.m_values[io::c_PIThrottle] = lever;
        input.setPresent(io::c_PIYaw, true);
        input.m_values[io::c_PIYaw] = yaw;
        c.engine->handleInput(input);
        if (c.axle) c.axle->handleInput(input);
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

// A car whose front wheels hang on an axle that its yaw input turns, 30 degrees either way: driven with the yaw held,
// it turns to the side the tank's tracks turn it to at that yaw (a positive yaw towards +x); held straight it keeps
// its line; let go, the axle comes back straight.
TEST_F(ScenarioTest, ACarOnASteeredAxleTurnsToItsYawsSideAsATankDoesAndTheAxleComesBackWhenLetGo) {
    auto* axle = dynamic_cast<RotationalBundleTemplate*>(world.templates->createTemplateByTypeName("RotationalBundle",
                                                                                                   "axle"));
    axle->setInputToYaw(io::c_PIYaw);
    axle->m_maxSpeed = Vec3(120, 0, 0);
    axle->m_maxRotation = Vec3(30, 0, 0);
    axle->m_minRotation = Vec3(-30, 0, 0);
    axle->m_acceleration = Vec3(120, 0, 0);
    axle->m_automaticReset = true;
    axle->setChildPosition(Vec3(-1, 0, 0), axle->addTemplate("wheel"));
    axle->setChildPosition(Vec3(1, 0, 0), axle->addTemplate("wheel"));
    auto* steered = dynamic_cast<EngineTemplate*>(world.templates->createTemplateByTypeName("Engine", "steered"));
    steered->setEngineType(c_ETCar);
    steered->setInputToRoll(io::c_PIThrottle);
    steered->m_maxSpeed = Vec3();
    steered->setChildPosition(Vec3(0, -0.5f, 1.5f), steered->addTemplate("axle"));
    steered->setChildPosition(Vec3(-1, -0.5f, -1.5f), steered->addTemplate("wheel"));
    steered->setChildPosition(Vec3(1, -0.5f, -1.5f), steered->addTemplate("wheel"));
    auto* carHull = dynamic_cast<BundleTemplate*>(world.templates->createTemplateByTypeName("Bundle", "car"));
    carHull->setPhysicsFlag(mobilePhysics, true);
    carHull->setPhysicsFlag(collisionPhysics, true);
    carHull->m_mass = 1000.0f;
    carHull->addTemplate("steered");
    // The tank's engine of the sample mod: its yaw a hundredth of a degree either way, which steers the tracks.
    motor->setInputToYaw(io::c_PIYaw);
    motor->m_maxSpeed = Vec3(1, 0, 0);
    motor->m_maxRotation = Vec3(0.01f, 0, 0);
    motor->m_minRotation = Vec3(-0.01f, 0, 0);
    motor->m_acceleration = Vec3(0.1f, 0, 0);
    motor->m_automaticReset = true;

    const struct {
        const char* what;
        bool tank;
        float yaw;
        // The sign of the side it ends up on and heads towards; 0 straight ahead.
        float side;
    } cases[] = {
        {"the car, yaw +1", false, 1.0f, 1.0f},
        {"the car, yaw -1", false, -1.0f, -1.0f},
        {"the car, held straight", false, 0.0f, 0.0f},
        {"the tank, yaw +1", true, 1.0f, 1.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        IObject* made = nullptr;
        if (k.tank) {
            motor->setEngineType(c_ETTank);
            made = make();
        } else {
            made = carHull->createObject();
            made->init();
        }
        Car c = carOf(made, Vec3(0, c_ground + 1.2f, 0));
        ASSERT_EQ(c.axle != nullptr, !k.tank);
        ticks(60);
        const Vec3 settled = c.hull->getPosition();
        // A second: the car, off at once, has turned some 20 degrees; the tank turns on the spot.
        c.engine->handleMessage(4, 0);
        for (int i = 0; i < 30; ++i) {
            drive(c, 1.0f, k.yaw);
            world.tick();
        }
        const Vec3 moved = sub(c.hull->getPosition(), settled);
        const Vec3 heading = c.hull->getTransform().row(2);
        EXPECT_GT(c.hull->getTransform().row(1).y, 0.9f) << "on its wheels";
        if (k.side == 0.0f) {
            EXPECT_LT(std::fabs(heading.x), 0.01f);
            EXPECT_LT(std::fabs(moved.x), 0.1f);
        } else {
            EXPECT_GT(heading.x * k.side, 0.3f) << "heading to its side";
            if (!k.tank) {
                EXPECT_GT(moved.x * k.side, 1.0f) << "off to its side, at " << moved.x;
            }
        }
        if (!k.tank) {
            EXPECT_GT(moved.z, 5.0f) << "it drove ahead";
        }
        if (c.axle) {
            EXPECT_FLOAT_EQ(c.axle->m_rotation.x, 30.0f * k.yaw) << "at full lock";
            for (int i = 0; i < 10; ++i) {
                drive(c, 1.0f, 0.0f);
                world.tick();
            }
            EXPECT_FLOAT_EQ(c.axle->m_rotation.x, 0.0f) << "straight again a third of a second after";
        }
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
