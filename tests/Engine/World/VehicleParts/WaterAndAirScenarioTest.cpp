#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/Physics/PhysicsFloatingBundle.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/VehicleParts/FloatingBundle.h"
#include "Engine/World/VehicleParts/LandingGear.h"
#include "Engine/World/VehicleParts/Wing.h"
#include "VehicleFixture.h"
#include "support/BoxCollisionMesh.h"

namespace vehiclepartstest {
namespace waterandairscenariotest {
namespace {

using testsupport::BoxCollisionMesh;

constexpr float c_ground = 10.0f;
constexpr float c_water = 15.0f;

IPhysicsNode* nodeOf(IObject* object) { return queryAs<IPhysicsNode>(object->m_physicsNode, IID_IPhysicsNode); }

// Boats and planes from real templates, stepped at 30 ticks a second on the flat test terrain with its water 5 above
// the ground. The hull is a mobile, colliding box of 2 x 1 x 4 carrying the engine.
class WaterAndAirTest : public VehicleTest {
protected:
    WaterAndAirTest() {
        hull->setPhysicsFlag(collisionPhysics, true);
        hull->m_mass = 1000.0f;
        motor->m_maxSpeed = Vec3();
        world.terrain.waterLevel = c_water;
    }
    ~WaterAndAirTest() override {
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
    }

    // Four floats at the hull's bottom corners and the engine's propeller hanging a metre below the stern's bottom,
    // below the waterline.
    void makeBoat(int32_t engineType) {
        motor->setEngineType(engineType);
        // The floats' damping scales with it.
        hull->m_drag = 0.5f;
        hull->setChildPosition(Vec3(0, -1.5f, -2), 0);
        auto* floater =
            dynamic_cast<FloatingBundleTemplate*>(world.templates->createTemplateByTypeName("FloatingBundle", "float"));
        floater->m_maxSpeed = Vec3();
        for (const Vec3& at : {Vec3(-1, -0.5f, 2), Vec3(1, -0.5f, 2), Vec3(-1, -0.5f, -2), Vec3(1, -0.5f, -2)})
            hull->setChildPosition(at, hull->addTemplate("float"));
    }

    // Two wings out at the sides, leaning back 10 degrees, and a gear with two wheels below the engine.
    void makePlane() {
        motor->setEngineType(c_ETRocket);
        auto* wing = dynamic_cast<WingTemplate*>(world.templates->createTemplateByTypeName("Wing", "wing"));
        wing->setWingLift(5.0f);
        wing->setPitchOffset(10.0f);
        for (const Vec3& at : {Vec3(-2, 0, 0), Vec3(2, 0, 0)}) hull->setChildPosition(at, hull->addTemplate("wing"));
        auto* gear = dynamic_cast<LandingGearTemplate*>(world.templates->createTemplateByTypeName("LandingGear", "gear"));
        gear->m_maxSpeed = Vec3();
        motor->addTemplate("gear");
        auto* wheel = dynamic_cast<SpringTemplate*>(world.templates->createTemplateByTypeName("Spring", "wheel"));
        wheel->setPhysicsFlag(mobilePhysics, true);
        wheel->setPhysicsFlag(collisionPhysics, true);
        wheel->setGrip(c_PGFRollGrip);
        wheel->setStrength(10.0f);
        wheel->setDamping(3.0f);
        for (const Vec3& at : {Vec3(-1, -0.5f, 0.5f), Vec3(1, -0.5f, 0.5f), Vec3(0, -0.5f, -1.5f)})
            gear->setChildPosition(at, gear->addTemplate("wheel"));
    }

    IObject* launch(const Vec3& at) {
        IObject* made = make();
        made->setPosition(at);
        made->m_geometry = shaped(Vec3(1, 0.5f, 2));
        for (IObject* part : partsOf(made))
            if (dynamic_cast<Spring*>(part)) part->m_geometry = shaped(Vec3(0.2f, 0.4f, 0.4f));
        responsephysics::responseOf(made)->setDirtyNextToCheck();
        return made;
    }
    static std::vector<IObject*> partsOf(IObject* root) {
        std::vector<IObject*> all, open{root};
        while (!open.empty()) {
            IObject* next = open.back();
            open.pop_back();
            for (IObject* part = next->getFirstChild(); part; part = part->m_nextSibling) {
                all.push_back(part);
                open.push_back(part);
            }
        }
        return all;
    }
    IBase* shaped(const Vec3& half) { return interfaceOf<geom::IGeometry>(&m_shapes.emplace_back(half)); }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) world.tick();
    }

private:
    std::deque<BoxCollisionMesh> m_shapes;
};

// A boat dropped onto the water settles at a steady height with its floats partly under; once its armour passes the
// critical level it sinks below the surface.
TEST_F(WaterAndAirTest, ABoatFloatsSteadyAndSinksOnceCriticallyDamaged) {
    hull->m_hasArmor = true;
    hull->m_canBeRepairedAndDestroyed = true;
    hull->m_criticalDamage = 3.0f;
    makeBoat(c_ETShip);
    IObject* boat = launch(Vec3(0, c_water + 1.0f, 0));
    ticks(300);
    std::vector<float> heights;
    for (int i = 0; i < 60; ++i) {
        world.tick();
        heights.push_back(boat->getPosition().y);
    }
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    EXPECT_LT(*high - *low, 0.02f) << "steady";
    // The floats sit at the hull's bottom and reach one hull height (1) below it.
    const float bottom = boat->getPosition().y - 0.5f;
    EXPECT_LT(bottom - 1.0f, c_water) << "the floats reach into the water";
    EXPECT_GT(bottom, c_water) << "the hull itself rides above it";
    EXPECT_NEAR(boat->getPosition().x, 0.0f, 0.05f) << "an idle ship stays put";
    EXPECT_NEAR(boat->getPosition().z, 0.0f, 0.05f);

    auto* armor = static_cast<IArmor*>(boat->getComponent(IID_IArmor, IID_IArmor));
    ASSERT_NE(armor, nullptr);
    armor->setHitPoints(2.0f);
    ticks(240);
    EXPECT_LT(boat->getPosition().y + 0.5f, c_water) << "the whole hull is under the surface";
    EXPECT_GT(boat->getPosition().y, c_ground) << "down to the bottom, not through it";
}

// A boat with a self-starting water engine below its waterline moves off along its axis and keeps floating.
TEST_F(WaterAndAirTest, ASelfStartingBoatMovesOffAlongItsAxis) {
    makeBoat(c_ETTorpedo);
    IObject* boat = launch(Vec3(0, c_water + 0.3f, 0));
    ticks(150);
    const Vec3 moved = boat->getPosition();
    EXPECT_GT(moved.z, 5.0f) << "along its forward axis";
    EXPECT_LT(std::fabs(moved.x), 0.1f * moved.z);
    // Under way the bow may ride up and the stern dig in, but the floats still carry it.
    const float bottom = moved.y - 0.5f;
    EXPECT_LT(bottom - 1.0f, c_water) << "afloat";
    EXPECT_GT(bottom, c_water - 1.0f);
}

// A boat with a self-starting water engine and, behind the propeller, a rudder as the sample boat has one: a wing
// stood on its edge under the stern, its whole blade a flap turned by the yaw input. Held to one side, the rudder
// turns the boat under way towards that side (its nose towards +x, the right of a boat heading along +z, for a
// positive input); held straight, the boat keeps its course.
struct RudderCase {
    const char* name;
    float yaw;
    // The sign of the sideways part of its heading once under way: +1 to the right, -1 to the left, 0 straight.
    int side;
};
class RudderTest : public WaterAndAirTest, public ::testing::WithParamInterface<RudderCase> {};

TEST_P(RudderTest, TheRudderTurnsTheBoatUnderWayToTheSideOfTheYawInput) {
    makeBoat(c_ETTorpedo);
    auto* rudder = dynamic_cast<WingTemplate*>(world.templates->createTemplateByTypeName("Wing", "rudder"));
    ASSERT_NE(rudder, nullptr);
    rudder->setInputToPitch(io::c_PIYaw);
    rudder->m_maxRotation = Vec3(0, 20, 0);
    rudder->m_minRotation = Vec3(0, -20, 0);
    rudder->m_acceleration = Vec3(0, 80, 0);
    rudder->m_automaticReset = true;
    rudder->setWingLift(0.0f);
    rudder->setFlapLift(1.0f);
    const int32_t at = hull->addTemplate("rudder");
    hull->setChildPosition(Vec3(0, -1.5f, -2.5f), at);
    hull->setChildRotation(Vec3(0, 0, -90), at);
    IObject* boat = launch(Vec3(0, c_water + 0.3f, 0));
    Wing* blade = nullptr;
    for (IObject* part : partsOf(boat))
        if (auto* w = dynamic_cast<Wing*>(part)) blade = w;
    ASSERT_NE(blade, nullptr);
    kesk::vd::PlayerInput input;
    input.setPresent(io::c_PIYaw, true);
    input.m_values[io::c_PIYaw] = GetParam().yaw;
    // Five seconds under way, the rudder held.
    for (int i = 0; i < 150; ++i) {
        blade->handleInput(input);
        world.tick();
    }
    const Vec3 heading = boat->getTransform().row(2);
    const Vec3 moved = boat->getPosition();
    EXPECT_GT(length(Vec3(moved.x, 0, moved.z)), 5.0f) << "under way";
    if (GetParam().side == 0) {
        EXPECT_LT(std::fabs(heading.x), 0.02f) << heading.x << "/" << heading.z;
    } else {
        // Turned well off its course, past a quarter of a turn or not: its nose has swung to the side.
        EXPECT_GT(heading.x * float(GetParam().side), 0.3f) << heading.x << "/" << heading.z;
        EXPECT_GT(moved.x * float(GetParam().side), 1.0f) << moved.x << "/" << moved.z;
    }
    const float bottom = moved.y - 0.5f;
    EXPECT_LT(bottom - 1.0f, c_water) << "afloat";
    EXPECT_GT(bottom, c_water - 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Inputs, RudderTest,
                         ::testing::Values(RudderCase{"Right", 1.0f, 1}, RudderCase{"Left", -1.0f, -1},
                                           RudderCase{"Straight", 0.0f, 0}),
                         [](const ::testing::TestParamInfo<RudderCase>& item) { return std::string(item.param.name); });

// A plane on its gear on the ground, its thrust engine starting itself, gathers speed and climbs above the terrain;
// once high and at full throttle its gear goes up.
TEST_F(WaterAndAirTest, APlaneOnFullThrustLiftsOff) {
    world.terrain.waterLevel = -100.0f;
    makePlane();
    IObject* plane = launch(Vec3(0, c_ground + 1.5f, 0));
    ticks(60);
    const float rolling = plane->getPosition().y;
    EXPECT_LT(rolling, c_ground + 2.0f) << "still on its wheels";
    float highest = rolling, fastest = 0.0f;
    for (int i = 0; i < 900 && highest < c_ground + 30.0f; ++i) {
        world.tick();
        highest = std::max(highest, plane->getPosition().y);
        fastest = std::max(fastest, nodeOf(plane)->getVelocity().z);
    }
    EXPECT_GT(fastest, 20.0f) << "it gathers speed along its axis";
    EXPECT_GT(highest, c_ground + 30.0f) << "and climbs";
    LandingGear* gear = nullptr;
    for (IObject* part : partsOf(plane))
        if (auto* g = dynamic_cast<LandingGear*>(part)) gear = g;
    ASSERT_NE(gear, nullptr);
    EXPECT_TRUE(gear->m_retracted);
}

}  // namespace
}  // namespace waterandairscenariotest
}  // namespace vehiclepartstest
