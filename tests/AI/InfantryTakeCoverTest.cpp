// Soldiers taking cover: the cover search, the dangers the behaviour weighs and the plans it asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPAMoveTo.h"
#include "AI/AIBotActionPlan/BAPASoldierPose.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/PlanTreePrinter.h"
#include "AI/AIFireEvent.h"
#include "AI/AIGeometry.h"
#include "AI/AIObject.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/SAI.h"
#include "AI/SAIUnit.h"
#include "Engine/World/PortalManager.h"
#include "AI/BotBehaviourManager.h"
#include "AI/AIPlayerRef.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BBPTakeCoverInfantry.h"
#include "AI/BBTakeCoverInfantry.h"
#include "AI/CoverWorld.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/MemoryEntry.h"
#include "AI/ResponseCurve.h"
#include "support/BehaviourFixture.h"
#include "support/NeutralWeapon.h"
#include "support/StrategicWorld.h"

namespace infantrytakecovertest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using testsupport::AIWorld;

// A soldier 1 wide and 2 high at (100, 12, 100) on side 1, and three kinds of cover: a crate of his size, a wall
// five times as wide and twice as high, and a house of 6 a side with three doors (north, west and south, each
// vector pointing in).
class InfantryTakeCoverTest : public vdtest::CoverWorld {
protected:
    InfantryTakeCoverTest() {
        AITemplate& soldier =
            w.kind("soldier", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Mobile});
        auto* moves = static_cast<AITemplateMobile*>(soldier.getPlugIn(AIObjectPlugInType::Mobile));
        moves->m_maxSpeed = 3.0f;
        moves->m_coverSearchRadius = 50.0f;
        moves->m_vehicleNumber = 0;
        soldier.addPlugIn(std::make_shared<AITemplateControlInfo>());
        for (const char* kind : {"crate", "wall", "house"})
            w.kind(kind, {AIObjectPlugInType::Physical, AIObjectPlugInType::Cover}, {"hasCollisionPhysics 1"})
                .addType(ITCover);
        AITemplateCover& doors = coverOf("house");
        doors.m_coverPoints = {Vec3(0, 0, 3), Vec3(-3, 0, 0), Vec3(0, 0, -3)};
        doors.m_coverPointVectors = {Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0, 0, 1)};
        own = boxed("soldier", at, Vec3(0.5f, 1, 0.5f), 1);
        clock.time = 100.0f;
        bot.handle = AIWorld::ai(own)->getInformationHandle(1);
    }
    ~InfantryTakeCoverTest() override {
        forget();
        clear();
    }

    AITemplateCover& coverOf(const std::string& kind) {
        return *static_cast<AITemplateCover*>(
            w.templates.findTemplate(kind + "AI")->getPlugIn(AIObjectPlugInType::Cover));
    }
    // A cover object of the kind at the offset from the soldier; the grids learn of it.
    uint32_t put(const std::string& kind, const Vec3& offset) {
        const Vec3 there = kesk::orn2::add(at, offset);
        IObject* object = nullptr;
        if (kind == "house")
            object =
                portalled(kind, there, Vec3(3, 2, 3), 0, std::vector<std::vector<Vec3>>(3, {Vec3(), Vec3(0, 1, 0)}));
        else
            object = boxed(kind, there, kind == "wall" ? Vec3(2.5f, 2, 2.5f) : Vec3(0.5f, 1, 0.5f), 0);
        placed.push_back(object);
        w.world.objects->updateCullers();
        return AIWorld::ai(object)->getInformationHandle(1);
    }
    void clear() {
        for (IObject* object : placed) object->destroy();
        placed.clear();
        w.world.objects->deleteKilledObjects();
        w.world.objects->updateCullers();
    }

    // A manned (or empty) enemy soldier of side 2 at the offset, of battle strength 1 against soldiers, whose
    // weapon reaches `reach` (none for 0); the soldier remembers it.
    MemoryEntry& enemy(const Vec3& offset, bool manned = true, float reach = 0.0f) {
        if (!w.templates.findTemplate("enemyAI")) {
            AITemplate& made = w.aiTemplate(
                "enemyAI", {AIObjectPlugInType::Physical, AIObjectPlugInType::Unit, AIObjectPlugInType::Armament});
            static_cast<AITemplateUnit*>(made.getPlugIn(AIObjectPlugInType::Unit))->m_battleStrength[0] = 1;
        }
        worldtest::FakePosition* vehicle = w.controlObject("enemy" + std::to_string(vehiclesMade++), "enemyAI");
        if (!vehicle) ADD_FAILURE() << "no enemy vehicle";
        enemies.push_back(vehicle);
        vehicle->setPosition(kesk::orn2::add(at, offset));
        vehicle->occupied = manned;
        AIObject* object = AIWorld::ai(vehicle);
        object->setSide(2);
        if (reach > 0.0f) {
            weapons.emplace_back().weaponTemplate.m_maxRange = reach;
            static_cast<AIObjectArmament*>(object->getPlugIn(AIObjectPlugInType::Armament))
                ->setWeapons({&weapons.back()});
        }
        w.world.objects->updateCullers();
        memories.push_back(std::make_unique<MemoryEntry>());
        memories.back()->handle = object->getInformationHandle(1);
        bot.enemies.push_back(memories.back().get());
        return *memories.back();
    }
    // A shot from the offset, as dangerous as `value` to every type, `age` seconds ago.
    void shot(const Vec3& offset, float value, bool hit, float age) {
        const std::vector<float> values(6, value);
        shots.emplace_back(AIFireEvent::create(kesk::orn2::add(at, offset), at, values.data(), 6, hit,
                                               clock.time - age, 1.0f));
        bot.fireEvents.push_back(FireEventRef{shots.back().get(), uint32_t(shots.size())});
    }
    void forget() {
        bot.fireEvents.clear();
        bot.enemies.clear();
        for (worldtest::FakePosition* vehicle : enemies) {
            w.world.objects->removePlayerControlObject(vehicle);
            vehicle->destroy();
        }
        enemies.clear();
        w.world.objects->deleteKilledObjects();
    }

    const Vec3 at{100, 12, 100};
    testsupport::HookedAIClock clock;
    vdtest::RestoreGlobal<IAITimer*> keepClock{aiTimer, &clock};
    IObject* own = nullptr;
    std::vector<IObject*> placed;
    std::vector<worldtest::FakePosition*> enemies;
    // Each vehicle is of a world template of its own.
    int32_t vehiclesMade = 0;
    std::deque<testsupport::NeutralWeapon> weapons;
    std::vector<std::unique_ptr<MemoryEntry>> memories;
    std::vector<std::unique_ptr<AIFireEvent>> shots;
};

// Each case places its candidates afresh; the winner is an index into them (-1: no cover).
TEST_F(InfantryTakeCoverTest, TheSearchTakesTheBestCoverItCanReach) {
    struct Put {
        const char* kind;
        Vec3 offset;
        float value;
    };
    struct Cell {
        int32_t x0, x1, z0, z1;
    };
    struct Case {
        const char* name;
        Vec3 reference;  // from the soldier
        bool areaMode;
        std::vector<Put> puts;
        std::vector<Cell> blocked;
        int32_t winner;
        Vec3 spotLow, spotHigh;  // the cover position's ground-plane bounds
    };
    // With the danger at (20, 0, 20) from the soldier, a candidate at (0, 10, 10) lies exactly 60 degrees off it;
    // (0.3, 10, 10) is 59 degrees off and (-0.3, 10, 10) 61. Behind a crate (radius 1.2247, the length of its
    // half extents) the free point is 0.92 m from its centre, away from the reference; behind the wall 3.05 m.
    const Vec3 diagonal(20, 0, 20), north(0, 0, 40);
    const Case cases[] = {
        {"59 degrees off the danger is too near it", diagonal, false, {{"crate", Vec3(0.3f, 10, 10), 1}}, {}, -1, {},
         {}},
        {"exactly 60 degrees passes", diagonal, false, {{"crate", Vec3(0, 10, 10), 1}}, {}, 0,
         Vec3(99.24f, 0, 109.62f), Vec3(99.26f, 0, 109.63f)},
        {"61 degrees passes", diagonal, false, {{"crate", Vec3(-0.3f, 10, 10), 1}}, {}, 0,
         Vec3(98.9f, 0, 109.6f), Vec3(99, 0, 109.7f)},
        {"area mode takes what danger mode leaves", diagonal, true, {{"crate", Vec3(0.3f, 10, 10), 1}}, {}, 0,
         Vec3(99.5f, 0, 109.6f), Vec3(99.6f, 0, 109.7f)},
        // Ten metres to either side: a crate of the soldier's size (0.425) against the wall (1).
        {"the soldier's size beats the wall at 0.424", north, false,
         {{"crate", Vec3(-10, 0, 0), 1}, {"wall", Vec3(10, 0, 0), 0.424f}}, {}, 0, Vec3(89.7f, 0, 99.1f),
         Vec3(89.8f, 0, 99.2f)},
        {"the soldier's size loses to the wall at 0.426", north, false,
         {{"crate", Vec3(-10, 0, 0), 1}, {"wall", Vec3(10, 0, 0), 0.426f}}, {}, 1, Vec3(110.7f, 0, 97),
         Vec3(110.8f, 0, 97.1f)},
        // The north door's way out is blocked; the west door (world (87, 100)) lets him in from 0.5 to 2 m
        // outside it, and three doors make 4.
        {"a house with a reachable door beats the wall at 3.9", north, false,
         {{"house", Vec3(-10, 0, 0), 1}, {"wall", Vec3(10, 0, 0), 3.9f}}, {{89, 90, 103, 105}}, 0, Vec3(85, 0, 100),
         Vec3(86.5f, 0, 100)},
        {"a house with a reachable door loses to the wall at 4.1", north, false,
         {{"house", Vec3(-10, 0, 0), 1}, {"wall", Vec3(10, 0, 0), 4.1f}}, {{89, 90, 103, 105}}, 1, Vec3(110.7f, 0, 97),
         Vec3(110.8f, 0, 97.1f)},
        {"nothing free behind it", north, false, {{"crate", Vec3(-10, 0, 0), 1}}, {{88, 90, 97, 99}}, -1, {}, {}},
        {"a cover value of 0 never wins", north, false, {{"crate", Vec3(-10, 0, 0), 0}}, {}, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BBTakeCoverInfantry behaviour(2, 0, nullptr, {}, nullptr, nullptr);
        std::vector<uint32_t> handles;
        for (const Put& p : c.puts) {
            coverOf(p.kind).m_coverValue = p.value;
            handles.push_back(put(p.kind, p.offset));
        }
        for (const Cell& b : c.blocked)
            for (int32_t x = b.x0; x <= b.x1; ++x)
                for (int32_t z = b.z0; z <= b.z1; ++z) block(x, z);
        int32_t handle = 7;
        Vec3 spot(5, 5, 5);
        const bool found = behaviour.findCover(&bot, kesk::orn2::add(at, c.reference), nullptr, c.areaMode, handle,
                                               spot, c.areaMode);
        EXPECT_EQ(found, c.winner >= 0);
        EXPECT_EQ(handle, c.winner >= 0 ? int32_t(handles[size_t(c.winner)]) : -1);
        if (c.winner >= 0) {
            EXPECT_GE(spot.x, c.spotLow.x);
            EXPECT_LE(spot.x, c.spotHigh.x);
            EXPECT_GE(spot.z, c.spotLow.z);
            EXPECT_LE(spot.z, c.spotHigh.z);
            EXPECT_EQ(spot.y, 0.0f);
        }
        for (const Cell& b : c.blocked)
            for (int32_t x = b.x0; x <= b.x1; ++x)
                for (int32_t z = b.z0; z <= b.z1; ++z) block(x, z, false);
        clear();
    }
}

// Two crates scoring alike: the one the environment lists first, whichever side it stands on; an excluded object
// (the one the danger is inside) is never chosen.
TEST_F(InfantryTakeCoverTest, EqualScoresKeepTheEarlierCandidateAndTheDangersShelterIsLeftOut) {
    const uint32_t west = put("crate", Vec3(-10, 0, 0));
    const uint32_t east = put("crate", Vec3(10, 0, 0));
    std::vector<uint32_t> listed;
    aiEnvironment->findCoverCandidates(&bot, listed, at);
    ASSERT_EQ(listed.size(), 2u);
    BBTakeCoverInfantry behaviour(2, 0, nullptr, {}, nullptr, nullptr);
    int32_t handle = -1;
    Vec3 spot;
    const Vec3 danger = kesk::orn2::add(at, Vec3(0, 0, 40));
    ASSERT_TRUE(behaviour.findCover(&bot, danger, nullptr, false, handle, spot, false));
    EXPECT_EQ(handle, int32_t(listed[0]));

    Information* first = w.table.resolve(listed[0]);
    ASSERT_TRUE(behaviour.findCover(&bot, danger, first, false, handle, spot, false));
    EXPECT_EQ(handle, int32_t(listed[0] == west ? east : west));
}

TEST(InfantryTakeCoverSectorsTest, EachDirectionLiesInACardinalAndADiagonalSector) {
    struct Case {
        float dx, dz;
        int32_t cardinal, diagonal;
    };
    const Case cases[] = {
        {0, 5, 0, 4},  {0, -5, 1, 6}, {5, 0, 2, 4}, {-5, 0, 3, 7}, {1, 3, 0, 4}, {-1, -3, 1, 5}, {3, -1, 2, 6},
        {-3, 1, 3, 7},
        // On the boundaries a zero of a or b, or of x or z, counts as non-negative.
        {2, 2, 2, 4},  {-2, -2, 1, 5}, {2, -2, 2, 6}, {-2, 2, 0, 7}, {0, 0, 2, 4},
    };
    for (const Case& c : cases) {
        int32_t sectors[2];
        BBTakeCoverInfantry::classifyDirection(c.dx, c.dz, sectors);
        EXPECT_EQ(sectors[0], c.cardinal) << c.dx << "/" << c.dz;
        EXPECT_EQ(sectors[1], c.diagonal) << c.dx << "/" << c.dz;
    }
}

// No cover near: every danger still bids, with the soldier's own place handed over as open ground. The bid is
// fastRiseCurve(total) × fastRiseCurve(distance / 100) at weight 1.
TEST_F(InfantryTakeCoverTest, TheBidFollowsTheDangerOfTheWorstSector) {
    struct Shot {
        Vec3 from;
        float value;
        bool hit;
        float age;
    };
    struct Enemy {
        Vec3 at;
        bool manned;
        float reach;
        float lostFor;  // seconds out of sight; negative while in sight
    };
    struct Case {
        const char* name;
        std::vector<Shot> shots;
        std::vector<Enemy> enemies;
        float total;  // 0: no bid
        Vec3 danger;  // from the soldier
    };
    const Vec3 north(0, 0, 50), south(0, 0, -50), east(50, 0, 0), west(-50, 0, 0);
    const Case cases[] = {
        {"a fresh hit counts twice", {{north, 0.1f, true, 0}}, {}, 0.2f, north},
        {"a near pass once", {{north, 0.1f, false, 0}}, {}, 0.1f, north},
        {"1.5 s old at decay 1: a fifth", {{north, 0.1f, false, 1.5f}}, {}, 0.02f, north},
        {"3 s old: nothing", {{north, 0.1f, true, 3.0f}}, {}, 0.0f, north},
        // North lies in sectors 0 and 4, south in 1 and 6: the tie goes to sector 0 whatever the order.
        {"equal sectors: the lower number", {{south, 0.1f, false, 0}, {north, 0.1f, false, 0}}, {}, 0.2f, north},
        {"the stronger sector", {{east, 0.1f, false, 0}, {west, 0.2f, false, 0}}, {}, 0.3f, west},
        {"a contact at 20 m: strength squared over distance", {}, {{Vec3(0, 0, 20), true, 0, -1}}, 0.05f,
         Vec3(0, 0, 20)},
        {"a contact at 1 m counts as at 2 m", {}, {{Vec3(0, 0, 1), true, 0, -1}}, 0.5f, Vec3(0, 0, 1)},
        {"halfway to its weapon's reach: less by the sigmoid", {}, {{Vec3(0, 0, 20), true, 40, -1}},
         0.05f * (1.0f - sigmoidCurve(0.5f)), Vec3(0, 0, 20)},
        {"at its weapon's reach: nothing", {}, {{Vec3(0, 0, 20), true, 20, -1}}, 0.0f, Vec3()},
        {"15 s out of sight: three quarters", {}, {{Vec3(0, 0, 20), true, 0, 15}}, 0.0375f, Vec3(0, 0, 20)},
        {"an empty vehicle: nothing", {}, {{Vec3(0, 0, 20), false, 0, -1}}, 0.0f, Vec3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* builder = new BBPTakeCoverInfantry(2);
        BBTakeCoverInfantry behaviour(2, 0, builder, {}, nullptr, nullptr);
        for (const Shot& s : c.shots) shot(s.from, s.value, s.hit, s.age);
        for (const Enemy& e : c.enemies) {
            MemoryEntry& seen = enemy(e.at, e.manned, e.reach);
            seen.lost = e.lostFor >= 0.0f;
            seen.lostTime = clock.time - e.lostFor;
        }
        const float urgency = behaviour.updateUrge(&bot, true, 1.0f);
        if (c.total == 0.0f) {
            EXPECT_EQ(urgency, 0.0f);
            EXPECT_FALSE(builder->isPlanRequested(&bot));
            EXPECT_EQ(behaviour.getDanger(&bot), nullptr);
        } else {
            const float dist = std::max(kesk::orn2::length(c.danger), 2.0f);
            EXPECT_NEAR(urgency, fastRiseCurve(c.total) * fastRiseCurve(0.01f * dist), 1e-6f);
            EXPECT_EQ(behaviour.getUrgency(&bot), urgency);
            EXPECT_TRUE(behaviour.getFlag(&bot));
            EXPECT_EQ(behaviour.getCoverHandle(&bot), -1);
            BBPTakeCoverRequests::Request request;
            ASSERT_TRUE(builder->isPlanRequested(&bot) && builder->getRequest(&bot, request));
            EXPECT_EQ(request.dangerIsObject, c.enemies.size() != 0);
            EXPECT_EQ(request.dangerPosition, kesk::orn2::add(at, c.danger));
            EXPECT_EQ(request.coverInformation, c_noHandle);
            EXPECT_EQ(request.coverPosition, at);
            // A light update keeps the bid while the request stands, and lowers the flag.
            EXPECT_EQ(behaviour.updateUrge(&bot, false, 0.5f), urgency);
            EXPECT_FALSE(behaviour.getFlag(&bot));
        }
        forget();
    }
}

// The plan is handed over again for the same danger and cover, and for any danger without cover; a new danger
// behind the same cover changes nothing, not even the bid.
TEST_F(InfantryTakeCoverTest, TheSameDangerHandsOverAgainAndANewOneBehindTheSameCoverKeepsTheBid) {
    auto* builder = new BBPTakeCoverInfantry(2);
    BBTakeCoverInfantry behaviour(2, 0, builder, {}, nullptr, nullptr);
    IObject* crateObject = nullptr;
    const uint32_t crate = put("crate", Vec3(-10, 0, 0));
    crateObject = placed.back();
    shot(Vec3(0, 0, 50), 0.1f, false, 0);
    const float first = behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_NEAR(first, fastRiseCurve(0.1f) * fastRiseCurve(0.5f), 1e-6f);
    EXPECT_EQ(behaviour.getCoverHandle(&bot), int32_t(crate));
    BBPTakeCoverRequests::Request request;
    ASSERT_TRUE(builder->isPlanRequested(&bot) && builder->getRequest(&bot, request));
    EXPECT_EQ(request.coverInformation, crate);
    EXPECT_EQ(request.coverPosition.y, 0.0f);
    EXPECT_LT(request.coverPosition.x, 90.0f);

    builder->clearPlanRequest(&bot);
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), first);
    EXPECT_TRUE(behaviour.getFlag(&bot));
    EXPECT_TRUE(builder->isPlanRequested(&bot));

    // A stronger shot from the same side, the same crate: flag down, the old bid, nothing handed over.
    builder->clearPlanRequest(&bot);
    bot.fireEvents.clear();
    shot(Vec3(0, 0, 60), 0.3f, false, 0);
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), first);
    EXPECT_FALSE(behaviour.getFlag(&bot));
    EXPECT_FALSE(builder->isPlanRequested(&bot));
    EXPECT_EQ(behaviour.getCoverHandle(&bot), int32_t(crate));

    // The crate gone: open ground, a fresh bid for the new danger.
    crateObject->setPosition(Vec3(900, 12, 900));
    w.world.objects->updateCullers();
    const float open = behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_NEAR(open, fastRiseCurve(0.3f) * fastRiseCurve(0.6f), 1e-6f);
    EXPECT_TRUE(behaviour.getFlag(&bot));
    EXPECT_EQ(behaviour.getCoverHandle(&bot), -1);
    ASSERT_TRUE(builder->isPlanRequested(&bot) && builder->getRequest(&bot, request));
    EXPECT_EQ(request.coverInformation, c_noHandle);
    EXPECT_EQ(request.dangerPosition, kesk::orn2::add(at, Vec3(0, 0, 60)));
}

// A soldier inside a house (the sector his portal passing is in) bids half; the house is his interior.
TEST_F(InfantryTakeCoverTest, InsideABuildingTheBidIsHalved) {
    auto portals = kesk::orn2::RefPtr<kesk::orn2::world::PortalManager>::adopt(new kesk::orn2::world::PortalManager());
    const uint32_t house = put("house", Vec3(30, 0, 0));
    shot(Vec3(0, 0, 50), 0.1f, true, 0);
    auto* builder = new BBPTakeCoverInfantry(2);
    BBTakeCoverInfantry behaviour(2, 0, builder, {}, nullptr, nullptr);
    const float outside = behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_NEAR(outside, fastRiseCurve(0.2f) * fastRiseCurve(0.5f), 1e-6f);
    portals->addPortalPassingObject(own, Vec3());
    kesk::orn2::world::portalPassingOf(own)->setUserValue(placed.back());
    ASSERT_EQ(w.info(AIWorld::ai(own), 1)->getMobile()->getInteriorHandle(1), house);
    EXPECT_NEAR(behaviour.updateUrge(&bot, true, 1.0f), 0.5f * outside, 1e-6f);
    kesk::orn2::world::portalPassingOf(own)->setUserValue(nullptr);
    portals->removePortalPassingObject(own);
}

// An enemy behind a wall is summed but not feared: no bid. The same enemy in the open bids. At reduced detail the
// wall's bounds are what the line meets.
TEST_F(InfantryTakeCoverTest, AnEnemyOutOfViewGivesNoBid) {
    bot.lod = BLLMedium;
    auto* builder = new BBPTakeCoverInfantry(2);
    BBTakeCoverInfantry behaviour(2, 0, builder, {}, nullptr, nullptr);
    enemy(Vec3(0, 0, 20));
    EXPECT_GT(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    put("wall", Vec3(0, 0, 10));
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f);
    EXPECT_EQ(behaviour.getUrgency(&bot), 0.0f);
    ASSERT_NE(behaviour.getDanger(&bot), nullptr);
    EXPECT_TRUE(behaviour.getDanger(&bot)->isInfoDanger());
}

// The plans, read as the plan tree printer outlines them: behind a cover object, and on open ground.
TEST_F(InfantryTakeCoverTest, ThePlanRunsBehindTheCoverOrToTheLowestGroundAndWatchesTheDanger) {
    using Texts = std::vector<std::string>;
    const uint32_t crate = put("crate", Vec3(-10, 0, 0));
    const Vec3 danger = kesk::orn2::add(at, Vec3(0, 0, 50));
    // The printer shows the wrapped tree, and both look kinds as looks.
    const Texts turnToDanger{"BAPSTWhile", "BAPSTLookAt"};
    Texts objectCover{"BAPSTSerial"};
    objectCover.insert(objectCover.end(), turnToDanger.begin(), turnToDanger.end());
    for (const char* line : {"BAPSTResetControls", "BAPSTParallel", "BAPSTSoldierPose", "BAPSTMoveTo",
                             "BAPSTParallel", "BAPSTIf(If)", "BAPSTIf(If)", "BAPSTSoldierPose", "BAPSTIf(Else)",
                             "BAPSTSoldierPose", "BAPSTIf(Else)", "BAPSTSoldierPose", "BAPSTWhile", "BAPSTLookAt"})
        objectCover.push_back(line);
    Texts openGround{"BAPSTSerial"};
    openGround.insert(openGround.end(), turnToDanger.begin(), turnToDanger.end());
    for (const char* line : {"BAPSTSoldierPose", "BAPSTMoveTo", "BAPSTResetControls", "BAPSTSoldierPose",
                             "BAPSTWhile", "BAPSTLookAt"})
        openGround.push_back(line);

    BBPTakeCoverInfantry builder(2);
    // The crate has no cover points: the spot lies on the way from the cover position towards its surface.
    const Vec3 coverPosition(89, 0, 99);
    builder.setCoverPosition(&bot, danger, coverPosition, crate);
    BAPStatement* plan = run(builder);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(kesk::vd::ai::PlanTreePrinter(plan, &bot).getTexts(), objectCover);
    EXPECT_EQ(plan->getBehaviourId(), 2);
    const auto* serial = static_cast<const BAPCombinerSerial*>(static_cast<BAPIWTakeCover*>(plan)->getWrapped());
    const auto* moving = static_cast<const BAPCombinerParallel*>(serial->getChildren()[2]);
    const Vec3& spot = *static_cast<const BAPAMoveToFinding*>(moving->getChildren()[1])->getTarget();
    EXPECT_EQ(spot.y, 0.0f);
    EXPECT_NEAR(spot.x, 89.5f, 1.0f);
    EXPECT_NEAR(spot.z, 99.5f, 1.0f);

    // In the open the danger sees him standing and crouching: he lies. Behind a wall (its bounds, at reduced
    // detail) it does not see him standing: he stands, whatever the second test says.
    const auto* settle = static_cast<const BAPFlowCIf*>(
        static_cast<const BAPCombinerParallel*>(serial->getChildren()[3])->getChildren()[0]);
    ASSERT_EQ(settle->getThen()->getType(), BAPSTIf);
    const auto* lowered = static_cast<const BAPFlowCIf*>(settle->getThen());
    auto poseOf = [](const BAPStatement* statement) {
        return static_cast<const BAPASoldierPose*>(statement)->getNormalPose();
    };
    EXPECT_TRUE(settle->getCondition()->evaluate(&bot));
    EXPECT_TRUE(lowered->getCondition()->evaluate(&bot));
    EXPECT_EQ(poseOf(lowered->getThen()), 3);
    EXPECT_EQ(poseOf(lowered->getElse()), 2);
    bot.lod = BLLMedium;
    put("wall", Vec3(0, 0, 10));
    EXPECT_FALSE(settle->getCondition()->evaluate(&bot));
    EXPECT_EQ(poseOf(settle->getElse()), 1);

    // Open ground: a cover that does not resolve.
    bot.running = false;
    builder.setCoverPosition(&bot, danger, at, c_noHandle);
    plan = run(builder);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(kesk::vd::ai::PlanTreePrinter(plan, &bot).getTexts(), openGround);
    // The last While's condition is always true: the plan never ends by itself.
    serial = static_cast<const BAPCombinerSerial*>(static_cast<BAPIWTakeCover*>(plan)->getWrapped());
    ASSERT_EQ(serial->getChildren().size(), 6u);
    EXPECT_TRUE(static_cast<const BAPFlowCWhile*>(serial->getChildren()[5])->getCondition()->evaluate(&bot));
}

// The first look is skipped when the soldier can face the danger; one straight above cannot be faced, so the
// plan stays in its first look.
TEST_F(InfantryTakeCoverTest, TheFirstLookRunsOnlyForADangerItCannotFace) {
    // The view of a player without a body looks along +z.
    AIPlayerRef player;
    bot.playerRef = &player;
    struct Case {
        const char* name;
        Vec3 danger;
        bool looks;
    };
    const Case cases[] = {
        {"ahead", Vec3(0, 0, 50), false},
        {"to the side", Vec3(50, 0, 0), false},
        {"straight above", Vec3(0, 40, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BBPTakeCoverInfantry builder(2);
        builder.setCoverPosition(&bot, kesk::orn2::add(at, c.danger), at, c_noHandle);
        bot.running = false;
        BAPStatement* plan = run(builder);
        ASSERT_NE(plan, nullptr);
        const auto* serial = static_cast<const BAPCombinerSerial*>(static_cast<BAPIWTakeCover*>(plan)->getWrapped());
        const auto* first = static_cast<const BAPFlowCWhile*>(serial->getChildren()[0]);
        EXPECT_EQ(first->getCondition()->evaluate(&bot), c.looks);
    }
}

// The running plan is kept for a danger that stays: a point within 3 m (whatever the new cover), or the same
// object moved less than 1 m. A plan of another behaviour is never kept.
TEST_F(InfantryTakeCoverTest, ARunningPlanIsKeptForTheSameDangerEvenBehindANewCover) {
    const uint32_t crate = put("crate", Vec3(-10, 0, 0));
    MemoryEntry& seen = enemy(Vec3(0, 0, 30));
    worldtest::FakePosition* mover = enemies.back();
    const Vec3 point = kesk::orn2::add(at, Vec3(0, 0, 50));
    enum Ask { atPoint, atObject };
    struct Case {
        const char* name;
        Ask first, second;
        float shift;  // of the point, or of the object, along x
        uint32_t secondCover;
        int32_t behaviourOfFirst;
        bool kept;
    };
    const Case cases[] = {
        {"a point 2.9 m on behind a new cover", atPoint, atPoint, 2.9f, c_noHandle, 2, true},
        {"a point 3 m on", atPoint, atPoint, 3.0f, crate, 2, false},
        {"the object 0.9 m on", atObject, atObject, 0.9f, crate, 2, true},
        {"the object 1 m on", atObject, atObject, 1.0f, crate, 2, false},
        {"a point, then the object", atPoint, atObject, 0.0f, crate, 2, false},
        {"another behaviour's plan", atPoint, atPoint, 0.0f, crate, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mover->setPosition(kesk::orn2::add(at, Vec3(0, 0, 30)));
        BBPTakeCoverInfantry other(c.behaviourOfFirst);
        BBPTakeCoverInfantry builder(2);
        BBPTakeCoverInfantry& firstBuilder = c.behaviourOfFirst == 2 ? builder : other;
        auto ask = [&](BBPTakeCoverInfantry& to, Ask kind, float shift, uint32_t cover) {
            if (kind == atPoint) to.setCoverPosition(&bot, kesk::orn2::add(point, Vec3(shift, 0, 0)), at, cover);
            else to.setCoverObject(&bot, seen.handle, at, cover);
        };
        ask(firstBuilder, c.first, 0.0f, crate);
        BAPStatement* first = run(firstBuilder);
        ASSERT_NE(first, nullptr);
        if (c.second == atObject) mover->setPosition(kesk::orn2::add(at, Vec3(c.shift, 0, 30)));
        ask(builder, c.second, c.shift, c.secondCover);
        BAPStatement* second = builder.generatePlan(&bot);
        // A rebuild deletes the running plan first, so the bot's current plan tells which it was.
        EXPECT_EQ(bot.plan == first, c.kept);
        EXPECT_NE(second, nullptr);
        if (c.kept) {
            EXPECT_EQ(second, first);
        }
        bot.plan = second;
        bot.running = true;
        // Nothing requested: the plan goes.
        builder.clearPlanRequest(&bot);
        EXPECT_EQ(builder.generatePlan(&bot), nullptr);
        EXPECT_EQ(bot.plan, nullptr);
    }
}

// A danger object that is gone withdraws the request; a cover without its plug-ins gives no plan.
TEST_F(InfantryTakeCoverTest, AGoneDangerOrAnUnfitCoverGivesNoPlan) {
    MemoryEntry& seen = enemy(Vec3(0, 0, 30));
    const uint32_t gone = seen.handle;
    forget();
    BBPTakeCoverInfantry builder(2);
    builder.setCoverObject(&bot, gone, at, c_noHandle);
    EXPECT_FALSE(builder.isPlanRequested(&bot));
    EXPECT_EQ(builder.generatePlan(&bot), nullptr);
    // The soldier himself has no cover plug-in.
    builder.setCoverPosition(&bot, kesk::orn2::add(at, Vec3(0, 0, 50)), at, bot.handle);
    EXPECT_TRUE(builder.isPlanRequested(&bot));
    EXPECT_EQ(builder.generatePlan(&bot), nullptr);
}

// With nothing to fear and the strategic AI on, the soldier takes cover in the area he is sent to while it is
// contested: at a bid of exactly 0.2, from cover whose footprint lies in the area's rectangle (80 to 120 each
// way) or that he can enter.
TEST_F(InfantryTakeCoverTest, WithoutDangerHeTakesCoverInAContestedArea) {
    vdtest::RestoreGlobal<AIStrategicObjectManager*> keepAreas{aiStrategicObjectManager};
    AIStrategicObjectManager areas;
    ASSERT_TRUE(areas.createArea("east", kesk::orn2::Vec2(200, 80), kesk::orn2::Vec2(220, 100), 1.0f, ""));
    ASSERT_TRUE(areas.createArea("home", kesk::orn2::Vec2(80, 80), kesk::orn2::Vec2(100, 100), 1.0f, ""));
    ASSERT_TRUE(areas.addNeighbour("east"));
    AIStrategicArea* home = areas.getActiveArea();
    AIStrategicArea* east = areas.getArea(0);
    ASSERT_NE(east, nullptr);
    w.main.createSAI();
    SAI* sai = w.main.getSAI(1);
    ASSERT_NE(sai, nullptr);
    sai->addBot(&bot);
    sai->update(100.0f);
    SAIUnit* unit = sai->getUnit(int32_t(bot.getBotIndex()));
    ASSERT_NE(unit, nullptr);

    struct Case {
        const char* name;
        bool saiOn;
        StatusMap::Status homeStatus, eastStatus;
        const char* kind;
        Vec3 offset;
        bool takes;
    };
    const Case cases[] = {
        {"owned with a hostile neighbour", true, StatusMap::Owned, StatusMap::Hostile, "crate", Vec3(-10, 0, 0), true},
        {"neutral itself", true, StatusMap::Neutral, StatusMap::Owned, "crate", Vec3(-10, 0, 0), true},
        {"owned among owned areas", true, StatusMap::Owned, StatusMap::Owned, "crate", Vec3(-10, 0, 0), false},
        {"unknown", true, StatusMap::Unknown, StatusMap::Hostile, "crate", Vec3(-10, 0, 0), false},
        {"the strategic AI off", false, StatusMap::Hostile, StatusMap::Hostile, "crate", Vec3(-10, 0, 0), false},
        {"a crate outside the rectangle", true, StatusMap::Hostile, StatusMap::Hostile, "crate", Vec3(-30, 0, 0),
         false},
        {"a house outside it, entered by its north door", true, StatusMap::Hostile, StatusMap::Hostile, "house",
         Vec3(-30, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.main.setSaiEnabled(c.saiOn);
        home->setStatus(1, c.homeStatus);
        east->setStatus(1, c.eastStatus);
        unit->location = unit->target = home->getId();
        const uint32_t cover = put(c.kind, c.offset);
        auto* builder = new BBPTakeCoverInfantry(2);
        BBTakeCoverInfantry behaviour(2, 0, builder, {}, nullptr, nullptr);
        const float urgency = behaviour.updateUrge(&bot, true, 0.5f);
        BBPTakeCoverRequests::Request request;
        if (c.takes) {
            EXPECT_EQ(urgency, 0.2f);
            EXPECT_EQ(behaviour.getCoverHandle(&bot), int32_t(cover));
            EXPECT_TRUE(behaviour.getFlag(&bot));
            EXPECT_EQ(behaviour.getDanger(&bot), nullptr);
            ASSERT_TRUE(builder->isPlanRequested(&bot) && builder->getRequest(&bot, request));
            EXPECT_FALSE(request.dangerIsObject);
            EXPECT_EQ(request.dangerPosition.x, 100.0f);
            EXPECT_EQ(request.dangerPosition.z, 100.0f);
            EXPECT_EQ(request.coverInformation, cover);
        } else {
            EXPECT_EQ(urgency, 0.0f);
            EXPECT_FALSE(builder->isPlanRequested(&bot));
        }
        clear();
    }
    sai->removeBot(&bot);
}

// "aiSettings.setVehicleBehaviour" builds the pair for the kind; another plan kind leaves the behaviour without a
// plan, and so without a bid.
TEST_F(InfantryTakeCoverTest, TheKindBuildsTheBehaviourWithItsPlanBuilder) {
    settings.setNBehaviours(6);
    vdtest::RestoreGlobal<BotBehaviourManager*> keepManager{botBehaviourManager};
    BotBehaviourManager manager;
    manager.setBehaviour(2, "TakeCover");
    std::string error;
    std::unique_ptr<BotBehaviour> made(manager.constructBehaviour("TakeCover", "BBTakeCoverInfantry",
                                                                  "BBPTakeCoverInfantry", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBTakeCoverInfantry*>(made.get()), nullptr) << error;
    EXPECT_EQ(made->getId(), 2);
    auto* builder = dynamic_cast<BBPTakeCoverInfantry*>(made->getPlanGenerator());
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->getBehaviourId(), 2);

    std::unique_ptr<BotBehaviour> bare(
        manager.constructBehaviour("TakeCover", "BBTakeCoverInfantry", "BBPTakeCover", 0, 0, "", nullptr, error));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getPlanGenerator(), nullptr);
    shot(Vec3(0, 0, 50), 1.0f, true, 0);
    EXPECT_EQ(static_cast<BBTakeCoverInfantry&>(*bare).updateUrge(&bot, true, 1.0f), 0.0f);
}

}  // namespace
}  // namespace infantrytakecovertest

namespace infantrytakecoverbottest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;

// A real bot on foot (its AI template given moves and controls) with the take-cover pair as its only behaviour.
class InfantryTakeCoverBotTest : public vdtest::BehaviourFixture {
protected:
    void SetUp() override {
        BehaviourFixture::SetUp();
        AITemplate& soldier = *m_templates.findTemplate("soldierAI");
        auto moves = std::make_shared<AITemplateMobile>();
        moves->m_maxSpeed = 3.0f;
        moves->m_coverSearchRadius = 50.0f;
        soldier.addPlugIn(moves);
        soldier.addPlugIn(std::make_shared<AITemplateControlInfo>());
        behaviour = new BBTakeCoverInfantry(0, 0, new BBPTakeCoverInfantry(0), {}, nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, 0, behaviour);
    }

    BBTakeCoverInfantry* behaviour = nullptr;
};

// Shot at from 40 m north with no cover near, his decision step chooses to take cover and runs the open-ground
// plan recorded against the shot's start; a quiet bot has no take-cover plan.
TEST_F(InfantryTakeCoverBotTest, AShotBotChoosesToTakeCoverOnOpenGround) {
    BotMain& quiet = botIn(Vehicle::Soldier, Vec3(0, 1, 0));
    double budget = 1e9;
    quiet.makeDecision(&budget);
    EXPECT_EQ(quiet.getCurrentPlan(), nullptr);

    BotMain& bot = botIn(Vehicle::Soldier, Vec3(100, 1, 0));
    fireEvent(bot, Vec3(100, 1, 40), Vec3(100, 1, 0), 0.5f, 7);
    ASSERT_EQ(bot.getFireEvents().size(), 1u);
    bot.makeDecision(&budget);
    BAPStatement* root = bot.getCurrentPlan();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getType(), BAPSTInfoWrapper);
    const auto& wrapper = static_cast<const BAPIWTakeCover&>(*root);
    EXPECT_EQ(wrapper.getInfoKind(), BAPInfoWrapper::c_takeCover);
    EXPECT_FALSE(wrapper.hasObject());
    EXPECT_EQ(wrapper.getPosition(), Vec3(100, 1, 40));
    EXPECT_EQ(tree(root, bot), (std::vector<std::string>{"BAPSTSerial", "BAPSTWhile", "BAPSTLookAt", "BAPSTSoldierPose",
                                                          "BAPSTMoveTo", "BAPSTResetControls", "BAPSTSoldierPose",
                                                          "BAPSTWhile", "BAPSTLookAt"}));
    EXPECT_GT(behaviour->getUrgency(&bot), 0.0f);
    // The next step keeps the running plan for the same shot.
    bot.makeDecision(&budget);
    EXPECT_EQ(bot.getCurrentPlan(), root);
}

}  // namespace
}  // namespace infantrytakecoverbottest
