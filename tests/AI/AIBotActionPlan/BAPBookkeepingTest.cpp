// The bookkeeping statements: idling on a condition, evaluating an expression, notifying the bot of a sensed
// object (and refusing other kinds with a warning), waking and resting the bot's physics, the sense entry's order
// of conditions, and the vehicle refresh request.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AI/AIBotActionPlan/BAPBookkeeping.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/EntryBookkeeping.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "support/AIWorld.h"
#include "support/LogCapture.h"
#include "support/PlanBot.h"
#include "support/ScriptedStatement.h"

namespace bapbookkeepingtest {
namespace {

using namespace kesk::vd::ai;
using testsupport::PlanBot;
using testsupport::PlanStep;
using testsupport::stepPlan;
using testsupport::SwitchCondition;

// Runs small statements for one step against a PlanBot and reads their effect from the bot, a
// variable, the log or a physics object. A step reports two flags: ok for success and finished for
// having nothing left to do. Statements that act at once set both, while idling and sensing can
// stay unfinished. stepPlan serves the statements that carry their own step, whereas BAPASense has
// to go through EntrySense. Most conditions are switches over a bool, which lets a test change the
// answer between steps.
TEST(BAPBookkeepingTest, IdleRunsUntilItsConditionHoldsAndKeepsItsMask) {
    PlanBot bot;
    bool holds = true;
    BAPAIdle idle(new SwitchCondition(holds), 0x10, 0x2, 4);
    // The third argument is the mask's upper half: 0x10 and 0x2 give 0x200000010.
    EXPECT_EQ(idle.getResourceMask(), 0x10u | (uint64_t(0x2) << 32));
    const PlanStep at = stepPlan(idle, bot);
    EXPECT_TRUE(at.ok);
    EXPECT_TRUE(at.finished) << "a condition that holds at once";
    // The condition follows the variable itself, so the same statement now finds it false.
    holds = false;
    const PlanStep on = stepPlan(idle, bot);
    EXPECT_TRUE(on.ok);
    EXPECT_FALSE(on.finished);
    std::string text;
    idle.describe(1, text);
    EXPECT_EQ(text, "Idling...");
    // The ring's index stands at the newest path, not at the next free slot.
    EXPECT_STREQ(planTraceRing.paths[planTraceRing.index], "AIBotActionPlan/BAPAIdle");
}

// Counts evaluations in a variable that belongs to the caller and has to outlive the expression.
// getResult hands out that same variable, so a reader sees the latest count.
class CountingExpression final : public BAPExpression {
public:
    explicit CountingExpression(BAPVariable<int32_t>& result) : m_result(result) {}
    void evaluate() override { ++m_result.value; }
    // The method is const, yet the pointer is writable, because const does not reach through a
    // reference member.
    BotScriptVariable* getResult() const override { return &m_result; }

private:
    BAPVariable<int32_t>& m_result;
};

// Going from 5 to 6 shows exactly one evaluation in the step. A null expression is allowed:
// nothing is computed, and the step still ends with success.
TEST(BAPBookkeepingTest, EvaluateComputesOnceAStepAndWithoutAnExpressionJustFinishes) {
    PlanBot bot;
    BAPVariable<int32_t> counter(nullptr, 5);
    BAPAEvaluate evaluate(new CountingExpression(counter));
    const PlanStep s = stepPlan(evaluate, bot);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(counter.value, 6);

    BAPAEvaluate empty(nullptr);
    const PlanStep e = stepPlan(empty, bot);
    EXPECT_TRUE(e.ok);
    EXPECT_TRUE(e.finished);
}

// The amount, 3, reaches the bot's record when the kind is 0 and the object's handle equals the
// one the bot senses. An object that is not sensed is passed over silently, and kind 1 is refused
// with one warning and no error. The step succeeds in these cases too, so a plan would go on.
TEST(BAPBookkeepingTest, NotifyAddsToASensedObjectsRecordOnlyForKindZero) {
    BAPVariable<int32_t> amount(nullptr, 3);
    BAPVariable<uint32_t> object(nullptr, 0x00020001u);
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t sensed;
        int32_t notifications;
        size_t warnings;
    };
    const Case cases[] = {
        {"a sensed object", 0, 0x00020001u, 3, 0},
        {"an object the bot does not sense", 0, 0x00030001u, 0, 0},
        {"another kind", 1, 0x00020001u, 0, 1},
    };
    for (const Case& c : cases) {
        PlanBot bot;
        bot.sensedHandle = c.sensed;
        // Has to exist before the step runs, so that the warning lands in it.
        vdtest::LogCapture log;
        BAPANotifyBot notify(c.kind, &amount, &object);
        const PlanStep s = stepPlan(notify, bot);
        EXPECT_TRUE(s.ok) << c.name;
        EXPECT_TRUE(s.finished) << c.name;
        EXPECT_EQ(bot.notifications, c.notifications) << c.name;
        EXPECT_EQ(log.count(kesk::orn2::c_DTWarning), c.warnings) << c.name;
        EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u) << c.name;
        if (c.warnings) {
            // Matched letter for letter, so this text and the logged message have to change
            // together.
            EXPECT_TRUE(log.contains("Unkown type")) << c.name;
        }
    }
}

// The statement finds the object through the bot's handle. The four cases pair both starting
// states with both requests, so asking for the state the object already has is covered too.
TEST(BAPBookkeepingTest, PhysicsEnableWakesOrRestsTheBotsOwnObjectOnlyWhenItMustChange) {
    testsupport::AIWorld w;
    w.kind("jeep", {AIObjectPlugInType::Physical}, {"hasMobilePhysics 1"});
    kesk::orn2::world::IObject* jeep = w.place("jeep", {}, 1);
    AIObject* ai = testsupport::AIWorld::ai(jeep);
    // Ends the test at once on a null pointer, because ai is dereferenced below.
    ASSERT_NE(ai, nullptr);
    auto* node = kesk::orn2::queryAs<kesk::orn2::world::IPhysicsNode>(jeep->m_physicsNode,
                                                                     kesk::orn2::world::IID_IPhysicsNode);
    ASSERT_NE(node, nullptr);
    AIObjectPhysical& physical = *ai->getPhysical();
    PlanBot bot;
    bot.handle = ai->getInformationHandle(1);
    ASSERT_NE(w.table.resolve(bot.handle), nullptr);

    struct Case {
        const char* name;
        bool awakeBefore;
        bool enable;
        bool awakeAfter;
    };
    const Case cases[] = {
        {"wakes a resting object", false, true, true},
        {"already awake stays so", true, true, true},
        {"rests an awake object", true, false, false},
        {"already resting stays so", false, false, false},
    };
    for (const Case& c : cases) {
        // Puts the object into its starting state by hand. The assert that follows keeps a wrong
        // start from passing as the statement's work.
        if (c.awakeBefore) node->wakeUp();
        else physical.disablePhysics(1);
        ASSERT_EQ(physical.isPhysicsEnabled(), c.awakeBefore) << c.name;
        BAPAPhysicsEnable statement(c.enable);
        const PlanStep s = stepPlan(statement, bot);
        EXPECT_TRUE(s.ok && s.finished) << c.name;
        EXPECT_EQ(physical.isPhysicsEnabled(), c.awakeAfter) << c.name;
    }

    // A bot without information of its own: nothing to do, and still done.
    PlanBot stranger;
    BAPAPhysicsEnable wake(true);
    // Put to rest first, so that a wake that reached the jeep through the stranger would show.
    physical.disablePhysics(1);
    const PlanStep s = stepPlan(wake, stranger);
    EXPECT_TRUE(s.ok && s.finished);
    EXPECT_FALSE(physical.isPhysicsEnabled());
}

// With both conditions true the step finishes and the scout factor stays 1, which shows that the
// stop condition decides first. With only the sense condition true the step finishes too, but the
// factor becomes 0. With neither, the statement goes on and the factor is left alone.
TEST(BAPBookkeepingTest, SenseTestsItsStopConditionFirstAndOnlyItsSenseConditionClearsTheScoutFactor) {
    EntrySense entry;
    EXPECT_EQ(entry.getType(), BAPSTSense);
    struct Case {
        bool stop;
        bool sense;
        bool finished;
        float scoutFactor;
    };
    const Case cases[] = {
        {true, true, true, 1.0f},
        {true, false, true, 1.0f},
        {false, true, true, 0.0f},
        {false, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        // A new bot for each case, since a factor cleared by one would spoil the next.
        PlanBot bot;
        // The sense condition is passed first and the stop condition second, the reverse of the
        // order in which they are tested.
        BAPASense sense(new SwitchCondition(c.sense), new SwitchCondition(c.stop), 2);
        PlanStep s;
        EXPECT_TRUE(entry.execute(&sense, &bot, &s.ok, &s.finished));
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(s.finished, c.finished) << "stop " << c.stop << " sense " << c.sense;
        EXPECT_EQ(bot.scoutFactor, c.scoutFactor) << "stop " << c.stop << " sense " << c.sense;
    }
    // Its own step: the kind needs its entry.
    PlanBot bot;
    // A missing stop condition is accepted at construction.
    BAPASense sense(new BAPConTrue, nullptr, 2);
    PlanStep own;
    EXPECT_FALSE(sense.execute(&bot, &own.ok, &own.finished));
    EXPECT_FALSE(own.ok);
    EXPECT_TRUE(own.finished);
    EXPECT_EQ(BAPASense::pool().blocksPerChunk, 5u);
}

// The statement only leaves a request on the bot and is done in the same step. Its mask of 0 means
// that it reserves no resources.
TEST(BAPBookkeepingTest, UpdateVehicleAsksTheBotForAVehicleCheck) {
    PlanBot bot;
    BAPAUpdateVehicle update(3);
    const PlanStep s = stepPlan(update, bot);
    EXPECT_TRUE(s.ok && s.finished);
    EXPECT_TRUE(bot.vehicleCheckRequested);
    EXPECT_EQ(update.getResourceMask(), 0u);
}

}  // namespace
}  // namespace bapbookkeepingtest
