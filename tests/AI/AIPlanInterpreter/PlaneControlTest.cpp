// The flight law of an aircraft whose 3-D control template puts its turn, pitch, roll and throttle on inputs 0 to
// 3, flown level along +z at 100 over ground at 10 unless a case says otherwise: the turn towards a point ahead or
// behind, the take-off climb, the throttle and pull-up by the clearance ahead, the nose limit by speed, the bank
// measure through the inverted attitude, the wanted height near a point over a hill, the roll manoeuvre and its
// recovery, and the reset that keeps the axes while flying.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "AI/AIPlanInterpreter/PlaneControl.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "support/AircraftWorld.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"
#include "support/TestTerrain.h"

namespace planecontroltest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

constexpr float c_pi = 3.1415927f;
constexpr float c_sentinel = 7.0f;

// The raw command behind a written value: the inverse of the law's logarithmic response.
float uncurve(float v) { return v >= 0.0f ? (std::pow(10.0f, v) - 1.0f) / 9.0f : -(std::pow(10.0f, -v) - 1.0f) / 9.0f; }

// Rows right, up, forward at the position.
Mat4 pose(const Vec3& right, const Vec3& up, const Vec3& forward, const Vec3& at = Vec3(100, 100, 100)) {
    Mat4 m = Mat4::fromRows(right, up, forward);
    m.setRow(3, at);
    return m;
}
// Level along +z, banked right by the angle (the right wing down).
Mat4 banked(float angle) {
    return pose(Vec3(std::cos(angle), -std::sin(angle), 0), Vec3(std::sin(angle), std::cos(angle), 0), Vec3(0, 0, 1));
}
const Mat4 c_level = banked(0.0f);

// Ground at 10 with one round hill of the height about a point.
struct HillTerrain final : testsupport::TestTerrain {
    float getHeight(float x, float z) override {
        return std::hypot(x - hillX, z - hillZ) < 5.0f ? hillHeight : 10.0f;
    }
    float hillX = 0.0f, hillZ = 0.0f, hillHeight = 10.0f;
};

class PlaneControlTest : public ::testing::Test {
protected:
    PlaneControlTest() {
        controls->m_pitchSensitivity = controls->m_rollSensitivity = controls->m_yawSensitivity = 1.0f;
        controls->m_pitchLookAhead = controls->m_rollLookAhead = controls->m_yawLookAhead = 1.0f;
        controls->m_pitchScale = controls->m_rollScale = controls->m_yawScale = 1.0f;
        clearInputs();
    }
    void clearInputs() {
        for (float& value : bot.input().m_values) value = c_sentinel;
    }
    Information& info() { return a.info(); }
    IPIMobile* mobile() { return info().getMobile(); }
    IPIControlInfo* control() {
        return dynamic_cast<IPIControlInfo*>(info().getPlugIn(InformationPlugInType::ControlInfo));
    }
    bool steer(const Vec3& direction, const Mat4& transform, float shortfall, bool takingOff, float minimumThrottle,
               float speed, bool dive = false) {
        return steerPlane(direction, &bot.input(), transform, shortfall, 100.0f, takingOff, mobile(), control(),
                          minimumThrottle, speed, dive);
    }
    float value(uint32_t id) const { return a.bot.value(id); }
    float raw(uint32_t id) const { return uncurve(a.bot.value(id)); }

    testsupport::AircraftWorld a;
    testsupport::GroundMoveWorld& g = a.g;
    std::shared_ptr<AITemplateControlInfo3d>& controls = a.controls;
    testsupport::GroundBody*& plane = a.plane;
    testsupport::PlanBot& bot = a.bot;
};

// Level at 50, fast enough that the nose limit (0.333) stays clear.
TEST_F(PlaneControlTest, TheLawTurnsTowardsThePointAndPullsUpByTheShortfall) {
    struct Case {
        const char* name;
        Vec3 direction;
        Mat4 transform;
        float shortfall;
        bool takingOff;
        float minimumThrottle;
        float throttle, pitch, roll, turn;
    };
    const Case cases[] = {
        {"behind to the right: a full turn that way", {0.1f, 0, -1}, c_level, 0, false, 0.5f, 0.5f, 0, 1, 1},
        {"behind to the left", {-0.1f, 0, -1}, c_level, 0, false, 0.5f, 0.5f, 0, -1, -1},
        {"straight behind: no side to turn to", {0, 0, -1}, c_level, 0, false, 0.5f, 0.5f, 0, 0, 0},
        {"ahead to the right: as far as it lies aside", {0.5f, 0, 0.8660254f}, c_level, 0, false, 0.5f, 0.5f, 0, 0.5f,
         0.5f},
        {"taking off never turns", {0.5f, 0, 0.8660254f}, c_level, 0, true, 0.5f, 0.5f, 0, 0, 0},
        {"a throttle floor of 1 whatever the urgency", {0, 0, 1}, c_level, 50, false, 1.0f, 1.0f, -0.5f, 0, 0},
        {"clearance at the minimum: no urgency", {0, 0.2f, 0.9797959f}, c_level, 0, false, 0.3f, 0.3f, -0.2f, 0, 0},
        {"half the minimum short: half a pull-up, and the throttle with it", {0, 0, 1}, c_level, 50, false, 0.3f,
         0.5f, -0.5f, 0, 0},
        {"clearance 0 or below: a full pull-up", {0, -0.6f, 0.8f}, c_level, 100, false, 0.3f, 1.0f, -1, 0, 0},
        {"far below it too", {0, -0.6f, 0.8f}, c_level, 250, false, 0.3f, 1.0f, -1, 0, 0},
        // The pull-up's command of 0.933 takes half the bank demand of 0.5, 0.8 all of it.
        {"a pull past 0.866 shrinks the bank", {0.5f, 0, 0.8660254f}, c_level, 93.3f, false, 0.3f, 0.933f, -0.933f,
         0.25f, 0.5f},
        {"a pull below 0.866 keeps it", {0.5f, 0, 0.8660254f}, c_level, 80, false, 0.3f, 0.8f, -0.8f, 0.5f, 0.5f},
        // sin 60 = 0.866 right: level it by rolling left; at 120 the measure runs on to -2 + 0.866.
        {"banked right 60 degrees, straight ahead", {0, 0, 1}, banked(1.0471976f), 0, false, 0.3f, 0.3f, 0, -0.8660254f,
         0},
        {"rolled right 120, a right turn wanted", {0.5f, 0, 0.8660254f}, banked(2.0943951f), 0, false, 0.3f, 0.3f,
         -0.4330127f, 0.5f - 1.1339746f, -0.25f},
    };
    for (const Case& c : cases) {
        clearInputs();
        EXPECT_TRUE(steer(c.direction, c.transform, c.shortfall, c.takingOff, c.minimumThrottle, 50.0f)) << c.name;
        EXPECT_FLOAT_EQ(value(io::c_PIThrottle), c.throttle) << c.name << ": no curve on the throttle";
        EXPECT_NEAR(raw(io::c_PIPitch), c.pitch, 1e-4f) << c.name;
        EXPECT_NEAR(raw(io::c_PIRoll), c.roll, 1e-4f) << c.name;
        EXPECT_NEAR(raw(io::c_PIYaw), c.turn, 1e-4f) << c.name;
    }
}

// Flying level and straight on: no pitch wanted, so only the nose limit by speed pitches it.
TEST_F(PlaneControlTest, TheNoseLimitFallsWithTheSpeedToMinusAHalfAtAStandstill) {
    struct Case {
        const char* name;
        float speed, maxClimbAngle;
        float pitch;
    };
    const Case cases[] = {
        {"at 43 the limit is 0.333: level is allowed", 43.0f, 1.0f, 0.0f},
        // Limit -0.5: bounded to it, then pushed by -log10(9 x 0.5 + 1).
        {"at a standstill -0.5: nose down", 0.0f, 1.0f, std::log10(5.5f)},
        {"a climb angle below that bounds it", 0.0f, -0.6f, std::log10(6.4f)},
        {"and bounds it when fast", 43.0f, -0.2f, std::log10(2.8f)},
    };
    for (const Case& c : cases) {
        controls->m_maxClimbAngle = c.maxClimbAngle;
        clearInputs();
        steer(Vec3(0, 0, 1), c_level, 0, false, 0.3f, c.speed);
        EXPECT_NEAR(raw(io::c_PIPitch), c.pitch, 1e-4f) << c.name;
    }
}

TEST_F(PlaneControlTest, RatesDampEveryAxis) {
    // Turning at 0.3 about the right axis, 0.5 about the up axis and 0.4 about the forward axis.
    plane->setAngularVelocity(Vec3(0.3f, 0.5f, 0.4f));
    steer(Vec3(0, 0, 1), c_level, 0, false, 0.3f, 50.0f);
    EXPECT_NEAR(raw(io::c_PIPitch), -0.3f, 1e-4f);
    EXPECT_NEAR(raw(io::c_PIYaw), -0.05f, 1e-4f);
    EXPECT_NEAR(raw(io::c_PIRoll), 0.2f - 0.05f, 1e-4f);
}

// The pitch wanted below the nose's line: the plain law pitches down by it, the dive by log10(1 + 18 x it) and
// at least 0.3. The dive then meets the stall guard: nose up at a standstill the nose limit is -0.5 and the climb
// bound (1 - N.y) x -0.5 only a hair below level, so the dive's floor of 0.3 gives way to the guard's
// log10(9 x 0.55 + 1).
TEST_F(PlaneControlTest, DivingIsForTheDirectionFlightOnly) {
    const Mat4 noseDown = pose(Vec3(1, 0, 0), Vec3(0, 0.9950372f, 0.0995037f), Vec3(0, -0.0995037f, 0.9950372f));
    const Mat4 noseUp = pose(Vec3(1, 0, 0), Vec3(0, 0.9987492f, -0.05f), Vec3(0, 0.05f, 0.9987492f));
    // 0.3 and 0.12 below level, 0.2036 and 0.0206 below the nose's line.
    const Vec3 steep(0, -0.3f, 0.9539392f), shallow(0, -0.12f, 0.9927739f);
    const float steepDrop = 0.3f * 0.9950372f - 0.9539392f * 0.0995037f;
    const float shallowDrop = 0.12f * 0.9950372f - 0.9927739f * 0.0995037f;
    struct Case {
        const char* name;
        Mat4 transform;
        Vec3 direction;
        float speed;
        float plain, dive;
    };
    const Case cases[] = {
        {"well below the nose", noseDown, steep, 50.0f, steepDrop, std::log10(1.0f + 18.0f * steepDrop)},
        {"just below it: the dive's floor", noseDown, shallow, 50.0f, shallowDrop, 0.3f},
        {"nose up at a standstill: the stall guard", noseUp, Vec3(0, 0.05f, 0.9987492f), 0.0f, std::log10(5.95f),
         std::log10(5.95f)},
    };
    for (const Case& c : cases) {
        steer(c.direction, c.transform, 0, false, 0.3f, c.speed, false);
        EXPECT_NEAR(raw(io::c_PIPitch), c.plain, 1e-4f) << c.name;
        steer(c.direction, c.transform, 0, false, 0.3f, c.speed, true);
        EXPECT_NEAR(raw(io::c_PIPitch), c.dive, 1e-4f) << c.name << ", diving";
    }
}

TEST_F(PlaneControlTest, FlyingToAPointClimbsTo200OnTakeOffAndAsksForTheFlagOnceHighAndFast) {
    plane->setVelocity(Vec3(0, 0, 40));
    struct Case {
        const char* name;
        bool airborne;
        Vec3 at;
        float turnSign;
        int refreshes;
    };
    const Case cases[] = {
        {"flying: turns towards the point", true, {100, 100, 100}, 1.0f, 0},
        // Above 50 and faster than half of 60: the flag is refreshed, but this step still climbs out.
        {"taking off high and fast", false, {100, 100, 100}, 0.0f, 1},
        {"taking off low", false, {100, 40, 100}, 0.0f, 0},
    };
    for (const Case& c : cases) {
        bot.airborne = c.airborne;
        bot.airFlagUpdates = 0;
        plane->setPosition(c.at);
        clearInputs();
        // 300 off to the right, on the aircraft's level.
        EXPECT_TRUE(flyToPosition(&bot, &info(), Vec3(400, c.at.y, 100), 0.5f, 30.0f, &bot.input())) << c.name;
        EXPECT_EQ(bot.airFlagUpdates, c.refreshes) << c.name;
        if (c.turnSign == 0.0f) {
            EXPECT_NEAR(raw(io::c_PIYaw), 0.0f, 1e-5f) << c.name;
            EXPECT_NEAR(raw(io::c_PIRoll), 0.0f, 1e-5f) << c.name;
            // 200 is above the aircraft either way: the nose comes up.
            EXPECT_LT(raw(io::c_PIPitch), 0.0f) << c.name;
        } else {
            EXPECT_GT(raw(io::c_PIYaw), 0.0f) << c.name;
            EXPECT_NEAR(raw(io::c_PIPitch), 0.0f, 1e-5f) << c.name;
        }
    }
    // High but slow: no refresh.
    bot.airborne = false;
    bot.airFlagUpdates = 0;
    plane->setPosition(Vec3(100, 100, 100));
    plane->setVelocity(Vec3(0, 0, 20));
    flyToPosition(&bot, &info(), Vec3(400, 100, 100), 0.5f, 30.0f, &bot.input());
    EXPECT_EQ(bot.airFlagUpdates, 0);
}

// The clearance over the next 50 along the flight and on the level is 90: 10 short of a minimum of 100, counted
// twice.
TEST_F(PlaneControlTest, FlyingAlongADirectionCountsTheShortfallTwiceAndClimbsOutOnTakeOff) {
    plane->setVelocity(Vec3(0, 0, 40));
    EXPECT_TRUE(flyInDirection(&bot, &info(), Vec3(0, 0, 1), 0.1f, 100.0f, &bot.input()));
    EXPECT_FLOAT_EQ(value(io::c_PIThrottle), 0.2f);
    // A direction to the right: flown, and on take-off climbed along at y 0.3333 without turning.
    flyInDirection(&bot, &info(), Vec3(1, 0, 0), 0.1f, 50.0f, &bot.input());
    EXPECT_GT(raw(io::c_PIYaw), 0.5f);
    bot.airborne = false;
    bot.airborneOnRefresh = false;
    flyInDirection(&bot, &info(), Vec3(1, 0, 0), 0.1f, 50.0f, &bot.input());
    EXPECT_NEAR(raw(io::c_PIYaw), 0.0f, 1e-5f);
    EXPECT_LT(raw(io::c_PIPitch), 0.0f);
    EXPECT_EQ(bot.airFlagUpdates, 1) << "high and fast: asked to refresh";
}

// 50 ahead of the aircraft at 100, a point given at height 0: its height blends a quarter of the way from the
// greater of the ground there plus 50 and the aircraft's own height down to 0.
TEST_F(PlaneControlTest, NearThePointTheWantedHeightRisesOverAHill) {
    HillTerrain ground;
    ground.waterLevel = -100.0f;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepTerrain{kesk::orn2::geom::terrain, &ground};
    ground.hillX = 100.0f;
    ground.hillZ = 150.0f;
    // Climbing straight up, so that the clearance ahead is the height here: no urgency.
    plane->setVelocity(Vec3(0, 40, 0));
    struct Case {
        float hill;
        float wantedHeight;
    };
    for (const Case& c : {Case{10.0f, 75.0f}, Case{60.0f, 82.5f}}) {
        ground.hillHeight = c.hill;
        clearInputs();
        ASSERT_TRUE(flyToPosition(&bot, &info(), Vec3(100, 0, 150), 0.3f, 50.0f, &bot.input()));
        const float drop = 100.0f - c.wantedHeight;
        EXPECT_NEAR(raw(io::c_PIPitch), drop / std::hypot(drop, 50.0f), 1e-4f) << "hill " << c.hill;
    }
}

TEST_F(PlaneControlTest, WithoutAMobileOrA3dControlPlugInNothingIsFlown) {
    // A record whose kind has a plain control-info plug-in.
    auto flat = std::make_shared<AITemplateControlInfo>();
    g.kind("carAI", true).addPlugIn(flat);
    testsupport::GroundBody& car = g.body("carAI", Vec3(50, 100, 50), 1.0f);
    // And one without a mobile plug-in.
    g.kind("towerAI", false).addPlugIn(std::make_shared<AITemplateControlInfo3d>());
    testsupport::GroundBody& tower = g.body("towerAI", Vec3(60, 100, 60), 1.0f);
    for (Information* record : {g.info(car), g.info(tower)}) {
        ASSERT_NE(record, nullptr);
        clearInputs();
        EXPECT_FALSE(flyToPosition(&bot, record, Vec3(0, 100, 0), 1.0f, 50.0f, &bot.input()));
        EXPECT_FALSE(flyInDirection(&bot, record, Vec3(0, 0, 1), 1.0f, 50.0f, &bot.input()));
        for (float v : bot.input().m_values) EXPECT_EQ(v, c_sentinel);
    }
}

TEST_F(PlaneControlTest, AnUnsetFlightInputIsReportedAndTheOthersAreStillWritten) {
    controls->m_driveRollControl = PlayerInputBinding{};
    vdtest::LogCapture log;
    EXPECT_TRUE(steer(Vec3(0.5f, 0, 0.8660254f), c_level, 0, false, 0.3f, 50.0f));
    EXPECT_TRUE(log.contains("1 setInput out of range: 55"));
    EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u);
    EXPECT_EQ(value(io::c_PIRoll), c_sentinel);
    EXPECT_EQ(value(io::c_PIThrottle), 0.3f);
    EXPECT_NEAR(raw(io::c_PIYaw), 0.5f, 1e-4f);
}

// From straight and level flight, references taken from that attitude, as the roll statement takes them.
TEST_F(PlaneControlTest, TheFirstRollStepMovesOnlyTheRollAndARecoveryLevelsAndClimbs) {
    for (uint32_t id : {io::c_PIYaw, io::c_PIPitch, io::c_PIRoll}) bot.input().m_values[id] = 0.2f;
    bool wrapped = true;
    EXPECT_TRUE(rollPlane(4.712389f, &bot.input(), c_level, false, Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(0, 1, 0),
                          Vec3(1, 0, 0), Vec3(0, 1, 0), control(), 0.6f, true, &wrapped));
    EXPECT_FALSE(wrapped);
    EXPECT_EQ(value(io::c_PIYaw), 0.2f);
    EXPECT_EQ(value(io::c_PIPitch), 0.2f);
    EXPECT_EQ(value(io::c_PIRoll), 1.0f) << "a full roll towards three quarters of a turn";
    EXPECT_EQ(value(io::c_PIThrottle), 0.6f);

    // The ground too close while banked 60 right: full throttle, no turn, the wings back towards level and the
    // nose up.
    for (uint32_t id : {io::c_PIYaw, io::c_PIPitch, io::c_PIRoll}) bot.input().m_values[id] = 0.0f;
    bot.input().m_values[io::c_PIYaw] = 0.7f;
    wrapped = true;
    rollPlane(4.712389f, &bot.input(), banked(1.0471976f), true, Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(0, 1, 0),
              Vec3(1, 0, 0), Vec3(0, 1, 0), control(), 0.6f, true, &wrapped);
    EXPECT_EQ(value(io::c_PIThrottle), 1.0f);
    EXPECT_EQ(value(io::c_PIYaw), 0.0f);
    EXPECT_LT(value(io::c_PIRoll), 0.0f) << "rolls left";
    EXPECT_GT(value(io::c_PIPitch), 0.0f) << "the regulator's negative error pulls the control up";
    EXPECT_TRUE(wrapped) << "a recovery leaves the flag alone";

    // Knife-edge with the nose at the climb angle: the pull is 0 over a divisor of 0.00001, not 0 / 0.
    controls->m_maxClimbAngle = 0.0f;
    bot.input().m_values[io::c_PIPitch] = 0.25f;
    rollPlane(0.0f, &bot.input(), pose(Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)), true, Vec3(0, 0, 1),
              Vec3(0, 1, 0), Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), control(), 1.0f, true, &wrapped);
    EXPECT_EQ(value(io::c_PIPitch), 0.25f);
}

// Recovering with the right wing 30 degrees below level, once upright and once on its back: upside down the wings
// are 150 degrees from level, not 30, and the roll error is five times the upright one. A soft roll regulator
// shows the step unsaturated: the error -q, changing by q in a frame of 0.1, looks ahead 1 to 9q and moves the
// roll by -(0.001 x 0.1 x 9q x 85.9).
TEST_F(PlaneControlTest, ARecoveryOnItsBackRollsTheLongWayToLevel) {
    controls->m_rollSensitivity = 0.001f;
    struct Case {
        const char* name;
        float wingsFromLevel;
    };
    for (const Case& c : {Case{"upright", 0.5235988f}, Case{"on its back", 2.6179938f}}) {
        bot.input().m_values[io::c_PIRoll] = 0.0f;
        rollPlane(0.0f, &bot.input(), banked(c.wingsFromLevel), true, Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(0, 1, 0),
                  Vec3(1, 0, 0), Vec3(0, 1, 0), control(), 0.6f, true, nullptr);
        EXPECT_NEAR(value(io::c_PIRoll), -0.001f * 0.1f * 9.0f * c.wingsFromLevel * 85.943665f, 1e-4f) << c.name;
    }
}

// The roll measured against the up reference runs through a whole turn; the quadrant reference (1, 0, 0) tells
// the halves apart. Two right axes 0.005 off straight down, on either side, measure pi/2 - 0.005 and
// 3pi/2 + 0.005: a change of pi + 0.01.
TEST_F(PlaneControlTest, ARollChangePastHalfATurnAgainstTheDirectionIsUnwrapped) {
    const float e = 0.005f;
    const Vec3 firstHalf(std::sin(e), -std::cos(e), 0), secondHalf(-std::sin(e), -std::cos(e), 0);
    const auto at = [](const Vec3& right) { return pose(right, Vec3(-right.y, right.x, 0), Vec3(0, 0, 1)); };
    struct Case {
        const char* name;
        Vec3 previous, now;
        bool direction;
        bool wrapped;
    };
    const Case cases[] = {
        {"pi + 0.01 against the direction", firstHalf, secondHalf, false, true},
        {"pi + 0.01 with it", firstHalf, secondHalf, true, false},
        {"-(pi + 0.01) with it", secondHalf, firstHalf, true, true},
        {"-(pi + 0.01) against it", secondHalf, firstHalf, false, false},
        {"no change", firstHalf, firstHalf, false, false},
    };
    for (const Case& c : cases) {
        bool wrapped = !c.wrapped;
        rollPlane(1.0f, &bot.input(), at(c.now), false, Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0), c.previous,
                  Vec3(-c.previous.y, c.previous.x, 0), control(), 1.0f, c.direction, &wrapped);
        EXPECT_EQ(wrapped, c.wrapped) << c.name;
    }
}

TEST_F(PlaneControlTest, TheResetKeepsTheAxesWhileFlying) {
    struct Case {
        const char* name;
        bool airborne;
        Vec3 velocity;
        bool axesZeroed;
    };
    const Case cases[] = {
        {"flying", true, {0, 0, 40}, false},
        {"taken off and stopped", true, {}, false},
        {"rolling for take-off", false, {0, 0, 5}, false},
        {"standing", false, {0, 0, 0.05f}, true},
    };
    for (const Case& c : cases) {
        bot.airborne = c.airborne;
        plane->setVelocity(c.velocity);
        clearInputs();
        EXPECT_TRUE(resetPlaneControls(&bot, &info(), &bot.input(), true, true, true)) << c.name;
        for (uint32_t id : {io::c_PIYaw, io::c_PIPitch, io::c_PIRoll, io::c_PIThrottle})
            EXPECT_EQ(value(id), c.axesZeroed ? 0.0f : c_sentinel) << c.name << " " << id;
        EXPECT_EQ(value(io::c_PIMouseLookX), 0.0f) << c.name;
        EXPECT_EQ(value(io::c_PIFire), 0.0f) << c.name;
        EXPECT_EQ(value(io::c_PIMenuSelect4), c_sentinel) << c.name;
    }
}

}  // namespace
}  // namespace planecontroltest
