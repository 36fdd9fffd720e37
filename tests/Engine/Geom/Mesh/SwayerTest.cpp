/*
 * Checks how trees sway in the wind and under hits, with exact times and phases in place of random
 * ones. A template is loaded from bytes, a swayer gets known phases, and update turns a time into
 * an offset. That offset lands in the global swayState, which also carries the phase of a running
 * hit from one update to the next, so it is reset around each test. Constructing a swayer and
 * setting a period draw from the global random generator, so the number and order of draws are
 * checked too.
 */
#include "Engine/Geom/Mesh/Swayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/RestoreGlobal.h"
#include "../Collision/CollisionStreamFixture.h"

namespace swayertest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using collisionstreamfixture::Bytes;

constexpr float c_pi = 3.14159265f;

// A clock a test moves by hand, with its answer to a hit arriving while one still sways.
class ScriptedClock final : public ISwayClock {
public:
    float getTime() override { return now; }
    bool takesHitWhileSwaying() override { return takesHit; }
    float now = 0.0f;
    // Off by default, so a hit that arrives while another runs is refused unless a test turns this
    // on.
    bool takesHit = false;
};

// A sway template as its stream gives it; every setting named, enable and force-enable on unless told otherwise.
struct Settings {
    float secondFrequency = 0.25f;
    float range = 2.0f;
    float period = 0.25f;
    float wind = 0.0f;
    Vec2 direction{1.0f, 0.0f};
    float forcePeriod = 1.0f;
    float forceRange = 10.0f;
    float forceLength = 2.0f;
    bool enable = true;
    bool forceEnable = true;
    bool staticForce = false;
};

// The order is that of the stream and must match what load reads. Nine floats and three
// single-byte flags make 9 x 4 + 3 = 39 bytes.
Bytes templateBytes(const Settings& s) {
    return Bytes()
        .f32(s.secondFrequency)
        .f32(s.range)
        .f32(s.period)
        .f32(s.wind)
        .f32(s.direction.x)
        .f32(s.direction.y)
        .f32(s.forcePeriod)
        .f32(s.forceRange)
        .f32(s.forceLength)
        .u8(s.enable)
        .u8(s.forceEnable)
        .u8(s.staticForce);
}

SwayerTemplate makeTemplate(const Settings& s) {
    // The constructor values are only placeholders; load replaces them with the settings.
    SwayerTemplate t(false, 0, 0, 0, 0, 0, 0, 0, Vec2(1, 0));
    auto stream = collisionstreamfixture::streamOf(templateBytes(s));
    EXPECT_TRUE(t.load(*stream));
    return t;
}

// A swayer with both phases 0 and speed 1, so its sines are plain functions of the time.
template <typename S>
void zeroPhases(S& swayer) {
    // Overwrites what the constructor drew at random, in the order first phase, second phase,
    // speed. The function returns void because ASSERT_TRUE needs that, and a failure leaves only
    // this helper, not the calling test.
    auto stream = collisionstreamfixture::streamOf(Bytes().f32(0).f32(0).f32(1));
    ASSERT_TRUE(swayer.load(*stream));
}

// Reads the global written by the latest update, so it must follow that call directly. The
// tolerance absorbs sines of multiples of pi that do not come out as exactly 0 in floats.
void expectOffset(const Vec2& expected) {
    EXPECT_NEAR(swayState.swayOffset.x, expected.x, 1e-4f);
    EXPECT_NEAR(swayState.swayOffset.y, expected.y, 1e-4f);
}

class SwayerTest : public ::testing::Test {
protected:
    // A hit left running by one test would otherwise pass its phase on to the next.
    void SetUp() override { swayState = SwayState(); }
    void TearDown() override { swayState = SwayState(); }
    vdtest::RestoreGlobal<RandomGenerator> restoreRandom{globalRandom};
};

TEST_F(SwayerTest, Vec2NormalizeAndTheSwayDirections) {
    struct Case {
        Vec2 in;
        int result;
        Vec2 out;
    };
    // A vector too short to normalise returns -20001 and becomes zero, so callers that ignore the
    // code still get no stray direction. The others return 0 and have length 1: (3, 4) is divided
    // by 5.
    for (const Case& c : std::vector<Case>{{{1, 0}, 0, {1, 0}}, {{1e-8f, 0}, -20001, {0, 0}}, {{3, 4}, 0, {0.6f, 0.8f}},
                                           {{0, -2}, 0, {0, -1}}}) {
        Vec2 v = c.in;
        EXPECT_EQ(v.normalize(), c.result);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
    }

    struct DirectionCase {
        Vec2 given;
        Vec2 direction;
        Vec2 cross;
    };
    SwayerTemplate t(false, 0, 0, 0, 0, 0, 0, 0, Vec2(1, 0));
    // A zero direction is allowed and leaves both vectors zero. For (3, 4) the direction is (0.6,
    // 0.8) and the cross direction a quarter turn from it.
    for (const DirectionCase& c : std::vector<DirectionCase>{{{0, 0}, {0, 0}, {0, 0}},
                                                             {{3, 4}, {0.6f, 0.8f}, {-0.8f, 0.6f}},
                                                             // Not perpendicular when the signs differ.
                                                             {{0.6f, -0.8f}, {0.6f, -0.8f}, {-0.8f, 0.6f}}}) {
        t.setDirection(c.given);
        EXPECT_NEAR(t.getDirection().x, c.direction.x, 1e-6f);
        EXPECT_NEAR(t.getDirection().y, c.direction.y, 1e-6f);
        EXPECT_NEAR(t.getCrossDirection().x, c.cross.x, 1e-6f);
        EXPECT_NEAR(t.getCrossDirection().y, c.cross.y, 1e-6f);
    }
}

TEST_F(SwayerTest, ThePeriodAndEverySwayerDrawFromTheGlobalGenerator) {
    SwayerTemplate t(false, 0, 0, 0, 0, 0, 0, 0, Vec2(1, 0));
    // A copy taken after the template is built and before the period is set foretells the draws
    // without disturbing the global generator.
    RandomGenerator expected = globalRandom;
    t.setPeriodSeconds(4.0f);
    EXPECT_FLOAT_EQ(t.getPeriodSeconds(), 4.0f);
    // Half the period times one draw, so at most 2 for 4 seconds. The equal states below show that
    // exactly one number was taken.
    EXPECT_FLOAT_EQ(t.getSecondFrequency(), 4.0f * 0.5f * expected.uniform());
    EXPECT_GT(t.getSecondFrequency(), 0.0f);
    EXPECT_LE(t.getSecondFrequency(), 2.0f);
    EXPECT_EQ(globalRandom.state(), expected.state());

    // Initialisers in one declaration run from left to right, so the three draws have a fixed
    // order; as arguments of one call they would not.
    const float u1 = expected.uniform(), u2 = expected.uniform(), u3 = expected.uniform();
    CollisionSwayer swayer;
    EXPECT_FLOAT_EQ(swayer.getPhase1(), 2 * c_pi * u1);
    EXPECT_FLOAT_EQ(swayer.getPhase2(), 2 * c_pi * u2);
    // A draw between 0 and 1 gives a speed between 1 and 1.4, so swayers built one after another
    // drift apart.
    EXPECT_FLOAT_EQ(swayer.getSpeed(), 1 + 0.4f * u3);
    EXPECT_EQ(globalRandom.state(), expected.state()) << "three draws, no more";
    EXPECT_EQ(swayer.getForceDirection(), Vec2(1, 0));
}

TEST_F(SwayerTest, TheStreamFormsAreThirtyNineAndTwelveBytes) {
    Settings s;
    s.wind = 0.5f;
    s.direction = {0, 2};
    s.staticForce = true;
    const SwayerTemplate t = makeTemplate(s);
    EXPECT_EQ(t.getDirection(), Vec2(0, 1)) << "the loaded direction is normalised";
    EXPECT_TRUE(t.getStaticForce());
    collisionstreamfixture::Stream out;
    ASSERT_TRUE(t.save(*out));
    // What is saved is the normalised direction, so (0, 2) went in but (0, 1) is expected back.
    s.direction = {0, 1};
    EXPECT_EQ(collisionstreamfixture::contents(out), templateBytes(s).data());
    EXPECT_EQ(collisionstreamfixture::contents(out).size(), 39u);

    SwayerTemplate cut(false, 0, 0, 0, 0, 0, 0, 0, Vec2(1, 0));
    // One byte short, so only the last flag is missing; load must still report failure.
    auto shortStream = collisionstreamfixture::streamOf(templateBytes(s).truncated(38));
    EXPECT_FALSE(cut.load(*shortStream)) << "a stream that ends early is not a sway template";

    Swayer swayer;
    collisionstreamfixture::Stream phases;
    ASSERT_TRUE(swayer.save(*phases));
    EXPECT_EQ(collisionstreamfixture::contents(phases),
              Bytes().f32(swayer.getPhase1()).f32(swayer.getPhase2()).f32(swayer.getSpeed()).data());
}

TEST_F(SwayerTest, TheWindSwaysAlongTheDirectionAndAcrossIt) {
    struct WindCase {
        const char* what;
        Settings settings;
        float time;
        float scale;
        Vec2 offset;
    };
    // The defaults: range 2, no cross wind, direction (1, 0). At scale 3 the peak is 2 x 3 = 6
    // along x.
    Settings along;
    Settings across;
    // The cross part is 0.5 x 6 = 3 along the cross direction of (0, 1), which is (-1, 0).
    // Together with 6 along y this gives (-3, 6).
    across.wind = 0.5f;
    across.direction = {0, 1};
    Settings off;
    off.enable = false;
    // With phases 0 and speed 1 the main sine at a quarter hertz peaks at t = 1 and passes 0 at t = 2.
    const std::vector<WindCase> cases = {
        {"along the direction", along, 1.0f, 3.0f, {6, 0}},
        {"half a period later", along, 2.0f, 3.0f, {0, 0}},
        {"with the cross wind", across, 1.0f, 3.0f, {-3, 6}},
        {"disabled", off, 1.0f, 3.0f, {0, 0}},
    };
    for (const WindCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SwayerTemplate t = makeTemplate(c.settings);
        Swayer swayer;
        zeroPhases(swayer);
        // A value no case expects, so the zero offsets prove that update writes the result even
        // when sway is disabled.
        swayState.swayOffset = Vec2(99, 99);
        swayer.update(c.time, t, c.scale);
        expectOffset(c.offset);
    }
}

TEST_F(SwayerTest, AHitOscillatesAndDecaysToNothingAtItsEndTime) {
    Settings s;
    s.enable = false;  // the hit alone
    const SwayerTemplate t = makeTemplate(s);
    CollisionSwayer swayer;
    zeroPhases(swayer);
    ScriptedClock clock;
    swayer.startForce(1.0f, 2.0f, clock);
    // The clock stands at 0, so the end is 0 + 2.
    EXPECT_EQ(swayer.getEndTime(), 2.0f);
    struct Step {
        float time;
        Vec2 offset;  // force range x force x sine of the time since the start, along (1, 0)
        float forceAfter;
    };
    // The offset uses the force left by the step before, and the decay follows it. At 1.75 the
    // sine is -1 and the force still 0.5, giving 10 x 0.5 x -1 = -5; only then does the force drop
    // to 1 - 1.75 / 2 = 0.125. At 2.1 the end time has passed, so the rest is dropped without a
    // last swing.
    const std::vector<Step> steps = {
        {0.0f, {0, 0}, 1.0f},  {0.25f, {10, 0}, 0.875f}, {1.0f, {0, 0}, 0.5f},
        {1.75f, {-5, 0}, 0.125f}, {2.1f, {0, 0}, 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        swayer.update(step.time, t, 1.0f);
        expectOffset(step.offset);
        EXPECT_NEAR(swayer.getForce(), step.forceAfter, 1e-5f);
    }
    EXPECT_TRUE(swayState.newForce) << "the next hit starts its own phase";
    EXPECT_EQ(swayState.forceStart, 0.0f);

    // Disabled oscillation: the force stays and adds nothing.
    Settings still;
    still.enable = false;
    still.forceEnable = false;
    swayer.startForce(1.0f, 2.0f, clock);
    swayer.update(0.25f, makeTemplate(still), 1.0f);
    expectOffset({0, 0});
    // Without oscillation there is no decay either: the force is still whole after a quarter
    // second.
    EXPECT_EQ(swayer.getForce(), 1.0f);
}

TEST_F(SwayerTest, AStaticForceDeflectsSteadilyEvenWhenTheWindIsOff) {
    Settings s;
    s.enable = false;
    s.staticForce = true;
    const SwayerTemplate t = makeTemplate(s);
    CollisionSwayer swayer;
    zeroPhases(swayer);
    ScriptedClock clock;
    swayer.startForce(0.5f, 1.0f, clock);
    // Time 5 lies well past the end time of 1, yet the deflection holds, so a static force does
    // not run out. The offset of 45 is not the force range times the force, which would be 10 x
    // 0.5 = 5.
    for (float time : {0.0f, 0.3f, 5.0f}) {
        swayer.update(time, t, 1.0f);
        expectOffset({45, 0});
        EXPECT_EQ(swayer.getForce(), 0.5f) << "neither oscillating nor decaying";
    }
}

TEST_F(SwayerTest, ASecondHitWhileOneRunsIsTakenOnlyWhenTheClockSaysSo) {
    CollisionSwayer swayer;
    ScriptedClock clock;
    // The world direction into the tree's frame: along its row 2, then its row 0.
    Mat4 turned = Mat4::identity();
    // With the identity, row 2 is the z axis and row 0 the x axis. World (1, 0) has no part along
    // z and a whole one along x, so it becomes (0, 1) in the tree's frame.
    swayer.onHit(Vec2(1, 0), 1.0f, turned, 2.0f, clock);
    EXPECT_NEAR(swayer.getForceDirection().x, 0.0f, 1e-6f);
    EXPECT_NEAR(swayer.getForceDirection().y, 1.0f, 1e-6f);
    EXPECT_EQ(swayer.getEndTime(), 2.0f);

    clock.now = 1.0f;
    // At time 1 the first hit still has a second to run and the clock refuses, so force and end
    // time both stay.
    swayer.onHit(Vec2(0, 3), 0.7f, turned, 5.0f, clock);
    EXPECT_EQ(swayer.getForce(), 1.0f) << "refused while the first one runs";
    EXPECT_EQ(swayer.getEndTime(), 2.0f);

    clock.takesHit = true;
    // The same call is now accepted and replaces the running hit: the end is counted from the
    // present time, 1 + 5 = 6, and the direction of length 3 is brought to length 1.
    swayer.onHit(Vec2(0, 3), 0.7f, turned, 5.0f, clock);
    EXPECT_EQ(swayer.getForce(), 0.7f);
    EXPECT_EQ(swayer.getEndTime(), 6.0f);
    EXPECT_NEAR(swayer.getForceDirection().x, 1.0f, 1e-6f) << "normalised";
    EXPECT_NEAR(swayer.getForceDirection().y, 0.0f, 1e-6f);
}

TEST_F(SwayerTest, AZeroForcePeriodOrLengthEndsTheForceWithoutAnInfiniteOffset) {
    // The first pass zeroes the force period, the second the force length; each would otherwise be
    // a divisor.
    for (int zero = 0; zero < 2; ++zero) {
        Settings s;
        s.enable = false;
        (zero == 0 ? s.forcePeriod : s.forceLength) = 0.0f;
        const SwayerTemplate t = makeTemplate(s);
        CollisionSwayer swayer;
        ScriptedClock clock;
        swayer.startForce(1.0f, 2.0f, clock);
        // Time 0.5 is long before the end time of 2, so it is the zero setting that ends the force
        // here.
        swayer.update(0.5f, t, 1.0f);
        EXPECT_TRUE(std::isfinite(swayState.swayOffset.x) && std::isfinite(swayState.swayOffset.y));
        expectOffset({0, 0});
        EXPECT_EQ(swayer.getForce(), 0.0f);
        // The hit ends as a spent one does, so the next can start its own phase.
        EXPECT_TRUE(swayState.newForce);
    }
}

}  // namespace
}  // namespace swayertest
