#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "AI/BotMain.h"
#include "AI/PersonalityTableSet.h"
#include "AI/BotFixture.h"
#include "Engine/Core/RandomGenerator.h"

// The moral weight tables: which band a moral value falls in, what one draw picks, and that a bot draws only
// when its value moves into another band.
namespace personalitytablesettest {
namespace {

using kesk::orn2::globalRandom;
using kesk::vd::ai::BotMain;
using kesk::vd::ai::PersonalityTableSet;
using kesk::vd::ai::WeightedRandomTable;

TEST(WeightedRandomTableTest, TheRunningSumMustPassTheDrawStrictly) {
    WeightedRandomTable table({{0.25f, {1.0f}, true}, {0.75f, {2.0f}, false}});
    struct Case {
        float draw;
        uint16_t chosen;
    };
    // 0.25 + 0.75 is exactly 1.0, so a draw of 1.0 is never passed: the last entry.
    const Case cases[] = {{0.2f, 0}, {0.2499f, 0}, {0.25f, 1}, {0.75f, 1}, {0.9999f, 1}, {1.0f, 1}};
    for (const Case& c : cases) {
        table.pick(c.draw);
        EXPECT_EQ(table.getChosen(), c.chosen) << c.draw;
    }
    table.pick(0.1f);
    EXPECT_EQ(table.getChosenEntry()[0], 1.0f);
    EXPECT_TRUE(table.getChosenFlag());

    WeightedRandomTable shortOfOne({{0.1f, {1.0f}, true}, {0.2f, {2.0f}, true}, {0.1f, {3.0f}, false}});
    shortOfOne.pick(0.9f);
    EXPECT_EQ(shortOfOne.getChosen(), 2);

    // The draw of its own takes exactly one step of the process-wide generator.
    kesk::orn2::RandomGenerator expected = globalRandom;
    expected.next();
    table.pick();
    EXPECT_EQ(globalRandom.state(), expected.state());
}

class PersonalityTableSetTest : public vdtest::BotFixture {
protected:
    // Three bands 0 | 0.3 | 0.6 | 1.0, each with one entry whose weights are all the band's number plus 1.
    static std::unique_ptr<PersonalityTableSet> threeBands() {
        std::vector<std::unique_ptr<WeightedRandomTable>> tables;
        for (int band = 0; band < 3; ++band) {
            const bool orders = band != 1;
            tables.push_back(std::make_unique<WeightedRandomTable>(std::vector<WeightedRandomTable::Entry>{
                {1.0f, std::vector<float>(c_behaviours, float(band + 1)), orders}}));
        }
        return std::make_unique<PersonalityTableSet>(std::move(tables), std::vector<float>{0.0f, 0.3f, 0.6f, 1.0f});
    }
    static uint32_t draws(const std::function<void()>& step) {
        const uint32_t before = globalRandom.state();
        step();
        uint32_t count = 0;
        for (kesk::orn2::RandomGenerator replay(before); replay.state() != globalRandom.state() && count < 1000;
             replay.next())
            ++count;
        return count;
    }
};

TEST_F(PersonalityTableSetTest, TheDefaultSetGivesEveryBehaviourOneAndDrawsOnlyOnce) {
    const std::unique_ptr<PersonalityTableSet> set = PersonalityTableSet::makeDefault(int32_t(c_behaviours));
    BotMain* made = nullptr;
    EXPECT_EQ(draws([&] { made = &makeBot(newPlayer(), set.get()); }), 1u);
    BotMain& bot = *made;
    EXPECT_EQ(bot.getMoralBand(), 0);
    EXPECT_TRUE(bot.ordersEnabled());
    ASSERT_NE(bot.getMoralWeights(), nullptr);
    for (uint32_t i = 0; i < c_behaviours; ++i) EXPECT_EQ(bot.getMoralWeights()[i], 1.0f) << i;

    struct Case {
        float moral;
        float after;
    };
    // Below the lowest threshold the value stays; at or above the top it is set to it. One band: no draw.
    const Case cases[] = {{0.0f, 0.0f}, {0.9999f, 0.9999f}, {-0.2f, -0.2f}, {1.0f, 1.0f}, {1.7f, 1.0f}};
    for (const Case& c : cases) {
        bot.setMoral(c.moral);
        EXPECT_EQ(draws([&] { set->apply(&bot); }), 0u) << c.moral;
        EXPECT_FLOAT_EQ(bot.getMoral(), c.after) << c.moral;
        EXPECT_EQ(bot.getMoralBand(), 0) << c.moral;
    }
}

TEST_F(PersonalityTableSetTest, BandsByThresholdDrawOnlyOnABandChange) {
    const std::unique_ptr<PersonalityTableSet> set = threeBands();
    struct Case {
        float moral;
        uint8_t band;
    };
    // A value equal to an inner threshold takes the band above it; beyond the top, the last band.
    const Case bands[] = {{-5.0f, 0}, {0.0f, 0}, {0.29f, 0}, {0.3f, 1}, {0.59f, 1}, {0.6f, 2}, {1.0f, 2}, {9.0f, 2}};
    for (const Case& c : bands) EXPECT_EQ(set->bandOf(c.moral), c.band) << c.moral;

    BotMain& bot = makeBot(newPlayer(), set.get());
    EXPECT_EQ(bot.getMoralBand(), 1) << "moral 0.5 at creation";
    EXPECT_FALSE(bot.ordersEnabled());
    EXPECT_EQ(bot.getMoralWeights()[0], 2.0f);
    bot.setMoral(0.6f);
    EXPECT_EQ(draws([&] { set->apply(&bot); }), 1u);
    EXPECT_EQ(bot.getMoralBand(), 2);
    EXPECT_TRUE(bot.ordersEnabled());
    EXPECT_EQ(bot.getMoralWeights()[c_behaviours - 1], 3.0f);
    bot.setMoral(0.7f);
    EXPECT_EQ(draws([&] { set->apply(&bot); }), 0u);
    bot.setMoral(-1.0f);
    EXPECT_EQ(draws([&] { set->apply(&bot); }), 1u);
    EXPECT_EQ(bot.getMoralBand(), 0);
    EXPECT_FLOAT_EQ(bot.getMoral(), -1.0f);
    EXPECT_EQ(bot.getMoralWeights()[0], 1.0f);
}

}  // namespace
}  // namespace personalitytablesettest
