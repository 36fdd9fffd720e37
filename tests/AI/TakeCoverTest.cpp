// Taking cover: the dangers a bot reacts to, the compass sectors it weighs them in, and the plans that take a
// vehicle behind its cover or an aircraft aside.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIFireEvent.h"
#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPTakeCover.h"
#include "AI/BBTakeCover.h"
#include "AI/CoverDestination.h"
#include "AI/DangerObject.h"
#include "AI/Information.h"
#include "support/AIWorld.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"

namespace takecovertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// Four bot rows, two sides over the sample AI level's 1,024; a tank (top speed 10, turn radius 20) that drives
// and looks through its control information, and crates to hide behind.
class TakeCoverTest : public ::testing::Test {
protected:
    TakeCoverTest() {
        settings.setMaxNBots(4);
        settings.setNSides(2);
        settings.setWorldMapSize(1024, 1024);
        AITemplate& tank = w.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        mobile = std::make_shared<AITemplateMobile>();
        mobile->m_maxSpeed = 10.0f;
        mobile->m_turnRadius = 20.0f;
        tank.addPlugIn(mobile);
        tank.addPlugIn(std::make_shared<AITemplateControlInfo>());
        w.kind("crate", {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover});
        own = w.place("tank", Vec3(100, 12, 100), 1);
        bot.handle = AIWorld::ai(own)->getInformationHandle(1);
        crate = AIWorld::ai(w.place("crate", Vec3(120, 12, 100), 0))->getInformationHandle(1);
    }
    ~TakeCoverTest() override { bot.plan = nullptr; }

    // The bot runs what the builder answered, as the bot's decision step installs it.
    BAPStatement* run(PlanGenerator& builder) {
        BAPStatement* root = builder.generatePlan(&bot);
        if (root != bot.plan) {
            delete bot.plan;
            bot.plan = root;
        }
        bot.running = root != nullptr;
        return root;
    }

    vdtest::RestoreGlobal<IAISettings*> keepSettings{aiSettings};
    vdtest::RestoreGlobal<IAISettingsModifier*> keepModifier{aiSettingsModifier};
    AISettings settings;
    AIWorld w;
    std::shared_ptr<AITemplateMobile> mobile;
    IObject* own = nullptr;
    uint32_t crate = c_noHandle;
    testsupport::PlanBot bot;
};

TEST_F(TakeCoverTest, DangersAreTheSameOnlyOfOneKindAndOneLiveSource) {
    const float values[] = {1, 1, 1, 1, 1, 1};
    std::unique_ptr<AIFireEvent> shot(AIFireEvent::create(Vec3(5, 12, 5), Vec3(100, 12, 100), values, 6, true, 0, 1));
    std::unique_ptr<AIFireEvent> other(AIFireEvent::create(Vec3(7, 12, 7), Vec3(100, 12, 100), values, 6, true, 0, 1));
    const uint32_t enemy = AIWorld::ai(w.place("tank", Vec3(300, 12, 300), 2))->getInformationHandle(1);
    IObject* doomed = w.place("tank", Vec3(310, 12, 300), 2);
    const uint32_t gone = AIWorld::ai(doomed)->getInformationHandle(1);
    doomed->destroy();
    w.world.objects->deleteKilledObjects();

    const FireDanger fire(shot.get()), sameFire(shot.get()), otherFire(other.get()), noFire;
    const InfoDanger info(enemy), sameInfo(enemy), goneInfo(gone), noInfo(c_noHandle);
    struct Case {
        const char* name;
        const DangerObject& a;
        const DangerObject& b;
        bool same;
    };
    const Case cases[] = {
        {"one fire event", fire, sameFire, true},
        {"two fire events", fire, otherFire, false},
        {"no fire event", noFire, noFire, false},
        {"one live information", info, sameInfo, true},
        {"a fire and an information danger", fire, info, false},
        {"an information and a fire danger", info, fire, false},
        {"a handle that went", goneInfo, goneInfo, false},
        {"no handle", noInfo, noInfo, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.isSameDanger(c.b), c.same) << c.name;

    Vec3 at;
    EXPECT_TRUE(fire.getPosition(at));
    EXPECT_EQ(at.x, 5.0f);
    EXPECT_TRUE(info.getPosition(at));
    EXPECT_EQ(at.x, 300.0f);
    const DangerObject* sourceless[] = {&noFire, &goneInfo, &noInfo};
    for (const DangerObject* danger : sourceless) {
        EXPECT_FALSE(danger->getPosition(at));
        EXPECT_EQ(danger->getSource(), nullptr);
    }
    EXPECT_TRUE(fire.isFireDanger() && !fire.isInfoDanger() && info.isInfoDanger() && !info.isFireDanger());
}

TEST(TakeCoverSectorsTest, EachOffsetLiesInOneQuadrantAndOneWedge) {
    struct Case {
        float dx, dz;
        int32_t quadrant, wedge;
    };
    const Case cases[] = {
        {0, 5, 1, 4},     // straight ahead: zero counts as non-negative
        {5, 0, 1, 5},     {0, -5, 2, 6},  {-5, 0, 0, 7}, {0, 0, 1, 5},
        {-1, 3, 0, 4},    {3, 1, 1, 5},   {1, -3, 2, 6}, {-3, -1, 3, 7},
        {2, 2, 1, 5},     {-2, 2, 0, 4},  {2, -2, 2, 5}, {-2, -2, 3, 6},  // on a diagonal: a zero again
    };
    for (const Case& c : cases) {
        int32_t sectors[2];
        BBTakeCover::sectorsOf(c.dx, c.dz, sectors);
        EXPECT_EQ(sectors[0], c.quadrant) << c.dx << "/" << c.dz;
        EXPECT_EQ(sectors[1], c.wedge) << c.dx << "/" << c.dz;
    }
}

TEST(TakeCoverArrivalTest, TheRadiusJumpsAtATopSpeedOfFour) {
    const std::pair<float, float> cases[] = {{3.9f, 4.0f}, {4.0f, 2.0f}, {10.0f, 5.0f}, {0.0f, 4.0f}};
    for (const auto& [speed, radius] : cases) EXPECT_EQ(coverArrivalRadius(speed), radius) << speed;
}

// The running plan is handed back while the danger stays put; how far it may move depends on how it came.
TEST_F(TakeCoverTest, ARunningPlanIsKeptWhileTheDangerStaysWhereItWas) {
    IObject* enemy = w.place("tank", Vec3(300, 12, 100), 2);
    const uint32_t enemyHandle = AIWorld::ai(enemy)->getInformationHandle(1);
    const Vec3 cover(130, 0, 100);
    enum Kind { position, object };
    struct Case {
        const char* name;
        Kind first, second;
        float shift;  // of the danger point, or of the danger object, along x
        bool kept;
    };
    const Case cases[] = {
        {"a point 2.9 m on", position, position, 2.9f, true},
        {"a point 3 m on", position, position, 3.0f, false},
        {"an object 0.9 m on", object, object, 0.9f, true},
        {"an object 1 m on", object, object, 1.0f, false},
        {"a plan for a point, then an object", position, object, 0.0f, false},
        {"a plan for an object, then a point", object, position, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemy->setPosition(Vec3(300, 12, 100));
        BBPTakeCover builder(3);
        auto ask = [&](Kind kind, float shift) {
            if (kind == position) builder.setCoverPosition(&bot, Vec3(300 + shift, 12, 100), cover, crate);
            else builder.setCoverObject(&bot, enemyHandle, cover, crate);
        };
        ask(c.first, 0.0f);
        BAPStatement* first = run(builder);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->getType(), BAPSTInfoWrapper);
        EXPECT_EQ(static_cast<BAPInfoWrapper*>(first)->getInfoKind(), BAPInfoWrapper::c_takeCover);
        EXPECT_EQ(first->getBehaviourId(), 3);
        if (c.second == object) enemy->setPosition(Vec3(300 + c.shift, 12, 100));
        ask(c.second, c.shift);
        // A rebuild deletes the running plan first, so the bot's current plan tells which it was.
        BAPStatement* second = builder.generatePlan(&bot);
        EXPECT_EQ(bot.plan == first, c.kept);
        if (c.kept) EXPECT_EQ(second, first);
        else EXPECT_NE(second, nullptr);
        if (second != bot.plan) bot.plan = second;
    }
}

// A danger object that is gone takes the request back; a cover that is gone gives no plan.
TEST_F(TakeCoverTest, WithoutADangerOrACoverThereIsNoPlan) {
    IObject* doomed = w.place("tank", Vec3(300, 12, 300), 2);
    const uint32_t gone = AIWorld::ai(doomed)->getInformationHandle(1);
    doomed->destroy();
    w.world.objects->deleteKilledObjects();
    BBPTakeCover builder(3);
    builder.setCoverObject(&bot, gone, Vec3(130, 0, 100), crate);
    EXPECT_FALSE(builder.isPlanRequested(&bot));
    EXPECT_EQ(builder.generatePlan(&bot), nullptr);
    builder.setCoverPosition(&bot, Vec3(300, 12, 100), Vec3(130, 0, 100), gone);
    EXPECT_TRUE(builder.isPlanRequested(&bot));
    EXPECT_EQ(builder.generatePlan(&bot), nullptr);
}

// Facing +z with a turn radius of 20, the aircraft flies 40 m to one side at its height, rolling to the left for
// the -x side; both sides come up.
TEST_F(TakeCoverTest, AnAircraftRollsAndTurnsAsideByTwoTurnRadii) {
    BBPTakeCover3d builder(4);
    int sides[2] = {0, 0};
    for (int i = 0; i < 64; ++i) {
        builder.setCover(&bot);
        bot.running = false;
        BAPStatement* root = run(builder);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getType(), BAPSTSerial);
        const auto& steps = static_cast<BAPCombinerSerial*>(root)->getChildren();
        ASSERT_EQ(steps.size(), 3u);
        EXPECT_EQ(steps[0]->getType(), BAPSTResetControls);
        ASSERT_EQ(steps[1]->getType(), BAPSTRoll3d);
        ASSERT_EQ(steps[2]->getType(), BAPSTMoveTo);
        const auto& roll = static_cast<const BAPARoll3d&>(*steps[1]);
        const Vec3& target = *static_cast<const BAPAMoveTo3d&>(*steps[2]).getTarget();
        EXPECT_EQ(target.y, 12.0f);
        EXPECT_EQ(target.z, 100.0f);
        EXPECT_EQ(std::fabs(target.x - 100.0f), 40.0f);
        EXPECT_EQ(roll.getRollDirection() == 1, target.x < 100.0f);
        ++sides[roll.getRollDirection()];
    }
    EXPECT_GT(sides[0], 10);
    EXPECT_GT(sides[1], 10);
    // A running plan of its behaviour is kept whatever it is.
    BAPStatement* running = bot.plan;
    EXPECT_EQ(run(builder), running);
}

}  // namespace
}  // namespace takecovertest
