// The aim solver: its sample rule, the pitch search on the low arc (with and without lob), the target out of
// reach, the direct line without gravity, the lead on a moving target, the flight time it keeps and the closest
// approach of a shot.
#include <gtest/gtest.h>

#include <cmath>

#include "AI/AIBotActionPlan/Aimer.h"

namespace aimertest {
namespace {

using kesk::orn2::Vec3;
using kesk::vd::ai::Aimer;

constexpr float c_gravity = -9.81f;

Aimer ballistic(float speed, float gravity) {
    Aimer aimer;
    aimer.projectileSpeed = speed;
    aimer.gravity = gravity;
    return aimer;
}

TEST(AimerTest, SamplesLessThanAMillisecondApartAreIgnoredAndTheFirstIsAlwaysTaken) {
    Aimer aimer;
    EXPECT_TRUE(aimer.update(Vec3(1, 0, 0), Vec3(), -5.0f)) << "the first sample, whatever its time";
    Aimer paced;
    EXPECT_TRUE(paced.update(Vec3(1, 0, 0), Vec3(), 10.0f));
    EXPECT_FALSE(paced.update(Vec3(2, 0, 0), Vec3(), 10.0005f));
    EXPECT_EQ(paced.sampleTime, 10.0f);
    EXPECT_EQ(paced.relativePosition, Vec3(1, 0, 0));
    EXPECT_TRUE(paced.update(Vec3(3, 0, 0), Vec3(0, 0, 1), 10.002f));
    EXPECT_EQ(paced.sampleTime, 10.002f);
    EXPECT_EQ(paced.sampleCount, 2u);
    Vec3 predicted;
    paced.predictRelativePosition(12.002f, predicted);
    EXPECT_NEAR(predicted.z, 2.0f, 1e-4f);
    EXPECT_EQ(predicted.x, 3.0f);
}

struct Solve {
    const char* what;
    bool lob;
    float pitch;
};

TEST(AimerTest, AStillTargetAHundredAwayIsHitOnTheLowArcFromEitherStart) {
    const Solve cases[] = {{"direct start", false, 0.0491f}, {"lob start", true, 0.0485f}};
    for (const Solve& c : cases) {
        SCOPED_TRACE(c.what);
        Aimer aimer = ballistic(100.0f, c_gravity);
        const float now = 20.0f;
        aimer.update(Vec3(100, 0, 0), Vec3(), now);
        Vec3 dir, target;
        float hit = 0.0f;
        ASSERT_TRUE(aimer.computeAim(now, 0.5f, c.lob, dir, target, &hit));
        EXPECT_NEAR(std::asin(dir.y), c.pitch, 5e-4f);
        EXPECT_NEAR(std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z), 1.0f, 1e-3f);
        EXPECT_NEAR(dir.z, 0.0f, 1e-6f) << "on the target's bearing";
        EXPECT_NEAR(hit - now, 1.0011f, 2e-3f);
        EXPECT_NEAR(aimer.getHalfFlightTime(), 0.5f * (hit - now), 1e-3f);
        EXPECT_EQ(target, Vec3(100, 0, 0)) << "a still target stays where it was sampled";
        EXPECT_LT(aimer.getLastIterations(), 20u) << "a handful of steps and six halvings";
    }
}

// With drag the search's flight time shrinks to (1 - drag) · d / (cos · speed) and the height gains
// drag · vy · T² / 2 / (1 - drag): the low arc to 100 level sits where 100 sin p cos p + 50 drag sin p = 4.905.
TEST(AimerTest, DragShortensTheFlightAndFlattensTheArc) {
    struct Case {
        const char* what;
        float drag;
        float pitch;
        float flight;
    };
    const Case cases[] = {{"drag 0.1", 0.1f, 0.04678f, 0.90099f},
                          {"drag 0.5", 0.5f, 0.03927f, 0.50039f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Aimer aimer = ballistic(100.0f, c_gravity);
        aimer.drag = c.drag;
        aimer.update(Vec3(100, 0, 0), Vec3(), 5.0f);
        Vec3 dir, target;
        float hit = 0.0f;
        // Precision 1: ten halvings of a step of pi / 65 leave the pitch within 5e-5.
        ASSERT_TRUE(aimer.computeAim(5.0f, 1.0f, false, dir, target, &hit));
        EXPECT_NEAR(std::asin(dir.y), c.pitch, 1e-4f);
        EXPECT_NEAR(hit - 5.0f, c.flight, 1e-4f);
        EXPECT_NEAR(aimer.getHalfFlightTime(), 0.5f * c.flight, 1e-3f);
    }
}

TEST(AimerTest, ATargetBeyondReachIsNoSolutionAfterTheWholeSearch) {
    Aimer aimer = ballistic(10.0f, c_gravity);
    aimer.update(Vec3(1000, 0, 0), Vec3(), 0.0f);
    Vec3 dir(7, 7, 7), target;
    EXPECT_FALSE(aimer.computeAim(0.0f, 0.5f, false, dir, target, nullptr));
    EXPECT_EQ(aimer.getLastIterations(), 1025u);
    EXPECT_EQ(dir, Vec3(7, 7, 7)) << "no direction is written";
}

TEST(AimerTest, WithoutGravityAndDragTheShotGoesAlongTheDirectLine) {
    Aimer aimer = ballistic(100.0f, 0.0f);
    aimer.update(Vec3(30, 40, 0), Vec3(), 0.0f);
    Vec3 dir, target;
    ASSERT_TRUE(aimer.computeAim(0.0f, 0.75f, false, dir, target, nullptr));
    EXPECT_NEAR(dir.x, 0.6f, 2e-3f);
    EXPECT_NEAR(dir.y, 0.8f, 2e-3f);
}

TEST(AimerTest, AMovingTargetIsLedToWhereItIsWhenTheShotArrives) {
    Aimer aimer = ballistic(100.0f, c_gravity);
    const float now = 3.0f;
    // 40 ahead, walking sideways at 3.
    aimer.update(Vec3(0, 0, 40), Vec3(3, 0, 0), now);
    Vec3 dir, target;
    float hit = 0.0f;
    ASSERT_TRUE(aimer.computeAim(now, 0.5f, false, dir, target, &hit));
    // 3 a second over the 0.4 s flight: 1.2 ahead at 40.
    EXPECT_NEAR(dir.x, 0.03f, 3e-3f) << "aimed ahead of the walk";
    Vec3 shot;
    aimer.projectilePosition(shot, dir, hit - now);
    EXPECT_LT(kesk::orn2::distance(shot, target), 0.1f);
    EXPECT_NEAR(target.x, 3.0f * (hit - now), 1e-3f);
}

TEST(AimerTest, ATargetStraightAboveTheMuzzleIsNoSolution) {
    Aimer aimer = ballistic(100.0f, c_gravity);
    aimer.update(Vec3(0, 50, 0), Vec3(), 0.0f);
    Vec3 dir, target;
    EXPECT_FALSE(aimer.computeAim(0.0f, 0.5f, false, dir, target, nullptr));
}

TEST(AimerTest, TheClosestApproachOfAStraightShotIsAtTheTargetsDistanceOverTheSpeed) {
    Aimer aimer = ballistic(100.0f, 0.0f);
    aimer.update(Vec3(0, 0, 50), Vec3(), 1.0f);
    Vec3 at;
    float when = -1.0f;
    ASSERT_TRUE(aimer.findClosestApproach(Vec3(0, 0, 1), at, when));
    EXPECT_NEAR(when, 0.5f, 1e-5f);
    EXPECT_NEAR(at.z, 50.0f, 1e-3f);

    // A target behind the shot is closest at a time before the sample: none.
    Aimer behind = ballistic(100.0f, 0.0f);
    behind.update(Vec3(0, 0, -50), Vec3(), 1.0f);
    EXPECT_FALSE(behind.findClosestApproach(Vec3(0, 0, 1), at, when));
}

TEST(AimerTest, TheProjectileFallsUnderGravityAndDragAddsToItsLaunch) {
    Aimer aimer = ballistic(100.0f, c_gravity);
    Vec3 at;
    aimer.projectilePosition(at, Vec3(1, 0, 0), 2.0f);
    EXPECT_NEAR(at.x, 200.0f, 1e-3f);
    EXPECT_NEAR(at.y, -19.62f, 1e-3f);
    aimer.drag = 0.5f;
    aimer.gravity = 0.0f;
    aimer.projectilePosition(at, Vec3(1, 0, 0), 1.0f);
    // a = 0.5 · 100 / 0.5 along the launch.
    EXPECT_NEAR(at.x, 150.0f, 1e-3f);
}

}  // namespace
}  // namespace aimertest
