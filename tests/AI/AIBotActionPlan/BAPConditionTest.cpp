// The conditions that do not look at the world: the operators and what they leave unevaluated, the shared
// condition's cell, the timer on the AI clock, the iteration counter, the generic tests, the path end, and the
// plan variables' clearing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BotScriptVariable.h"
#include "AI/IAITimer.h"
#include "support/FakeBot.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace bapconditiontest {
namespace {

using namespace kesk::vd::ai;

// A condition that answers what it is set to and counts its evaluations and its deletion.
class Probe final : public BAPCondition {
public:
    explicit Probe(bool answer, int* deletions = nullptr) : m_answer(answer), m_deletions(deletions) {}
    ~Probe() override {
        // The counter is optional; a probe made without one is deleted silently.
        if (m_deletions) ++*m_deletions;
    }
    bool evaluate(Bot*) override {
        ++evaluations;
        return m_answer;
    }
    int32_t getType() const override { return -1; }
    void setAnswer(bool answer) { m_answer = answer; }
    int evaluations = 0;

private:
    bool m_answer;
    int* m_deletions;
};

class BAPConditionTest : public testing::Test {
protected:
    testsupport::FakeAIClock m_clock;
    // Initialized after m_clock, whose address it takes, and destroyed before it, so aiTimer stops
    // pointing at the fake clock while that clock still exists.
    vdtest::RestoreGlobal<IAITimer*> m_keepClock{aiTimer, &m_clock};
    testsupport::PlanBot m_bot;
};

TEST_F(BAPConditionTest, AndAndOrStopAtTheFirstDecidingOperandSoAStatefulOneDoesNotAdvance) {
    struct Case {
        bool isAnd;
        bool first;
        bool result;
        bool secondAsked;
    };
    // In the two rows where the first operand does not decide, the result is the counter's own
    // first answer, false. That evaluation uses up one count, so the direct question afterwards
    // gets true. In the other rows the direct question is the counter's first and gets false.
    const Case cases[] = {{true, false, false, false},
                          {true, true, false, true},
                          {false, true, true, false},
                          {false, false, false, true}};
    for (const Case& c : cases) {
        auto* first = new Probe(c.first);
        // A counter of 2: false once, then true, so only an evaluation moves it.
        auto* counter = new BAPConIteration(2);
        std::unique_ptr<BAPBoleanOp> op;
        if (c.isAnd) op.reset(new BAPConAnd({first, counter}));
        else op.reset(new BAPConOr({first, counter}));
        EXPECT_EQ(op->evaluate(&m_bot), c.result) << c.isAnd << c.first;
        EXPECT_EQ(first->getParent(), op.get());
        EXPECT_EQ(counter->getParent(), op.get());
        // A counter never asked is still at 2: its next answer is false.
        EXPECT_EQ(counter->evaluate(&m_bot), c.secondAsked) << c.isAnd << c.first;
    }
    // With no operand to decide otherwise, And holds and Or does not.
    BAPConAnd emptyAnd;
    BAPConOr emptyOr;
    EXPECT_TRUE(emptyAnd.evaluate(&m_bot));
    EXPECT_FALSE(emptyOr.evaluate(&m_bot));
}

TEST_F(BAPConditionTest, NotNegatesOnlyItsFirstOperandAndOwnsNoOther) {
    int deletions = 0;
    auto* first = new Probe(true, &deletions);
    // These live on the stack because the Not must leave them alone: had it adopted them, its
    // destructor would delete objects that were never allocated with new. Only the first operand
    // comes from new.
    Probe second(false);
    Probe third(false);
    {
        BAPConNot fromList({first, &second, &third});
        EXPECT_FALSE(fromList.evaluate(&m_bot));
        EXPECT_EQ(first->getParent(), &fromList);
        EXPECT_EQ(second.getParent(), nullptr) << "not adopted";
        Probe later(false);
        fromList.addCondition(&later);
        EXPECT_EQ(fromList.getOperands().size(), 1u) << "a second operand is ignored";
        EXPECT_EQ(later.getParent(), nullptr);
        EXPECT_EQ(second.evaluations + third.evaluations, 0);
    }
    EXPECT_EQ(deletions, 1) << "only the operand it holds goes with it";

    // A Not with nothing to negate answers false, not the opposite of a missing operand.
    BAPConNot empty;
    EXPECT_FALSE(empty.evaluate(&m_bot)) << "without an operand";
    // The vector type is spelled out because Not also takes a single operand pointer, and bare
    // braces could stand for a null one.
    BAPConNot fromEmptyList(std::vector<BAPCondition*>{});
    EXPECT_FALSE(fromEmptyList.evaluate(&m_bot));
    EXPECT_TRUE(BAPConNot(new BAPConFalse).evaluate(&m_bot));
}

// An operator's operand list outlives it as a spare: the next operator built takes its storage, empty, and
// holds its own operands in their order.
TEST_F(BAPConditionTest, AnOperatorTakesTheOperandListOfOneThatWentEmptyAndInOrder) {
    const BAPCondition* const* storage = nullptr;
    {
        BAPConAnd gone({new Probe(true), new Probe(true), new Probe(true)});
        // Kept only for comparing addresses after the operator is gone; it is never read through.
        // No other operator may be built before next, or that one would take the spare storage.
        storage = gone.getOperands().data();
    }
    BAPConOr next;
    EXPECT_EQ(next.getOperands().data(), storage) << "the storage of the one that went";
    EXPECT_TRUE(next.getOperands().empty());
    auto* first = new Probe(false);
    auto* second = new Probe(true);
    auto* third = new Probe(false);
    // The list that went held three operands, so its storage has room for exactly this many
    // without a new allocation.
    for (BAPCondition* operand : {first, second, third}) next.addCondition(operand);
    EXPECT_EQ(next.getOperands().data(), storage) << "three fit without growing";
    EXPECT_EQ(next.getOperands(), (std::vector<BAPCondition*>{first, second, third}));
    EXPECT_TRUE(next.evaluate(&m_bot));
    EXPECT_EQ(first->evaluations + second->evaluations + third->evaluations, 2) << "stops at the true one";
}

// Only the owner evaluates the probe. It publishes the answer in a cell that the copies read, so a
// copy answers false before the first publication and afterwards repeats the last one, even when
// the probe has changed its mind. The probe's count of 1 after three questions to the copy and one
// to the owner shows this.
TEST_F(BAPConditionTest, ACopyReadsWhatTheOwnerLastPublishedAndOutlivesIt) {
    int deletions = 0;
    auto* probe = new Probe(true, &deletions);
    auto* owner = new BAPConSharedCondition(probe);
    EXPECT_EQ(probe->getParent(), owner);
    BAPConSharedCondition* copy = owner->share();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->evaluate(&m_bot)) << "nothing published yet";
    EXPECT_TRUE(owner->evaluate(&m_bot));
    probe->setAnswer(false);
    EXPECT_TRUE(copy->evaluate(&m_bot)) << "the last publication, not a new evaluation";
    EXPECT_TRUE(copy->evaluate(&m_bot));
    EXPECT_EQ(probe->evaluations, 1);
    // A copy can be shared as well. This one is made while the owner lives and is asked after both
    // the owner and the first copy are deleted, so the cell must last until its last reader goes.
    BAPConSharedCondition* second = copy->share();
    // The owner takes the probe with it, so probe must not be used from here on.
    delete owner;
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(copy->evaluate(&m_bot)) << "the cell lives on";
    delete copy;
    EXPECT_TRUE(second->evaluate(&m_bot));
    delete second;
}

TEST_F(BAPConditionTest, TheTimerRunsOnTheAIClockFromItsFirstEvaluationOrItsMaking) {
    struct Step {
        float time;
        bool holds;
    };
    struct Case {
        const char* name;
        bool fromLastEnd;
        bool started;
        std::vector<Step> steps;
    };
    // Made at 5 with 2 seconds.
    const Case cases[] = {
        {"from the moment it held", false, false, {{10, false}, {11.9f, false}, {13, true}, {14.9f, false}, {15, true}}},
        {"at its end exactly", false, false, {{10, false}, {12, true}, {13.9f, false}, {14, true}}},
        {"from the last end", true, false, {{10, false}, {13, true}, {13.5f, false}, {14, true}, {16, true}}},
        {"started at its making", false, true, {{6.9f, false}, {7, true}, {8.9f, false}, {9, true}}},
    };
    for (const Case& c : cases) {
        // Set before the timer is built, because a timer started at its making reads the clock
        // there. The others must ignore this 5: due at 7, they would already hold at 10.
        m_clock.time = 5.0f;
        BAPConTime timer(2.0f, c.fromLastEnd, c.started);
        for (const Step& s : c.steps) {
            m_clock.time = s.time;
            EXPECT_EQ(timer.evaluate(&m_bot), s.holds) << c.name << " at " << s.time;
        }
    }
}

TEST_F(BAPConditionTest, TheIterationCounterHoldsFromItsCountOn) {
    struct Case {
        int32_t count;
        std::vector<bool> answers;
    };
    // A count of 3 holds from the third evaluation on and stays true. Counts of 1 and below hold
    // at once. INT32_MIN is in the table because counting down once more from there would
    // overflow.
    const Case cases[] = {{3, {false, false, true, true}},
                          {1, {true, true}},
                          {0, {true, true}},
                          {-1, {true, true}},
                          {INT32_MIN, {true, true}}};
    for (const Case& c : cases) {
        BAPConIteration counter(c.count);
        for (size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(counter.evaluate(&m_bot), c.answers[i]) << c.count << " evaluation " << i;
    }
}

TEST_F(BAPConditionTest, GenericTestsGetTheirArgumentAndThePreparationIsIgnored) {
    // Static so that the lambdas can reach it without capturing, which lets them be passed as
    // plain function pointers. It outlives the test body and is therefore cleared first.
    static std::vector<uintptr_t> calls;
    calls.clear();
    auto prepare = [](uintptr_t argument, Bot*) {
        // The added 1000 tells the preparation's calls from the test's in the shared list:
        // argument 9 shows up as 1009 when preparing and as 9 when testing.
        calls.push_back(argument + 1000);
        return true;
    };
    auto test = [](uintptr_t argument, Bot* bot) {
        calls.push_back(argument);
        return bot->getBotIndex() == 4;
    };
    m_bot.index = 4;
    BAPConGeneric1arg one(7, test);
    BAPConGeneric2arg two(9, prepare, test);
    EXPECT_TRUE(one.evaluate(&m_bot));
    EXPECT_TRUE(two.evaluate(&m_bot));
    m_bot.index = 5;
    EXPECT_FALSE(two.evaluate(&m_bot)) << "the preparation's true does not count";
    // One call for the first condition, then a pair for each evaluation of the second: the
    // preparation runs every time, and before the test.
    EXPECT_EQ(calls, (std::vector<uintptr_t>{7, 1009, 9, 1009, 9}));
}

TEST_F(BAPConditionTest, ConstantsAndThePathEnd) {
    BAPConTrue yes;
    BAPConFalse no;
    BAPConEndOfPath end;
    EXPECT_TRUE(yes.evaluate(&m_bot));
    EXPECT_FALSE(no.evaluate(&m_bot));
    EXPECT_FALSE(end.evaluate(&m_bot));
    m_bot.arrived = true;
    EXPECT_TRUE(end.evaluate(&m_bot));
    // The type numbers are pinned here, so changing one by accident fails the test.
    EXPECT_EQ(yes.getType(), 35);
    EXPECT_EQ(no.getType(), 6);
    EXPECT_EQ(end.getType(), 5);
}

// Writes its id to the journal when destroyed. It holds a reference, so the journal has to be
// declared before the list and outlive it.
class Variable final : public BotScriptVariable {
public:
    Variable(std::vector<int>& journal, int id) : m_journal(journal), m_id(id) {}
    ~Variable() override { m_journal.push_back(m_id); }

private:
    std::vector<int>& m_journal;
    int m_id;
};

TEST_F(BAPConditionTest, ClearingThePlanVariablesDeletesEachInOrder) {
    std::vector<int> journal;
    BotScriptVariableList variables;
    variables.push_back(std::make_unique<Variable>(journal, 1));
    // An empty entry in the middle must be passed over without stopping the deletion of those
    // after it.
    variables.push_back(nullptr);
    variables.push_back(std::make_unique<Variable>(journal, 2));
    clearBotScriptVariables(variables);
    EXPECT_TRUE(variables.empty());
    EXPECT_EQ(journal, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace bapconditiontest
