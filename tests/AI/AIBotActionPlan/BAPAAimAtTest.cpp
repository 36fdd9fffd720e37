// The aim statements over a small AI world: the shared result that stands for the solve, the target the bot does
// not sense, the solve that fails and keeps the last direction, the target that goes, the point and aircraft forms,
// and the correction from the bot's shot record.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPVariable.h"
#include "AI/VDEnvironment.h"
#include "support/AIWorld.h"
#include "support/PlanBot.h"

namespace bapaaimattest {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using testsupport::PlanBot;

// At 100 a second the target 40 away is reached in about 0.4 s, and a point 50 away in 0.5 s.
constexpr float c_speed = 100.0f;
constexpr float c_precision = 0.5f;

// The shooter stands at the origin and the target 40 away along +z, both still. The bot starts
// with nothing in view, so a test that wants the target sensed sets seenHandle itself; until then
// an object statement depends on its flag for unsensed targets.
class BAPAAimAtTest : public testing::Test {
protected:
    BAPAAimAtTest() {
        w.kind("shooter", {AIObjectPlugInType::Physical});
        w.kind("target", {AIObjectPlugInType::Physical});
        shooter = AIWorld::ai(w.place("shooter", Vec3(0, 0, 0), 1));
        targetObject = w.place("target", Vec3(0, 0, 40), 2);
        target = AIWorld::ai(targetObject)->getInformationHandle(1);
        bot.handle = shooter->getInformationHandle(1);
        // Row 3 is the translation, so the muzzle sits 1 above the shooter while the identity axes
        // keep its forward along +z. Aiming at the target's position therefore means aiming
        // slightly down, 1 over 40.
        muzzle.setRow(3, Vec3(0, 1, 0));
    }

    // One solve of the statement from the muzzle at the rifle's speed.
    bool solve(BAPAAimAt& aim, Vec3& dir, float speed = c_speed) {
        // The 1.0f after the speed keeps gravity in the solve; the aircraft test below passes 0 in
        // that place to get a straight shot. Passing the bot lets the statement read what it
        // senses and its shot record, and write the tracking point back.
        return aim.computeAimDirection(muzzle, Vec3(), Vec3(), false, Vec3(1, 1, 1), dir, c_precision, 0.0f, speed,
                                       1.0f, false, &bot);
    }

    AIWorld w;
    AIObject* shooter = nullptr;
    kesk::orn2::world::IObject* targetObject = nullptr;
    uint32_t target = 0;
    PlanBot bot;
    Mat4 muzzle = Mat4::identity();
};

TEST_F(BAPAAimAtTest, BothSharedVariablesStandForTheSolveAndLeaveTheStatementAsItWas) {
    BAPVariable<bool> valid(nullptr, true);
    // The shared direction points away from the target, so getting it back can only mean that the
    // variable was used and nothing was solved.
    BAPVariable<Vec3> direction(nullptr, Vec3(0, 0, -1));
    BAPAAimAtObject aim(&bot, target, Vec3(), new BAPConFalse, 0, 0, -1, true, &valid, &direction);
    Vec3 dir;
    EXPECT_TRUE(solve(aim, dir));
    EXPECT_EQ(dir, Vec3(0, 0, -1));
    // The shared result is passed through without being stored: the statement's own validity and
    // direction stay unset even though the call succeeded.
    EXPECT_FALSE(aim.isAimValid());
    EXPECT_FALSE(aim.getAimDirection(dir));
    // The target is still in reach, so a real solve would succeed; the failure has to come from
    // the variable.
    valid.value = false;
    EXPECT_FALSE(solve(aim, dir)) << "the validity is the variable's";

    // One variable alone does not stand for the solve.
    BAPAAimAtObject half(&bot, target, Vec3(), new BAPConFalse, 0, 0, -1, true, &valid, nullptr);
    // The validity variable still holds false from above, yet this call succeeds, so with the
    // direction variable missing the statement ignores it and solves for itself.
    EXPECT_TRUE(solve(half, dir));
    EXPECT_TRUE(half.isAimValid());
}

TEST_F(BAPAAimAtTest, AnUnsensedTargetIsAimedAtOnlyWhenAllowedAndASeenOneAtThePointSeenOnIt) {
    Vec3 dir;
    // The false after the behaviour id forbids aiming at a target the bot does not sense. The
    // target is in easy reach, so the refusal comes from that flag and not from the solver.
    BAPAAimAtObject refused(&bot, target, Vec3(), new BAPConFalse, 0, 0, -1, false, nullptr, nullptr);
    EXPECT_FALSE(solve(refused, dir));
    EXPECT_FALSE(refused.isAimValid());

    BAPAAimAtObject allowed(&bot, target, Vec3(), new BAPConFalse, 0, 0, -1, true, nullptr, nullptr);
    ASSERT_TRUE(solve(allowed, dir));
    Vec3 point;
    ASSERT_TRUE(allowed.getAimPoint(point));
    EXPECT_LT(kesk::orn2::distance(point, Vec3(0, 0, 40)), 1e-3f) << "the target's position";
    // From 1 up at the muzzle to the target at 0 the line drops 1 over 40, which leaves z at about
    // 0.9997 before gravity is allowed for.
    EXPECT_GT(dir.z, 0.99f);
    EXPECT_EQ(allowed.getMuzzleTransform()->row(3), Vec3(0, 1, 0));
    float hit = 0.0f;
    EXPECT_TRUE(allowed.getHitTime(hit));
    EXPECT_EQ(bot.shot.trackingPoint, point) << "the next followed shot is measured against the aim point";

    // Seen 1.5 up its body: the refusing statement aims there.
    bot.seenHandle = target;
    bot.seen.localPoint = Vec3(0, 1.5f, 0);
    ASSERT_TRUE(solve(refused, dir));
    ASSERT_TRUE(refused.getAimPoint(point));
    EXPECT_LT(kesk::orn2::distance(point, Vec3(0, 1.5f, 40)), 1e-3f);
}

TEST_F(BAPAAimAtTest, AFailedSolveKeepsTheLastDirectionAndAGoneTargetFails) {
    BAPAAimAtObject aim(&bot, target, Vec3(), new BAPConFalse, 0, 0, -1, true, nullptr, nullptr);
    Vec3 first;
    ASSERT_TRUE(solve(aim, first));
    // The odd starting value shows that the failing call below does write the direction, and does
    // not just leave the caller's vector alone.
    Vec3 dir(9, 9, 9);
    // Far beyond a slow round's reach under gravity.
    ASSERT_LT(vdEnvironment->getGravity(), 0.0f);
    // On level ground a round reaches at most speed squared over gravity: at 1 a second and 9.81
    // that is about 0.1, against a target 40 away. Without gravity even this slow round would
    // arrive, hence the check before it.
    EXPECT_FALSE(solve(aim, dir, 1.0f));
    EXPECT_EQ(dir, first) << "the direction handed back is the last one found";
    // After a failure the last direction still comes back from the solve, but the getter refuses
    // it, so a caller has to go by the returned flag and not by the vector.
    EXPECT_FALSE(aim.getAimDirection(dir));
    EXPECT_FALSE(solve(aim, dir, 0.0f)) << "a weapon without exit velocity has no solution";

    Vec3 toward;
    // The vector is measured from the point passed in, not from the muzzle, and keeps its length:
    // 40 less 10 is 30.
    ASSERT_TRUE(aim.getTargetVector(Vec3(0, 0, 10), toward));
    EXPECT_EQ(toward, Vec3(0, 0, 30));
    // Destroying the target comes last because the checks above need it. The statement still holds
    // the old handle, and both calls must fail once it leads nowhere.
    targetObject->destroy();
    EXPECT_FALSE(aim.getTargetVector(Vec3(), toward));
    EXPECT_FALSE(solve(aim, dir));
}

TEST_F(BAPAAimAtTest, ThePointFormsAimAtTheirPointAndTheirOwnStepsOnlyFail) {
    BAPVariable<Vec3> at(nullptr, Vec3(30, 1, 0));
    BAPAAimAtPoint ground(&bot, &at, Vec3(0, 0, 10), new BAPConFalse, 0, 0, -1, nullptr, nullptr);
    Vec3 dir;
    ASSERT_TRUE(solve(ground, dir));
    // The offset is added to the variable's point: 30/1/0 plus 0/0/10 is 30/1/10. From the muzzle
    // at 0/1/0 that is 30 across and 10 ahead, a length of 31.62, so x is 30 / 31.62 = 0.949. The
    // tolerance leaves room for the small lift against gravity.
    EXPECT_NEAR(dir.x, 0.949f, 5e-3f) << "toward 30/1/10 from the muzzle";
    Vec3 toward;
    EXPECT_TRUE(ground.getTargetVector(Vec3(), toward));
    EXPECT_EQ(toward, Vec3(30, 1, 0)) << "the offset is the solve's";

    BAPAAimAtObject3d plane(&bot, target, Vec3(), new BAPConFalse, 0, 0, -1, 50.0f, 150.0f);
    // Point and offset add up to 0/1/40, level with the muzzle.
    BAPAAimAtPoint3d fixed(Vec3(0, 1, 20), Vec3(0, 0, 20), new BAPConFalse, 0, 0, -1, 75.0f, 150.0f);
    // The object form at the target's position (it senses none), the point form at its point and offset.
    const std::pair<BAPAAimAt3d*, Vec3> aims[] = {{&plane, Vec3(0, 0, 40)}, {&fixed, Vec3(0, 1, 40)}};
    for (const auto& [aim, expected] : aims) {
        // The aircraft form takes neither a bot nor a correction, so the shot record plays no part
        // in it.
        ASSERT_TRUE(aim->computeAimDirection(muzzle, Vec3(), Vec3(), dir, c_precision, 0.0f, c_speed, 1.0f, false));
        Vec3 point;
        ASSERT_TRUE(aim->getAimPoint(point));
        EXPECT_LT(kesk::orn2::distance(point, expected), 1e-3f);
        Vec3 predicted;
        // Neither target moves, so the predicted position has to match the aim point.
        aim->predictTargetPosition(0.0f, predicted);
        EXPECT_LT(kesk::orn2::distance(predicted, expected), 1e-3f);
    }

    for (BAPStatement* statement : {static_cast<BAPStatement*>(&ground), static_cast<BAPStatement*>(&plane)}) {
        // Both flags start at the opposite of what is expected, so the step must write them
        // itself.
        bool ok = true, finished = false;
        EXPECT_FALSE(statement->execute(&bot, &ok, &finished));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(finished);
        EXPECT_EQ(statement->getType(), BAPSTAimAt);
        EXPECT_FALSE(statement->executesItself());
    }
}

TEST_F(BAPAAimAtTest, AnAircraftsStraightShotPassesClosestAtTheTarget) {
    BAPAAimAtPoint3d fixed(Vec3(0, 1, 50), Vec3(), new BAPConFalse, 0, 0, -1, 50.0f, 150.0f);
    Vec3 dir;
    // The result is not checked, as the call is only needed to give the statement its muzzle,
    // speed and target sample before the closest approach is asked for. The 0 after the speed
    // switches gravity off, so the shot covers the 50 to the point in 0.5 s.
    fixed.computeAimDirection(muzzle, Vec3(), Vec3(), dir, c_precision, 0.0f, c_speed, 0.0f, false);
    Vec3 at;
    float when = 0.0f;
    ASSERT_TRUE(fixed.findClosestApproach(at, when)) << "along the muzzle's forward axis, without gravity";
    EXPECT_NEAR(when, 0.5f, 1e-4f);
    EXPECT_LT(kesk::orn2::distance(at, Vec3(0, 1, 50)), 1e-3f);
}

// The shot record's correction, one case a row: what the record holds, the time since the last shot and what
// the correction becomes. The result is measured against the aim point the shot was fired at; the tracking point
// stands elsewhere, as a later solve leaves it.
TEST_F(BAPAAimAtTest, TheCorrectionFollowsTheShotRecordAndDecaysAfterTenSecondsWithoutAShot) {
    struct Case {
        const char* what;
        bool pending;
        bool reached;
        Vec3 firedAt;
        Vec3 passPoint;
        Vec3 lastPoint;
        float sinceShot;
        Vec3 before;
        Vec3 after;
    };
    // A shot that fell short raises the correction by a tenth of its ground distance from the aim
    // point: 20 away adds 2 to y, from 1 to 3. One that reached the range takes off 0.8 of its
    // miss, so 1 to the side gives -0.8. A pass at right angles to the aim, or an aim straight
    // down, leaves the correction as it was. Without a result it shrinks by a hundredth per call,
    // but only once more than 10 s have passed: exactly 10 changes nothing.
    const Case cases[] = {
        {"short of the aim point, 20 away on the ground", true, false, Vec3(0, 5, 0), Vec3(), Vec3(12, 5, 16), 0.0f,
         Vec3(1, 1, 1), Vec3(1, 3, 1)},
        {"reached the aim point's range one to the side", true, true, Vec3(0, 0, 100), Vec3(1, 0, 100), Vec3(), 0.0f,
         Vec3(), Vec3(-0.8f, 0, 0)},
        {"reached it at right angles to the aim", true, true, Vec3(0, 0, 100), Vec3(100, 0, 0), Vec3(), 0.0f,
         Vec3(1, 2, 3), Vec3(1, 2, 3)},
        {"reached it straight up", true, true, Vec3(0, 0, 100), Vec3(0, 100, 0), Vec3(), 0.0f, Vec3(1, 2, 3),
         Vec3(1, 2, 3)},
        {"fired straight down at its aim point", true, true, Vec3(0, -100, 0), Vec3(0, -100, 1), Vec3(), 0.0f,
         Vec3(1, 2, 3), Vec3(1, 2, 3)},
        {"no result, 10.5 s after the last shot", false, false, Vec3(), Vec3(), Vec3(), 10.5f, Vec3(1, 2, 3),
         Vec3(0.99f, 1.98f, 2.97f)},
        {"no result, 10 s after the last shot", false, false, Vec3(), Vec3(), Vec3(), 10.0f, Vec3(1, 2, 3),
         Vec3(1, 2, 3)},
    };
    // The clock is moved once, ahead of the loop, because each row counts its last shot back from
    // 100; 10.5 s before is 89.5.
    w.main.advanceTime(100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each row keeps the correction and flags of the row before from leaking
        // in.
        bot.shot = ShotFeedback();
        bot.shot.resultPending = c.pending;
        bot.shot.passedTracking = c.reached;
        bot.shot.launchPoint = Vec3();
        bot.shot.trackedPoint = c.firedAt;
        bot.shot.trackingPoint = Vec3(-30, 7, 45);
        bot.shot.passPoint = c.passPoint;
        bot.shot.lastTrackedPoint = c.lastPoint;
        bot.shot.aimCorrection = c.before;
        bot.lastShotTime = 100.0f - c.sinceShot;
        const Vec3 got = BAPAAimAt::updateAimCorrection(&bot);
        EXPECT_NEAR(got.x, c.after.x, 1e-3f);
        EXPECT_NEAR(got.y, c.after.y, 1e-3f);
        EXPECT_NEAR(got.z, c.after.z, 1e-3f);
        EXPECT_EQ(bot.shot.aimCorrection, got);
        // The result is used up by the update, so a second call cannot apply the same miss twice.
        EXPECT_FALSE(bot.shot.resultPending);
    }
}

TEST_F(BAPAAimAtTest, TheCorrectionMovesTheShotButNotTheAimPoint) {
    BAPAAimAtObject aim(&bot, target, Vec3(), new BAPConFalse, 0, 0, -1, true, nullptr, nullptr);
    Vec3 straight, raised;
    ASSERT_TRUE(solve(aim, straight));
    Vec3 point;
    aim.getAimPoint(point);
    // Set by hand with no result pending, so the solve takes the correction as it stands.
    bot.shot.aimCorrection = Vec3(0, 2, 0);
    // A sample within a millisecond of the last would be ignored.
    w.main.advanceTime(0.1f);
    ASSERT_TRUE(solve(aim, raised));
    // 2 higher at 40 away changes the slope by 2 / 40 = 0.05; the limit of 0.04 leaves some room
    // for the arc.
    EXPECT_GT(raised.y, straight.y + 0.04f) << "aimed about 2 higher at 40";
    Vec3 again;
    aim.getAimPoint(again);
    // The aim point is what the next shot is measured against. If it moved with the correction,
    // each miss would be judged from a shifted point and the corrections would feed on themselves.
    EXPECT_LT(kesk::orn2::distance(again, point), 1e-3f);
}

}  // namespace
}  // namespace bapaaimattest
