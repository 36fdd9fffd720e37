// The shared ground steering of surface vehicles, for a vehicle with a turning radius of 10 facing +z on a walker
// map: the drive command and the manoeuvre states it enters and keeps, the free distance along a segment past the
// bot's obstacle circles, and the free area about the vehicle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIPlanInterpreter/GroundSteering.h"
#include "AI/InformationPlugIns.h"
#include "support/GroundMoveWorld.h"
#include "support/PlanBot.h"

namespace groundsteeringtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;

constexpr float c_pi = 3.14159265358979f;
constexpr float c_turnRadius = 10.0f;

struct Circle {
    Vec3 at;
    float radius;
};

// Each test sets up the tank's surroundings through the bot's obstacle list and the blocked cells
// of the world, then calls the steering functions directly with the bot, the vehicle's record and
// a direction. A Vec2 here holds the world's x and z, so its y is the distance ahead of the
// vehicle.
class GroundSteeringTest : public ::testing::Test {
protected:
    GroundSteeringTest() {
        // The kind has to exist before a body of it is made.
        g.kind("tankAI", true, testsupport::GroundMoveWorld::c_walker, c_turnRadius);
        tank = &g.body("tankAI", Vec3(100.5f, 0.0f, 100.5f), 1.0f);
        bot.handle = g.handle(*tank);
    }
    // Each radius is a kind of its own: the first body of a kind gives it its radius.
    void obstacle(const Circle& circle) {
        // The counter is not reset between the rows of a table, because a repeated name would give
        // the new rock the radius of the first one.
        const std::string name = "rock" + std::to_string(m_rocks++) + "AI";
        g.kind(name, false);
        bot.obstacles.push_back(g.handle(g.body(name, circle.at, circle.radius, 0)));
    }
    Information* vehicle() { return g.info(*tank); }

    testsupport::GroundMoveWorld g;
    testsupport::PlanBot bot;
    testsupport::GroundBody* tank = nullptr;

private:
    int m_rocks = 0;
};

// A direction just right of straight behind, and its side angle.
Vec2 behindRight() {
    // The vector is about (0.2, -0.98) after normalizing, some 11.5 degrees to the right of
    // straight behind.
    Vec2 v(0.2f, -0.98f);
    v.normalize();
    return v;
}
// This is the arcsine of x, about 0.2013, so it gives the angle to the side without telling ahead
// from behind.
const float c_behindRightTheta = c_pi / 2.0f - std::acos(behindRight().x);
// Six ahead of the vehicle's edge: less room than the turning radius.
const Circle c_shortAhead{Vec3(100.5f, 0.0f, 107.5f), 1.0f};

TEST_F(GroundSteeringTest, TheDriveCommandAndTheManoeuvreStates) {
    struct Case {
        const char* name;
        int32_t mode;
        Vec2 dir;
        std::vector<Circle> circles;
        Vec3 velocity;
        float drive;
        float heading;
        // This is the sign of the speed along the vehicle's facing: -2 gives -1, 3 gives 1 and
        // standing still gives 0.
        float motion;
        int32_t modeAfter;
    };
    // The real angle from +z to behindRight, about 3.1416 - 0.2013 = 2.9403 to the right.
    const float wide = c_pi - c_behindRightTheta;
    // Mode 0 decides, 8 backs out and 9 is the wide turn. A step that changes the mode gives a
    // drive of 0, so the manoeuvre itself moves the vehicle from the next step on. The short
    // circle's edge is 7 - 1 = 6 from the vehicle's position, less than the turning radius of 10,
    // which picks 8 over 9. While backing out the side angle is given with the opposite sign, and
    // a zero direction gives a heading of 1.
    const Case cases[] = {
        {"ahead: drive on", 0, {0, 1}, {}, {}, 1.0f, 0.0f, 0.0f, 0},
        {"90 degrees right: drive on turning a right angle", 0, {1, 0}, {}, {}, 1.0f, c_pi / 2.0f, 0.0f, 0},
        {"no direction: drive on", 0, {0, 0}, {}, {}, 1.0f, 1.0f, 0.0f, 0},
        {"rolling backward", 0, {0, 1}, {}, {0, 0, -2}, 1.0f, 0.0f, -1.0f, 0},
        {"straight behind with room ahead: the wide turn", 0, {0, -1}, {}, {}, 0.0f, 0.0f, 0.0f, 9},
        {"straight behind with little room ahead: back out", 0, {0, -1}, {c_shortAhead}, {}, 0.0f, 0.0f, 0.0f, 8},
        {"backing out while the room ahead stays short", 8, behindRight(), {c_shortAhead}, {}, -1.0f,
         -c_behindRightTheta, 0.0f, 8},
        {"backing out ends once the point is ahead", 8, {0, 1}, {c_shortAhead}, {}, 0.0f, 0.0f, 0.0f, 0},
        {"the wide turn goes on while rolling forward into room", 9, behindRight(), {}, {0, 0, 3}, 1.0f, wide, 1.0f,
         9},
        {"the wide turn ends once the room along the motion is short", 9, behindRight(), {c_shortAhead}, {0, 0, 3},
         0.0f, wide, 1.0f, 0},
        {"a mode no state has does nothing more", 6, behindRight(), {}, {}, 0.0f, c_behindRightTheta, 0.0f, 6},
    };
    for (const Case& c : cases) {
        // Rocks of earlier rows stay in the world, so the bot's list has to be emptied for them to
        // stop counting.
        bot.obstacles.clear();
        for (const Circle& circle : c.circles) obstacle(circle);
        tank->setVelocity(c.velocity);
        // The steering mode lives in the move statement, so a new one per row keeps the state of
        // one row out of the next.
        BAPAMoveToDirect move(&bot, Vec3(), 1.0f, 1.0f, new BAPConFalse, 0, 0, -1, false);
        move.setSteeringMode(c.mode);
        // No row expects 7, so each of the three outputs has to be written for the checks to pass.
        float drive = 7.0f, heading = 7.0f, motion = 7.0f;
        ASSERT_TRUE(steerGround(&bot, vehicle(), &c.dir, &move, &drive, &heading, &motion)) << c.name;
        EXPECT_EQ(drive, c.drive) << c.name;
        EXPECT_NEAR(heading, c.heading, 1e-5f) << c.name;
        EXPECT_EQ(motion, c.motion) << c.name;
        EXPECT_EQ(move.getSteeringMode(), c.modeAfter) << c.name;
    }
}

TEST_F(GroundSteeringTest, WithoutAFreeAreaAManoeuvreEndsAndTheDecidingStateBacksOut) {
    // The vehicle stands on a blocked cell and has never stood on a passable one.
    g.block(100, 100);
    struct Case {
        int32_t mode;
        int32_t modeAfter;
    };
    // The manoeuvre modes 2, 3, 7, 8 and 9 fall back to 0 when no free area is found, while mode 0
    // goes to 8, since no room for a wide turn can be shown. The heading is still given in all six
    // cases.
    for (const Case& c : {Case{8, 0}, Case{9, 0}, Case{2, 0}, Case{3, 0}, Case{7, 0}, Case{0, 8}}) {
        BAPAMoveToDirect move(&bot, Vec3(), 1.0f, 1.0f, new BAPConFalse, 0, 0, -1, false);
        move.setSteeringMode(c.mode);
        const Vec2 dir = behindRight();
        float drive = 7.0f, heading = 7.0f, motion = 7.0f;
        ASSERT_TRUE(steerGround(&bot, vehicle(), &dir, &move, &drive, &heading, &motion)) << c.mode;
        EXPECT_EQ(drive, 0.0f) << c.mode;
        EXPECT_NEAR(heading, c_pi - c_behindRightTheta, 1e-5f) << c.mode;
        EXPECT_EQ(move.getSteeringMode(), c.modeAfter) << c.mode;
    }
    // Where it last stood on a passable cell gives it its area again.
    testsupport::GroundMoveWorld::lastPassable(*tank, Vec3(120.5f, 0.0f, 100.5f));
    // The first argument is both input and output: it goes in as the blocked position and comes
    // back as the last passable one, from which the area is taken.
    Vec2 at(100.5f, 100.5f), min, max, centre;
    ASSERT_TRUE(getCurrentFreeArea(&bot, &at, &min, &max, &centre));
    EXPECT_EQ(at, Vec2(120.5f, 100.5f));
    // The area has to contain the corner (120, 100) of the cell in which (120.5, 100.5) lies.
    EXPECT_TRUE(min.x <= 120.0f && max.x >= 120.0f && min.y <= 100.0f && max.y >= 100.0f);
    // The centre is compared exactly, so it is worked out here as min plus half the extent and not
    // as half the sum, which could round differently.
    EXPECT_EQ(centre, Vec2(min.x + (max.x - min.x) / 2.0f, min.y + (max.y - min.y) / 2.0f));
}

TEST_F(GroundSteeringTest, AVehicleWithoutMotionOrBodyIsNotSteeredAndOneWithoutAMapHasNoArea) {
    g.kind("crateAI", false);
    Information* crate = g.info(g.body("crateAI", Vec3(50, 0, 50), 1.0f));
    BAPAMoveToDirect move(&bot, Vec3(), 1.0f, 1.0f, new BAPConFalse, 0, 0, -1, false);
    const Vec2 dir(0, 1);
    float drive = 7.0f, heading = 7.0f, motion = 7.0f;
    // A refused call leaves the outputs at 7, so a caller has to look at the result before using
    // them.
    EXPECT_FALSE(steerGround(&bot, crate, &dir, &move, &drive, &heading, &motion));
    EXPECT_EQ(drive, 7.0f);
    EXPECT_EQ(heading, 7.0f);
    EXPECT_EQ(motion, 7.0f);

    // A vehicle of no map is not looked up: the outputs stay as they were.
    g.kind("hoverAI", true, -1, c_turnRadius);
    // The area is looked up through the bot's own handle, so this vehicle needs a bot of its own.
    testsupport::PlanBot hover;
    hover.handle = g.handle(g.body("hoverAI", Vec3(60.5f, 0, 60.5f), 1.0f));
    Vec2 at(60.5f, 60.5f), min(-1, -1), max(-1, -1), centre(-1, -1);
    EXPECT_FALSE(getCurrentFreeArea(&hover, &at, &min, &max, &centre));
    EXPECT_EQ(min, Vec2(-1, -1));
    EXPECT_EQ(centre, Vec2(-1, -1));
    // Nor is a bot whose own record is gone.
    testsupport::PlanBot gone;
    // This bot was given no handle, so there is no record to find a map from.
    EXPECT_FALSE(getCurrentFreeArea(&gone, &at, &min, &max, &centre));
}

TEST_F(GroundSteeringTest, TheFreeDistanceAlongASegmentPastTheObstacleCircles) {
    IPIPhysical* body = vehicle()->getPhysical();
    // The table relies on this radius: the rows on a near circle and a short segment are blocked
    // because 0.5 is less than 1.
    ASSERT_EQ(body->getRadius(), 1.0f);
    struct Case {
        const char* name;
        Vec2 segment;
        std::vector<Circle> circles;
        bool free;
        float distance;
    };
    const float x = 100.5f, z = 100.5f;
    // The distance runs from the vehicle's position to the circle's edge, without taking off the
    // vehicle's own radius: 10 - 2 = 8. A circle at 22.5 has its edge at 20.5, past the end, so
    // all 20 stay free. One at 1.5 with radius 1 leaves 0.5, less than the vehicle's radius, and
    // blocks. A vehicle already inside a circle is blocked only towards its centre, so it can
    // still drive out.
    const Case cases[] = {
        {"nothing in the way: the whole segment", {0, 20}, {}, true, 20.0f},
        {"a circle across it: up to its edge", {0, 20}, {{Vec3(x, 0, z + 10), 2.0f}}, true, 8.0f},
        {"the nearer of two", {0, 20}, {{Vec3(x, 0, z + 15), 2.0f}, {Vec3(x, 0, z + 10), 2.0f}}, true, 8.0f},
        {"a circle beyond its end leaves the whole length", {0, 20}, {{Vec3(x, 0, z + 22.5f), 2.0f}}, true, 20.0f},
        {"a circle beside it", {0, 20}, {{Vec3(x + 5, 0, z + 10), 2.0f}}, true, 20.0f},
        {"a circle behind it", {0, 20}, {{Vec3(x, 0, z - 10), 2.0f}}, true, 20.0f},
        {"a circle nearer than the vehicle's radius blocks it", {0, 20}, {{Vec3(x, 0, z + 1.5f), 1.0f}}, false, 0},
        {"inside a circle toward its centre", {0, 20}, {{Vec3(x, 0, z + 1), 3.0f}}, false, 0},
        {"inside a circle away from its centre", {0, -20}, {{Vec3(x, 0, z + 1), 3.0f}}, true, 20.0f},
        {"a segment shorter than the vehicle's radius", {0, 0.5f}, {}, false, 0},
    };
    for (const Case& c : cases) {
        // The assignment drops the last row's rocks and puts in a handle without a record, which
        // has to be passed over and must not shorten the distance.
        bot.obstacles = {c_noHandle};
        for (const Circle& circle : c.circles) obstacle(circle);
        Vec2 offset(-1, -1);
        float distance = -1.0f;
        EXPECT_EQ(getFreeDistance(&bot, vehicle(), body, &c.segment, &offset, &distance), c.free) << c.name;
        // For a blocked segment only the result is checked, so the 0 in those rows is not an
        // expected distance.
        if (!c.free) continue;
        EXPECT_NEAR(distance, c.distance, 1e-4f) << c.name;
        // The offset is the segment cut to the free distance, so (0, 20) with 8 free gives (0, 8).
        // The rows that get here have a length of 20, so the division below is never by 0.
        const float length = std::sqrt(c.segment.x * c.segment.x + c.segment.y * c.segment.y);
        EXPECT_NEAR(offset.x, c.segment.x / length * c.distance, 1e-4f) << c.name;
        EXPECT_NEAR(offset.y, c.segment.y / length * c.distance, 1e-4f) << c.name;
    }
}

}  // namespace
}  // namespace groundsteeringtest
