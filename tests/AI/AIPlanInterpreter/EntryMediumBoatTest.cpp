// The medium-detail boat moves: an upright boat of top speed 10 and turn radius 100 (box one unit high) at
// (100.5, ground, 100.5) heading +z, a frame time of 0.1. It is placed by its transform with its physics at rest:
// 0.9 of top speed to its waypoint (0.6 after an object), a fifth of that when the target lies behind, turning at
// least pi/800 a step; it floats 0.75 above deep water and lies tilted on a bottom too shallow to float, and a move
// that finds paths does not take it from an impassable cell onto another.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIConsole.h"
#include "AI/AIPlanInterpreter/EntryLightMove.h"
#include "AI/AITemplatePlugIn.h"
#include "support/GroundMoveWorld.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace entrymediumboattest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;

constexpr float c_dt = 0.1f;
constexpr float c_ground = 10.0f;
const Vec3 c_at(100.5f, c_ground, 100.5f);

class EntryMediumBoatTest : public ::testing::Test {
protected:
    EntryMediumBoatTest() {
        AITemplate& kind = g.kind("boatAI", true, testsupport::GroundMoveWorld::c_walker, 100.0f);
        static_cast<AITemplateMobile&>(*kind.getPlugIn(AIObjectPlugInType::Mobile)).m_maxSpeed = 10.0f;
        boat = &g.body("boatAI", c_at);
        g.w.world.terrain.height = c_ground;
        deep();
        g.w.main.advanceTime(c_dt);
        bot.handle = g.handle(*boat);
    }
    void deep() { g.w.world.terrain.waterLevel = c_ground + 5.0f; }
    std::unique_ptr<testsupport::MoveLeg<BAPAMoveTo>> toward(float dx, float dz) {
        auto leg = std::make_unique<testsupport::MoveLeg<BAPAMoveTo>>();
        leg->ends(new BAPConFalse, 5.0f);
        leg->s.waypoint = Vec2(c_at.x + dx, c_at.z + dz);
        leg->s.radius = 0.01f;
        leg->setSteeringMode(1);
        return leg;
    }
    struct Step {
        bool ok, finished;
    };
    Step run(BAPEntry& stepping, BAPStatement& statement) {
        Step step{false, true};
        EXPECT_TRUE(stepping.execute(&statement, &bot, &step.ok, &step.finished));
        return step;
    }
    void place() {
        boat->setPosition(c_at);
        boat->face(0.0f);
    }
    Vec3 at() const { return boat->transform.row(3); }

    testsupport::GroundMoveWorld g;
    testsupport::GroundBody* boat = nullptr;
    testsupport::PlanBot bot;
    EntryMoveToMediumBoat entry;
    EntryMoveToObjectMediumBoat objectEntry;
};

TEST_F(EntryMediumBoatTest, ItHeadsForItsWaypointAtItsShareOfTopSpeedTurningAtALimitedRate) {
    struct Case {
        const char* what;
        float dx, dz;
        float wantX, wantZ;
        float forwardX, forwardZ;
    };
    const float slow = 0.2f * 0.9f * 10.0f * c_dt;
    const float leastTurn = 3.1415927f / 800.0f;
    const Case cases[] = {
        {"dead ahead: 0.9 straight on", 0.0f, 50.0f, c_at.x, c_at.z + 0.9f, 0.0f, 1.0f},
        {"behind and aside: a fifth, the least turn", 10.0f, -10.0f, c_at.x + slow * 0.70710677f,
         c_at.z - slow * 0.70710677f, std::sin(leastTurn), std::cos(leastTurn)},
        {"0.3 ahead: half a unit along its forward axis", 0.0f, 0.3f, c_at.x, c_at.z + 0.5f, 0.0f, 1.0f},
        {"0.7 ahead: on the target", 0.0f, 0.7f, c_at.x, c_at.z + 0.7f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place();
        boat->node().wakeUp();
        auto leg = toward(c.dx, c.dz);
        const Step step = run(entry, *leg);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished);
        EXPECT_NEAR(at().x, c.wantX, 1e-4f);
        EXPECT_NEAR(at().z, c.wantZ, 1e-4f);
        EXPECT_NEAR(boat->transform.m[2][0], c.forwardX, 1e-5f);
        EXPECT_NEAR(boat->transform.m[2][2], c.forwardZ, 1e-5f);
        EXPECT_TRUE(boat->node().isSleeping());
        EXPECT_EQ(leg->getSteeringMode(), 0);
        EXPECT_EQ(leg->s.pathUpdates, 1);
    }
}

TEST_F(EntryMediumBoatTest, ItFloatsAboveDeepWaterAndLiesTiltedOnAShallowBottom) {
    const Vec3 slope = [] {
        Vec3 n(0.2f, 1.0f, 0.0f);
        n.normalize();
        return n;
    }();
    g.w.world.terrain.normal = slope;
    struct Case {
        const char* what;
        float water;
        float wantY;
        bool upright;
    };
    const Case cases[] = {{"water 5 over the ground", c_ground + 5.0f, c_ground + 5.0f + 0.75f, true},
                          {"water 0.2 over the ground", c_ground + 0.2f, c_ground + 0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place();
        g.w.world.terrain.waterLevel = c.water;
        auto leg = toward(0.0f, 50.0f);
        run(entry, *leg);
        EXPECT_NEAR(at().y, c.wantY, 1e-4f);
        const Vec3 up = boat->transform.row(1);
        const Vec3 wantUp = c.upright ? Vec3(0, 1, 0) : slope;
        EXPECT_NEAR(up.x, wantUp.x, 1e-5f);
        EXPECT_NEAR(up.y, wantUp.y, 1e-5f);
        const Vec3 forward = boat->transform.row(2);
        EXPECT_NEAR(kesk::orn2::dot(forward, up), 0.0f, 1e-5f) << "the forward axis lies in the surface";
    }
}

// A move that finds paths keeps a boat on an impassable cell from stepping onto another; any other step is
// taken, and a move that does not find paths never asks.
TEST_F(EntryMediumBoatTest, AStepFromAnImpassableCellOntoAnotherIsRefused) {
    g.block(100, 100);
    struct Case {
        const char* what;
        bool pathfinding;
        float startZ;
        bool moves;
    };
    // Dead ahead the step is 0.9: from 100.05 it stays on the cell (100, 100), from 100.5 it reaches (100, 101),
    // from 99.5 it comes onto (100, 100).
    const Case cases[] = {{"blocked to blocked", true, 100.05f, false},
                          {"blocked to a free cell", true, 100.5f, true},
                          {"blocked to blocked, no path finding", false, 100.05f, true},
                          {"free to blocked", true, 99.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boat->setPosition(Vec3(c_at.x, c_ground, c.startZ));
        boat->face(0.0f);
        const Vec3 before = at();
        auto leg = toward(0.0f, 50.0f);
        leg->s.pathfinding = c.pathfinding;
        const Step step = run(entry, *leg);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished);
        EXPECT_EQ(at() != before, c.moves);
        EXPECT_EQ(leg->getSteeringMode(), c.moves ? 0 : 1) << "a refused step leaves the move as it was";
    }
}

TEST_F(EntryMediumBoatTest, WithinTheArrivalRadiusItWaitsAndFinishesAtTheEndOfItsPath) {
    for (bool atEnd : {false, true}) {
        place();
        bot.arrived = atEnd;
        auto leg = toward(0.0f, 0.5f);
        leg->s.radius = 1.0f;
        const Step step = run(entry, *leg);
        EXPECT_TRUE(step.ok);
        EXPECT_EQ(step.finished, atEnd);
        EXPECT_EQ(at(), c_at);
    }
    auto invalid = toward(0.0f, 5.0f);
    invalid->s.valid = false;
    const Step step = run(entry, *invalid);
    EXPECT_FALSE(step.ok);
    EXPECT_TRUE(step.finished);
}

// After an object it goes 0.6 of top speed along its turning heading, lands on the object's point when the step
// reaches it, waits within the arrival radius and counts the object gone as done.
TEST_F(EntryMediumBoatTest, TheObjectMoveFollowsAtItsShareWaitsThereAndEndsWhenTheObjectIsGone) {
    g.kind("buoyAI", false);
    testsupport::GroundBody& buoy = g.body("buoyAI", Vec3(c_at.x, c_ground, c_at.z + 20.0f));
    testsupport::MoveLeg<BAPAMoveToObject> follow(g.handle(buoy), 2.0f, 10.0f, 10.0f, new BAPConFalse, 0u, 0u, -1);
    struct Case {
        float waypointAhead, radius;
        float wantZ;
        bool waits;
    };
    for (const Case& c : {Case{20.0f, 0.01f, c_at.z + 0.6f, false}, Case{0.4f, 0.01f, c_at.z + 0.4f, false},
                          Case{0.4f, 1.0f, c_at.z, true}}) {
        place();
        follow.s.waypoint = Vec2(c_at.x, c_at.z + c.waypointAhead);
        follow.s.radius = c.radius;
        const Step step = run(objectEntry, follow);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished) << "it stays at the object";
        EXPECT_NEAR(at().z, c.wantZ, 1e-4f) << c.waypointAhead << " " << c.radius;
    }
    ASSERT_EQ(g.bodies[1].get(), &buoy);
    g.bodies.erase(g.bodies.begin() + 1);
    const Step gone = run(objectEntry, follow);
    EXPECT_TRUE(gone.ok);
    EXPECT_TRUE(gone.finished);
}

TEST_F(EntryMediumBoatTest, TheScriptsNameTheEntries) {
    vdtest::RestoreGlobal<AIConsole*> keepConsole{aiConsole};
    AIConsole console;
    const BAPEntry* toPoint = console.findEntry("MoveToMediumBoat");
    const BAPEntry* toObject = console.findEntry("MoveToObjectMediumBoat");
    ASSERT_NE(toPoint, nullptr);
    ASSERT_NE(toObject, nullptr);
    EXPECT_EQ(toPoint->getType(), BAPSTMoveTo);
    EXPECT_EQ(toObject->getType(), BAPSTMoveToObject);
}

}  // namespace
}  // namespace entrymediumboattest
