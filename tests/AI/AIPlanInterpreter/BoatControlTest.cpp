// The boat's drive law and entries for a boat of radius 1 at (100.5, 100.5) facing +z (its right +x), top speed 20,
// on a walker map of levels 0 to 2 that is open water until the test blocks a cell beside it: the turning mode's
// brake and full-rudder turn, the drive mode's speed cap and log rudder, the brake on arrival and the reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/BoatControl.h"
#include "AI/AIPlanInterpreter/EntryBoat.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"

namespace boatcontroltest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

// Lies outside the range of -1 to 1 that the controls are expected to take, so an input still
// holding it was not written.
constexpr float c_sentinel = 7.0f;
constexpr float c_pi = 3.14159265f;
constexpr uint32_t c_rudder = io::c_PIYaw;
constexpr uint32_t c_throttle = io::c_PIThrottle;
using PointLeg = testsupport::MoveLeg<BAPAMoveTo>;
using ObjectLeg = testsupport::MoveLeg<BAPAMoveToObject>;

class BoatControlTest : public ::testing::Test {
protected:
    // Gives the boat both plug-ins the point move needs, then fills the whole input table with the
    // sentinel. The turn radius of 10 puts the centre of the right turning circle at x = 110.5,
    // which the direction test relies on.
    BoatControlTest() {
        AITemplate& kind = g.kind("boatAI", false);
        auto mobile = std::make_shared<AITemplateMobile>();
        mobile->m_vehicleNumber = testsupport::GroundMoveWorld::c_walker;
        mobile->m_maxSpeed = 20.0f;
        mobile->m_turnRadius = 10.0f;
        kind.addPlugIn(mobile);
        kind.addPlugIn(std::make_shared<AITemplateControlInfo>());
        boat = &g.body("boatAI", Vec3(100.5f, 0.0f, 100.5f), 1.0f);
        bot.handle = g.handle(*boat);
        g.kind("buoyAI", false);
        buoy = &g.body("buoyAI", Vec3(130.5f, 0.0f, 130.5f), 1.0f);
        // The end condition stays false, so a move in these tests finishes by arrival or failure
        // and not by its condition.
        leg.ends(new BAPConFalse, 20.0f);
        for (float& value : bot.input().m_values) value = c_sentinel;
    }
    Information* record() { return g.info(*boat); }
    // Runs the drive law on the fixture's own leg, which carries the steering mode and the
    // remembered speed from one call to the next. Cases within one test therefore share that state
    // unless they set it again.
    bool drive(const Vec2& direction, float driveDirection, float error, float motion) {
        return driveBoat(record(), &direction, driveDirection, error, &leg, 1.0e9f, &bot.input(), motion);
    }
    float rudder() const { return bot.value(c_rudder); }
    float throttle() const { return bot.value(c_throttle); }

    testsupport::GroundMoveWorld g;
    testsupport::GroundBody* boat = nullptr;
    testsupport::GroundBody* buoy = nullptr;
    testsupport::PlanBot bot;
    PointLeg leg;
};

// A drive direction of 0 selects the turning mode. Pointing at the target, the boat brakes by
// log10(1 + 9 v), held at full: at 0.5 that is log10(5.5) = 0.74036 in reverse, and at 2 it is -1.
// Pointing elsewhere, it uses full throttle and full rudder, whose sign follows the side of the
// target and the way the boat moves.
TEST_F(BoatControlTest, TurningBrakesWhenPointingAtTheTargetAndOtherwiseTurnsAtFullRudderAtItsSpeed) {
    const Vec2 ahead(0.0f, 1.0f);
    const Vec2 behindRight(0.6f, -0.8f);
    struct Case {
        const char* name;
        Vec2 direction;
        float forwardSpeed, previousThrottle;
        float throttle, rudder;
    };
    // A throttle already at 1 or -1 is kept up to a speed of 3, so the boat does not flip between
    // ahead and astern. Any other value is replaced by full throttle in the direction of motion.
    const Case cases[] = {
        {"pointing at it at 2: full reverse", ahead, 2.0f, 0.0f, -1.0f, 0.0f},
        {"at 0.5: reverse on the log curve", ahead, 0.5f, 0.0f, -0.74036f, 0.0f},
        {"at 0.02: at rest", ahead, 0.02f, 0.3f, 0.0f, 0.0f},
        {"behind right at 2 keeps a full throttle", behindRight, 2.0f, 1.0f, 1.0f, 1.0f},
        {"and a full reverse", behindRight, 2.0f, -1.0f, -1.0f, 1.0f},
        {"any other throttle drives on the way it moves", behindRight, 2.0f, 0.3f, 1.0f, 1.0f},
        {"astern the rudder turns over", behindRight, -2.0f, 0.3f, -1.0f, -1.0f},
        {"above 3 it slows first", behindRight, 5.0f, 1.0f, -1.0f, 1.0f},
        // A boat at rest turns only once it moves: it starts ahead with its rudder over, or it would stay put.
        {"at rest it starts ahead", behindRight, 0.0f, 0.0f, 1.0f, 1.0f},
        {"at rest to the left too", Vec2(-0.6f, -0.8f), 0.0f, 0.3f, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        boat->setVelocity(Vec3(0.0f, 0.0f, c.forwardSpeed));
        // The law reads the previous throttle from the same input it writes, so each row must put
        // it back before the call.
        bot.input().m_values[c_throttle] = c.previousThrottle;
        // No drive direction turns whatever the error.
        EXPECT_TRUE(drive(c.direction, 0.0f, 0.1f, 1.0f)) << c.name;
        EXPECT_NEAR(throttle(), c.throttle, 1e-5f) << c.name;
        EXPECT_EQ(rudder(), c.rudder) << c.name;
    }
    // A drive direction past 30 degrees outside a manoeuvre turns too; inside one it drives.
    boat->setVelocity(Vec3(0.0f, 0.0f, 2.0f));
    // 0.6 radians is about 34 degrees, past the limit of 30, so the boat turns. As it already
    // points at the target, turning means braking: full reverse at a speed of 2.
    drive(ahead, 1.0f, 0.6f, 1.0f);
    EXPECT_EQ(throttle(), -1.0f);
    // Mode 9 counts as a manoeuvre, which lifts the 30-degree limit. The same call now drives
    // ahead.
    leg.setSteeringMode(9);
    drive(ahead, 1.0f, 0.6f, 1.0f);
    EXPECT_GT(throttle(), 0.0f);
}

// The throttle is the speed cap minus the remembered speed, held within -1 and 1: 20 - 19.5 gives
// 0.5, and 20 - 10 gives 1. The largest error used, 0.4 radians or about 23 degrees, stays below
// the limit at which the boat would turn instead.
TEST_F(BoatControlTest, DrivingCapsTheSpeedByTheErrorAndTheOpenWaterAndSteersOnALogCurve) {
    struct Case {
        const char* name;
        bool narrow;
        float error, driveDirection, motion, previousSpeed;
        float throttle;
    };
    const Case cases[] = {
        {"open water at 0.4: the cap is the top speed, 20 from 19.5", false, 0.4f, 1, 1, 19.5f, 0.5f},
        {"from 10 full throttle", false, 0.4f, 1, 1, 10.0f, 1.0f},
        {"reverse drives to minus the cap", false, 0.0f, -1, -1, -19.5f, -0.5f},
        // The blocked cell stays for the cases after.
        {"narrow water at 0.02 runs at 0.4 of it: 8 from 7.5", true, 0.02f, 1, 1, 7.5f, 0.5f},
        {"narrow water at 0.1 at 0.5: 10 from 9.5", true, 0.1f, 1, 1, 9.5f, 0.5f},
    };
    for (const Case& c : cases) {
        // The boat stands in cell (100, 100), so this blocks the cell diagonally beside it and
        // makes the water narrow. The cap then depends on the error: 0.4 of 20 is 8, and 0.5 of 20
        // is 10.
        if (c.narrow) g.block(101, 101);
        // Sets the speed remembered from the step before, which the throttle is worked out from;
        // the body's own velocity is not set in this test.
        leg.setSteeringValue(c.previousSpeed);
        EXPECT_TRUE(drive(Vec2(0.0f, 1.0f), c.driveDirection, c.error, c.motion)) << c.name;
        EXPECT_NEAR(throttle(), c.throttle, 1e-5f) << c.name;
    }
}

// For a quarter of pi the sine is 0.70711, and log10(1 + 9 * 0.70711) = 0.86711. Past a right
// angle the sine would fall again, and at 2.0 the curve would give only about 0.96, so the rudder
// is held at full there.
TEST_F(BoatControlTest, TheRudderFollowsTheSineOfTheErrorOnALogCurveMirroredAgainstTheMotion) {
    leg.setSteeringMode(9);  // a manoeuvre drives at any error
    boat->setVelocity(Vec3(0.0f, 0.0f, 3.0f));
    struct Case {
        const char* name;
        float error, driveDirection, motion, yawRate;
        float rudder;
    };
    const Case cases[] = {
        {"a quarter of pi: log10(1 + 9 sin)", c_pi / 4, 1, 1, 0, 0.86711f},
        {"told to reverse while rolling forward, mirrored", c_pi / 4, -1, 1, 0, -0.86711f},
        {"past a right angle held at full", 2.0f, 1, 1, 0, 1.0f},
        {"damped by the yaw rate: log10(1 + 9 (sin 0.3 - 0.1))", 0.3f, 1, 1, 1.0f, 0.44086f},
    };
    for (const Case& c : cases) {
        // Set in every row, zero included, so that the damping of one row does not carry over. A
        // yaw rate of 1 takes 0.1 off the sine.
        boat->setAngularVelocity(Vec3(0.0f, c.yawRate, 0.0f));
        EXPECT_TRUE(drive(Vec2(0.0f, 1.0f), c.driveDirection, c.error, c.motion)) << c.name;
        EXPECT_NEAR(rudder(), c.rudder, 1e-4f) << c.name;
        // Each drive stores the current forward speed and heading in the leg for the next step.
        // The stored speed stays 3 even when the boat is told to reverse.
        EXPECT_EQ(leg.getSteeringValue(), 3.0f) << c.name;
        EXPECT_EQ(leg.getSteeringHeading().y, 1.0f) << c.name;
    }
}

// Both moves brake once the waypoint is within the radius, on the same log curve as the turning
// mode. Finishing takes more: a plain move, a boat at rest and the path's end, all at once. A move
// to an object keeps waiting instead, since it goes on as long as its condition is false.
TEST_F(BoatControlTest, OnArrivalTheBoatBrakesAndAPlainMoveFinishesOnceAtRestAtThePathsEnd) {
    EntryBoatMoveTo toPoint;
    EntryBoatMoveToObject toObject;
    struct Case {
        const char* name;
        bool object;
        float drift;
        bool atPathEnd;
        float throttle;
        bool finished;
        bool onWaypointWithNoRadius = false;
    };
    const Case cases[] = {
        {"drifting at 0.5 reverses", false, 0.5f, true, -0.74036f, false},
        {"at rest at the path's end finishes", false, 0.02f, true, 0.0f, true},
        {"at rest short of it goes on", false, 0.02f, false, 0.0f, false},
        {"a move to an object waits at rest", true, 0.02f, true, 0.0f, false},
        {"on the waypoint with no radius it brakes", false, 0.5f, true, -0.74036f, false, true},
    };
    for (const Case& c : cases) {
        boat->setVelocity(Vec3(0.0f, 0.0f, c.drift));
        bot.arrived = c.atPathEnd;
        PointLeg plain;
        plain.ends(new BAPConFalse, 20.0f);
        ObjectLeg chase(g.handle(*buoy), 5.0f, 20.0f, 5.0f, new BAPConFalse, 0u, 0u, -1);
        // The casts give both branches a common base type, so the conditional yields a reference
        // to the leg itself and not a copy.
        BAPAMoveTo& move = c.object ? static_cast<BAPAMoveTo&>(chase) : plain;
        testsupport::LegState& state = c.object ? chase.s : plain.s;
        state.waypoint = Vec2(100.5f, 101.5f);  // within the radius of 2
        // With distance and radius both 0, the arrival check has to count equality as arrived, or
        // the boat would sail on from its own waypoint.
        if (c.onWaypointWithNoRadius) {
            state.waypoint = Vec2(100.5f, 100.5f);
            state.radius = 0.0f;
        }
        // Both flags start opposite to the expected answer, so the entry has to write them in
        // every case.
        bool ok = false, finished = !c.finished;
        EXPECT_TRUE((c.object ? static_cast<BAPEntry&>(toObject) : toPoint).execute(&move, &bot, &ok, &finished));
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(finished, c.finished) << c.name;
        EXPECT_NEAR(throttle(), c.throttle, 1e-5f) << c.name;
        EXPECT_EQ(rudder(), 0.0f) << c.name;
    }
}

TEST_F(BoatControlTest, TheMovesFailWithoutTheirRecordOrPlugInsAndEndOkOnceTheObjectIsGone) {
    g.kind("raftAI", true);  // no control info
    testsupport::PlanBot raft;
    raft.handle = g.handle(g.body("raftAI", Vec3(60.5f, 0.0f, 60.5f), 1.0f));
    // Has no body behind it, so looking up its record fails.
    testsupport::PlanBot stranger;
    EntryBoatMoveTo toPoint;
    EntryBoatMoveToObject toObject;
    PointLeg plain;
    plain.ends(new BAPConFalse, 20.0f);
    ObjectLeg chase(g.handle(*buoy), 5.0f, 20.0f, 5.0f, new BAPConFalse, 0u, 0u, -1);
    // This handle names no object in the world. The chase then ends with ok true, unlike a bot
    // without a record, whose move fails.
    ObjectLeg lost(0x12345u, 5.0f, 20.0f, 5.0f, new BAPConFalse, 0u, 0u, -1);
    struct Case {
        const char* name;
        BAPEntry* entry;
        BAPStatement* statement;
        testsupport::PlanBot* who;
        bool ok;
    };
    const Case cases[] = {
        {"no record", &toPoint, &plain, &stranger, false},
        {"no control info", &toPoint, &plain, &raft, false},
        {"object: no record", &toObject, &chase, &stranger, false},
        {"object: the object is gone", &toObject, &lost, &bot, true},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok, finished = false;
        // The return value is true for failures as well; ok and finished carry the outcome.
        EXPECT_TRUE(c.entry->execute(c.statement, c.who, &ok, &finished)) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_TRUE(finished) << c.name;
    }
    // The object move needs no control info.
    ObjectLeg far(g.handle(*buoy), 5.0f, 20.0f, 5.0f, new BAPConFalse, 0u, 0u, -1);
    bool ok = false, finished = true;
    // The raft is 70 away from the buoy on both axes, far outside the radius, so the move is still
    // under way.
    toObject.execute(&far, &raft, &ok, &finished);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(finished);
}

// Releasing one input takes a single call and leaves the throttle alone. Releasing the steering
// also has to stop the boat, so it brakes in each call and finishes once the speed counts as rest.
TEST_F(BoatControlTest, TheResetReleasesOneInputAtOnceAndTheSteeringOnlyOnceTheBoatIsAtRest) {
    EntryBoatResetControls entry;
    BAPAResetControls one(8u, -1);
    bool ok = false, finished = false;
    EXPECT_TRUE(entry.execute(&one, &bot, &ok, &finished));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(finished);
    EXPECT_EQ(bot.value(8), 0.0f);
    EXPECT_EQ(throttle(), c_sentinel);

    // The second argument asks for the look inputs. It is false here, so input 4 has to keep the
    // sentinel.
    BAPAResetControls steering(true, false, true, -1);
    boat->setVelocity(Vec3(0.0f, 0.0f, 2.0f));
    entry.execute(&steering, &bot, &ok, &finished);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(finished) << "still moving";
    EXPECT_EQ(throttle(), -1.0f);
    // These are already zero in the first call, while the throttle is still in full reverse; only
    // the end of the statement waits for rest.
    for (uint32_t id : {0u, 1u, 2u, 10u, 24u}) EXPECT_EQ(bot.value(id), 0.0f) << id;
    EXPECT_EQ(bot.value(4), c_sentinel) << "look not asked for";
    boat->setVelocity(Vec3(0.0f, 0.0f, 0.01f));
    entry.execute(&steering, &bot, &ok, &finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(throttle(), 0.0f);
}

// The phase moves on by comparing the two right-hand turning circles. A point at (100.5, 150.5)
// has its circle about (110.5, 150.5), straight ahead of the boat's own, so phase 1 starts. For
// (150.5, 100.5) the circles lie 90 degrees off the heading, and phase 0 stays.
TEST_F(BoatControlTest, AlongADirectionTheBoatHeadsForThePointsTurningCircleWithinTenAndAHalfDegrees) {
    EntryBoatMoveToDirection entry;
    struct Case {
        const char* name;
        Vec2 point;
        int32_t phase;
        int32_t phaseAfter;
    };
    // Facing +z with its right turning circle about (110.5, 100.5); the statement's direction is +z, so the point's
    // circle lies 10 to its right.
    const Case cases[] = {
        {"the circles met", Vec2(100.5f, 100.5f), 0, 2},
        {"heading for the point's circle", Vec2(100.5f, 150.5f), 0, 1},
        {"the point's circle off to the side: full rudder, no phase", Vec2(150.5f, 100.5f), 0, 0},
        {"once heading for it, kept", Vec2(150.5f, 100.5f), 1, 1},
    };
    // Moving astern makes the sign visible: the leg must store -2, not the plain speed of 2.
    boat->setVelocity(Vec3(0.0f, 0.0f, -2.0f));
    for (const Case& c : cases) {
        testsupport::DirectionTrack track({c.point, Vec2(c.point.x, c.point.y + 30.0f)}, new BAPConFalse, nullptr,
                                          Vec3(0.0f, 0.0f, 1.0f), 20.0f);
        // Sets the phase an earlier step would have left. From phase 1 the bearing is not checked
        // again, so the point off to the side does not send the track back to 0.
        track.phase = c.phase;
        bool ok = false, finished = true;
        EXPECT_TRUE(entry.execute(&track, &bot, &ok, &finished)) << c.name;
        EXPECT_TRUE(ok) << c.name;
        EXPECT_FALSE(finished) << c.name;
        EXPECT_EQ(track.phase, c.phaseAfter) << c.name;
        EXPECT_EQ(track.getSteeringValue(), -2.0f) << c.name << ": the speed signed by the motion";
    }
    testsupport::PlanBot stranger;
    testsupport::DirectionTrack track({Vec2(0, 0), Vec2(0, 1)}, new BAPConFalse, nullptr, Vec3(0, 0, 1), 20.0f);
    bool ok = true, finished = false;
    entry.execute(&track, &stranger, &ok, &finished);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace boatcontroltest
