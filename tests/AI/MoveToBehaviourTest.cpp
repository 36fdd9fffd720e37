// The move-to behaviours: `BBMoveTo` bids the waypoints' urgency scaled by the radio and the bot's order and hands
// the move to its builder through the plan request; `BBMoveToFixed` only feeds the bot's move urgency, and
// computes again only when the strategic AI's values for the bot differ.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIRadio.h"
#include "AI/BBMoveTo.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotBehaviourManager.h"
#include "AI/BotMain.h"
#include "AI/SAI.h"
#include "AI/SAIUnit.h"
#include "AI/WaypointList.h"
#include "support/BehaviourFixture.h"
#include "support/BotFakes.h"

namespace movetobehaviourtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

// Waypoints whose urgency the test sets, which remember where they were asked from.
class SetUrge final : public WaypointList {
public:
    explicit SetUrge(float urge) : m_urge(urge) {}
    float getUrgency(const Vec3& position, Bot*) override {
        asked.push_back(position);
        return m_urge;
    }
    bool getCurrentWaypoint(Vec3&) override { return false; }
    int32_t getType() override { return c_moveTo; }

    std::vector<Vec3> asked;

private:
    float m_urge;
};

// The strategic AI's two values as the test sets them.
class SetStrategy final : public BBMoveToFixed {
public:
    explicit SetStrategy(uint8_t id) : BBMoveToFixed(id, 0) {}

    float areaValue = 1.0f;
    float assignedObject = 2.0f;

protected:
    void getStrategicValues(Bot*, float& area, float& assigned) override {
        area = areaValue;
        assigned = assignedObject;
    }
};

class MoveToBehaviourTest : public vdtest::BehaviourFixture {
protected:
    static constexpr uint8_t c_id = 2;

    // A soldier bot with waypoints of that urgency; the waypoints.
    SetUrge& waypoints(BotMain& bot, float urge) {
        auto* list = new SetUrge(urge);
        bot.setWaypointList(list);
        return *list;
    }
    // The move-to behaviour under id 2 with a builder the test reads; the settings own both.
    BBMoveTo& moveTo() {
        m_builder = new testsupport::FakePlanGenerator;
        auto* made = new BBMoveTo(c_id, 0, m_builder, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }
    // What the update added to the bot's move urgency.
    static float added(BotMain& bot, BotBehaviour& behaviour, bool full, float weight) {
        const float before = bot.getMoveUrgencySum();
        behaviour.updateUrge(&bot, full, weight);
        return bot.getMoveUrgencySum() - before;
    }

    testsupport::FakePlanGenerator* m_builder = nullptr;
};

TEST_F(MoveToBehaviourTest, TheBidIsTheWaypointsUrgeScaledByTheRadioTheWeightAndTheOrder) {
    struct Case {
        const char* what;
        float go, hold, wait;
        // The bot's order names the move (true) or another behaviour; the orders switched off.
        bool ordered;
        bool ordersOff;
        float weight;
        float urgency;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, false, false, 1.0f, 0.4f},
        {"go doubles it", 1, 0, 0, false, false, 1.0f, 0.8f},
        {"wait at half", 0, 0, 0.5f, false, false, 1.0f, 0.2f},
        {"go and hold at half", 0.5f, 0.5f, 0, false, false, 1.0f, 0.4f * 1.5f * 0.5f},
        {"the weight", 0, 0, 0, false, false, 0.5f, 0.2f},
        {"ordered at 2.5", 0, 0, 0, true, false, 1.0f, 1.0f},
        {"ordered but taking no orders", 0, 0, 0, true, true, 1.0f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BotMain& bot = botIn(Vehicle::Soldier, Vec3(3.0f, 0.0f, 4.0f));
        SetUrge& list = waypoints(bot, 0.4f);
        BBMoveTo& behaviour = moveTo();
        hear(bot, RMLocalGo, c.go);
        hear(bot, RMLocalHoldPosition, c.hold);
        hear(bot, RMLocalWait, c.wait);
        order(bot, c.ordered ? c_id : uint8_t(c_id + 1), {});
        bot.getBehaviourRecord()->m_orderWeight = 2.5f;
        bot.setOrdersEnabled(!c.ordersOff);

        EXPECT_FLOAT_EQ(added(bot, behaviour, true, c.weight), c.urgency);
        EXPECT_FLOAT_EQ(behaviour.getUrgency(&bot), c.urgency);
        EXPECT_TRUE(m_builder->requested);
        ASSERT_EQ(list.asked.size(), 1u);
        EXPECT_EQ(list.asked[0].x, 3.0f) << "asked at the bot's position";
        EXPECT_EQ(list.asked[0].z, 4.0f);
    }
}

TEST_F(MoveToBehaviourTest, NoUrgeWithdrawsTheRequestAndAsksForADecisionOnlyIfOneWasPending) {
    struct Case {
        const char* what;
        float urge;
        float hold;
        bool pending;
    };
    const Case cases[] = {{"held, pending", 0.4f, 1.0f, true},
                          {"held, nothing pending", 0.4f, 1.0f, false},
                          {"nothing to do, pending", 0.0f, 0.0f, true},
                          {"going back, pending", -0.3f, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BotMain& bot = botIn(Vehicle::Soldier);
        waypoints(bot, c.urge);
        BBMoveTo& behaviour = moveTo();
        hear(bot, RMLocalHoldPosition, c.hold);
        m_builder->requested = c.pending;
        EXPECT_EQ(added(bot, behaviour, true, 1.0f), 0.0f) << "nothing goes to the move urgency";
        EXPECT_EQ(behaviour.getUrgency(&bot), 0.0f);
        EXPECT_FALSE(m_builder->requested);
        EXPECT_EQ(m_builder->clears, 1);
        EXPECT_EQ(behaviour.getFlag(&bot), c.pending);
    }
}

TEST_F(MoveToBehaviourTest, ACheapUpdateKeepsTheBidOnlyWhileAPlanIsRequested) {
    BotMain& bot = botIn(Vehicle::Soldier);
    SetUrge& list = waypoints(bot, 0.6f);
    BBMoveTo& behaviour = moveTo();
    list.m_changed = true;
    behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_TRUE(behaviour.getFlag(&bot)) << "changed waypoints ask for a decision";
    list.m_changed = false;
    behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_FALSE(behaviour.getFlag(&bot));

    list.m_changed = true;
    EXPECT_FLOAT_EQ(added(bot, behaviour, false, 0.1f), 0.6f) << "the last urgency, added again";
    EXPECT_FLOAT_EQ(behaviour.getUrgency(&bot), 0.6f);
    EXPECT_FALSE(behaviour.getFlag(&bot)) << "a cheap update never asks for a decision";
    EXPECT_EQ(list.asked.size(), 2u) << "nor reads the waypoints";
    EXPECT_EQ(m_builder->requests, 2) << "nor requests a plan";

    m_builder->requested = false;
    EXPECT_EQ(added(bot, behaviour, false, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getUrgency(&bot), 0.0f);
}

TEST_F(MoveToBehaviourTest, WithoutABuilderOrWaypointsTheMoveBidsNothing) {
    BotMain& bot = botIn(Vehicle::Soldier);
    auto* bare = new BBMoveTo(c_id, 0, nullptr, nullptr, nullptr);
    m_settings->setVehicleBehaviour(0, c_id, bare);
    waypoints(bot, 0.5f);
    EXPECT_EQ(bare->updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(bare->getUrgency(&bot), 0.0f);
    EXPECT_EQ(bare->getPlan(&bot), nullptr);

    BotMain& lost = botIn(Vehicle::Soldier);
    BBMoveTo& behaviour = moveTo();
    lost.setWaypointList(nullptr);
    EXPECT_EQ(behaviour.updateUrge(&lost, true, 1.0f), 0.0f);
    EXPECT_FALSE(m_builder->requested);
}

TEST_F(MoveToBehaviourTest, TheFixedMoveOnlyFeedsTheMoveUrgencyAndScalesItsStoredValueWhileTheStrategyHolds) {
    BotMain& bot = botIn(Vehicle::Soldier);
    SetUrge& list = waypoints(bot, 0.5f);
    auto* fixed = new SetStrategy(c_id);
    m_settings->setVehicleBehaviour(0, c_id, fixed);

    // Values that differ: computed from the waypoints; changed waypoints ask for a decision.
    EXPECT_FLOAT_EQ(added(bot, *fixed, true, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(fixed->getFixedMoveUrge(&bot), 0.5f);
    EXPECT_TRUE(fixed->getFlag(&bot));
    // Equal values: the stored value is scaled again, 0.5 at weight 0.5 to 0.25 and then 0.125.
    fixed->areaValue = fixed->assignedObject = 7.0f;
    list.m_changed = false;
    EXPECT_FLOAT_EQ(added(bot, *fixed, true, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(fixed->getFixedMoveUrge(&bot), 0.25f);
    EXPECT_FALSE(fixed->getFlag(&bot));
    EXPECT_FLOAT_EQ(added(bot, *fixed, true, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(fixed->getFixedMoveUrge(&bot), 0.125f);
    EXPECT_EQ(list.asked.size(), 1u) << "the waypoints were read only while the values differed";
    // A cheap update adds the stored value as it is.
    EXPECT_FLOAT_EQ(added(bot, *fixed, false, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(fixed->getFixedMoveUrge(&bot), 0.125f);
    // Held: nothing is added and no decision is asked for, changed waypoints or not.
    list.m_changed = true;
    hear(bot, RMLocalHoldPosition, 1.0f);
    EXPECT_EQ(added(bot, *fixed, true, 1.0f), 0.0f);
    EXPECT_FALSE(fixed->getFlag(&bot));
    // It never bids, whatever it computed.
    EXPECT_EQ(fixed->updateUrge(&bot, false, 1.0f), 0.0f);
    EXPECT_EQ(fixed->getUrgency(&bot), 0.0f);
    EXPECT_EQ(fixed->getPlanGenerator(), nullptr);
}

// Until the sides have their strategic AIs no side keeps a record for a bot, so every full update computes anew.
TEST_F(MoveToBehaviourTest, WithoutAStrategicRecordTheFixedMoveComputesOnEveryFullUpdate) {
    BotMain& bot = botIn(Vehicle::Soldier);
    SetUrge& list = waypoints(bot, 0.5f);
    auto* fixed = new BBMoveToFixed(c_id, 0);
    m_settings->setVehicleBehaviour(0, c_id, fixed);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(added(bot, *fixed, true, 0.5f), 0.25f) << i;
    EXPECT_EQ(list.asked.size(), 3u);
}

// The bot's side's strategic AI gives the two values: its record's location and target. While they match the
// stored value is scaled again (nothing stored yet: nothing to add); a record that differs, or a bot the side
// keeps no record of, computes anew from the waypoints.
TEST_F(MoveToBehaviourTest, TheFixedMoveReadsTheRecordOfTheBotsSideStrategicAI) {
    BotMain& bot = botIn(Vehicle::Soldier);
    SetUrge& list = waypoints(bot, 0.5f);
    auto* fixed = new BBMoveToFixed(c_id, 0);
    m_settings->setVehicleBehaviour(0, c_id, fixed);
    m_settings->setNSides(2);
    m_main->createSAI();
    SAI* sai = m_main->getSAI(int32_t(bot.getSide()));
    ASSERT_NE(sai, nullptr);
    const int32_t row = int32_t(bot.getBotIndex());
    sai->addBot(&bot);
    // A slice no step outlasts: the first cycle registers the bot.
    sai->update(100.0f);
    SAIUnit* unit = sai->getUnit(row);
    ASSERT_NE(unit, nullptr);

    struct Case {
        int32_t location, target;
        float added;
        size_t asked;
    };
    const Case cases[] = {
        {3, 3, 0.0f, 0},
        {3, 4, 0.25f, 1},
        {3, 3, 0.125f, 1},
        {-1, -1, 0.0625f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.location) + " " + std::to_string(c.target));
        unit->location = c.location;
        unit->target = c.target;
        EXPECT_EQ(sai->getBotArea(row), c.location);
        EXPECT_EQ(sai->getAssignedObjectId(row), c.target);
        EXPECT_FLOAT_EQ(added(bot, *fixed, true, 0.5f), c.added);
        EXPECT_EQ(list.asked.size(), c.asked);
    }
    sai->removeBot(&bot);
    EXPECT_EQ(sai->getBotArea(row), -22);
    EXPECT_EQ(sai->getAssignedObjectId(row), -44);
    EXPECT_FLOAT_EQ(added(bot, *fixed, true, 0.5f), 0.25f);
    EXPECT_EQ(list.asked.size(), 2u);
}

// The scripts build both from their kind names; the move with the soldier's builder, or the ground vehicle's.
TEST_F(MoveToBehaviourTest, TheBehaviourManagerBuildsBothKinds) {
    BotBehaviourManager manager;
    manager.setBehaviour(c_id, "Move");
    std::string error;
    std::unique_ptr<BotBehaviour> move(
        manager.constructBehaviour("Move", "BBMoveTo", "BBPGotoWaypointInfantery", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBMoveTo*>(move.get()), nullptr) << error;
    EXPECT_EQ(move->getId(), c_id);
    EXPECT_NE(dynamic_cast<BBPGotoWaypointSoldier*>(move->getPlanGenerator()), nullptr);
    std::unique_ptr<BotBehaviour> driving(
        manager.constructBehaviour("Move", "BBMoveTo", "BBPGotoWaypoint2d", 0, 0, "", nullptr, error));
    ASSERT_NE(driving, nullptr) << error;
    EXPECT_NE(dynamic_cast<BBPGotoWaypoint2d*>(driving->getPlanGenerator()), nullptr);
    std::unique_ptr<BotBehaviour> fixed(
        manager.constructBehaviour("Move", "BBMoveToFixed", "", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBMoveToFixed*>(fixed.get()), nullptr) << error;
}

}  // namespace
}  // namespace movetobehaviourtest
