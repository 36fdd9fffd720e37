// The behaviour base: its per-bot cells from construction and reset, the decision band, the plan hand-over with a
// locked plan, without a request and with one, and a bot row beyond the cells.
#include <gtest/gtest.h>

#include <memory>

#include "AI/AISettings.h"
#include "AI/BotBehaviour.h"
#include "Engine/Core/LogMessage.h"
#include "support/BotFakes.h"
#include "support/LogCapture.h"
#include "support/PlanBot.h"

namespace botbehaviourtest {
namespace {

using namespace kesk::vd::ai;
using testsupport::FakePlan;
using testsupport::PlanBot;

// A plan generator that hands out a fresh plan (or the bot's own, when told) and records what it was asked.
class HandingGenerator final : public PlanGenerator {
public:
    BAPStatement* generatePlan(Bot* bot) override {
        ownerSeen = bot->getCurrentPlan() ? bot->getCurrentPlan()->getOwner() : nullptr;
        ++builds;
        if (keepCurrent) return bot->getCurrentPlan();
        return handNull ? nullptr : new FakePlan(&deletions);
    }
    bool isPlanRequested(Bot*) override { return requested; }
    void clearPlanRequest(Bot*) override { requested = false; }
    void requestPlan(Bot*) override { requested = true; }

    bool requested = false;
    bool keepCurrent = false;
    bool handNull = false;
    int builds = 0;
    int deletions = 0;
    const void* ownerSeen = nullptr;
};

// The base as a derived behaviour uses it: its update stores the weight.
class PlainBehaviour final : public BotBehaviour {
public:
    PlainBehaviour(PlanGenerator* generator, bool withTargets) : BotBehaviour(3, 1, generator) {
        if (withTargets) makeTargetSlots();
    }
    float updateUrge(Bot* bot, bool, float weight) override {
        const int32_t row = rowOf(bot);
        if (row < 0) return 0.0f;
        setUrgency(row, weight);
        return weight;
    }
};

// The settings' bot capacity, set before the behaviours are made.
struct EightBots {
    EightBots() { settings.setMaxNBots(8); }
    AISettings settings;
};

class BotBehaviourTest : public ::testing::Test {
protected:
    EightBots m_capacity;
    HandingGenerator m_generator;
    PlainBehaviour m_behaviour{&m_generator, true};
    PlanBot m_bot;
};

TEST_F(BotBehaviourTest, ANewBehaviourHasItsFlagsSetATinyCommitAndNoTargetsAndAResetMovesTheCommit) {
    m_bot.index = 7;
    EXPECT_EQ(m_behaviour.getCapacity(), 8u);
    EXPECT_TRUE(m_behaviour.getFlag(&m_bot));
    EXPECT_FLOAT_EQ(m_behaviour.getCommittedUrgency(&m_bot), 0.00001f);
    EXPECT_EQ(m_behaviour.getUrgency(&m_bot), 0.0f);
    EXPECT_EQ(m_behaviour.getTargetSlot(&m_bot), -1);
    EXPECT_EQ(m_behaviour.getSelected(), &m_behaviour);

    m_behaviour.updateUrge(&m_bot, true, 0.6f);
    EXPECT_FLOAT_EQ(m_behaviour.commitUrgency(&m_bot), 0.6f);
    m_generator.requested = true;
    m_behaviour.reset(&m_bot);
    EXPECT_FALSE(m_generator.requested) << "the plan request goes";
    EXPECT_EQ(m_behaviour.getUrgency(&m_bot), 0.0f);
    EXPECT_FLOAT_EQ(m_behaviour.getCommittedUrgency(&m_bot), 0.0001f);
    EXPECT_TRUE(m_behaviour.getFlag(&m_bot));
    // Right after a reset any positive urgency lies far outside the band.
    m_behaviour.updateUrge(&m_bot, true, 0.01f);
    EXPECT_TRUE(m_behaviour.hasChanged(&m_bot, 0.87f, 1.15f));
}

TEST_F(BotBehaviourTest, TheBandIsClosedAndAZeroOnEitherSideCountsAsAChange) {
    struct Case {
        float committed;
        float urgency;
        bool changed;
    };
    const Case cases[] = {{0.0f, 0.0f, false}, {0.0f, 0.5f, true},  {0.5f, 0.0f, true},  {1.0f, 0.87f, false},
                          {1.0f, 1.15f, false}, {1.0f, 0.86f, true}, {1.0f, 1.16f, true}, {2.0f, 2.0f, false}};
    for (const Case& c : cases) {
        m_behaviour.updateUrge(&m_bot, true, c.committed);
        m_behaviour.commitUrgency(&m_bot);
        m_behaviour.updateUrge(&m_bot, true, c.urgency);
        EXPECT_EQ(m_behaviour.hasChanged(&m_bot, 0.87f, 1.15f), c.changed) << c.committed << " -> " << c.urgency;
        // With the flag set the readiness is the band's.
        EXPECT_EQ(m_behaviour.needsEvaluation(&m_bot, 0.87f, 1.15f), c.changed);
    }
}

TEST_F(BotBehaviourTest, GetPlanHandsALockedPlanBackUntouchedAndBuildsNothing) {
    auto* running = new FakePlan(&m_generator.deletions);
    m_bot.plan = running;
    m_bot.turnLocked = true;
    m_generator.requested = true;
    EXPECT_EQ(m_behaviour.getPlan(&m_bot), running);
    m_generator.requested = false;
    EXPECT_EQ(m_behaviour.getPlan(&m_bot), running);
    EXPECT_EQ(m_generator.builds, 0);
    EXPECT_EQ(m_generator.deletions, 0);
    EXPECT_EQ(m_bot.plan, running);
}

TEST_F(BotBehaviourTest, GetPlanWithoutARequestDeletesThePlanOfAnyBehaviour) {
    int deletions = 0;
    auto* other = new FakePlan(&deletions);
    other->setOwner(&m_bot);
    m_bot.plan = other;
    EXPECT_EQ(m_behaviour.getPlan(&m_bot), nullptr);
    EXPECT_EQ(deletions, 1) << "built by another behaviour, deleted all the same";
    EXPECT_EQ(m_bot.plan, nullptr);
    EXPECT_EQ(m_generator.builds, 0);

    // Without a plan generator there is never a request.
    PlainBehaviour bare(nullptr, false);
    m_bot.plan = new FakePlan(&deletions);
    EXPECT_EQ(bare.getPlan(&m_bot), nullptr);
    EXPECT_EQ(deletions, 2);
}

TEST_F(BotBehaviourTest, GetPlanWithARequestTakesTheGeneratorsPlanAndLinksTheOwners) {
    int deletions = 0;
    auto* old = new FakePlan(&deletions);
    m_bot.plan = old;
    m_generator.requested = true;
    BAPStatement* plan = m_behaviour.getPlan(&m_bot);
    ASSERT_NE(plan, nullptr);
    EXPECT_NE(plan, old);
    EXPECT_EQ(m_generator.ownerSeen, &m_generator) << "the generator saw the bot's plan as handed to it";
    EXPECT_EQ(plan->getOwner(), &m_behaviour);
    EXPECT_EQ(old->getOwner(), &m_behaviour) << "the plan it replaces points at the behaviour too";
    EXPECT_EQ(deletions, 0) << "the bot deletes the plan it replaces";
    delete plan;

    // A reused plan is the bot's own, linked to the behaviour.
    m_generator.keepCurrent = true;
    EXPECT_EQ(m_behaviour.getPlan(&m_bot), old);
    EXPECT_EQ(old->getOwner(), &m_behaviour);
    // No plan built: null, and the bot's plan stays for the bot to deal with.
    m_generator.keepCurrent = false;
    m_generator.handNull = true;
    EXPECT_EQ(m_behaviour.getPlan(&m_bot), nullptr);
    EXPECT_EQ(m_bot.plan, old);
    EXPECT_EQ(deletions, 0);
    delete m_bot.plan;
    m_bot.plan = nullptr;
}

TEST_F(BotBehaviourTest, ABotRowBeyondTheCellsGetsNothingAndOneWarning) {
    m_bot.index = 8;
    m_generator.requested = true;
    auto* held = new FakePlan(&m_generator.deletions);
    m_bot.plan = held;
    vdtest::LogCapture log;
    EXPECT_EQ(m_behaviour.updateUrge(&m_bot, true, 0.5f), 0.0f);
    EXPECT_EQ(m_behaviour.getUrgency(&m_bot), 0.0f);
    EXPECT_FALSE(m_behaviour.getFlag(&m_bot));
    EXPECT_FALSE(m_behaviour.hasChanged(&m_bot, 0.87f, 1.15f));
    EXPECT_EQ(m_behaviour.getPlan(&m_bot), nullptr);
    m_behaviour.reset(&m_bot);
    EXPECT_TRUE(m_generator.requested) << "nothing of the bot's changed";
    EXPECT_EQ(m_generator.builds, 0);
    EXPECT_EQ(m_bot.plan, held);
    EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), 1u);
}

}  // namespace
}  // namespace botbehaviourtest
