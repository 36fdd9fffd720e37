// The change plans: what a bot on foot, at the wheel, at a fixed gun or changing seats is given to reach its target,
// on real bots in fake soldiers and cars, read as outlines and by asking their conditions where the bot stands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/BBPChange.h"
#include "AI/VehicleChangeFixture.h"
#include "Engine/Io/Input/PlayerInputMap.h"

namespace changeplantest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using vdtest::ChangeSeat;

// Builds change plans with one BBPChange and checks them without running them. A test places a bot
// and its target through the base fixture, calls plan() to set the target, generate the tree and
// install it on the bot, then digs out a statement with body() or pressOnFoot(). Conditions are
// evaluated against the world as it stands at that moment, so a test moves the bot or changes the
// target between questions. The builder and the bot both remember the running plan, so asking
// again for the same target returns the old tree unless the target is dropped first.
class ChangePlanTest : public vdtest::VehicleChangeFixture {
protected:
    static constexpr uint8_t c_id = 2;

    // Installs the result even when it is null, so a refused target also leaves the bot with no
    // current plan.
    BAPStatement* plan(BotMain& bot, uint32_t target, bool seatChange = false) {
        m_builder->setTarget(target, seatChange, &bot);
        BAPStatement* root = m_builder->generatePlan(&bot);
        bot.setCurrentPlan(root);
        return root;
    }
    // The statement the change label runs beside the change interrupt: X of Change(t, Parallel(ChangeVehicle, X)).
    static BAPStatement* body(BAPStatement* root) {
        auto* wrapper = dynamic_cast<BAPIWChange*>(root);
        auto* parallel = wrapper ? dynamic_cast<BAPCombinerParallel*>(wrapper->getWrapped()) : nullptr;
        // Null unless the root is a change label around a parallel of exactly two children, so a
        // changed tree shape shows up as a failed null check in the caller.
        return parallel && parallel->getChildren().size() == 2 ? parallel->getChildren()[1] : nullptr;
    }
    // The press of tree D: the last child of its first-finished parallel.
    static BAPATrigger* pressOnFoot(BAPStatement* root) {
        auto* serial = dynamic_cast<BAPCombinerSerial*>(body(root));
        auto* either = serial ? dynamic_cast<BAPCombinerParallel*>(serial->getChildren()[0]) : nullptr;
        // Taking the last child serves both shapes: with a walk the parallel holds the move and
        // then the press, without one the press stands alone.
        return either ? dynamic_cast<BAPATrigger*>(either->getChildren().back()) : nullptr;
    }
    // The statement kinds of the outline, below the change label, without the printer's notes.
    static std::vector<std::string> kinds(BAPStatement* root, Bot& bot) {
        std::vector<std::string> out = tree(root, bot);
        // A line without a space stays whole, since find then returns npos and substr takes
        // everything.
        for (std::string& line : out) line = line.substr(0, line.find(' '));
        return out;
    }
    // Moves the owner of the bot's own object, so one helper shifts a soldier on foot and a car
    // with the bot at the wheel.
    void moveTo(BotMain& bot, const Vec3& at) {
        own(bot)->getObject()->getOwner()->setPosition(at);
    }

    void SetUp() override {
        VehicleChangeFixture::SetUp();
        m_builder = std::make_unique<BBPChange>(c_id);
    }
    // The builder goes before the base fixture is torn down, the reverse of the order in SetUp.
    void TearDown() override {
        m_builder.reset();
        VehicleChangeFixture::TearDown();
    }

    // Kept for the whole test, so that a later request meets the target and plan of the earlier
    // one.
    std::unique_ptr<BBPChange> m_builder;
};

TEST_F(ChangePlanTest, OnFootTheBotWalksBeyond12Point5AndPressesUseWithin12Point375) {
    BotMain& bot = botIn(Vehicle::Soldier);
    ChangeSeat& car = vehicle("carAI", Vec3(0, 0, 100));
    const uint32_t t = handleOf(car);
    struct Case {
        float distance;
        std::vector<std::string> outline;
        float reach;  // of the walk; 0 without one
        bool pressesNow;
    };
    const std::vector<std::string> walking = {"BAPSTParallel",    "BAPSTICChangeVehicle",
                                              "BAPSTSerial",      "BAPSTParallel",    "BAPSTMoveToObject",
                                              "BAPSTTrigger",     "BAPSTUpdateVehicle"};
    const std::vector<std::string> near = {"BAPSTParallel", "BAPSTICChangeVehicle", "BAPSTSerial",
                                           "BAPSTParallel",    "BAPSTTrigger",  "BAPSTUpdateVehicle"};
    // One distance for each band: 20 is beyond 12.5 and gets a walk; 12.4 lies between 12.375 and
    // 12.5, so there is no walk but the press may not start yet; 10 is within both limits.
    const Case cases[] = {
        {20.0f, walking, 6.25f, false},
        {12.4f, near, 0.0f, false},
        {10.0f, near, 0.0f, true},
    };
    for (const Case& c : cases) {
        moveTo(bot, Vec3(0, 0, 100 - c.distance));
        // A new plan each time: a target that resolves to nothing lets the old one go.
        m_builder->setTarget(c_noHandle, false, &bot);
        // Without this the next request for the same car would return the running plan, and the
        // outline of the previous distance would be checked again.
        m_builder->generatePlan(&bot);
        BAPStatement* root = plan(bot, t);
        ASSERT_NE(root, nullptr) << c.distance;
        EXPECT_EQ(kinds(root, bot), c.outline) << c.distance;
        EXPECT_EQ(static_cast<BAPIWChange*>(root)->getValue(), t);
        BAPATrigger* press = pressOnFoot(root);
        ASSERT_NE(press, nullptr) << c.distance;
        EXPECT_EQ(press->getInput(), uint32_t(kesk::orn2::io::c_PIUse));
        EXPECT_EQ(press->getResourceMask(), 0x400u);
        EXPECT_EQ(press->getStartCondition()->evaluate(&bot), c.pressesNow) << c.distance;
        if (c.reach > 0.0f) {
            // The press found above already proves that the body is a serial whose first child is
            // a parallel, so the static casts hold.
            auto* serial = static_cast<BAPCombinerSerial*>(body(root));
            auto* walk = dynamic_cast<BAPAMoveToObjectFinding*>(
                static_cast<BAPCombinerParallel*>(serial->getChildren()[0])->getChildren()[0]);
            ASSERT_NE(walk, nullptr);
            EXPECT_EQ(walk->getReachDistance(), c.reach);
            EXPECT_EQ(walk->getTargetHandle(), t);
        }
        // Within 12.375 the press holds, and a taken car stops it.
        moveTo(bot, Vec3(0, 0, 100 - 12.3f));
        EXPECT_TRUE(press->getStartCondition()->evaluate(&bot)) << c.distance;
        car.occupied = true;
        EXPECT_TRUE(press->getStopCondition()->evaluate(&bot)) << c.distance;
        // The car is shared by the cases, so it must be free again before the next one.
        car.occupied = false;
    }
}

TEST_F(ChangePlanTest, ADrivingBotMovesFiveCloserThanItIsAndThenPressesUseLocked) {
    ChangeSeat& target = vehicle("carAI", Vec3(103, 0, 100));
    ChangeSeat& car = vehicle("carAI", Vec3(100, 0, 100), int32_t(c_side));
    BotMain& bot = seatedIn(car);
    // The plan under test is the driver's, so the bot must count as the car itself and not as a
    // soldier.
    ASSERT_EQ(bot.getAIHandle(), handleOf(car));

    BAPStatement* root = plan(bot, handleOf(target));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(kinds(root, bot),
              (std::vector<std::string>{"BAPSTParallel", "BAPSTICChangeVehicle", "BAPSTSerial",
                                        "BAPSTMoveToObject", "BAPSTICTurnLock", "BAPSTTrigger", "BAPSTUpdateVehicle",
                                        "BAPSTICTurnLock"}));
    auto* serial = static_cast<BAPCombinerSerial*>(body(root));
    auto* move = dynamic_cast<BAPAMoveToObjectFinding*>(serial->getChildren()[0]);
    ASSERT_NE(move, nullptr);
    // 3 away on the ground: a radius of 3 − 5, held squared, so the move ends within 2 of the target.
    for (const auto& [x, arrived] : {std::pair{101.1f, true}, std::pair{100.9f, false}}) {
        // The target is at x 103: from 101.1 the gap is 1.9, squared 3.61 and under 4; from 100.9
        // it is 2.1, squared 4.41 and over.
        moveTo(bot, Vec3(x, 0, 100));
        EXPECT_EQ(move->getEndCondition()->evaluate(&bot), arrived) << x;
    }
    // The serial holds move, turn lock, press, vehicle update and turn lock, so the press is at
    // index 2, between the two locks.
    auto* press = dynamic_cast<BAPATrigger*>(serial->getChildren()[2]);
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->getInput(), uint32_t(kesk::orn2::io::c_PIUse));
    EXPECT_FALSE(press->getStopCondition()->evaluate(&bot)) << "free";
    target.occupied = true;
    target.team = int32_t(c_side);
    aiObjectOf(&target)->setSide(int32_t(c_side));
    EXPECT_FALSE(press->getStopCondition()->evaluate(&bot)) << "taken by its own side: pressed all the same";
    // Only the AI object's side changes here while the team stays as it was, so it is that side
    // which turns the stop condition.
    aiObjectOf(&target)->setSide(2);
    EXPECT_TRUE(press->getStopCondition()->evaluate(&bot)) << "taken by the other side";
}

TEST_F(ChangePlanTest, ASeatChangePressesThePositionsSelectKeyForOneStep) {
    ChangeSeat& car = vehicle("carAI", Vec3(100, 0, 100), int32_t(c_side));
    ChangeSeat& gun = gunnerSeat(car);
    BotMain& bot = seatedIn(car);
    AITemplateUnit& seatUnit = unitOf(*m_templates.findTemplate("gunnerAI"));
    struct Case {
        int32_t key;
        uint64_t mask;
        bool trigger;
    };
    // The mask is one bit at the key's number: 14 gives 0x4000, and 40 gives bit 8 of the upper
    // word. Key 55 gets no trigger at all.
    for (const Case& c : {Case{14, 0x4000u, true}, Case{40, uint64_t(0x100) << 32, true}, Case{55, 0, false}}) {
        // The key is written into the seat's template, so it has to be set before the plan is
        // generated.
        seatUnit.m_selectKey.id = c.key;
        m_builder->setTarget(c_noHandle, false, &bot);
        m_builder->generatePlan(&bot);
        BAPStatement* root = plan(bot, handleOf(gun), true);
        ASSERT_NE(root, nullptr) << c.key;
        auto* press = dynamic_cast<BAPATrigger*>(body(root));
        EXPECT_EQ(press != nullptr, c.trigger) << c.key;
        if (!press) continue;
        EXPECT_EQ(press->getInput(), uint32_t(c.key));
        EXPECT_EQ(press->getResourceMask(), c.mask) << c.key;
        // For key 40 the lower word is zero, so a mask cut to 32 bits would lose the key entirely.
        EXPECT_EQ(uint32_t(press->getResourceMask() >> 32), uint32_t(c.mask >> 32)) << c.key;
    }
}

TEST_F(ChangePlanTest, TheSameTargetKeepsItsRootAndAClearedRequestDropsThePlan) {
    BotMain& bot = botIn(Vehicle::Soldier);
    ChangeSeat& car = vehicle("carAI", Vec3(0, 0, 10));
    ChangeSeat& other = vehicle("carAI", Vec3(10, 0, 0));
    BAPStatement* first = plan(bot, handleOf(car));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_builder->generatePlan(&bot), first) << "the same target: the running plan";
    BAPStatement* second = plan(bot, handleOf(other));
    ASSERT_NE(second, nullptr);
    // Compared by the handle it carries, since a new root could be given the old one's address.
    EXPECT_EQ(static_cast<BAPIWChange*>(second)->getValue(), handleOf(other)) << "another target: a new root";

    m_builder->clearPlanRequest(&bot);
    // Called directly and not through plan(), which would set the bot's current plan itself and
    // hide whether the builder had dropped it.
    EXPECT_EQ(m_builder->generatePlan(&bot), nullptr);
    EXPECT_EQ(bot.getCurrentPlan(), nullptr) << "the plan is let go";

    // A target that has gone gives no plan.
    EXPECT_EQ(plan(bot, c_noHandle), nullptr);
}

TEST_F(ChangePlanTest, ATargetFacingStraightUpHasItsOwnGroundPointBehindIt) {
    ChangeSeat& car = vehicle("carAI", Vec3(30, 4, 40));
    // Fetched once and used for both orientations below, so the result has to follow the car's
    // transform as it changes.
    Information* target = info(car);
    // The third row, the facing, is (0, 1, 0): flattened to the ground it has no length, so there
    // is no direction to step back along.
    kesk::orn2::Mat4 up = kesk::orn2::Mat4::fromRows(Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0));
    up.setRow(3, car.getPosition());
    car.setTransform(up);
    for (const bool fromTarget : {true, false}) {
        // The ground point holds world x and z, so its y is compared with the car's z of 40. Exact
        // equality also rules out a NaN from normalising a zero vector.
        const kesk::orn2::Vec2 behind = BBPChange::behindPoint(*target, -1, fromTarget);
        EXPECT_EQ(behind.x, 30.0f) << fromTarget;
        EXPECT_EQ(behind.y, 40.0f) << fromTarget;
    }
    // Facing +z, the point on foot lies 12 behind.
    kesk::orn2::Mat4 level = kesk::orn2::Mat4::identity();
    level.setRow(3, car.getPosition());
    car.setTransform(level);
    // Stepping back 12 along z from 40 gives 28, while x stays at 30.
    const kesk::orn2::Vec2 behind = BBPChange::behindPoint(*target, -1, false);
    EXPECT_EQ(behind.x, 30.0f);
    EXPECT_EQ(behind.y, 28.0f);
}

}  // namespace
}  // namespace changeplantest
