// The turret entries for a gun on a body at (100.5, 100.5) whose muzzle stands at the origin looking along +z
// (right +x, up +y), its view the identity: the key entry's errors and their regulation, the mouse entries' law and
// what they leave in the statement, the aim point named to a followed shot, and the steps they fail.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/ControlFunctions.h"
#include "AI/AIPlanInterpreter/EntryTurret.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/IAITimer.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/AIWorld.h"
#include "support/GroundMoveWorld.h"
#include "support/FakeBot.h"
#include "support/LogCapture.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/SoldierControls.h"

namespace entryturrettest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

constexpr float c_pi = 3.1415927f;
constexpr float c_halfPi = 1.5707964f;
// The tests fill the inputs with this before a step, so an input that still holds it afterwards
// was not written.
constexpr float c_sentinel = 7.0f;

// The fixture puts one armed gun in a small world and hands its handle to the bot, and each test
// builds a statement, passes it with an entry to run, and reads the result from the bot's inputs
// and from the errors left in the statement. The same control info object is kept here and added
// to the gun's kind, so a test can still change the axis bindings after construction.
class EntryTurretTest : public ::testing::Test {
protected:
    EntryTurretTest() {
        // The aim axes are bound to yaw and pitch, not to the mouse-look inputs, so the tests can
        // tell which entry wrote: the key entry moves these two and the mouse entries move the
        // look pair.
        controls->m_aimHorizontalControl.id = io::c_PIYaw;
        controls->m_aimVerticalControl.id = io::c_PIPitch;
        // The expected values in the tests pass the same 0.5 to regulateAngle, so the two have to
        // change together.
        controls->m_pitchLookAhead = 0.5f;
        controls->m_rollLookAhead = 0.5f;
        AITemplate& kind = g.kind("gunAI", false);
        kind.addPlugIn(controls);
        kind.addPlugIn(testsupport::AIWorld::plugIn(AIObjectPlugInType::Armament));
        // This kind has an armament but no control info, so a bot on such a body lacks that one
        // part only.
        g.kind("bareAI", false).addPlugIn(testsupport::AIWorld::plugIn(AIObjectPlugInType::Armament));
        gun = &g.body("gunAI", Vec3(100.5f, 0.0f, 100.5f));
        arm(*gun);
        bot.handle = g.handle(*gun);
        for (float& value : bot.input().m_values) value = c_sentinel;
    }
    // The weapon list has to be set before slot 0 can be made active. The armament is given the
    // fixture's own cannon, so all armed bodies share one muzzle.
    void arm(testsupport::GroundBody& body) {
        AIObjectArmament* armament = aiObjectOf(&body)->getArmament();
        armament->setWeapons({&cannon});
        armament->setActiveWeapon(0, testsupport::GroundMoveWorld::c_side);
    }
    struct Step {
        bool ok, finished;
    };
    // The return value of execute is expected to be true even for steps that fail; the outcome
    // travels in ok and finished. These start as true and false, so an entry that sets neither
    // reads as a running step without an error.
    Step run(BAPEntry& entry, BAPStatement& statement) {
        Step step{true, false};
        EXPECT_TRUE(entry.execute(&statement, &bot, &step.ok, &step.finished));
        return step;
    }
    // An aim at a point relative to the muzzle; the cannon's exit velocity of 0 finds no solution, so the entries
    // steer along the line to it.
    std::unique_ptr<BAPAAimAtPoint> aimAt(const Vec3& point, BAPCondition* end = new BAPConFalse) {
        // The statement receives the variable and not the point, and all aims share this one
        // variable, so each aim has to be run before the next is built.
        target.value = point;
        return std::make_unique<BAPAAimAtPoint>(&bot, &target, Vec3(), end, 0, 0, -1, nullptr, nullptr);
    }

    testsupport::GroundMoveWorld g;
    std::shared_ptr<AITemplateControlInfo> controls = testsupport::mouseLookControls(0.0f);
    testsupport::NeutralWeapon cannon;
    testsupport::GroundBody* gun = nullptr;
    testsupport::PlanBot bot;
    BAPVariable<Vec3> target{nullptr};
    EntryKeyTurretAimAt keyEntry;
    EntryMouseTurretAimAt mouseEntry;
    EntryMouseTurretLookAt lookEntry;
};

TEST_F(EntryTurretTest, TheKeyEntryMeasuresTheMuzzlesErrorsAndRegulatesTheAimInputsByTheirChange) {
    struct Case {
        const char* name;
        Vec3 point;
        float vertical, horizontal;
    };
    // A target to the right or above gives a negative error. For (10, 0, 10) the angle is atan(10
    // / 10) = 0.7853982. For (1, 0, -10) it is pi - atan(0.1) = pi - 0.0996687 to the right, and
    // the mirrored point gives the same size with the other sign, so the horizontal error flips
    // its sign straight behind the gun.
    const Case cases[] = {
        {"45 degrees right", Vec3(10, 0, 10), 0.0f, -0.7853982f},
        {"45 degrees up", Vec3(0, 10, 10), -0.7853982f, 0.0f},
        {"behind, a little right", Vec3(1, 0, -10), 0.0f, -c_pi + 0.0996687f},
        {"behind, a little left", Vec3(-1, 0, -10), 0.0f, c_pi - 0.0996687f},
    };
    for (const Case& c : cases) {
        auto aim = aimAt(c.point);
        // The previous step's errors were the same: the regulator sees no change.
        aim->m_verticalError = c.vertical;
        aim->m_horizontalError = c.horizontal;
        // The regulator changes the current input value instead of replacing it, so both inputs
        // need a known start, which the expected values below repeat.
        bot.input().m_values[io::c_PIYaw] = 0.2f;
        bot.input().m_values[io::c_PIPitch] = -0.1f;
        const Step step = run(keyEntry, *aim);
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_FALSE(step.finished) << c.name;
        EXPECT_NEAR(aim->m_verticalError, c.vertical, 1e-5f) << c.name;
        EXPECT_NEAR(aim->m_horizontalError, c.horizontal, 1e-5f) << c.name;
        // The expected inputs come from regulateAngle itself, so this checks the arguments the
        // entry passes and not the regulator's law. The second argument is the change since the
        // last step, here 0, and the fourth is the axis sign, -1 for yaw and 1 for pitch.
        float yaw = 0.2f, pitch = -0.1f;
        regulateAngle(aim->m_horizontalError, 0.0f, yaw, -1.0f, 0.5f, 1.0f);
        regulateAngle(aim->m_verticalError, 0.0f, pitch, 1.0f, 0.5f, 1.0f);
        EXPECT_EQ(bot.value(io::c_PIYaw), yaw) << c.name;
        EXPECT_EQ(bot.value(io::c_PIPitch), pitch) << c.name;
        EXPECT_EQ(bot.value(io::c_PIMouseLookX), c_sentinel) << c.name;
    }
    // From errors of 0 the change is the whole error, which the regulator sees too.
    auto fresh = aimAt(Vec3(10, 0, 10));
    // The loop left a regulated value in this input, so it is put back to the start that the
    // expected value uses.
    bot.input().m_values[io::c_PIYaw] = 0.2f;
    run(keyEntry, *fresh);
    float yaw = 0.2f;
    regulateAngle(-0.7853982f, -0.7853982f, yaw, -1.0f, 0.5f, 1.0f);
    EXPECT_NEAR(bot.value(io::c_PIYaw), yaw, 1e-5f);
}

// A turret that only yaws, as the tank's, names no vertical aim control: the key entry turns it on its one axis
// and writes no other input, nor reports the unset one as out of range at every step.
TEST_F(EntryTurretTest, TheKeyEntryLeavesAnUnsetAxisAloneAndTurnsTheOther) {
    // A default binding stands for an axis that the template does not name.
    controls->m_aimVerticalControl = PlayerInputBinding{};
    // Binding the yaw axis to a mouse-look input also shows that the key entry follows the binding
    // and has no fixed input of its own.
    controls->m_aimHorizontalControl.id = io::c_PIMouseLookX;
    // The target is off the line on both axes, so there is a vertical error that the entry has to
    // leave unused.
    auto aim = aimAt(Vec3(10, 10, 10));
    bot.input().m_values[io::c_PIMouseLookX] = 0.2f;
    // The clock is declared before the object that puts the old timer back, so it outlives its use
    // as the global timer. It covers both the entry's step and the test's own call of
    // regulateAngle.
    testsupport::FakeAIClock clock;
    clock.frameTime = 0.1f;
    const vdtest::RestoreGlobal<IAITimer*> keepClock{aiTimer, &clock};
    const vdtest::LogCapture log;
    const Step step = run(keyEntry, *aim);
    EXPECT_TRUE(step.ok);
    float yaw = 0.2f;
    // The aim is new and its stored errors were 0, so the change equals the whole error and the
    // same value is passed twice.
    regulateAngle(aim->m_horizontalError, aim->m_horizontalError, yaw, -1.0f, 0.5f, 1.0f);
    // Without this check the comparison below could pass for an entry that did nothing, as 0.2 is
    // also the start value.
    EXPECT_NE(yaw, 0.2f) << "a target off the line turns the turret";
    EXPECT_NEAR(bot.value(io::c_PIMouseLookX), yaw, 1e-5f);
    for (uint32_t id = 0; id < kesk::vd::c_playerInputCount; ++id)
        EXPECT_TRUE(id == io::c_PIMouseLookX || bot.value(id) == c_sentinel) << "input " << id;
    // The message part runs only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.empty()) << log.texts().front();
}

TEST_F(EntryTurretTest, TheMouseEntriesTurnTheViewAndLeaveTheirErrorsInTheStatement) {
    // The muzzle is moved to (1, 2, 3) below, which makes the line to the target (5, 0, 0). That
    // is 90 degrees right and level, hence a horizontal error of -pi / 2 and a vertical error of
    // 0.
    auto aim = aimAt(Vec3(6, 2, 3));  // straight right of the muzzle
    bot.shot.following = true;
    // This start value differs from the expected point, so the check below sees whether the entry
    // renamed the aim point.
    bot.shot.trackingPoint = Vec3(9, 9, 9);
    // Row 3 of the matrix holds the position. It is moved off the origin so that the muzzle's
    // position can be told from a zero vector.
    cannon.muzzle.setRow(3, Vec3(1, 2, 3));
    const Step step = run(mouseEntry, *aim);
    EXPECT_TRUE(step.ok);
    EXPECT_FALSE(step.finished);
    // The look input is positive for a turn right, while the error for the same target is
    // negative.
    EXPECT_EQ(bot.value(io::c_PIMouseLookX), 1.0f);
    EXPECT_EQ(bot.value(io::c_PIMouseLookY), 0.0f);
    EXPECT_NEAR(aim->m_horizontalError, -c_halfPi, 1e-5f);
    EXPECT_NEAR(aim->m_verticalError, 0.0f, 1e-5f);
    EXPECT_EQ(bot.shot.trackingPoint, Vec3(1, 2, 3)) << "no solution: the muzzle stands for the aim point";
    EXPECT_EQ(bot.value(io::c_PIYaw), c_sentinel);

    BAPALookInDir look(Vec3(-3, 0, 0), 0.0f, new BAPConFalse, 0, 0, -1);
    const Step looked = run(lookEntry, look);
    EXPECT_TRUE(looked.ok);
    EXPECT_FALSE(looked.finished);
    // The step before left 1 in this input, so -1 shows that the look entry wrote it anew.
    EXPECT_EQ(bot.value(io::c_PIMouseLookX), -1.0f);
    EXPECT_NEAR(look.m_lookError, c_halfPi, 1e-5f);
    EXPECT_EQ(look.m_viewForward, Vec3(0, 0, 1));
    // Within the look's tolerance both inputs are let go.
    BAPALookInDir near(Vec3(0.01f, 0, 1), 0.0872665f, new BAPConFalse, 0, 0, -1);
    // The direction is atan(0.01), about 0.01 radians, off the view, well within the tolerance of
    // 0.0872665 (5 degrees). The horizontal input still held -1 from the last look, so the 0 below
    // has been written.
    run(lookEntry, near);
    EXPECT_EQ(bot.value(io::c_PIMouseLookX), 0.0f);
    EXPECT_EQ(bot.value(io::c_PIMouseLookY), 0.0f);
}

TEST_F(EntryTurretTest, AnEndConditionFinishesAndAMissingPartFailsWithAnErrorOfPi) {
    // This body is armed like the gun, so its row in the table fails for the missing control info
    // and not for a missing weapon.
    testsupport::GroundBody& bare = g.body("bareAI", Vec3(120.0f, 0.0f, 120.0f));
    arm(bare);
    struct Case {
        const char* name;
        uint32_t botHandle;
        bool armed;  // an empty armament has no current weapon (-1)
        bool endHolds, targetGone;
        bool ok;
    };
    // Each row departs from a working aim in one respect, so a failing row points to one check.
    // The first row is no failure: the step finishes with ok still true.
    const Case cases[] = {
        {"the end condition holds", g.handle(*gun), true, true, false, true},
        {"no record of the bot", c_noHandle, true, false, false, false},
        {"no current weapon", g.handle(*gun), false, false, false, false},
        {"no control-info plug-in", g.handle(bare), true, false, false, false},
        {"the target gone", g.handle(*gun), true, false, true, false},
    };
    for (const Case& c : cases) {
        // The casts give the list one element type, without which the loop could not deduce it.
        for (BAPEntry* entry : {static_cast<BAPEntry*>(&keyEntry), static_cast<BAPEntry*>(&mouseEntry)}) {
            bot.handle = c.botHandle;
            // The armament keeps its state from row to row, so the gun has to be armed again after
            // the row that emptied it.
            if (c.armed)
                arm(*gun);
            else
                aiObjectOf(gun)->getArmament()->setWeapons({});
            // A new condition is made for each statement. The cast gives both branches a common
            // pointer type.
            BAPCondition* end = c.endHolds ? static_cast<BAPCondition*>(new BAPConTrue) : new BAPConFalse;
            BAPAAimAtObject aim(&bot, c.targetGone ? c_noHandle : g.handle(bare), Vec3(), end, 0, 0, -1, true,
                                nullptr, nullptr);
            const Step step = run(*entry, aim);
            EXPECT_EQ(step.ok, c.ok) << c.name;
            // The aim entries finish in every row, whether the end condition held or a part was
            // missing.
            EXPECT_TRUE(step.finished) << c.name;
            EXPECT_EQ(aim.m_horizontalError, c_pi) << c.name;
            // No row may write an input, so the values filled in by the constructor are never
            // refreshed between rows.
            for (uint32_t input : {io::c_PIYaw, io::c_PIPitch, io::c_PIMouseLookX, io::c_PIMouseLookY})
                EXPECT_EQ(bot.value(input), c_sentinel) << c.name;
        }
    }
}

// Unlike the aim entries, the look entry does not finish when its target is gone: it reports ok as
// false and finished as false, which leaves the next move to the plan. The error is still set to
// pi, so an earlier angle cannot be taken for a current one.
TEST_F(EntryTurretTest, TheLookEntryEndsFailsOrWaitsWithAnErrorOfPi) {
    struct Case {
        const char* name;
        bool endHolds, targetGone, botGone;
        bool ok, finished;
    };
    const Case cases[] = {
        {"the end condition holds", true, false, false, true, true},
        {"no record of the bot", false, false, true, false, true},
        {"no direction: the plan decides", false, true, false, false, false},
    };
    for (const Case& c : cases) {
        bot.handle = c.botGone ? c_noHandle : g.handle(*gun);
        BAPCondition* end = c.endHolds ? static_cast<BAPCondition*>(new BAPConTrue) : new BAPConFalse;
        // In the first two rows the bot is told to look at its own gun body; those rows have to
        // end before that direction matters.
        BAPALookAtObject look(&bot, c.targetGone ? c_noHandle : g.handle(*gun), 0.0f, end, 0, 0, -1);
        const Step step = run(lookEntry, look);
        EXPECT_EQ(step.ok, c.ok) << c.name;
        EXPECT_EQ(step.finished, c.finished) << c.name;
        EXPECT_EQ(look.m_lookError, c_pi) << c.name;
        EXPECT_EQ(bot.value(io::c_PIMouseLookX), c_sentinel) << c.name;
    }
}

}  // namespace
}  // namespace entryturrettest
