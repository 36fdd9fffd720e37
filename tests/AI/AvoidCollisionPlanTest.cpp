// The avoid-collision builders' manoeuvres: a jeep or aircraft bot at (100, 12, 100) with top speed 10 and an
// obstacle handed over with 2 s to contact, on a passable path map of one search type.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <list>
#include <string>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AvoidWorld.h"
#include "AI/BBPAvoidCollision.h"
#include "AI/IAITimer.h"
#include "AI/WaypointList.h"
#include "support/FakeBot.h"
#include "support/PlanBot.h"

namespace avoidcollisionplantest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;

constexpr uint8_t c_id = 2;
constexpr float c_toContact = 2.0f;

struct PlanWorld : vdtest::AvoidWorld {
    PlanWorld() {
        pathMap();
        clock.time = 10.0f;
    }
    // The builder's plan for the bot against the obstacle; the bot keeps it.
    BAPStatement* plan(BBPAvoidCollision& builder, uint32_t obstacle) {
        builder.setCollision(&bot, Vec3(), obstacle, Vec3(), c_toContact);
        bot.setCurrentPlan(builder.generatePlan(&bot));
        return bot.getCurrentPlan();
    }
    // The moment from now at which the condition first holds, evaluated every 0.01 s from now on.
    float firstHolds(BAPCondition& condition) {
        const float start = clock.time;
        for (int step = 0; step <= 1000; ++step) {
            clock.time = start + 0.01f * float(step);
            if (condition.evaluate(&bot)) return clock.time - start;
        }
        return -1.0f;
    }

    testsupport::FakeAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepTimer{aiTimer, &clock};
    testsupport::PlanBot bot;
};

TEST(AvoidCollisionPlanTest, TheGroundVehicleTurnsThirtyDegreesOffItsHeadingToTheEdgeOfItsFreeRectangle) {
    const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
    struct Case {
        const char* name;
        Vec3 velocity;          // the bot's
        Vec3 obstacleVelocity;  // of the obstacle 15 east of the bot
        Vec2 direction;         // of the escape, on the ground plane
    };
    const Case cases[] = {
        {"head-on", {10, 0, 0}, {-15, 0, 0}, {c30, -s30}},
        {"heading along the bot's right", {10, 0, 0}, {0, 0, -15}, {c30, -s30}},
        {"heading against the bot's right", {10, 0, 0}, {0, 0, 15}, {c30, s30}},
        {"standing bot: its forward axis", {0, 0, 0}, {-15, 0, 0}, {-s30, c30}},
        {"obstacle at rest: the bot's own heading", {10, 0, 0}, {0, 0, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanWorld a;
        BBPAvoidCollision2d builder(c_id);
        a.bot.handle = a.own(c.velocity);
        const uint32_t obstacle = a.handle(a.place("car", Vec3(115, 12, 100), c.obstacleVelocity));

        auto* move = dynamic_cast<BAPAMoveToDirect*>(a.plan(builder, obstacle));
        ASSERT_NE(move, nullptr);
        EXPECT_FLOAT_EQ(move->getMaxSpeed(), 10.0f);
        EXPECT_FLOAT_EQ(move->getCruiseSpeed(), 10.0f);
        EXPECT_TRUE(move->getOption());
        const Vec3 target = *move->getTarget();
        const Vec2 step(target.x - 100.0f, target.z - 100.0f);
        const float reach = std::hypot(step.x, step.y);
        ASSERT_GT(reach, 1.0f);
        EXPECT_NEAR(step.x / reach, c.direction.x, 1e-4f);
        EXPECT_NEAR(step.y / reach, c.direction.y, 1e-4f);
        // On the rectangle's edge.
        Vec2 low, high, centre;
        ASSERT_TRUE(a.w.main.getPathfinding()->getLocalSearchArea(0, Vec2(100, 100), low, high, centre));
        const bool onEdge = std::fabs(target.x - low.x) < 1e-3f || std::fabs(target.x - high.x) < 1e-3f ||
                            std::fabs(target.z - low.y) < 1e-3f || std::fabs(target.z - high.y) < 1e-3f;
        EXPECT_TRUE(onEdge) << target.x << ", " << target.z;

        // Or(1.5 × 2 s, within 1.0 of the target): here the time.
        EXPECT_NEAR(a.firstHolds(*move->getEndCondition()), 3.0f, 0.011f);
    }
}

TEST(AvoidCollisionPlanTest, NoPlanWithoutAMobileObstacleOrAFreeRectangle) {
    PlanWorld a;
    BBPAvoidCollision2d builder(c_id);
    a.bot.handle = a.own(Vec3(10, 0, 0));
    EXPECT_EQ(a.plan(builder, c_noHandle), nullptr) << "an obstacle that does not resolve";
    const uint32_t obstacle = a.handle(a.place("car", Vec3(115, 12, 100), Vec3(-15, 0, 0)));
    EXPECT_NE(a.plan(builder, obstacle), nullptr);
    // The bot's vehicle searches on a type the path maps do not know.
    static_cast<AITemplateMobile&>(*a.w.templates.findTemplate("jeepAI")->getPlugIn(AIObjectPlugInType::Mobile))
        .m_vehicleNumber = 5;
    EXPECT_EQ(a.plan(builder, obstacle), nullptr);
}

TEST(AvoidCollisionPlanTest, TheAircraftTurnsFortyFiveDegreesAwayClimbsOrDivesAndSlowsUnlessTheObstacleIsBehind) {
    const float d = 0.7071f * 10.0f;
    struct Case {
        const char* name;
        Vec3 obstacleAt;
        Vec3 obstacleVelocity;
        Vec2 offset;  // of the target from the bot
        float climb;  // of the target over the bot's altitude
        float speed;
    };
    const Case cases[] = {
        {"obstacle on the bot's right, level: dives", {115, 12, 95}, {-15, 0, 0}, {d, d}, -4.0f, 3.0f},
        {"obstacle on the bot's left", {115, 12, 105}, {-15, 0, 0}, {d, -d}, -4.0f, 3.0f},
        {"obstacle below: climbs", {115, 2, 95}, {-15, 0, 0}, {d, d}, 4.0f, 3.0f},
        {"obstacle behind both diagonals: full speed", {85, 12, 100}, {15, 0, 0}, {d, -d}, -4.0f, 10.0f},
        {"crossing course: the +45-degree side", {115, 12, 105}, {0, 0, -15}, {d, d}, -4.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanWorld a;
        BBPAvoidCollision3d builder(c_id);
        a.bot.handle = a.own(Vec3(10, 0, 0), "plane");
        const uint32_t obstacle = a.handle(a.place("plane", c.obstacleAt, c.obstacleVelocity));
        const float altitude = a.w.table.resolve(a.bot.handle)->getAltitude();

        auto* move = dynamic_cast<BAPAMoveTo3d*>(a.plan(builder, obstacle));
        ASSERT_NE(move, nullptr);
        EXPECT_NEAR(move->getTarget()->x, 100.0f + c.offset.x, 1e-3f);
        EXPECT_NEAR(move->getTarget()->z, 100.0f + c.offset.y, 1e-3f);
        EXPECT_NEAR(move->getTarget()->y, altitude + c.climb, 1e-3f);
        EXPECT_FLOAT_EQ(move->getMaxSpeed(), c.speed);
        EXPECT_FLOAT_EQ(move->getMinimumAltitude(), 30.0f);
        EXPECT_NEAR(a.firstHolds(*move->getEndCondition()), 2.2f, 0.011f);
    }
}

TEST(AvoidCollisionPlanTest, TheSoldierTakesHisPoseThenStepsAlongADiagonalOrMakesForHisWaypoint) {
    const float d = 0.7071f * 2.0f;
    const Vec3 waypoint(120, 12, 80);
    struct Case {
        const char* name;
        Vec3 obstacleAt;        // heading west at 15, or east at 15 when behind
        bool room;              // the path map knows the soldier's search type
        bool hasWaypoint;
        Vec3 target;
        float speed;
        float endsAfter;        // when the end condition first holds, from its first evaluation; 0 for never
    };
    const Case cases[] = {
        {"room, obstacle on his right: the left diagonal", {110, 12, 95}, true, false, {100 + d, 0, 100 + d}, 3.0f,
         2.2f},
        {"room, obstacle on his left: the right diagonal", {110, 12, 105}, true, false, {100 + d, 0, 100 - d}, 3.0f,
         2.2f},
        {"room, obstacle behind both diagonals: full speed", {90, 12, 100}, true, false, {100 + d, 0, 100 - d},
         10.0f, 2.2f},
        // No rectangle: the diagonal and the side step both lie outside it, so he goes for his waypoint, and
        // without one backs straight off the obstacle at full speed, for 1.1 times the time to contact only.
        {"no room, a waypoint", {110, 12, 95}, false, true, waypoint, 0.0f, 2.2f},
        {"no room, no waypoint", {110, 12, 100}, false, false, {100 - 22, 0, 100}, 10.0f, 2.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanWorld a;
        BBPAvoidCollisionInfantery builder(c_id);
        if (!c.room)
            static_cast<AITemplateMobile&>(
                *a.w.templates.findTemplate("runnerAI")->getPlugIn(AIObjectPlugInType::Mobile))
                .m_vehicleNumber = 5;
        WPMoveTo list(1.0f, 0, std::list<Vec3>{waypoint}, -1);
        if (c.hasWaypoint) a.bot.waypointList = &list;
        a.bot.handle = a.own(Vec3(2, 0, 0), "runner");
        const bool behind = c.obstacleAt.x < 100.0f;
        const uint32_t obstacle = a.handle(a.place("car", c.obstacleAt, Vec3(behind ? 15.0f : -15.0f, 0, 0)));

        auto* root = dynamic_cast<BAPCombinerSerial*>(a.plan(builder, obstacle));
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getChildren().size(), 2u);
        auto* pose = dynamic_cast<BAPASoldierPose*>(root->getChildren()[0]);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->getNormalPose(), 1);
        auto* move = dynamic_cast<BAPAMoveToDirect*>(root->getChildren()[1]);
        ASSERT_NE(move, nullptr);
        EXPECT_NEAR(move->getTarget()->x, c.target.x, 1e-3f);
        EXPECT_NEAR(move->getTarget()->z, c.target.z, 1e-3f);
        EXPECT_FLOAT_EQ(move->getMaxSpeed(), c.speed);
        EXPECT_FALSE(move->getOption());
        // The time counts from the first evaluation, not from the build.
        a.clock.time += 30.0f;
        EXPECT_NEAR(a.firstHolds(*move->getEndCondition()), c.endsAfter, 0.011f);
        if (c.hasWaypoint) {
            // Or(time, within 2 × the soldier's radius of 3 of the waypoint).
            auto* either = dynamic_cast<BAPConOr*>(move->getEndCondition());
            ASSERT_NE(either, nullptr);
            EXPECT_EQ(either->getOperands().size(), 2u);
        } else if (!c.room) {
            EXPECT_NE(dynamic_cast<BAPConTime*>(move->getEndCondition()), nullptr) << "the time alone";
        }
    }
}

}  // namespace
}  // namespace avoidcollisionplantest
