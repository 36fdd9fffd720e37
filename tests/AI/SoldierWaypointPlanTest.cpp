// The soldier's waypoint plan: the move behaviour with the soldier's builder takes a bot on foot to its waypoint
// list's target, pose first and then the move, under a move-to wrapper that keeps the target; a changed target
// within four times the soldier's top speed keeps the running path, a farther one re-plans.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBMoveTo.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/WaypointList.h"
#include "Engine/Core/LogMessage.h"
#include "support/BehaviourFixture.h"
#include "support/LogCapture.h"

namespace soldierwaypointplantest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

// Each test puts a list on a bot with goTo, lets decide run the bot's own decision, and inspects
// the plan that is then current. The third test also drives the builder directly through m_move.
class SoldierWaypointPlanTest : public vdtest::BehaviourFixture {
protected:
    // The same number is the behaviour's slot in the settings, the builder's id and the id
    // expected on the plan's statements.
    static constexpr uint8_t c_id = 0;
    // Four times this, 16, is the distance at which the second test splits kept paths from new
    // ones.
    static constexpr float c_speed = 4.0f;

    // The soldiers walk at 4 a second and drive with inputs 3 and 5; the move behaviour with the soldier's
    // builder is kind 0's only behaviour.
    void SetUp() override {
        BehaviourFixture::SetUp();
        auto mobile = std::make_shared<AITemplateMobile>();
        mobile->m_maxSpeed = c_speed;
        m_templates.findTemplate("soldierAI")->addPlugIn(mobile);
        auto control = std::make_shared<AITemplateControlInfo>();
        // Inputs 3 and 5 come back as bits 3 and 5 of the move's resource mask, 8 + 32 = 40.
        control->m_driveThrottleControl.id = 3;
        control->m_driveTurnControl.id = 5;
        m_templates.findTemplate("soldierAI")->addPlugIn(control);
        m_move = new BBMoveTo(c_id, 0, BBPGotoWaypoint::build("BBPGotoWaypointSoldier", c_id), nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, m_move);
    }

    // A new list object is set on every call, even for an unchanged goal, so a repeated target
    // still passes through the builder's distance check.
    static void goTo(BotMain& bot, const Vec3& goal, float radius = 5.0f) {
        bot.setWaypointList(new WPMoveTo(radius, 0, std::list<Vec3>{goal}, -1));
    }
    // The budget is large and fresh for each call, so earlier decisions cannot use it up. The
    // result is the bot's current plan, which the tests compare by address to tell a kept plan
    // from a new one.
    static BAPStatement* decide(BotMain& bot) {
        double budget = 1e9;
        bot.makeDecision(&budget);
        return bot.getCurrentPlan();
    }
    // The casts are unchecked: the root must be an info wrapper around a serial block whose second
    // child is the move. Check the plan's shape before calling this.
    static const BAPAMoveToFinding& moveOf(BAPStatement* root) {
        auto& block = static_cast<BAPCombinerSerial&>(*static_cast<BAPInfoWrapper&>(*root).getWrapped());
        return static_cast<const BAPAMoveToFinding&>(*block.getChildren().at(1));
    }

    BBMoveTo* m_move = nullptr;
};

TEST_F(SoldierWaypointPlanTest, TheFirstPlanTakesThePoseThenMovesToTheTargetUnderAMoveToWrapper) {
    BotMain& bot = botIn(Vehicle::Soldier, Vec3(0.0f, 0.0f, 0.0f));
    goTo(bot, Vec3(300.0f, 0.0f, 300.0f));
    BAPStatement* root = decide(bot);
    ASSERT_NE(root, nullptr);
    // The root is itself an info wrapper, yet the expected names start at the serial block, so the
    // wrapper does not appear in them.
    EXPECT_EQ(tree(root, bot), (std::vector<std::string>{"BAPSTSerial", "BAPSTSoldierPose", "BAPSTMoveTo"}));
    ASSERT_EQ(root->getType(), BAPSTInfoWrapper);
    const auto& wrapper = static_cast<const BAPIWMoveTo&>(*root);
    EXPECT_EQ(wrapper.getInfoKind(), BAPInfoWrapper::c_moveTo);
    EXPECT_EQ(wrapper.getPosition().x, 300.0f);
    EXPECT_EQ(wrapper.getPosition().z, 300.0f);
    auto& block = static_cast<BAPCombinerSerial&>(*wrapper.getWrapped());
    EXPECT_EQ(block.getCurrentIndex(), 0u) << "the pose runs first";
    const BAPAMoveToFinding& move = moveOf(root);
    EXPECT_EQ(move.getRadius(), 5.0f) << "the list's radius, not halved";
    EXPECT_EQ(move.getMaxSpeed(), c_speed);
    EXPECT_EQ(move.getResourceMask(), (1u << 3) | (1u << 5));
    // The root's mask is that of the child now running, not the union with the move's bits 3 and
    // 5.
    EXPECT_EQ(root->getResourceMask(), block.getChildren()[0]->getResourceMask()) << "the pose's, while it runs";
    for (const BAPStatement* each : {root, static_cast<BAPStatement*>(&block), block.getChildren()[0]})
        EXPECT_EQ(each->getBehaviourId(), c_id);
    EXPECT_FALSE(bot.getWaypointList()->m_changed) << "the build took the change";
    EXPECT_EQ(decide(bot), root) << "an unchanged list keeps the running plan";
}

TEST_F(SoldierWaypointPlanTest, AChangedTargetWithinFourTimesTheTopSpeedKeepsTheRunningPath) {
    struct Case {
        float moved;
        bool kept;
    };
    // The limit is 4 * 4 = 16 and belongs to the kept side: z going from 50 to 66 keeps the path,
    // 66.5 replaces it. The second goal is also 30 higher, which would exceed 16 by itself if
    // height were measured.
    const Case cases[] = {{0.0f, true}, {16.0f, true}, {16.5f, false}, {200.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        BotMain& bot = botIn(Vehicle::Soldier);
        goTo(bot, Vec3(100.0f, 0.0f, 50.0f));
        BAPStatement* first = decide(bot);
        ASSERT_NE(first, nullptr);
        // The height does not count.
        goTo(bot, Vec3(100.0f, 30.0f, 50.0f + c.moved));
        BAPStatement* next = decide(bot);
        ASSERT_NE(next, nullptr);
        // After a re-plan the first pointer may no longer be valid, so it is only compared, never
        // followed.
        EXPECT_EQ(next == first, c.kept);
        // A kept plan still holds the old target, z 50, although the list now names the new one.
        EXPECT_EQ(static_cast<const BAPIWMoveTo&>(*next).getPosition().z, c.kept ? 50.0f : 50.0f + c.moved);
        // The change counts as taken in both outcomes, including when the running path stays.
        EXPECT_FALSE(bot.getWaypointList()->m_changed);
    }
}

// The builder is called directly here, with a request made for the bot before each generatePlan,
// so a null answer comes from the builder itself.
TEST_F(SoldierWaypointPlanTest, KindsItDoesNotPlanForAndBotsWithoutTheirPlugInsGetNoPlan) {
    BotMain& empty = botIn(Vehicle::Soldier);
    empty.setWaypointList(new WPEmpty(Vec3()));
    PlanGenerator& builder = *m_move->getPlanGenerator();
    builder.requestPlan(&empty);
    EXPECT_EQ(builder.generatePlan(&empty), nullptr);

    BotMain& flight = botIn(Vehicle::Soldier);
    // This list does hold a point, so the null answer is due to its kind and not to a missing
    // target.
    flight.setWaypointList(new WPAltitudeMoveTo(5.0f, 5.0f, 50.0f, 0, std::list<Vec3>{Vec3(10.0f, 0.0f, 0.0f)}));
    builder.requestPlan(&flight);
    EXPECT_EQ(builder.generatePlan(&flight), nullptr) << "an aircraft's list";

    // A car's information has no mobile or control-info plug-in.
    BotMain& car = botIn(Vehicle::Car);
    // The same kind of list gives a soldier a plan, which leaves the vehicle's missing plug-ins as
    // the reason for null.
    goTo(car, Vec3(10.0f, 0.0f, 0.0f));
    builder.requestPlan(&car);
    EXPECT_EQ(builder.generatePlan(&car), nullptr);

    // A running plan of the behaviour goes once its list changes to a kind without a plan.
    BotMain& bot = botIn(Vehicle::Soldier);
    goTo(bot, Vec3(100.0f, 0.0f, 0.0f));
    ASSERT_NE(decide(bot), nullptr);
    // No decision runs after this swap: the generatePlan call below must both answer null and
    // remove the plan that decide installed.
    bot.setWaypointList(new WPEmpty(Vec3()));
    builder.requestPlan(&bot);
    EXPECT_EQ(builder.generatePlan(&bot), nullptr);
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);
}

TEST_F(SoldierWaypointPlanTest, EachVehicleKeyBuildsItsOwnBuilder) {
    // The capture has to exist before the builders are made, since the later check looks for a
    // warning naming the 3d key.
    vdtest::LogCapture log({kesk::orn2::c_DTWarning});
    for (const char* key : {"BBPGotoWaypoint2d", "BBPGotoWaypointBoat", "BBPGotoWaypoint3d"}) {
        std::unique_ptr<PlanGenerator> vehicle(BBPGotoWaypoint::build(key, 1));
        EXPECT_EQ(dynamic_cast<BBPGotoWaypointSoldier*>(vehicle.get()), nullptr) << key;
        // A null builder would pass the check above, so this one also proves that something was
        // built.
        EXPECT_NE(dynamic_cast<BBPGotoWaypoint*>(vehicle.get()), nullptr) << key;
    }
    EXPECT_FALSE(log.contains({"BBPGotoWaypoint3d"}));
    std::unique_ptr<PlanGenerator> soldier(BBPGotoWaypoint::build("BBPGotoWaypointSoldier", 1));
    EXPECT_NE(dynamic_cast<BBPGotoWaypointSoldier*>(soldier.get()), nullptr);
}

}  // namespace
}  // namespace soldierwaypointplantest
