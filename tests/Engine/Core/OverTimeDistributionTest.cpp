/*
 * Checks a curve sampled at whole indices from 0 to 100, built from a base value and a set of
 * keys, and the text form it is read from and written to. Values between keys are interpolated
 * linearly, from the base at index 0 when no key stands there, and the last key holds to the end.
 * Reading replaces what the curve held, starts again from a base of 1 and reports broken text
 * through both the result and the stream state. The same rules are then checked for four curves
 * keyed together and for the plain four-number text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "Engine/Core/OverTimeDistribution.h"

namespace overtimedistributiontest {
namespace {

using namespace kesk::orn2;

struct SampleExpectation {
    int32_t index;
    float value;
};

template <typename Curve>
std::string written(const Curve& curve) {
    std::ostringstream out;
    out << curve;
    return out.str();
}

TEST(OverTimeDistributionTest, KeysInterpolateAndTheLastKeyHoldsToTheEnd) {
    // Base 5 with keys 20 -> 1 and 60 -> 3: a fall from 5 to 1, a rise to 3, then flat.
    OverTimeDistribution curve(5.0f);
    curve.setKey(20, 1.0f);
    curve.setKey(60, 3.0f);
    // On the fall, index 5 is a quarter of the way from 5 to 1, so 4; on the rise, index 59 is
    // 39/40 of the way from 1 to 3, so 2.95.
    const SampleExpectation expected[] = {{0, 5.0f},  {5, 4.0f},  {10, 3.0f}, {20, 1.0f}, {30, 1.5f},
                                          {40, 2.0f}, {59, 2.95f}, {60, 3.0f}, {80, 3.0f}, {100, 3.0f}};
    for (const SampleExpectation& e : expected) EXPECT_FLOAT_EQ(curve.sample(e.index), e.value) << e.index;
    EXPECT_TRUE(curve.isKey(20));
    EXPECT_TRUE(curve.isKey(60));
    // Both ends have a value, but only indices that were set count as keys, and only those are
    // written.
    EXPECT_FALSE(curve.isKey(0));
    EXPECT_FALSE(curve.isKey(100));
    EXPECT_EQ(written(curve), "20/1|60/3");
}

TEST(OverTimeDistributionTest, KeysAtBothEndsAndOutsideTheRange) {
    OverTimeDistribution curve(7.0f);
    curve.setKey(0, 2.0f);
    curve.setKey(100, 4.0f);
    // Indices outside 0 to 100 are dropped, not clamped: clamping would overwrite the 2 and the 4
    // at the ends.
    curve.setKey(101, 9.0f);
    curve.setKey(-1, 9.0f);
    EXPECT_FLOAT_EQ(curve.sample(0), 2.0f);
    EXPECT_FLOAT_EQ(curve.sample(50), 3.0f);
    EXPECT_FLOAT_EQ(curve.sample(100), 4.0f);
    EXPECT_EQ(written(curve), "0/2|100/4");
    // A key set later in the middle bends both halves.
    curve.setKey(50, 10.0f);
    // Halfway from 2 to 10 is 6; halfway from 10 to 4 is 7.
    EXPECT_FLOAT_EQ(curve.sample(25), 6.0f);
    EXPECT_FLOAT_EQ(curve.sample(75), 7.0f);
    // Drops the keys but keeps the base given at construction, so the curve is flat at 7 again.
    curve.reset();
    EXPECT_FALSE(curve.hasKeys());
    EXPECT_EQ(curve.sample(0), 7.0f);
    EXPECT_EQ(curve.sample(100), 7.0f);
    EXPECT_EQ(written(curve), "");
}

struct LookupCase {
    float fraction;
    float expected;
};

TEST(OverTimeDistributionTest, ValueAtBlendsTwoNeighboursAndClampsItsFraction) {
    // 0 -> 0 and 100 -> 100: sample k is k.
    OverTimeDistribution curve(0.0f);
    curve.setKey(0, 0.0f);
    curve.setKey(100, 100.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fraction is scaled by 100, so 0.375 lands at 37.5, between samples 37 and 38. NaN counts
    // as 0 and infinity as 1.
    const LookupCase cases[] = {
        {0.0f, 0.0f},  {0.25f, 25.0f}, {0.375f, 37.5f}, {1.0f, 100.0f},
        {-0.5f, 0.0f}, {1.5f, 100.0f}, {nan, 0.0f},     {std::numeric_limits<float>::infinity(), 100.0f},
    };
    for (const LookupCase& c : cases) EXPECT_FLOAT_EQ(curve.valueAt(c.fraction), c.expected) << c.fraction;
    // Between two samples that differ by more than a step.
    OverTimeDistribution steps(1.0f);
    steps.setKey(37, 1.0f);
    steps.setKey(38, 3.0f);
    // Position 37.5 is midway between the samples 1 and 3.
    EXPECT_FLOAT_EQ(steps.valueAt(0.375f), 2.0f);
}

struct CurveTextCase {
    const char* text;
    SampleExpectation samples[3];
    const char* writtenBack;
};

TEST(OverTimeDistributionTest, CurveTextReadsFromAFlatCurveOfOneAndWritesBackItsKeys) {
    // Keys may come in any order and are written back by rising index. Blank text is a valid curve
    // without keys.
    const CurveTextCase cases[] = {
        {"50/2", {{0, 1.0f}, {25, 1.5f}, {100, 2.0f}}, "50/2"},
        {"0/1|50/2|100/0", {{25, 1.5f}, {50, 2.0f}, {75, 1.0f}}, "0/1|50/2|100/0"},
        {"100/0|0/4", {{0, 4.0f}, {50, 2.0f}, {100, 0.0f}}, "0/4|100/0"},
        // A key outside 0 to 100 is skipped and reading goes on.
        {"150/9|40/3", {{0, 1.0f}, {40, 3.0f}, {100, 3.0f}}, "40/3"},
        // Reading stops where no "|" follows directly.
        {"10/2 |20/5", {{10, 2.0f}, {20, 2.0f}, {100, 2.0f}}, "10/2"},
        {"   ", {{0, 1.0f}, {50, 1.0f}, {100, 1.0f}}, ""},
    };
    for (const CurveTextCase& c : cases) {
        OverTimeDistribution curve(9.0f);
        // This key and the base of 9 must both vanish on reading; leftovers would show in the
        // samples and in the text written back.
        curve.setKey(30, 9.0f);
        std::istringstream in(c.text);
        EXPECT_TRUE(readOverTimeDistribution(in, curve)) << c.text;
        EXPECT_EQ(curve.baseValue(), 1.0f) << c.text;
        for (const SampleExpectation& e : c.samples) EXPECT_FLOAT_EQ(curve.sample(e.index), e.value) << c.text;
        EXPECT_EQ(written(curve), c.writtenBack) << c.text;
    }
}

TEST(OverTimeDistributionTest, ABrokenKeyStopsTheReaderWithTheKeysBeforeIt) {
    // In turn: an index that is no number, nothing after the separator, a key without its value,
    // and no key at all. Unlike an index out of range, each of these is an error.
    for (const char* text : {"20/4|x/2", "20/4|", "20/4|30", "abc"}) {
        OverTimeDistribution curve(9.0f);
        std::istringstream in(text);
        EXPECT_FALSE(readOverTimeDistribution(in, curve)) << text;
        EXPECT_TRUE(in.fail()) << text;
        EXPECT_EQ(written(curve), text[0] == 'a' ? "" : "20/4") << text;
        EXPECT_EQ(curve.baseValue(), 1.0f) << text;
    }
}

TEST(OverTimeDistributionTest, ColourCurvesKeyAllFourAndWriteEachKeyedIndex) {
    OverTimeVec4Distribution colour(255.0f, 255.0f, 255.0f, 255.0f);
    std::istringstream in("0/255/255/255/255|100/255/0/0/0");
    ASSERT_TRUE(readOverTimeVec4Distribution(in, colour));
    EXPECT_EQ(written(colour), "0/255/255/255/255|100/255/0/0/0");
    // Halfway between the 255 at index 0 and the 0 at index 100.
    EXPECT_FLOAT_EQ(colour.y.sample(50), 127.5f);
    EXPECT_FLOAT_EQ(colour.x.sample(50), 255.0f);
    // Reading resets the base of the components too, from 255 to 1.
    EXPECT_EQ(colour.w.baseValue(), 1.0f);

    // A component without a key of its own at an index writes its interpolated sample there.
    OverTimeVec4Distribution mixed(10.0f, 20.0f, 30.0f, 40.0f);
    mixed.x.setKey(50, 0.0f);
    mixed.w.setKey(100, 0.0f);
    // At 50, w is halfway from its base 40 to 0 and writes 20; at 100, x still holds the 0 from
    // its key at 50.
    EXPECT_EQ(written(mixed), "50/0/20/30/20|100/0/20/30/0");

    std::istringstream broken("0/1/2/3/4|50/1/2");
    OverTimeVec4Distribution read;
    EXPECT_FALSE(readOverTimeVec4Distribution(broken, read));
    // The second key breaks off after two of its four numbers, so none of it is stored.
    EXPECT_EQ(written(read), "0/1/2/3/4");
}

TEST(OverTimeDistributionTest, Vec4TextReadsFourNumbersWithAnySeparator) {
    Vec4 v(9.0f, 9.0f, 9.0f, 9.0f);
    std::istringstream in("1/2.5:-3;4e+06");
    in >> v;
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(v, Vec4(1.0f, 2.5f, -3.0f, 4e6f));
    std::ostringstream out;
    out << v;
    EXPECT_EQ(out.str(), "1/2.5/-3/4e+06");
    std::istringstream shortText("1/2/3");
    shortText >> v;
    EXPECT_TRUE(shortText.fail());
    // A read that fails partway leaves the vector as it was, not half overwritten.
    EXPECT_EQ(v, Vec4(1.0f, 2.5f, -3.0f, 4e6f));
}

}  // namespace
}  // namespace overtimedistributiontest
