// The flying statements: the line a direction flight takes from the aircraft at its first step, the point a
// flight to an object heads for, the roll's references, and that each fails when no entry flies it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/InformationPlugIns.h"
#include "Engine/Core/Mat4.h"
#include "support/AircraftWorld.h"

namespace bapamoveto3dtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;

// For parts of 256 and more, neighbouring floats lie further apart than 1e-5, so a value such as
// 320 has to match exactly.
void expectVec(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// The axes go in as rows and the position as row 3. They are taken as given, so the caller must
// pass unit vectors at right angles.
Mat4 facing(const Vec3& right, const Vec3& up, const Vec3& forward, const Vec3& at) {
    Mat4 m = Mat4::fromRows(right, up, forward);
    m.setRow(3, at);
    return m;
}

TEST(BAPAMoveTo3dTest, ADirectionFlightFromADistanceTakesItsLineAtTheFirstStepOnly) {
    testsupport::AircraftWorld a(Vec3(10, 50, 20));
    BAPAMoveTo3dDirection line(300.0f, 60.0f, 40.0f, new BAPConFalse, 0, 0, 150.0f, -1);
    EXPECT_TRUE(line.isStartPending());
    // The start lies 300 ahead along the level heading, from z 20 to 320, and its height is the
    // 150 passed in, not the aircraft's own 50.
    line.resolveStart(&a.bot);
    EXPECT_FALSE(line.isStartPending());
    expectVec(line.getStart(), Vec3(10, 150, 320), "start");
    expectVec(line.getDirection(), Vec3(0, 0, 1), "direction");
    // Turned and moved, the line stays.
    a.plane->setTransform(facing(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(500, 80, 500)));
    // Taken again from the new pose, the line would start at 800/150/500 and run along +x. Keeping
    // the first one stops the path from swinging round with the aircraft that follows it.
    line.resolveStart(&a.bot);
    expectVec(line.getStart(), Vec3(10, 150, 320), "start kept");
    expectVec(line.getDirection(), Vec3(0, 0, 1), "direction kept");

    // Nose straight up: no level heading, so no direction.
    BAPAMoveTo3dDirection upwards(300.0f, 60.0f, 40.0f, new BAPConFalse, 0, 0, 150.0f, -1);
    a.plane->setTransform(facing(Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(10, 50, 20)));
    // The forward axis has no level part left to normalise, so the direction stays zero. 300 along
    // a zero direction adds nothing, which puts the start straight above the aircraft at height
    // 150.
    upwards.resolveStart(&a.bot);
    expectVec(upwards.getDirection(), Vec3(0, 0, 0), "straight up");
    expectVec(upwards.getStart(), Vec3(10, 150, 20), "start above");

    // A given line is kept as given, unnormalised.
    BAPAMoveTo3dDirection given(Vec3(1, 2, 3), 60.0f, 40.0f, Vec3(0, 0, 2), new BAPConFalse, 0, 0, 150.0f, -1);
    // A line given in full is never pending, so resolving it changes nothing and the direction
    // keeps its length of 2.
    EXPECT_FALSE(given.isStartPending());
    given.resolveStart(&a.bot);
    expectVec(given.getStart(), Vec3(1, 2, 3), "given start");
    expectVec(given.getDirection(), Vec3(0, 0, 2), "given direction");

    // Without a record for the bot the line waits.
    testsupport::PlanBot stranger;
    BAPAMoveTo3dDirection waiting(300.0f, 60.0f, 40.0f, new BAPConFalse, 0, 0, 150.0f, -1);
    // The line stays pending on failure, so a later step can still take it once the bot has a
    // record.
    waiting.resolveStart(&stranger);
    EXPECT_TRUE(waiting.isStartPending());
}

TEST(BAPAMoveTo3dTest, TheFlyPointIsTheTargetsWholePositionAndStaysWhenTheTargetIsGone) {
    testsupport::AircraftWorld a;
    testsupport::GroundBody& mover = a.other("jetAI", Vec3(300, 120, 40), true);
    BAPAMoveTo3dObject chase(a.g.handle(mover), 50.0f, 0.0f, 20.0f, 100.0f, new BAPConFalse, 0, 0, -1);
    EXPECT_TRUE(chase.usesEstimate());
    expectVec(*chase.getFlyPoint(), Vec3(300, 120, 40), "height included");
    mover.setPosition(Vec3(310, 130, 45));
    // The point is looked up again on each call, so a caller that wants to follow the target has
    // to ask again.
    expectVec(*chase.getFlyPoint(), Vec3(310, 130, 45), "followed");

    a.g.kind("rockAI", false);
    testsupport::GroundBody& rock = a.g.body("rockAI", Vec3(20, 15, 30), 1.0f);
    BAPAMoveTo3dObject toRock(a.g.handle(rock), 50.0f, 0.0f, 20.0f, 100.0f, new BAPConFalse, 0, 0, -1);
    // Without a mobile record there is no estimate to use, but the position must still be found.
    EXPECT_FALSE(toRock.usesEstimate());
    expectVec(*toRock.getFlyPoint(), Vec3(20, 15, 30), "a target without a mobile record");

    const uint32_t gone = a.g.handle(mover);
    // The handle is fetched before the erase because it needs the body. Index 1 is the mover,
    // after the aircraft and before the rock, and the check below confirms that the right one
    // went. The reference to it must not be used from here on.
    a.g.bodies.erase(a.g.bodies.begin() + 1);
    ASSERT_EQ(a.g.w.table.resolve(gone), nullptr);
    // The statement falls back on the point it stored at its last successful lookup, so the flight
    // carries on to where the target was last known.
    expectVec(*chase.getFlyPoint(), Vec3(310, 130, 45), "the last point");
}

TEST(BAPAMoveTo3dTest, TheRollTakesTheLevelHeadingAndTheUpAxisAsItsReferences) {
    testsupport::AircraftWorld a;
    // Nose 30 degrees up towards +x.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    a.plane->setTransform(facing(Vec3(0, 0, -1), Vec3(-s, c, 0), Vec3(c, s, 0), Vec3(100, 100, 100)));
    BAPARoll3d roll(&a.bot, 1, 4.712389f, 60.0f, new BAPConFalse, 0, 0, 100.0f, -1);
    // The nose axis is about 0.866/0.5/0; dropping its height and normalising the rest gives
    // 1/0/0. The up axis, about -0.5/0.866/0, keeps its tilt in the two references below.
    expectVec(roll.getHeadingRef(), Vec3(1, 0, 0), "heading");
    expectVec(roll.getRollRef(), Vec3(-s, c, 0), "roll");
    expectVec(roll.getQuadrantRef(), Vec3(-s, c, 0), "quadrant");
    // 4.712389 is three quarters of a turn in radians. It is kept as given and not wrapped to the
    // shorter -90 degrees, which would roll the other way.
    EXPECT_EQ(roll.m_rollAngle, 4.712389f);
    expectVec(roll.m_recorded.right, Vec3(), "nothing recorded yet");
}

TEST(BAPAMoveTo3dTest, WithoutAnEntryEachFails) {
    testsupport::AircraftWorld a;
    std::vector<std::unique_ptr<BAPStatement>> statements;
    statements.emplace_back(new BAPAMoveTo3d(&a.bot, Vec3(0, 100, 0), 60.0f, 40.0f, new BAPConFalse, 0, 0, 100.0f, -1));
    statements.emplace_back(new BAPAMoveTo3dDirection(300.0f, 60.0f, 40.0f, new BAPConFalse, 0, 0, 150.0f, -1));
    statements.emplace_back(new BAPAMoveTo3dObject(a.bot.handle, 50.0f, 0.0f, 20.0f, 100.0f, new BAPConFalse, 0, 0, -1));
    statements.emplace_back(new BAPARoll3d(&a.bot, 0, 4.712389f, 60.0f, new BAPConFalse, 0, 0, 100.0f, -1));
    // The order has to match the order in which the statements were added, as they are compared by
    // index.
    const BAPStatementType kinds[] = {BAPSTMoveTo, BAPSTMoveToDirection, BAPSTMoveToObject, BAPSTRoll3d};
    for (size_t i = 0; i < statements.size(); ++i) {
        bool ok = true, finished = false;
        EXPECT_FALSE(statements[i]->execute(&a.bot, &ok, &finished)) << i;
        EXPECT_FALSE(ok) << i;
        EXPECT_TRUE(finished) << i;
        EXPECT_EQ(statements[i]->getType(), kinds[i]);
        EXPECT_FALSE(statements[i]->executesItself());
    }
    // The failed step still takes the line before it gives up, so a failure does not mean that the
    // statement is unchanged.
    EXPECT_FALSE(static_cast<BAPAMoveTo3dDirection&>(*statements[1]).isStartPending()) << "its own step takes the line";
}

}  // namespace
}  // namespace bapamoveto3dtest
