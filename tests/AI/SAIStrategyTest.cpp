// The strategy choice of a side on a clock the test turns: scores that call for a new draw at once, the time limit
// that grows from the same chosen time, the draw with all scores 0, a forced strategy with and without an entry;
// the console's reading of the entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AISettings.h"
#include "AI/IAITimer.h"
#include "AI/SAI.h"
#include "AI/Strategy.h"
#include "AI/StrategyManager.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace saistrategytest {
namespace {

using namespace kesk::vd::ai;

// A condition whose value the test sets: the score of the strategy whose prerequisite holds only it.
class SetCondition final : public StrategyCondition {
public:
    SetCondition() : StrategyCondition("set", Crisp, EqualGreater, Friendly, CTUnitConstant, 0.0f) {
        setConditionStrength(Advisory);
    }
    float evaluate(const float*, const float*, int32_t) const override { return value; }
    float value = 0.0f;
};

class ChoosingSAI final : public SAI {
public:
    ChoosingSAI() : SAI(1, 32, 32, 0, 0, 4096, 4096) {}
    void choose() { chooseStrategy(); }
};

class SAIStrategyTest : public ::testing::Test {
protected:
    // A strategy of the manager scored by its own condition, with the time limit given.
    Strategy& strategy(const std::string& name, float timeLimit = 100.0f) {
        EXPECT_TRUE(m_manager.createStrategy(name));
        Strategy& made = *m_manager.findStrategy(name);
        m_conditions.push_back(std::make_unique<SetCondition>());
        m_prerequisites.push_back(std::make_unique<Prerequisite>(name));
        m_prerequisites.back()->addCondition(m_conditions.back().get(), 1.0f);
        made.setPrerequisite(m_prerequisites.back().get());
        made.setTimeLimit(timeLimit);
        return made;
    }
    SetCondition& scoreOf(size_t strategyIndex) { return *m_conditions[strategyIndex]; }
    // Entries of the side's AI for the strategies, in that order.
    void enter(std::initializer_list<Strategy*> strategies) {
        for (Strategy* made : strategies) m_sai.addStrategy(made);
    }
    const SAIStrategyEntry& entry(size_t index) const { return m_sai.getStrategies()[index]; }

    testsupport::FakeAIClock m_clock;
    vdtest::RestoreGlobal<IAITimer*> m_keepTimer{aiTimer, &m_clock};
    vdtest::RestoreGlobal<kesk::orn2::RandomGenerator> m_keepRandom{kesk::orn2::globalRandom};
    vdtest::RestoreGlobal<StrategyManager*> m_keepManager{strategyManager};
    AISettings m_settings;
    StrategyManager m_manager;
    std::vector<std::unique_ptr<SetCondition>> m_conditions;
    std::vector<std::unique_ptr<Prerequisite>> m_prerequisites;
    ChoosingSAI m_sai;
};

TEST_F(SAIStrategyTest, OneEntryIsAlwaysChosenAndItsLimitGrowsFromTheSameChosenTime) {
    Strategy& only = strategy("Only", 100.0f);
    enter({&only});
    scoreOf(0).value = 5.0f;
    // Limits T, 1.5 T and 1.75 T, each counted from time 0; the entry is never chosen anew.
    struct Step {
        float time;
        int32_t extensions;
    };
    const Step steps[] = {{0.0f, 1},   {99.0f, 1},  {100.0f, 2}, {149.0f, 2},
                          {150.0f, 3}, {174.0f, 3}, {175.0f, 4}, {186.0f, 4}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        m_clock.time = step.time;
        m_sai.choose();
        EXPECT_EQ(m_sai.getCurrentStrategy(), &only);
        EXPECT_EQ(entry(0).extensions, step.extensions);
        EXPECT_EQ(entry(0).chosenTime, 0.0f);
    }
}

TEST_F(SAIStrategyTest, AScoreMovedPastTheBandDrawsAnewAndOneWithinItKeepsTheLastDraw) {
    struct Case {
        const char* name;
        float second;
        float previousAfter;
    };
    // 10 / 8.2 is about 1.22, 10 / 8.4 about 1.19; 10 / 12.1 about 0.826, 10 / 12 about 0.833.
    const Case cases[] = {{"falls to 8.2", 8.2f, 8.2f},
                          {"falls to 8.4", 8.4f, 10.0f},
                          {"rises to 12.1", 12.1f, 12.1f},
                          {"rises to 12", 12.0f, 10.0f}};
    Strategy& scored = strategy("Scored");
    Strategy& idle = strategy("Idle");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChoosingSAI fresh;
        fresh.addStrategy(&scored);
        fresh.addStrategy(&idle);
        scoreOf(0).value = 10.0f;
        scoreOf(1).value = 0.0f;
        fresh.choose();
        ASSERT_EQ(fresh.getStrategyHeat(0).x, 10.0f);
        scoreOf(0).value = c.second;
        fresh.choose();
        EXPECT_FLOAT_EQ(fresh.getStrategyHeat(0).x, c.previousAfter);
        EXPECT_FLOAT_EQ(fresh.getStrategyHeat(0).y, c.second);
        EXPECT_EQ(fresh.getCurrentStrategy(), &scored);
    }
}

TEST_F(SAIStrategyTest, TheDrawFollowsTheScoresAndWithAllZeroTakesTheFirst) {
    Strategy& first = strategy("First", 10.0f);
    Strategy& second = strategy("Second", 10.0f);
    enter({&first, &second});
    m_sai.selectStrategy(1);
    ASSERT_EQ(m_sai.getCurrentStrategy(), &second);
    // All 0: no ratio moves, so the limit must run out before the draw, which then takes the first.
    m_clock.time = 5.0f;
    m_sai.choose();
    EXPECT_EQ(m_sai.getCurrentStrategy(), &second);
    m_clock.time = 10.0f;
    m_sai.choose();
    EXPECT_EQ(m_sai.getCurrentStrategy(), &first);
    EXPECT_EQ(entry(0).chosenTime, 10.0f);

    // Scores 3 and 1: a quarter of the draws take the second.
    scoreOf(0).value = 3.0f;
    scoreOf(1).value = 1.0f;
    int seconds = 0;
    for (int i = 0; i < 400; ++i) {
        m_clock.time += 100.0f;
        m_sai.choose();
        seconds += m_sai.getCurrentStrategy() == &second ? 1 : 0;
    }
    EXPECT_NEAR(seconds, 100, 30);
}

TEST_F(SAIStrategyTest, AForcedStrategyWinsWhenTheSideHasItsEntryAndChangesNothingOtherwise) {
    Strategy& high = strategy("High");
    Strategy& low = strategy("Low");
    strategy("Elsewhere");
    enter({&high, &low});
    scoreOf(0).value = 10.0f;
    m_manager.forceStrategy("Elsewhere", 1);
    m_sai.choose();
    EXPECT_EQ(m_sai.getCurrentStrategy(), &high);
    EXPECT_EQ(entry(0).score, 0.0f) << "nothing was scored";
    m_manager.forceStrategy("Low", 1);
    m_clock.time = 3.0f;
    m_sai.choose();
    EXPECT_EQ(m_sai.getCurrentStrategy(), &low);
    EXPECT_EQ(entry(1).chosenTime, 3.0f);
    // The other side's force is not this side's.
    m_manager.forceStrategy("High", 2);
    m_sai.choose();
    EXPECT_EQ(m_sai.getCurrentStrategy(), &low);
}

TEST_F(SAIStrategyTest, TheConsoleReadsTheEntriesHeatsAndNames) {
    Strategy& a = strategy("Alpha");
    Strategy& b = strategy("Beta");
    Strategy& c = strategy("Gamma");
    enter({&a, &b, &c});
    scoreOf(1).value = 4.0f;
    m_sai.choose();
    EXPECT_EQ(m_sai.listStrategies(), "0 Alpha\n1 Beta\n2 Gamma\n");
    EXPECT_FLOAT_EQ(m_sai.getStrategyHeat(1).x, 4.0f);
    EXPECT_FLOAT_EQ(m_sai.getStrategyHeat(1).y, 4.0f);
    EXPECT_EQ(m_sai.getCurrentStrategy(), &b);
    EXPECT_FLOAT_EQ(m_sai.getStrategyHeat(5).x, 0.0f);
    EXPECT_FLOAT_EQ(m_sai.getStrategyHeat(5).y, 0.0f);
    // Without entries nothing is chosen.
    ChoosingSAI empty;
    empty.choose();
    EXPECT_EQ(empty.getCurrentStrategy(), nullptr);
    EXPECT_EQ(empty.listStrategies(), "");
}

}  // namespace
}  // namespace saistrategytest
