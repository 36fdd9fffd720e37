// The bot's input channel and the shared steering functions: where a write lands and what it refuses, the box
// tests, and the regulators' steps and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/IAITimer.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "support/FakeBot.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"

namespace controlfunctionstest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::vd::PlayerInput;

// Runs one write per row against an array filled with 7, so both a stored value and a refused one
// can be told from the rest. Index 54 is the highest that is taken. With its mask bit cleared the
// write is dropped silently, while 55 and above are dropped with a warning. The leading digit in
// the expected text tells the overloads apart: 1 for the float one, 2 for the bool one.
TEST(ControlFunctionsTest, SetInputWritesOnlyWhatTheObjectTakesAndRefusesIndexesPastTheLast) {
    struct Case {
        uint32_t index;
        bool maskBit;
        bool asBool;
        float expected;
        const char* warning;
    };
    const Case cases[] = {
        {54, true, false, 0.5f, nullptr},
        {54, false, false, 7.0f, nullptr},
        {0, true, true, 1.0f, nullptr},
        {3, true, false, -3.0f, nullptr},
        {55, true, false, 7.0f, "1 setInput out of range: 55. Max is: 55"},
        {55, true, true, 7.0f, "2 setInput out of range: 55. Max is: 55"},
        {4000000000u, true, false, 7.0f, "1 setInput out of range: 4000000000. Max is: 55"},
    };
    for (const Case& c : cases) {
        PlayerInput input;
        for (float& value : input.m_values) value = 7.0f;
        // Clears bit 54 alone, so the row without the bit tests a refusal by the mask at an index
        // that is otherwise in range. The 64-bit type is needed because shifting a plain int by 54
        // is undefined.
        input.m_presentMask = c.maskBit ? ~uint64_t(0) : ~(uint64_t(1) << 54);
        vdtest::LogCapture log;
        // The literal true selects the bool overload, which must store 1.0. Index 3 is sent -3 to
        // prove that setInput stores the number as given and does not clamp it to -1..1.
        if (c.asBool) setInput(input, c.index, true);
        else setInput(input, c.index, c.index == 3 ? -3.0f : 0.5f);
        // An index of 55 or more must not be used to read the array here, so those rows check that
        // each stored value is still 7.
        if (c.index < 55) {
            EXPECT_EQ(input.m_values[c.index], c.expected) << c.index;
        } else {
            for (float value : input.m_values) EXPECT_EQ(value, 7.0f) << "nothing written";
        }
        if (c.warning) {
            // Compares the whole list of warnings, so a second message for the same write would
            // fail as well as a wrong text.
            EXPECT_EQ(log.texts(kesk::orn2::c_DTWarning), std::vector<std::string>{c.warning});
        } else {
            EXPECT_TRUE(log.empty()) << c.index;
        }
        EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u) << "never a report that ends the server";
    }
}

TEST(ControlFunctionsTest, BoxesContainTheirBoundsIntersectAndCollapseWhenCrossed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(isInsideBox({0, 10}, {0, 0}, {10, 10})) << "a corner";
    EXPECT_FALSE(isInsideBox({10.01f, 5}, {0, 0}, {10, 10}));
    // Comparisons with NaN are false. A box test that looks for reasons to reject the point would
    // therefore let it in; the point has to pass each bound to count as inside.
    EXPECT_FALSE(isInsideBox({nan, 5}, {0, 0}, {10, 10}));

    struct Case {
        const char* name;
        Vec2 aMin, aMax, bMin, bMax;
        bool meets;
        Vec2 outMin, outMax;
    };
    // The expected box takes the larger minimum and the smaller maximum on each axis: for
    // "overlap" max(0, 5) = 5 and min(10, 15) = 10. Touching edges give x from 5 to 5, a box
    // without width that still counts as meeting.
    const Case cases[] = {
        {"overlap", {0, 0}, {10, 10}, {5, 5}, {15, 15}, true, {5, 5}, {10, 10}},
        {"A inside B on x", {2, 0}, {4, 10}, {0, 5}, {10, 6}, true, {2, 6}, {4, 6}},
        {"B inside A on x", {0, 5}, {10, 6}, {2, 0}, {4, 10}, true, {2, 6}, {4, 6}},
        {"A inside B on y only", {0, 2}, {10, 4}, {5, 0}, {15, 10}, true, {5, 2}, {5, 4}},
        {"apart on x", {0, 0}, {1, 1}, {2, 0}, {3, 1}, false, {}, {}},
        {"apart on y", {0, 0}, {1, 1}, {0, 2}, {1, 3}, false, {}, {}},
        {"touching edges", {0, 0}, {5, 5}, {5, 0}, {10, 5}, true, {5, 0}, {5, 5}},
    };
    for (const Case& c : cases) {
        Vec2 outMin(-99, -99), outMax(-99, -99);
        EXPECT_EQ(intersectBoxes(c.aMin, c.aMax, c.bMin, c.bMax, outMin, outMax), c.meets) << c.name;
        // When the boxes do not meet, the outputs are left unchecked, so callers can rely on
        // nothing here about what they hold.
        if (!c.meets) continue;
        EXPECT_EQ(outMin, c.outMin) << c.name;
        EXPECT_EQ(outMax, c.outMax) << c.name;
    }
}

TEST(ControlFunctionsTest, ARayFromInsideLeavesTheBoxOnTheEdgeItMeetsFirst) {
    struct Case {
        const char* name;
        Vec2 dir, point;
        bool found;
        Vec2 out;
    };
    // The nearest edge along the ray decides. On the diagonal from (5, 5) both x = 10 and y = 10
    // are 5 away, so the exit is the corner. From (0, 0) upwards the ray runs along the left edge,
    // and being on that edge must not end it at once.
    const Case cases[] = {
        {"up", {0, 1}, {5, 5}, true, {5, 10}},
        {"right", {1, 0}, {5, 5}, true, {10, 5}},
        {"down", {0, -1}, {5, 5}, true, {5, 0}},
        {"left", {-1, 0}, {5, 5}, true, {0, 5}},
        {"diagonal to the corner", {1, 1}, {5, 5}, true, {10, 10}},
        {"from a corner", {0, 1}, {0, 0}, true, {0, 10}},
        {"from outside", {0, 1}, {11, 5}, false, {}},
    };
    for (const Case& c : cases) {
        Vec2 out(-99, -99);
        EXPECT_EQ(getBoxExitPoint({0, 0}, {10, 10}, c.dir, c.point, out), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_NEAR(out.x, c.out.x, 1e-5f) << c.name;
        EXPECT_NEAR(out.y, c.out.y, 1e-5f) << c.name;
    }
    Vec2 out;
    // Minimum and maximum x are both 0, so a ray along x has no distance to go and leaves where it
    // starts.
    EXPECT_TRUE(getBoxExitPoint({0, 0}, {0, 10}, {1, 0}, {0, 3}, out));
    EXPECT_EQ(out, Vec2(0, 3)) << "a box without width gives the point";
}

// Points the global timer at a clock whose frame length each test sets, since the regulators scale
// their steps by it. The clock is declared before the guard: it exists when the global is pointed
// at it, and is destroyed after the guard.
class Regulators : public testing::Test {
protected:
    testsupport::FakeAIClock m_clock;
    vdtest::RestoreGlobal<IAITimer*> m_keepClock{aiTimer, &m_clock};
};

// The band is chosen by |target - current| / |target| and by whether the value moved away from the
// target since the previous frame. For 100 against 97 the ratio is 0.03, so k is 0.27 and the step
// 0.1 · 3 · 0.27 = 0.081. A value below its target lowers the control, one above raises it. A
// target of 0 cannot be divided by, so the error itself picks the band.
TEST_F(Regulators, TheValueRegulatorStepsByTheBandTheRelativeErrorFallsIn) {
    m_clock.frameTime = 0.1f;
    struct Case {
        const char* name;
        float target, current, previous;
        float control;
        float expected;
    };
    // Gain 1, no look-ahead, tolerance 1: the step is dt · |err| · k.
    const Case cases[] = {
        {"moving away, far: k 1", 10, 5, 6, 0.0f, 0.0f - 1.0f * 0.1f * 5.0f * 1.0f},
        {"moving away, within 0.01: unchanged", 100, 99.5f, 99.6f, 0.3f, 0.3f},
        {"moving towards, within 0.01: k 0.02", 100, 99.5f, 99.4f, 0.3f, 0.3f - 0.1f * 0.5f * 0.02f},
        {"moving towards, within 0.05: k 0.27", 100, 97, 96, 0.0f, -0.1f * 3.0f * 0.27f},
        {"at rest, within 0.4: k 0.55", 10, 8, 8, 0.0f, -0.1f * 2.0f * 0.55f},
        {"target 0: absolute error", 0, 0.5f, 0.5f, 0.0f, 0.1f * 0.5f * 1.0f},
    };
    for (const Case& c : cases) {
        float control = c.control;
        // The control is both input and output: the step is added to what it held, so the row
        // starting at 0.3 ends at 0.299.
        regulateValue(c.target, c.current, c.previous, control, 1.0f, 0.0f, 1.0f);
        EXPECT_NEAR(control, c.expected, 1e-5f) << c.name;
    }
}

TEST_F(Regulators, ResultsStayWithinOneAndAFrameOfNoLengthChangesNothing) {
    for (float frame : {0.01f, 0.1f, 1.0f}) {
        m_clock.frameTime = frame;
        for (float error : {-3.0f, -0.01f, 0.0f, 0.02f, 3.0f}) {
            for (float gain : {0.5f, 10.0f, 1000.0f}) {
                // Both controls start close to a bound, so that a large gain or a long frame would
                // carry them past it without the clamp.
                float value = 0.9f;
                float angle = -0.9f;
                regulateValue(error * 100.0f, 0.0f, -error, value, gain, 0.5f, 1.0f);
                regulateAngle(error, error * 0.1f, angle, gain, 0.5f, 1.0f);
                EXPECT_GE(value, -1.0f);
                EXPECT_LE(value, 1.0f);
                EXPECT_GE(angle, -1.0f);
                EXPECT_LE(angle, 1.0f);
            }
        }
    }
    // The errors below are not zero, so the zero frame length alone must hold the controls still.
    // The comparison is exact, and a division by the frame length would show up as a changed value
    // or NaN.
    m_clock.frameTime = 0.0f;
    float value = 0.25f;
    float angle = 0.25f;
    regulateValue(10.0f, 0.0f, 1.0f, value, 1.0f, 0.0f, 1.0f);
    regulateAngle(1.0f, 0.5f, angle, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(angle, 0.25f);
}

// Errors are in radians and the bands in degrees: 0.008 is 0.46 degrees, 0.1 is 5.7. An error
// counts as growing when its change has the same sign, as with -0.05 and -0.01; a change of 0
// counts as settling. The step opposes the error, so -0.05 gives +0.1 · 0.05 · 85.94 = 0.43.
TEST_F(Regulators, TheAngleRegulatorHoldsWithinHalfADegreeAndPushesAgainstAGrowingError) {
    m_clock.frameTime = 0.1f;
    struct Case {
        const char* name;
        float error, change;
        float expected;
    };
    const Case cases[] = {
        {"settling, within half a degree", 0.008f, -0.001f, 0.0f},
        {"settling, under a degree", 0.015f, -0.001f, -0.1f * 0.015f * 0.57295775f},
        {"settling, beyond four degrees", 0.1f, 0.0f, -0.1f * 0.1f * 57.295776f},
        {"growing, under a degree", 0.01f, 0.001f, -0.1f * 0.01f * 28.647888f},
        {"growing, two degrees or more", -0.05f, -0.01f, 0.1f * 0.05f * 85.943665f},
    };
    for (const Case& c : cases) {
        float control = 0.0f;
        regulateAngle(c.error, c.change, control, 1.0f, 0.0f, 1.0f);
        EXPECT_NEAR(control, c.expected, 1e-5f) << c.name;
    }
    float out = 0.0f;
    // The result is the first argument minus the second, limited to 1: 3 - 0.5 = 2.5 becomes 1,
    // while 0.25 - 0.5 = -0.25 passes through unchanged.
    clampDifference(3.0f, 0.5f, out);
    EXPECT_EQ(out, 1.0f);
    clampDifference(0.25f, 0.5f, out);
    EXPECT_EQ(out, -0.25f);
}

}  // namespace
}  // namespace controlfunctionstest
