// The light-detail moves: a vehicle of top speed 10 and a soldier of top speed 4 at (100, 0, 100), their next
// path point 20 ahead along +x, at a frame time of 0.1 on flat ground. The bot glides by its transform with its
// physics at rest, whatever the statement's target; an empty path waits, the end condition ends the move, a bot
// without its record fails, and a soldier's pose sets its share of its top speed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIConsole.h"
#include "AI/AIPlanInterpreter/BAPInterpreter.h"
#include "AI/AIPlanInterpreter/EntryLightMove.h"
#include "AI/AITemplatePlugIn.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/World/IGameSoldier.h"
#include "support/GroundMoveWorld.h"
#include "support/LogCapture.h"
#include "support/MoveLeg.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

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

// The AI scripts name both entries; put in the light column of an interpreter, they carry the moves of a bot at
// light detail only.
TEST_F(EntryLightMoveTest, TheEntriesAreRegisteredByNameAndRunInTheLightColumn) {
    vdtest::RestoreGlobal<AIConsole*> keepConsole{aiConsole};
    AIConsole console;
    for (const char* name : {"MoveToLight", "MoveToLightSoldier"}) {
        const BAPEntry* entry = console.findEntry(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->getType(), BAPSTMoveTo) << name;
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
