// The light-detail moves: a vehicle of top speed 10 and a soldier of top speed 4 at (100, 0, 100), their next
// path point 20 ahead along +x, at a frame time of 0.1 on flat ground. The bot glides by its transform with its
// physics at rest, whatever the statement's target; an empty path waits, the end condition ends the move, a bot
// without its record fails, and a soldier's pose sets its share of its top speed. At medium detail a vehicle slides
// straight at the statement's target while its heading turns at a limited rate, and sits at its reduced-detail
// height; moving to an object it drives along its heading and stays at the object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveToObject.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIConsole.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryLightMove.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/IGameSoldier.h"
#include "support/GroundMoveWorld.h"
#include "support/LogCapture.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedStatement.h"
#include "support/TestTerrain.h"

namespace entrylightmovetest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;

constexpr float c_dt = 0.1f;
const Vec3 c_at(100.0f, 0.0f, 100.0f);

// A soldier whose stance the test sets, with a physics node that may sleep.
class SoldierBody final : public testsupport::AICarryingOwnerFake, public kesk::orn2::world::IGameSoldier {
public:
    explicit SoldierBody(kesk::orn2::world::IObjectTemplate* objectTemplate) {
        m_template = objectTemplate;
        m_node.addRef();
        attach(&m_node);
        setPosition(c_at);
    }
    int32_t getStance() override { return stance; }

    int32_t stance = 0;
    testsupport::PhysicsNodeFake m_node;
};

class EntryLightMoveTest : public ::testing::Test {
protected:
    EntryLightMoveTest() {
        mobileOf(g.kind("carAI", true)).m_maxSpeed = 10.0f;
        mobileOf(g.kind("soldierAI", true)).m_maxSpeed = 4.0f;
        car = &g.body("carAI", c_at);
        soldier = std::make_unique<SoldierBody>(&soldierTemplate);
        g.w.main.attachAIData(soldier.get(), "soldierAI");
        aiObjectOf(soldier.get())->setSide(testsupport::GroundMoveWorld::c_side);
        g.w.main.advanceTime(c_dt);
        bot.waypoints = {MapPos{120, 0, 100}};
    }
    static AITemplateMobile& mobileOf(AITemplate& kind) {
        return static_cast<AITemplateMobile&>(*kind.getPlugIn(AIObjectPlugInType::Mobile));
    }
    struct Step {
        bool ok, finished;
    };
    Step run(BAPEntry& entry, BAPStatement& statement) {
        Step step{false, true};
        EXPECT_TRUE(entry.execute(&statement, &bot, &step.ok, &step.finished));
        return step;
    }
    // The statement's own target lies behind the bot: the light entries never look at it.
    std::unique_ptr<testsupport::MoveLeg<BAPAMoveTo>> move(BAPCondition* end = new BAPConFalse) {
        auto made = std::make_unique<testsupport::MoveLeg<BAPAMoveTo>>();
        made->ends(end, 5.0f);
        made->s.waypoint = Vec2(50.0f, 50.0f);
        made->setSteeringMode(1);
        return made;
    }

    testsupport::GroundMoveWorld g;
    testsupport::PhysicsTemplateFake soldierTemplate{"soldier", kesk::orn2::world::CID_VDSoldierTemplate};
    testsupport::GroundBody* car = nullptr;
    std::unique_ptr<SoldierBody> soldier;
    testsupport::PlanBot bot;
    EntryMoveToLight vehicleEntry;
    EntryMoveToLightSoldier soldierEntry;
};

TEST_F(EntryLightMoveTest, AVehicleGlidesAlongItsPathAtItsShareOfTopSpeedWithItsPhysicsAtRest) {
    bot.handle = g.handle(*car);
    car->face(1.0f);
    auto leg = move();
    ASSERT_FALSE(car->node().isSleeping());
    for (int i = 1; i <= 3; ++i) {
        const Step step = run(vehicleEntry, *leg);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished) << "only the end condition finishes it";
        EXPECT_NEAR(car->transform.m[3][0], c_at.x + i * 0.65f * 10.0f * c_dt, 1e-4f);
        EXPECT_FLOAT_EQ(car->transform.m[3][2], c_at.z);
        EXPECT_FLOAT_EQ(car->transform.m[3][1], 0.0f);
    }
    EXPECT_TRUE(car->node().isSleeping());
    EXPECT_EQ(leg->getSteeringMode(), 0);
    // Laid on the flat ground, facing its path.
    EXPECT_EQ(car->transform.row(2), Vec3(1, 0, 0));
    EXPECT_EQ(car->transform.row(1), Vec3(0, 1, 0));
    EXPECT_EQ(car->transform.row(0), Vec3(0, 0, -1));
    EXPECT_EQ(leg->s.pathUpdates, 0) << "the statement's own path is not asked";
}

TEST_F(EntryLightMoveTest, AnEmptyPathWaitsTheEndConditionEndsAndABotWithoutItsRecordFails) {
    bot.handle = g.handle(*car);
    bot.waypoints.clear();
    auto leg = move();
    Step step = run(vehicleEntry, *leg);
    EXPECT_TRUE(step.ok);
    EXPECT_FALSE(step.finished);
    EXPECT_EQ(car->transform.row(3), c_at);
    EXPECT_TRUE(car->node().isSleeping()) << "put to rest even while waiting";

    bot.waypoints = {MapPos{120, 0, 100}};
    auto ended = move(new BAPConTrue);
    step = run(vehicleEntry, *ended);
    EXPECT_TRUE(step.ok);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(car->transform.row(3), c_at);

    bot.handle = c_noHandle;
    for (BAPEntry* entry : {static_cast<BAPEntry*>(&vehicleEntry), static_cast<BAPEntry*>(&soldierEntry)}) {
        step = run(*entry, *leg);
        EXPECT_FALSE(step.ok);
        EXPECT_TRUE(step.finished);
    }
}

TEST_F(EntryLightMoveTest, ASoldierGlidesUprightAtThePoseShareOfItsTopSpeed) {
    bot.handle = aiObjectOf(soldier.get())->getInformationHandle(testsupport::GroundMoveWorld::c_side);
    struct Case {
        int32_t stance;
        float share;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{1, 0.5f}, Case{2, 0.25f}}) {
        soldier->setPosition(c_at);
        soldier->stance = c.stance;
        auto leg = move();
        const Step step = run(soldierEntry, *leg);
        EXPECT_FALSE(step.finished);
        EXPECT_NEAR(soldier->transform.m[3][0], c_at.x + c.share * 4.0f * c_dt, 1e-4f) << c.stance;
        EXPECT_EQ(soldier->transform.row(1), Vec3(0, 1, 0));
        EXPECT_EQ(soldier->transform.row(2), Vec3(1, 0, 0));
        EXPECT_EQ(soldier->transform.row(0), Vec3(0, 0, -1));
        EXPECT_TRUE(soldier->m_node.isSleeping());
    }
}

TEST_F(EntryLightMoveTest, ASoldierOfAnUnknownPoseIsWarnedOfAndDoesNotMove) {
    bot.handle = aiObjectOf(soldier.get())->getInformationHandle(testsupport::GroundMoveWorld::c_side);
    soldier->stance = 5;
    vdtest::LogCapture log;
    auto leg = move();
    const Step step = run(soldierEntry, *leg);
    EXPECT_FALSE(step.ok);
    EXPECT_FALSE(step.finished);
    EXPECT_TRUE(log.contains({"Internal error, unknown pose."}));
    EXPECT_EQ(soldier->transform.row(3), c_at);
}

// The medium vehicle, top speed 10, facing +z on flat ground at a frame time of 0.1: a tank turning on a radius of
// 100, so its least turn, pi/800, is more than its speed gives.
class EntryMoveToMediumTest : public EntryLightMoveTest {
protected:
    EntryMoveToMediumTest() {
        mobileOf(g.kind("tankAI", true, testsupport::GroundMoveWorld::c_walker, 100.0f)).m_maxSpeed = 10.0f;
        tank = &g.body("tankAI", c_at);
        bot.handle = g.handle(*tank);
    }
    std::unique_ptr<testsupport::MoveLeg<BAPAMoveTo>> toward(float dx, float dz) {
        auto leg = move();
        leg->s.waypoint = Vec2(c_at.x + dx, c_at.z + dz);
        leg->s.radius = 0.01f;
        return leg;
    }
    Vec3 at() const { return tank->transform.row(3); }
    static float ground() { return vdEnvironment->getHeight(c_at.x, c_at.z); }

    testsupport::GroundBody* tank = nullptr;
    EntryMoveToMedium entry;
    EntryMoveToObjectMedium objectEntry;
};

TEST_F(EntryMoveToMediumTest, ATargetBehindIsApproachedSlowlyWhileTheHeadingTurnsAtItsLeastRate) {
    auto aside = toward(10.0f, -10.0f);
    const Step step = run(entry, *aside);
    EXPECT_TRUE(step.ok);
    EXPECT_FALSE(step.finished);
    // Straight at the target at 0.2 of 0.6 of top speed.
    const float travelled = 0.2f * 0.6f * 10.0f * c_dt;
    EXPECT_NEAR(at().x, c_at.x + travelled * 0.70710677f, 1e-4f);
    EXPECT_NEAR(at().z, c_at.z - travelled * 0.70710677f, 1e-4f);
    EXPECT_FLOAT_EQ(at().y, ground() + 0.75f) << "the reduced-detail height above the ground";
    const float turn = 3.1415927f / 800.0f;
    EXPECT_NEAR(tank->transform.m[2][0], std::sin(turn), 1e-5f) << "turned right, towards the target";
    EXPECT_NEAR(tank->transform.m[2][2], std::cos(turn), 1e-5f);
    EXPECT_EQ(tank->transform.row(1), Vec3(0, 1, 0));
    EXPECT_TRUE(tank->node().isSleeping());
    EXPECT_EQ(aside->getSteeringMode(), 0);
    EXPECT_EQ(aside->s.pathUpdates, 1);

    // Exactly behind there is no side to turn to: it faces the target at once.
    tank->setPosition(c_at);
    tank->face(0.0f);
    auto behind = toward(0.0f, -20.0f);
    run(entry, *behind);
    EXPECT_NEAR(tank->transform.m[2][2], -1.0f, 1e-5f);
    EXPECT_NEAR(tank->transform.m[2][0], 0.0f, 1e-5f);
}

TEST_F(EntryMoveToMediumTest, AStepPastTheTargetLandsOnItUnlessWithinHalfAUnitAndTheHeightFollowsTheGround) {
    struct Case {
        float ahead, y0;
        float wantZ, wantY;
    };
    // Straight ahead the step is 0.6 of top speed times the frame time, 0.6. The body's radius is 0.5; heights
    // are above the flat ground.
    const Case cases[] = {
        {0.55f, 0.0f, c_at.z + 0.55f, 0.75f},  // beyond half a unit: on the target
        {0.3f, 0.0f, c_at.z + 0.5f, 0.75f},    // within it: half a unit along the heading
        {20.0f, 1.5f, c_at.z + 0.6f, 1.0f},    // three radii up: sinks by one radius
        {20.0f, 0.9f, c_at.z + 0.6f, 0.75f},   // within two radii: set on the ground
    };
    for (const Case& c : cases) {
        tank->setPosition(Vec3(c_at.x, ground() + c.y0, c_at.z));
        tank->face(0.0f);
        auto leg = toward(0.0f, c.ahead);
        const Step step = run(entry, *leg);
        EXPECT_TRUE(step.ok);
        EXPECT_NEAR(at().z, c.wantZ, 1e-4f) << c.ahead << " " << c.y0;
        EXPECT_NEAR(at().x, c_at.x, 1e-4f);
        EXPECT_NEAR(at().y, ground() + c.wantY, 1e-4f) << c.ahead << " " << c.y0;
    }
}

TEST_F(EntryMoveToMediumTest, WithinTheArrivalRadiusItStopsAndFinishesAtTheEndOfItsPathAndAnInvalidTargetEnds) {
    for (bool atEnd : {false, true}) {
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
    EXPECT_EQ(at(), c_at);
}

// To an object: it always lands on it when the step reaches it, holds there until the end condition, and counts
// the object gone as the move done.
TEST_F(EntryMoveToMediumTest, TheObjectMoveLandsOnItsObjectStaysThereAndEndsWhenItIsGone) {
    g.kind("markerAI", false);
    struct Case {
        float ahead;
        float wantZ;
    };
    for (const Case& c : {Case{0.3f, c_at.z + 0.3f}, Case{0.55f, c_at.z + 0.55f}, Case{20.0f, c_at.z + 0.6f}}) {
        tank->setPosition(c_at);
        tank->face(0.0f);
        testsupport::GroundBody& marker = g.body("markerAI", Vec3(c_at.x, 0.0f, c_at.z + c.ahead));
        testsupport::MoveLeg<BAPAMoveToObject> follow(g.handle(marker), 2.0f, 10.0f, 10.0f, new BAPConFalse, 0u, 0u,
                                                      -1);
        follow.s.radius = 0.01f;
        const Step step = run(objectEntry, follow);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished);
        EXPECT_NEAR(at().z, c.wantZ, 1e-4f) << c.ahead;
        EXPECT_EQ(follow.s.pathUpdates, 0) << "the object's own position is the target";
    }

    tank->setPosition(c_at);
    testsupport::GroundBody& near = g.body("markerAI", Vec3(c_at.x, 0.0f, c_at.z + 0.5f));
    bool ends = false;
    testsupport::MoveLeg<BAPAMoveToObject> stay(g.handle(near), 2.0f, 10.0f, 10.0f,
                                                new testsupport::SwitchCondition(ends), 0u, 0u, -1);
    stay.s.radius = 1.0f;
    bot.arrived = true;
    for (int i = 0; i < 2; ++i) {
        const Step step = run(objectEntry, stay);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished) << "at the object it stays";
        EXPECT_EQ(at(), c_at);
    }
    ends = true;
    EXPECT_TRUE(run(objectEntry, stay).finished);

    testsupport::MoveLeg<BAPAMoveToObject> gone(c_noHandle, 2.0f, 10.0f, 10.0f, new BAPConFalse, 0u, 0u, -1);
    const Step step = run(objectEntry, gone);
    EXPECT_TRUE(step.ok);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(at(), c_at);
}

// The soldier at medium detail asks for its pose and walks straight at the target at its pose's share of its top
// speed, 0.5 lower when lying; to an object it lands on it whenever the step reaches it.
TEST_F(EntryLightMoveTest, AMediumSoldierWalksAtItsPoseShareAndLiesHalfAUnitLower) {
    bot.handle = aiObjectOf(soldier.get())->getInformationHandle(testsupport::GroundMoveWorld::c_side);
    const float ground = vdEnvironment->getHeight(c_at.x, c_at.z);
    EntryMoveToMediumSoldier walk;
    struct Case {
        int32_t stance;
        float share, drop;
    };
    for (const Case& c : {Case{0, 1.0f, 0.0f}, Case{1, 0.5f, 0.0f}, Case{2, 0.25f, 0.5f}}) {
        soldier->setPosition(c_at);
        soldier->stance = c.stance;
        bot.poses.clear();
        auto leg = move();
        leg->s.waypoint = Vec2(c_at.x + 20.0f, c_at.z);
        const Step step = run(walk, *leg);
        EXPECT_TRUE(step.ok);
        EXPECT_FALSE(step.finished);
        EXPECT_NEAR(soldier->transform.m[3][0], c_at.x + c.share * 4.0f * c_dt, 1e-4f) << c.stance;
        EXPECT_NEAR(soldier->transform.m[3][1], ground + 0.75f - c.drop, 1e-4f) << c.stance;
        EXPECT_EQ(soldier->transform.row(2), Vec3(1, 0, 0));
        EXPECT_EQ(soldier->transform.row(1), Vec3(0, 1, 0));
        EXPECT_EQ(bot.poses.size(), 1u) << "the move's pose is asked for";
        EXPECT_EQ(leg->s.pathUpdates, 1);
    }

    g.kind("markerAI", false);
    testsupport::GroundBody& marker = g.body("markerAI", Vec3(c_at.x, 0.0f, c_at.z + 0.3f));
    EntryMoveToObjectMediumSoldier follow;
    soldier->setPosition(c_at);
    soldier->stance = 0;
    testsupport::MoveLeg<BAPAMoveToObject> toMarker(g.handle(marker), 2.0f, 4.0f, 4.0f, new BAPConFalse, 0u, 0u, -1);
    toMarker.s.radius = 0.01f;
    EXPECT_FALSE(run(follow, toMarker).finished);
    EXPECT_NEAR(soldier->transform.m[3][2], c_at.z + 0.3f, 1e-4f) << "on the object, no half-unit step";
}

// Ground rising 0.75 a unit along one axis from the test terrain's height of 10 at the bots' start: its normal
// leans 0.6 back down the slope, and its up component is 0.8.
class SlopeTerrain final : public testsupport::TestTerrain {
public:
    explicit SlopeTerrain(bool alongX) : m_alongX(alongX) {
        normal = alongX ? Vec3(-0.6f, 0.8f, 0.0f) : Vec3(0.0f, 0.8f, -0.6f);
    }
    float getHeight(float x, float z) override { return height + 0.75f * ((m_alongX ? x : z) - 100.0f); }

private:
    bool m_alongX;
};

void expectRow(const kesk::orn2::Mat4& m, int row, const Vec3& want, const char* what) {
    EXPECT_NEAR(m.m[row][0], want.x, 1e-4f) << what;
    EXPECT_NEAR(m.m[row][1], want.y, 1e-4f) << what;
    EXPECT_NEAR(m.m[row][2], want.z, 1e-4f) << what;
}

// Uphill along +x: the light vehicle keeps its height above the ground and lies on the ground's normal, its side
// and forward rows the cross products as they come (0.8 and 0.8 long); the medium tank, uphill along +z, lies on
// the slope after its first step and so goes at 0.8 of its speed in the next.
TEST_F(EntryMoveToMediumTest, OnASlopeAVehicleLiesAlongTheGroundAndAMediumOneGoesSlowerByItsTilt) {
    SlopeTerrain alongX(true);
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepTerrain{kesk::orn2::geom::terrain};
    kesk::orn2::geom::terrain = &alongX;
    bot.handle = g.handle(*car);
    car->setPosition(Vec3(c_at.x, 10.5f, c_at.z));
    car->face(1.5707964f);
    auto leg = move();
    run(vehicleEntry, *leg);
    const float x = c_at.x + 0.65f * 10.0f * c_dt;
    EXPECT_NEAR(car->transform.m[3][0], x, 1e-4f);
    EXPECT_NEAR(car->transform.m[3][1], alongX.getHeight(x, c_at.z) + 0.5f, 1e-4f) << "0.5 above the ground still";
    expectRow(car->transform, 1, Vec3(-0.6f, 0.8f, 0.0f), "up: the normal");
    expectRow(car->transform, 0, Vec3(0.0f, 0.0f, -0.8f), "side: normal x forward");
    expectRow(car->transform, 2, Vec3(0.64f, 0.48f, 0.0f), "forward: side x normal, up the slope");

    SlopeTerrain alongZ(false);
    kesk::orn2::geom::terrain = &alongZ;
    tank->setPosition(Vec3(c_at.x, 10.0f, c_at.z));
    tank->face(0.0f);
    bot.handle = g.handle(*tank);
    auto uphill = toward(0.0f, 20.0f);
    run(entry, *uphill);
    const float first = c_at.z + 0.6f * 10.0f * c_dt;
    EXPECT_NEAR(at().z, first, 1e-4f) << "upright, at its full medium speed";
    EXPECT_NEAR(at().y, alongZ.getHeight(c_at.x, first) + 0.75f, 1e-4f);
    expectRow(tank->transform, 1, Vec3(0.0f, 0.8f, -0.6f), "up: the normal");
    expectRow(tank->transform, 2, Vec3(0.0f, 0.6f, 0.8f), "forward: up the slope");
    run(entry, *uphill);
    EXPECT_NEAR(at().z, first + 0.8f * 0.6f * 10.0f * c_dt, 1e-4f) << "tilted, 0.8 of it";
}

// Uphill along +x at medium detail: standing he stays upright; lying he lies 0.5 lower along the ground, his side
// and forward normalised.
TEST_F(EntryLightMoveTest, OnASlopeAMediumSoldierStandsUprightAndLiesTiltedWithTheGround) {
    SlopeTerrain slope(true);
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepTerrain{kesk::orn2::geom::terrain};
    kesk::orn2::geom::terrain = &slope;
    bot.handle = aiObjectOf(soldier.get())->getInformationHandle(testsupport::GroundMoveWorld::c_side);
    EntryMoveToMediumSoldier walk;
    struct Case {
        int32_t stance;
        float share, drop;
        Vec3 up, forward, side;
    };
    const Case cases[] = {
        {0, 1.0f, 0.0f, Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, -1)},
        {2, 0.25f, 0.5f, Vec3(-0.6f, 0.8f, 0.0f), Vec3(0.8f, 0.6f, 0.0f), Vec3(0, 0, -1)},
    };
    for (const Case& c : cases) {
        soldier->setPosition(Vec3(c_at.x, 10.0f, c_at.z));
        soldier->stance = c.stance;
        auto leg = move();
        leg->s.waypoint = Vec2(c_at.x + 20.0f, c_at.z);
        run(walk, *leg);
        const float x = c_at.x + c.share * 4.0f * c_dt;
        EXPECT_NEAR(soldier->transform.m[3][0], x, 1e-4f) << c.stance;
        EXPECT_NEAR(soldier->transform.m[3][1], slope.getHeight(x, c_at.z) + 0.75f - c.drop, 1e-4f) << c.stance;
        expectRow(soldier->transform, 1, c.up, c.stance == 0 ? "standing up" : "lying up");
        expectRow(soldier->transform, 2, c.forward, c.stance == 0 ? "standing forward" : "lying forward");
        expectRow(soldier->transform, 0, c.side, c.stance == 0 ? "standing side" : "lying side");
    }
}

// The AI scripts name the entries; the light one, put in the light column of an interpreter, they carry the moves of a bot at
// light detail only.
TEST_F(EntryLightMoveTest, TheEntriesAreRegisteredByNameAndRunInTheLightColumn) {
    vdtest::RestoreGlobal<AIConsole*> keepConsole{aiConsole};
    AIConsole console;
    struct Case {
        const char* name;
        BAPStatementType type;
    };
    for (const Case& c : {Case{"MoveToLight", BAPSTMoveTo}, Case{"MoveToLightSoldier", BAPSTMoveTo},
                          Case{"MoveToMedium", BAPSTMoveTo}, Case{"MoveToObjectMedium", BAPSTMoveToObject},
                          Case{"MoveToMediumSoldier", BAPSTMoveTo},
                          Case{"MoveToObjectMediumSoldier", BAPSTMoveToObject}}) {
        const BAPEntry* entry = console.findEntry(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->getType(), c.type) << c.name;
    }
    BAPInterpreter interpreter;
    ASSERT_TRUE(interpreter.activateDefault(BAPSTMoveTo, BLLFull));
    ASSERT_TRUE(interpreter.addEntry(BLLLight, &vehicleEntry));
    bot.handle = g.handle(*car);
    auto leg = move();
    for (BotLodLevel level : {BLLFull, BLLLight}) {
        bot.lod = level;
        bool ok = false, finished = true;
        interpreter.execute(leg.get(), &bot, &ok, &finished);
    }
    EXPECT_EQ(leg->s.pathUpdates, 0);
    EXPECT_NEAR(car->transform.m[3][0], c_at.x + 0.65f, 1e-4f) << "one light step";
}

}  // namespace
}  // namespace entrylightmovetest
