// A real bot that senses runs a trigger started by "the target is visible and in front", alone and as a serial
// plan that waits for the same and then triggers, through the real interpreter: while the enemy stands behind a
// wall the bot's sight cannot pass, the trigger waits; the step after the enemy walks out into the open the bot
// sees it, and the trigger presses then, once.
#include <gtest/gtest.h>

#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryTrigger.h"
#include "AI/AISettings.h"
#include "BotSensesFixture.h"

namespace sightconditionplantest {
namespace {

using namespace botsenses;
using kesk::vd::ai::BAPATrigger;
using kesk::vd::ai::BAPCombinerSerial;
using kesk::vd::ai::BAPConAnd;
using kesk::vd::ai::BAPConFalse;
using kesk::vd::ai::BAPConObjectInFront;
using kesk::vd::ai::BAPConObjectVisible;
using kesk::vd::ai::BAPFlowCWait;
using kesk::vd::ai::BAPInterpreter;
using kesk::vd::ai::EntryTrigger;

class SightConditionPlanTest : public BotSensesTest {};

TEST_F(SightConditionPlanTest, TheTriggerPressesOnlyOnceTheTargetStepsOutFromBehindTheWall) {
    constexpr uint32_t c_fire = 14;
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1, Vec3(0.4f, 1, 0.4f));
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    // A wall 6 wide and 4 high 10 ahead; the enemy 20 ahead, right behind it.
    boxed("wall", Vec3(0, 12, 10), 0, Vec3(3, 2, 0.5f));
    IObject* enemy = boxed("soldier", Vec3(0, 12, 20), 2, Vec3(0.4f, 1, 0.4f));
    const uint32_t target = handle(enemy, 1);
    BAPATrigger trigger(c_fire, new BAPConAnd({new BAPConObjectVisible(target), new BAPConObjectInFront(target, 0)}),
                        new BAPConFalse, 1u << c_fire, 0, -1);
    EntryTrigger entry;

    // One AI step a tenth of a second: sight, memory, then the plan.
    int presses = 0, firstPress = -1;
    for (int step = 0; step < 40; ++step) {
        if (step == 20) enemy->setPosition(Vec3(8, 12, 20));
        clock.time += 0.1f;
        sense(bot);
        updateMemory(bot);
        bool ok = true, finished = false;
        entry.execute(&trigger, &bot, &ok, &finished);
        ASSERT_TRUE(ok);
        if (bot.getPlayerInput()->m_values[c_fire] == 1.0f) {
            ++presses;
            if (firstPress < 0) firstPress = step;
        }
        if (step < 20) {
            EXPECT_EQ(bot.getMemoryEntry(target), nullptr) << "seen through the wall at step " << step;
        }
        if (finished) break;
    }
    EXPECT_EQ(presses, 1);
    EXPECT_GE(firstPress, 20) << "pressed while the enemy stood behind the wall";
    EXPECT_LT(firstPress, 30) << "the bot did not see the enemy in the open";
    EXPECT_NE(bot.getMemoryEntry(target), nullptr);
}

TEST_F(SightConditionPlanTest, ASerialPlanWaitsForTheTargetInTheOpenThenTriggersOnce) {
    constexpr uint32_t c_fire = 14;
    EntryTrigger entry;
    vdtest::RestoreGlobal<kesk::vd::ai::IAISettings*> keep(kesk::vd::ai::aiSettings);
    kesk::vd::ai::AISettings settings;
    IObject* me = boxed("soldier", Vec3(0, 12, 0), 1, Vec3(0.4f, 1, 0.4f));
    face(me, 0, 1);
    BotMain& bot = addBot(me, 1);
    // The bot's vehicle kind's interpreter, which the settings make, set up as the AI scripts would.
    ASSERT_TRUE(bot.setupBehaviours());
    auto* interpreter = dynamic_cast<BAPInterpreter*>(bot.getInterpreter());
    ASSERT_NE(interpreter, nullptr);
    ASSERT_TRUE(interpreter->addEntry(&entry));
    for (uint32_t kind : {kesk::vd::ai::BAPSTSerial, kesk::vd::ai::BAPSTWait}) interpreter->activateDefault(kind, 0);
    boxed("wall", Vec3(0, 12, 10), 0, Vec3(3, 2, 0.5f));
    IObject* enemy = boxed("soldier", Vec3(0, 12, 20), 2, Vec3(0.4f, 1, 0.4f));
    const uint32_t target = handle(enemy, 1);
    BAPCombinerSerial plan(
        {new BAPFlowCWait(new BAPConAnd({new BAPConObjectVisible(target), new BAPConObjectInFront(target, 0)}), -1),
         new BAPATrigger(c_fire, new kesk::vd::ai::BAPConTrue, new BAPConFalse, 1u << c_fire, 0, -1)},
        -1);

    std::vector<int> pressedAt;
    bool finished = false;
    for (int step = 0; step < 40 && !finished; ++step) {
        if (step == 20) enemy->setPosition(Vec3(8, 12, 20));
        clock.time += 0.1f;
        sense(bot);
        updateMemory(bot);
        bool ok = true;
        plan.execute(&bot, &ok, &finished);
        ASSERT_TRUE(ok) << "step " << step;
        if (bot.getPlayerInput()->m_values[c_fire] == 1.0f) pressedAt.push_back(step);
    }
    ASSERT_EQ(pressedAt.size(), 1u);
    EXPECT_GE(pressedAt.front(), 20) << "pressed while the enemy stood behind the wall";
    EXPECT_LT(pressedAt.front(), 30) << "the bot did not see the enemy in the open";
    EXPECT_TRUE(finished) << "the trigger released and the plan ended";
}

}  // namespace
}  // namespace sightconditionplantest
