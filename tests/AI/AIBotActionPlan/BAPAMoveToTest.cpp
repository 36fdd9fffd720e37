// The ground moves to a point: the direct move's fixed waypoint, the path-finding move's request and its waypoint
// along the bot's path (the exact end point inside the last cell with a radius of 0), the random threat base of
// their pose component, and how a plan outline shows the move kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/PlanTreePrinter.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/GroundMoveEntry.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedStatement.h"

namespace bapamovetotest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;

// Drives the two point moves against a recording bot, with the tests playing the path finder by
// setting the bot's fields. A direct move holds its point and leaves the bot's path alone, while
// the path-finding move asks for a path as it is constructed and takes later waypoints from the
// bot in updatePath. Fields that shape the request or the first waypoint must therefore be set
// before construction. The end condition is tested by running a move through an entry, and the
// random thresholds by putting the global generator into a chosen state.
constexpr uint32_t c_maskLow = 0x30, c_maskHigh = 0x1;

class BAPAMoveToTest : public ::testing::Test {
protected:
    // Constructing a move draws from the global generator, and one test seeds it outright, so its
    // state has to be put back afterwards.
    vdtest::RestoreGlobal<kesk::orn2::RandomGenerator> m_keepRandom{kesk::orn2::globalRandom};
    testsupport::PlanBot bot;
};

// The waypoint is the target's x and z, and the height of 3 shows up in getTarget alone.
// updatePath answers false and does not ask the bot for progress, so repeating it leaves the
// waypoint as it was.
TEST_F(BAPAMoveToTest, TheDirectMoveSteersAtItsTargetForTheWholeRun) {
    bool holds = false;
    auto* end = new testsupport::SwitchCondition(holds);
    BAPAMoveToDirect move(&bot, Vec3(12.5f, 3.0f, -7.25f), 9.0f, 6.75f, end, c_maskLow, c_maskHigh, 4, true);
    EXPECT_EQ(move.getType(), BAPSTMoveTo);
    EXPECT_FALSE(move.executesItself());
    EXPECT_FALSE(move.usesPathfinding());
    EXPECT_TRUE(move.getOption());
    // The high word lands above the low 32 bits: 0x1 and 0x30 give 0x100000030. The cast has to
    // come before the shift, since shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(move.getResourceMask(), uint64_t(c_maskHigh) << 32 | c_maskLow);
    EXPECT_EQ(move.getBehaviourId(), 4);
    EXPECT_EQ(move.getEndCondition(), end);
    EXPECT_EQ(end->getParent(), &move);
    EXPECT_EQ(move.getMaxSpeed(), 9.0f);
    EXPECT_EQ(move.getCruiseSpeed(), 6.75f);
    EXPECT_EQ(move.getTarget()->y, 3.0f);
    // The entries own the steering memory; the statement only starts it.
    EXPECT_EQ(move.getSteeringMode(), 0);
    EXPECT_EQ(move.getSteeringValue(), 0.0f);
    EXPECT_EQ(move.getSteeringHeading(), Vec2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(move.getArrivalRadius(), 0.1f);
    for (int step = 0; step < 3; ++step) {
        EXPECT_FALSE(move.updatePath(&bot)) << step;
        bool valid = false;
        EXPECT_EQ(*move.getWaypoint(&valid), Vec2(12.5f, -7.25f)) << step;
        EXPECT_TRUE(valid) << step;
    }
    EXPECT_EQ(*move.getTargetPoint(), Vec2(12.5f, -7.25f));
    EXPECT_TRUE(bot.pathRequests.empty()) << "no path is asked for";
    EXPECT_EQ(bot.progressUpdates, 0);
    // Without its entry the kind fails.
    const testsupport::PlanStep s = testsupport::stepPlan(move, bot);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.finished);
}

// No updatePath runs here, yet the waypoint is already the bot's current cell, so the constructor
// reads it. The sign of the radius reaches the request unchanged: -3 is asked for as -3, while
// getRadius returns 3. Choosing the second path changes the requested kind from 1 to 0.
TEST_F(BAPAMoveToTest, ThePathMoveAsksOnceForItsPathWithTheRadiusAsGiven) {
    struct Case {
        const char* name;
        bool secondPath;
        float radius;
        bool accepted;
        bool pathValid;
        int32_t kind;
        float kept;
        bool valid;
    };
    const Case cases[] = {
        {"a negative radius is asked for as given and kept as its size", false, -3.0f, true, true, 1, 3.0f, true},
        {"the second path", true, 2.0f, true, true, 0, 2.0f, true},
        {"a refused request leaves no waypoint", false, 2.0f, false, true, 1, 2.0f, false},
        {"a path without a point to steer to", false, 0.0f, true, false, 1, 0.0f, false},
    };
    for (const Case& c : cases) {
        testsupport::PlanBot asked;
        // These answers must be in place before the move is built, because it sends its request
        // and reads the first cell at that time.
        asked.pathAccepted = c.accepted;
        asked.pathValid = c.pathValid;
        // Differs from the destination (50.5, 70.25), so the waypoint can be seen to come from the
        // path; the cell's height of 7 is left out of it.
        asked.pathCell = MapPos{40, 7, 61};
        asked.pathFlag = true;
        BAPAMoveToFinding move(&asked, Vec3(50.5f, 2.0f, 70.25f), 5.0f, 3.75f, new BAPConTrue, c_maskLow, 0, 2,
                               c.secondPath, c.radius);
        ASSERT_EQ(asked.pathRequests.size(), 1u) << c.name;
        EXPECT_EQ(asked.pathRequests[0].kind, c.kind) << c.name;
        EXPECT_EQ(asked.pathRequests[0].radius, c.radius) << c.name;
        EXPECT_EQ(asked.pathRequests[0].destination.x, 50.5f) << c.name;
        EXPECT_EQ(asked.pathRequests[0].destination.z, 70.25f) << c.name;
        EXPECT_EQ(move.getRadius(), c.kept) << c.name;
        bool valid = !c.valid;
        const Vec2 waypoint = *move.getWaypoint(&valid);
        EXPECT_EQ(valid, c.valid) << c.name;
        // The point is compared only when it is valid, so these cases demand no particular value
        // after a failed request.
        if (c.valid) {
            EXPECT_EQ(waypoint, Vec2(40.0f, 61.0f)) << c.name;
            EXPECT_TRUE(move.getPathFlag()) << c.name;
        }
        EXPECT_TRUE(move.usesPathfinding()) << c.name;
        EXPECT_EQ(asked.progressUpdates, 0) << c.name;
    }
}

// The exact point replaces the cell only when the radius is 0, the bot is at the end and the end
// point falls in the cell it steers to. For cell (40, 61) the point (40.75, 61.5) lies inside,
// while 41.25 belongs to cell 41. A NaN coordinate lies in no cell, so the cell stays.
TEST_F(BAPAMoveToTest, ThePathMoveFollowsTheBotsPathAndEndsOnTheExactPointOnlyInsideTheLastCell) {
    struct Case {
        const char* name;
        float radius;
        bool atEnd;
        Vec2 end;
        bool pathValid;
        Vec2 waypoint;
        bool valid;
    };
    // The bot steers to cell (40, 61) now.
    const Case cases[] = {
        {"radius 0 at the end inside the last cell: the exact point", 0.0f, true, {40.75f, 61.5f}, true,
         {40.75f, 61.5f}, true},
        {"radius 0 at the end outside the last cell: the cell", 0.0f, true, {41.25f, 61.5f}, true, {40, 61}, true},
        {"radius 0 before the end: the cell", 0.0f, false, {40.75f, 61.5f}, true, {40, 61}, true},
        {"a radius at the end: the cell", 3.0f, true, {40.75f, 61.5f}, true, {40, 61}, true},
        {"an end point of no number: the cell", 0.0f, true, {std::nanf(""), 61.5f}, true, {40, 61}, true},
        {"a lost path leaves no waypoint", 3.0f, false, {}, false, {40, 61}, false},
    };
    for (const Case& c : cases) {
        testsupport::PlanBot follower;
        // A different cell during construction, so that a waypoint of (40, 61) proves that
        // updatePath read the path anew.
        follower.pathCell = MapPos{10, 0, 10};
        BAPAMoveToFinding move(&follower, Vec3(40.75f, 0.0f, 61.5f), 5.0f, 5.0f, new BAPConFalse, 0, 0, -1, false,
                               c.radius);
        follower.pathCell = MapPos{40, 3, 61};
        follower.arrived = c.atEnd;
        // The end point is the bot's and not the move's own target: in the second case the target
        // (40.75, 61.5) lies in the last cell, yet the cell is used because pathEnd is outside it.
        follower.pathEnd = c.end;
        follower.pathValid = c.pathValid;
        follower.pathProgress = true;
        // Set after construction, so the arrival radius cannot be a copy taken in the constructor.
        follower.bodyRadius = 0.7425f;
        // This answer tells of progress along the path, not of a usable waypoint: it is true for
        // the lost path as well.
        EXPECT_TRUE(move.updatePath(&follower)) << "the bot's progress is answered: " << c.name;
        EXPECT_EQ(follower.progressUpdates, 1) << c.name;
        bool valid = !c.valid;
        // Compared even when the flag is false: a lost path still leaves the cell in the returned
        // point.
        EXPECT_EQ(*move.getWaypoint(&valid), c.waypoint) << c.name;
        EXPECT_EQ(valid, c.valid) << c.name;
        EXPECT_EQ(move.getArrivalRadius(), 0.7425f) << "the bot's own: " << c.name;
    }
}

// The move's end condition is asked before its path moves on: a goal already reached leaves the bot's path alone.
TEST_F(BAPAMoveToTest, AnEndConditionThatHoldsFinishesTheMoveBeforeItsPathMoves) {
    bool holds = true;
    auto* end = new testsupport::SwitchCondition(holds);
    bot.pathCell = MapPos{3, 0, 4};
    BAPAMoveToFinding move(&bot, Vec3(3, 0, 4), 5.0f, 5.0f, end, 0, 0, -1, false, 0.0f);
    testsupport::GroundMoveEntry entry(1.0f);
    testsupport::PlanStep s;
    entry.execute(&move, &bot, &s.ok, &s.finished);
    EXPECT_TRUE(s.ok);
    EXPECT_TRUE(s.finished);
    // One question in all, so building the move did not ask the condition.
    EXPECT_EQ(end->asks, 1);
    EXPECT_EQ(bot.progressUpdates, 0) << "the path was not moved on";
    // The same move runs again. Now the path is advanced before steering is tried, and steering
    // then fails. Both runs end with finished true, so ok is what tells success from failure.
    holds = false;
    s = testsupport::PlanStep();
    entry.execute(&move, &bot, &s.ok, &s.finished);
    EXPECT_EQ(bot.progressUpdates, 1);
    EXPECT_TRUE(s.finished) << "a bot without a record of its own cannot be steered";
    EXPECT_FALSE(s.ok);
}

// The global generator's state whose next step gives the wanted state.
uint32_t stateBefore(uint32_t wanted) {
    constexpr uint64_t m = kesk::orn2::RandomGenerator::c_modulus;
    // Must equal the factor by which the generator multiplies its state in one step, or the seeds
    // computed here lead to other draws.
    const uint64_t step = (24112ull * 26143ull) % m;
    // The inverse of one step by Fermat: step^(m - 2).
    uint64_t inverse = 1, base = step;
    // Goes through the exponent's bits from the lowest: an exponent of 5, binary 101, takes in
    // base^1 and base^4 and skips base^2. Reducing after each product keeps the factors below m,
    // so with a modulus of 32 bits no product overflows 64.
    for (uint64_t e = m - 2; e; e >>= 1, base = base * base % m)
        if (e & 1) inverse = inverse * base % m;
    return uint32_t(uint64_t(wanted) * inverse % m);
}

// For 0x7FFFFFFE the shift leaves 0xFFFFFF and adding 1 gives 2^24, so u is 1 and the base is 1 +
// 14 = 15. For 5 the shift leaves 0, the or makes it 1 and adding 1 gives 2, so u is 2^-23 and the
// base lies just above 1. The pose component then draws once more and scales the base to at most
// six times its size.
TEST_F(BAPAMoveToTest, TheThreatBaseIsOneDrawBetweenOneAndFifteenBeforeThePoseComponentsOwn) {
    struct Case {
        const char* name;
        uint32_t drawn;
        float threatBase;
    };
    // u = (((s >> 7) | 1) + 1) · 2^-24: 1 for the top states, 2^-23 for the lowest.
    const Case cases[] = {
        {"the largest draw", 0x7FFFFFFEu, 15.0f},
        {"the smallest draw", 5u, 1.0f + 14.0f * 2.0f * 5.9604645e-8f},
    };
    for (const Case& c : cases) {
        // One step from this seed reaches the wanted state, so the constructor's first draw is the
        // chosen one.
        kesk::orn2::globalRandom.setSeed(stateBefore(c.drawn));
        // Starts where the first draw ends, so its next value is the one the pose component will
        // draw.
        kesk::orn2::RandomGenerator after(c.drawn);
        const float second = after.uniform();
        BAPAMoveToDirect move(nullptr, Vec3(), 1.0f, 1.0f, new BAPConTrue, 0, 0, -1, false);
        EXPECT_FLOAT_EQ(move.getThreatThreshold(), c.threatBase * 5.0f * second + c.threatBase) << c.name;
        EXPECT_GT(move.getThreatThreshold(), 1.0f) << c.name;
        EXPECT_EQ(kesk::orn2::globalRandom.state(), after.state()) << "two draws: " << c.name;
        EXPECT_EQ(move.getNormalPose(), c_poseStand) << c.name;
        EXPECT_EQ(move.getThreatPose(), c_poseLie) << c.name;
        EXPECT_EQ(move.getAreaPose(), c_poseCrouch) << c.name;
        EXPECT_EQ(move.getUpdateInterval(), 10.0f) << c.name;
    }
}

// The printer lists the serial first and then its children in the order they were added. The
// direct and the path-finding move share one type and so read the same, while the object move has
// its own.
TEST_F(BAPAMoveToTest, APlanOutlineShowsEachMoveByItsKind) {
    bot.pathCell = MapPos{1, 0, 1};
    auto* serial = new BAPCombinerSerial(-1);
    serial->addStatement(new BAPAMoveToDirect(&bot, Vec3(1, 0, 1), 1.0f, 1.0f, new BAPConTrue, 0, 0, -1, true));
    serial->addStatement(new BAPAMoveToFinding(&bot, Vec3(2, 0, 2), 1.0f, 1.0f, new BAPConTrue, 0, 0, -1, false, 0));
    serial->addStatement(new BAPAMoveToObjectFinding(&bot, c_noHandle, 5.0f, 1.0f, 1.0f, new BAPConTrue, 0, 0, -1,
                                                     false, nullptr, 2.0f));
    // Takes over the root; serial stays usable as a plain pointer for reaching the children below.
    std::unique_ptr<BAPStatement> plan(serial);
    PlanTreePrinter printer(plan.get(), &bot);
    EXPECT_EQ(printer.getTexts(),
              (std::vector<std::string>{"BAPSTSerial", "BAPSTMoveTo", "BAPSTMoveTo", "BAPSTMoveToObject"}));
    std::string described;
    // The third child is the object move, which can be described even though its handle resolves
    // to nothing.
    serial->getChildren()[2]->describe(1, described);
    EXPECT_EQ(described, "Standard debug.");
}

}  // namespace
}  // namespace bapamovetotest
