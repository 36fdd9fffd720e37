// The plan builders' common frame: per-bot requests, what a bot without a request keeps by its builder's row,
// reuse of the builder's running plan only, and the resource mask of one input.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AISettings.h"
#include "AI/BBPPattern.h"
#include "Engine/Core/LogMessage.h"
#include "support/LogCapture.h"
#include "support/PlanBot.h"

namespace bbppatterntest {
namespace {

using namespace kesk::vd::ai;
using testsupport::PlanBot;

// A builder of the named row whose tree is one reset statement; it counts its builds.
class RowBuilder final : public BBPPattern {
public:
    // The row name decides what a bot loses or keeps in generatePlan, and the id is what a held
    // plan must carry to count as the builder's own. The two are independent, so the tests vary
    // the row under the fixed id 2.
    RowBuilder(int32_t id, const char* row) : BBPPattern(id, row) {}
    int builds = 0;
    bool keeps = true;

protected:
    // Stands for a builder's own test of a running plan. With `keeps` false, a plan that has the
    // right id and is running must still be replaced.
    bool keepsPlan(Bot*, BAPStatement*) override { return keeps; }
    BAPStatement* build(Bot*) override {
        ++builds;
        return make<BAPAResetControls>(true, true, true, getBehaviourId());
    }
};

class BBPPatternTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before the test bodies construct their builders, so these have rows 0 to 7. The
        // fixture's bot uses row 3.
        m_settings.setMaxNBots(8);
        m_bot.index = 3;
        m_bot.enableScriptDebugger(true);
    }
    // The bot with a plan of the behaviour id, a variable and a statement on its debugger.
    void equip(int32_t behaviourId, bool running) {
        // Frees the plan left by the previous case. It may be null, since generatePlan empties the
        // bot's plan when it releases it, and deleting null does nothing.
        delete m_bot.plan;
        m_bot.plan = new BAPAResetControls(true, true, true, behaviourId);
        m_bot.running = running;
        // The value 5 is not read; only the size of the list is checked. Each call adds one
        // variable, so a case that keeps its variable needs a clear, or a later release, before
        // the next count.
        m_bot.getVariables().push_back(std::make_unique<BAPVariable<int>>(&m_bot.getVariables(), 5));
        m_bot.getScriptDebugger()->pushStatement(m_bot.plan);
    }

    AISettings m_settings;
    PlanBot m_bot;
};

TEST_F(BBPPatternTest, RequestsArePerBotAndNoneAfterConstruction) {
    RowBuilder builder(2, "BBPIdle2d");
    PlanBot other;
    other.index = 4;
    // A fresh bot for every row shows that all eight start without a request, not just the two
    // rows used below.
    for (uint32_t row = 0; row < 8; ++row) {
        PlanBot at;
        at.index = row;
        EXPECT_FALSE(builder.isPlanRequested(&at)) << row;
    }
    builder.requestPlan(&m_bot);
    EXPECT_TRUE(builder.isPlanRequested(&m_bot));
    EXPECT_FALSE(builder.isPlanRequested(&other)) << "bot 4 is untouched by bot 3's request";
    builder.requestPlan(&other);
    // Clearing bot 3 while bot 4 also has a request shows that the clearing, like the request,
    // touches one row only.
    builder.clearPlanRequest(&m_bot);
    EXPECT_FALSE(builder.isPlanRequested(&m_bot));
    EXPECT_TRUE(builder.isPlanRequested(&other));
}

TEST_F(BBPPatternTest, WithoutARequestTheBotKeepsOnlyWhatItsBuildersRowSays) {
    struct Case {
        const char* row;
        bool planKept;
        bool variablesKept;
    };
    // The cases cover three of the four combinations of plan and variables. A name that matches no
    // row behaves like the idle rows and drops both.
    const Case cases[] = {{"BBPIdle2d", false, false},
                          {"BBPIdleInfantery", false, false},
                          // Its kept plan may read them: the variables stay with it.
                          {"BBPBailOut", true, true},
                          {"BBPFire2d", false, true},
                          {"no such builder", false, false}};
    for (const Case& c : cases) {
        RowBuilder builder(2, c.row);
        equip(2, true);
        // Kept only to compare addresses: in the cases that drop the plan this pointer must not be
        // followed after generatePlan.
        BAPStatement* held = m_bot.plan;
        EXPECT_EQ(builder.generatePlan(&m_bot), nullptr) << c.row;
        EXPECT_EQ(m_bot.plan, c.planKept ? held : nullptr) << c.row;
        EXPECT_EQ(m_bot.getVariables().size(), c.variablesKept ? 1u : 0u) << c.row;
        EXPECT_TRUE(m_bot.getScriptDebugger()->getRunning().empty()) << c.row;
        EXPECT_EQ(builder.builds, 0);
        // Two of the rows leave the variable in place. Without this the next equip would bring the
        // count to 2 and the check for 1 would fail.
        m_bot.getVariables().clear();
    }
}

TEST_F(BBPPatternTest, OnlyTheBuildersOwnRunningPlanIsReusedAndABuildReleasesWhatTheBotHad) {
    RowBuilder builder(2, "BBPIdle2d");
    // One request serves all four cases, because neither a reuse nor a build takes it back.
    builder.requestPlan(&m_bot);
    struct Case {
        const char* what;
        int32_t planBehaviour;
        bool running;
        bool keeps;
        bool reused;
    };
    // The first case meets all three conditions for reuse: the builder's id, a running plan and a
    // passed keepsPlan. Each later case breaks exactly one of them.
    const Case cases[] = {{"its own running plan", 2, true, true, true},
                          {"another behaviour's running plan", 5, true, true, false},
                          {"its own plan, not running", 2, false, true, false},
                          {"its own running plan failing the builder's test", 2, true, false, false}};
    for (const Case& c : cases) {
        equip(c.planBehaviour, c.running);
        builder.keeps = c.keeps;
        BAPStatement* held = m_bot.plan;
        // The builder is shared by the cases, so its count is compared with the value from before
        // the call, not with zero.
        const int builds = builder.builds;
        BAPStatement* plan = builder.generatePlan(&m_bot);
        ASSERT_NE(plan, nullptr) << c.what;
        EXPECT_EQ(plan == held, c.reused) << c.what;
        EXPECT_EQ(m_bot.getVariables().size(), c.reused ? 1u : 0u) << c.what << ": a reuse keeps the variables";
        if (c.reused) {
            EXPECT_EQ(builder.builds, builds);
            continue;
        }
        EXPECT_EQ(m_bot.plan, nullptr) << c.what << ": the replaced plan is gone";
        EXPECT_TRUE(m_bot.getScriptDebugger()->getRunning().empty());
        EXPECT_EQ(plan->getBehaviourId(), 2) << "stamped";
        EXPECT_EQ(plan->getOwner(), &builder);
        EXPECT_TRUE(builder.isPlanRequested(&m_bot)) << "a build leaves the request";
        // generatePlan returns a new plan without storing it in the bot. Storing it here lets the
        // next equip delete it.
        m_bot.plan = plan;
    }
    m_bot.getVariables().clear();
}

TEST_F(BBPPatternTest, ABuilderThatClearsAheadOfItsReuseTestKeepsThePlanButNotItsVariables) {
    RowBuilder builder(2, "BBPIdleInfantery");
    builder.requestPlan(&m_bot);
    equip(2, true);
    BAPStatement* held = m_bot.plan;
    // Id, running state and keepsPlan all allow the reuse, so the same plan comes back, yet the
    // variable is gone. Under the row BBPIdle2d the same reuse keeps it.
    EXPECT_EQ(builder.generatePlan(&m_bot), held);
    EXPECT_TRUE(m_bot.getVariables().empty());
    EXPECT_TRUE(m_bot.getScriptDebugger()->getRunning().empty());
}

TEST_F(BBPPatternTest, ABotRowBeyondTheBytesHasNoRequestAndGetsNoPlan) {
    RowBuilder builder(2, "BBPIdle2d");
    m_bot.index = 8;
    // The capture starts after the builder is constructed, so the single warning expected below
    // belongs to the three calls that follow.
    vdtest::LogCapture log;
    builder.requestPlan(&m_bot);
    EXPECT_FALSE(builder.isPlanRequested(&m_bot));
    EXPECT_EQ(builder.generatePlan(&m_bot), nullptr);
    EXPECT_EQ(builder.builds, 0);
    EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), 1u);
}

TEST(BBPPatternMaskTest, OneInputClaimsItsBitOfTheWideMaskAndNoInputClaimsNone) {
    struct Case {
        int32_t input;
        uint64_t mask;
    };
    // Inputs 0 to 54 claim a bit and everything outside claims none. 40 needs the 64-bit type. -33
    // needs a range check before the shift: a processor that uses only the low six bits of the
    // count would treat it as 31 and claim that input's bit.
    const Case cases[] = {{0, 1},           {14, 0x4000},       {31, uint64_t(1) << 31}, {40, uint64_t(1) << 40},
                          {54, uint64_t(1) << 54}, {55, 0}, {-1, 0},  {-33, 0}};
    for (const Case& c : cases) EXPECT_EQ(BBPPattern::inputMask(c.input), c.mask) << c.input;
}

}  // namespace
}  // namespace bbppatterntest
