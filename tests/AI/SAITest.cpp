// The strategic AI's phase machine on a clock the test turns: whole cycles, budget checks after each phase, the
// map that has not finished, the wait for the strategic interval, the pass with and without an owned area, a
// reset mid-cycle; and what a new strategic AI and its strategy table hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AISettings.h"
#include "AI/IAITimer.h"
#include "AI/SAI.h"
#include "AI/SAIMap.h"
#include "AI/Strategy.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

namespace saitest {
namespace {

using namespace kesk::vd::ai;

// The clock the test turns: wall clock and game time as it sets them.
using TurnedClock = testsupport::FakeAIClock;

// Each step writes its name and spends what the test gives it; the map and the object pass answer as told.
class TracedSAI final : public SAI {
public:
    // The clock is held by reference and must be the one `aiTimer` points to, otherwise the time a
    // step spends never reaches the budget checks in `SAI::update`.
    TracedSAI(int32_t side, TurnedClock& clock) : SAI(side, 32, 32, 0, 0, 4096, 4096), m_clock(clock) {}

    std::vector<std::string> steps;
    // Name of the step that moves the wall clock. The tests clear it before a follow-up call,
    // after which no step matches and that call runs without spending.
    std::string spendAfter;
    double spend = 0.0;
    // Answers are used up from the front, one per call. Once none are left the map reports that it
    // has finished, so a test lists only the unfinished calls.
    std::vector<bool> mapAnswers;
    // Counted down by each object step and never set back. The default 1 finishes on the first
    // call, and later cycles go to 0 and below, which still counts as finished.
    int32_t objectStepsToFinish = 1;
    // Budget handed to the latest map step; -1 means the map step has not run yet.
    double mapBudget = -1.0;

protected:
    void updateUnits() override { step("units"); }
    bool updateMap(double budget) override {
        mapBudget = budget;
        step("map");
        if (mapAnswers.empty()) return true;
        const bool answer = mapAnswers.front();
        mapAnswers.erase(mapAnswers.begin());
        return answer;
    }
    // The one traced step that also runs the real one; the others only record themselves, so what
    // they would compute stays untouched.
    void updateUnitStates() override {
        step("unitStates");
        SAI::updateUnitStates();
    }
    bool updateStrategicObjects() override {
        step("objects");
        // The decrement comes first: a start value of 3 answers false, false, true.
        return --objectStepsToFinish <= 0;
    }
    // Nothing is drawn here, so the current strategy stays the one that `addStrategy` made
    // current.
    void chooseStrategy() override { step("strategy"); }
    void modifyStrategicObjectsTemperatures() override { step("temperatures"); }
    void updateBotPos() override { step("botPos"); }
    void updateDistr() override { step("distr"); }
    void distributeResources() override { step("resources"); }
    void distributeDefence() override { step("defence"); }
    void distributeAttack() override { step("attack"); }
    void distributeArtillery() override { step("artillery"); }
    void distributeWNA() override { step("noArea"); }

private:
    void step(const std::string& name) {
        steps.push_back(name);
        // The time passes inside the step, so the check that follows the phase already sees it. A
        // step that runs several times in one call spends again each time.
        if (name == spendAfter) m_clock.wallClock += spend;
    }
    TurnedClock& m_clock;
};

class SAITest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock.wallClock = 0.0;
        m_clock.frameTime = 0.0f;
    }
    // Declared before `m_keepTimer`, which takes its address; members are destroyed in reverse
    // order, so the clock still exists when the timer guard goes.
    TurnedClock m_clock;
    vdtest::RestoreGlobal<IAITimer*> m_keepTimer{aiTimer, &m_clock};
    AISettings m_settings;
};

// The nine steps that every full cycle runs in this order. Only after "resources" does the path
// split, by whether the side owns an area.
const std::vector<std::string> c_cycleHead = {"units", "map", "unitStates", "objects", "strategy", "temperatures",
                                              "botPos", "distr", "resources"};

std::vector<std::string> cycleWith(std::vector<std::string> tail) {
    std::vector<std::string> all = c_cycleHead;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

TEST_F(SAITest, ANewStrategicAIStartsAtTheTopWithItsSidesMasksAndAOneCellMap) {
    m_settings.setMaxNBots(6);
    struct Case {
        int32_t side;
        uint32_t friendly, hostile;
        bool hostile1, hostile2, friendly1, friendly2;
    };
    // A mask has the bit with the side's number set: side 1 gives 1 << 1 = 2, side 2 gives 1 << 2
    // = 4. Each side's hostile mask is the other's friendly one, and side 0 is in neither.
    const Case cases[] = {
        {1, 2, 4, false, true, true, false},
        {2, 4, 2, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        SAI sai(c.side, 64, 32, 0, 0, 4096, 4096);
        // 18 is both the start value and the phase in which a finished cycle rests, so the next
        // update begins again with the units.
        EXPECT_EQ(sai.getPhase(), 18);
        // Far enough back that the first strategic step need not wait: at time 0 the distance is
        // 1000 s, well over the interval.
        EXPECT_EQ(sai.getLastStrategicTime(), -1000.0f);
        EXPECT_EQ(sai.getFriendlySideMask(), c.friendly);
        EXPECT_EQ(sai.getHostileSideMask(), c.hostile);
        EXPECT_EQ(sai.isHostileSide(1), c.hostile1);
        EXPECT_EQ(sai.isHostileSide(2), c.hostile2);
        EXPECT_EQ(sai.isFriendlySide(1), c.friendly1);
        EXPECT_EQ(sai.isFriendlySide(2), c.friendly2);
        EXPECT_FALSE(sai.isHostileSide(0));
        EXPECT_FALSE(sai.isFriendlySide(0));
        // The map starts with a single cell whatever dimensions the constructor was given, here 64
        // by 32.
        EXPECT_EQ(sai.getSAIMap()->getXDimension(), 1);
        EXPECT_EQ(sai.getSAIMap()->getYDimension(), 1);
        EXPECT_EQ(sai.getUnitCapacity(), 6u);
        EXPECT_TRUE(sai.hasDistributionChanged());
        EXPECT_FALSE(sai.isMapUpdateComplete());
        EXPECT_EQ(sai.getCurrentStrategy(), nullptr);
        EXPECT_EQ(sai.getUnitTarget(0), -44);
        EXPECT_EQ(sai.getUnitLocation(0), -22);
        EXPECT_EQ(sai.getAssignedArea(0), -1);
        for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(sai.getBestCells()[i], 0);
    }
}

TEST_F(SAITest, BeforeTheBotCapacityIsKnownNoUnitHasAPlace) {
    // No bot maximum is set here, so the capacity is 0 and even index 0 must answer null instead
    // of reaching into an empty table.
    SAI sai(1, 32, 32, 0, 0, 4096, 4096);
    EXPECT_EQ(sai.getUnitCapacity(), 0u);
    EXPECT_EQ(sai.getUnit(0), nullptr);
}

TEST_F(SAITest, ALargeSliceRunsAWholeCycleAndTheOwnedAreasChooseItsEnd) {
    struct Case {
        const char* name;
        float friendlyAreas;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"no owned area", 0.0f, cycleWith({"noArea"})},
        {"one owned area", 1.0f, cycleWith({"defence", "attack", "artillery"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracedSAI sai(1, m_clock);
        // This statistic alone decides the end of the cycle: 0 leads to "noArea", 1 to defence,
        // attack and artillery.
        sai.getSAIMap()->setFriendlyStatistic(23, c.friendlyAreas);
        sai.update(1.0f);
        EXPECT_EQ(sai.steps, c.steps);
        EXPECT_EQ(sai.getPhase(), 18);
        EXPECT_TRUE(sai.isMapUpdateComplete());
        EXPECT_EQ(sai.getLastStrategicTime(), 0.0f);
        EXPECT_STREQ(planTraceRing.paths[planTraceRing.index], "SAIUpdate_6");
    }
}

// The budget is 0.95 of the slice, checked after each phase: a phase that spends past it ends the call there and
// the next call starts with the phase after it; spending exactly the budget goes on.
TEST_F(SAITest, ACallEndsAtTheFirstCheckPastTheBudgetAndTheNextResumesThere) {
    struct Case {
        const char* spendAfter;
        double spend;
        int32_t phaseAfter;
        const char* lastStep;
        const char* nextFirst;
    };
    // With a slice of 1.0 the budget is 0.95. Spending 0.96 stops the call after that phase, while
    // 0.95 is not past the budget and the cycle runs on to 18. No area is owned, so "noArea"
    // follows "resources".
    const Case cases[] = {
        {"units", 0.96, 1, "units", "map"},
        {"map", 0.96, 3, "map", "unitStates"},
        {"unitStates", 0.96, 5, "unitStates", "objects"},
        {"strategy", 0.96, 7, "strategy", "temperatures"},
        {"botPos", 0.96, 9, "botPos", "distr"},
        {"resources", 0.96, 14, "resources", "noArea"},
        {"units", 0.95, 18, "noArea", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spendAfter) + " " + std::to_string(c.spend));
        // From 0, so that the elapsed time is exactly what the step spent.
        m_clock.wallClock = 0.0;
        TracedSAI sai(1, m_clock);
        sai.spendAfter = c.spendAfter;
        sai.spend = c.spend;
        sai.update(1.0f);
        EXPECT_EQ(sai.getPhase(), c.phaseAfter);
        EXPECT_EQ(sai.steps.back(), c.lastStep);
        if (!c.nextFirst) continue;
        sai.steps.clear();
        sai.spendAfter.clear();
        // The wall clock still stands at 0.96 here. The call completes only because elapsed time
        // is counted from the start of each call.
        sai.update(1.0f);
        ASSERT_FALSE(sai.steps.empty());
        EXPECT_EQ(sai.steps.front(), c.nextFirst);
        EXPECT_EQ(sai.getPhase(), 18);
    }
}

// The map is given the whole budget (0.95 of the slice), not what the steps before it left.
TEST_F(SAITest, AMapThatHasNotFinishedKeepsTheMachineInItsStepWithTheWholeBudget) {
    TracedSAI sai(1, m_clock);
    sai.mapAnswers = {false, false};
    sai.spendAfter = "units";
    // If the map got only the remainder, its budget would be 0.95 - 0.25 = 0.70.
    sai.spend = 0.25;
    sai.update(1.0f);
    EXPECT_EQ(sai.steps, (std::vector<std::string>{"units", "map"}));
    EXPECT_EQ(sai.getPhase(), 1);
    EXPECT_FALSE(sai.isMapUpdateComplete());
    EXPECT_DOUBLE_EQ(sai.mapBudget, 0.95);

    sai.steps.clear();
    // The units are not refreshed again while the map is unfinished, so nothing is spent in this
    // call.
    sai.update(1.0f);
    EXPECT_EQ(sai.steps, (std::vector<std::string>{"map"}));
    EXPECT_EQ(sai.getPhase(), 1);
    EXPECT_DOUBLE_EQ(sai.mapBudget, 0.95);
    // Still the start value: an unfinished map holds back the strategic step, and its time is not
    // taken.
    EXPECT_EQ(sai.getLastStrategicTime(), -1000.0f);

    sai.steps.clear();
    sai.update(1.0f);
    EXPECT_EQ(sai.steps.front(), "map");
    EXPECT_EQ(sai.steps.at(1), "unitStates");
    EXPECT_EQ(sai.getPhase(), 18);
}

TEST_F(SAITest, TheObjectPassRunsUntilItIsThroughOrTheBudgetIsSpent) {
    TracedSAI sai(1, m_clock);
    sai.objectStepsToFinish = 3;
    sai.spendAfter = "objects";
    // After the first object step 0.5 is spent, which is within 0.95, so the pass goes on; after
    // the second it is 1.0 and the call ends in phase 5.
    sai.spend = 0.5;
    sai.update(1.0f);
    // Two steps of the pass: after the second the clock is past the deadline.
    EXPECT_EQ(std::count(sai.steps.begin(), sai.steps.end(), "objects"), 2);
    EXPECT_EQ(sai.getPhase(), 5);
    sai.steps.clear();
    sai.spendAfter.clear();
    // The third object step brings the countdown to 0, and the strategy follows in the same call.
    sai.update(1.0f);
    EXPECT_EQ(sai.steps.front(), "objects");
    EXPECT_EQ(sai.steps.at(1), "strategy");
}

TEST_F(SAITest, AfterAStrategicStepTheMachineWaitsForMoreThanTheInterval) {
    TracedSAI sai(1, m_clock);
    m_clock.time = 10.0f;
    sai.update(1.0f);
    EXPECT_EQ(sai.getLastStrategicTime(), 10.0f);
    // A new cycle refreshes the units and the map, then waits.
    sai.steps.clear();
    sai.update(1.0f);
    EXPECT_EQ(sai.steps, (std::vector<std::string>{"units", "map"}));
    EXPECT_EQ(sai.getPhase(), 3);
    // Within the interval (35 s, and exactly 35 s) nothing runs.
    for (float at : {20.0f, 45.0f}) {
        // The last strategic step was at 10 s: 20 s is 10 s later, and 45 s is exactly 35 s later,
        // which is not yet more than the interval.
        m_clock.time = at;
        sai.steps.clear();
        sai.update(1.0f);
        EXPECT_TRUE(sai.steps.empty()) << at;
        EXPECT_EQ(sai.getPhase(), 3);
    }
    m_clock.time = 45.5f;
    sai.update(1.0f);
    EXPECT_EQ(sai.steps.front(), "unitStates");
    EXPECT_EQ(sai.getLastStrategicTime(), 45.5f);
    EXPECT_EQ(sai.getPhase(), 18);
}

TEST_F(SAITest, TheIntervalIsTheSettingsStrategicFrequency) {
    m_settings.setSAIUpdateFrequency(5.0f);
    TracedSAI sai(1, m_clock);
    sai.update(1.0f);
    sai.update(1.0f);
    // 5.5 s is past the 5 s set above but far below the default 35 s, so the step runs only if the
    // setting is read.
    m_clock.time = 5.5f;
    sai.steps.clear();
    sai.update(1.0f);
    EXPECT_EQ(sai.steps.front(), "unitStates");
}

TEST_F(SAITest, AResetMidCycleStartsANewCycleAndKeepsTheStrategy) {
    Strategy defend("Defend");
    TracedSAI sai(1, m_clock);
    sai.addStrategy(&defend);
    sai.spendAfter = "strategy";
    // 2.0 is past the budget of 0.95, so the call stops right after "strategy" and leaves the
    // cycle half done.
    sai.spend = 2.0;
    m_clock.time = 3.0f;
    sai.update(1.0f);
    ASSERT_EQ(sai.getPhase(), 7);
    EXPECT_TRUE(sai.reset());
    EXPECT_EQ(sai.getPhase(), 18);
    // Setting the time back is what lets the step run at once: the clock stands at 3 s, and 3 +
    // 1000 is over the interval.
    EXPECT_EQ(sai.getLastStrategicTime(), -1000.0f);
    EXPECT_FALSE(sai.isMapUpdateComplete());
    EXPECT_EQ(sai.getCurrentStrategy(), &defend);
    EXPECT_EQ(sai.getAttackStrength(), 0);
    EXPECT_EQ(sai.getDefenceStrength(), 0);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sai.getEnemyStrength()[i], 0.0f);
        EXPECT_EQ(sai.getOwnStrength()[i], 0.0f);
    }
    sai.steps.clear();
    sai.spendAfter.clear();
    sai.update(1.0f);
    EXPECT_EQ(sai.steps.front(), "units");
    // The strategic step runs at once again.
    EXPECT_EQ(sai.steps.at(2), "unitStates");
}

TEST_F(SAITest, StrategiesAreListedInTheOrderAddedAndTheFirstIsCurrent) {
    Strategy defend("Defend"), attack("Attack");
    SAI sai(2, 32, 32, 0, 0, 4096, 4096);
    EXPECT_EQ(sai.listStrategies(), "");
    sai.addStrategy(&attack);
    sai.addStrategy(&defend);
    // A strategy added twice keeps two entries, each with its own index.
    sai.addStrategy(&attack);
    EXPECT_EQ(sai.listStrategies(), "0 Attack\n1 Defend\n2 Attack\n");
    EXPECT_EQ(sai.getCurrentStrategy(), &attack);
    ASSERT_EQ(sai.getStrategies().size(), 3u);
    EXPECT_EQ(sai.getStrategies()[1].extensions, 1);
    EXPECT_EQ(sai.getStrategyHeat(2).x, 0.0f);
    // Index 3 is one past the last entry; the heat answers 0 there.
    EXPECT_EQ(sai.getStrategyHeat(3).y, 0.0f);
}

TEST_F(SAITest, PendingSpawnsCountPerGroupAndTheStrategicStepClearsThem) {
    TracedSAI sai(1, m_clock);
    EXPECT_EQ(sai.getPendingSpawns(3), 0);
    sai.addPendingSpawn(3);
    sai.addPendingSpawn(3);
    sai.addPendingSpawn(1);
    EXPECT_EQ(sai.getPendingSpawns(3), 2);
    EXPECT_EQ(sai.getPendingSpawns(1), 1);
    // The first update reaches the strategic step without waiting, and the counts of all groups
    // go, not just one.
    sai.update(1.0f);
    EXPECT_EQ(sai.getPendingSpawns(3), 0);
    EXPECT_EQ(sai.getPendingSpawns(1), 0);
}

}  // namespace
}  // namespace saitest
