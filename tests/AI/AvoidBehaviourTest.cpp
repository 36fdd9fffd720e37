// The avoid behaviour on real AI objects in the information grids: a jeep bot of side 1 (look-ahead 2 s, radius 3,
// top speed 10) among cars that stand or drive, and what it hands to the path planner and to its avoid-collision
// builder.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

#include "AI/BBAvoid.h"
#include "AI/AvoidWorld.h"
#include "AI/BBPAvoidCollision.h"
#include "AI/BotBehaviourManager.h"
#include "support/FakeBot.h"

namespace avoidbehaviourtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

constexpr uint8_t c_id = 2;

// The avoid world with a bot of side 1 and the behaviour with its ground builder.
struct AvoidBot : vdtest::AvoidWorld {
    AvoidBot() {
        builder = new BBPAvoidCollision2d(c_id);
        behaviour = std::make_unique<BBAvoid>(c_id, 0, builder, std::list<unsigned char>{}, nullptr, nullptr);
        bot.side = c_side;
    }
    uint32_t seat(const Vec3& velocity, const std::string& kind = "jeep") { return bot.handle = own(velocity, kind); }
    float update(bool full = true) { return behaviour->updateUrge(&bot, full, 1.0f); }

    testsupport::FakeAIClock clock;
    testsupport::FakeBot bot{clock, 0};
    BBPAvoidCollision2d* builder = nullptr;
    std::unique_ptr<BBAvoid> behaviour;
};

TEST(AvoidBehaviourTest, SlowObjectsGoToThePathPlannerAndFastOnesBecomeTheDanger) {
    struct Case {
        const char* name;
        Vec3 velocity;    // of the car 15 ahead of the bot, which drives at 10 toward it
        bool handedOver;  // among the potential obstacles
        float urgency;    // mass × |relative velocity| / distance
    };
    const Case cases[] = {
        {"parked in the way", {0, 0, 0}, true, 0.0f},
        {"crawling toward the bot at 0.5", {-0.5f, 0, 0}, true, 0.0f},
        {"coming head-on at 15", {-15, 0, 0}, false, 1500.0f * 25.0f / 15.0f},
        {"exactly at the speed limit", {-1, 0, 0}, false, 1500.0f * 11.0f / 15.0f},
        {"driving away faster than the bot", {12, 0, 0}, false, 0.0f},
        {"passing 7 to the side", {-15, 0, 0}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvoidBot a;
        a.seat(Vec3(10, 0, 0));
        const float side = std::string(c.name).find("side") != std::string::npos ? 7.0f : 0.0f;
        const uint32_t car = a.handle(a.place("car", Vec3(115, 12, 100 + side), c.velocity));

        EXPECT_NEAR(a.update(), c.urgency, 1e-2f);
        EXPECT_EQ(a.bot.potentialObstacles, c.handedOver ? std::vector<uint32_t>{car} : std::vector<uint32_t>{});
        EXPECT_EQ(a.builder->isPlanRequested(&a.bot), c.urgency > 0.0f);
        EXPECT_EQ(a.behaviour->getTargetSlot(&a.bot), c.urgency > 0.0f ? int32_t(car) : -1);
        if (c.urgency > 0.0f) {
            const float closing = 10.0f - c.velocity.x;
            EXPECT_EQ(a.builder->getObstacle(&a.bot), car);
            EXPECT_NEAR(a.builder->getTimeToContact(&a.bot), (15.0f - 6.0f) / closing, 1e-4f);
            EXPECT_EQ(a.builder->getRelativeVelocity(&a.bot), Vec3(-closing, 0, 0));
        }
    }
}

TEST(AvoidBehaviourTest, AParkedObstacleBringsItsSlowNeighboursButNotTheBotNorOneAtTheLimit) {
    AvoidBot a;
    a.seat(Vec3(10, 0, 0));
    const uint32_t parked = a.handle(a.place("car", Vec3(115, 12, 100), Vec3()));
    // Within 5 × 10 + 3 of the parked car.
    const uint32_t slow = a.handle(a.place("car", Vec3(90, 12, 130), Vec3(0, 0, 0.5f)));
    a.place("car", Vec3(130, 12, 130), Vec3(1, 0, 0));
    a.place("car", Vec3(200, 12, 100), Vec3());

    EXPECT_EQ(a.update(), 0.0f) << "slow objects add nothing to the bid";
    std::vector<uint32_t> expected = {parked, slow};
    EXPECT_EQ(a.bot.potentialObstacles, expected);
    EXPECT_FALSE(a.builder->isPlanRequested(&a.bot));
}

TEST(AvoidBehaviourTest, WhatTheBotRidesOrEntersAndMasslessObjectsAreNoDanger) {
    struct Case {
        const char* name;
        const char* kind;      // of the object coming head-on at 15 from 15 ahead
        float mass;
        bool entering;         // the bot is getting into it
        const char* ownKind;   // what the bot controls
    };
    const Case cases[] = {
        {"a car the bot is getting into", "car", 1500.0f, true, "jeep"},
        {"a car of mass 0", "ghost", 0.0f, false, "jeep"},
        {"a soldier running at a soldier", "runner", 80.0f, false, "runner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvoidBot a;
        a.seat(Vec3(10, 0, 0), c.ownKind);
        const uint32_t other = a.handle(a.place(c.kind, Vec3(115, 12, 100), Vec3(-15, 0, 0), c.mass));
        if (c.entering) a.bot.changeTarget = other;
        // A request pending from an earlier danger is withdrawn, and the bot asked to decide again.
        a.builder->requestPlan(&a.bot);

        EXPECT_EQ(a.update(), 0.0f);
        EXPECT_FALSE(a.builder->isPlanRequested(&a.bot));
        EXPECT_TRUE(a.behaviour->getFlag(&a.bot));
        EXPECT_EQ(a.behaviour->getTargetSlot(&a.bot), -1);
        EXPECT_TRUE(a.bot.potentialObstacles.empty());
    }
}

TEST(AvoidBehaviourTest, ADangerKeepsItsBidThroughCheapUpdatesAndClearsTheFlagWhenTheTargetChanges) {
    AvoidBot a;
    a.seat(Vec3(10, 0, 0));
    const uint32_t first = a.handle(a.place("car", Vec3(115, 12, 100), Vec3(-15, 0, 0)));
    const float bid = a.update();
    EXPECT_GT(bid, 0.0f);
    EXPECT_FALSE(a.behaviour->getFlag(&a.bot));
    EXPECT_FLOAT_EQ(a.update(false), bid) << "a cheap update keeps a pending request's bid";

    // A heavier car closer in takes over: the flag stays clear all the same.
    const uint32_t second = a.handle(a.place("car", Vec3(110, 12, 100), Vec3(-15, 0, 0)));
    EXPECT_GT(a.update(), bid);
    EXPECT_EQ(a.behaviour->getTargetSlot(&a.bot), int32_t(second));
    EXPECT_NE(second, first);
    EXPECT_FALSE(a.behaviour->getFlag(&a.bot));

    // Overlapping: handed over as an obstacle and still a danger, touching at once.
    a.place("car", Vec3(103, 12, 100), Vec3(-15, 0, 0));
    EXPECT_GT(a.update(), bid);
    EXPECT_EQ(a.bot.potentialObstacles.size(), 1u);
    EXPECT_EQ(a.builder->getTimeToContact(&a.bot), 0.0f);

    a.behaviour->reset(&a.bot);
    EXPECT_EQ(a.behaviour->getTargetSlot(&a.bot), -1);
    EXPECT_EQ(a.update(false), 0.0f) << "no request after the reset";
}

TEST(AvoidBehaviourTest, ABotAtRestQueriesWithinItsRadiusOnly) {
    AvoidBot a;
    a.seat(Vec3());
    // Centres 8.9 apart and closing at 5: contact in 0.58 s, yet beyond the reach of 2 × 0 + 3.
    a.place("car", Vec3(108.9f, 12, 100), Vec3(-5, 0, 0));
    EXPECT_EQ(a.update(), 0.0f);
    // Within the reach it counts.
    a.place("car", Vec3(102.9f, 12, 100), Vec3(-5, 0, 0));
    EXPECT_GT(a.update(), 0.0f);
}

TEST(AvoidBehaviourTest, TheScriptsBuildItWithEachOfItsThreePlanKeys) {
    vdtest::AvoidWorld world;
    world.settings.setNBehaviours(6);
    BotBehaviourManager manager;
    manager.setBehaviour(c_id, "Avoid");
    struct Case {
        const char* pattern;
        const std::type_info& generator;
    };
    const Case cases[] = {
        {"BBPAvoidCollision2d", typeid(BBPAvoidCollision2d)},
        {"BBPAvoidCollision3d", typeid(BBPAvoidCollision3d)},
        {"BBPAvoidCollisionInfantery", typeid(BBPAvoidCollisionInfantery)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string error;
        std::unique_ptr<BotBehaviour> made(
            manager.constructBehaviour("Avoid", "BBAvoid", c.pattern, 0, 0, "", nullptr, error));
        ASSERT_NE(dynamic_cast<BBAvoid*>(made.get()), nullptr) << error;
        PlanGenerator* generator = made->getPlanGenerator();
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(typeid(*generator), c.generator);
        EXPECT_EQ(static_cast<BBPPattern*>(generator)->getBehaviourId(), c_id);
    }

    // A pattern of another kind: no generator, and a danger in front of the bot bids nothing.
    std::string error;
    std::unique_ptr<BotBehaviour> bare(
        manager.constructBehaviour("Avoid", "BBAvoid", "BBPIdle2d", 0, 0, "", nullptr, error));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getPlanGenerator(), nullptr);
    testsupport::FakeAIClock clock;
    testsupport::FakeBot bot{clock, 0};
    bot.handle = world.own(Vec3(10, 0, 0));
    world.place("car", Vec3(115, 12, 100), Vec3(-15, 0, 0));
    EXPECT_EQ(bare->updateUrge(&bot, true, 1.0f), 0.0f);
}

}  // namespace
}  // namespace avoidbehaviourtest
