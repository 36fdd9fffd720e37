// The soldier fire plan's firing block over a small AI world: its outline for the weapon's burst, reload and heat
// properties, the aim at a point, the pose and the turn, the variables it appends, and a run that ends after
// the one counted shot of a single-round choice.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/PlanTreePrinter.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPFireInfantery.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "support/AIWorld.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/ScriptedStatement.h"

namespace bbpfireinfanteryblocktest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using Texts = std::vector<std::string>;

// Differs from the control numbers set in the fixture, 1 and 3 to 6, and from the reload input 24,
// so a resource mask of one bit shows which input a statement claims.
constexpr int32_t c_fireInput = 10;

class BBPFireInfanteryBlockTest : public ::testing::Test {
protected:
    // Sets up a soldier on side 1 and a crate 30 ahead on side 2, then the two variables, weapon
    // and target, that the block builder expects to be given. They are already in the bot's list
    // before a build, so tests count new variables from the list's size at that point.
    BBPFireInfanteryBlockTest() {
        AITemplate& soldier = w.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
        control = std::make_shared<AITemplateControlInfo>();
        control->m_aimHorizontalControl.id = 3;
        control->m_aimVerticalControl.id = 4;
        control->m_lookHorizontalControl.id = 5;
        control->m_lookVerticalControl.id = 6;
        control->m_driveTurnControl.id = 1;
        soldier.addPlugIn(control);
        // Kept so that a test can switch m_isTurnable on the template before it builds.
        mobile = static_cast<AITemplateMobile*>(soldier.getPlugIn(AIObjectPlugInType::Mobile));
        w.kind("crate", {AIObjectPlugInType::Physical});
        AIObject* own = AIWorld::ai(w.place("soldier", Vec3(0, 0, 0), 1));
        botInfo = w.info(own, 1);
        bot.handle = own->getInformationHandle(1);
        AIObject* crate = AIWorld::ai(w.place("crate", Vec3(0, 0, 30), 2));
        // The handle is the one side 1 knows the crate by, matching the side the bot looks from.
        record.target = crate->getInformationHandle(1);
        targetInfo = w.info(crate, 1);
        weapon.weaponTemplate.m_weaponFire.id = c_fireInput;
        weapon.magazines = {30, 30, 30};
        weaponVariable = createPlanVariable<Weapon*>(bot.getVariables(), &weapon);
        targetVariable = createPlanVariable<uint32_t>(bot.getVariables(), record.target);
        record.fireCount = 3;
        testsupport::enableAllDefaults(interpreter);
        bot.interpreter = &interpreter;
    }

    // Builds from the current state of record, weapon and template, so a test changes those first.
    // The caller owns the returned tree. Each call also appends new variables to the bot's list,
    // and freeing the tree does not take them out again.
    BAPStatement* build() {
        return generator.buildFiringBlock(&bot, record, weaponVariable, targetVariable, &weapon, botInfo,
                                          botInfo->getPlugIn(InformationPlugInType::ControlInfo), targetInfo,
                                          targetInfo->getPhysical());
    }
    Texts outline(BAPStatement* block) { return PlanTreePrinter(block, &bot).getTexts(); }
    // The If that the weapon's state chooses between reloading and firing, under the turn when there is one.
    static BAPFlowCIf& mainIf(BAPStatement* block, bool turning = false) {
        auto& top = static_cast<BAPCombiner&>(*block);
        // The guard is taken from the end because a pose change, when asked for, stands before it.
        // The casts are unchecked: turning must match whether the bot was turnable at build time,
        // or the wrong statement is read as an If.
        auto& guard = static_cast<BAPFlowCIf&>(*top.getChildren().back());
        BAPStatement* body = guard.getThen();
        if (turning) body = static_cast<BAPCombiner*>(body)->getChildren().back();
        return static_cast<BAPFlowCIf&>(*body);
    }
    // Goes through mainIf without the turn, so it fits blocks of a bot that does not turn. A test
    // with a turnable bot has to walk the same path itself.
    static BAPCombiner& firingParallel(BAPStatement* block) {
        auto& serial = static_cast<BAPCombiner&>(*mainIf(block).getElse());
        return static_cast<BAPCombiner&>(*serial.getChildren()[1]);
    }

    AIWorld w;
    std::shared_ptr<AITemplateControlInfo> control;
    AITemplateMobile* mobile = nullptr;
    Information* botInfo = nullptr;
    Information* targetInfo = nullptr;
    testsupport::PlanBot bot;
    BAPInterpreter interpreter;
    testsupport::NeutralWeapon weapon;
    BAPVariable<Weapon*>* weaponVariable = nullptr;
    BAPVariable<uint32_t>* targetVariable = nullptr;
    InfanteryFireChoice record;
    BBPFireInfantery generator{3};
};

// Each row changes the weapon and expects the matching parts to come or go. Reload parts shift the
// indexes behind them, which is why later lookups depend on the reload flag or count from the end.
TEST_F(BBPFireInfanteryBlockTest, TheWeaponsBurstReloadAndHeatShapeTheBlock) {
    // The outline up to the firing part, then the firing parallel's children.
    struct Case {
        const char* what;
        bool burst;
        bool autoReload;
        std::vector<int32_t> magazines;
        bool overheats;
        size_t waitOperands;
    };
    const std::vector<Case> cases{
        {"single shots, three magazines", false, false, {30, 30, 30}, false, 1},
        {"burst that overheats", true, false, {30, 30}, true, 2},
        {"self-reloading", false, true, {30, 30}, true, 1},
        {"one magazine, cool", true, false, {30}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weapon.weaponTemplate.m_burst = c.burst;
        weapon.autoReload = c.autoReload;
        weapon.magazines = c.magazines;
        weapon.overheats = c.overheats;
        // Reloading by hand needs a weapon that does not do it itself and a magazine count other
        // than one. The expected wait operands are this plus one for heat: the burst row has both
        // and gets 2, the self-reloading row has heat alone and gets 1, the last row has neither
        // and gets 0.
        const bool reload = !c.autoReload && c.magazines.size() != 1;
        std::unique_ptr<BAPStatement> block(build());
        BAPFlowCIf& branch = mainIf(block.get());
        EXPECT_EQ(static_cast<BAPBoleanOp*>(branch.getCondition())->getOperands().size(), c.waitOperands);
        const auto& reloading = static_cast<BAPCombiner*>(branch.getThen())->getChildren();
        ASSERT_EQ(reloading.size(), reload ? 3u : 2u);
        if (reload) {
            // The press sits in an If without an else, so a pass in which its condition is false
            // presses nothing.
            auto& pressOnce = static_cast<BAPFlowCIf&>(*reloading[0]);
            auto& press = static_cast<BAPATrigger&>(*pressOnce.getThen());
            EXPECT_EQ(press.getInput(), 24u);
            EXPECT_EQ(press.getResourceMask(), uint64_t(1) << 24);
            EXPECT_EQ(pressOnce.getElse(), nullptr);
        }
        // The fire input is reset in this branch with or without a reload, so a held trigger does
        // not stay down while the weapon reloads or cools.
        EXPECT_EQ(static_cast<BAPAResetControls*>(reloading[reload ? 1 : 0])->getInput(), uint32_t(c_fireInput));

        const auto& fire = firingParallel(block.get()).getChildren();
        // With a reload a finished wrapper comes first, then the aim, then the trigger; without
        // one the aim moves up to index 0.
        ASSERT_EQ(fire.size(), reload ? 3u : 2u);
        if (reload) {
            EXPECT_EQ(fire[0]->getType(), BAPSTFinishedWrapper);
        }
        auto* aim = dynamic_cast<BAPAAimAtObject*>(fire[reload ? 1 : 0]);
        ASSERT_NE(aim, nullptr);
        BAPStatement* trigger = fire.back();
        BAPCondition* start = nullptr;
        if (c.burst) {
            auto* held = dynamic_cast<BAPATriggerContinously*>(trigger);
            ASSERT_NE(held, nullptr);
            // A held trigger has no release condition of its own, whereas the single press below
            // has a stop condition made of two operands.
            EXPECT_EQ(held->getReleaseCondition(), nullptr);
            EXPECT_EQ(held->getInput(), uint32_t(c_fireInput));
            start = held->getPressCondition();
        } else {
            auto* single = dynamic_cast<BAPATrigger*>(trigger);
            ASSERT_NE(single, nullptr);
            EXPECT_EQ(single->getInput(), uint32_t(c_fireInput));
            ASSERT_NE(single->getStopCondition(), nullptr);
            EXPECT_EQ(static_cast<BAPBoleanOp*>(single->getStopCondition())->getOperands().size(), 2u);
            start = single->getStartCondition();
        }
        EXPECT_EQ(trigger->getResourceMask(), uint64_t(1) << c_fireInput);
        auto* precise = dynamic_cast<BAPCConPrecision*>(start);
        ASSERT_NE(precise, nullptr);
        // A single shot waits for the closest moment of the aim; a burst does not.
        EXPECT_EQ(precise->waitsForClosest(), !c.burst);
        // A crate of no geometry has an empty box: the ground floor 0.4, stored squared.
        EXPECT_FLOAT_EQ(precise->getPrecisionSquared(), 0.4f * 0.4f);
    }
}

// Turns on the optional parts together: the pose goes in front of the guard, the turn runs beside
// the main If, and the aim takes a point in place of the object. The guard's else ends the plan.
TEST_F(BBPFireInfanteryBlockTest, APointAimAPoseAndATurnableBotAddTheirStatementsAndVariables) {
    record.changePose = true;
    record.pose = 2;
    record.aimAtPoint = true;
    record.aimPoint = Vec3(5, 0, 25);
    mobile->m_isTurnable = true;
    // Remembers where this build's variables begin, behind the two the fixture made.
    const size_t before = bot.getVariables().size();
    std::unique_ptr<BAPStatement> block(build());

    const auto& top = static_cast<BAPCombiner&>(*block).getChildren();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]->getType(), BAPSTSoldierPose);
    auto& guard = static_cast<BAPFlowCIf&>(*top[1]);
    EXPECT_EQ(guard.getElse()->getType(), BAPSTPlanEnd);
    const auto& turning = static_cast<BAPCombiner*>(guard.getThen())->getChildren();
    ASSERT_EQ(turning.size(), 2u);
    EXPECT_EQ(turning[0]->getType(), BAPSTTurn);
    // The drive-turn input's bit, not its number.
    EXPECT_EQ(turning[0]->getResourceMask(), uint64_t(1) << 1);
    EXPECT_EQ(turning[1], &mainIf(block.get(), true));

    // The variables in the order they were made: shot counter, shot limit, the reload test's zero, the rounds
    // snapshot, the aim point, the trigger's zero, the after-firing zero, the notify amount and the one.
    const BotScriptVariableList& list = bot.getVariables();
    ASSERT_EQ(list.size() - before, 9u);
    // The -1 is a marker for the slot that holds the aim point, not an expected number. The 3 in
    // the second slot is the shot limit from record.fireCount.
    const std::vector<int32_t> ints{0, 3, 0, 0, -1, 0, 0, 1, 1};
    for (size_t i = 0; i < ints.size(); ++i) {
        SCOPED_TRACE(i);
        if (ints[i] < 0) {
            auto* point = dynamic_cast<BAPVariable<Vec3>*>(list[before + i].get());
            ASSERT_NE(point, nullptr);
            EXPECT_EQ(point->value, record.aimPoint);
        } else {
            auto* value = dynamic_cast<BAPVariable<int32_t>*>(list[before + i].get());
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->value, ints[i]);
        }
    }
    // The long way to the firing parallel, because firingParallel assumes a bot without a turn.
    // Child 1 is the aim, as the three magazines put the reload's finished wrapper at 0.
    BAPCombiner& fire = static_cast<BAPCombiner&>(*static_cast<BAPCombiner&>(*mainIf(block.get(), true).getElse())
                                                        .getChildren()[1]);
    EXPECT_NE(dynamic_cast<BAPAAimAtPoint*>(fire.getChildren()[1]), nullptr);
}

// Without a turn the guard leads straight to the main If, with no combiner between. Without a fire
// input the trigger is left out, so the parallel ends with the aim.
TEST_F(BBPFireInfanteryBlockTest, OnlyATurnableBotTurnsAndANoInputWeaponOnlyAims) {
    mobile->m_isTurnable = false;
    weapon.weaponTemplate.m_weaponFire.id = PlayerInputBinding::c_none;
    std::unique_ptr<BAPStatement> block(build());
    const auto& top = static_cast<BAPCombiner&>(*block).getChildren();
    ASSERT_EQ(top.size(), 1u) << "no pose asked for";
    EXPECT_EQ(static_cast<BAPFlowCIf&>(*top[0]).getThen()->getType(), BAPSTIf);
    const auto& fire = firingParallel(block.get()).getChildren();
    ASSERT_EQ(fire.size(), 2u);
    EXPECT_EQ(fire[0]->getType(), BAPSTFinishedWrapper);
    EXPECT_NE(dynamic_cast<BAPAAimAtObject*>(fire[1]), nullptr);
}

// Runs the block step by step. Firing is not simulated: the test lowers the magazine by hand, and
// the plan takes the changed count as a shot that has left.
TEST_F(BBPFireInfanteryBlockTest, AChoiceEndsOnceItsShotsAreCounted) {
    // One pass snapshots 30 rounds and waits under the trigger; the magazine then changes, so the shot has gone
    // and is counted; the pass after it meets the continue test.
    for (int32_t fireCount : {1, 2}) {
        SCOPED_TRACE(fireCount);
        record.fireCount = fireCount;
        // One magazine keeps the reload parts out of the tree. It is filled again for each limit,
        // since the pass before left it at 29.
        weapon.magazines = {30};
        // The shot counter is the first variable a build appends. The list still holds those of
        // the pass before, so the index is taken from its size now.
        const size_t first = bot.getVariables().size();
        std::unique_ptr<BAPStatement> block(build());
        auto* counter = dynamic_cast<BAPVariable<int32_t>*>(bot.getVariables()[first].get());
        ASSERT_NE(counter, nullptr);
        EXPECT_FALSE(testsupport::stepPlan(*block, bot).finished);
        EXPECT_EQ(counter->value, 0) << "nothing left the magazine";
        weapon.magazines = {29};
        // The trigger stops at the changed magazine, then the after-firing part counts.
        testsupport::PlanStep shot;
        // Stopping at the changed magazine and counting may take more than one step, so up to
        // three are allowed. The loop ends as soon as the counter moves, which leaves the result
        // of the counting step in shot.
        for (int step = 0; step < 3 && counter->value == 0; ++step) shot = testsupport::stepPlan(*block, bot);
        EXPECT_TRUE(shot.ok && shot.finished) << "the pass ends with its counted shot";
        ASSERT_EQ(counter->value, 1);
        const testsupport::PlanStep next = testsupport::stepPlan(*block, bot);
        // With a limit of 1 the count of 1 has reached it, so the guard takes its else and the
        // plan ends as not ok. With a limit of 2 one shot is still due and the block goes on
        // waiting.
        if (fireCount == 1) {
            EXPECT_TRUE(next.finished && !next.ok) << "the end statement ends the plan";
        } else {
            EXPECT_FALSE(next.finished) << "a second pass waits for its shot";
        }
        // The magazine stays at 29 in this last step, so no second shot may be counted.
        EXPECT_EQ(counter->value, 1);
    }
}

}  // namespace
}  // namespace bbpfireinfanteryblocktest
