#include <gtest/gtest.h>

#include "AI/StrategicStrength.h"

namespace strategicstrengthtest {
namespace {

using kesk::vd::ai::addToSample;
using kesk::vd::ai::clearSample;
using kesk::vd::ai::StrategicStrength;

void expectValues(const StrategicStrength& s, const float strength[6], const float units[6]) {
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(s.getStrength(i), strength[i]) << "category " << i;
        EXPECT_FLOAT_EQ(s.getUnitCount(i), units[i]) << "category " << i;
    }
}

// With nothing held the sample replaces the values; once add has raised the sample count, a blend keeps that
// share of the old values. The sample count itself is never changed by a blend.
TEST(StrategicStrengthTest, BlendWeighsTheSampleAgainstTheValuesHeld) {
    const float sums[6] = {1, 2, 3, 4, 5, 6};
    const int32_t counts[6] = {1, 0, 0, 0, 0, 2};
    StrategicStrength fresh;
    fresh.blend(sums, counts);
    const float unitsAsFloats[6] = {1, 0, 0, 0, 0, 2};
    expectValues(fresh, sums, unitsAsFloats);
    EXPECT_EQ(fresh.getSampleCount(), 0);
    EXPECT_FLOAT_EQ(fresh.getWeight(), 1.0f);

    // Three samples held at weight 1: the old values keep 3/4, the new sample gets 1/4.
    StrategicStrength held;
    held.blend(sums, counts);
    held.setSampleCount(3);
    const float zeros[6] = {};
    const int32_t noCounts[6] = {};
    held.blend(zeros, noCounts);
    const float kept[6] = {0.75f, 1.5f, 2.25f, 3.0f, 3.75f, 4.5f};
    const float keptUnits[6] = {0.75f, 0, 0, 0, 0, 1.5f};
    expectValues(held, kept, keptUnits);
    EXPECT_EQ(held.getSampleCount(), 3);

    // A weight of 2 with nothing held scales the sample by 2 / (0 + 2) = 1; with one held, by 2/3.
    StrategicStrength heavy(2.0f);
    heavy.setSampleCount(1);
    heavy.blend(sums, counts);
    EXPECT_FLOAT_EQ(heavy.getStrength(5), 4.0f);
    EXPECT_FLOAT_EQ(heavy.getUnitCount(0), 2.0f / 3.0f);
}

// Assignment, add and clear carry values and counts but never the weight.
TEST(StrategicStrengthTest, CopyAddAndClearKeepTheTargetsWeight) {
    const float sums[6] = {1, 2, 3, 4, 5, 6};
    const int32_t counts[6] = {1, 0, 0, 0, 0, 2};
    StrategicStrength light(0.5f);
    light.blend(sums, counts);
    light.setSampleCount(4);

    StrategicStrength target;
    target = light;
    EXPECT_FLOAT_EQ(target.getWeight(), 1.0f);
    EXPECT_EQ(target.getSampleCount(), 4);
    EXPECT_FLOAT_EQ(target.getStrength(2), 3.0f);

    target.add(light);
    EXPECT_EQ(target.getSampleCount(), 8);
    EXPECT_FLOAT_EQ(target.getStrength(2), 6.0f);
    EXPECT_FLOAT_EQ(target.getUnitCount(5), 4.0f);
    EXPECT_FLOAT_EQ(target.getWeight(), 1.0f);

    StrategicStrength a, b;
    a.add(b);
    EXPECT_EQ(a.getSampleCount(), 0);

    light.clear();
    const float zeros[6] = {};
    expectValues(light, zeros, zeros);
    EXPECT_EQ(light.getSampleCount(), 0);
    EXPECT_FLOAT_EQ(light.getWeight(), 0.5f);
}

// A sample adds the first n values and always counts one unit; clearing touches only the first n entries.
TEST(StrategicStrengthTest, SamplesSumTheirFirstEntriesAndCountOneUnit) {
    float sums[6] = {};
    int32_t counts[6] = {};
    const float values[6] = {1, 2, 3, 4, 5, 6};
    addToSample(values, 5, sums, counts, 2);
    addToSample(values, 5, sums, counts, 2);
    EXPECT_FLOAT_EQ(sums[0], 2.0f);
    EXPECT_FLOAT_EQ(sums[1], 4.0f);
    EXPECT_FLOAT_EQ(sums[2], 0.0f);
    EXPECT_EQ(counts[5], 2);

    addToSample(values, 1, sums, counts, 0);
    addToSample(values, 1, sums, counts, -3);
    EXPECT_FLOAT_EQ(sums[0], 2.0f) << "n <= 0 sums nothing";
    EXPECT_EQ(counts[1], 2) << "but still counts a unit";

    clearSample(sums, counts, 1);
    EXPECT_FLOAT_EQ(sums[0], 0.0f);
    EXPECT_EQ(counts[0], 0);
    EXPECT_FLOAT_EQ(sums[1], 4.0f);
    EXPECT_EQ(counts[1], 2);
    clearSample(sums, counts, 0);
    EXPECT_FLOAT_EQ(sums[1], 4.0f);
    EXPECT_EQ(counts[5], 2);
}

}  // namespace
}  // namespace strategicstrengthtest
