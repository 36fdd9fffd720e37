// The car and tank entries for a vehicle of radius 1 at (100.5, 100.5) facing +z on a free walker map, steering on
// yaw and throttling on the throttle input, driven along a leg whose waypoint, arrival radius and validity the
// test sets: the end condition, arrival, waking a resting vehicle, the failures, the reset and the registration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIConsole.h"
#include "AI/AIPlanInterpreter/EntryBoat.h"
#include "AI/AIPlanInterpreter/EntryGround.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/LogCapture.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace entrygroundtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

// Marks an input as not written. The tests here expect values between 0 and 1 from the entries, so
// a 7 that is still there means no entry wrote it.
constexpr float c_sentinel = 7.0f;
constexpr float c_topSpeed = 10.0f;

using PointLeg = testsupport::MoveLeg<BAPAMoveTo>;
using ObjectLeg = testsupport::MoveLeg<BAPAMoveToObject>;
using testsupport::LegState;

// Builds one car with everything a ground entry looks up: a record in the world, a mobile plug-in
// with map and top speed, and control info naming the steering inputs. A test then breaks one of
// these parts, or uses another bot, to reach a failure.
class EntryGroundTest : public ::testing::Test {
protected:
    EntryGroundTest() {
        controls->m_driveTurnControl.id = io::c_PIYaw;
        controls->m_driveThrottleControl.id = io::c_PIThrottle;
        // The false leaves out the ready-made mobile plug-in, because the car gets its own below
        // with the top speed the tests count on.
        AITemplate& car = g.kind("carAI", false);
        auto mobile = std::make_shared<AITemplateMobile>();
        mobile->m_vehicleNumber = testsupport::GroundMoveWorld::c_walker;
        mobile->m_maxSpeed = c_topSpeed;
        car.addPlugIn(mobile);
        car.addPlugIn(controls);
        vehicle = &g.body("carAI", Vec3(100.5f, 0.0f, 100.5f), 1.0f);
        bot.handle = g.handle(*vehicle);
        // The rock is the live target for the object moves. Their waypoint still comes from the
        // leg's state and not from where the rock stands.
        g.kind("rockAI", false);
        rock = &g.body("rockAI", Vec3(120.5f, 0.0f, 120.5f), 1.0f);
        clearInputs();
    }
    void clearInputs() {
        for (float& value : bot.input().m_values) value = c_sentinel;
    }
    float value(uint32_t id) const { return bot.value(id); }
    // An exact comparison is right here: 7 is stored and read back without arithmetic. A write of
    // 7 itself would go unnoticed.
    bool untouched() {
        for (float value : bot.input().m_values)
            if (value != c_sentinel) return false;
        return true;
    }
    // Keeps the entry's return value apart from its two output flags, because a failing step still
    // returns true and reports the failure through ok.
    struct Step {
        bool returned, ok, finished;
    };
    Step run(BAPEntry& entry, BAPStatement& statement, testsupport::PlanBot* who = nullptr) {
        // The flags start as "ok and not finished", the outcome of a move still under way. A step
        // that fails or ends must therefore write its flags itself, and cannot pass by leaving
        // them alone.
        Step step{false, true, false};
        step.returned = entry.execute(&statement, who ? who : &bot, &step.ok, &step.finished);
        return step;
    }
    // A default argument is evaluated anew at each call, so legs made this way do not share one
    // end condition.
    std::unique_ptr<PointLeg> pointLeg(BAPCondition* end = new BAPConFalse) {
        auto leg = std::make_unique<PointLeg>();
        leg->ends(end, c_topSpeed);
        return leg;
    }
    std::unique_ptr<ObjectLeg> objectLeg(uint32_t target, BAPCondition* end = new BAPConFalse) {
        return std::make_unique<ObjectLeg>(target, 5.0f, c_topSpeed, 5.0f, end, 0u, 0u, -1);
    }

    // Members are set up in this order before the constructor body runs, so the world and the
    // control info exist when the body fills them in. The world is also destroyed after the bot
    // and the pointers into it.
    testsupport::GroundMoveWorld g;
    std::shared_ptr<AITemplateControlInfo> controls = std::make_shared<AITemplateControlInfo>();
    testsupport::GroundBody* vehicle = nullptr;
    testsupport::GroundBody* rock = nullptr;
    testsupport::PlanBot bot;
};

TEST_F(EntryGroundTest, CarsDriveUntilWithinTheArrivalRadiusWhereOnlyAPlainMoveFinishesAtThePathsEnd) {
    EntryCarMoveTo toPoint;
    EntryCarMoveToObject toObject;
    struct Case {
        const char* name;
        bool object;
        float radius;
        bool atPathEnd;
        bool drives, finished;
    };
    // The waypoint lies 50 straight ahead.
    const Case cases[] = {
        {"exactly at the arrival distance still drives", false, 50.0f, true, true, false},
        {"within it, the path not at its end", false, 50.5f, false, false, false},
        {"within it at the path's end", false, 50.5f, true, false, true},
        {"an object move at the arrival distance drives", true, 50.0f, true, true, false},
        {"on the waypoint with no radius: arrived, not steered along no direction", false, 0.0f, true, false, true},
        {"an object move never finishes on arrival", true, 50.5f, true, false, false},
    };
    for (const Case& c : cases) {
        clearInputs();
        bot.arrived = c.atPathEnd;
        // The base pointer cannot reach the leg's test state, so a pointer to it is taken before
        // the leg is handed over. Moving a unique_ptr leaves the object where it is, so that
        // pointer stays valid.
        std::unique_ptr<BAPAMoveTo> move;
        LegState* state = nullptr;
        if (c.object) {
            auto leg = objectLeg(g.handle(*rock));
            state = &leg->s;
            move = std::move(leg);
        } else {
            auto leg = pointLeg();
            state = &leg->s;
            move = std::move(leg);
        }
        state->radius = c.radius;
        // Puts the waypoint on the car itself. The distance 0 is not below a radius of 0, so
        // arrival has to be recognised from the missing direction instead; steering along a
        // zero-length vector would have no heading.
        if (c.radius == 0.0f) state->waypoint = Vec2(100.5f, 100.5f);
        // The cast gives both branches of the conditional one common type; the two entry classes
        // do not convert to each other.
        const Step step = run(c.object ? static_cast<BAPEntry&>(toObject) : toPoint, *move);
        EXPECT_TRUE(step.returned) << c.name;
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_EQ(step.finished, c.finished) << c.name;
        // The path is advanced exactly once per step, also in the step that finds the car has
        // arrived.
        EXPECT_EQ(state->pathUpdates, 1) << c.name;
        if (c.drives) {
            // Straight ahead from rest: no steering, full throttle towards the top speed.
            EXPECT_EQ(value(io::c_PIYaw), 0.0f) << c.name;
            EXPECT_EQ(value(io::c_PIThrottle), 1.0f) << c.name;
        } else {
            // The steering axes are let go of, the look axes kept.
            for (uint32_t id : {io::c_PIYaw, io::c_PIRoll, io::c_PIPitch, io::c_PIThrottle})
                EXPECT_EQ(value(id), 0.0f) << c.name << " " << id;
            EXPECT_EQ(value(io::c_PIMouseLookX), c_sentinel) << c.name;
        }
    }
}

// The order of the checks is what counts. The bot has no record and the object handle leads to
// nothing, so an entry that resolved either of them before asking the end condition would report a
// failure instead of ok.
TEST_F(EntryGroundTest, AnEndConditionThatHoldsFinishesAtOnceWithoutResolvingOrWriting) {
    testsupport::PlanBot stranger;  // resolves to no record
    for (const bool object : {false, true}) {
        EntryCarMoveTo toPoint;
        EntryCarMoveToObject toObject;
        std::unique_ptr<BAPAMoveTo> move;
        if (object)
            move = objectLeg(0x12345u, new BAPConTrue);
        else
            move = pointLeg(new BAPConTrue);
        // This bot has its own inputs, which clearInputs() does not reach, so they are marked
        // here.
        for (float& v : stranger.input().m_values) v = c_sentinel;
        const Step step = run(object ? static_cast<BAPEntry&>(toObject) : toPoint, *move, &stranger);
        EXPECT_TRUE(step.ok) << object;
        EXPECT_TRUE(step.finished) << object;
        for (float v : stranger.input().m_values) EXPECT_EQ(v, c_sentinel) << object;
    }
}

// Each row lacks one thing the step needs. The result is the same in each: execute returns true,
// ok is false and finished is true, so a failed move is reported as over and not as still running.
TEST_F(EntryGroundTest, TheStepFailsFinishedWithoutARecordAPlugInATargetOrAValidWaypoint) {
    g.kind("bareAI", true);  // physical and mobile, no control info
    testsupport::GroundBody& bare = g.body("bareAI", Vec3(60.5f, 0.0f, 60.5f), 1.0f);
    testsupport::PlanBot bareBot;
    bareBot.handle = g.handle(bare);
    testsupport::PlanBot stranger;
    EntryCarMoveTo toPoint;
    EntryCarMoveToObject toObject;
    auto invalid = pointLeg();
    invalid->s.valid = false;
    // The row owns its move through a unique_ptr and so cannot be copied; that is why the loop
    // further down takes the rows by reference and the array is not const.
    struct Case {
        const char* name;
        BAPEntry* entry;
        std::unique_ptr<BAPAMoveTo> move;
        testsupport::PlanBot* who;
    };
    Case cases[] = {
        {"no record", &toPoint, pointLeg(), &stranger},
        {"no control info", &toPoint, pointLeg(), &bareBot},
        {"an invalid waypoint", &toPoint, std::move(invalid), &bot},
        {"object: no record", &toObject, objectLeg(g.handle(*rock)), &stranger},
        {"object: no control info", &toObject, objectLeg(g.handle(*rock)), &bareBot},
        {"object: a target that is gone", &toObject, objectLeg(0x12345u), &bot},
    };
    for (Case& c : cases) {
        clearInputs();
        const Step step = run(*c.entry, *c.move, c.who);
        EXPECT_TRUE(step.returned) << c.name;
        EXPECT_FALSE(step.ok) << c.name;
        EXPECT_TRUE(step.finished) << c.name;
        // untouched() reads the inputs of the fixture's own bot, which is the one driven in the
        // invalid-waypoint and the lost-target rows.
        EXPECT_TRUE(untouched()) << c.name;
    }
}

// Uses failing steps to make the order of work visible. If the body is awake afterwards, the entry
// woke it before it met the failure; if it still sleeps, the failure came first. Moving the
// wake-up call in either entry changes these results.
TEST_F(EntryGroundTest, APlainMoveWakesARestingCarBeforeCheckingItsPlugInsAnObjectMoveAfter) {
    g.kind("bareAI", true);
    testsupport::GroundBody& bare = g.body("bareAI", Vec3(60.5f, 0.0f, 60.5f), 1.0f);
    testsupport::PlanBot bareBot;
    bareBot.handle = g.handle(bare);
    EntryCarMoveTo toPoint;
    EntryCarMoveToObject toObject;

    bare.node().sleep();
    auto move = pointLeg();
    EXPECT_FALSE(run(toPoint, *move, &bareBot).ok);
    EXPECT_FALSE(bare.node().isSleeping()) << "woken, though the step then failed";

    // The plain move above has woken the body, so it must be put to sleep again before the object
    // move is tried.
    bare.node().sleep();
    auto chase = objectLeg(g.handle(*rock));
    EXPECT_FALSE(run(toObject, *chase, &bareBot).ok);
    EXPECT_TRUE(bare.node().isSleeping()) << "the missing plug-in is found first";

    // This car has its plug-ins, so the lost target is the one thing left to stop the step before
    // the wake-up.
    vehicle->node().sleep();
    auto lost = objectLeg(0x12345u);
    EXPECT_FALSE(run(toObject, *lost).ok);
    EXPECT_TRUE(vehicle->node().isSleeping()) << "a car's lost target is found first too";

    // The counterpart to the failures: the same car, still asleep, is woken once the target can be
    // found.
    auto chaseRock = objectLeg(g.handle(*rock));
    EXPECT_TRUE(run(toObject, *chaseRock).ok);
    EXPECT_FALSE(vehicle->node().isSleeping());
}

// The entry reports a step under way, with ok true and finished false, yet writes no input and
// does not advance the path. A plan that uses it for a car goes on until something else ends it.
TEST_F(EntryGroundTest, ACarDoesNotFollowADirection) {
    EntryCarMoveToDirection entry;
    auto move = pointLeg();  // any statement: the entry reads none
    const Step step = run(entry, *move);
    EXPECT_TRUE(step.returned);
    EXPECT_TRUE(step.ok);
    EXPECT_FALSE(step.finished);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(move->s.pathUpdates, 0);
}

TEST_F(EntryGroundTest, TheResetReleasesOneInputOrTheGroupsAndAlwaysFinishesOk) {
    EntryCarResetControls entry;
    {
        // This form names a single input. Fire goes to 0 while the throttle keeps its mark, so the
        // reset does not spill over to other inputs.
        BAPAResetControls one(io::c_PIFire, -1);
        const Step step = run(entry, one);
        EXPECT_TRUE(step.ok);
        EXPECT_TRUE(step.finished);
        EXPECT_EQ(value(io::c_PIFire), 0.0f);
        EXPECT_EQ(value(io::c_PIThrottle), c_sentinel);
    }
    {
        clearInputs();
        vdtest::LogCapture log;
        // 55 is one past the last input. setInput refuses it with a warning, and the reset still
        // reports ok and finished, so a wrong index does not fail the plan step.
        BAPAResetControls outOfRange(55u, -1);
        const Step step = run(entry, outOfRange);
        EXPECT_TRUE(step.ok);
        EXPECT_TRUE(step.finished);
        EXPECT_TRUE(untouched());
        EXPECT_TRUE(log.contains("1 setInput out of range: "));
    }
    {
        clearInputs();
        // Here the three flags select groups: the first releases the throttle, the third fire. The
        // second is off, which is why the mouse look keeps its mark.
        BAPAResetControls groups(true, false, true, -1);
        const Step step = run(entry, groups);
        EXPECT_TRUE(step.ok);
        EXPECT_TRUE(step.finished);
        EXPECT_EQ(value(io::c_PIThrottle), 0.0f);
        EXPECT_EQ(value(io::c_PIFire), 0.0f);
        EXPECT_EQ(value(io::c_PIMouseLookX), c_sentinel);
    }
}

// The waypoint lies 40 to the right and 40 ahead, which is 45 degrees or 0.7854 radians. Fine
// steering puts that angle on the yaw input as it is; otherwise the input goes to its limit of 1.
// The option takes effect for the plain move and not for the object move, although both carry it
// in their leg.
TEST_F(EntryGroundTest, ATankSteersFinelyUpToSixtyDegreesOnlyWhereTheMoveAsksAndRecordsItsHeadingAndSpeed) {
    EntryTankMoveTo toPoint;
    EntryTankMoveToObject toObject;
    // Pitched up, so the forward axis's ground part is 0.8 long; rolling forward at 3.
    vehicle->transform.m[1][1] = 0.8f, vehicle->transform.m[1][2] = -0.6f;
    vehicle->transform.m[2][1] = 0.6f, vehicle->transform.m[2][2] = 0.8f;
    // The speed is given along the ground, whereas the forward axis is tilted. Together they show
    // whether the heading is normalised before it is used.
    vehicle->setVelocity(Vec3(0.0f, 0.0f, 3.0f));
    struct Case {
        const char* name;
        bool object, option;
        bool fine;
    };
    const Case cases[] = {
        {"a move with the option steers finely at 45 degrees", false, true, true},
        {"without it, at full lock", false, false, false},
        {"a move to an object ignores the option", true, true, false},
    };
    for (const Case& c : cases) {
        clearInputs();
        std::unique_ptr<BAPAMoveTo> move;
        if (c.object) {
            auto leg = objectLeg(g.handle(*rock));
            leg->s.waypoint = Vec2(140.5f, 140.5f);
            leg->s.option = c.option;
            move = std::move(leg);
        } else {
            auto leg = pointLeg();
            leg->s.waypoint = Vec2(140.5f, 140.5f);
            leg->s.option = c.option;
            move = std::move(leg);
        }
        const Step step = run(c.object ? static_cast<BAPEntry&>(toObject) : toPoint, *move);
        EXPECT_TRUE(step.ok) << c.name;
        EXPECT_FALSE(step.finished) << c.name;
        if (c.fine) {
            // The angle comes from floating-point geometry and needs a tolerance; full lock is a
            // limit and is compared exactly.
            EXPECT_NEAR(value(io::c_PIYaw), 0.7853982f, 1e-3f) << c.name;
        } else {
            EXPECT_EQ(value(io::c_PIYaw), 1.0f) << c.name;
        }
        // The recorded heading has length 1, not the 0.8 of the tilted axis. The recorded speed is
        // accordingly 3, where a product with the axis as it stands would give 3 · 0.8 = 2.4. Both
        // are stored in the statement, whichever way the tank steers.
        EXPECT_EQ(move->getSteeringHeading().x, 0.0f) << c.name;
        EXPECT_EQ(move->getSteeringHeading().y, 1.0f) << c.name;
        EXPECT_EQ(move->getSteeringValue(), 3.0f) << c.name;
    }
}

TEST(EntryGroundRegistrationTest, EveryCarTankAndBoatEntryIsRegisteredByNameForItsKind) {
    // Declared before the console so that it is destroyed after it: the global gets its old value
    // back once the local console is gone.
    vdtest::RestoreGlobal<AIConsole*> keepConsole{aiConsole};
    AIConsole console;
    struct Case {
        const char* name;
        BAPStatementType type;
    };
    // Three kinds of vehicle with four entries each. The names are the keys a lookup uses, so
    // renaming an entry breaks its row, and the type check catches a name registered for the wrong
    // kind of statement.
    for (const Case& c : {Case{"CarMoveTo", BAPSTMoveTo}, Case{"CarMoveToObject", BAPSTMoveToObject},
                          Case{"CarMoveToDirection", BAPSTMoveToDirection},
                          Case{"CarResetControls", BAPSTResetControls}, Case{"TankMoveTo", BAPSTMoveTo},
                          Case{"TankMoveToObject", BAPSTMoveToObject},
                          Case{"TankMoveToDirection", BAPSTMoveToDirection},
                          Case{"TankResetControls", BAPSTResetControls}, Case{"BoatMoveTo", BAPSTMoveTo},
                          Case{"BoatMoveToObject", BAPSTMoveToObject},
                          Case{"BoatMoveToDirection", BAPSTMoveToDirection},
                          Case{"BoatResetControls", BAPSTResetControls}}) {
        const BAPEntry* entry = console.findEntry(c.name);
        // Must stop the test here, since the next line reads through the pointer.
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->getType(), c.type) << c.name;
    }
}

}  // namespace
}  // namespace entrygroundtest
