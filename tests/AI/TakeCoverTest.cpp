// Taking cover: the dangers a bot reacts to, the compass sectors it weighs them in, and the plans that take a
// vehicle behind its cover or an aircraft aside.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPALook.h"
#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIFireEvent.h"
#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPTakeCover.h"
#include "AI/BBTakeCover.h"
#include "AI/BotBehaviourManager.h"
#include "AI/CoverDestination.h"
#include "AI/DangerObject.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/MapBuildFakes.h"
#include "AI/PathFinding/Vehicle.h"
#include "AI/ResponseCurve.h"
#include "AI/VDEnvironment.h"
#include "AI/CoverWorld.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/PlanBot.h"
#include "support/SmallAISettings.h"
#include "Engine/World/PortalManager.h"
#include "Engine/World/PositionFake.h"
#include "support/RestoreGlobal.h"
#include "support/TestTerrain.h"
#include "Engine/Geom/TerrainHolder.h"

namespace takecovertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// Four bot rows, two sides over the sample AI level's 1,024; a tank (top speed 10, turn radius 20) that drives
// and looks through its control information, and crates to hide behind.
class TakeCoverTest : public vdtest::CoverWorld {
protected:
    TakeCoverTest() {
        AITemplate& tank = w.kind("tank", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        mobile = std::make_shared<AITemplateMobile>();
        mobile->m_maxSpeed = 10.0f;
        mobile->m_turnRadius = 20.0f;
        mobile->m_coverSearchRadius = 50.0f;
        mobile->m_vehicleNumber = 0;
        tank.addPlugIn(mobile);
        tank.addPlugIn(std::make_shared<AITemplateControlInfo>());
        w.kind("crate", {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover}).addType(ITCover);
        // A tank 4 wide, 2 high and 6 long; a crate of 2 a side 20 east of it.
        own = boxed("tank", Vec3(100, 12, 100), Vec3(2, 1, 3), 1);
        bot.handle = AIWorld::ai(own)->getInformationHandle(1);
        crateObject = boxed("crate", Vec3(120, 12, 100), Vec3(1, 1, 1), 0);
        crate = AIWorld::ai(crateObject)->getInformationHandle(1);
        w.world.objects->updateCullers();
    }

    std::shared_ptr<AITemplateMobile> mobile;
    IObject* own = nullptr;
    IObject* crateObject = nullptr;
    uint32_t crate = c_noHandle;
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
        if (c.kept) {
            EXPECT_EQ(second, first);
        } else {
            EXPECT_NE(second, nullptr);
        }
        if (second != bot.plan) bot.plan = second;
    }
}

// The spot lies on the line from the cover position towards the crate's surface, as far as the way is free; a
// cover position that is not free is the spot itself.
TEST_F(TakeCoverTest, TheSpotStopsWhereTheWayToTheCoverIsBlocked) {
    BBPTakeCover builder(3);
    const Vec3 cover(110.5f, 0, 100.5f);
    struct Case {
        const char* name;
        bool coverBlocked;
        float leastX, mostX;
    };
    // The crate's box has no faces: its surface points are its corners, at x 119 or 121. The cells from 115 on
    // are blocked.
    const Case cases[] = {{"stops before the blocked cells", false, 114.0f, 115.0f},
                          {"a blocked cover position is the spot", true, 110.5f, 110.5f}};
    for (int32_t x = 115; x < 125; ++x)
        for (int32_t z = 95; z < 106; ++z) block(x, z);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.coverBlocked) block(110, 100);
        builder.setCoverPosition(&bot, Vec3(200, 12, 100), cover, crate);
        bot.running = false;
        BAPStatement* plan = run(builder);
        ASSERT_NE(plan, nullptr);
        const auto* root = static_cast<const BAPCombinerSerial*>(static_cast<BAPIWTakeCover*>(plan)->getWrapped());
        const auto* both = static_cast<const BAPCombinerParallel*>(root->getChildren()[1]);
        const Vec3& spot = *static_cast<const BAPAMoveToFinding*>(both->getChildren()[0])->getTarget();
        EXPECT_GE(spot.x, c.leastX);
        EXPECT_LE(spot.x, c.mostX);
        EXPECT_EQ(spot.y, 0.0f);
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

// The danger of 28 fire events and enemies, in the table's order: each case a fresh behaviour, and the bid it
// makes with the crate 20 east as the one cover (score 1 / (20 × 0.39), so a gain of 1.3).
TEST_F(TakeCoverTest, TheBidFollowsTheStrongestDangerBehindTheBestCover) {
    w.aiTemplate("enemyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    auto* strengths = static_cast<AITemplateUnit*>(
        w.templates.findTemplate("enemyAI")->getPlugIn(AIObjectPlugInType::Unit));
    ASSERT_NE(strengths, nullptr);
    strengths->m_battleStrength[0] = 1;
    struct Shot {
        Vec3 from;
        float value;
        bool hit;
        float time;
    };
    struct Enemy {
        Vec3 at;
        bool manned;
    };
    struct Case {
        const char* name;
        std::vector<Shot> shots;
        std::vector<Enemy> enemies;
        float total;  // before the gain; 0: no bid
        bool fromShot;
        Vec3 danger;
    };
    const Case cases[] = {
        {"a hit from the east", {{Vec3(150, 12, 100), 0.1f, true, 0}}, {}, 0.1f, true, Vec3(150, 12, 100)},
        {"a near pass counts 0.8", {{Vec3(150, 12, 100), 0.1f, false, 0}}, {}, 0.08f, true, Vec3(150, 12, 100)},
        {"a second old at decay 1, half", {{Vec3(150, 12, 100), 0.1f, true, -1}}, {}, 0.05f, true, Vec3(150, 12, 100)},
        {"small fire bids below zero", {{Vec3(150, 12, 100), 0.01f, true, 0}}, {}, 0.01f, true, Vec3(150, 12, 100)},
        // North lies in sectors 1 and 4, south in 2 and 6: the tie goes to sector 1.
        {"equal sums: the lower sector",
         {{Vec3(100, 12, 40), 0.1f, true, 0}, {Vec3(100, 12, 160), 0.1f, true, 0}}, {}, 0.2f, true,
         Vec3(100, 12, 160)},
        {"the stronger of two", {{Vec3(150, 12, 100), 0.1f, true, 0}, {Vec3(50, 12, 100), 0.2f, true, 0}}, {}, 0.3f,
         true, Vec3(50, 12, 100)},
        {"a manned enemy at 20 m", {}, {{Vec3(80, 12, 100), true}}, 1.0f / 20.0f, false, Vec3(80, 12, 100)},
        {"one at 2 m weighs as at 5 m", {}, {{Vec3(98, 12, 100), true}}, 1.0f / 5.0f, false, Vec3(98, 12, 100)},
        {"an unmanned one adds nothing", {}, {{Vec3(98, 12, 100), false}}, 0.0f, false, Vec3()},
    };
    std::vector<worldtest::FakePosition*> vehicles;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BBTakeCover behaviour(2, 0, new BBPTakeCover(2), {}, nullptr, nullptr);
        auto& builder = static_cast<BBPTakeCover&>(*behaviour.getPlanGenerator());
        std::vector<std::unique_ptr<AIFireEvent>> shots;
        std::vector<std::unique_ptr<MemoryEntry>> seen;
        bot.fireEvents.clear();
        bot.enemies.clear();
        for (const Shot& s : c.shots) {
            const std::vector<float> value(6, s.value);
            shots.emplace_back(AIFireEvent::create(s.from, Vec3(100, 12, 100), value.data(), 6, s.hit, s.time, 1.0f));
            bot.fireEvents.push_back(FireEventRef{shots.back().get(), 7});
        }
        for (const Enemy& e : c.enemies) {
            worldtest::FakePosition* vehicle =
                w.controlObject("enemy" + std::to_string(vehicles.size()), "enemyAI");
            ASSERT_NE(vehicle, nullptr);
            vehicles.push_back(vehicle);
            vehicle->setPosition(e.at);
            vehicle->occupied = e.manned;
            AIWorld::ai(vehicle)->setSide(2);
            seen.push_back(std::make_unique<MemoryEntry>());
            seen.back()->handle = AIWorld::ai(vehicle)->getInformationHandle(1);
            bot.enemies.push_back(seen.back().get());
        }
        const float urgency = behaviour.updateUrge(&bot, true, 0.5f);
        if (c.total == 0.0f) {
            EXPECT_EQ(urgency, 0.0f);
            EXPECT_FALSE(builder.isPlanRequested(&bot));
            continue;
        }
        EXPECT_NEAR(urgency, (fastRiseCurve(c.total * 1.3f) - 0.19f) * 0.5f, 1e-5f);
        EXPECT_EQ(behaviour.getUrgency(&bot), urgency);
        EXPECT_TRUE(builder.isPlanRequested(&bot));
        EXPECT_EQ(behaviour.getCoverHandle(&bot), int32_t(crate));
        const DangerObject* danger = behaviour.getDanger(&bot);
        ASSERT_NE(danger, nullptr);
        EXPECT_EQ(danger->isFireDanger(), c.fromShot);
        Vec3 at;
        ASSERT_TRUE(danger->getPosition(at));
        EXPECT_EQ(at.x, c.danger.x);
        EXPECT_EQ(at.z, c.danger.z);
        // A light update keeps the bid while the request stands.
        EXPECT_EQ(behaviour.updateUrge(&bot, false, 0.9f), urgency);
        EXPECT_FALSE(behaviour.getFlag(&bot));
        // The plan records the danger as it came: a point for a shot, the object for an enemy.
        BAPStatement* plan = run(builder);
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(static_cast<BAPIWTakeCover*>(plan)->hasObject(), !c.fromShot);
    }
    for (worldtest::FakePosition* vehicle : vehicles) {
        w.world.objects->removePlayerControlObject(vehicle);
        vehicle->destroy();
    }
}

// A manned enemy in the building this tank stands in (the sector both portal passings are in) weighs as at half
// its distance; the building lies far off, so the cover and its gain stay those of the crate.
TEST_F(TakeCoverTest, AnEnemyInTheSameInteriorWeighsAsAtHalfItsDistance) {
    AITemplate& enemyKind = w.aiTemplate("enemyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    enemyKind.addPlugIn(std::make_shared<AITemplateMobile>());
    static_cast<AITemplateUnit*>(enemyKind.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[0] = 1;
    w.kind("hall", {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover}).addType(ITCover);
    IObject* hall =
        portalled("hall", Vec3(400, 12, 400), Vec3(3, 2, 3), 0, std::vector<std::vector<Vec3>>(3, {Vec3(), Vec3(0, 1, 0)}));
    worldtest::FakePosition* enemy = w.controlObject("enemy", "enemyAI");
    ASSERT_NE(enemy, nullptr);
    enemy->setPosition(Vec3(80, 12, 100));
    enemy->occupied = true;
    AIWorld::ai(enemy)->setSide(2);
    w.world.objects->updateCullers();
    MemoryEntry seen;
    seen.handle = AIWorld::ai(enemy)->getInformationHandle(1);
    bot.enemies = {&seen};
    BBTakeCover behaviour(2, 0, new BBPTakeCover(2), {}, nullptr, nullptr);
    const auto expected = [](float total) { return (fastRiseCurve(total * 1.3f) - 0.19f) * 0.5f; };
    EXPECT_NEAR(behaviour.updateUrge(&bot, true, 0.5f), expected(1.0f / 20.0f), 1e-5f);

    auto portals = kesk::orn2::RefPtr<kesk::orn2::world::PortalManager>::adopt(new kesk::orn2::world::PortalManager());
    portals->addPortalPassingObject(own, Vec3());
    kesk::orn2::world::portalPassingOf(own)->setUserValue(hall);
    portals->addPortalPassingObject(enemy, Vec3());
    // Only this tank inside: nothing shared.
    EXPECT_NEAR(behaviour.updateUrge(&bot, true, 0.5f), expected(1.0f / 20.0f), 1e-5f);
    kesk::orn2::world::portalPassingOf(enemy)->setUserValue(hall);
    ASSERT_EQ(w.info(AIWorld::ai(enemy), 1)->getMobile()->getInteriorHandle(1),
              AIWorld::ai(hall)->getInformationHandle(1));
    EXPECT_NEAR(behaviour.updateUrge(&bot, true, 0.5f), expected(1.0f / 10.0f), 1e-5f);
    EXPECT_EQ(behaviour.getCoverHandle(&bot), int32_t(crate));

    for (IObject* inside : {own, static_cast<IObject*>(enemy)}) {
        kesk::orn2::world::portalPassingOf(inside)->setUserValue(nullptr);
        portals->removePortalPassingObject(inside);
    }
    bot.enemies.clear();
    w.world.objects->removePlayerControlObject(enemy);
    enemy->destroy();
}

// Heavy fire and no cover with a free point behind it: no bid and no request; with the points behind the crate
// blocked, and with no cover near at all.
TEST_F(TakeCoverTest, WithoutAFreePointBehindCoverThereIsNoBidEvenUnderHeavyFire) {
    const float values[] = {100, 100, 100, 100, 100, 100};
    std::unique_ptr<AIFireEvent> shot(
        AIFireEvent::create(Vec3(50, 12, 100), Vec3(100, 12, 100), values, 6, true, 0, 1));
    bot.fireEvents = {FireEventRef{shot.get(), 3}};
    // Behind the crate as seen from the west: from 0.75 to 3 of its radius east of it.
    for (int32_t x = 120; x <= 130; ++x) block(x, 100);
    BBTakeCover behaviour(2, 0, new BBPTakeCover(2), {}, nullptr, nullptr);
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_FALSE(behaviour.getPlanGenerator()->isPlanRequested(&bot));
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f);

    crateObject->setPosition(Vec3(500, 12, 500));
    w.world.objects->updateCullers();
    for (int32_t x = 120; x <= 130; ++x) {
        CellMap* map = paths().getVehicleTask(0)->getLevelMap(0);
        map->setValue(MapPos{x, 0, 100}, 0);
    }
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_FALSE(behaviour.getPlanGenerator()->isPlanRequested(&bot));
}

// One behaviour over updates against a danger that mostly stays put: the free point behind the cover follows the
// path map's cells, the cover and the danger, whatever an earlier update found. The crate's radius is √3, so its
// line runs from 1.3 to 5.2 beyond its centre, away from the danger.
TEST_F(TakeCoverTest, TheFreePointBehindTheCoverFollowsThePathMapTheCoverAndTheDanger) {
    const float values[] = {1, 1, 1, 1, 1, 1};
    std::unique_ptr<AIFireEvent> west(
        AIFireEvent::create(Vec3(50, 12, 100), Vec3(100, 12, 100), values, 6, true, 0, 1));
    std::unique_ptr<AIFireEvent> south(
        AIFireEvent::create(Vec3(130, 12, 50), Vec3(100, 12, 100), values, 6, true, 0, 1));
    BBTakeCover behaviour(2, 0, new BBPTakeCover(2), {}, nullptr, nullptr);
    auto& builder = static_cast<BBPTakeCover&>(*behaviour.getPlanGenerator());
    const float reach = 0.75f * std::sqrt(3.0f);
    IObject* other = nullptr;
    struct Case {
        const char* name;
        std::function<void()> change;
        AIFireEvent* shot;
        float x, z;
    };
    const Case cases[] = {
        {"the first update", [] {}, west.get(), 120 + reach, 100},
        {"the cell behind it blocked: the next cell", [&] { block(121, 100); }, west.get(), 122, 100},
        {"the cell free again", [&] { block(121, 100, false); }, west.get(), 120 + reach, 100},
        {"the crate moved 10 east", [&] { crateObject->setPosition(Vec3(130, 12, 100)); }, west.get(),
         130 + reach, 100},
        {"the danger moved south", [] {}, south.get(), 130, 100 + reach},
        {"the crate removed and another put 10 north",
         [&] {
             crateObject->destroy();
             w.world.objects->deleteKilledObjects();
             other = boxed("crate", Vec3(130, 12, 110), Vec3(1, 1, 1), 0);
             crate = AIWorld::ai(other)->getInformationHandle(1);
         },
         south.get(), 130, 110 + reach},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        w.world.objects->updateCullers();
        bot.fireEvents = {FireEventRef{c.shot, 3}};
        EXPECT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
        EXPECT_EQ(behaviour.getCoverHandle(&bot), int32_t(crate));
        BBPTakeCover::Request request;
        ASSERT_TRUE(builder.getRequest(&bot, request));
        EXPECT_NEAR(request.coverPosition.x, c.x, 1e-4f);
        EXPECT_NEAR(request.coverPosition.z, c.z, 1e-4f);
    }
}

// A tank that has seen a manned enemy tank 100 m east, with a building 8 wide between them (its cells blocked on
// the path map) and the crate moved away: it takes cover behind the building, and each plan drives to a spot on
// its west side, away from the danger, while looking at the enemy.
TEST_F(TakeCoverTest, ATankDrivesToTheFarSideOfABuildingWhileLookingAtTheDanger) {
    crateObject->setPosition(Vec3(900, 12, 900));
    w.kind("building", {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover}).addType(ITCover);
    IObject* building = boxed("building", Vec3(150, 12, 100), Vec3(4, 4, 4), 0);
    giveFaces();
    for (int32_t x = 146; x < 154; ++x)
        for (int32_t z = 96; z < 104; ++z) block(x, z);
    w.aiTemplate("enemyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    static_cast<AITemplateUnit*>(w.templates.findTemplate("enemyAI")->getPlugIn(AIObjectPlugInType::Unit))
        ->m_battleStrength[0] = 20;
    worldtest::FakePosition* enemy = w.controlObject("enemyTank", "enemyAI");
    ASSERT_NE(enemy, nullptr);
    enemy->setPosition(Vec3(200, 12, 100));
    enemy->occupied = true;
    AIWorld::ai(enemy)->setSide(2);
    w.world.objects->updateCullers();
    MemoryEntry seen;
    seen.handle = AIWorld::ai(enemy)->getInformationHandle(1);
    bot.enemies = {&seen};

    BBTakeCover behaviour(2, 0, new BBPTakeCover(2), {}, nullptr, nullptr);
    const uint32_t buildingHandle = AIWorld::ai(building)->getInformationHandle(1);
    EXPECT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getCoverHandle(&bot), int32_t(buildingHandle));
    auto& builder = static_cast<BBPTakeCover&>(*behaviour.getPlanGenerator());
    for (int i = 0; i < 10; ++i) {
        bot.running = false;
        BAPStatement* plan = run(builder);
        ASSERT_NE(plan, nullptr);
        const auto& wrapper = static_cast<BAPIWTakeCover&>(*plan);
        EXPECT_EQ(wrapper.getObject(), seen.handle);
        const auto* root = static_cast<const BAPCombinerSerial*>(wrapper.getWrapped());
        ASSERT_EQ(root->getChildren().size(), 2u);
        const auto* both = static_cast<const BAPCombinerParallel*>(root->getChildren()[1]);
        ASSERT_EQ(both->getChildren().size(), 2u);
        const Vec3& spot = *static_cast<const BAPAMoveToFinding*>(both->getChildren()[0])->getTarget();
        // West of the building, within reach of it.
        EXPECT_LT(spot.x, 146.0f);
        EXPECT_GT(spot.x, 130.0f);
        EXPECT_NEAR(spot.z, 100.0f, 6.0f);
        EXPECT_EQ(static_cast<const BAPALookAtObject*>(both->getChildren()[1])->getTargetHandle(), seen.handle);
    }
    w.world.objects->removePlayerControlObject(enemy);
    enemy->destroy();
}

// The scripts' kinds: the vehicle behaviour with its plan builder; the aircraft's plan builder, whose behaviour
// is not built yet.
TEST_F(TakeCoverTest, TheFactoriesBuildTheVehicleBehaviourAndBothPlanBuilders) {
    settings.setNBehaviours(6);
    vdtest::RestoreGlobal<BotBehaviourManager*> keepManager{botBehaviourManager};
    BotBehaviourManager manager;
    manager.setBehaviour(2, "TakeCover");
    std::string error;
    std::unique_ptr<BotBehaviour> made(
        manager.constructBehaviour("TakeCover", "BBTakeCover", "BBPTakeCover", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBTakeCover*>(made.get()), nullptr) << error;
    EXPECT_EQ(made->getId(), 2);
    EXPECT_NE(dynamic_cast<BBPTakeCover*>(made->getPlanGenerator()), nullptr);
    std::unique_ptr<PlanGenerator> aircraft(BBPTakeCover::build("BBPTakeCover3d", 5));
    EXPECT_NE(dynamic_cast<BBPTakeCover3d*>(aircraft.get()), nullptr);
    EXPECT_EQ(BBPTakeCover::build("BBPTakeCoverInfantry", 5), nullptr);
}

// A crate at (300, 100) turned a quarter (its +z facing world +x) with two cover points 2 m to either side on
// its east face, both facing east; widths A 1 and B 3.
class CoverSpotTest : public TakeCoverTest {
protected:
    CoverSpotTest() {
        w.kind("shelter", {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover});
        shelter = w.place("shelter", Vec3(300, 12, 100), 0);
        // Two portals: one cover point each.
        shelter->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&portalShapes.emplace_back(
            Vec3(1, 1, 1), std::vector<std::vector<Vec3>>(2, {Vec3(0, 0, 0), Vec3(0, 1, 0)})));
        Mat4 turned = Mat4::identity();
        turned.setRow(0, Vec3(0, 0, -1));
        turned.setRow(2, Vec3(1, 0, 0));
        turned.setRow(3, Vec3(300, 12, 100));
        shelter->setTransform(turned);
        data = static_cast<AIObjectCover*>(AIWorld::ai(shelter)->getPlugIn(AIObjectPlugInType::Cover));
        AITemplateCover& points = data->getTemplate();
        points.m_coverPoints = {Vec3(-2, 0, 2), Vec3(2, 0, 2)};
        points.m_coverPointVectors = {Vec3(0, 0, 1), Vec3(0, 0, 1)};
        points.m_coverPointValuesA = {1, 1};
        points.m_coverPointValuesB = {3, 3};
    }
    Information& known() { return *w.info(AIWorld::ai(shelter), 1); }

    IObject* shelter = nullptr;
    AIObjectCover* data = nullptr;
};

TEST_F(CoverSpotTest, TheSpotLiesBesideTheCoverPointFacingTheDanger) {
    // In the world the points stand at (302, 102) and (302, 98), facing +x; the side step runs along -z for A.
    struct Case {
        const char* name;
        Vec3 danger;
        std::vector<kesk::orn2::Vec2> blocked;
        kesk::orn2::Vec2 spot;
    };
    const Case cases[] = {
        // Straight east both points face it alike: the earlier, (302, 102); the danger lies 2 on the side of -z,
        // the perpendicular: width A, a step of 2 to (302, 100). The later point would give B and (302, 92).
        {"equal scores take the earlier point", Vec3(400, 12, 100), {}, {302, 100}},
        {"a danger on the point's line takes width B", Vec3(400, 12, 102), {}, {302, 96}},
        // South-east the second point, (302, 98), faces it better; width A again.
        {"the point facing the danger most nearly", Vec3(400, 12, 40), {}, {302, 96}},
        {"the step stops before a blocked cell", Vec3(400, 12, 100), {{302, 101}}, {302, 102}},
        // Nothing free from the point to 2 m behind it: the spot is the point itself.
        {"no free point behind it", Vec3(400, 12, 100), {{302, 102}, {301, 102}, {300, 102}}, {302, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& cell : c.blocked) block(int32_t(cell.x), int32_t(cell.y));
        kesk::orn2::Vec2 spot;
        ASSERT_TRUE(coverSpotAtPoints(paths(), 0, known(), *data, c.danger, spot));
        EXPECT_NEAR(spot.x, c.spot.x, 1.0f);
        EXPECT_NEAR(spot.y, c.spot.y, 1.0f);
        for (const auto& cell : c.blocked) {
            CellMap* map = paths().getVehicleTask(0)->getLevelMap(0);
            map->setValue(MapPos{int32_t(cell.x), 0, int32_t(cell.y)}, 0);
        }
    }
    // Cover data read only as far as they go: none, no spot.
    data->getTemplate().m_coverPoints.clear();
    kesk::orn2::Vec2 spot;
    EXPECT_FALSE(coverSpotAtPoints(paths(), 0, known(), *data, Vec3(400, 12, 100), spot));
}
// Flat at 10 but for the dips the test digs.
class DipTerrain final : public testsupport::TestTerrain {
public:
    float getHeight(float x, float z) override {
        const auto found = dips.find({x, z});
        return found == dips.end() ? 10.0f : found->second;
    }
    std::map<std::pair<float, float>, float> dips;
};

TEST_F(TakeCoverTest, TheLowestGroundIsSoughtInTheBoxAwayFromTheDanger) {
    DipTerrain ground;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> keepGround{kesk::orn2::geom::terrain, &ground};
    struct Dip {
        float x, z, height;
        bool blocked;
    };
    struct Case {
        const char* name;
        Vec3 own, danger;
        std::vector<Dip> dips;
        Vec3 lowest;
    };
    const Vec3 home(500.7f, 12, 500.2f);
    const Case cases[] = {
        // The box from x 400 to 500 and z 450 to 550, in steps of 4 from its low corner.
        {"east danger: the box west", home, Vec3(600, 12, 500),
         {{440, 470, 5, false}, {540, 500, 2, false}, {441, 470, 1, false}}, Vec3(440, 5, 470)},
        {"a blocked dip is passed over", home, Vec3(600, 12, 500),
         {{440, 470, 5, true}, {480, 522, 7, false}}, Vec3(480, 7, 522)},
        {"ties keep the first in scan order, z outer", home, Vec3(600, 12, 500),
         {{440, 470, 5, false}, {420, 490, 5, false}, {480, 466, 5, false}}, Vec3(480, 5, 466)},
        // From x 450 and z 500.
        {"south danger: the box north", home, Vec3(500, 12, 400), {{462, 560, 5, false}}, Vec3(462, 5, 560)},
        // On the diagonal |dir.x| is 0.70710677 and the box is the z-deep one, here south of the bot.
        {"a diagonal danger takes the z-deep box", home, Vec3(600.7f, 12, 600.2f),
         {{462, 420, 5, false}, {404, 462, 2, false}}, Vec3(462, 5, 420)},
        {"no direction: the z-deep box south", home, home, {{462, 420, 5, false}, {404, 462, 2, false}},
         Vec3(462, 5, 420)},
        {"the low edge clamps to 0", Vec3(20.5f, 12, 500), Vec3(200, 12, 500), {{8, 470, 5, false}},
         Vec3(8, 5, 470)},
        {"the high edge clamps to the world", Vec3(1000, 12, 500), Vec3(900, 12, 500),
         {{1020, 470, 5, false}, {1024, 470, 1, false}}, Vec3(1020, 5, 470)},
        {"nothing lower: the bot's own place", home, Vec3(600, 12, 500), {{540, 500, 2, false}}, home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ground.dips.clear();
        for (const Dip& d : c.dips) {
            ground.dips[{d.x, d.z}] = d.height;
            if (d.blocked) block(int32_t(d.x), int32_t(d.z));
        }
        const Vec3 lowest = lowestGroundAwayFrom(paths(), 0, c.own, c.danger);
        EXPECT_EQ(lowest.x, c.lowest.x);
        EXPECT_EQ(lowest.y, c.lowest.y);
        EXPECT_EQ(lowest.z, c.lowest.z);
        for (const Dip& d : c.dips)
            if (d.blocked)
                paths().getVehicleTask(0)->getLevelMap(0)->setValue(MapPos{int32_t(d.x), 0, int32_t(d.z)}, 0);
    }
}
}  // namespace
}  // namespace takecovertest
