// The precision conditions against aim statements whose error the test scripts: the precision's floor, the strict
// and inclusive comparisons of the two forms, waiting for the closest approach, the aimer-only shortcut, a gone
// target or missing solution, and the bomb's two errors; and the look deviation against the view of the bot's
// player.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AI/AIBotActionPlan/BAPAAimAt.h"
#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPATurn.h"
#include "AI/AIBotActionPlan/BAPCConPrecision.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIPlayerRef.h"
#include "support/AIWorld.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/SensingWorld.h"

namespace bapcconprecisiontest {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;
using testsupport::AIWorld;
using testsupport::PlanBot;

// A ground aim statement whose solution aims at the origin and whose shot misses it by sqrt(error) along x.
class ScriptedAim final : public BAPAAimAt {
public:
    // The base gets null pointers and neutral numbers. The answers come from the overrides below,
    // which read the public fields at the moment of the call, so a test can change the aim between
    // two evaluations of the same condition.
    ScriptedAim() : BAPAAimAt(nullptr, Vec3(), nullptr, 0, 0, -1, nullptr, nullptr) {}
    bool isObjectTarget() const override { return true; }
    bool computeAimDirection(const Mat4&, const Vec3&, const Vec3&, bool, const Vec3&, Vec3&, float, float, float,
                             float, bool, Bot*) override {
        return valid;
    }
    bool getTargetVector(const Vec3&, Vec3&) const override { return true; }
    const Mat4* getMuzzleTransform() const override { return &muzzle; }
    bool isAimValid() const override { return valid; }
    // The direction is written even when the aim is not valid, so a caller has to go by the return
    // value and not by what it finds in out.
    bool getAimDirection(Vec3& out) const override {
        out = direction;
        return valid;
    }
    // The aim point is the origin. The offset that getProjectilePosition returns is therefore the
    // whole miss distance.
    bool getAimPoint(Vec3& out) const override {
        out = Vec3();
        return valid;
    }
    bool getHitTime(float& out) const override {
        out = 1.0f;
        return valid;
    }
    // The error is a squared distance: an error of 4 puts the shot at x = 2, whose squared
    // distance from the origin is 4 again. That is the scale of getPrecisionSquared, so the errors
    // in the tests can be read directly against it.
    void getProjectilePosition(Vec3& out, float) const override { out = Vec3(std::sqrt(error), 0, 0); }

    bool valid = true;
    float error = 0.0f;
    // This is the forward row of the identity muzzle below, so at the start the weapon already
    // points along its solution.
    Vec3 direction{0, 0, 1};
    Mat4 muzzle = Mat4::identity();
};

// The aircraft's form, with a closest approach that misses the predicted target by sqrt(closestError).
class ScriptedAim3d final : public BAPAAimAt3d {
public:
    ScriptedAim3d() : BAPAAimAt3d(Vec3(), nullptr, 0, 0, -1, 0.0f, 0.0f) {}
    bool isObjectTarget() const override { return true; }
    bool getTargetVector(const Vec3&, Vec3&) const override { return true; }
    bool computeAimDirection(const Mat4&, const Vec3&, const Vec3&, Vec3&, float, float, float, float,
                             bool) override {
        return valid;
    }
    bool isAimValid() const override { return valid; }
    bool getAimPoint(Vec3& out) const override {
        out = Vec3();
        return valid;
    }
    bool getHitTime(float& out) const override {
        out = 1.0f;
        return valid;
    }
    void getProjectilePosition(Vec3& out, float) const override { out = Vec3(std::sqrt(error), 0, 0); }
    // This succeeds whatever valid says and reports a time later than the hit time of 1. The miss
    // lies along y while the shot's miss lies along x, which keeps the two errors independent of
    // one another.
    bool findClosestApproach(Vec3& outPosition, float& outTime) const override {
        outPosition = Vec3(0, std::sqrt(closestError), 0);
        outTime = 2.0f;
        return true;
    }
    // The predicted target stays at the origin for whatever time is asked, so the distance from
    // the closest approach to it is exactly sqrt(closestError).
    void predictTargetPosition(float, Vec3& out) const override { out = Vec3(); }

    bool valid = true;
    float error = 0.0f;
    float closestError = 0.0f;
};

class BAPCConPrecisionTest : public testing::Test {
protected:
    // A kind has to be registered before an object of it can be placed. The shooter is on side 1
    // and the target on side 2, but both handles are taken from the information held for side 1,
    // the side the bot sees the world from.
    BAPCConPrecisionTest() {
        w.kind("shooter", {AIObjectPlugInType::Armament});
        w.kind("target", {AIObjectPlugInType::Physical});
        shooter = AIWorld::ai(w.place("shooter", Vec3(), 1));
        bot.handle = shooter->getInformationHandle(1);
        targetObject = w.place("target", Vec3(0, 0, 40), 2);
        target = AIWorld::ai(targetObject)->getInformationHandle(1);
    }

    // The answers to a run of errors.
    template <typename Condition, typename Aim>
    std::vector<bool> run(Condition& condition, Aim& scripted, const std::vector<float>& errors) {
        // The error is set just before each evaluation, so answer i belongs to errors[i]. A
        // waiting condition remembers earlier errors, hence the order within a list matters, and a
        // second run on the same condition continues where the first one stopped. The scripted aim
        // must be the statement the condition was built on, or the errors have no effect.
        std::vector<bool> out;
        for (float e : errors) {
            scripted.error = e;
            out.push_back(condition.evaluate(&bot));
        }
        return out;
    }

    AIWorld w;
    AIObject* shooter = nullptr;
    kesk::orn2::world::IObject* targetObject = nullptr;
    uint32_t target = 0;
    PlanBot bot;
    // The conditions hold pointers to these two statements. As fixture members they outlive the
    // conditions, which are locals of the test bodies.
    ScriptedAim aim;
    ScriptedAim3d aim3d;
};

// The floor is a precision of 0.1: 0.05 squared would be 0.0025, but 0.01 is kept, the same as for
// 0.1 itself. Above the floor the plain square is expected, 4 for 2.
TEST_F(BAPCConPrecisionTest, ThePrecisionIsKeptSquaredAboveItsFloor) {
    struct Case {
        float precision;
        float squared;
    };
    for (const Case& c : {Case{0.05f, 0.01f}, Case{0.1f, 0.01f}, Case{1.0f, 1.0f}, Case{2.0f, 4.0f}}) {
        EXPECT_FLOAT_EQ(BAPCConPrecision(target, &aim, c.precision, false).getPrecisionSquared(), c.squared);
        EXPECT_FLOAT_EQ(BAPCConPrecision3d(target, &aim3d, c.precision, false).getPrecisionSquared(), c.squared);
    }
}

// A precision of 2 is compared as 4. The error 4 comes back exactly, since its root is 2, so the
// first entry of each list really tests equality: the ground form needs less than 4, the
// aircraft's form accepts 4 itself.
TEST_F(BAPCConPrecisionTest, AnErrorEqualToThePrecisionMissesOnTheGroundAndHitsInTheAir) {
    BAPCConPrecision ground(target, &aim, 2.0f, false);
    BAPCConPrecision3d air(target, &aim3d, 2.0f, false);
    EXPECT_EQ(run(ground, aim, {4.0f, 3.9f, 4.1f}), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(run(air, aim3d, {4.0f, 3.9f, 4.1f}), (std::vector<bool>{true, true, false}));
    // Both conditions report to the same bot: one true answer from the ground form and two from
    // the aircraft's form make three.
    EXPECT_EQ(bot.precisionTimes.size(), 3u) << "each true answer marks the aim precise";

    // An error of 0 would satisfy both forms, so the false answers can come only from the missing
    // solution.
    aim.valid = aim3d.valid = false;
    EXPECT_EQ(run(ground, aim, {0.0f}), std::vector<bool>{false}) << "no solution";
    EXPECT_EQ(run(air, aim3d, {0.0f}), std::vector<bool>{false});
    // The solutions are restored before the target goes, so that the next false answers have the
    // destroyed target as their single cause.
    aim.valid = aim3d.valid = true;
    targetObject->destroy();
    EXPECT_EQ(run(ground, aim, {0.0f}), std::vector<bool>{false}) << "the target is gone";
    EXPECT_EQ(run(air, aim3d, {0.0f}), std::vector<bool>{false});
}

TEST_F(BAPCConPrecisionTest, WaitingForTheClosestFiresOnceAfterAPreciseBest) {
    BAPCConPrecision ground(target, &aim, 2.0f, true);
    BAPCConPrecision3d air(target, &aim3d, 2.0f, true);
    // The answer comes one look late. At 1 the error is still shrinking, and only the rise to 2
    // shows that the closest point has been passed, so the fourth look fires.
    const std::vector<bool> approach{false, false, false, true};
    EXPECT_EQ(run(ground, aim, {9, 4, 1, 2}), approach);
    // The marks follow precise looks, not just true answers. The error of 4 counts here although
    // the ground form without waiting turns it down, so the comparison made while waiting is
    // inclusive.
    EXPECT_EQ(bot.precisionTimes.size(), 3u) << "at 4 and 1, and when it fires";
    EXPECT_EQ(run(air, aim3d, {9, 4, 1, 2}), approach);

    // Not precise at its best: nothing fires, and a new approach starts over.
    bot.precisionTimes.clear();
    EXPECT_EQ(run(ground, aim, {9, 16}), (std::vector<bool>{false, false}));
    EXPECT_TRUE(bot.precisionTimes.empty());
    // The decision rests on the best error of the approach, not on the current one: 5 is beyond
    // the limit of 4, but the best was 3, so the condition fires. The failed approach that ended
    // at 16 leaves nothing behind that would prevent it.
    EXPECT_EQ(run(ground, aim, {3, 5}), (std::vector<bool>{false, true}));

    // An aim held still on a precise error fires at every second look; one held still off the mark never does.
    EXPECT_EQ(run(ground, aim, {1, 1, 1, 1}), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(run(air, aim3d, {1, 1, 1, 1}), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(run(ground, aim, {9, 9, 9}), (std::vector<bool>{false, false, false}));
}

TEST_F(BAPCConPrecisionTest, AWeaponAimedByTheAimerAloneIsPreciseOnceTheMuzzleLiesAlongTheSolution) {
    testsupport::NeutralWeapon launcher;
    // The error of 100 used below is far over the limit of 1, so a true answer can come only from
    // comparing the muzzle with the solution.
    launcher.weaponTemplate.m_useAimerOnly = true;
    shooter->getArmament()->setWeapons({&launcher});
    shooter->getArmament()->setActiveWeapon(0, 1);
    BAPCConPrecision ground(target, &aim, 1.0f, false);
    EXPECT_EQ(run(ground, aim, {100.0f}), std::vector<bool>{true}) << "muzzle forward along the solution";
    // The vector has length 1, since 0.02 + 0.98 = 1, and is tilted up by about 8 degrees. Its
    // cosine with the muzzle's forward axis is about 0.99, which is not close enough for the
    // shortcut.
    aim.direction = Vec3(0, std::sqrt(0.02f), std::sqrt(0.98f));
    EXPECT_EQ(run(ground, aim, {100.0f, 0.5f}), (std::vector<bool>{false, true})) << "else the error decides";
    // The muzzle lies along the solution again but the flag is off. The false answer shows that
    // the alignment alone does not replace the error test.
    launcher.weaponTemplate.m_useAimerOnly = false;
    aim.direction = Vec3(0, 0, 1);
    EXPECT_EQ(run(ground, aim, {100.0f}), std::vector<bool>{false});
}

TEST_F(BAPCConPrecisionTest, ABombIsReleasedOnTheAimOrTheClosestApproach) {
    BAPCConBombPrecision3d bomb(&aim3d, 2.0f, false);
    // A closest approach with an error of 100 cannot pass the limit of 4, so the first two answers
    // depend on the aim's own error. That comparison includes the limit: 4 passes and 4.1 does
    // not.
    aim3d.closestError = 100.0f;
    EXPECT_EQ(run(bomb, aim3d, {4.0f, 4.1f}), (std::vector<bool>{true, false}));
    // Now the roles are swapped: the aim's error fails and the closest approach sits exactly on
    // the limit. One of the two being precise is enough.
    aim3d.closestError = 4.0f;
    EXPECT_EQ(run(bomb, aim3d, {100.0f}), std::vector<bool>{true}) << "the closest approach is precise";
    // Both errors would pass at this point, 0 for the aim and 4 for the closest approach, so the
    // missing handle alone makes the answer false.
    bot.handle = c_noHandle;
    EXPECT_EQ(run(bomb, aim3d, {0.0f}), std::vector<bool>{false}) << "without the bot's own information";
}

// Waiting, the closest-approach best is reset only by a release, so an approach that was not precise keeps it.
TEST_F(BAPCConPrecisionTest, AWaitingBombReleasesAfterThePreciseClosestApproach) {
    BAPCConBombPrecision3d bomb(&aim3d, 2.0f, true);
    // This keeps the aim's own error out of reach of the limit of 4, leaving the release to the
    // closest approach.
    const float far = 100.0f;
    struct Step {
        float closest;
        bool released;
    };
    // The 3 is a precise best, and the rise to 5 releases the bomb although 5 itself is over 4.
    // The release clears the best, so 9 starts a new one. It is not precise, and the rises to 16
    // and 20 therefore release nothing.
    const Step steps[] = {{9, false}, {3, false}, {5, true}, {9, false}, {16, false}, {20, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.closest);
        aim3d.closestError = s.closest;
        EXPECT_EQ(run(bomb, aim3d, {far}), std::vector<bool>{s.released});
    }
}

// The default player's view has no object: it looks along +z.
TEST_F(BAPCConPrecisionTest, TheLookDeviationComparesTheStatementsDirectionWithTheView) {
    AIPlayerRef player;
    bot.playerRef = &player;
    const float pi = 3.1415927f;
    struct Case {
        const char* name;
        float maxAngle;
        bool groundPlane;
        Vec3 direction;
        bool within;
    };
    // Directions of different lengths show that only the angle counts, down to a length of 0.0005,
    // which fails even where an angle of pi would admit everything. The direction (0, 5, 1) is
    // about 79 degrees up in 3-D, but without its height it is (0, 0, 1), straight along the view.
    const Case cases[] = {
        {"0: exactly along the view", 0.0f, false, Vec3(0, 0, 5), true},
        {"0: a thousandth aside", 0.0f, false, Vec3(0.001f, 0, 1), false},
        {"negative like 0: along", -0.5f, false, Vec3(0, 0, 2), true},
        {"negative like 0: aside", -0.5f, false, Vec3(0.01f, 0, 1), false},
        {"0.5: 0.4 aside", 0.5f, false, Vec3(std::sin(0.4f), 0, std::cos(0.4f)), true},
        {"0.5: 0.6 aside", 0.5f, false, Vec3(std::sin(0.6f), 0, std::cos(0.6f)), false},
        {"pi: behind", pi, false, Vec3(0, 0, -1), true},
        {"pi: aside and below", pi, false, Vec3(0.3f, -0.2f, -0.9f), true},
        {"above pi like pi", 4.0f, false, Vec3(0, 0, -3), true},
        {"pi: too short to have a direction", pi, false, Vec3(0, 0, 0.0005f), false},
        {"0.1 in 3-D: steeply up", 0.1f, false, Vec3(0, 5, 1), false},
        {"0.1 on the ground: height ignored", 0.1f, true, Vec3(0, 5, 1), true},
        {"0.1 on the ground: aside", 0.1f, true, Vec3(1, 0, 1), false},
        {"pi on the ground: straight up has none", pi, true, Vec3(0, 1, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A look statement and a turn statement with the same direction go through the same cases,
        // because the condition has to treat both alike.
        BAPALookInDir look(c.direction, 0.0f, new BAPConFalse, 0, 0, -1);
        BAPATurnTowardsDirection turn(c.direction, 0.0f, new BAPConFalse, 0, 0, -1);
        EXPECT_EQ(BAPCConLookDeviation(&look, c.maxAngle, c.groundPlane).evaluate(&bot), c.within);
        EXPECT_EQ(BAPCConLookDeviation(&turn, c.maxAngle, c.groundPlane).evaluate(&bot), c.within);
    }
}

TEST_F(BAPCConPrecisionTest, TheLookDeviationIsFalseWithoutADirectionAPlayerOrTheBotsOwnInformation) {
    BAPALookAtObject atTarget(&bot, target, 0.0f, new BAPConFalse, 0, 0, -1);
    // A limit of pi admits every direction, so a false answer here means that something needed for
    // the comparison is missing.
    BAPCConLookDeviation anyWay(&atTarget, 3.1415927f, false);
    EXPECT_FALSE(anyWay.evaluate(&bot)) << "a bot without a player has no view";
    AIPlayerRef player;
    bot.playerRef = &player;
    EXPECT_TRUE(anyWay.evaluate(&bot));
    targetObject->destroy();
    EXPECT_FALSE(anyWay.evaluate(&bot)) << "the target is gone";

    // A fixed direction needs no target, so the object destroyed above has no influence on the
    // answers that follow.
    BAPALookInDir ahead(Vec3(0, 0, 1), 0.0f, new BAPConFalse, 0, 0, -1);
    BAPCConLookDeviation along(&ahead, 0.0f, false);
    EXPECT_TRUE(along.evaluate(&bot));
    bot.handle = c_noHandle;
    EXPECT_FALSE(along.evaluate(&bot)) << "without the bot's own information";
}

// The view of a player in a body is the body's transform: turning it turns what the condition compares against.
TEST_F(BAPCConPrecisionTest, TheLookDeviationFollowsTheViewOfThePlayersBody) {
    // The body stands away from the origin, while the statements hold plain directions. The
    // expected angles follow from the way it faces and not from where it is.
    kesk::orn2::world::IObject* body = w.place("target", Vec3(5, 0, 5), 1);
    botsenses::SensingPlayer seated(0, body);
    AIPlayerRef player(&seated);
    bot.playerRef = &player;
    BAPALookInDir east(Vec3(4, 0, 0), 0.0f, new BAPConFalse, 0, 0, -1);
    BAPALookInDir north(Vec3(0, 0, 4), 0.0f, new BAPConFalse, 0, 0, -1);
    const float quarter = 1.5707964f;

    // Row 2 is the forward axis, here +x. The matrix starts without the body's position, so row 3
    // has to be filled in before it is set, or the body would jump to the origin.
    Mat4 facingEast = Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0));
    facingEast.setRow(3, Vec3(5, 0, 5));
    body->setTransform(facingEast);
    EXPECT_TRUE(BAPCConLookDeviation(&east, 0.0f, false).evaluate(&bot));
    // North is a quarter turn, about 1.571, away from the view, just over the limit of 1.5. The
    // next line raises the limit to that quarter turn and passes.
    EXPECT_FALSE(BAPCConLookDeviation(&north, 1.5f, false).evaluate(&bot));
    EXPECT_TRUE(BAPCConLookDeviation(&north, quarter, true).evaluate(&bot)) << "a quarter turn away";

    // Looking straight up, the view has no direction on the ground, but one in 3-D.
    Mat4 facingUp = Mat4::fromRows(Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0));
    facingUp.setRow(3, Vec3(5, 0, 5));
    body->setTransform(facingUp);
    // The limit of pi would admit any angle, so the false answer comes from the view having no
    // length left once its height is dropped.
    EXPECT_FALSE(BAPCConLookDeviation(&north, 3.1415927f, true).evaluate(&bot));
    EXPECT_TRUE(BAPCConLookDeviation(&north, 3.1415927f, false).evaluate(&bot));
}

}  // namespace
}  // namespace bapcconprecisiontest
