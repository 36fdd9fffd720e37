// Plan variables, the addition and the less-than condition: values shared by pointer, wrap-around, ordered float
// comparison, fresh values from a left expression, and the bot's list owning the variables from one build to the
// next.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPConOpLessThan.h"
#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AISettings.h"
#include "AI/BBPPattern.h"
#include "support/PlanBot.h"

namespace bapvariabletest {
namespace {

using namespace kesk::vd::ai;
using testsupport::PlanBot;

constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();

TEST(BAPVariableTest, TheAdditionWrapsAndSteppingItsOwnLeftIsSeenFreshByTheComparison) {
    BotScriptVariableList list;
    BAPIntVariable* counter = createPlanVariable<int32_t>(list, INT_MAX - 1);
    BAPIntVariable* one = createPlanVariable<int32_t>(list, 1);
    BAPIntVariable* limit = createPlanVariable<int32_t>(list, INT_MAX);
    // counter := counter + 1 just before counter < limit.
    BAPConOpLessThan<int32_t>* test =
        createPlanLessThan<int32_t>(createPlanAddition(counter, counter, one), counter, nullptr, limit);
    EXPECT_FALSE(test->evaluate(nullptr)) << "stepped to INT_MAX first, which is not below INT_MAX";
    EXPECT_EQ(counter->value, INT_MAX);
    EXPECT_TRUE(test->evaluate(nullptr)) << "wrapped to INT_MIN, which is";
    EXPECT_EQ(counter->value, INT_MIN);
    EXPECT_EQ(test->getType(), BAPCTOpLessThan);
    delete test;
    // The condition took its expression with it; the variables stay listed and usable.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].get(), counter);
    EXPECT_EQ(counter->value, INT_MIN);
}

TEST(BAPVariableTest, LessThanIsStrictSignedAndFalseForNotANumber) {
    BotScriptVariableList list;
    BAPFloatVariable* a = createPlanVariable<float>(list, 0.0f);
    BAPFloatVariable* b = createPlanVariable<float>(list, 0.0f);
    BAPIntVariable* i = createPlanVariable<int32_t>(list, 0);
    BAPIntVariable* j = createPlanVariable<int32_t>(list, 0);
    BAPConOpLessThan<float>* floats = createPlanLessThan<float>(nullptr, a, nullptr, b);
    BAPConOpLessThan<int32_t>* ints = createPlanLessThan<int32_t>(nullptr, i, nullptr, j);
    struct Case {
        float left, right;
        bool expected;
    };
    const Case floatCases[] = {{0.8f, 0.8f, false}, {0.5f, 0.8f, true}, {0.9f, 0.8f, false},
                               {c_nan, 0.8f, false}, {0.8f, c_nan, false}, {c_nan, c_nan, false}};
    for (const Case& c : floatCases) {
        a->value = c.left;
        b->value = c.right;
        EXPECT_EQ(floats->evaluate(nullptr), c.expected) << c.left << " < " << c.right;
    }
    struct IntCase {
        int32_t left, right;
        bool expected;
    };
    const IntCase intCases[] = {{-1, 0, true}, {0, 0, false}, {INT_MIN, INT_MAX, true}, {0, -1, false}};
    for (const IntCase& c : intCases) {
        i->value = c.left;
        j->value = c.right;
        EXPECT_EQ(ints->evaluate(nullptr), c.expected) << c.left << " < " << c.right;
    }
    delete floats;
    delete ints;
}

// A value whose end the test sees, so a deleted variable shows.
struct Probe {
    int32_t* ends = nullptr;
    Probe() = default;
    explicit Probe(int32_t* counter) : ends(counter) {}
    Probe(const Probe&) = default;
    Probe& operator=(const Probe&) = default;
    ~Probe() {
        if (ends) ++*ends;
    }
};

// A builder of the plain frame (it clears the variables of a bot it builds for and reuses its running plan) whose
// every build makes two variables.
class VariableBuilder final : public BBPPattern {
public:
    explicit VariableBuilder(int32_t* ends) : BBPPattern(2, "BBPIdle2d"), m_ends(ends) {}
    std::vector<BotScriptVariable*> made;

protected:
    BAPStatement* build(Bot* bot) override {
        made.clear();
        made.push_back(createPlanVariable<Probe>(bot->getVariables(), Probe(nullptr)));
        static_cast<BAPVariable<Probe>*>(made.back())->value.ends = m_ends;
        EXPECT_EQ(bot->getVariables().back().get(), made.back()) << "the new variable is the list's last";
        made.push_back(createPlanVariable<int32_t>(bot->getVariables(), 7));
        EXPECT_EQ(bot->getVariables().back().get(), made.back());
        return make<BAPAResetControls>(true, true, true, getBehaviourId());
    }

private:
    int32_t* m_ends;
};

TEST(BAPVariableTest, ASecondBuildDeletesTheFirstBuildsVariablesAndAReuseKeepsThem) {
    AISettings settings;
    settings.setMaxNBots(4);
    int32_t ends = 0;
    VariableBuilder builder(&ends);
    PlanBot bot;
    bot.index = 1;
    builder.requestPlan(&bot);
    bot.plan = builder.generatePlan(&bot);
    ASSERT_NE(bot.plan, nullptr);
    ASSERT_EQ(bot.getVariables().size(), 2u);
    const std::vector<BotScriptVariable*> first = builder.made;
    EXPECT_EQ(bot.getVariables()[0].get(), first[0]) << "in the order of creation";

    // Running, the plan is reused: its variables stay with their values.
    bot.running = true;
    static_cast<BAPIntVariable*>(first[1])->value = 11;
    EXPECT_EQ(builder.generatePlan(&bot), bot.plan);
    EXPECT_EQ(ends, 0);
    ASSERT_EQ(bot.getVariables().size(), 2u);
    EXPECT_EQ(static_cast<BAPIntVariable*>(bot.getVariables()[1].get())->value, 11);

    // Not running, a new plan is built: the first build's variables are deleted, the new ones alone are listed.
    bot.running = false;
    bot.plan = builder.generatePlan(&bot);
    EXPECT_EQ(ends, 1) << "the first build's probe variable was deleted";
    ASSERT_EQ(bot.getVariables().size(), 2u);
    EXPECT_EQ(bot.getVariables()[0].get(), builder.made[0]);
    EXPECT_EQ(static_cast<BAPIntVariable*>(bot.getVariables()[1].get())->value, 7);
}

}  // namespace
}  // namespace bapvariabletest
