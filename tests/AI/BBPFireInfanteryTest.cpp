// The soldier fire plan's searches over a 256 × 256 path map of one-unit cells, and its mode machine, on the
// global generator seeded by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AISettings.h"
#include "AI/BBPFireInfantery.h"
#include "AI/IAIEnvironment.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/PathFinding/MapBuildFakes.h"
#include "AI/PathFinding/PathServiceWorld.h"
#include "AI/PathFinding/Vehicle.h"
#include "AI/WeaponTemplate.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/NeutralWeapon.h"
#include "support/PlanBot.h"
#include "support/RestoreGlobal.h"
#include "support/NullAIEnvironment.h"

namespace bbpfireinfanterytest {
namespace {

using kesk::orn2::RandomGenerator;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

// The uniform draw the generator gives next, without taking it.
float nextUniform() {
    RandomGenerator copy = kesk::orn2::globalRandom;
    return copy.uniform();
}

class BBPFireInfanterySearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2));
        service.addSearchType("soldier", 0, 0);
        kesk::orn2::globalRandom.setSeed(4711);
    }
    void block(int32_t x, int32_t z) {
        CellMap* map = service.getVehicleTask(0)->getLevelMap(0);
        map->makeTilesPrivate(MapPos{x, 0, z}, MapPos{x, 0, z});
        map->setValue(MapPos{x, 0, z}, 1);
    }
    // A mobile object at the position on the path map's vehicle, with its information.
    Information& mobileAt(const Vec3& at, int32_t vehicle = 0) {
        auto& object = m_objects.emplace_back(std::make_unique<mapbuildfakes::MapObject>(at));
        mapbuildfakes::giveAIObject(*object, {ITSoldier}, true);
        AIObject* ai = aiObjectOf(object.get());
        static_cast<AIObjectMobile*>(ai->getPlugIn(AIObjectPlugInType::Mobile))->getTemplate().m_vehicleNumber =
            vehicle;
        return *m_infos.emplace_back(std::make_unique<Information>(*ai));
    }
    // A shelter with one portal per entrance.
    Information& shelterAt(const Vec3& at, const mapbuildfakes::Entrances& entrances) {
        std::vector<std::vector<Vec3>> portals(entrances.points.size(), {Vec3(0, 0, 0), Vec3(0, 1, 0)});
        m_meshes.push_back(std::make_unique<mapbuildfakes::PortalBox>(Vec3(2, 2, 2), portals));
        auto& object = m_objects.emplace_back(std::make_unique<mapbuildfakes::MapObject>(at));
        object->setGeometry(m_meshes.back().get());
        mapbuildfakes::giveAIObject(*object, {ITStructure}, false, &entrances);
        return *m_infos.emplace_back(std::make_unique<Information>(*aiObjectOf(object.get())));
    }
    static AIObjectCover& coverOf(Information& shelter) {
        return *static_cast<AIObjectCover*>(shelter.getObject()->getPlugIn(AIObjectPlugInType::Cover));
    }

    mapbuildfakes::PathServiceWorld m_world;
    mapbuildfakes::MapTerrain& terrain = m_world.terrain;
    vdtest::RestoreGlobal<RandomGenerator> m_random{kesk::orn2::globalRandom};
    AIPathfinding service;
    std::vector<std::unique_ptr<mapbuildfakes::PortalBox>> m_meshes;
    std::vector<std::unique_ptr<mapbuildfakes::MapObject>> m_objects;
    std::vector<std::unique_ptr<Information>> m_infos;
};

// The candidates lie `distance` from the target, turned from the target-to-bot direction by 0, +15, -15, ... +90
// and -90 degrees; the first free line that reaches past distance - 1 wins, and the answer is a ground cell.
TEST_F(BBPFireInfanterySearchTest, FiringPositionsAreTriedAroundTheTargetInAngleOrder) {
    struct Case {
        const char* what;
        Vec3 bot, target;
        std::vector<Vec2> blocked;
        Vec3 expected;
    } const cases[] = {
        {"straight back from the target", Vec3(100, 5, 100), Vec3(110, 5, 100), {}, Vec3(85, 0, 100)},
        // Turned +15 degrees the candidate is (85.85, 93.53); -15 would give the cell (85, 106).
        {"+15 before -15", Vec3(100, 5, 100), Vec3(110, 5, 100), {Vec2(90, 100)}, Vec3(85, 0, 93)},
        {"-15 once +15 is blocked too", Vec3(100, 5, 100), Vec3(110, 5, 100), {Vec2(90, 100), Vec2(90, 95)},
         Vec3(85, 0, 106)},
        // Within about 0.32 of the target the search turns around (1, 0).
        {"on top of the target", Vec3(100, 5, 100), Vec3(100.2f, 5, 100.1f), {}, Vec3(125, 0, 100)},
        {"no free line keeps the bot's ground position", Vec3(100.5f, 5, 100.5f), Vec3(110, 5, 100),
         {Vec2(100, 100)}, Vec3(100.5f, 0, 100.5f)},
    };
    for (const Case& c : cases) {
        AIPathfinding fresh;
        ASSERT_TRUE(fresh.addSearchMap("land", false, 1.0f, 30.0f, 0.0f, 1.0f, 3.0f, false, 0, 2));
        fresh.addSearchType("soldier", 0, 0);
        CellMap* map = fresh.getVehicleTask(0)->getLevelMap(0);
        for (const Vec2& cell : c.blocked) {
            const MapPos at{int32_t(cell.x), 0, int32_t(cell.y)};
            map->makeTilesPrivate(at, at);
            map->setValue(at, 1);
        }
        Vec3 position(-1, -1, -1);
        BBPFireInfantery::findFiringPosition(c.bot, c.target, 0, position, 25.0f);
        EXPECT_EQ(position, c.expected) << c.what;
    }
}

// Blocked lines are passed over whatever their angle: behind a wall across the way back, the first free line of
// the order is the one turned +75 degrees, which ends at the cell of (103.53, 75.85).
TEST_F(BBPFireInfanterySearchTest, FiringPositionsPassOverEveryBlockedAngle) {
    for (int32_t z = 60; z <= 140; ++z) block(97, z);
    Vec3 position;
    BBPFireInfantery::findFiringPosition(Vec3(100, 0, 100), Vec3(110, 0, 100), 0, position, 25.0f);
    EXPECT_EQ(position, Vec3(103, 0, 75));
    // A wall on both sides of the bot leaves it where it stands.
    for (int32_t z = 60; z <= 140; ++z) block(102, z);
    BBPFireInfantery::findFiringPosition(Vec3(100, 0, 100), Vec3(110, 0, 100), 0, position, 25.0f);
    EXPECT_EQ(position, Vec3(100, 0, 100));
}

// Without a move the position stays as given; a move goes to the first free point toward the bot (too close) or
// toward the target (too far), or stays at the bot when nothing on the way is free.
TEST_F(BBPFireInfanterySearchTest, ShortThrowsMoveIntoTheThrownWeaponsRangeOnlyWhenOutsideIt) {
    testsupport::NeutralWeapon grenade;
    grenade.weaponTemplate.m_minRange = 5.0f;
    grenade.weaponTemplate.m_maxRange = 30.0f;
    struct Case {
        const char* what;
        float seenX;
        int32_t vehicle;
        std::vector<Vec2> blocked;
        bool moves;
        Vec3 position, aim;
    } const cases[] = {
        {"aim point in range", 130, 0, {}, false, Vec3(-1, -1, -1), Vec3(120, 0, 100)},
        {"too close: back along the line", 110, 0, {}, true, Vec3(92, 0, 100), Vec3(100, 0, 100)},
        {"too far: forward", 150, 0, {}, true, Vec3(138, 0, 100), Vec3(140, 0, 100)},
        {"too far, start blocked: on toward the target", 150, 0, {Vec2(138, 100)}, true, Vec3(139, 0, 100),
         Vec3(140, 0, 100)},
        {"nothing free: stays at the bot", 150, 7, {}, true, Vec3(100, 0, 100), Vec3(140, 0, 100)},
    };
    for (const Case& c : cases) {
        for (const Vec2& cell : c.blocked) block(int32_t(cell.x), int32_t(cell.y));
        Information& bot = mobileAt(Vec3(100, 0, 100), c.vehicle);
        Information& target = mobileAt(Vec3(155, 0, 100));
        Vec3 position(-1, -1, -1), aim;
        EXPECT_EQ(BBPFireInfantery::findShortThrowPosition(position, aim, bot, *bot.getMobile(), grenade, target,
                                                           Vec3(c.seenX, 0, 100)),
                  c.moves)
            << c.what;
        EXPECT_EQ(position, c.position) << c.what;
        EXPECT_EQ(aim, c.aim) << c.what;
    }
}

// Cover points in the world through the shelter's transform: the stand before a point lies between the weapon's
// ranges out along its vector at the point's height, drawn over the free stretch; cover is taken back along it.
TEST_F(BBPFireInfanterySearchTest, PositionsBeforeAndBehindCoverPointsFollowTheirVectors) {
    const mapbuildfakes::Entrances entrances{{Vec3(2, 3, 0), Vec3(-2, 0, 0)}, {Vec3(1, 0, 0), Vec3(-1, 0, 0)}};
    Information& shelter = shelterAt(Vec3(50, 0, 50), entrances);
    Information& bot = mobileAt(Vec3(80, 0, 50));
    testsupport::NeutralWeapon rifle;
    rifle.weaponTemplate.m_minRange = 5.0f;
    rifle.weaponTemplate.m_maxRange = 20.0f;
    // Near end (57, 50), far end (72, 50); the free stretch ends before (65, 50).
    block(65, 50);
    const float u = nextUniform();
    Vec3 position, direction(9, 9, 9);
    ASSERT_TRUE(BBPFireInfantery::findPositionBeforePoint(position, direction, *bot.getMobile(), rifle, shelter,
                                                          coverOf(shelter), 0));
    EXPECT_FLOAT_EQ(position.x, 57.0f * (1.0f - u) + 64.0f * u);
    EXPECT_EQ(position.y, 3.0f) << "the cover point's height";
    EXPECT_EQ(position.z, 50.0f);
    EXPECT_EQ(direction, Vec3(-1, 0, 0));

    // Behind point 1 at (48, 50), toward (148, 50): its own cell is blocked, so the next one.
    block(48, 50);
    Vec3 cover(9, 9, 9);
    ASSERT_TRUE(BBPFireInfantery::findOwnCoverPosition(cover, *bot.getMobile(), shelter, coverOf(shelter), 1));
    EXPECT_EQ(cover, Vec3(49, 0, 50));

    // Beyond the shelter's portals, or on a vehicle with no map, nothing is found.
    EXPECT_FALSE(BBPFireInfantery::findOwnCoverPosition(cover, *bot.getMobile(), shelter, coverOf(shelter), 2));
    Information& stranger = mobileAt(Vec3(80, 0, 50), 7);
    EXPECT_FALSE(BBPFireInfantery::findPositionBeforePoint(position, direction, *stranger.getMobile(), rifle,
                                                           shelter, coverOf(shelter), 0));
    EXPECT_FALSE(BBPFireInfantery::findOwnCoverPosition(cover, *stranger.getMobile(), shelter, coverOf(shelter), 0));
}

// The shelter point's score is 0.3 × the bot's distance to its mid-range stand plus the target's distance to 5 m
// behind it plus its two widths; the lowest wins, the lower index of equals.
TEST_F(BBPFireInfanterySearchTest, ShelterPointsAreScoredAndTheLowerIndexWinsTies) {
    // Two points mirror each other about the shelter; the bot and the target stand on the mirror line.
    const mapbuildfakes::Entrances entrances{{Vec3(0, 0, 2), Vec3(0, 0, -2)}, {Vec3(0, 0, 1), Vec3(0, 0, -1)}};
    Information& shelter = shelterAt(Vec3(50, 0, 50), entrances);
    Information& bot = mobileAt(Vec3(80, 0, 50));
    Information& target = mobileAt(Vec3(50, 0, 50));
    testsupport::NeutralWeapon grenade;
    grenade.weaponTemplate.m_maxRange = 20.0f;
    AIObjectCover& cover = coverOf(shelter);
    EXPECT_EQ(BBPFireInfantery::chooseShelterPoint(bot, grenade, nullptr, nullptr, target, &shelter, &cover), 0);
    cover.getTemplate().m_coverPointValuesA = {0.5f, 0.0f};
    EXPECT_EQ(BBPFireInfantery::chooseShelterPoint(bot, grenade, nullptr, nullptr, target, &shelter, &cover), 1);
    cover.getTemplate().m_coverPointValuesB = {0.0f, 0.6f};
    EXPECT_EQ(BBPFireInfantery::chooseShelterPoint(bot, grenade, nullptr, nullptr, target, &shelter, &cover), 0);

    EXPECT_EQ(BBPFireInfantery::chooseShelterPoint(bot, grenade, &shelter, &cover, target, &shelter, &cover), 0)
        << "an own shelter always answers its point 0";
    EXPECT_EQ(BBPFireInfantery::chooseShelterPoint(bot, grenade, nullptr, nullptr, target, &shelter, nullptr), -1);
    Information& bare = shelterAt(Vec3(20, 0, 20), mapbuildfakes::Entrances{});
    EXPECT_EQ(BBPFireInfantery::chooseShelterPoint(bot, grenade, nullptr, nullptr, target, &bare, &coverOf(bare)),
              -1)
        << "a shelter without portals has no point";
}

// The set-ups a rifleman and a grenadier 30 m from their target get, and the step back from a target too close.
TEST_F(BBPFireInfanterySearchTest, StageSetUpsWriteTheChoiceAndTheMachine) {
    Information& bot = mobileAt(Vec3(100, 0, 100));
    Information& target = mobileAt(Vec3(130, 0, 100));
    testsupport::NeutralWeapon rifle;
    rifle.weaponTemplate.m_minRange = 5.0f;
    rifle.weaponTemplate.m_maxRange = 100.0f;
    testsupport::NeutralWeapon grenade;
    grenade.weaponTemplate.m_minRange = 5.0f;
    grenade.weaponTemplate.m_maxRange = 30.0f;
    FireStageContext context;
    context.bot = &bot;
    context.mobile = bot.getMobile();
    context.target = &target;
    context.botPosition = bot.getPosition();
    context.targetPosition = target.getPosition();
    context.aimPoint = Vec3(130, 1, 100);
    context.targetDistance = 30.0f;
    context.time = 50.0f;
    context.lineOfFireFlag = true;
    context.useFiringPosition = true;
    context.primaryIndex = 0;
    context.primary = &rifle;
    context.primaryFireCounter = 70;
    context.thrownFireCounter = 9;

    FireModeState state;
    state.mode = FMFire;
    InfanteryFireChoice previous, choice;
    const float u = nextUniform();
    EXPECT_FALSE(BBPFireInfantery::setUpStage(state, previous, choice, context, true));
    EXPECT_EQ(choice.weaponIndex, 0);
    EXPECT_EQ(choice.fireCount, int32_t(2.0f + 3.0f * u));
    EXPECT_TRUE(choice.changePose);
    EXPECT_EQ(choice.pose, 3) << "the line-of-fire flag takes lying";
    EXPECT_TRUE(choice.moveTowardsTarget && choice.useFiringPosition && choice.checkLineOfFire);
    EXPECT_FALSE(choice.moveToPosition || choice.aimAtPoint || choice.fireWrapperFlag);
    EXPECT_EQ(state.stage, 3);
    EXPECT_EQ(state.roundsAtStart, 70);
    EXPECT_EQ(state.stageTime, 50.0f);

    // The target comes within 6: a step back to about 2 × 5 + 5 from it, aiming where it stood.
    context.targetPosition = Vec3(104, 0, 100);
    context.targetDistance = 4.0f;
    previous = choice;
    EXPECT_FALSE(BBPFireInfantery::setUpStage(state, previous, choice, context, false));
    EXPECT_EQ(state.stage, 2);
    EXPECT_TRUE(choice.fireWrapperFlag);
    EXPECT_TRUE(choice.aimAtPoint);
    EXPECT_EQ(choice.aimPoint, context.targetPosition);
    EXPECT_NEAR(kesk::orn2::distance(choice.position, context.targetPosition), 15.0f, 1.5f);
    EXPECT_EQ(state.backOffPosition, choice.position);
    // Once it is no longer that close: no plan this time, and the fire set-up at the next.
    context.targetDistance = 20.0f;
    previous = choice;
    EXPECT_TRUE(BBPFireInfantery::setUpStage(state, previous, choice, context, false));
    EXPECT_EQ(state.stage, 0);
    EXPECT_FALSE(choice.fireWrapperFlag);

    // A throw: one, from the thrown weapon's counter, and no other throw for 5 to 10 s.
    context.primary = nullptr;
    context.primaryIndex = -1;
    context.thrown = &grenade;
    context.thrownIndex = 1;
    state = FireModeState();
    state.mode = FMThrow;
    const float pause = nextUniform();
    EXPECT_FALSE(BBPFireInfantery::setUpStage(state, previous, choice, context, true));
    EXPECT_EQ(choice.weaponIndex, 1);
    EXPECT_EQ(choice.fireCount, 1);
    EXPECT_FALSE(choice.checkLineOfFire || choice.aimAtPoint || choice.moveToPosition);
    EXPECT_EQ(state.stage, 3);
    EXPECT_EQ(state.roundsAtStart, 9);
    EXPECT_EQ(state.throwTime, 50.0f);
    EXPECT_FLOAT_EQ(state.throwPause, 5.0f + 5.0f * pause);

    // A bot that cannot move throws short at the target itself.
    state = FireModeState();
    state.mode = FMThrowShort;
    context.mobile = nullptr;
    choice.aimPoint = Vec3();
    EXPECT_FALSE(BBPFireInfantery::setUpStage(state, previous, choice, context, true));
    EXPECT_TRUE(choice.aimAtPoint);
    EXPECT_EQ(choice.aimPoint, context.targetPosition);
    EXPECT_EQ(state.stage, 3);
}

// The shelter modes: a target's shelter without portals has no point, so its stage ends with no plan; taking
// cover goes behind point 0 of the bot's own shelter.
TEST_F(BBPFireInfanterySearchTest, ShelterStagesNeedAPointAndCoverTakesPointZero) {
    Information& bot = mobileAt(Vec3(100, 0, 100));
    Information& target = mobileAt(Vec3(130, 0, 100));
    Information& bare = shelterAt(Vec3(130, 0, 100), mapbuildfakes::Entrances{});
    Information& own = shelterAt(Vec3(100, 0, 100), mapbuildfakes::Entrances{{Vec3(0, 0, 2)}, {Vec3(0, 0, 1)}});
    testsupport::NeutralWeapon grenade;
    grenade.weaponTemplate.m_maxRange = 30.0f;
    FireStageContext context;
    context.bot = &bot;
    context.mobile = bot.getMobile();
    context.target = &target;
    context.botPosition = bot.getPosition();
    context.targetPosition = target.getPosition();
    context.thrown = &grenade;
    context.thrownIndex = 2;
    context.targetShelterHandle = 0x00030001u;
    context.targetShelter = &bare;
    context.targetShelterCover = &coverOf(bare);
    context.ownShelter = &own;
    context.ownShelterCover = &coverOf(own);
    for (int32_t mode : {FMThrowIntoShelter, FMGotoShelter}) {
        FireModeState state;
        state.mode = mode;
        InfanteryFireChoice previous, choice;
        EXPECT_TRUE(BBPFireInfantery::setUpStage(state, previous, choice, context, true)) << mode;
        EXPECT_EQ(state.coverPointIndex, -1) << mode;
        EXPECT_EQ(state.shelterHandle, 0x00030001u) << mode;
        EXPECT_EQ(state.stage, 0) << mode;
    }
    FireModeState state;
    state.mode = FMTakeCover;
    InfanteryFireChoice previous, choice;
    EXPECT_FALSE(BBPFireInfantery::setUpStage(state, previous, choice, context, true));
    EXPECT_EQ(state.coverPointIndex, 0);
    EXPECT_EQ(state.stage, 1);
    EXPECT_TRUE(choice.moveToPosition);
    EXPECT_EQ(choice.position, Vec3(100, 0, 102)) << "the free cell of the point itself";
    EXPECT_EQ(choice.weaponIndex, 2);
    EXPECT_EQ(choice.fireCount, 0);
}

// An environment whose line tests answer blocked for the first `blockedTests` and count them.
class CountingEnvironment final : public testsupport::NullAIEnvironment {
public:
    bool isLineBlocked(const Vec3&, const Vec3&, const std::vector<AIObject*>& exclude, bool, float threshold,
                       int32_t) override {
        excluded = exclude;
        lastThreshold = threshold;
        return tests++ < blockedTests;
    }
    bool hasLineOfFire(Weapon*, const Vec3& start, const Vec3& point, const std::vector<AIObject*>& exclude) override {
        return !isLineBlocked(start, point, exclude, false, 0.75f, 1);
    }

    int blockedTests = 0;
    int tests = 0;
    float lastThreshold = 0.0f;
    std::vector<AIObject*> excluded;
};

// Lying first, then crouching, then standing: the first with a free line is taken; the line-of-fire flag takes
// lying with no test, and a bot that is no soldier keeps its pose.
TEST_F(BBPFireInfanterySearchTest, PosesAreTriedFromLyingUpAndOnlyForSoldiers) {
    CountingEnvironment environment;
    vdtest::RestoreGlobal<IAIEnvironment*> useIt{aiEnvironment, &environment};
    Information& bot = mobileAt(Vec3(100, 0, 100));
    Information& target = mobileAt(Vec3(130, 0, 100));
    Information& shelter = shelterAt(Vec3(20, 0, 20), mapbuildfakes::Entrances{});
    struct Case {
        Information* bot;
        int blocked;
        bool flag;
        bool changes;
        int32_t pose;
        int tests;
    } const cases[] = {
        {&bot, 0, false, true, 3, 1}, {&bot, 1, false, true, 2, 2}, {&bot, 2, false, true, 1, 3},
        {&bot, 3, false, false, -5, 3}, {&bot, 3, true, true, 3, 0}, {&shelter, 0, true, false, -5, 0},
    };
    for (const Case& c : cases) {
        environment.blockedTests = c.blocked;
        environment.tests = 0;
        bool change = !c.changes;
        int32_t pose = -5;
        BBPFireInfantery::choosePose(change, pose, *c.bot, target, Vec3(130, 1, 100), c.flag);
        EXPECT_EQ(change, c.changes) << c.blocked << " " << c.flag;
        EXPECT_EQ(pose, c.pose) << c.blocked << " " << c.flag;
        EXPECT_EQ(environment.tests, c.tests) << c.blocked << " " << c.flag;
    }
    EXPECT_EQ(environment.excluded, (std::vector<AIObject*>{bot.getObject(), target.getObject()}));
    EXPECT_EQ(environment.lastThreshold, 0.75f);
}

// A fresh machine per bot; a hand-over to a bot whose request is clear starts its machine afresh, one to a bot
// still waiting for its plan leaves it running. Target and weapon are stored, the flags are not.
TEST(BBPFireInfanteryTest, HandOversResetTheMachineOnlyWhenNoRequestWasPending) {
    AISettings settings;
    settings.setMaxNBots(4);
    BBPFireInfantery builder(6);
    EXPECT_EQ(builder.getFireType(), 5);
    testsupport::PlanBot bot;
    bot.index = 1;
    const InfanteryFireChoice& choice = *builder.getChoice(&bot);
    FireModeState& state = *builder.getModeState(&bot);
    EXPECT_EQ(choice.target, ~0u);
    EXPECT_EQ(choice.weaponIndex, -1);
    EXPECT_EQ(choice.fireCount, -1);
    EXPECT_EQ(state.throwPause, 10.0f);
    EXPECT_EQ(state.shelterHandle, ~0u);
    EXPECT_EQ(state.coverPointIndex, -1);

    auto running = [&] {
        state.mode = FMThrow;
        state.stage = 3;
        state.throwTime = 40.0f;
        state.throwPause = 7.0f;
        builder.getChoice(&bot)->target = 0x00020003u;
    };
    running();
    builder.setTarget(&bot, 0x00020003u, 1, true, true);
    EXPECT_TRUE(builder.isPlanRequested(&bot));
    EXPECT_EQ(builder.getTarget(&bot), 0x00020003u);
    EXPECT_EQ(builder.getWeaponIndex(&bot), 1);
    EXPECT_FALSE(builder.getFirstFlag()) << "the soldier's builder keeps no flags";
    EXPECT_EQ(state.mode, FMNone);
    EXPECT_EQ(state.stage, 0);
    EXPECT_EQ(state.throwTime, 0.0f);
    EXPECT_EQ(state.throwPause, 10.0f);
    EXPECT_EQ(choice.target, ~0u);

    running();
    builder.setTarget(&bot, 0x00020003u, 0, false, false);
    EXPECT_EQ(state.mode, FMThrow) << "a pending request keeps the machine";
    EXPECT_EQ(state.stage, 3);
    EXPECT_EQ(state.throwPause, 7.0f);
    EXPECT_EQ(choice.target, 0x00020003u);
    EXPECT_EQ(builder.getWeaponIndex(&bot), 0);

    testsupport::PlanBot beyond;
    beyond.index = 4;
    EXPECT_EQ(builder.getChoice(&beyond), nullptr);
    EXPECT_EQ(builder.getModeState(&beyond), nullptr);
    builder.setTarget(&beyond, 5, 0, false, false);
    EXPECT_FALSE(builder.isPlanRequested(&beyond));
}

// The machine starts afresh, history and all, for a new target or after more than 5 s without a decision.
TEST(BBPFireInfanteryTest, ADecisionAfterAPauseOrForAnotherTargetStartsFromNone) {
    struct Case {
        uint32_t choiceTarget;
        float time;
        bool reset;
    } const cases[] = {{7, 104.9f, false}, {7, 105.0f, false}, {7, 105.5f, true}, {8, 100.5f, true}};
    for (const Case& c : cases) {
        FireModeState state;
        state.lastTime = 100.0f;
        state.mode = FMCloseIn;
        state.history = {FMFire, FMThrow};
        state.shelterHandle = 3;
        state.coverPointIndex = 1;
        state.throwTime = 90.0f;
        state.throwPause = 8.0f;
        InfanteryFireChoice choice;
        choice.target = c.choiceTarget;
        BBPFireInfantery::resetForDecision(state, choice, 7, c.time);
        EXPECT_EQ(state.mode, c.reset ? FMNone : FMCloseIn) << c.time;
        EXPECT_EQ(state.history.empty(), c.reset) << c.time;
        EXPECT_EQ(state.shelterHandle, c.reset ? ~0u : 3u) << c.time;
        EXPECT_EQ(state.coverPointIndex, c.reset ? -1 : 1) << c.time;
        EXPECT_EQ(state.throwPause, c.reset ? 0.0f : 8.0f) << c.time;
        EXPECT_EQ(state.throwTime, c.reset ? 0.0f : 90.0f) << c.time;
    }
}

// The mode draw on a seeded generator: which mode starts, how many draws it takes and what the history keeps.
TEST(BBPFireInfanteryTest, TheModeDrawFollowsItsCandidatesChancesAndGates) {
    vdtest::RestoreGlobal<RandomGenerator> saved{kesk::orn2::globalRandom};
    FireModeDraw rifleman;
    rifleman.primary = true;
    rifleman.mobile = true;
    rifleman.visible = true;
    FireModeDraw grenadier;
    grenadier.thrown = true;
    struct Case {
        const char* what;
        FireModeDraw draw;
        int32_t mode, stage;
        std::vector<int32_t> history;
        float throwTime, throwPause;
        bool started;
        int32_t chosen;
        int draws;
    } const cases[] = {
        {"a fresh soldier fires", rifleman, FMNone, 0, {}, 0, 10, true, FMFire, 1},
        // One remembered fire mode while closing in: 1 / 0.1 / 5 = 2.0, which no draw reaches.
        {"closing in, fire at p 2.0", rifleman, FMCloseIn, 1, {FMFire}, 0, 10, true, FMFire, 1},
        {"firing already: nothing else is eligible", rifleman, FMFire, 3, {}, 0, 10, false, FMFire, 0},
        // Fire is eligible and draws, at p 0.
        {"a throw's stage 3 is not interrupted by fire", [] {
             FireModeDraw d;
             d.primary = d.thrown = true;
             return d;
         }(), FMThrow, 3, {}, 0, 0, false, FMThrow, 1},
        {"a throw within the pause is impossible", grenadier, FMNone, 0, {}, 95, 10, true, FMNone, 0},
        // Past the pause the throw draws at 0.05 and, losing, is still the fallback.
        {"a throw after the pause", grenadier, FMNone, 0, {}, 85, 10, true, FMThrow, 1},
        {"two throws remembered close the gate for a soldier with a rifle", [] {
             FireModeDraw d;
             d.primary = d.thrown = true;
             return d;
         }(), FMNone, 0, {FMFire, FMThrow, FMThrowShort}, 0, 0, true, FMFire, 1},
    };
    for (const Case& c : cases) {
        kesk::orn2::globalRandom.setSeed(99);
        RandomGenerator expected = kesk::orn2::globalRandom;
        for (int i = 0; i < c.draws; ++i) expected.next();
        FireModeState state;
        state.mode = c.mode;
        state.stage = c.stage;
        state.history = c.history;
        state.throwTime = c.throwTime;
        state.throwPause = c.throwPause;
        EXPECT_EQ(BBPFireInfantery::chooseMode(state, c.draw, 100.0f), c.started) << c.what;
        EXPECT_EQ(state.mode, c.chosen) << c.what;
        EXPECT_EQ(state.stage, c.started ? 0 : c.stage) << c.what;
        EXPECT_EQ(kesk::orn2::globalRandom.state(), expected.state()) << c.what << ": draws taken";
    }

    // Nine remembered modes: the oldest goes.
    FireModeState state;
    state.mode = FMFire;
    state.history = {FMFire, FMCloseIn, FMFire, FMCloseIn, FMFire, FMCloseIn, FMFire, FMCloseIn, FMTakeCover};
    BBPFireInfantery::chooseMode(state, rifleman, 100.0f);
    EXPECT_EQ(state.history,
              (std::vector<int32_t>{FMFire, FMCloseIn, FMFire, FMCloseIn, FMFire, FMCloseIn, FMFire, FMCloseIn}));
}

// A fresh soldier draws fire at p 1.0, which only the top draw u = 1.0 loses; fire is then still the fallback,
// and the next eligible candidate (its own cover, c = 1: p 0.5) draws next.
TEST(BBPFireInfanteryTest, FireAtChanceOneIsTheFallbackOfTheTopDraw) {
    vdtest::RestoreGlobal<RandomGenerator> saved{kesk::orn2::globalRandom};
    // The state before 2^31 - 2, the generator's top state.
    constexpr uint32_t c_beforeTop = 1401422252u;
    RandomGenerator probe(c_beforeTop);
    ASSERT_EQ(probe.uniform(), 1.0f);
    const bool coverWins = probe.uniform() < 0.5f;
    FireModeDraw rifleman;
    rifleman.primary = true;
    rifleman.mobile = true;
    rifleman.visible = true;
    rifleman.ownShelterCover = true;
    rifleman.ownCoverValue = 1.0f;
    FireModeState state;
    kesk::orn2::globalRandom.setSeed(c_beforeTop);
    EXPECT_TRUE(BBPFireInfantery::chooseMode(state, rifleman, 100.0f));
    EXPECT_EQ(state.mode, coverWins ? FMTakeCover : FMFire);
    EXPECT_EQ(kesk::orn2::globalRandom.state(), probe.state()) << "two draws";

    // Any other first draw takes fire at once.
    kesk::orn2::globalRandom.setSeed(c_beforeTop + 1);
    state = FireModeState();
    EXPECT_TRUE(BBPFireInfantery::chooseMode(state, rifleman, 100.0f));
    EXPECT_EQ(state.mode, FMFire);
}

// Rounds of one go and the precision radius over the target's box.
TEST(BBPFireInfanteryTest, RoundCountsAndPrecisionRadiiFollowTheWeaponAndTheTarget) {
    WeaponTemplate single("rifle", 6);
    WeaponTemplate burst("mg", 6);
    burst.m_burst = true;
    struct Rounds {
        const WeaponTemplate* weapon;
        int32_t shots;
        float u;
        int32_t rounds;
    } const rounds[] = {
        {&single, 0, 5.9604645e-8f, 2}, {&single, 0, 0.5f, 3}, {&single, 0, 0.9999f, 4}, {&single, 0, 1.0f, 5},
        {&burst, 0, 1.0f, 10},          {&burst, 0, 0.9999f, 9}, {&burst, 10, 0.5f, 5},   {&burst, 40, 1.0f, 10},
        {&burst, 4, 1.0f, 4},           {&burst, 4, 0.5f, 2},    {&burst, 1, 1.0f, 1},
    };
    for (const Rounds& r : rounds)
        EXPECT_EQ(BBPFireInfantery::roundCount(*r.weapon, r.shots, r.u), r.rounds)
            << r.weapon->getName() << " " << r.shots << " " << r.u;

    struct Radius {
        float extents[3];
        bool air;
        float radius;
    } const radii[] = {
        {{10, 3, 12}, true, 12.0f},   {{0.5f, 1.8f, 0.5f}, false, 0.7f}, {{0.2f, 0.2f, 0.2f}, false, 0.4f},
        {{0.5f, 0.5f, 0.5f}, true, 1.0f}, {{NAN, 1, 1}, false, 0.4f},
    };
    for (const Radius& r : radii) {
        const float box[6] = {-1, 2, 3, -1 + r.extents[0], 2 + r.extents[1], 3 + r.extents[2]};
        EXPECT_FLOAT_EQ(BBPFireInfantery::precisionRadius(box, r.air), r.radius) << r.extents[0] << " " << r.air;
    }
}

// The running stage of each mode against the running plan's choice: whether it finished, whether the mode goes on
// and whether it counts in the history. A rifleman fires at a target 30 m away with a rifle reaching 5 to 100.
TEST(BBPFireInfanteryTest, RunningStagesEndByReachSightCountsAndArrival) {
    vdtest::RestoreGlobal<RandomGenerator> saved{kesk::orn2::globalRandom};
    FireStageView base;
    base.mobile = base.visible = base.primary = base.thrown = base.current = true;
    base.currentMinRange = 5.0f;
    base.currentMaxRange = 100.0f;
    base.targetDistance = 30.0f;
    base.time = 100.0f;
    base.lostTime = 99.0f;
    base.targetHealth = 1.0f;
    base.currentAmmo = 20;
    const Vec3 coverPoint(50, 0, 50);
    struct Case {
        const char* what;
        int32_t mode, stage;
        void (*change)(FireStageView&, InfanteryFireChoice&);
        bool finished;
        int32_t modeAfter;
        bool counted;
        int draws;
    } const cases[] = {
        {"no mode", FMNone, 0, [](FireStageView&, InfanteryFireChoice&) {}, true, FMNone, false, 0},
        {"2 of 3 rounds", FMFire, 3, [](FireStageView& v, InfanteryFireChoice&) { v.fireCounter = 0; }, false,
         FMFire, false, 0},
        {"3 rounds past the counter's wrap", FMFire, 3, [](FireStageView& v, InfanteryFireChoice&) { v.fireCounter = 1; },
         true, FMNone, true, 0},
        {"the magazines are empty", FMFire, 3, [](FireStageView& v, InfanteryFireChoice&) { v.currentAmmo = 0; },
         true, FMNone, true, 0},
        {"unlimited rounds count on", FMFire, 3, [](FireStageView& v, InfanteryFireChoice&) { v.currentAmmo = -1; },
         false, FMFire, false, 0},
        {"no count: the target is dead", FMFire, 3,
         [](FireStageView& v, InfanteryFireChoice& c) {
             c.fireCount = -1;
             v.targetHealth = 0.0f;
         },
         true, FMNone, true, 0},
        {"out of reach", FMFire, 3, [](FireStageView& v, InfanteryFireChoice&) { v.targetDistance = 100.0f; }, true,
         FMNone, false, 0},
        {"too close for a fixed gun", FMFire, 3,
         [](FireStageView& v, InfanteryFireChoice&) {
             v.mobile = false;
             v.targetDistance = 4.0f;
         },
         true, FMNone, false, 0},
        // Lost 25 s ago: past 5 + 15 u whatever u is.
        {"lost too long", FMFire, 3,
         [](FireStageView& v, InfanteryFireChoice&) {
             v.visible = false;
             v.lostTime = 75.0f;
         },
         true, FMNone, false, 1},
        {"lost a moment ago", FMFire, 3,
         [](FireStageView& v, InfanteryFireChoice&) {
             v.visible = false;
             v.lostTime = 96.0f;
         },
         false, FMFire, false, 1},
        {"the rifle is gone", FMFire, 3, [](FireStageView& v, InfanteryFireChoice&) { v.primary = false; }, false,
         FMNone, false, 0},
        {"stepped back far enough", FMFire, 2,
         [](FireStageView& v, InfanteryFireChoice& c) {
             c.moveTowardsTarget = true;
             v.targetDistance = 6.5f;
         },
         true, FMFire, false, 0},
        {"still stepping back", FMFire, 2,
         [](FireStageView& v, InfanteryFireChoice& c) {
             c.moveTowardsTarget = true;
             v.targetDistance = 5.5f;
         },
         false, FMFire, false, 0},
        {"a step back without moving", FMFire, 2, [](FireStageView&, InfanteryFireChoice&) {}, true, FMNone, false,
         0},
        {"a fixed thrower out of range", FMThrow, 3,
         [](FireStageView& v, InfanteryFireChoice&) {
             v.mobile = false;
             v.targetDistance = 120.0f;
         },
         true, FMNone, false, 0},
        {"thrown once", FMThrowShort, 3,
         [](FireStageView& v, InfanteryFireChoice& c) {
             c.fireCount = 1;
             v.fireCounter = 65535;
         },
         true, FMNone, true, 0},
        {"the shelter is gone", FMThrowIntoShelter, 1,
         [](FireStageView& v, InfanteryFireChoice&) { v.coverPoint = nullptr; }, true, FMNone, false, 0},
        {"arrived before the cover point", FMThrowIntoShelter, 1,
         [](FireStageView& v, InfanteryFireChoice&) { v.moveDistance = 0.5f; }, true, FMThrowIntoShelter, false, 0},
        {"on the way to the cover point", FMThrowIntoShelter, 1,
         [](FireStageView& v, InfanteryFireChoice&) { v.moveDistance = 5.0f; }, false, FMThrowIntoShelter, false, 0},
        {"closed in on sight", FMCloseIn, 1, [](FireStageView&, InfanteryFireChoice&) {}, true, FMNone, true, 0},
        {"closing in, out of sight, within twice the radius", FMCloseIn, 1,
         [](FireStageView& v, InfanteryFireChoice&) {
             v.visible = false;
             v.moveDistance = 1.5f;
         },
         true, FMNone, true, 0},
        {"closing in with no radius never arrives", FMCloseIn, 1,
         [](FireStageView&, InfanteryFireChoice& c) { c.positionRadius = 0.0f; }, false, FMCloseIn, false, 0},
        {"on the way to cover", FMTakeCover, 1, [](FireStageView& v, InfanteryFireChoice&) { v.moveDistance = 2.0f; },
         false, FMTakeCover, false, 0},
        {"in cover", FMTakeCover, 1, [](FireStageView& v, InfanteryFireChoice&) { v.moveDistance = 0.5f; }, true,
         FMNone, true, 0},
    };
    for (const Case& c : cases) {
        kesk::orn2::globalRandom.setSeed(5);
        RandomGenerator expected = kesk::orn2::globalRandom;
        for (int i = 0; i < c.draws; ++i) expected.next();
        FireStageView view = base;
        view.coverPoint = &coverPoint;
        InfanteryFireChoice choice;
        choice.fireCount = 3;
        choice.positionRadius = 1.0f;
        c.change(view, choice);
        FireModeState state;
        state.mode = c.mode;
        state.stage = c.stage;
        state.roundsAtStart = 65534;
        state.history = {FMTakeCover};
        EXPECT_EQ(BBPFireInfantery::runStage(state, choice, view), c.finished) << c.what;
        EXPECT_EQ(state.mode, c.modeAfter) << c.what;
        if (c.modeAfter == FMNone) {
            EXPECT_EQ(state.stage, 0) << c.what;
        }
        EXPECT_EQ(state.history.size(), c.counted ? 2u : 1u) << c.what;
        if (c.counted) {
            EXPECT_EQ(state.history.front(), c.mode) << c.what;
        }
        EXPECT_EQ(kesk::orn2::globalRandom.state(), expected.state()) << c.what << ": draws taken";
    }
}

// Which changes of the choice build a new plan; with a primary weapon a position that stays within
// 1.55 × minRange + 1 (squared) rebuilds too.
TEST(BBPFireInfanteryTest, APlanIsRebuiltOnlyForAChangedChoice) {
    InfanteryFireChoice running;
    running.target = 4;
    running.weaponIndex = 0;
    running.fireCount = 3;
    running.position = Vec3(10, 0, 10);
    running.aimPoint = Vec3(30, 0, 10);
    struct Case {
        const char* what;
        void (*change)(InfanteryFireChoice&);
        bool ownPlan, primary, rebuild;
    } const cases[] = {
        {"the same choice", [](InfanteryFireChoice&) {}, true, false, false},
        {"not this behaviour's plan", [](InfanteryFireChoice&) {}, false, false, true},
        {"another target", [](InfanteryFireChoice& c) { c.target = 5; }, true, false, true},
        {"another weapon", [](InfanteryFireChoice& c) { c.weaponIndex = 1; }, true, false, true},
        {"another count", [](InfanteryFireChoice& c) { c.fireCount = 2; }, true, false, false},
        {"firing after a move", [](InfanteryFireChoice& c) { c.fireWrapperFlag = true; }, true, false, true},
        {"steering and aiming at once", [](InfanteryFireChoice& c) { c.useFiringPosition = true; }, true, false,
         true},
        {"aiming at a point", [](InfanteryFireChoice& c) { c.aimAtPoint = true; }, true, false, true},
        {"moving to a position", [](InfanteryFireChoice& c) { c.moveToPosition = true; }, true, false, true},
        {"moved 0.4 while not going anywhere", [](InfanteryFireChoice& c) { c.position.x += 0.4f; }, true, false,
         false},
        // 5 m minimum range: squared distances below 8.75 rebuild.
        {"a rifleman 2.9 m on", [](InfanteryFireChoice& c) { c.position.x += 2.9f; }, true, true, true},
        {"a rifleman 3 m on", [](InfanteryFireChoice& c) { c.position.x += 3.0f; }, true, true, false},
    };
    for (const Case& c : cases) {
        InfanteryFireChoice chosen = running;
        c.change(chosen);
        EXPECT_EQ(BBPFireInfantery::needsRebuild(running, chosen, c.ownPlan, c.primary, 5.0f), c.rebuild) << c.what;
    }
    // From a moving plan to one that fires, and a point or position that moved more than 0.5.
    InfanteryFireChoice moving = running;
    moving.fireCount = 0;
    moving.aimAtPoint = moving.moveToPosition = true;
    InfanteryFireChoice chosen = moving;
    chosen.aimPoint.z += 0.4f;
    chosen.position.z += 0.4f;
    EXPECT_FALSE(BBPFireInfantery::needsRebuild(moving, chosen, true, false, 5.0f));
    chosen.fireCount = 2;
    EXPECT_TRUE(BBPFireInfantery::needsRebuild(moving, chosen, true, false, 5.0f));
    chosen = moving;
    chosen.aimPoint.z += 0.6f;
    EXPECT_TRUE(BBPFireInfantery::needsRebuild(moving, chosen, true, false, 5.0f));
    chosen = moving;
    chosen.position.z += 0.6f;
    EXPECT_TRUE(BBPFireInfantery::needsRebuild(moving, chosen, true, false, 5.0f));
}

}  // namespace
}  // namespace bbpfireinfanterytest
