/*
 * Checks averages and tick counting at their edges, without running a frame. A table feeds
 * computeAverageFps sample lists; the other tests read a new clock, whose sample lists already
 * have their full length, and count ticks before a tick length is set.
 */
#include "VDMainNewRend/FrameClock.h"

#include <gtest/gtest.h>

#include <vector>

#include "VDMainNewRend/Setup.h"

namespace kesk::vd {
namespace frameclocktest {
namespace {

TEST(AverageFpsTest, FromTheFrameTimeSamples) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        float fps;
    };
    // Half the samples are 0.03 s and half 0.01 s, so the mean is 0.02 s and the result 1 / 0.02 +
    // 0.5 = 50.5. Averaging the two rates would give about 67.
    std::vector<float> mixed(200, 0.01f);
    for (size_t i = 0; i < mixed.size(); i += 2) mixed[i] = 0.03f;
    const Case cases[] = {
        {"all zero: no rate rather than infinity", std::vector<float>(200, 0.0f), 0.0f},
        {"0.02 s frames", std::vector<float>(200, 0.02f), 50.5f},
        {"1/64 s frames", std::vector<float>(200, 0.015625f), 64.5f},
        {"the mean decides", mixed, 50.5f},
        {"a few frames after start", {0.5f, 0.5f, 0.0f, 0.0f}, 4.5f},
        {"no samples", {}, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(computeAverageFps(c.samples), c.fps) << c.name;
}

TEST(AverageFpsTest, AFreshClockAndSetupAnswerZero) {
    FrameClock clock;
    EXPECT_EQ(clock.getAverageFps(), 0.0f);
    EXPECT_EQ(clock.getAverageLoad(), 0.0);
    EXPECT_EQ(clock.getFrameTimes().size(), 200u);
    EXPECT_EQ(clock.getFrameLoads().size(), 100u);
    ::kesk::vd::Setup s;
    EXPECT_EQ(s.getAverageFps(), 0.0f);
    EXPECT_EQ(s.getAverageLoad(), 0.0);
    setup = nullptr;
}

TEST(FrameClockTest, WithoutATickLengthNoTickIsEverDue) {
    FrameClock clock;
    // The tick time is a global shared with other tests, so it is put back at the end.
    const double saved = lastTickTime;
    lastTickTime = -1.0e6;
    EXPECT_TRUE(clock.countTicks());
    EXPECT_EQ(clock.getDueTicks(), 0);
    EXPECT_EQ(lastTickTime, -1.0e6) << "the tick clock does not move";
    lastTickTime = saved;
}

}  // namespace
}  // namespace frameclocktest
}  // namespace kesk::vd
