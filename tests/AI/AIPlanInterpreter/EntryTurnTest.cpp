// The turn entries for a tank of radius 1 at (100.5, 100.5) facing +z (its right +x), steering on yaw and
// throttling on the throttle input, on flat ground: the heading error they share, the tank's turn and its let-go
// within the tolerance, the end condition that ends a turn untouched, the failures, and the medium entry's turn by
// hand.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIConsole.h"
#include "AI/AIPlanInterpreter/EntryTurn.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace entryturntest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

constexpr float c_pi = 3.1415927f;
constexpr float c_halfPi = 1.5707964f;
constexpr float c_sentinel = 7.0f;

class EntryTurnTest : public ::testing::Test {
protected:
    EntryTurnTest() {
        controls->m_driveTurnControl.id = io::c_PIYaw;
        controls->m_driveThrottleControl.id = io::c_PIThrottle;
        g.kind("tankAI", true).addPlugIn(controls);
        g.kind("crateAI", true);  // moves, but has no controls
        tank = &g.body("tankAI", Vec3(100.5f, 0.0f, 100.5f), 1.0f);
        bot.handle = g.handle(*tank);
        for (float& value : bot.input().m_values) value = c_sentinel;
    }
    struct Step {
        bool ok, finished;
    };
    Step run(BAPEntry& entry, BAPATurn& turn) {
        Step step{true, false};
        EXPECT_TRUE(entry.execute(&turn, &bot, &step.ok, &step.finished));
        return step;
    }
    Vec3 forward() const { return tank->transform.row(2); }

    testsupport::GroundMoveWorld g;
    std::shared_ptr<AITemplateControlInfo> controls = std::make_shared<AITemplateControlInfo>();
    testsupport::GroundBody* tank = nullptr;
    testsupport::PlanBot bot;
    EntryTankTurnTo tankEntry;
    EntryTurnToMedium mediumEntry;
};

TEST_F(EntryTurnTest, TheHeadingErrorIsSignedBySideAndPastAQuarterTurnBehind) {
    struct Case {
        const char* name;
        Vec3 wanted;
        float error;
        float tolerance;
    };
    const Case cases[] = {
        {"straight ahead", Vec3(0, 0, 5), 0.0f, 0.0f},
        {"straight behind", Vec3(0, 0, -1), c_pi, 0.0f},
        {"on the right axis", Vec3(1, 0, 0), -c_halfPi, 1e-6f},
        {"on the left axis", Vec3(-1, 0, 0), c_halfPi, 1e-6f},
        {"30 degrees left", Vec3(-0.5f, 0, 0.8660254f), 0.5235988f, 1e-5f},
        {"just behind the right axis", Vec3(1, 0, -0.01f), -c_pi + 0.01f, 1e-4f},
        {"just right of straight behind", Vec3(0.01f, 0, -1), -c_halfPi - 0.01f, 1e-4f},
        {"height does not count", Vec3(0, 40, 1), 0.0f, 0.0f},
        {"no ground direction", Vec3(0, 1, 0), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(turnHeadingError(c.wanted, tank->transform), c.error, c.tolerance) << c.name;
        // Both entries measure the same error: the medium one turns by it, the tank one steers by its sign.
        BAPATurnTowardsDirection turn(c.wanted, 0.0f, new BAPConFalse, 0, 0, -1);
        run(tankEntry, turn);
        const float yaw = bot.value(io::c_PIYaw);
        EXPECT_EQ(yaw, c.error > 0.0f ? -1.0f : c.error < 0.0f ? 1.0f : 0.0f) << c.name;
    }
}

TEST_F(EntryTurnTest, TheTankTurnsAtFullLockOutsideTheToleranceAndOnlyLetsGoOfTheSteeringWithin) {
    // Ahead within a tolerance of 0: the steering axes cleared, the look axes left alone.
    BAPATurnTowardsDirection ahead(Vec3(0, 0, 1), 0.0f, new BAPConFalse, 0, 0, -1);
    const Step still = run(tankEntry, ahead);
    EXPECT_TRUE(still.ok);
    EXPECT_FALSE(still.finished) << "only the end condition finishes a turn";
    EXPECT_EQ(bot.value(io::c_PIYaw), 0.0f);
    EXPECT_EQ(bot.value(io::c_PIThrottle), 0.0f);
    EXPECT_EQ(bot.value(io::c_PIMouseLookX), c_sentinel);
    EXPECT_EQ(bot.value(io::c_PIFire), c_sentinel);

    // 20 degrees right with a tolerance of 0.4: within, let go. With 0.1: a full-lock turn right at full throttle.
    const Vec3 twentyRight(std::sin(0.34906584f), 0, std::cos(0.34906584f));
    BAPATurnTowardsDirection loose(twentyRight, 0.4f, new BAPConFalse, 0, 0, -1);
    run(tankEntry, loose);
    EXPECT_EQ(bot.value(io::c_PIYaw), 0.0f);
    BAPATurnTowardsDirection tight(twentyRight, 0.1f, new BAPConFalse, 0, 0, -1);
    tank->setVelocity(Vec3(0.0f, 0.0f, 0.02f));
    const Step turning = run(tankEntry, tight);
    EXPECT_TRUE(turning.ok);
    EXPECT_FALSE(turning.finished);
    EXPECT_EQ(bot.value(io::c_PIYaw), 1.0f);
    EXPECT_EQ(bot.value(io::c_PIThrottle), 1.0f);
    EXPECT_EQ(tight.m_recordedForward, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(tight.m_recordedSpeed, 0.02f);
}

TEST_F(EntryTurnTest, AnEndConditionThatHoldsAtOnceTouchesNoInputAndNoTransform) {
    for (BAPEntry* entry : {static_cast<BAPEntry*>(&tankEntry), static_cast<BAPEntry*>(&mediumEntry)}) {
        BAPATurnTowardsDirection turn(Vec3(1, 0, 0), 0.0f, new BAPConTrue, 0, 0, -1);
        const Step step = run(*entry, turn);
        EXPECT_TRUE(step.ok);
        EXPECT_TRUE(step.finished);
        for (float value : bot.input().m_values) EXPECT_EQ(value, c_sentinel);
        EXPECT_EQ(forward(), Vec3(0, 0, 1));
        EXPECT_EQ(turn.m_recordedForward, Vec3());
        EXPECT_EQ(tank->transformsSet, 0);
    }
}

TEST_F(EntryTurnTest, AMissingRecordPlugInOrTargetFailsTheStep) {
    testsupport::GroundBody& crate = g.body("crateAI", Vec3(120.0f, 0.0f, 120.0f));
    struct Case {
        const char* name;
        uint32_t botHandle;
        bool targetGone;
    };
    const Case cases[] = {
        {"no record of the bot", c_noHandle, false},
        {"a record without controls", g.handle(crate), false},
        {"the target gone", g.handle(*tank), true},
    };
    for (const Case& c : cases) {
        for (BAPEntry* entry : {static_cast<BAPEntry*>(&tankEntry), static_cast<BAPEntry*>(&mediumEntry)}) {
            bot.handle = c.botHandle;
            const uint32_t target = c.targetGone ? c_noHandle : g.handle(crate);
            BAPATurnTowardsObject turn(&bot, target, 0.0f, new BAPConFalse, 0, 0, -1);
            const Step step = run(*entry, turn);
            EXPECT_FALSE(step.ok) << c.name;
            EXPECT_TRUE(step.finished) << c.name;
            EXPECT_EQ(bot.value(io::c_PIYaw), c_sentinel) << c.name;
            EXPECT_EQ(forward(), Vec3(0, 0, 1)) << c.name;
        }
    }
}

TEST_F(EntryTurnTest, TheMediumEntryRestsTheVehicleAndTurnsItByHandAtMostPiOver800AStep) {
    // An error of 0.002 left, within a step: the forward axis is the target's direction exactly.
    const Vec3 near(-std::sin(0.002f), 0.0f, std::cos(0.002f));
    BAPATurnTowardsDirection small(near, 0.001f, new BAPConFalse, 0, 0, -1);
    const Step step = run(mediumEntry, small);
    EXPECT_TRUE(step.ok);
    EXPECT_FALSE(step.finished);
    EXPECT_EQ(forward(), near);
    EXPECT_EQ(tank->transform.row(1), Vec3(0, 1, 0));
    EXPECT_TRUE(g.info(*tank)->getObject()->getPhysical()->isPhysicsEnabled() == false);
    EXPECT_EQ(small.m_recordedForward, Vec3(0, 0, 1)) << "the axis it measured from";
    EXPECT_EQ(tank->transform.row(3), Vec3(100.5f, 0.0f, 100.5f));

    // Straight right, far off: one step of pi/800 to the right, the axes square and level; no input written.
    BAPATurnTowardsDirection right(Vec3(1, 0, 0), 0.001f, new BAPConFalse, 0, 0, -1);
    tank->face(0.0f);
    for (int i = 0; i < 2; ++i) run(mediumEntry, right);
    EXPECT_NEAR(forward().x, std::sin(2 * 0.003926991f), 1e-6f);
    EXPECT_NEAR(forward().z, std::cos(2 * 0.003926991f), 1e-6f);
    EXPECT_NEAR(tank->transform.row(0).x, std::cos(2 * 0.003926991f), 1e-6f);
    EXPECT_NEAR(tank->transform.row(0).z, -std::sin(2 * 0.003926991f), 1e-6f);
    EXPECT_EQ(bot.value(io::c_PIYaw), c_sentinel);

    // Within the tolerance nothing is placed.
    const int placed = tank->transformsSet;
    BAPATurnTowardsDirection within(forward(), 0.001f, new BAPConFalse, 0, 0, -1);
    run(mediumEntry, within);
    EXPECT_EQ(tank->transformsSet, placed);
}

// The soldiers', gunners' and turn entries the AI scripts name, each for its kind; the medium turn has no name.
TEST(EntryTurnRegistrationTest, TheLookTurnTurretAndInfantryEntriesAreRegisteredByNameForTheirKinds) {
    vdtest::RestoreGlobal<AIConsole*> keepConsole{aiConsole};
    AIConsole console;
    struct Case {
        const char* name;
        BAPStatementType type;
    };
    for (const Case& c : {Case{"TankTurnTo", BAPSTTurn}, Case{"KeyTurretAimAt", BAPSTAimAt},
                          Case{"MouseTurretAimAt", BAPSTAimAt}, Case{"MouseTurretLookAt", BAPSTLookAt},
                          Case{"InfanteryMoveTo", BAPSTMoveTo}, Case{"InfanteryMoveToObject", BAPSTMoveToObject},
                          Case{"InfanteryMoveToDirection", BAPSTMoveToDirection},
                          Case{"InfanteryResetControls", BAPSTResetControls}}) {
        const BAPEntry* entry = console.findEntry(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->getType(), c.type) << c.name;
    }
    EXPECT_EQ(console.findEntry("TurnToMedium"), nullptr);
}

}  // namespace
}  // namespace entryturntest
