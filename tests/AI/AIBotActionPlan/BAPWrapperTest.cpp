// The wrappers: the aiming wrapper's published solve, when it finishes, what it aims at while the line is blocked
// and what a missing shooter leaves; the finished wrapper around a finishing and a running child; the weapon
// wrapper's values, its warnings and the magazine in use; and the plan tree printer's line for each kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIBotActionPlan/BAPWrapper.h"
#include "AI/AIBotActionPlan/PlanTreePrinter.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Core/LogMessage.h"
#include "support/AIWorld.h"
#include "support/LogCapture.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/ScriptedStatement.h"

namespace bapwrappertest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using testsupport::PlanBot;
using testsupport::PlanStep;
using testsupport::stepPlan;

// Sets up a gunner at the origin with its muzzle 1 unit up and a target 40 units along z, and
// gives the wrappers two variables to publish into. The tests tell the cases apart mostly by the
// sign of the direction's y: the line to the target's position runs down, a line to a point higher
// than the muzzle runs up.
class BAPWrapperAimingTest : public testing::Test {
protected:
    BAPWrapperAimingTest() {
        w.kind("gunner", {AIObjectPlugInType::Physical, AIObjectPlugInType::Armament})
            .addPlugIn(std::make_shared<AITemplateControlInfo>());
        w.kind("target", {AIObjectPlugInType::Physical});
        AIObject* gunner = AIWorld::ai(w.place("gunner", Vec3(0, 0, 0), 1));
        rifle.weaponTemplate.m_exitVelocity = 300.0f;
        // Row 3 is the matrix's translation, so this puts the muzzle at (0, 1, 0).
        rifle.muzzle.setRow(3, Vec3(0, 1, 0));
        // The weapon list is set before a weapon is made active, as the active one is chosen from
        // that list.
        gunner->getArmament()->setWeapons({&rifle});
        gunner->getArmament()->setActiveWeapon(0, 1);
        shooter = gunner->getInformationHandle(1);
        bot.handle = shooter;
        targetObject = w.place("target", Vec3(0, 0, 40), 2);
        target = AIWorld::ai(targetObject)->getInformationHandle(1);
    }

    AIWorld w;
    testsupport::NeutralWeapon rifle;
    uint32_t shooter = 0;
    kesk::orn2::world::IObject* targetObject = nullptr;
    uint32_t target = 0;
    PlanBot bot;
    // No unit direction has these values, so a test can tell an untouched variable from a written
    // one.
    BAPVariable<Vec3> direction{nullptr, Vec3(9, 9, 9)};
    BAPVariable<bool> valid{nullptr, false};
};

TEST_F(BAPWrapperAimingTest, ItPublishesOneSolveAStepAndFinishesUnlessContinuous) {
    BAPWrapperAiming once(&direction, &valid, shooter, target, false);
    EXPECT_EQ(once.getType(), BAPSTAimingWrapper);
    EXPECT_TRUE(once.executesItself());
    EXPECT_EQ(once.getResourceMask(), 0u);
    const PlanStep step = stepPlan(once, bot);
    EXPECT_TRUE(step.ok);
    EXPECT_TRUE(step.finished);
    EXPECT_TRUE(valid.value);
    // The straight line from (0, 1, 0) to (0, 0, 40) has a z of about 0.9997 and a y of about
    // -0.025 once normalised. At an exit velocity of 300 the flight is short, so a correction for
    // the drop changes little.
    EXPECT_GT(direction.value.z, 0.99f);
    EXPECT_LT(direction.value.y, 0.0f) << "down from the muzzle to the target's foot";

    BAPWrapperAiming continuous(&direction, &valid, shooter, target, true);
    for (int i = 0; i < 3; ++i) {
        // The clock moves before each step so that the samples lie at different times. The wrapper
        // keeps its aimer between steps, which is why three steps leave three samples.
        w.main.advanceTime(0.1f);
        const PlanStep s = stepPlan(continuous, bot);
        EXPECT_TRUE(s.ok);
        EXPECT_FALSE(s.finished);
    }
    EXPECT_EQ(continuous.getAimer().sampleCount, 3u);

    // At this speed a shot can't cover the 40 units, so there is no solution. The valid variable
    // was true from the steps before, so finding it false shows that the wrapper cleared it. Users
    // of the direction must look at that variable, because the step itself still succeeds.
    rifle.weaponTemplate.m_exitVelocity = 1.0f;
    w.main.advanceTime(0.1f);
    EXPECT_TRUE(stepPlan(continuous, bot).ok) << "a failed solve is no failure of the step";
    EXPECT_FALSE(valid.value);
}

TEST_F(BAPWrapperAimingTest, ABlockedLineAimsAtTheTargetsPositionAndNotAtTheSensedPoint) {
    bot.seenHandle = target;
    // The point is relative to the target, so it lies at height 1.5, half a unit higher than the
    // muzzle, and y becomes positive.
    bot.seen.localPoint = Vec3(0, 1.5f, 0);
    BAPWrapperAiming clear(&direction, &valid, shooter, target, false);
    stepPlan(clear, bot);
    EXPECT_GT(direction.value.y, 0.0f) << "up to the point seen 1.5 up its body";
    // The handle and the point stay as they were, so the lost flag alone makes the difference. The
    // aim falls back to the target's position, 1 unit lower than the muzzle.
    bot.seen.lost = true;
    BAPWrapperAiming blocked(&direction, &valid, shooter, target, false);
    stepPlan(blocked, bot);
    EXPECT_LT(direction.value.y, 0.0f) << "down to its position";
}

TEST_F(BAPWrapperAimingTest, AMissingShooterWeaponOrTargetFailsAndLeavesTheVariables) {
    const uint32_t unarmed = AIWorld::ai(w.place("gunner", Vec3(5, 0, 0), 1))->getInformationHandle(1);
    // The target kind has just the physical plug-in, so using it as the shooter leaves the wrapper
    // without armament or controls. The second gunner has the plug-ins but was given no weapon.
    BAPWrapperAiming noControls(&direction, &valid, target, target, false);
    BAPWrapperAiming noWeapon(&direction, &valid, unarmed, target, false);
    BAPWrapperAiming noShooter(&direction, &valid, c_noHandle, target, false);
    BAPWrapperAiming noTarget(&direction, &valid, shooter, c_noHandle, false);
    for (BAPWrapperAiming* wrapper : {&noControls, &noWeapon, &noShooter, &noTarget}) {
        const PlanStep step = stepPlan(*wrapper, bot);
        EXPECT_FALSE(step.ok);
        EXPECT_TRUE(step.finished);
    }
    // This is the check that proves nothing was published: the valid variable was false from the
    // start and would look the same after a failed solve.
    EXPECT_EQ(direction.value, Vec3(9, 9, 9));
    EXPECT_FALSE(valid.value);
}

TEST(BAPWrapperFinishedTest, TheChildRunsEveryStepAndTheWrapperSaysWhetherItFinished) {
    BAPInterpreter interpreter;
    testsupport::enableAllDefaults(interpreter);
    PlanBot bot;
    bot.interpreter = &interpreter;
    std::vector<std::string> log;
    // Finishes on its first run, whereas the 0 given to the second child below keeps that one
    // running.
    auto* oneShot = new testsupport::ScriptedStatement("once", &log, 1);
    BAPWrapperFinished keep(oneShot, false);
    EXPECT_EQ(oneShot->getOwner(), &keep);
    for (int i = 0; i < 3; ++i) {
        const PlanStep step = stepPlan(keep, bot);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished);
    }
    // The child is run again although it reported its end on the first step. A one-shot action
    // inside this wrapper therefore acts on every step.
    EXPECT_EQ(oneShot->runs, 3u);

    auto* running = new testsupport::ScriptedStatement("move", &log, 0);
    running->failAt = 2;
    BAPWrapperFinished end(running, true);
    PlanStep step = stepPlan(end, bot);
    EXPECT_TRUE(step.ok);
    // The child is still running, but the wrapper's own flag decides what is reported. The child's
    // success or failure is not replaced in this way.
    EXPECT_TRUE(step.finished);
    step = stepPlan(end, bot);
    EXPECT_FALSE(step.ok) << "the child's failure is passed on";
    EXPECT_EQ(running->runs, 2u);

    // An empty wrapper succeeds, unlike an info wrapper without a statement, whose step fails.
    BAPWrapperFinished empty(nullptr, true);
    step = stepPlan(empty, bot);
    EXPECT_TRUE(step.ok);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(empty.getType(), BAPSTFinishedWrapper);
}

TEST(BAPWrapperWeaponTest, ItCopiesTheMagazineInUseOrTheHeatAndWarnsOfAnUnknownValue) {
    class Hot final : public testsupport::NeutralWeapon {
    public:
        float getHeat() const override { return 0.75f; }
    } weapon;
    // The wrapper reads the weapon through this variable on each step, so a change to it reaches
    // wrappers that are already built.
    BAPVariable<Weapon*> held(nullptr, &weapon);
    BAPVariable<int32_t> rounds(nullptr, 7);
    BAPVariable<float> heat(nullptr, 0.0f);

    vdtest::LogCapture log({kesk::orn2::c_DTWarning});
    // Which ids are known depends on the variable's type: 0 is the magazine for an integer and 1
    // the heat for a float. A bad id warns once on construction and again on each step, but the
    // step succeeds and leaves the variable alone. The last argument, true here, keeps the wrapper
    // from finishing.
    BAPWrapperWeapon unknown(2, &rounds, &held, true);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Unknown integer valueId"});
    log.clear();
    PlanBot bot;
    for (int i = 0; i < 2; ++i) {
        const PlanStep step = stepPlan(unknown, bot);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished);
    }
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Unknown valueId", "Unknown valueId"}));
    EXPECT_EQ(rounds.value, 7);
    log.clear();
    BAPWrapperWeapon wrongFloat(0, &heat, &held, false);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Unknown float valueId"});
    log.clear();

    BAPWrapperWeapon magazine(0, &rounds, &held, false);
    // The first entry is the magazine in use. The result must be its 0, not the 30 of a spare or a
    // total of 60.
    weapon.magazines = {0, 30, 30};
    PlanStep step = stepPlan(magazine, bot);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(rounds.value, 0) << "the magazine in use is empty";
    weapon.magazines = {};
    // The step before left 0 here, which would hide a wrongly written 0, so a different value goes
    // in first.
    rounds.value = 5;
    stepPlan(magazine, bot);
    EXPECT_EQ(rounds.value, 5) << "no magazine: the variable keeps its value";
    BAPWrapperWeapon heatOf(1, &heat, &held, false);
    stepPlan(heatOf, bot);
    EXPECT_FLOAT_EQ(heat.value, 0.75f);
    held.value = nullptr;
    heat.value = 0.1f;
    EXPECT_TRUE(stepPlan(heatOf, bot).ok);
    EXPECT_FLOAT_EQ(heat.value, 0.1f) << "no weapon";
    // A missing magazine or weapon is an ordinary state and logs nothing. Warnings are kept for
    // unknown ids.
    EXPECT_TRUE(log.empty());
}

// Nothing is stepped here, so the wrappers can be built with null variables and no child. The
// printer needs just the kind, and a finished wrapper without a child prints a single line.
TEST(BAPWrapperPrinterTest, EachWrapperPrintsAsItsKind) {
    PlanBot bot;
    BAPVariable<Weapon*> held(nullptr, nullptr);
    BAPVariable<int32_t> rounds(nullptr, 0);
    BAPWrapperAiming aiming(nullptr, nullptr, 0, 0, false);
    BAPWrapperFinished finished(nullptr, false);
    BAPWrapperWeapon weapon(0, &rounds, &held, false);
    EXPECT_EQ(PlanTreePrinter(&aiming, &bot).getTexts(), std::vector<std::string>{"BAPSTAimingWrapper"});
    EXPECT_EQ(PlanTreePrinter(&finished, &bot).getTexts(), std::vector<std::string>{"BAPSTFinishedWrapper"});
    EXPECT_EQ(PlanTreePrinter(&weapon, &bot).getTexts(), std::vector<std::string>{"BAPSTWeaponWrapper"});
}

}  // namespace
}  // namespace bapwrappertest
