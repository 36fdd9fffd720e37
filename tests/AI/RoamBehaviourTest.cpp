// Roaming: which of the enemies its side knows of near it a bot goes looking for, and the plans that drive or fly
// it there.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPAMoveTo3d.h"
#include "AI/AIBotActionPlan/BAPConObject.h"
#include "AI/AIBotActionPlan/BAPConWeapon.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIObject.h"
#include "AI/AISettings.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BBPRoam.h"
#include "AI/BBRoam.h"
#include "AI/BotBehaviourManager.h"
#include "AI/VDEnvironment.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/World/PositionFake.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/PlanBot.h"
#include "support/SmallAISettings.h"
#include "support/RestoreGlobal.h"

namespace roambehaviourtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::globalRandom;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// Four bot rows over a 1,024 world; the bot's tank of side 1 at (100, 12, 100) (radius 5, top speed 10), or its
// plane there; manned enemy tanks of side 2 worth 2.0 each to it (temperature 2, strength 1).
class RoamTest : public ::testing::Test {
protected:
    RoamTest() {
        ownKind("tank", 0);
        ownKind("plane", 1u << ITAir);
        AITemplate& enemy = w.kind("enemy", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        enemy.m_basicTemp = 2.0f;
        static_cast<AITemplateUnit*>(enemy.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 1;
        own = vehicle("tankAI", Vec3(100, 12, 100), 1, true);
        shaped(own, Vec3(3, 4, 0));
        bot.handle = AIWorld::ai(own)->getInformationHandle(1);
        globalRandom.setSeed(7u);
    }
    ~RoamTest() override {
        globalRandom.setSeed(m_seed);
        for (worldtest::FakePosition* made : m_vehicles) {
            w.world.objects->removePlayerControlObject(made);
            made->destroy();
        }
    }
    void ownKind(const std::string& name, uint32_t types) {
        AITemplate& made = w.kind(name, {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
        made.m_types = int32_t(types);
        auto mobile = std::make_shared<AITemplateMobile>();
        mobile->m_maxSpeed = 10.0f;
        made.addPlugIn(mobile);
        made.addPlugIn(std::make_shared<AITemplateControlInfo>());
    }
    worldtest::FakePosition* vehicle(const std::string& aiTemplate, const Vec3& at, int32_t side, bool manned) {
        worldtest::FakePosition* made = w.controlObject("vehicle" + std::to_string(m_vehicles.size()), aiTemplate);
        m_vehicles.push_back(made);
        made->setPosition(at);
        made->occupied = manned;
        AIWorld::ai(made)->setSide(side);
        vdEnvironment->objectMoved(*AIWorld::ai(made));
        return made;
    }
    // The object's shape, a box of the half extents, whose radius its kind takes.
    void shaped(IObject* object, const Vec3& half) {
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&shapes.emplace_back(half));
        object->setFlags(kesk::orn2::world::radiusChanged, 0);
    }
    uint32_t enemyAt(const Vec3& at, bool manned = true) {
        return AIWorld::ai(vehicle("enemyAI", at, 2, manned))->getInformationHandle(1);
    }
    BBRoam& roam(const char* pattern = "BBPRoam2d") {
        m_behaviour = std::make_unique<BBRoam>(5, 0, static_cast<BBPRoam*>(BBPRoam::build(pattern, 5)),
                                               std::list<unsigned char>{}, nullptr, nullptr);
        return *m_behaviour;
    }
    PlanGenerator& builder() { return *m_behaviour->getPlanGenerator(); }
    // The bot runs what the builder answered, as its decision step installs it.
    BAPStatement* run(PlanGenerator& generator) { return bot.install(generator); }

    testsupport::SmallAISettings smallSettings;
    kesk::vd::ai::AISettings& settings = smallSettings.settings;
    // Before the world, which still reads its objects' shapes as it ends.
    std::deque<testsupport::BoxCollisionMesh> shapes;
    AIWorld w;
    std::vector<worldtest::FakePosition*> m_vehicles;
    worldtest::FakePosition* own = nullptr;
    testsupport::PlanBot bot;
    std::unique_ptr<BBRoam> m_behaviour;
    uint32_t m_seed = globalRandom.state();
};

// A lone enemy north-east lies in quadrant 1 and wedge 5: the scan draws at the empty sector 0, takes sector 1
// and draws again at sector 5, which holds the same enemy. Two draws; the bid is 0.8 and the bot's plan drives it
// towards the enemy by path finding.
TEST_F(RoamTest, ALoneEnemyNorthEastIsTheTargetAfterTwoDraws) {
    const uint32_t enemy = enemyAt(Vec3(130, 12, 130));
    roam();
    kesk::orn2::RandomGenerator afterTwo = globalRandom;
    afterTwo.next();
    afterTwo.next();
    EXPECT_FLOAT_EQ(m_behaviour->updateUrge(&bot, true, 0.3f), 0.8f);
    EXPECT_EQ(globalRandom.state(), afterTwo.state());
    EXPECT_EQ(m_behaviour->getTargetSlot(&bot), int32_t(enemy));
    EXPECT_EQ(m_behaviour->getUrgency(&bot), 0.8f);
    EXPECT_TRUE(builder().isPlanRequested(&bot));
    EXPECT_EQ(static_cast<BBPRoam2d&>(builder()).getTarget(&bot), Vec3(130, 12, 130));
    delete run(builder());
    bot.plan = nullptr;
    ASSERT_FALSE(bot.pathRequests.empty());
    EXPECT_EQ(bot.pathRequests.back().destination, Vec3(130, 12, 130));
    // Roaming starts anew: a decision; while the request stands, none.
    EXPECT_TRUE(m_behaviour->getFlag(&bot));
    m_behaviour->updateUrge(&bot, true, 1.0f);
    EXPECT_FALSE(m_behaviour->getFlag(&bot));
    // A light update withdraws, asking for a decision since a request was pending.
    EXPECT_EQ(m_behaviour->updateUrge(&bot, false, 1.0f), 0.0f);
    EXPECT_FALSE(builder().isPlanRequested(&bot));
    EXPECT_TRUE(m_behaviour->getFlag(&bot));
}

// Two enemies of equal worth, north (quadrant 1, wedge 4) and west (quadrant 0, wedge 7): west takes sector 0 first,
// and each later sector holding one of them hands it over on a draw above 0.5.
TEST_F(RoamTest, EqualEnemiesInTwoSectorsAreDecidedByTheDrawsInSectorOrder) {
    const uint32_t north = enemyAt(Vec3(100, 12, 160));
    const uint32_t west = enemyAt(Vec3(40, 12, 100));
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        roam();
        kesk::orn2::RandomGenerator copy = globalRandom;
        uint32_t expected = west;
        for (const uint32_t holder : {north, north, west})  // sectors 1, 4 and 7
            if (copy.uniform() > 0.5f) expected = holder;
        EXPECT_FLOAT_EQ(m_behaviour->updateUrge(&bot, true, 1.0f), 0.8f);
        EXPECT_EQ(m_behaviour->getTargetSlot(&bot), int32_t(expected));
        EXPECT_EQ(globalRandom.state(), copy.state());
    }
}

// Nothing worth roaming to: no enemy, one the bot senses itself, an empty one, one beyond 75 m of a ground bot. No
// bid, no request, no target. A bot that flies looks 600 m around and hands its aircraft plan the enemy.
TEST_F(RoamTest, OnlyUnsensedMannedEnemiesWithinReachAreRoamedTo) {
    struct Case {
        const char* name;
        Vec3 at;
        bool manned;
        bool sensed;
        bool flies;
        bool roams;
    };
    const Case cases[] = {
        {"none within 600", Vec3(900, 12, 900), true, false, true, false},
        {"one the bot senses", Vec3(130, 12, 130), true, true, false, false},
        {"an empty one", Vec3(130, 12, 130), false, false, false, false},
        {"one at 80 m of a ground bot", Vec3(180, 12, 100), true, false, false, false},
        {"one at 500 m of a flying bot", Vec3(600, 12, 100), true, false, true, true},
        {"one at 70 m of a ground bot", Vec3(170, 12, 100), true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t enemy = enemyAt(c.at, c.manned);
        worldtest::FakePosition* self = c.flies ? vehicle("planeAI", Vec3(100, 12, 100), 1, true) : own;
        bot.handle = AIWorld::ai(self)->getInformationHandle(1);
        bot.seenHandle = c.sensed ? enemy : c_noHandle;
        roam(c.flies ? "BBPRoam3d" : "BBPRoam2d");
        builder().requestPlan(&bot);
        EXPECT_EQ(m_behaviour->updateUrge(&bot, true, 1.0f), c.roams ? 0.8f : 0.0f);
        EXPECT_EQ(builder().isPlanRequested(&bot), c.roams);
        EXPECT_EQ(m_behaviour->getTargetSlot(&bot), c.roams ? int32_t(enemy) : -1);
        // A pending request withdrawn asks for a decision; one kept does not.
        EXPECT_EQ(m_behaviour->getFlag(&bot), !c.roams);
        if (c.roams && c.flies) {
            BAPStatement* plan = run(builder());
            ASSERT_NE(plan, nullptr);
            EXPECT_EQ(static_cast<BAPIWRoam&>(*plan).getValue(), enemy);
        }
        // Out of the way of the next case.
        for (worldtest::FakePosition* made : m_vehicles)
            if (made != own) {
                made->setPosition(Vec3(1000, 12, 1000));
                vdEnvironment->objectMoved(*AIWorld::ai(made));
            }
        bot.seenHandle = c_noHandle;
    }
}

// An enemy vehicle nobody drives counts through its manned parts: north-east, empty, with a manned gun position
// worth 3.0 (temperature 3, strength 1), it outweighs a manned tank worth 2.0 south-west. With the gun position
// left too, nothing of it counts and the tank is the target.
TEST_F(RoamTest, AnEmptyVehicleCountsThroughItsMannedParts) {
    AITemplate& gunner = w.aiTemplate("gunnerAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit});
    gunner.m_secondary = true;
    gunner.m_basicTemp = 3.0f;
    static_cast<AITemplateUnit*>(gunner.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[CSTInfantry] = 1;
    // Made ahead of its vehicle, so that it goes first and unlinks itself.
    worldtest::FakePosition* gun = w.controlObject("gunSeat", "gunnerAI");
    ASSERT_NE(gun, nullptr);
    m_vehicles.push_back(gun);
    const uint32_t empty = enemyAt(Vec3(130, 12, 130), false);
    worldtest::FakePosition* hull = m_vehicles.back();
    hull->addChild(gun);
    AIWorld::ai(gun)->setSide(2);
    gun->occupied = true;
    ASSERT_EQ(AIWorld::ai(gun)->getPrimary(), AIWorld::ai(hull));
    const uint32_t tank = enemyAt(Vec3(70, 12, 70));

    roam();
    EXPECT_FLOAT_EQ(m_behaviour->updateUrge(&bot, true, 1.0f), 0.8f);
    EXPECT_EQ(m_behaviour->getTargetSlot(&bot), int32_t(empty));
    EXPECT_EQ(static_cast<BBPRoam2d&>(builder()).getTarget(&bot), Vec3(130, 12, 130));

    gun->occupied = false;
    EXPECT_FLOAT_EQ(m_behaviour->updateUrge(&bot, true, 1.0f), 0.8f);
    EXPECT_EQ(m_behaviour->getTargetSlot(&bot), int32_t(tank));
    EXPECT_EQ(static_cast<BBPRoam2d&>(builder()).getTarget(&bot), Vec3(70, 12, 70));
}

// An order that names the roam behaviour weighs its total by the bot's order weight: a weight of 0 leaves nothing to
// roam to. An order of another behaviour, or a bot that takes none, roams all the same.
TEST_F(RoamTest, AnOrderForTheRoamWeighsItsTotalByTheOrderWeight) {
    enemyAt(Vec3(130, 12, 130));
    BehaviourRecord record;
    bot.record = &record;
    struct Case {
        const char* name;
        bool ordersOn;
        uint8_t ordered;
        float weight;
        bool roams;
    };
    const Case cases[] = {{"weighed 0", true, 5, 0.0f, false},
                          {"weighed a half", true, 5, 0.5f, true},
                          {"an order it does not take", false, 5, 0.0f, true},
                          {"an order for another behaviour", true, 2, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roam();
        bot.ordersOn = c.ordersOn;
        bot.orderBehaviour = c.ordered;
        record.m_orderWeight = c.weight;
        EXPECT_EQ(m_behaviour->updateUrge(&bot, true, 1.0f), c.roams ? 0.8f : 0.0f);
        EXPECT_EQ(builder().isPlanRequested(&bot), c.roams);
    }
    bot.record = nullptr;
}

// The surface plan drives by path finding until within four bot radii of the point, a new tree on every call; a
// bot without a request keeps its plan.
TEST_F(RoamTest, TheSurfacePlanDrivesToWithinFourRadiiWithANewTreeEachCall) {
    BBPRoam2d surface(5);
    EXPECT_EQ(surface.getKind(), 1);
    const Vec3 to(300, 12, 200);
    surface.setTarget(&bot, to);
    ASSERT_TRUE(surface.isPlanRequested(&bot));
    BAPStatement* first = run(surface);
    auto* move = dynamic_cast<BAPAMoveToFinding*>(first);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->getBehaviourId(), 5);
    auto* arrived = dynamic_cast<BAPConPosition*>(move->getEndCondition());
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->getPoint(), to);
    EXPECT_FLOAT_EQ(arrived->getRadiusSquared(), 20.0f * 20.0f);
    EXPECT_TRUE(arrived->isThreeD());
    ASSERT_FALSE(bot.pathRequests.empty());
    EXPECT_EQ(bot.pathRequests.back().destination, to);
    BAPStatement* second = run(surface);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    surface.clearPlanRequest(&bot);
    EXPECT_EQ(surface.generatePlan(&bot), nullptr);
    EXPECT_EQ(bot.plan, second);
}

// The aircraft plan flies towards the object until the bot sees it: to twice the object's radius when it moves
// itself, to its point when the bot has no size and the object does not move. The same handle keeps the running
// plan; one that no longer resolves gives none and keeps the request.
TEST_F(RoamTest, TheAircraftPlanFliesToTheObjectUntilItIsSeenAndKeepsItsRoot) {
    w.kind("mover", {AIObjectPlugInType::Physical, AIObjectPlugInType::Mobile});
    w.kind("rock", {AIObjectPlugInType::Physical});
    IObject* moving = w.place("mover", Vec3(300, 50, 300), 2);
    IObject* still = w.place("rock", Vec3(300, 50, 300), 0);
    shaped(moving, Vec3(3, 0, 0));
    shaped(still, Vec3(3, 0, 0));
    const uint32_t movingHandle = AIWorld::ai(moving)->getInformationHandle(1);
    const uint32_t stillHandle = AIWorld::ai(still)->getInformationHandle(1);

    BBPRoam3d air(5);
    EXPECT_EQ(air.getKind(), 2);
    air.setTarget(movingHandle, &bot);
    BAPStatement* first = run(air);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getType(), BAPSTInfoWrapper);
    EXPECT_EQ(static_cast<BAPInfoWrapper&>(*first).getInfoKind(), BAPInfoWrapper::c_roam);
    auto* fly = dynamic_cast<BAPAMoveTo3dObject*>(static_cast<BAPInfoWrapper&>(*first).getWrapped());
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->getTargetHandle(), movingHandle);
    EXPECT_FLOAT_EQ(fly->getFollowDistance(), 6.0f);
    EXPECT_FLOAT_EQ(fly->getSpareValue(), 10.0f);
    EXPECT_FLOAT_EQ(fly->getStandbySpeed(), 5.0f);
    EXPECT_FLOAT_EQ(fly->getMinimumAltitude(), 50.0f);
    auto* seen = dynamic_cast<BAPConObjectVisible*>(fly->getEndCondition());
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->getHandle(), movingHandle);
    EXPECT_EQ(run(air), first);

    // A bot of no size (its plane has no shape) towards an object that does not move: to its very point.
    bot.handle = AIWorld::ai(vehicle("planeAI", Vec3(100, 12, 100), 1, true))->getInformationHandle(1);
    air.setTarget(stillHandle, &bot);
    BAPStatement* toRock = run(air);
    ASSERT_NE(toRock, nullptr);
    EXPECT_NE(toRock, first);
    auto* flyRock = dynamic_cast<BAPAMoveTo3dObject*>(static_cast<BAPInfoWrapper&>(*toRock).getWrapped());
    ASSERT_NE(flyRock, nullptr);
    EXPECT_EQ(flyRock->getFollowDistance(), 0.0f);

    still->destroy();
    w.world.objects->deleteKilledObjects();
    bot.running = false;
    EXPECT_EQ(run(air), nullptr);
    EXPECT_TRUE(air.isPlanRequested(&bot));
    moving->destroy();
}

// The factory builds the roam behaviour with either plan the scripts name.
TEST_F(RoamTest, TheFactoryBuildsTheRoamWithEitherPlan) {
    settings.setNBehaviours(6);
    BotBehaviourManager manager;
    manager.setBehaviour(5, "roam");
    for (const char* pattern : {"BBPRoam2d", "BBPRoam3d"}) {
        std::string error;
        std::unique_ptr<BotBehaviour> made(
            manager.constructBehaviour("roam", "BBRoam", pattern, 0, 0, "", nullptr, error));
        ASSERT_NE(dynamic_cast<BBRoam*>(made.get()), nullptr) << pattern;
        auto* plan = dynamic_cast<BBPRoam*>(made->getPlanGenerator());
        ASSERT_NE(plan, nullptr) << pattern;
        EXPECT_EQ(plan->getKind(), std::string(pattern) == "BBPRoam2d" ? 1 : 2);
    }
}

}  // namespace
}  // namespace roambehaviourtest
