// The plane entries for an aircraft flying level along +z at 100 over ground at 10 (see AircraftWorld.h): the
// end condition that still flies the step, the throttle towards an object, the roll's wrap, the reset of one
// input, the line flight's phases and error bands, aiming guns and bombs by flying, the failures, and their
// registration by name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIConsole.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlanInterpreter/EntryPlane.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/AircraftWorld.h"
#include "support/LogCapture.h"
#include "support/NeutralWeapon.h"
#include "support/RecordingAIDebugRenderer.h"
#include "support/RestoreGlobal.h"

namespace entryplanetest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

constexpr float c_sentinel = 7.0f;

class EntryPlaneTest : public ::testing::Test {
protected:
    EntryPlaneTest() {
        a.plane->setVelocity(Vec3(0, 0, 40));
        clearInputs();
    }
    void clearInputs() {
        for (float& value : a.bot.input().m_values) value = c_sentinel;
    }
    float value(uint32_t id) const { return a.bot.value(id); }
    struct Step {
        bool returned, ok, finished;
    };
    Step run(BAPEntry& entry, BAPStatement& statement) {
        Step step{false, true, false};
        step.returned = entry.execute(&statement, &a.bot, &step.ok, &step.finished);
        return step;
    }

    testsupport::AircraftWorld a;
};

TEST_F(EntryPlaneTest, AnEndConditionThatHoldsStillFliesTheStep) {
    EntryPlaneMoveTo entry;
    BAPAMoveTo3d done(&a.bot, Vec3(100, 100, 500), 60.0f, 40.0f, new BAPConTrue, 0, 0, 30.0f, -1);
    const Step step = run(entry, done);
    EXPECT_TRUE(step.returned);
    EXPECT_TRUE(step.ok);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(value(io::c_PIThrottle), 1.0f) << "flown, at the move's throttle floor";

    // The attitude and height are recorded.
    a.plane->setTransform(Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0)));
    a.plane->setPosition(Vec3(100, 120, 100));
    BAPAMoveTo3d going(&a.bot, Vec3(100, 100, 500), 60.0f, 40.0f, new BAPConFalse, 0, 0, 30.0f, -1);
    const Step next = run(entry, going);
    EXPECT_TRUE(next.ok);
    EXPECT_FALSE(next.finished);
    EXPECT_EQ(going.m_recorded.forward, Vec3(1, 0, 0));
    EXPECT_EQ(going.m_recorded.right, Vec3(0, 0, -1));
    EXPECT_EQ(going.m_recorded.height, 120.0f);
}

TEST_F(EntryPlaneTest, TheStepFailsWithoutARecordOrWithoutAMobilePlugIn) {
    // A flight whose end condition holds takes the flight's failure as its result.
    a.g.kind("towerAI", false).addPlugIn(std::make_shared<AITemplateControlInfo3d>());
    testsupport::PlanBot tower;
    tower.handle = a.g.handle(a.g.body("towerAI", Vec3(50, 100, 50), 1.0f));
    EntryPlaneMoveTo entry;
    BAPAMoveTo3d done(&tower, Vec3(100, 100, 500), 60.0f, 40.0f, new BAPConTrue, 0, 0, 30.0f, -1);
    bool ok = true, finished = false;
    entry.execute(&done, &tower, &ok, &finished);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(finished);

    testsupport::PlanBot stranger;
    BAPAMoveTo3dObject chase(a.bot.handle, 50.0f, 0.0f, 20.0f, 100.0f, new BAPConFalse, 0, 0, -1);
    BAPARoll3d roll(&a.bot, 1, 4.712389f, 60.0f, new BAPConFalse, 0, 0, 100.0f, -1);
    EntryPlaneMoveToObject toObject;
    EntryPlaneRoll rolling;
    EntryPlaneMoveToDirection alongLine;
    BAPAMoveTo3dDirection line(300.0f, 60.0f, 40.0f, new BAPConFalse, 0, 0, 150.0f, -1);
    struct Case {
        const char* name;
        BAPEntry* entry;
        BAPStatement* statement;
        testsupport::PlanBot* bot;
    };
    for (const Case& c : {Case{"object, no record", &toObject, &chase, &stranger},
                          Case{"object, no mobile", &toObject, &chase, &tower},
                          Case{"roll, no record", &rolling, &roll, &stranger},
                          Case{"roll, no mobile", &rolling, &roll, &tower},
                          Case{"line, no record", &alongLine, &line, &stranger},
                          Case{"move given another class's statement", &entry, &roll, &a.bot}}) {
        ok = true;
        finished = false;
        EXPECT_TRUE(c.entry->execute(c.statement, c.bot, &ok, &finished)) << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(finished) << c.name;
    }
    // A target that is gone.
    BAPAMoveTo3dObject lost(0x12345u, 50.0f, 0.0f, 20.0f, 100.0f, new BAPConFalse, 0, 0, -1);
    const Step step = run(toObject, lost);
    EXPECT_FALSE(step.ok);
    EXPECT_TRUE(step.finished);
}

// Level flight with no shortfall: the throttle written is the entry's floor.
TEST_F(EntryPlaneTest, TowardsAnObjectTheThrottleMatchesAFlyingTargetOnlyWithinTwiceTheFollowDistance) {
    EntryPlaneMoveToObject entry;
    struct Case {
        const char* name;
        bool flies;
        Vec3 at;
        float throttle;
        bool speedRecorded;
    };
    const Case cases[] = {
        {"a target on the ground: full throttle", false, {100, 10, 130}, 1.0f, false},
        {"a flying target past twice the follow distance", true, {100, 100, 250}, 1.0f, true},
        // Within the follow distance, at the target's own speed of 0 and the aircraft at 40: less throttle.
        {"a flying target within the follow distance", true, {100, 100, 130}, -1.0f, true},
    };
    int kind = 0;
    for (const Case& c : cases) {
        testsupport::GroundBody& target = a.other("target" + std::to_string(kind++) + "AI", c.at, c.flies);
        BAPAMoveTo3dObject chase(a.g.handle(target), 50.0f, 0.0f, 20.0f, 30.0f, new BAPConFalse, 0, 0, -1);
        chase.m_previousSpeed = 35.0f;
        clearInputs();
        a.bot.input().m_values[io::c_PIThrottle] = 0.5f;
        const Step step = run(entry, chase);
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_FALSE(step.finished) << c.name;
        if (c.throttle < 0.0f) {
            EXPECT_LT(value(io::c_PIThrottle), 0.5f) << c.name;
        } else {
            EXPECT_EQ(value(io::c_PIThrottle), c.throttle) << c.name;
        }
        EXPECT_EQ(chase.m_previousSpeed, c.speedRecorded ? 40.0f : 35.0f) << c.name;
    }
}

// Rolled a hair left of level, after a step a hair right of it: measured against the up reference the roll
// passed a whole turn in the roll's direction.
TEST_F(EntryPlaneTest, ARollThatWrapsTakesAFullTurnOffTheAngleLeft) {
    EntryPlaneRoll entry;
    struct Case {
        int32_t direction;
        float angleAfter;
    };
    for (const Case& c : {Case{1, 4.712389f - 6.2831855f}, Case{0, 4.712389f}}) {
        a.plane->setTransform(Mat4::fromRows(Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)));
        a.plane->setPosition(Vec3(100, 100, 100));
        BAPARoll3d roll(&a.bot, c.direction, 4.712389f, 60.0f, new BAPConFalse, 0, 0, 20.0f, -1);
        const float e = 0.01f;
        roll.m_recorded.right = Vec3(std::cos(e), -std::sin(e), 0);
        roll.m_recorded.up = Vec3(std::sin(e), std::cos(e), 0);
        const Vec3 right(std::cos(e), std::sin(e), 0), up(-std::sin(e), std::cos(e), 0);
        a.plane->setTransform(Mat4::fromRows(right, up, Vec3(0, 0, 1)));
        a.plane->setPosition(Vec3(100, 100, 100));
        const Step step = run(entry, roll);
        EXPECT_TRUE(step.ok);
        EXPECT_FLOAT_EQ(roll.m_rollAngle, c.angleAfter) << c.direction;
        EXPECT_EQ(roll.m_recorded.right, right);
        EXPECT_EQ(value(io::c_PIThrottle), 1.0f);
    }
}

TEST_F(EntryPlaneTest, TheResetOfOneUnsetInputReportsItAndFinishesOk) {
    EntryPlaneResetControls entry;
    BAPAResetControls single(55u, -1);
    vdtest::LogCapture log;
    const Step step = run(entry, single);
    EXPECT_TRUE(step.ok);
    EXPECT_TRUE(step.finished);
    EXPECT_TRUE(log.contains("1 setInput out of range: 55"));
    for (float v : a.bot.input().m_values) EXPECT_EQ(v, c_sentinel);

    // The groups, flying: the axes are kept, the buttons released.
    BAPAResetControls groups(true, false, true, -1);
    run(entry, groups);
    EXPECT_EQ(value(io::c_PIThrottle), c_sentinel);
    EXPECT_EQ(value(io::c_PIFire), 0.0f);
}

// Level along +z at (100, 100, 100): its side circle is centred at (180, 100). The regulator, at frames of 0.1,
// moves the pitch by 0.1 x 45.8 of an error between 3 and 6 degrees; one of 25 degrees or more saturates it.
TEST_F(EntryPlaneTest, TheLineFlightsPhasesAndErrorBands) {
    EntryPlaneMoveToDirection entry;
    // Nose up by the angle, wings level.
    const auto pitchedUp = [](float angle) {
        return Mat4::fromRows(Vec3(1, 0, 0), Vec3(0, std::cos(angle), -std::sin(angle)),
                              Vec3(0, std::sin(angle), std::cos(angle)));
    };
    constexpr float noCheck = 99.0f, fiveDegrees = 0.08726646f;
    struct Case {
        const char* name;
        Vec3 start, direction;
        float altitude;
        float noseUp;
        int32_t phase;
        bool yawKept;
        float pitch;
    };
    const Case cases[] = {
        // The line's circle about the same centre: the circles meet.
        {"flying along the line", {100, 100, 100}, {0, 0, 1}, 80.0f, 0.0f, 2, true, noCheck},
        // Far off the tangent: a turn by banking, no rudder, a full pull.
        {"a line ahead across the heading", {100, 100, 600}, {1, 0, 0}, 80.0f, 0.0f, 0, true, -1.0f},
        // 200 wanted, 90 below: no turning, the nose towards 25 degrees: up from level as far as it goes, from 20
        // and from 30 degrees by the 5 degrees between, at 25 left as it is.
        {"too low ahead, level", {100, 100, 600}, {1, 0, 0}, 200.0f, 0.0f, 0, true, -1.0f},
        {"too low ahead, nose at 20 degrees", {100, 100, 600}, {1, 0, 0}, 200.0f, 0.34906584f, 0, true,
         0.3f - 0.1f * 45.83662f * fiveDegrees / 1.0001f},
        {"too low ahead, nose at 30 degrees", {100, 100, 600}, {1, 0, 0}, 200.0f, 0.52359878f, 0, true,
         0.3f + 0.1f * 45.83662f * fiveDegrees / 1.0001f},
        {"too low ahead, nose at 25 degrees", {100, 100, 600}, {1, 0, 0}, 200.0f, 0.43633232f, 0, true, 0.3f},
    };
    for (const Case& c : cases) {
        a.plane->setTransform(pitchedUp(c.noseUp));
        a.plane->setPosition(Vec3(100, 100, 100));
        BAPAMoveTo3dDirection line(c.start, 60.0f, 40.0f, c.direction, new BAPConFalse, 0, 0, c.altitude, -1);
        // The previous step's axes are the aircraft's own, so the rates are 0.
        line.m_recorded.record(a.info().getTransform());
        clearInputs();
        for (uint32_t id : {0u, 1u, 2u}) a.bot.input().m_values[id] = 0.3f;
        const Step step = run(entry, line);
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_FALSE(step.finished) << c.name;
        EXPECT_EQ(line.m_phase, c.phase) << c.name;
        EXPECT_EQ(line.m_lastClearance, 90.0f) << c.name;
        EXPECT_EQ(value(3), 1.0f) << c.name << ": full throttle always";
        if (c.yawKept) {
            EXPECT_EQ(value(0), 0.3f) << c.name;
        }
        if (c.pitch != noCheck) {
            EXPECT_NEAR(value(1), c.pitch, 1e-4f) << c.name << ": the pitch";
        }
    }
}

// On the tangent leg towards a line along +z beside the aircraft's own circle: the tangent point lies 80 to the
// right, 1,920 or 530 ahead, an error of 2.4 or 8.6 degrees. Below 5 degrees the error is squared, too small then
// for the yaw regulator to move; between 5 and 12.5 it is taken as it is.
TEST_F(EntryPlaneTest, WithinFiveDegreesTheHeadingErrorIsSquared) {
    EntryPlaneMoveToDirection entry;
    struct Case {
        float ahead;
        bool yawKept;
    };
    for (const Case& c : {Case{2000.0f, true}, Case{610.0f, false}}) {
        BAPAMoveTo3dDirection line(Vec3(100, 100, 100 + c.ahead), 60.0f, 40.0f, Vec3(0, 0, 1), new BAPConFalse, 0, 0,
                                   80.0f, -1);
        line.m_phase = 1;
        line.m_recorded.record(a.info().getTransform());
        clearInputs();
        a.bot.input().m_values[0] = 0.3f;
        const Step step = run(entry, line);
        EXPECT_TRUE(step.ok) << c.ahead;
        EXPECT_EQ(line.m_phase, 1) << c.ahead;
        if (c.yawKept) {
            EXPECT_EQ(value(0), 0.3f) << c.ahead;
        } else {
            EXPECT_NE(value(0), 0.3f) << c.ahead;
        }
    }
}

// A weapon fixed to the airframe: its muzzle is the aircraft's own frame, its gravity as the test sets it.
class FixedWeapon final : public testsupport::NeutralWeapon {
public:
    float getGravityModifier() const override { return gravityModifier; }
    float gravityModifier = 1.0f;
};

class EntryPlaneAimAtTest : public EntryPlaneTest {
protected:
    EntryPlaneAimAtTest() {
        AIObjectArmament* armament = aiObjectOf(a.plane)->getArmament();
        armament->setWeapons({&weapon});
        armament->setActiveWeapon(0, 1);
        weapon.muzzle = a.info().getTransform();
        weapon.ready = true;
    }
    uint32_t target(const std::string& name, const Vec3& at, bool flies) {
        return a.g.handle(a.other(name, at, flies));
    }
    // The direction flown: the entry's line from the muzzle, a tenth of it.
    Vec3 flown() const {
        if (lines.lines.empty()) return Vec3(99, 99, 99);
        const auto& line = lines.lines.back();
        EXPECT_EQ(line.from, weapon.muzzle.row(3));
        return kesk::orn2::scale(kesk::orn2::sub(line.to, line.from), 0.1f);
    }

    EntryPlaneAimAt entry;
    FixedWeapon weapon;
    testsupport::RecordingAIDebugRenderer lines;
};

void expectNear(const Vec3& got, const Vec3& want, const char* name) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << name;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << name;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << name;
}

// A target 300 to the right, the aircraft at 40 along +z, a shot of 100 without drop. Against what flies the
// shot starts at the aircraft's velocity, so it meets the target after 300 / sqrt(100^2 - 40^2) s, led back
// against the flight; against the ground it leaves at 140 and meets it after 300 / 140 s, aimed straight at it.
TEST_F(EntryPlaneAimAtTest, AFlyingTargetIsLedWithTheOwnVelocityAndAGroundOneTakesTheOwnSpeedOnTheShot) {
    weapon.weaponTemplate.m_exitVelocity = 100.0f;
    weapon.gravityModifier = 0.0f;
    const Vec3 at(400, 100, 100);
    BAPAAimAtObject3d air(&a.bot, target("jetAI", at, true), Vec3(), new BAPConFalse, 0, 0, -1, 50.0f, 0.0f);
    BAPAAimAtPoint3d point(at, Vec3(), new BAPConFalse, 0, 0, -1, 50.0f, 0.0f);
    BAPAAimAtObject3d ground(&a.bot, target("towerAI", at, false), Vec3(), new BAPConFalse, 0, 0, -1, 50.0f, 0.0f);
    const float led = 300.0f / std::sqrt(8400.0f);
    struct Case {
        const char* name;
        BAPAAimAt3d* aim;
        float hitTime;
        float throttle;
    };
    for (const Case& c : {Case{"a flying target", &air, led, 1.0f}, Case{"a point", &point, led, 1.0f},
                          Case{"a target on the ground", &ground, 300.0f / 140.0f, 0.5f}}) {
        clearInputs();
        const Step step = run(entry, *c.aim);
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_FALSE(step.finished) << c.name;
        ASSERT_TRUE(c.aim->isAimValid()) << c.name;
        float hit = 0.0f;
        c.aim->getHitTime(hit);
        EXPECT_NEAR(hit, c.hitTime, 0.02f) << c.name;
        Vec3 solution;
        c.aim->getAimDirection(solution);
        expectNear(flown(), solution, c.name);
        // Led back by the 40 the target seems to move against the flight, of the shot's 100.
        EXPECT_NEAR(solution.z, c.hitTime == led ? -0.4f : 0.0f, 0.01f) << c.name;
        EXPECT_EQ(value(io::c_PIThrottle), c.throttle) << c.name << ": the throttle floor, level with no shortfall";
        // Level with the muzzle: no vertical error, to the solver's precision.
        EXPECT_NEAR(c.aim->m_verticalError, 0.0f, 0.005f) << c.name;
    }
}

// Targets on the ground at 10, 90 below the muzzle. The gun dives along its solution; bombs (leaving at the
// aircraft's 40) fly level along theirs; a target the bombs cannot reach is flown at on the ground plane, and one
// straight below, which no solve meets, leaves the aircraft on its own heading. The throttle floor is 0.5 against
// the ground whatever came of the solve.
TEST_F(EntryPlaneAimAtTest, AgainstTheGroundBombsFlyLevelAndAnUnsolvedRunFallsBackToTheTargetThenTheHeading) {
    const Vec3 solved(0, 0, 0), heading(0, 0, 1);
    struct Case {
        const char* name;
        Vec3 at;
        bool bombs;
        bool valid;
        Vec3 direction;  // zero: the solution as it is
    };
    const Case cases[] = {
        {"a gun's dive", {100, 10, 250}, false, true, solved},
        {"a bombing run", {100, 10, 250}, true, true, heading},
        {"bombs, straight below", {100, 10, 100}, true, false, heading},
        // Solved at the steepest pitch the solver takes, whose ground track is still long enough to fly.
        {"bombs, 0.5 aside of below", {100.5f, 10, 100}, true, true, {1, 0, 0}},
        {"bombs, out of reach to the right", {2100, 10, 100}, true, false, {1, 0, 0}},
        {"a gun, straight below", {100, 10, 100}, false, false, heading},
    };
    int n = 0;
    for (const Case& c : cases) {
        weapon.weaponTemplate.m_indirect = c.bombs;
        weapon.weaponTemplate.m_exitVelocity = c.bombs ? 0.0f : 300.0f;
        BAPAAimAtObject3d aim(&a.bot, target("groundAI" + std::to_string(n++), c.at, false), Vec3(),
                              new BAPConFalse, 0, 0, -1, 50.0f, 0.0f);
        clearInputs();
        const Step step = run(entry, aim);
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_FALSE(step.finished) << c.name;
        EXPECT_EQ(aim.isAimValid(), c.valid) << c.name;
        EXPECT_EQ(value(io::c_PIThrottle), 0.5f) << c.name;
        Vec3 solution;
        aim.getAimDirection(solution);
        if (c.direction == solved) {
            EXPECT_LT(solution.y, -0.2f) << c.name << ": a dive";
            expectNear(flown(), solution, c.name);
        } else {
            expectNear(flown(), c.direction, c.name);
        }
        if (c.valid) {
            // The errors are the solution's angles below and to the right of the muzzle's axis.
            EXPECT_NEAR(aim.m_verticalError, std::asin(-solution.y), 1e-4f) << c.name;
            EXPECT_NEAR(aim.m_horizontalError, -std::asin(solution.x), 1e-4f) << c.name;
        } else {
            EXPECT_EQ(aim.m_verticalError, 3.1415927f) << c.name;
            EXPECT_EQ(aim.m_horizontalError, 3.1415927f) << c.name;
        }
    }
}

// A point 300 behind and 30 to one side: the horizontal error carries on past the half turn (near +-pi), where
// measured against the right row alone it would mirror to a small one.
TEST_F(EntryPlaneAimAtTest, ASolutionBehindTheMuzzleFoldsTheHorizontalErrorPastAHalfTurn) {
    weapon.weaponTemplate.m_exitVelocity = 300.0f;
    weapon.gravityModifier = 0.0f;
    struct Case {
        float side;
        float sign;
    };
    for (const Case& c : {Case{30.0f, -1.0f}, Case{-30.0f, 1.0f}}) {
        BAPAAimAtPoint3d behind(Vec3(100 + c.side, 100, -200), Vec3(), new BAPConFalse, 0, 0, -1, 50.0f, 0.0f);
        const Step step = run(entry, behind);
        EXPECT_TRUE(step.ok) << c.side;
        ASSERT_TRUE(behind.isAimValid()) << c.side;
        Vec3 solution;
        behind.getAimDirection(solution);
        ASSERT_LT(solution.z, 0.0f) << c.side;
        // Off the backward axis by the angle whose tangent is x / -z.
        const float off = std::atan2(std::fabs(solution.x), -solution.z);
        EXPECT_NEAR(behind.m_horizontalError, c.sign * (3.1415927f - off), 1e-4f) << c.side;
        EXPECT_GT(std::fabs(behind.m_horizontalError), 3.0f) << c.side;
    }
}

TEST_F(EntryPlaneAimAtTest, TheStepFailsWithoutRecordWeaponOrTargetAndAnEndConditionStillFlies) {
    weapon.weaponTemplate.m_exitVelocity = 300.0f;
    const uint32_t jet = target("jetAI", Vec3(100, 100, 400), true);
    testsupport::PlanBot stranger;
    // An armed aircraft without a current weapon.
    testsupport::PlanBot unarmed;
    unarmed.handle = a.g.handle(a.g.body("planeAI", Vec3(50, 100, 50), 1.0f));
    struct Case {
        const char* name;
        testsupport::PlanBot* bot;
        uint32_t target;
        float horizontalError;
    };
    for (const Case& c : {Case{"no record", &stranger, jet, 3.1415927f},
                          Case{"no weapon", &unarmed, jet, 3.1415927f},
                          Case{"a target that is gone", &a.bot, 0x12345u, 0.25f}}) {
        BAPAAimAtObject3d aim(c.bot, c.target, Vec3(), new BAPConFalse, 0, 0, -1, 50.0f, 0.0f);
        aim.m_horizontalError = aim.m_verticalError = aim.m_lastHeight = 0.25f;
        for (float& v : c.bot->input().m_values) v = c_sentinel;
        Step step{false, true, false};
        step.returned = entry.execute(&aim, c.bot, &step.ok, &step.finished);
        EXPECT_TRUE(step.returned) << c.name;
        EXPECT_FALSE(step.ok) << c.name;
        EXPECT_TRUE(step.finished) << c.name;
        EXPECT_EQ(aim.m_horizontalError, c.horizontalError) << c.name;
        EXPECT_EQ(aim.m_verticalError, 0.25f) << c.name;
        EXPECT_EQ(aim.m_lastHeight, 0.25f) << c.name << ": no attitude written";
        for (float v : c.bot->input().m_values) EXPECT_EQ(v, c_sentinel) << c.name;
    }

    // Holding at once, the step still flies, solves and records the attitude.
    a.plane->setPosition(Vec3(100, 120, 100));
    weapon.muzzle = a.info().getTransform();
    BAPAAimAtObject3d done(&a.bot, jet, Vec3(), new BAPConTrue, 0, 0, -1, 50.0f, 0.0f);
    const Step step = run(entry, done);
    EXPECT_TRUE(step.ok);
    EXPECT_TRUE(step.finished);
    EXPECT_TRUE(done.isAimValid());
    EXPECT_EQ(value(io::c_PIThrottle), 1.0f);
    EXPECT_EQ(done.m_lastHeight, 120.0f);
    EXPECT_EQ(done.m_lastForward, Vec3(0, 0, 1));
    EXPECT_EQ(done.m_lastRight, Vec3(1, 0, 0));
    EXPECT_EQ(done.m_lastUp, Vec3(0, 1, 0));
}

TEST(EntryPlaneRegistrationTest, TheAIConsoleRegistersThePlaneEntriesByName) {
    vdtest::RestoreGlobal<AIConsole*> keepConsole{aiConsole};
    AIConsole console;
    const std::pair<const char*, BAPStatementType> names[] = {
        {"PlaneMoveTo", BAPSTMoveTo},
        {"PlaneMoveToObject", BAPSTMoveToObject},
        {"PlaneMoveToDirection", BAPSTMoveToDirection},
        {"PlaneRoll", BAPSTRoll3d},
        {"PlaneResetControls", BAPSTResetControls},
        {"PlaneAimAt", BAPSTAimAt},
    };
    for (const auto& [name, type] : names) {
        BAPEntry* entry = console.findEntry(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->getType(), type) << name;
    }
}

}  // namespace
}  // namespace entryplanetest
