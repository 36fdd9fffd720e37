// The vehicles' waypoint plans: the move behaviour with the ground, boat or aircraft builder takes a bot at the wheel
// to its waypoint list's target. A ground vehicle re-plans a near change of target with wider arrival radii and
// keeps its path when the target jumps far; a boat rebuilds on every change and lands on a beach with its pitch held;
// an aircraft flies its altitude lists to a sphere about the point. The soldier's patrol radii are here too.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AILandingZone.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBMoveTo.h"
#include "AI/BBPGotoWaypoint.h"
#include "AI/BotMain.h"
#include "AI/InformationPlugIns.h"
#include "AI/WaypointList.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/BehaviourFixture.h"
#include "support/LogCapture.h"

namespace vehiclewaypointplantest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
namespace io = kesk::orn2::io;

// A landing zone whose points are fixed and whose landing-point draws are counted.
class CountingZone final : public AILandingZone {
public:
    // The zone spans x 700 to 900 and z 100 to 300. The landing test relies on these bounds when
    // it reports a craft at (750, 200) to bring it inside.
    CountingZone() : AILandingZone("Shore", 0, Vec2(700, 100), Vec2(900, 300), LZXMin) {}
    // The point is written whether or not there is a beach, so only the return value says if it
    // may be used.
    bool getBeachPoint(int32_t, Vec2& out) const override {
        out = Vec2(700, 200);
        return beach;
    }
    bool getRandomLandingPoint(int32_t, Vec2& out, float) const override {
        // The count goes up before the point is worked out, so the first draw gives z 160 and the
        // second z 170. A test can therefore tell from the target alone which draw a plan used.
        ++draws;
        out = Vec2(900, 150 + 10 * float(draws));
        return true;
    }
    // Cleared during a test to take the beach away while the list still points at this zone.
    bool beach = true;
    // Mutable because the overridden draw is const and still has to count.
    mutable int draws = 0;
};

// Each test installs a builder with useBuilder, seats a bot, gives it a waypoint list and gets a
// plan through decide or ask. The static helpers below then take the plan apart with unchecked
// casts, so a test must know the plan's shape, or assert it, before it uses them.
class VehicleWaypointPlanTest : public vdtest::BehaviourFixture {
protected:
    // The builder is made with the same id its behaviour is registered under; useBuilder passes it
    // to both.
    static constexpr uint8_t c_id = 0;
    // The sample tank's top speed and drive inputs.
    static constexpr float c_speed = 10.0f;

    // The car drives by throttle and yaw and looks by the mouse unless a test makes it look where it turns; the
    // aircraft flies at 60.
    void SetUp() override {
        // The base goes first: the loop below dereferences what m_templates finds for the three
        // kinds without a check, so they must exist by then.
        BehaviourFixture::SetUp();
        // The order fixes the indices of m_controls: the car's controls are at 0, which
        // lookWhereItTurns and the arrival test change.
        for (const char* kind : {"carAI", "planeAI", "soldierAI"}) {
            auto mobile = std::make_shared<AITemplateMobile>();
            // Only the aircraft gets 60. The car and the soldier keep 10, which makes the ground
            // builder's limit for a jumped target 4 x 10 = 40.
            mobile->m_maxSpeed = std::string(kind) == "planeAI" ? 60.0f : c_speed;
            m_templates.findTemplate(kind)->addPlugIn(mobile);
            auto control = std::make_shared<AITemplateControlInfo>();
            control->m_driveThrottleControl.id = int32_t(io::c_PIThrottle);
            control->m_driveTurnControl.id = int32_t(io::c_PIYaw);
            control->m_lookHorizontalControl.id = int32_t(io::c_PIMouseLookX);
            control->m_lookVerticalControl.id = int32_t(io::c_PIMouseLookY);
            m_templates.findTemplate(kind)->addPlugIn(control);
            // The template and this list share one object, so a test can change an input after
            // set-up and the template sees it.
            m_controls.push_back(control);
        }
    }

    // Call this before ask, which goes through m_move. A second call points m_move at the new
    // behaviour, so a test can go through several builders in one fixture.
    void useBuilder(const char* key) {
        m_move = new BBMoveTo(c_id, 0, BBPGotoWaypoint::build(key, c_id), nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, m_move);
    }
    // The car looks by the input it turns by.
    void lookWhereItTurns() { m_controls[0]->m_lookHorizontalControl.id = int32_t(io::c_PIYaw); }

    // Runs the bot's whole decision, with a budget of 1e9 so that it is in practice not limited,
    // and returns whatever plan the bot then holds, which may be null. Getting the same pointer
    // from two calls is how the tests see that a plan was kept.
    static BAPStatement* decide(BotMain& bot) {
        double budget = 1e9;
        bot.makeDecision(&budget);
        return bot.getCurrentPlan();
    }
    // The builder asked directly, as the bot's act step asks it.
    BAPStatement* ask(BotMain& bot) {
        // The request comes before the generation, and both go to the builder without the bot
        // weighing its behaviours.
        m_move->getPlanGenerator()->requestPlan(&bot);
        BAPStatement* plan = m_move->getPlanGenerator()->generatePlan(&bot);
        // A plan that is already running is not set again. A null answer differs from a running
        // plan and is set too, which leaves the bot with none.
        if (plan != bot.getCurrentPlan()) bot.setCurrentPlan(plan);
        return plan;
    }
    // Four times the body's radius. The tests expect it as the least arrival radius of a first
    // patrol leg by car or boat, and as the aircraft's arrival sphere. The bot's own information
    // must have a body, as the pointer is not checked.
    float clearance(BotMain& bot) {
        const auto* physical = static_cast<const IPIPhysical*>(own(bot)->getPlugIn(InformationPlugInType::Physical));
        return 4.0f * physical->getRadius();
    }

    // The path-finding move under the root, beside the look-ahead or alone.
    static const BAPAMoveToFinding& groundMove(BAPStatement* root) {
        // Works only for a root that wraps the move directly or wraps a parallel block with the
        // move as its first child. A boat's patrol leg and a soldier's patrol sit in a serial
        // block and an aircraft's move has no wrapper, so those tests reach the move themselves.
        BAPStatement* wrapped = static_cast<BAPInfoWrapper&>(*root).getWrapped();
        if (wrapped->getType() == BAPSTParallel) wrapped = static_cast<BAPCombiner&>(*wrapped).getChildren().at(0);
        return static_cast<const BAPAMoveToFinding&>(*wrapped);
    }
    // The ground-plane radius the move's end condition tests; -1 for a condition that never holds.
    static float endRadius(const BAPAMoveTo& move) {
        // The condition hands out its radius squared, so an arrival radius of 50 is read as 2500
        // and the root brings it back. No real radius is negative, which keeps -1 free for the
        // other kind of condition.
        const BAPCondition* end = move.getEndCondition();
        if (end->getType() != BAPCTPosition) return -1.0f;
        const auto& position = static_cast<const BAPConPosition&>(*end);
        EXPECT_FALSE(position.isThreeD());
        return std::sqrt(position.getRadiusSquared());
    }
    // This is the target the wrapper names, not the one the move steers to. The two can differ, as
    // in the beach landing, where they are x 800 and x 700.
    static const Vec3& rootTarget(BAPStatement* root) { return static_cast<const BAPIWMoveTo&>(*root).getPosition(); }

    // Null until useBuilder has run.
    BBMoveTo* m_move = nullptr;
    // One entry for each kind, in the order of the loop in SetUp: car, aircraft, soldier.
    std::vector<std::shared_ptr<AITemplateControlInfo>> m_controls;
};

TEST_F(VehicleWaypointPlanTest, AGroundVehicleArrivesByItsListsRadiiFirstAndWiderAfterANearChange) {
    struct Case {
        bool patrol;
        float radius;
        bool separateLook;
        // -1 for an end condition that never holds; 0 for the vehicle's clearance when that is larger.
        float firstEnd, tolerance, replannedEnd;
    };
    // A move to a point halves the list's radius for its path tolerance (5 gives 2.5), ends within
    // 1 at first and, once re-planned, has no end condition that can hold. A patrol keeps the full
    // radius as tolerance, and its re-planned end is the larger of that radius and 50, so 5
    // becomes 50 while 80 stays 80.
    const Case cases[] = {
        {false, 5.0f, true, 1.0f, 2.5f, -1.0f},
        {false, 5.0f, false, 1.0f, 2.5f, -1.0f},
        {true, 5.0f, true, 0.0f, 5.0f, 50.0f},
        {true, 80.0f, false, 80.0f, 80.0f, 80.0f},
    };
    useBuilder("BBPGotoWaypoint2d");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.patrol ? "patrol " : "move ") << c.radius << " look " << c.separateLook);
        // Set in both directions, because the cases share one fixture and the last case's choice
        // would otherwise carry over.
        m_controls[0]->m_lookHorizontalControl.id = int32_t(c.separateLook ? io::c_PIMouseLookX : io::c_PIYaw);
        BotMain& bot = botIn(Vehicle::Car);
        // The bot deletes a list when it is given another, so each call hands over a new one and
        // no pointer to an earlier list may be used afterwards.
        const auto give = [&](const Vec3& at) {
            if (c.patrol)
                bot.setWaypointList(new WPPatrol(c.radius, 0, std::list<Vec3>{at, Vec3(0, 0, 0)}));
            else
                bot.setWaypointList(new WPMoveTo(c.radius, 0, std::list<Vec3>{at}, -1));
        };
        give(Vec3(300, 0, 300));
        BAPStatement* first = decide(bot);
        ASSERT_NE(first, nullptr);
        // The casts below are unchecked, so the root's type has to be settled first.
        ASSERT_EQ(first->getType(), BAPSTInfoWrapper);
        EXPECT_EQ(rootTarget(first).x, 300.0f);
        const std::vector<std::string> outline =
            c.separateLook ? std::vector<std::string>{"BAPSTParallel", "BAPSTMoveTo", "BAPSTLookAt"}
                           : std::vector<std::string>{"BAPSTMoveTo"};
        // The outline leaves out the wrapper and names the nodes from the outside in. When the car
        // looks by yaw, an input the move already uses, there is no look-ahead and so no parallel
        // block either.
        EXPECT_EQ(tree(first, bot), outline);
        if (c.separateLook) {
            auto& both = static_cast<BAPCombinerParallel&>(*static_cast<BAPInfoWrapper&>(*first).getWrapped());
            EXPECT_FALSE(both.waitsForAll()) << "it ends with the move";
            const auto& look = static_cast<const BAPALookAhead&>(*both.getChildren().at(1));
            EXPECT_EQ(look.getResourceMask(), (1u << io::c_PIMouseLookX) | (1u << io::c_PIMouseLookY));
            EXPECT_FLOAT_EQ(look.getLookTolerance(), 0.08726646f);
        }
        const BAPAMoveToFinding& move = groundMove(first);
        EXPECT_EQ(move.getRadius(), c.tolerance);
        EXPECT_EQ(move.getMaxSpeed(), c_speed);
        // The move claims throttle and yaw alone, which leaves the mouse inputs to the look-ahead
        // running beside it. Only the low 32 bits of the mask are compared.
        EXPECT_EQ(move.getResourceMask() & 0xffffffffu, (1u << io::c_PIThrottle) | (1u << io::c_PIYaw));
        EXPECT_EQ(endRadius(move), c.firstEnd == 0.0f ? std::max(c.radius, clearance(bot)) : c.firstEnd);
        EXPECT_EQ(decide(bot), first) << "an unchanged list keeps the running plan";

        // The target shifts by 10, well under the limit of 40, so the builder must not keep the
        // old path.
        give(Vec3(310, 0, 300));
        BAPStatement* next = decide(bot);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, first) << "a near change re-plans";
        EXPECT_EQ(rootTarget(next).x, 310.0f);
        EXPECT_EQ(groundMove(next).getRadius(), c.tolerance);
        EXPECT_EQ(endRadius(groundMove(next)), c.replannedEnd);
        // Planning has used up the change, so the next decision does not take it for a new one.
        EXPECT_FALSE(bot.getWaypointList()->m_changed);
    }
}

TEST_F(VehicleWaypointPlanTest, AGroundVehicleKeepsItsPathOnlyWhenTheTargetJumpsFartherThanFourTimesItsSpeed) {
    struct Case {
        float moved;
        bool kept;
    };
    // 4 x 10 = 40; the height does not count.
    const Case cases[] = {{0.0f, false}, {40.0f, false}, {40.5f, true}, {300.0f, true}};
    useBuilder("BBPGotoWaypoint2d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        BotMain& bot = botIn(Vehicle::Car);
        bot.setWaypointList(new WPMoveTo(5.0f, 0, std::list<Vec3>{Vec3(100, 0, 50)}, -1));
        BAPStatement* first = decide(bot);
        ASSERT_NE(first, nullptr);
        // The height differs by 30 to show that it is left out: with it, the move of 40 would
        // measure 50 (1600 + 900 = 2500) and pass the limit, yet a new plan is expected. A move of
        // 0 re-plans too, since a new list counts as changed even with the same point.
        bot.setWaypointList(new WPMoveTo(5.0f, 0, std::list<Vec3>{Vec3(100, 30, 50 + c.moved)}, -1));
        BAPStatement* next = decide(bot);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next == first, c.kept);
        // A kept plan still heads for the old point at z 50, although the list already names the
        // new one.
        EXPECT_EQ(rootTarget(next).z, c.kept ? 50.0f : 50.0f + c.moved);
        // The flag is cleared even when the path is kept, so the jump is weighed once and not
        // again at the next decision.
        EXPECT_FALSE(bot.getWaypointList()->m_changed);
    }
}

TEST_F(VehicleWaypointPlanTest, KindsABuilderDoesNotPlanForGiveNoPlanAndDropARunningOne) {
    struct Case {
        const char* builder;
        Vehicle vehicle;
        WaypointList* (*list)();
    };
    // The return type is spelled out because the lambda must convert to the plain function pointer
    // in Case; left to itself it would return WPMoveTo* and not match.
    const auto moveTo = []() -> WaypointList* { return new WPMoveTo(5, 0, std::list<Vec3>{Vec3(50, 0, 0)}, -1); };
    const auto fly = []() -> WaypointList* {
        return new WPAltitudeMoveTo(5, 5, 50, 0, std::list<Vec3>{Vec3(50, 80, 0)});
    };
    const auto empty = []() -> WaypointList* { return new WPEmpty(Vec3()); };
    const auto flyPatrol = []() -> WaypointList* {
        return new WPAltitudePatrol(5, 5, 50, 0, std::list<Vec3>{Vec3(9, 9, 9)});
    };
    // The ground and boat builders turn down altitude lists, the aircraft builder turns down
    // ground ones, and none of them plans for an empty list.
    const Case cases[] = {
        {"BBPGotoWaypoint2d", Vehicle::Car, empty},    {"BBPGotoWaypoint2d", Vehicle::Car, fly},
        {"BBPGotoWaypointBoat", Vehicle::Car, empty},  {"BBPGotoWaypointBoat", Vehicle::Car, flyPatrol},
        {"BBPGotoWaypoint3d", Vehicle::Aircraft, moveTo}, {"BBPGotoWaypoint3d", Vehicle::Aircraft, empty},
    };
    for (const Case& c : cases) {
        useBuilder(c.builder);
        BotMain& bot = botIn(c.vehicle);
        SCOPED_TRACE(testing::Message() << c.builder << " " << bot.getBotIndex());
        // Starts from a list the builder does accept, so that a plan is running and its loss can
        // be seen.
        bot.setWaypointList(c.vehicle == Vehicle::Aircraft ? fly() : moveTo());
        ASSERT_NE(ask(bot), nullptr);
        bot.setWaypointList(c.list());
        EXPECT_EQ(ask(bot), nullptr);
        EXPECT_EQ(bot.getCurrentPlan(), nullptr);
    }
}

TEST_F(VehicleWaypointPlanTest, AHeldListKeepsTheRunningPlanOfAGroundOrFootBuilderAndStopsABoatsButNotAnAircraft) {
    struct Case {
        const char* builder;
        Vehicle vehicle;
        // What a held list that changed gets: the running plan, none, or a new one.
        enum { Running, None, Rebuilt } changed;
    };
    const Case cases[] = {
        {"BBPGotoWaypoint2d", Vehicle::Car, Case::Running},
        {"BBPGotoWaypointSoldier", Vehicle::Soldier, Case::Running},
        {"BBPGotoWaypointBoat", Vehicle::Car, Case::None},
        {"BBPGotoWaypoint3d", Vehicle::Aircraft, Case::Rebuilt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builder);
        useBuilder(c.builder);
        BotMain& bot = botIn(c.vehicle);
        const std::list<Vec3> route{Vec3(300, 80, 300)};
        const auto give = [&] {
            // The aircraft builder gives no plan for a plain move, so it needs the altitude list
            // to have anything to hold.
            if (c.vehicle == Vehicle::Aircraft)
                bot.setWaypointList(new WPAltitudeMoveTo(40, 120, 50, 2, route));
            else
                bot.setWaypointList(new WPMoveTo(5.0f, 0, route, -1));
        };
        // Held from the start: no first plan, except for an aircraft.
        give();
        bot.getWaypointList()->setHold(true);
        EXPECT_EQ(decide(bot) != nullptr, c.changed == Case::Rebuilt);

        // A fresh list replaces the held one, so the hold is gone and every builder can make its
        // first plan.
        give();
        BAPStatement* first = decide(bot);
        ASSERT_NE(first, nullptr);
        // An aircraft's first build leaves the change for the next, which rebuilds once.
        if (c.changed == Case::Rebuilt) first = decide(bot);
        bot.getWaypointList()->setHold(true);
        EXPECT_EQ(decide(bot), first) << "an unchanged held list";
        // The flag is raised by hand on the same list, since a new list would bring the change but
        // lose the hold.
        bot.getWaypointList()->m_changed = true;
        BAPStatement* next = decide(bot);
        switch (c.changed) {
            case Case::Running: EXPECT_EQ(next, first); break;
            case Case::None: EXPECT_EQ(next, nullptr); break;
            case Case::Rebuilt:
                EXPECT_NE(next, nullptr);
                EXPECT_NE(next, first);
                break;
        }
    }
}

TEST_F(VehicleWaypointPlanTest, ABoatRebuildsOnEveryChangeAndEndsAPatrolLegByReleasingItsControls) {
    useBuilder("BBPGotoWaypointBoat");
    // With the look on yaw the plan has no look-ahead, so the outlines below show the boat's own
    // steps alone.
    lookWhereItTurns();
    BotMain& bot = botIn(Vehicle::Car);
    bot.setWaypointList(new WPMoveTo(5.0f, 0, std::list<Vec3>{Vec3(100, 0, 50)}, -1));
    BAPStatement* first = decide(bot);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tree(first, bot), std::vector<std::string>{"BAPSTMoveTo"});
    // The ground builder would make this 2.5 for the same list.
    EXPECT_EQ(groundMove(first).getRadius(), 5.0f) << "the list's radius, not halved";
    EXPECT_EQ(endRadius(groundMove(first)), -1.0f);
    EXPECT_EQ(decide(bot), first);
    bot.setWaypointList(new WPMoveTo(5.0f, 0, std::list<Vec3>{Vec3(100, 0, 51)}, -1));
    BAPStatement* moved = decide(bot);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, first) << "no distance test";
    EXPECT_EQ(rootTarget(moved).z, 51.0f);

    // The target goes from (100, 51) to (200, 0), about 112 away. That is far beyond the 40 past
    // which the ground builder keeps its path, and the boat still gets a new plan.
    bot.setWaypointList(new WPPatrol(5.0f, 0, std::list<Vec3>{Vec3(200, 0, 0), Vec3(0, 0, 0)}));
    BAPStatement* patrol = decide(bot);
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(tree(patrol, bot),
              (std::vector<std::string>{"BAPSTSerial", "BAPSTParallel", "BAPSTMoveTo", "BAPSTResetControls"}))
        << "the parallel block holds the move alone";
    // The leg and the release of the controls follow one another in a serial block, so the move
    // lies one level deeper than groundMove looks.
    auto& serial = static_cast<BAPCombiner&>(*static_cast<BAPInfoWrapper&>(*patrol).getWrapped());
    auto& leg = static_cast<BAPCombiner&>(*serial.getChildren().at(0));
    const auto& legMove = static_cast<const BAPAMoveToFinding&>(*leg.getChildren().at(0));
    EXPECT_EQ(endRadius(legMove), std::max(5.0f, clearance(bot)));
    EXPECT_FALSE(static_cast<BAPCombinerParallel&>(leg).waitsForAll());
}

TEST_F(VehicleWaypointPlanTest, ABoatApproachesABeachAlongAPathAndLandsStraightWithItsPitchHeld) {
    useBuilder("BBPGotoWaypointBoat");
    // The landing alone, and a move whose points are used up; both approach with their list's radius.
    for (const bool afterAMove : {false, true}) {
        SCOPED_TRACE(afterAMove);
        // A new zone for each round starts the count of draws at 0 and has its beach again.
        CountingZone zone;
        BotMain& bot = botIn(Vehicle::Car);
        if (afterAMove)
            bot.setWaypointList(new WPMoveToBeachLanding(&zone, 20.0f, 0, 3, {}, &bot));
        else
            bot.setWaypointList(new WPBeachLanding(&zone, 0.0f, 0, &bot));
        BAPStatement* approach = ask(bot);
        ASSERT_NE(approach, nullptr);
        EXPECT_EQ(zone.draws, 2) << "two landing points drawn";
        EXPECT_EQ(rootTarget(approach).z, 170.0f) << "the second draw is the target";
        EXPECT_EQ(tree(approach, bot), (std::vector<std::string>{"BAPSTParallel", "BAPSTMoveTo", "BAPSTLookAt"}));
        EXPECT_TRUE(groundMove(approach).usesPathfinding());
        // The plain landing was made with 0 but reports a least distance of 10, and that is the
        // radius the approach takes. The other list keeps its 20.
        EXPECT_EQ(groundMove(approach).getRadius(), afterAMove ? 20.0f : 10.0f);

        // In the zone (its west edge lies at x 700) the list changes to the beach.
        bot.getWaypointList()->getUrgency(Vec3(750, 0, 200), &bot);
        // The urgency call above, given a place inside the zone, is what switched the list from
        // landing point to beach. The boat builder keeps its running plan while this flag is down,
        // so the landing depends on it.
        ASSERT_TRUE(bot.getWaypointList()->m_changed);
        BAPStatement* landing = ask(bot);
        ASSERT_NE(landing, nullptr);
        EXPECT_EQ(zone.draws, 2) << "the beach point is not drawn at random";
        // The wrapper names a point 100 beyond the beach point's x of 700, while the straight run
        // checked below goes to 700 itself.
        EXPECT_EQ(rootTarget(landing).x, 800.0f);
        EXPECT_EQ(rootTarget(landing).y, 0.0f);
        EXPECT_EQ(rootTarget(landing).z, 200.0f);
        std::vector<std::string> outline = tree(landing, bot);
        // Checked before the last entry is touched, as back() needs a non-empty list.
        ASSERT_EQ(outline.size(), 6u);
        // The trigger's entry carries more text after its type name, so it is cut to the name's
        // length before the comparison.
        outline.back().resize(std::string("BAPSTTriggerContinously").size());
        EXPECT_EQ(outline, (std::vector<std::string>{"BAPSTSerial", "BAPSTWhile", "BAPSTParallel", "BAPSTMoveTo",
                                                     "BAPSTLookAt", "BAPSTTriggerContinously"}));
        // The path down is wrapper, serial block, loop as its first child, then the loop's body.
        // That body is the parallel block with the move at 0, the look at 1 and the pitch trigger
        // at 2.
        auto& loop = static_cast<BAPFlowCWhile&>(
            *static_cast<BAPCombiner&>(*static_cast<BAPInfoWrapper&>(*landing).getWrapped()).getChildren().at(0));
        auto& run = static_cast<BAPCombiner&>(*loop.getBody());
        const auto& straight = static_cast<const BAPAMoveTo&>(*run.getChildren().at(0));
        // The approach finds a path, but the last run to the beach does without one.
        EXPECT_FALSE(straight.usesPathfinding());
        EXPECT_EQ(straight.getTarget()->x, 700.0f) << "the straight run goes to the beach point";
        const auto& pitch = static_cast<const BAPATriggerContinously&>(*run.getChildren().at(2));
        EXPECT_EQ(pitch.getInput(), uint32_t(io::c_PIPitch));
        EXPECT_EQ(pitch.getResourceMask(), 0x2u);
        // A press condition that is true at every test keeps the pitch input pressed for as long
        // as the block runs.
        EXPECT_EQ(pitch.getPressCondition()->getType(), BAPCTTrue);

        // No beach: no plan, and the landing is gone.
        zone.beach = false;
        // Clearing the zone's beach does not mark the list, so the change is raised by hand to
        // make the builder ask for the beach point again.
        bot.getWaypointList()->m_changed = true;
        EXPECT_EQ(ask(bot), nullptr);
        EXPECT_EQ(bot.getCurrentPlan(), nullptr);
    }
}

TEST_F(VehicleWaypointPlanTest, AnAircraftFliesItsAltitudeListToASphereOfItsClearanceAtTheListsHeight) {
    useBuilder("BBPGotoWaypoint3d");
    struct Case {
        bool patrol;
        float height;
    };
    for (const Case& c : {Case{false, 50.0f}, Case{true, 75.0f}}) {
        SCOPED_TRACE(c.patrol);
        BotMain& bot = botIn(Vehicle::Aircraft);
        const std::list<Vec3> route{Vec3(400, 120, 400), Vec3(0, 120, 0)};
        if (c.patrol)
            bot.setWaypointList(new WPAltitudePatrol(40, 120, c.height, 2, route));
        else
            bot.setWaypointList(new WPAltitudeMoveTo(40, 120, c.height, 2, route));
        BAPStatement* plan = decide(bot);
        ASSERT_NE(plan, nullptr);
        // With no wrapper around it, the root is cast straight to the move, and rootTarget and
        // groundMove must not be used on it.
        ASSERT_EQ(plan->getType(), BAPSTMoveTo) << "the move is the root";
        const auto& move = static_cast<const BAPAMoveTo3d&>(*plan);
        EXPECT_EQ(move.getTarget()->x, 400.0f);
        EXPECT_EQ(move.getMaxSpeed(), 60.0f);
        EXPECT_EQ(move.getMinimumAltitude(), c.height);
        const auto& end = static_cast<const BAPConPosition&>(*move.getEndCondition());
        EXPECT_TRUE(end.isThreeD());
        // The list asks for a radius of 40, but the sphere comes from the body alone.
        EXPECT_EQ(end.getRadiusSquared(), clearance(bot) * clearance(bot)) << "whatever the list's radius";
        EXPECT_TRUE(bot.getWaypointList()->m_changed) << "a first build leaves the change for the next";
        // The flag left up by the first build makes this decision build once more and clear it.
        // Only the third decision finds nothing changed and keeps its plan.
        BAPStatement* again = decide(bot);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, plan);
        EXPECT_FALSE(bot.getWaypointList()->m_changed);
        EXPECT_EQ(decide(bot), again);
    }
}

// The first arrival radius is the smaller of the list's radius and 50, the later one the larger:
// 80 gives 50 and then 80, 20 gives 20 and then 50. The path tolerance is the list's radius,
// uncapped.
TEST_F(VehicleWaypointPlanTest, ASoldiersPatrolArrivesWithinItsRadiusCappedAt50FirstAndAtLeast50After) {
    struct Case {
        float radius, first, after;
    };
    useBuilder("BBPGotoWaypointSoldier");
    for (const Case& c : {Case{80.0f, 50.0f, 80.0f}, Case{20.0f, 20.0f, 50.0f}}) {
        SCOPED_TRACE(c.radius);
        BotMain& bot = botIn(Vehicle::Soldier);
        bot.setWaypointList(new WPPatrol(c.radius, 0, std::list<Vec3>{Vec3(300, 0, 300), Vec3(0, 0, 0)}));
        BAPStatement* first = decide(bot);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tree(first, bot), (std::vector<std::string>{"BAPSTSerial", "BAPSTSoldierPose", "BAPSTMoveTo"}));
        auto& block = static_cast<BAPCombiner&>(*static_cast<BAPInfoWrapper&>(*first).getWrapped());
        // The pose comes first in the serial block, so the move is child 1.
        const auto& move = static_cast<const BAPAMoveToFinding&>(*block.getChildren().at(1));
        EXPECT_EQ(move.getRadius(), c.radius);
        EXPECT_EQ(endRadius(move), c.first);
        // Farther than 4 x 10: a new path.
        bot.setWaypointList(new WPPatrol(c.radius, 0, std::list<Vec3>{Vec3(300, 0, 350), Vec3(0, 0, 0)}));
        // The point moved by 50 in z. A ground vehicle at the same speed of 10 would keep its old
        // path for that, but the soldier plans anew.
        BAPStatement* next = decide(bot);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, first);
        auto& nextBlock = static_cast<BAPCombiner&>(*static_cast<BAPInfoWrapper&>(*next).getWrapped());
        EXPECT_EQ(endRadius(static_cast<const BAPAMoveTo&>(*nextBlock.getChildren().at(1))), c.after);
    }
}

TEST_F(VehicleWaypointPlanTest, EveryPatternKeyBuildsItsBuilderAndAnUnknownOneNone) {
    // The caller owns what build returns, hence the unique_ptr around each.
    std::unique_ptr<PlanGenerator> ground(BBPGotoWaypoint::build("BBPGotoWaypoint2d", 1));
    std::unique_ptr<PlanGenerator> boat(BBPGotoWaypoint::build("BBPGotoWaypointBoat", 1));
    std::unique_ptr<PlanGenerator> air(BBPGotoWaypoint::build("BBPGotoWaypoint3d", 1));
    std::unique_ptr<PlanGenerator> foot(BBPGotoWaypoint::build("BBPGotoWaypointSoldier", 1));
    // The cast gives null both for a builder of another kind and for none at all, so one check
    // covers both.
    EXPECT_NE(dynamic_cast<BBPGotoWaypoint2d*>(ground.get()), nullptr);
    EXPECT_NE(dynamic_cast<BBPGotoWaypointBoat*>(boat.get()), nullptr);
    EXPECT_NE(dynamic_cast<BBPGotoWaypoint3d*>(air.get()), nullptr);
    EXPECT_NE(dynamic_cast<BBPGotoWaypointSoldier*>(foot.get()), nullptr);
    // The capture has to exist before the failing build below, or the warning would be gone by the
    // time it is looked for.
    vdtest::LogCapture log({kesk::orn2::c_DTWarning});
    // Keys are matched by case: the capital D alone makes this one unknown.
    EXPECT_EQ(BBPGotoWaypoint::build("BBPGotoWaypoint2D", 1), nullptr);
    EXPECT_TRUE(log.contains({"BBPGotoWaypoint2D", "not known"}));
}

}  // namespace
}  // namespace vehiclewaypointplantest
