// The land-vehicle drive law for a tank of half-width 1 facing +z, steering on yaw and throttling on the throttle
// input: when it steers finely or at full lock, the mirrored error, the yaw and roll damping, the speed limit from
// the bends of the ground ahead of each track, the turn on the spot and the reset of input groups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "AI/AIPlanInterpreter/TankControl.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "support/GroundMoveWorld.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"
#include "support/TestTerrain.h"

namespace tankcontroltest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using kesk::vd::PlayerInput;
namespace io = kesk::orn2::io;

constexpr float c_sentinel = 7.0f;
// The fine limits the tank entries pass, as the law turns them to radians.
const float c_thirty = 30.0f * 0.017453292f;

// Ground that is level except where the test tilts it by 60 degrees about the z axis: left of a line along z (x
// below `ridgeX`), beyond a distance along z (z above `ridgeZ`), or both. It counts the normals asked for.
struct RidgeTerrain final : testsupport::TestTerrain {
    Vec3& getNormal(float x, float z, Vec3& out) override {
        ++normalQueries;
        const bool tilted = x < ridgeX && z > ridgeZ;
        out = tilted ? Vec3(std::sin(1.0471976f), std::cos(1.0471976f), 0.0f) : Vec3(0.0f, 1.0f, 0.0f);
        return out;
    }
    float ridgeX = -1e9f;
    float ridgeZ = 1e9f;
    int normalQueries = 0;
};

class TankControlTest : public ::testing::Test {
protected:
    TankControlTest() {
        controls->m_driveTurnControl.id = io::c_PIYaw;
        controls->m_driveThrottleControl.id = io::c_PIThrottle;
        g.kind("tankAI", true).addPlugIn(controls);
        tank = &g.body("tankAI", Vec3(100.5f, 0.0f, 100.5f), 1.0f);
        for (float& value : input.m_values) value = c_sentinel;
        input.setPresent(io::c_PIYaw, true);
        input.setPresent(io::c_PIThrottle, true);
    }
    Information& vehicle() { return *g.info(*tank); }
    template <typename PlugIn>
    PlugIn& plugIn(InformationPlugInType type) {
        return *dynamic_cast<PlugIn*>(vehicle().getPlugIn(type));
    }
    IPIControlInfo& control() { return plugIn<IPIControlInfo>(InformationPlugInType::ControlInfo); }
    IPIMobile& mobile() { return plugIn<IPIMobile>(InformationPlugInType::Mobile); }
    IPIPhysical& physical() { return plugIn<IPIPhysical>(InformationPlugInType::Physical); }

    bool drive(float maxSpeed, float driveDirection, float headingError, float motionDirection, float fineLimit) {
        return driveTank(vehicle(), control(), mobile(), physical(), input, Vec2(0.0f, 1.0f), maxSpeed,
                         driveDirection, headingError, motionDirection, fineLimit);
    }
    float steering() const { return input.m_values[io::c_PIYaw]; }
    float throttle() const { return input.m_values[io::c_PIThrottle]; }

    testsupport::GroundMoveWorld g;
    std::shared_ptr<AITemplateControlInfo> controls = std::make_shared<AITemplateControlInfo>();
    testsupport::GroundBody* tank = nullptr;
    PlayerInput input;
};

TEST_F(TankControlTest, SteersFinelyWithinTheLimitAndAtFullLockOtherwise) {
    struct Case {
        const char* name;
        Vec3 velocity;
        Vec3 turning;
        float maxSpeed, driveDirection, headingError, motionDirection, fineLimit;
        float steering, throttle;
    };
    const Case cases[] = {
        {"an error equal to the limit steers finely", {0, 0, 5}, {}, 10, 1, c_thirty, 1, 30, c_thirty, 1},
        {"just past the limit: full lock, the throttle released above 2", {0, 0, 5}, {}, 10, 1,
         std::nextafter(c_thirty, 1.0f), 1, 30, 1, 0},
        {"the limit taken by its size", {0, 0, 5}, {}, 10, 1, c_thirty, 1, -30, c_thirty, 1},
        {"no drive direction always turns at full lock, throttle up at a crawl", {0, 0, 1}, {}, 10, 0, 0.1f, 1, 30,
         1, 1},
        {"no drive direction and no error: straight on at a crawl", {0, 0, 1}, {}, 10, 0, 0.0f, 0, 30, 0, 1},
        {"full lock at a ground speed of exactly 2 drives on", {0, 0, 2}, {}, 10, 1, -1.0f, 1, 30, -1, 1},
        {"full lock in reverse at 2 backs on", {0, 0, -2}, {}, 10, -1, 1.0f, -1, 30, 1, -1},
        {"full lock above 2 in any direction releases the throttle", {2.0f, 0, 1.5f}, {}, 10, -1, 1.0f, -1, 30, 1, 0},
        {"rolling backwards while told forwards mirrors the error", {0, 0, -1}, {}, 10, 1, 0.2f, -1, 30, -0.2f, 1},
        {"standing while told forwards mirrors it too", {}, {}, 10, 1, 0.2f, 0, 30, -0.2f, 1},
        {"backing while told to back keeps it, and reverse is full at any speed", {0, 0, -1}, {}, 10, -1, 0.2f, -1,
         30, 0.2f, -1},
        {"the mirrored error decides fine or hard", {0, 0, -5}, {}, 10, 1, -0.6f, -1, 30, 1, 0},
        {"the yaw rate about the up axis damps the steering", {0, 0, 5}, {0, 2, 0}, 10, 1, 0.1f, 1, 30, -0.4f, 1},
        {"a yaw rate far beyond the error is held at full opposite lock", {0, 0, 5}, {0, 40, 0}, 10, 1, 0.0f, 1, 30,
         -1, 1},
        {"120 degrees is capped at 90: 91.7 turns at full lock", {0, 0, 5}, {}, 10, 1, 1.6f, 1, 120, 1, 0},
        {"and 85.9 still steers finely, the error held at 1", {0, 0, 5}, {}, 10, 1, 1.5f, 1, 120, 1, 1},
    };
    for (const Case& c : cases) {
        tank->setVelocity(c.velocity);
        tank->setAngularVelocity(c.turning);
        for (float& value : input.m_values) value = c_sentinel;
        EXPECT_TRUE(drive(c.maxSpeed, c.driveDirection, c.headingError, c.motionDirection, c.fineLimit)) << c.name;
        EXPECT_NEAR(steering(), c.steering, 1e-6f) << c.name;
        EXPECT_NEAR(throttle(), c.throttle, 1e-6f) << c.name;
        for (uint32_t id = 0; id < kesk::vd::c_playerInputCount; ++id) {
            if (id != io::c_PIYaw && id != io::c_PIThrottle) {
                EXPECT_EQ(input.m_values[id], c_sentinel) << c.name;
            }
        }
    }
}

// Fine steering straight ahead, driving forwards along +z: the throttle shows the target speed, the lesser of the
// vehicle's top speed and the limit, through e = target - v - v / (30 |target - v| + 1), throttle = 2e clamped.
TEST_F(TankControlTest, TheSpeedLimitFollowsTheBendsOfTheGroundAheadOfEachTrackAndTheRollRate) {
    RidgeTerrain ground;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepTerrain{kesk::orn2::geom::terrain, &ground};
    struct Case {
        const char* name;
        float ridgeX, ridgeZ;
        float fallOff;
        Vec3 velocity;
        Vec3 turning;
        float maxSpeed, driveDirection;
        float throttle;
        int normalQueries;
    };
    const Case cases[] = {
        // 1 - 19/31, doubled: a target of 20 although the vehicle could go 30.
        {"flat ground: 20", -1e9f, 1e9f, 0.002f, {0, 0, 19}, {}, 30, 1, 2.0f * (1.0f - 19.0f / 31.0f), 42},
        {"a top speed below the limit is the target", -1e9f, 1e9f, 0.002f, {0, 0, 4.8f}, {}, 5, 1,
         2.0f * ((5.0f - 4.8f) - 4.8f / (30.0f * (5.0f - 4.8f) + 1.0f)), 42},
        // Both tracks meet a 60 degree bend: (60 + 60) x 0.01 past 1, so the least limit of 2.
        {"a bend under both tracks: the least limit of 2", 1e9f, 110.0f, 0.01f, {0, 0, 1.5f}, {}, 30, 1,
         2.0f * (0.5f - 1.5f / 16.0f), 42},
        // The left track runs at x 99.5, the centre at 100.5: a bend left of x 100 slows it below 20.
        {"a bend under the left track only, not under the centre: below 19", 100.0f, 110.0f, 0.01f, {0, 0, 19},
         {}, 30, 1, -1.0f, 42},
        {"a bend at the far end of the 20 ahead is not read", 1e9f, 120.0f, 0.01f, {0, 0, 19}, {}, 30, 1,
         2.0f * (1.0f - 19.0f / 31.0f), 42},
        {"the bends are read along the motion, not the heading", 1e9f, 110.0f, 0.01f, {19, 0, 0}, {}, 30, 1,
         2.0f * (1.0f - 19.0f / 31.0f), 42},
        // 20 / (10 x 1 + 1) = 1.818...: e = 0.318 - 1.5 / 10.545.
        {"a roll rate of 1 about the forward axis divides the limit by 11", -1e9f, 1e9f, 0.002f, {0, 0, 1.5f},
         {0, 0, 1}, 30, 1, 2.0f * ((20.0f / 11.0f - 1.5f) - 1.5f / (30.0f * (20.0f / 11.0f - 1.5f) + 1.0f)), 42},
        {"standing still: nothing is read and the throttle is twice the target", 1e9f, 0.0f, 0.01f, {}, {}, 0.3f, 1,
         0.6f, 0},
        {"standing still backing", 1e9f, 0.0f, 0.01f, {}, {}, 0.3f, -1, -0.6f, 0},
    };
    for (const Case& c : cases) {
        ground.ridgeX = c.ridgeX;
        ground.ridgeZ = c.ridgeZ;
        ground.normalQueries = 0;
        controls->m_maxSpeedBumpinessFallOff = c.fallOff;
        tank->setVelocity(c.velocity);
        tank->setAngularVelocity(c.turning);
        const float motion = c.velocity.z > 0.0f ? 1.0f : 0.0f;
        // Backing is told as such, so nothing is mirrored.
        EXPECT_TRUE(drive(c.maxSpeed, c.driveDirection, 0.0f, c.driveDirection < 0 ? -1.0f : motion, 30)) << c.name;
        EXPECT_NEAR(throttle(), c.throttle, 1e-5f) << c.name;
        EXPECT_EQ(steering(), 0.0f) << c.name;
        EXPECT_EQ(ground.normalQueries, c.normalQueries) << c.name;
    }
}

TEST_F(TankControlTest, AHardTurnQueriesNoGround) {
    RidgeTerrain ground;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepTerrain{kesk::orn2::geom::terrain, &ground};
    tank->setVelocity(Vec3(0, 0, 5));
    drive(10, 1, 1.0f, 1, 30);
    EXPECT_EQ(ground.normalQueries, 0);
}

// The car's law: the tank's with the fine limit fixed at 30 degrees and the fine steering left unclamped.
TEST_F(TankControlTest, ACarSteersFinelyWithinThirtyDegreesAndWritesItsFineSteeringUnclamped) {
    struct Case {
        const char* name;
        Vec3 turning;
        float headingError;
        float steering, throttle;
    };
    const Case cases[] = {
        {"an error of exactly 30 degrees steers finely", {}, 0.5235988f, 0.5235988f, 1},
        {"just past it: full lock, the throttle released above 2", {}, 0.524f, 1, 0},
        {"a yaw rate against the turn pushes the fine value past 1", {0, -40, 0}, 0.5f, 3.0f, 1},
        {"and the other way past -1", {0, 40, 0}, -0.5f, -3.0f, 1},
    };
    for (const Case& c : cases) {
        tank->setVelocity(Vec3(0, 0, 5));
        tank->setAngularVelocity(c.turning);
        for (float& value : input.m_values) value = c_sentinel;
        EXPECT_TRUE(driveCar(vehicle(), control(), mobile(), physical(), input, Vec2(0.0f, 1.0f), 10, 1,
                             c.headingError, 1))
            << c.name;
        EXPECT_NEAR(steering(), c.steering, 1e-6f) << c.name;
        EXPECT_NEAR(throttle(), c.throttle, 1e-6f) << c.name;
    }
}

// An unset template input (55) is told and skipped; the other axis is still written and the step succeeds.
TEST_F(TankControlTest, AnInputTheTemplateLeavesUnsetIsReportedAndSkipped) {
    controls->m_driveTurnControl = PlayerInputBinding{};
    tank->setVelocity(Vec3(0, 0, 5));
    vdtest::LogCapture log;
    EXPECT_TRUE(drive(10, 1, 0.1f, 1, 30));
    EXPECT_EQ(throttle(), 1.0f);
    for (uint32_t id = 0; id < kesk::vd::c_playerInputCount; ++id) {
        if (id != io::c_PIThrottle) {
            EXPECT_EQ(input.m_values[id], c_sentinel) << id;
        }
    }
    EXPECT_TRUE(log.contains("1 setInput out of range: 55"));
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);

    // Nor does an input the vehicle does not take get written.
    controls->m_driveTurnControl.id = io::c_PIRoll;
    drive(10, 1, 0.1f, 1, 30);
    EXPECT_EQ(input.m_values[io::c_PIRoll], c_sentinel);
}

TEST_F(TankControlTest, TurningOnTheSpotHoldsFullLockAndEasesTheThrottlePastASpeedByTheAngle) {
    struct Case {
        const char* name;
        float angleError;
        bool forward;
        Vec3 velocity;
        float steering, throttle;
    };
    const Case cases[] = {
        {"no error standing exactly still", 0.0f, true, {}, 0, 1},
        {"no error backing, standing", 0.0f, false, {}, 0, -1},
        {"no error and the least motion", 0.0f, true, {0, 0, 0.01f}, 0, 0.4f},
        // Limit 0.3 x 1 squared.
        {"right of 1 below its limit", 1.0f, true, {0.2f, 0, 0}, -1, 1},
        {"just within its limit", 1.0f, true, {0, 0, 0.29f}, -1, 1},
        {"past it", 1.0f, true, {0, 0, 0.31f}, -1, 0.4f},
        // 0.3 x 4 capped at 1.
        {"a large angle in reverse allows 1", -2.0f, false, {0, 0, -1}, -1, -1},
        {"and no more", -2.0f, false, {0, 0, -1.1f}, -1, -0.4f},
    };
    for (const Case& c : cases) {
        tank->setVelocity(c.velocity);
        turnTank(c.angleError, 0.5f, c.forward, vehicle(), mobile(), control(), input);
        EXPECT_EQ(steering(), c.steering) << c.name;
        EXPECT_FLOAT_EQ(throttle(), c.throttle) << c.name;
    }
}

TEST(TankControlResetTest, EachGroupZeroesItsOwnInputsWhereTheyAreTaken) {
    using Ids = std::set<uint32_t>;
    const Ids steering{0, 1, 2, 3}, look{4, 5}, buttons{8, 23, 14, 15, 16, 29, 28, 10, 24};
    struct Case {
        bool steering, look, buttons;
        Ids zeroed;
    };
    Ids all = steering;
    all.insert(look.begin(), look.end());
    all.insert(buttons.begin(), buttons.end());
    const Case cases[] = {
        {false, false, false, {}}, {true, false, false, steering}, {false, true, false, look},
        {false, false, true, buttons}, {true, true, true, all},
    };
    for (const Case& c : cases) {
        PlayerInput input;
        for (float& value : input.m_values) value = c_sentinel;
        // Everything taken but the pitch.
        input.m_presentMask = ~(uint64_t(1) << io::c_PIPitch);
        EXPECT_TRUE(resetVehicleControls(input, c.steering, c.look, c.buttons));
        for (uint32_t id = 0; id < kesk::vd::c_playerInputCount; ++id) {
            const bool zeroed = c.zeroed.count(id) != 0 && id != io::c_PIPitch;
            EXPECT_EQ(input.m_values[id], zeroed ? 0.0f : c_sentinel)
                << id << " with " << c.steering << c.look << c.buttons;
        }
    }
}

}  // namespace
}  // namespace tankcontroltest
