#include "Engine/Geom/Math/NumericController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace numericcontrollertest {
namespace {

using kesk::orn2::geom::NumericController;

// One period of the default rate of 20 a second.
constexpr float c_period = 0.05f;

TEST(NumericControllerTest, ATargetOfZeroOrBelowAnswersZero) {
    for (float target : {0.0f, -5.0f}) {
        NumericController controller(target);
        for (float m : {0.0f, 10.0f, 500.0f}) EXPECT_EQ(controller.update(m, c_period), 0.0f) << target;
    }
    NumericController retargeted(40.0f);
    EXPECT_NE(retargeted.update(10.0f, c_period), 0.0f);
    retargeted.setTarget(0.0f);
    EXPECT_EQ(retargeted.update(10.0f, c_period), 0.0f);
}

// Steps of half a period: the first answer blends the starting output with none yet given, every second call
// averages its two measurements into a new output, and the calls between answer that output unchanged.
TEST(NumericControllerTest, RecomputesOncePerPeriodOfItsRate) {
    NumericController controller(40.0f);
    EXPECT_FLOAT_EQ(controller.update(10.0f, 0.025f), 150.0f);
    // The average 20 is 20 below the target: 300 - 3 (20 + 1 / 0.5 - 0.05 (20 - 0) / 0.05).
    const float first = controller.update(30.0f, 0.025f);
    EXPECT_NEAR(first, 294.0f, 1e-3f);
    float previous = first;
    const std::vector<float> measurements{25.0f, 5.0f, 50.0f, 0.0f, 12.0f, 45.0f};
    for (size_t i = 0; i < measurements.size(); ++i) {
        const float answer = controller.update(measurements[i], 0.025f);
        if (i % 2 == 0) {
            EXPECT_FLOAT_EQ(answer, previous) << i;
        } else {
            EXPECT_NE(answer, previous) << i;
            previous = answer;
        }
    }
}

// An average above the threshold of 55 is read as 1.2 times itself: 60 against a target of 72 is no error at all.
TEST(NumericControllerTest, HighAveragesAreReadLarger) {
    struct Case {
        float measurement, output;
    };
    const Case cases[] = {{60.0f, 300.0f}, {55.0f, 294.9f}, {50.0f, 293.4f}};
    for (const Case& c : cases) {
        NumericController controller(72.0f);
        EXPECT_NEAR(controller.update(c.measurement, c_period), c.output, 1e-3f) << c.measurement;
    }
}

// Near the target a change of less than 5 % of the last output is held back; a larger deviation is not.
TEST(NumericControllerTest, SmallChangesNearTheTargetAreHeld) {
    struct Case {
        float second, output;
    };
    // 49 is 1 from the target, within 5 % of it, and moves the output by 0.3 only; 45 is 5 away.
    const Case cases[] = {{49.0f, 300.0f}, {45.0f, 298.5f}};
    for (const Case& c : cases) {
        NumericController controller(50.0f);
        ASSERT_NEAR(controller.update(50.0f, c_period), 300.0f, 1e-3f);
        EXPECT_NEAR(controller.update(c.second, c_period), c.output, 1e-3f) << c.second;
    }
}

// Three periods far from the target: the base output becomes their average output, the band their average
// deviation and the integral starts again; the output then climbs to its upper limit and stays there.
TEST(NumericControllerTest, TheBaseOutputFollowsTheRegime) {
    NumericController controller(100.0f);
    const float expected[] = {342.0f, 804.0f, 944.0f, 986.0f, 1000.0f, 1000.0f};
    for (float e : expected) EXPECT_NEAR(controller.update(200.0f, c_period), e, 1e-2f);
}

TEST(NumericControllerTest, TheOutputKeepsToItsLimits) {
    for (float runaway : {1.0e6f, 0.0f, -1.0e6f}) {
        NumericController controller(40.0f);
        float low = 1e9f, high = -1e9f;
        for (int i = 0; i < 200; ++i) {
            const float out = controller.update(runaway, c_period);
            low = std::min(low, out);
            high = std::max(high, out);
        }
        EXPECT_GE(low, 20.0f) << runaway;
        EXPECT_LE(high, 1000.0f) << runaway;
        EXPECT_EQ(controller.update(runaway, c_period), runaway > 40.0f ? 1000.0f : 20.0f) << runaway;
    }
}

// A bad time step or measurement answers the last output and leaves no trace: the controller goes on exactly as
// one that never saw it.
TEST(NumericControllerTest, BadStepsChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    NumericController clean(40.0f), disturbed(40.0f);
    const std::vector<float> measurements{10.0f, 30.0f, 70.0f, 35.0f, 41.0f, 0.0f, 38.0f};
    // No output has been given yet.
    float last = 0.0f;
    for (float m : measurements) {
        for (float dt : {0.0f, -0.05f, nan, inf}) EXPECT_EQ(disturbed.update(m, dt), last);
        EXPECT_EQ(disturbed.update(nan, c_period), last);
        EXPECT_EQ(disturbed.update(inf, c_period), last);
        last = clean.update(m, c_period);
        EXPECT_EQ(disturbed.update(m, c_period), last);
    }
}

// The integral holds the error times the time step of the last 31 steps: it grows for 31 steps of the same error,
// then stays, and 31 steps without error empty it again.
TEST(NumericControllerTest, TheIntegralCoversTheLast31Steps) {
    NumericController controller(10.0f);
    std::vector<float> results;
    for (int i = 0; i < 40; ++i) results.push_back(controller.step(8.0f, 0.1f));
    for (int i = 0; i < 31; ++i) results.push_back(controller.step(10.0f, 0.1f));
    struct Case {
        size_t step;  // counted from 1
        float result;
    };
    // 3 (e + sum / 0.5 - 0.05 (e - previous e) / 0.1), with e = 2 and each step adding 0.2 to the sum.
    const Case cases[] = {{1, 4.2f}, {2, 8.4f}, {30, 42.0f}, {31, 43.2f}, {32, 43.2f}, {40, 43.2f},
                          // The error drops to 0 and the oldest steps leave one by one.
                          {41, 39.0f}, {42, 34.8f}, {71, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(results[c.step - 1], c.result, 1e-3f) << "step " << c.step;
}

// A new target is also taken as the last measurement, so the derivative sees no jump.
TEST(NumericControllerTest, SetTargetStartsWithoutAJump) {
    NumericController controller(40.0f);
    ASSERT_NEAR(controller.update(40.0f, c_period), 300.0f, 1e-3f);
    controller.setTarget(30.0f);
    EXPECT_EQ(controller.getTarget(), 30.0f);
    EXPECT_NEAR(controller.update(30.0f, c_period), 300.0f, 1e-3f);
}

}  // namespace
}  // namespace numericcontrollertest
