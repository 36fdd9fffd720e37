// The soldier entries for a soldier at (100.5, 100.5) facing +z (its right +x, its view the identity) with a top
// speed of 5, its template turning the view on the two mouse-look axes (roll sign -1) with a throttle sensitivity of
// 4: the move to a point and to an object, their arrival and failures, the move along a direction's fixed turn and
// throttle scales, and the reset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/EntryInfantery.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/GroundMoveWorld.h"
#include "support/LogCapture.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/SoldierControls.h"

namespace entryinfanterytest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

// Marks an input as not written. It lies outside the values expected below, which run from -5 to
// 5.
constexpr float c_sentinel = 7.0f;
const Vec2 c_at(100.5f, 100.5f);

// Gives a point at an angle from the soldier's facing, positive to the right. The y of a Vec2 is
// the world's z, so the sine goes to x and the cosine to y: ahead(0, 20) is (100.5, 120.5), and a
// negative angle gives a smaller x.
Vec2 ahead(float radiansRight, float distance) {
    return Vec2(c_at.x + std::sin(radiansRight) * distance, c_at.y + std::cos(radiansRight) * distance);
}

// One complete soldier plus two kinds that each lack one plug-in. The framework builds a new
// fixture for each test, so entries, inputs and recorded poses start fresh there, but they carry
// over between the steps within one test.
class EntryInfanteryTest : public ::testing::Test {
protected:
    EntryInfanteryTest() {
        AITemplate& kind = g.kind("soldierAI", true);
        kind.addPlugIn(controls);
        // The cast relies on the kind having been made with true, which supplies the mobile
        // plug-in; without it there would be nothing to dereference.
        static_cast<AITemplateMobile&>(*kind.getPlugIn(AIObjectPlugInType::Mobile)).m_maxSpeed = 5.0f;
        g.kind("standAI", false).addPlugIn(controls);  // controls, but it does not move
        g.kind("walkerAI", true);                        // moves, but has no controls
        soldier = &g.body("soldierAI", Vec3(c_at.x, 0.0f, c_at.y));
        bot.handle = g.handle(*soldier);
        for (float& value : bot.input().m_values) value = c_sentinel;
    }
    struct Step {
        bool ok, finished;
    };
    // Checks the return value on the spot, so each step in these tests must return true, failures
    // included. The flags start as "ok and not finished", which an ending or failing step has to
    // overwrite.
    Step run(BAPEntry& entry, BAPStatement& statement) {
        Step step{true, false};
        EXPECT_TRUE(entry.execute(&statement, &bot, &step.ok, &step.finished));
        return step;
    }
    std::unique_ptr<testsupport::MoveLeg<BAPAMoveTo>> moveTo(const Vec2& waypoint, float radius = 1.0f,
                                                             BAPCondition* end = new BAPConFalse) {
        auto move = std::make_unique<testsupport::MoveLeg<BAPAMoveTo>>();
        move->ends(end, 5.0f);
        move->s.waypoint = waypoint;
        move->s.radius = radius;
        return move;
    }
    float value(uint32_t index) const { return bot.value(index); }

    testsupport::GroundMoveWorld g;
    // Set up before the constructor body runs, because the body hands this one object to two
    // kinds.
    std::shared_ptr<AITemplateControlInfo> controls = testsupport::mouseLookControls(4.0f);
    testsupport::GroundBody* soldier = nullptr;
    testsupport::PlanBot bot;
    EntryInfanteryMoveTo moveEntry;
    EntryInfanteryMoveToObject objectEntry;
    EntryInfanteryMoveToDirection directionEntry;
    EntryInfanteryResetControls resetEntry;
};

// The angle to the waypoint decides between walking and turning on the spot. At 0.2 radians, about
// 11 degrees, the soldier walks at full throttle and turns as he goes, in steering mode 0. At 0.7,
// about 40 degrees, he stands and turns, in mode 1.
TEST_F(EntryInfanteryTest, TheMoveWalksTowardsAPointAheadAndStandsAndTurnsTowardsOneToTheSide) {
    auto straight = moveTo(ahead(0.2f, 20.0f));
    Step step = run(moveEntry, *straight);
    EXPECT_TRUE(step.ok);
    EXPECT_FALSE(step.finished);
    EXPECT_EQ(value(io::c_PIThrottle), 1.0f);
    EXPECT_GT(value(io::c_PIMouseLookX), 0.0f) << "the view turns right";
    EXPECT_EQ(straight->getSteeringMode(), 0);
    EXPECT_EQ(straight->s.pathUpdates, 1);
    EXPECT_EQ(bot.poses, std::vector<uint32_t>{uint32_t(c_poseStand)});

    auto aside = moveTo(ahead(-0.7f, 20.0f));  // 40 degrees left
    // The inputs are not marked again after the first step, so the throttle has to be brought from
    // 1 down to 0 by this step itself.
    step = run(moveEntry, *aside);
    EXPECT_TRUE(step.ok);
    EXPECT_FALSE(step.finished);
    EXPECT_EQ(value(io::c_PIThrottle), 0.0f);
    EXPECT_LT(value(io::c_PIMouseLookX), 0.0f);
    EXPECT_EQ(aside->getSteeringMode(), 1);
}

TEST_F(EntryInfanteryTest, WithinTheArrivalRadiusTheSoldierStandsAndTheMoveEndsOnlyAtTheEndOfThePath) {
    for (bool atEnd : {false, true}) {
        // The first pass leaves the axes at 0, so they are marked again; otherwise the second pass
        // could succeed without writing anything.
        for (float& v : bot.input().m_values) v = c_sentinel;
        bot.arrived = atEnd;
        auto move = moveTo(ahead(0.0f, 0.8f), 1.0f);
        const Step step = run(moveEntry, *move);
        EXPECT_TRUE(step.ok) << atEnd;
        EXPECT_EQ(step.finished, atEnd);
        // Unlike a car on arrival, a soldier lets go of the look axes too, so the view stops
        // turning. Fire keeps its mark, and no pose is asked for.
        for (uint32_t index : {io::c_PIYaw, io::c_PIPitch, io::c_PIRoll, io::c_PIThrottle, io::c_PIMouseLookX,
                               io::c_PIMouseLookY})
            EXPECT_EQ(value(index), 0.0f) << index;
        EXPECT_EQ(value(io::c_PIFire), c_sentinel);
        EXPECT_TRUE(bot.poses.empty());
    }
    // On the point itself, whatever the radius.
    auto onIt = moveTo(c_at, 0.0f);
    // A distance of 0 is not below a radius of 0, so standing on the point has to count as arrival
    // by itself. The path still counts as ended from the last pass above, which lets the move
    // finish.
    EXPECT_TRUE(run(moveEntry, *onIt).finished);
    // At an object the soldier keeps following: only the end condition finishes it.
    testsupport::MoveLeg<BAPAMoveToObject> follow(g.handle(*soldier), 2.0f, 5.0f, 5.0f, new BAPConFalse, 0u, 0u, -1);
    follow.s.waypoint = ahead(0.0f, 0.5f);
    // The path is still flagged as ended, the state that finished the plain moves above, so the
    // difference in the result comes from the object entry.
    const Step following = run(objectEntry, follow);
    EXPECT_TRUE(following.ok);
    EXPECT_FALSE(following.finished);
}

// Runs the object move and the plain move on the same row, since both must agree on what is
// missing. Finished is true throughout; ok separates an end that was asked for from a failure.
TEST_F(EntryInfanteryTest, AnEndConditionFinishesUntouchedAndAMissingPartOrWaypointFailsTheStep) {
    testsupport::GroundBody& stand = g.body("standAI", Vec3(120.0f, 0.0f, 120.0f));
    testsupport::GroundBody& walker = g.body("walkerAI", Vec3(130.0f, 0.0f, 130.0f));
    struct Case {
        const char* name;
        uint32_t botHandle;
        bool endHolds, waypointValid, targetGone;
        bool ok;
    };
    const Case cases[] = {
        {"the end condition holds", g.handle(*soldier), true, true, false, true},
        {"no record of the bot", c_noHandle, false, true, false, false},
        {"no mobile plug-in", g.handle(stand), false, true, false, false},
        {"no control-info plug-in", g.handle(walker), false, true, false, false},
        {"no waypoint", g.handle(*soldier), false, false, false, false},
        {"the object gone", g.handle(*soldier), false, true, true, false},
    };
    for (const Case& c : cases) {
        bot.handle = c.botHandle;
        // The cast is needed because the two condition classes have no common pointer type of
        // their own. The plain move further down gets a condition of its own and does not share
        // this one.
        BAPCondition* end = c.endHolds ? static_cast<BAPCondition*>(new BAPConTrue) : new BAPConFalse;
        testsupport::MoveLeg<BAPAMoveToObject> move(c.targetGone ? c_noHandle : g.handle(stand), 2.0f, 5.0f, 5.0f,
                                                    end, 0u, 0u, -1);
        move.s.waypoint = ahead(0.0f, 20.0f);
        move.s.valid = c.waypointValid;
        const Step step = run(objectEntry, move);
        EXPECT_EQ(step.ok, c.ok) << c.name;
        EXPECT_TRUE(step.finished) << c.name;
        // A plain move has no object to lose, so the last row applies to the object move alone.
        if (!c.targetGone) {
            auto plain = moveTo(ahead(0.0f, 20.0f), 1.0f,
                                c.endHolds ? static_cast<BAPCondition*>(new BAPConTrue) : new BAPConFalse);
            plain->s.valid = c.waypointValid;
            const Step again = run(moveEntry, *plain);
            EXPECT_EQ(again.ok, c.ok) << c.name;
            EXPECT_TRUE(again.finished) << c.name;
        }
        // The inputs are marked once, in the constructor, and not again between rows, so a write
        // by either entry shows up in the row that made it.
        for (float v : bot.input().m_values) EXPECT_EQ(v, c_sentinel) << c.name;
    }
}

TEST_F(EntryInfanteryTest, AlongADirectionTheTurnAndThrottleUseTheirFixedScales) {
    struct Case {
        const char* name;
        Vec3 direction;
        float look;
    };
    // Within 10 degrees the look input is the angle in degrees divided by 10: 0.1 radians is 5.73
    // degrees and gives 0.573. Beyond that it jumps to a fixed 5 with the sign of the side, so 0.2
    // radians, 11.5 degrees, already turns as fast as a direction square to the side or behind.
    const Case cases[] = {
        {"0.1 right", Vec3(std::sin(0.1f), 0, std::cos(0.1f)), 0.5729578f},
        {"0.2 right: past 10 degrees", Vec3(std::sin(0.2f), 0, std::cos(0.2f)), 5.0f},
        {"0.05 left", Vec3(-std::sin(0.05f), 0, std::cos(0.05f)), -0.2864789f},
        {"square to the right", Vec3(1, 0, 0), 5.0f},
        {"behind on the left", Vec3(-0.1f, 0, -1), -5.0f},
    };
    for (const Case& c : cases) {
        testsupport::DirectionTrack face({c_at, ahead(0.0f, 10.0f)}, new BAPConFalse, new BAPConTrue, c.direction,
                                         5.0f);
        // Created anew for each row, so the check below expects one warning from this step and not
        // a growing list.
        vdtest::LogCapture log({kesk::orn2::c_DTWarning});
        const Step step = run(directionEntry, face);
        // The look and throttle values are written even though the step goes on to fail on the
        // pose, so a failed step here does not mean untouched inputs.
        EXPECT_NEAR(value(io::c_PIMouseLookX), c.look, 1e-4f) << c.name;
        EXPECT_EQ(value(io::c_PIThrottle), 0.0f) << c.name;
        // The body here is no soldier: its pose is unknown, which fails the step and presses nothing.
        EXPECT_FALSE(step.ok) << c.name;
        EXPECT_FALSE(step.finished) << c.name;
        EXPECT_EQ(value(io::c_PICrouch), c_sentinel) << c.name;
        EXPECT_EQ(log.texts(kesk::orn2::c_DTWarning), std::vector<std::string>{"Internal error, unknown pose."});
    }
    // Following its points it walks at its top speed over the fixed scale of 6.829, straight ahead.
    testsupport::DirectionTrack track({ahead(0.0f, 20.0f), ahead(0.0f, 40.0f)}, new BAPConFalse, new BAPConFalse,
                                      Vec3(), 5.0f);
    vdtest::LogCapture quiet({kesk::orn2::c_DTWarning});
    // The flags are ignored, because this part is about the throttle and view values alone. The
    // throttle is the plain quotient, 5 / 6.829 = 0.732, and not full as in a move to a point.
    run(directionEntry, track);
    EXPECT_NEAR(value(io::c_PIThrottle), 5.0f / 6.829f, 1e-6f);
    EXPECT_NEAR(value(io::c_PIMouseLookX), 0.0f, 1e-6f);
    // The first point is still 20 away, so the track must not move on to the next one.
    EXPECT_EQ(track.advances, 0);
    testsupport::DirectionTrack ended({c_at, ahead(0.0f, 10.0f)}, new BAPConTrue, nullptr, Vec3(), 5.0f);
    // Ends with ok true although this body's pose is unknown, so the end condition is answered
    // before the pose is dealt with.
    const Step done = run(directionEntry, ended);
    EXPECT_TRUE(done.ok);
    EXPECT_TRUE(done.finished);
}

// The three resets run one after another on the same inputs, without marking them again. The
// throttle and crouch checks therefore also show that earlier resets left those inputs alone.
TEST_F(EntryInfanteryTest, TheResetReleasesItsGroupsOrItsOneInputAndAlwaysFinishes) {
    // The second flag selects the look group, which covers both mouse axes.
    BAPAResetControls look(false, true, false, -1);
    Step step = run(resetEntry, look);
    EXPECT_TRUE(step.ok && step.finished);
    EXPECT_EQ(value(io::c_PIMouseLookX), 0.0f);
    EXPECT_EQ(value(io::c_PIMouseLookY), 0.0f);
    EXPECT_EQ(value(io::c_PIThrottle), c_sentinel);

    BAPAResetControls one(io::c_PILie, -1);
    step = run(resetEntry, one);
    EXPECT_TRUE(step.ok && step.finished);
    EXPECT_EQ(value(io::c_PILie), 0.0f);
    EXPECT_EQ(value(io::c_PICrouch), c_sentinel);

    vdtest::LogCapture log({kesk::orn2::c_DTWarning});
    // An index beyond the inputs is refused with the float overload's warning, and the reset still
    // finishes with ok.
    BAPAResetControls outside(60, -1);
    step = run(resetEntry, outside);
    EXPECT_TRUE(step.ok && step.finished);
    EXPECT_EQ(log.texts(kesk::orn2::c_DTWarning), std::vector<std::string>{"1 setInput out of range: 60. Max is: 55"});
}

}  // namespace
}  // namespace entryinfanterytest
