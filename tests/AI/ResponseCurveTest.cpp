// The response curves the behaviours read: the fast rise of the fire urgencies, the sixth power of the bail-out
// urgency and a sampled curve of one float.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AI/ResponseCurve.h"

namespace responsecurvetest {
namespace {

using namespace kesk::vd::ai;

constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();

TEST(ResponseCurveTest, FastRiseIsHeldAtItsEndsAndInterpolatesItsTable) {
    struct Case {
        float x;
        float expected;
    };
    const Case cases[] = {
        {-5.0f, 0.0f}, {0.0f, 0.0f}, {c_nan, 0.0f}, {1.0f, 1.0f}, {7.0f, 1.0f},
        // Samples of 1 - (1 - x)^3 at whole hundredths.
        {0.5f, 0.875f}, {0.1f, 0.271f}, {0.99f, 0.999999f},
        // Halfway between the samples at 0.1 (0.271) and 0.11 (0.295031).
        {0.105f, 0.2830155f},
    };
    for (const Case& c : cases) EXPECT_NEAR(fastRiseCurve(c.x), c.expected, 2e-6f) << c.x;
    float last = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        const float y = fastRiseCurve(float(i) / 100.0f);
        EXPECT_GT(y, last) << "rising at " << i;
        last = y;
    }
}

TEST(ResponseCurveTest, SixthPowerIsZeroBelowItsTableAndRisesSlowlyAboveIt) {
    struct Case {
        float x;
        float expected;
    };
    const Case cases[] = {
        {-0.5f, 0.0f}, {c_nan, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.015625f}, {0.9f, 0.531441f}, {1.0f, 1.0f},
        // Halfway between the samples at 0.5 and 0.51: the table's line, not the power itself (0.0165863).
        {0.505f, 0.0166106f},
        // Past the table: 1 + x / 100, so a share of 0.01 of a destroyed place (100) is worth 2.
        {1.5f, 1.015f}, {100.0f, 2.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(pow6Curve(c.x), c.expected, 2e-6f) << c.x;
}

float square(float x) { return x * x; }

TEST(ResponseCurveTest, ACustomCurveSamplesTruncatedIntervalsWithExactEnds) {
    // (1 - 0) / 0.3 truncates to 3 intervals: samples at 0, 0.3, 0.6 and exactly 1.
    const CustomCurve curve(&square, 0.0f, 1.0f, 0.3f);
    ASSERT_EQ(curve.getIntervalCount(), 3);
    EXPECT_FLOAT_EQ(curve.getSample(0), 0.0f);
    EXPECT_FLOAT_EQ(curve.getSample(2), 0.36f);
    EXPECT_FLOAT_EQ(curve.getSample(3), 1.0f) << "the last sample is taken at the maximum, not at 0.9";
    struct Case {
        float x;
        bool interpolate;
        float expected;
    };
    const Case cases[] = {
        {0.0f, true, 0.0f},     {1.0f, false, 1.0f},   {0.45f, false, 0.09f}, {0.45f, true, 0.225f},
        // The last interval runs from 0.6 to 1.0: halfway is 0.8.
        {0.8f, true, 0.68f},    {0.95f, false, 0.36f},
    };
    for (const Case& c : cases) EXPECT_NEAR(curve.evaluate(c.x, c.interpolate), c.expected, 1e-5f) << c.x;
    for (float outside : {-0.01f, 1.01f, c_nan}) {
        EXPECT_TRUE(std::isnan(curve.evaluate(outside, true))) << outside;
        EXPECT_TRUE(std::isnan(curve.evaluate(outside, false))) << outside;
    }
}

}  // namespace
}  // namespace responsecurvetest
