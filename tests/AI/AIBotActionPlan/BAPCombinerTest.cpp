// The serial and parallel combiners: the order in which their children run, when they finish and start again,
// the inputs that keep a parallel child out of a step, failures passed up, and owning the children.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "support/PlanBot.h"
#include "support/ScriptedStatement.h"

namespace bapcombinertest {
namespace {

using namespace kesk::vd::ai;
using testsupport::PlanStep;
using testsupport::ScriptedStatement;
using testsupport::stepPlan;

using Log = std::vector<std::string>;

class BAPCombinerTest : public ::testing::Test {
protected:
    // The children are stepped through the bot's interpreter, so it has to be connected before the
    // first step. Without one a child's step fails and the child does not run.
    void SetUp() override {
        testsupport::enableAllDefaults(m_interpreter);
        m_bot.interpreter = &m_interpreter;
    }

    // The result is a raw pointer that has to be handed to a combiner, which deletes it along with
    // itself. The child finishes on its steps-th run, and with 0 it does not finish by itself. The
    // mask names the inputs it drives; 0 means none, so it clashes with nobody.
    ScriptedStatement* child(const std::string& name, uint32_t steps, uint64_t mask = 0) {
        return new ScriptedStatement(name, &m_log, steps, mask);
    }

    BAPInterpreter m_interpreter;
    testsupport::PlanBot m_bot;
    // A child adds its name here when it runs, so the log shows both the order of the runs and
    // which children were left out.
    Log m_log;
};

TEST_F(BAPCombinerTest, EmptyCombinersFinishOrRunByTheirMode) {
    BAPCombinerSerial serial(-1);
    EXPECT_EQ(serial.getResourceMask(), 0u);
    const PlanStep s = stepPlan(serial, m_bot);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.finished);

    // With no children, "all have finished" holds and "one has finished" does not. Repeating the
    // step shows that the answer does not change with time.
    BAPCombinerParallel all(-1, true);
    BAPCombinerParallel any(-1, false);
    for (int i = 0; i < 3; ++i) {
        const PlanStep a = stepPlan(all, m_bot);
        EXPECT_TRUE(a.ok);
        EXPECT_TRUE(a.finished);
        const PlanStep b = stepPlan(any, m_bot);
        EXPECT_TRUE(b.ok);
        EXPECT_FALSE(b.finished) << "step " << i;
    }
}

TEST_F(BAPCombinerTest, SerialRunsItsChildrenInTurnAndStartsAgainAfterTheLast) {
    struct Case {
        const char* name;
        bool waitForEach;
        std::vector<uint32_t> steps;  // of each child
        Log ran;
        std::vector<bool> finished;   // of the combiner, step by step
    };
    // One child runs in a step, so ran and finished have the same length. In the second case a
    // takes steps 1 and 2, b ends the pass at step 3, and step 4 begins again with a. In the last
    // case no child finishes, yet the end of the pass still finishes the combiner.
    const Case cases[] = {
        {"waiting, three one-step children", true, {1, 1, 1},
         {"a", "b", "c", "a"}, {false, false, true, false}},
        {"waiting stays on a child until it finishes", true, {2, 1},
         {"a", "a", "b", "a"}, {false, false, true, false}},
        {"without waiting the first to finish ends it", false, {1, 1, 1},
         {"a", "a"}, {true, true}},
        {"without waiting one step each, one pass", false, {0, 0, 0},
         {"a", "b", "c", "a"}, {false, false, true, false}},
    };
    for (const Case& c : cases) {
        // The log belongs to the fixture and would otherwise carry the names of the previous case
        // into this comparison.
        m_log.clear();
        BAPCombinerSerial serial(-1, c.waitForEach);
        const char* names[] = {"a", "b", "c"};
        for (size_t i = 0; i < c.steps.size(); ++i) serial.addStatement(child(names[i], c.steps[i]));
        std::vector<bool> finished;
        for (size_t i = 0; i < c.finished.size(); ++i) {
            const PlanStep s = stepPlan(serial, m_bot);
            EXPECT_TRUE(s.ok) << c.name;
            finished.push_back(s.finished);
        }
        EXPECT_EQ(m_log, c.ran) << c.name;
        EXPECT_EQ(finished, c.finished) << c.name;
    }
}

TEST_F(BAPCombinerTest, SerialMovesOnPastAFailedChildAndPassesTheFailureUp) {
    BAPCombinerSerial serial(-1);
    ScriptedStatement* first = child("a", 3);
    // The child would need three runs to finish, so the move to index 1 after a single step is
    // caused by the failure. The combiner itself is not finished, because b is still to come.
    first->failAt = 1;
    serial.addStatement(first);
    serial.addStatement(child("b", 1));
    const PlanStep s = stepPlan(serial, m_bot);
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(serial.getCurrentIndex(), 1u);
}

TEST_F(BAPCombinerTest, SerialMaskIsItsCurrentChildsAndAnAddedChildRestartsIt) {
    BAPCombinerSerial serial({child("a", 1, 0x1), child("b", 1, 0x6)}, 7);
    EXPECT_EQ(serial.getBehaviourId(), 7);
    EXPECT_EQ(serial.getResourceMask(), 0x1u);
    // The child a finishes in this one step, which makes b the current child and 0x6 the mask. The
    // two masks share no bit, so they cannot be mistaken for each other.
    stepPlan(serial, m_bot);
    EXPECT_EQ(serial.getResourceMask(), 0x6u);
    // The index stood at 1. Adding a child sets it back to 0, so the mask is that of a again and
    // not that of the new child.
    serial.addStatement(child("c", 1, 0x8));
    EXPECT_EQ(serial.getCurrentIndex(), 0u);
    EXPECT_EQ(serial.getResourceMask(), 0x1u);
    for (BAPStatement* each : serial.getChildren()) EXPECT_EQ(each->getOwner(), &serial);
}

TEST_F(BAPCombinerTest, ParallelChildrenThatClashOnAnInputYieldToTheEarlierOne) {
    // Both drive input 0: the second never runs and its answer never counts.
    ScriptedStatement* first = child("first", 2, resourceBit(0));
    ScriptedStatement* second = child("second", 1, resourceBit(0));
    ScriptedStatement* free = child("free", 0);
    // The place in the list decides who wins a clash. The child free drives no input and so runs
    // beside the first one.
    BAPCombinerParallel parallel({first, second, free}, -1);
    EXPECT_EQ(parallel.getResourceMask(), resourceBit(0));

    const PlanStep one = stepPlan(parallel, m_bot);
    // A child that is kept out of the step does not count as a failure.
    EXPECT_TRUE(one.ok);
    EXPECT_FALSE(one.finished);
    EXPECT_EQ(m_log, (Log{"first", "free"}));
    EXPECT_EQ(second->runs, 0u);
    EXPECT_FALSE(parallel.getFinishedFlag(0));
    // This is the second run of first, the one in which it finishes. The child second would have
    // finished after a single run, so its flag staying false confirms that it was left out again.
    stepPlan(parallel, m_bot);
    EXPECT_TRUE(parallel.getFinishedFlag(0));
    EXPECT_FALSE(parallel.getFinishedFlag(1));
    EXPECT_FALSE(parallel.getFinishedFlag(2));
}

TEST_F(BAPCombinerTest, ParallelFinishesByItsModeAndAndsTheChildrensOk) {
    struct Case {
        const char* name;
        bool waitForAll;
        uint32_t failAt;  // of the second child
        std::vector<PlanStep> steps;
    };
    // Children: one finishing every step, one every second step.
    const Case cases[] = {
        {"waiting for all", true, 0, {{true, false}, {true, true}}},
        {"waiting for any", false, 0, {{true, true}, {true, true}}},
        {"a failing child fails the step", true, 1, {{false, true}, {true, true}}},
    };
    for (const Case& c : cases) {
        // The combiner owns the child once it is added. The pointer is kept to read the run count
        // and stays valid until the combiner goes at the end of the loop body.
        ScriptedStatement* slow = child("slow", 2, resourceBit(3));
        slow->failAt = c.failAt;
        BAPCombinerParallel parallel(-1, c.waitForAll);
        parallel.addStatement(child("quick", 1, resourceBit(1)));
        parallel.addStatement(slow);
        EXPECT_EQ(parallel.getResourceMask(), resourceBit(1) | resourceBit(3)) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const PlanStep s = stepPlan(parallel, m_bot);
            EXPECT_EQ(s.ok, c.steps[i].ok) << c.name << " step " << i;
            EXPECT_EQ(s.finished, c.steps[i].finished) << c.name << " step " << i;
        }
        // A finished child keeps being stepped while the combiner runs on.
        EXPECT_EQ(slow->runs, c.steps.size()) << c.name;
    }
}

TEST_F(BAPCombinerTest, ABotWithoutAnInterpreterFailsTheChildsStep) {
    m_bot.interpreter = nullptr;
    BAPCombinerSerial serial({child("a", 1)}, -1);
    const PlanStep s = stepPlan(serial, m_bot);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(BAPCombinerTest, DeletingATreeDeletesEveryChildAndReturnsTheBlocksToTheirPools) {
    EXPECT_EQ(BAPCombinerSerial::pool().blocksPerChunk, 20u);
    EXPECT_EQ(BAPCombinerParallel::pool().blocksPerChunk, 20u);
    // The counter runs on across tests, so only the difference is meaningful. The five are root,
    // inner and the children a, b and c.
    const uint32_t destroyed = statementsDestroyed;
    auto* inner = new BAPCombinerParallel({child("a", 1), child("b", 1)}, -1);
    auto* root = new BAPCombinerSerial({inner, child("c", 1)}, -1);
    EXPECT_EQ(inner->getOwner(), root);
    delete root;
    EXPECT_EQ(statementsDestroyed - destroyed, 5u);
    // The freed blocks are handed out again: no new chunk.
    const int32_t chunks = BAPCombinerSerial::pool().chunkCount;
    // A block on the free list is what lets the next allocation do without a new chunk, so this
    // has to hold before the chunk count is worth comparing.
    ASSERT_NE(BAPCombinerSerial::pool().freeHead, nullptr);
    auto* again = new BAPCombinerSerial(-1);
    EXPECT_EQ(BAPCombinerSerial::pool().chunkCount, chunks);
    delete again;
}

}  // namespace
}  // namespace bapcombinertest
