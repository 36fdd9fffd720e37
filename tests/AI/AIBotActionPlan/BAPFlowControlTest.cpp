// Flow control: the end statement's table of modes, the If's choice of block with and without retest, waiting,
// the While's tests before and after a pass; and the interrupt controls' flags, which last only the steps that
// run them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "support/PlanBot.h"
#include "support/ScriptedStatement.h"

namespace bapflowcontroltest {
namespace {

using namespace kesk::vd::ai;
using testsupport::PlanStep;
using testsupport::ScriptedStatement;
using testsupport::stepPlan;
using testsupport::SwitchCondition;

using Log = std::vector<std::string>;

class BAPFlowControlTest : public ::testing::Test {
protected:
    // The bot only borrows the interpreter. As a member declared before the bot, the interpreter
    // also outlives it.
    void SetUp() override {
        testsupport::enableAllDefaults(m_interpreter);
        m_bot.interpreter = &m_interpreter;
    }

    // The statement comes from new and goes to the flow statement built around it, so a test may
    // look at it only while that one exists. A steps value of 0 makes a block that never finishes.
    ScriptedStatement* block(const std::string& name, uint32_t steps, uint64_t mask = 0) {
        return new ScriptedStatement(name, &m_log, steps, mask);
    }

    BAPInterpreter m_interpreter;
    testsupport::PlanBot m_bot;
    Log m_log;
    // The switch conditions follow this member, so a test turns a condition already inside a
    // statement by assigning here between two steps.
    bool m_holds = false;
};

// In mode 0 a condition that holds ends the plan as a failure, and in mode 1 as a success; in
// both, one that does not hold lets the plan go on. Mode 2 turns this round: it finishes when the
// condition does not hold. A missing condition reports failure in all three, but does not finish
// in mode 2. Modes outside the table succeed and go on.
TEST_F(BAPFlowControlTest, EndFollowsItsModeTable) {
    enum Condition { None, False, True };
    struct Case {
        int32_t mode;
        Condition condition;
        bool ok;
        bool finished;
    };
    const Case cases[] = {
        {0, None, false, true}, {0, False, true, false}, {0, True, false, true},
        {1, None, false, true}, {1, False, true, false}, {1, True, true, true},
        {2, None, false, false}, {2, False, true, true}, {2, True, true, false},
        {3, True, true, false}, {-1, None, true, false},
    };
    for (const Case& c : cases) {
        m_holds = c.condition == True;
        BAPFlowCEnd end(-1, c.mode, c.condition == None ? nullptr : new SwitchCondition(m_holds));
        EXPECT_EQ(end.getResourceMask(), 0u);
        const PlanStep s = stepPlan(end, m_bot);
        EXPECT_EQ(s.ok, c.ok) << "mode " << c.mode << " condition " << c.condition;
        EXPECT_EQ(s.finished, c.finished) << "mode " << c.mode << " condition " << c.condition;
    }
    // Looked at after the loop, so the current entry of the ring is the one left by the last end
    // statement stepped.
    EXPECT_STREQ(planTraceRing.paths[planTraceRing.index], "AIBotActionPlan/BAPFlowCEnd");
    EXPECT_EQ(planTraceRing.lines[planTraceRing.index], 61u);
}

// Without retest the condition is asked again only after the chosen block has finished: true at
// step 0 keeps "then" for three steps although the condition has turned false, and step 3 then
// picks "else". With retest each step chooses anew. The then-block keeps its progress while the
// else-block runs: its runs at steps 0, 2 and 3 add up to the three it needs, so step 3 finishes.
TEST_F(BAPFlowControlTest, IfChoosesItsBlockOnceOrEveryStepWithRetest) {
    struct Case {
        const char* name;
        bool retest;
        bool withElse;
        std::vector<bool> holds;  // before each step
        Log ran;
        std::vector<PlanStep> steps;
    };
    // A three-step then-block and a one-step else-block.
    const Case cases[] = {
        {"false without else finishes", false, false, {false}, {}, {{true, true}}},
        {"without retest the block runs to its end", false, true, {true, false, false, false},
         {"then", "then", "then", "else"}, {{true, false}, {true, false}, {true, true}, {true, true}}},
        {"with retest it switches", true, true, {true, false, true, true},
         {"then", "else", "then", "then"}, {{true, false}, {true, true}, {true, false}, {true, true}}},
    };
    for (const Case& c : cases) {
        m_log.clear();
        ScriptedStatement* thenBlock = block("then", 3, resourceBit(2));
        ScriptedStatement* elseBlock = c.withElse ? block("else", 1, resourceBit(5)) : nullptr;
        BAPFlowCIf flow(new SwitchCondition(m_holds), thenBlock, elseBlock, -1, c.retest);
        // The mask covers both blocks, whichever one is running. The two bits differ so that a
        // missing one shows.
        EXPECT_EQ(flow.getResourceMask(), resourceBit(2) | (c.withElse ? resourceBit(5) : 0)) << c.name;
        EXPECT_EQ(thenBlock->getOwner(), &flow);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            m_holds = c.holds[i];
            const PlanStep s = stepPlan(flow, m_bot);
            EXPECT_EQ(s.ok, c.steps[i].ok) << c.name << " step " << i;
            EXPECT_EQ(s.finished, c.steps[i].finished) << c.name << " step " << i;
        }
        EXPECT_EQ(m_log, c.ran) << c.name;
    }
}

TEST_F(BAPFlowControlTest, IfDescribesTheBlockItIsIn) {
    BAPFlowCIf flow(new SwitchCondition(m_holds), block("then", 2), block("else", 2), -1, false);
    std::string text;
    flow.describe(1, text);
    EXPECT_EQ(text, "If, now about to test condition...");
    // m_holds is still false, so this step picks the else-block. That block takes two steps, so it
    // is still in progress when the text is read.
    stepPlan(flow, m_bot);
    text.clear();
    flow.describe(1, text);
    EXPECT_EQ(text, "If, currently executing Else block...");
    EXPECT_EQ(flow.getCurrent(), flow.getElse());
}

TEST_F(BAPFlowControlTest, WaitFinishesWhenItsConditionHolds) {
    // The condition is asked at each step, and an unfulfilled wait is merely unfinished.
    BAPFlowCWait wait(new SwitchCondition(m_holds), -1);
    EXPECT_FALSE(stepPlan(wait, m_bot).finished);
    m_holds = true;
    const PlanStep s = stepPlan(wait, m_bot);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.finished);
}

TEST_F(BAPFlowControlTest, WhileTestsBeforeTheFirstPassAndAfterEachOrEveryStep) {
    struct Case {
        const char* name;
        bool testAfterPass;
        uint32_t bodySteps;  // 0: never finishes
        std::vector<bool> holds;
        std::vector<bool> finished;
        uint32_t bodyRuns;
        int asks;
    };
    // Traced for "after each pass": step 0 asks and runs the body, step 1 runs it again without
    // asking and completes the pass, step 2 asks, gets false and finishes. That is two runs and
    // two asks, and the false already set at step 1 goes unnoticed. With a test at every step the
    // same change ends the loop in the middle of a pass, after one run.
    const Case cases[] = {
        {"false at the start", true, 2, {false}, {true}, 0, 1},
        {"an endless body is never tested again", true, 0, {true, false, false}, {false, false, false}, 3, 1},
        {"after each pass", true, 2, {true, false, false}, {false, false, true}, 2, 2},
        {"every step", false, 2, {true, false}, {false, true}, 1, 2},
    };
    for (const Case& c : cases) {
        ScriptedStatement* body = block("body", c.bodySteps, resourceBit(4));
        auto* condition = new SwitchCondition(m_holds);
        BAPFlowCWhile loop(condition, body, c.testAfterPass, -1);
        EXPECT_EQ(loop.getResourceMask(), resourceBit(4));
        for (size_t i = 0; i < c.holds.size(); ++i) {
            m_holds = c.holds[i];
            const PlanStep s = stepPlan(loop, m_bot);
            EXPECT_TRUE(s.ok) << c.name;
            EXPECT_EQ(s.finished, c.finished[i]) << c.name << " step " << i;
        }
        // Both pointers belong to the loop, so the counts are read before it goes out of scope.
        EXPECT_EQ(body->runs, c.bodyRuns) << c.name;
        EXPECT_EQ(condition->asks, c.asks) << c.name;
    }
}

// The body never finishes by itself and the condition stays true, so the failure at its second run
// is the only thing that can change the outcome. The loop reports it in that same step, as not ok
// and not finished.
TEST_F(BAPFlowControlTest, WhilePassesABodyFailureUp) {
    m_holds = true;
    ScriptedStatement* body = block("body", 0);
    body->failAt = 2;
    BAPFlowCWhile loop(new SwitchCondition(m_holds), body, -1);
    EXPECT_TRUE(stepPlan(loop, m_bot).ok);
    const PlanStep s = stepPlan(loop, m_bot);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.finished);
}

// As the bot steps its plan: the step's flags are cleared first.
PlanStep botStep(testsupport::PlanBot& bot, BAPStatement& plan) {
    // The clearing has to come before the execution: the statements set the flags, and the caller
    // reads them after the step.
    bot.scouting = false;
    bot.changeTarget = c_noHandle;
    PlanStep s;
    bot.getInterpreter()->execute(&plan, &bot, &s.ok, &s.finished);
    return s;
}

// In steps 1 and 2 the parallel block runs, so both flags are set afresh after each clearing. The
// sibling ends with step 2, the serial plan moves on to "after", and from step 3 on nothing sets
// the flags again. The endless "after" keeps the plan running, so the cleared flags are not just
// the result of a finished plan.
TEST_F(BAPFlowControlTest, InterruptFlagsLastOnlyTheStepsThatRunThem) {
    // The scout and change-vehicle statements run while a two-step sibling does, then the If takes the else.
    auto* parallel = new BAPCombinerParallel(-1);
    parallel->addStatement(new BAPICScout);
    parallel->addStatement(new BAPICChangeVehicle(42));
    parallel->addStatement(block("sibling", 2));
    m_holds = true;
    BAPCombinerSerial plan({new BAPFlowCIf(new SwitchCondition(m_holds), parallel, nullptr, -1, false),
                            block("after", 0)},
                           -1);
    struct Expect {
        bool scouting;
        uint32_t target;
    };
    const Expect expected[] = {{true, 42}, {true, 42}, {false, c_noHandle}, {false, c_noHandle}};
    for (const Expect& e : expected) {
        const PlanStep s = botStep(m_bot, plan);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(m_bot.isScouting(), e.scouting);
        EXPECT_EQ(m_bot.getChangeTarget(), e.target);
    }

    // Unlike the two flags above, the turn lock outlasts its statement: each of these finishes in
    // one step, and the bot stays locked until the second one releases it.
    BAPICTurnLock lock(true), unlock(false);
    EXPECT_TRUE(stepPlan(lock, m_bot).finished);
    EXPECT_TRUE(m_bot.isTurnLocked());
    EXPECT_TRUE(stepPlan(unlock, m_bot).finished);
    EXPECT_FALSE(m_bot.isTurnLocked());
    EXPECT_EQ(lock.getBehaviourId(), -1);
}

}  // namespace
}  // namespace bapflowcontroltest
