#include <gtest/gtest.h>

#include <string>

#include "Engine/World/VehicleParts/LandingGear.h"
#include "VehicleFixture.h"

namespace vehiclepartstest {
namespace landinggeartest {
namespace {

constexpr float c_tick = 1.0f / 30.0f;

// A hull with its engine; the gear "gear" hangs below the engine, or straight below the hull.
class LandingGearTest : public VehicleTest {
protected:
    LandingGearTest() {
        gear = dynamic_cast<LandingGearTemplate*>(world.templates->createTemplateByTypeName("LandingGear", "gear"));
        // Swung in position mode: up toward +90 on the pitch axis, down to 0.
        gear->m_automaticReset = true;
        gear->m_maxRotation = Vec3(0, 90, 0);
        gear->m_acceleration = Vec3(0, 10000, 0);
    }
    LandingGear* gearOf(IObject* vehicle) {
        IObject* engine = engineOf(vehicle);
        for (IObject* top : {engine, vehicle})
            for (IObject* part = top->getFirstChild(); part; part = part->m_nextSibling)
                if (auto* g = dynamic_cast<LandingGear*>(part)) return g;
        return nullptr;
    }

    LandingGearTemplate* gear = nullptr;
};

// The Part's heights and throttles with the defaults (down below 30 at 0.65 or less, up above 20 at 0.85 or more).
TEST_F(LandingGearTest, TheGearsStates) {
    const struct {
        const char* what;
        bool before;
        float height, throttle;
        bool after;
    } cases[] = {
        {"parked", false, 2.0f, 0.0f, false},
        {"taking off", false, 25.0f, 0.9f, true},
        {"landing", true, 25.0f, 0.5f, false},
        {"in between, down", false, 25.0f, 0.7f, false},
        {"in between, up", true, 25.0f, 0.7f, true},
        {"low and at full throttle", true, 15.0f, 1.0f, true},
        {"high at low throttle", false, 40.0f, 0.1f, false},
        {"exactly at the heights keeps it", true, 30.0f, 0.65f, true},
        {"exactly at the up throttle", false, 25.0f, 0.85f, true},
        {"exactly at the down throttle", true, 25.0f, 0.65f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LandingGear::nextRetracted(c.before, c.height, c.throttle, *gear), c.after) << c.what;
    // Where both hold the gear goes up: down is tested first.
    gear->m_gearUpHeight = 5.0f;
    gear->m_gearUpEngineInput = 0.5f;
    EXPECT_TRUE(LandingGear::nextRetracted(false, 10.0f, 0.6f, *gear));
}

// Over water the gear measures to the surface, over land to the ground: whichever is higher.
TEST_F(LandingGearTest, TheHeightIsAboveTheGroundOrTheWater) {
    motor->addTemplate("gear");
    IObject* plane = make();
    LandingGear* part = gearOf(plane);
    ASSERT_NE(part, nullptr);
    const struct {
        const char* what;
        float ground, water, height;
    } cases[] = {
        {"over land", 10.0f, -100.0f, 10.0f},
        {"over the sea", -80.0f, 10.0f, 10.0f},
        {"water below the ground", 5.0f, 0.0f, 15.0f},
    };
    for (const auto& c : cases) {
        world.terrain.height = c.ground;
        world.terrain.waterLevel = c.water;
        EXPECT_NEAR(part->heightAboveSurface(), c.height, 1e-4f) << c.what;
    }
}

// Under the engine the gear reads its throttle: at 40 up with the throttle open it goes up and swings to its upper
// limit; throttled back low down it comes down again.
TEST_F(LandingGearTest, UnderAnEngineItFollowsTheThrottle) {
    motor->addTemplate("gear");
    IObject* plane = make();
    LandingGear* part = gearOf(plane);
    PhysicsEngine* node = engineOf(plane)->getEngineNode();
    world.terrain.height = 0.0f;
    plane->setPosition(Vec3(0, 40, 0));
    node->m_throttle = 0.9f;
    EXPECT_NEAR(part->engineThrottle(), 0.9f, 1e-6f);
    part->update(c_tick, 0);
    EXPECT_TRUE(part->m_retracted);
    EXPECT_EQ(part->m_rotation.y, 90.0f);
    EXPECT_EQ(part->m_lastRotation, part->m_rotation);

    plane->setPosition(Vec3(0, 10, 0));
    node->m_throttle = 0.3f;
    part->update(c_tick, 0);
    EXPECT_FALSE(part->m_retracted);
    EXPECT_EQ(part->m_rotation.y, 0.0f);
}

// Without an engine above it the gear takes the gear-down throttle: it goes up only when the up throttle is no
// higher than that.
TEST_F(LandingGearTest, WithoutAnEngineItTakesTheGearDownThrottle) {
    hull->addTemplate("gear");
    IObject* plane = make();
    LandingGear* part = gearOf(plane);
    ASSERT_NE(part, nullptr);
    world.terrain.height = 0.0f;
    plane->setPosition(Vec3(0, 40, 0));
    EXPECT_EQ(part->engineThrottle(), 0.65f);
    part->update(c_tick, 0);
    EXPECT_FALSE(part->m_retracted);
    gear->m_gearUpEngineInput = 0.6f;
    part->update(c_tick, 0);
    EXPECT_TRUE(part->m_retracted);
}

TEST_F(LandingGearTest, SavesTheValuesThatDifferFromTheDefaults) {
    const std::string head = saved(gear);
    const struct {
        const char* what;
        float LandingGearTemplate::* field;
        float value;
        const char* line;
    } cases[] = {
        {"down height", &LandingGearTemplate::m_gearDownHeight, 35.0f, "ObjectTemplate.setGearDownHeight 35\n"},
        {"up height", &LandingGearTemplate::m_gearUpHeight, 10.0f, "ObjectTemplate.setGearUpHeight 10\n"},
        {"down throttle", &LandingGearTemplate::m_gearDownEngineInput, 0.5f,
         "ObjectTemplate.setGearDownEngineInput 0.5\n"},
        {"up throttle", &LandingGearTemplate::m_gearUpEngineInput, 0.95f,
         "ObjectTemplate.setGearUpEngineInput 0.95\n"},
    };
    std::string all;
    for (const auto& c : cases) {
        const float was = gear->*c.field;
        gear->*c.field = c.value;
        EXPECT_EQ(saved(gear), head + c.line) << c.what;
        gear->*c.field = was;
        all += c.line;
    }
    EXPECT_EQ(saved(gear), head) << "defaults: the turning lines only";
    for (const auto& c : cases) gear->*c.field = c.value;
    EXPECT_EQ(saved(gear), head + all) << "in their order";
}

}  // namespace
}  // namespace landinggeartest
}  // namespace vehiclepartstest
