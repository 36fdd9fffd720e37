#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BotMainPath.h"
#include "AI/PathFinding/AIMapGeometry.h"
#include "AI/PathFinding/AIPathfinding.h"
#include "AI/PathFinding/CellMap.h"
#include "AI/WaypointList.h"
#include "BotFixture.h"
#include "Engine/Core/IClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "support/FakeBot.h"
#include "support/PhysicsNodeFake.h"
#include "support/PhysicsOwnerFake.h"
#include "support/PoolClassesModule.h"
#include "support/RestoreGlobal.h"
#include "support/ScopedMapGeometry.h"

// Bots asking for paths and following them over a small hand-drawn map of a 256 world (a land map of levels 0
// to 2, one walker on level 0, two search resources), in soldiers and cars of a playing round: the records a
// request fills, the search steps on lent resources, the point steered to, the path watch and the potential
// obstacles.
namespace botpathtest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

using Path = BotMain::Path;

class BotPathTest : public vdtest::BotFixture {
protected:
    void SetUp() override {
        BotFixture::SetUp();
        // The round's class registry lends the level maps their tile pools.
        kesk::orn2::IModule* pools = new vdtest::PoolClassesModule();
        kesk::orn2::classManager->registerModule(pools);
        pools->release();
        kesk::orn2::classManager->setDefaultClass(kesk::orn2::IID_IMemoryPool, kesk::orn2::CID_MemoryPool);
        AIMapGeometry::setDimensionsLog2(8, 32, 8);
        AIMapGeometry::setCellSize(1.0f, 1.0f, 1.0f);
        for (const char* kind : {"soldierAI", "carAI", "planeAI"}) {
            auto mobile = std::make_shared<AITemplateMobile>();
            mobile->m_vehicleNumber = 0;
            mobile->m_maxSpeed = 4.0f;
            m_templates.findTemplate(kind)->addPlugIn(mobile);
        }
        service().addSearchMap("land", false, 1.0f, 45.0f, 0.0f, 0.5f, 1.5f, false, 0, 2);
        service().addSearchType("walker", 0, 0);
        service().setNumAStarResources(2);
    }
    void TearDown() override {
        // The maps give their tiles back while the round's registry still holds the pools.
        m_bots.clear();
        service().reset();
        BotFixture::TearDown();
        m_nodes.clear();
        m_boxes.clear();
    }

    static AIPathfinding& service() { return *AIMain::getInstance()->getPathfinding(); }
    // The first-level cell and every coarser one holding it.
    static void block(int32_t x, int32_t z) {
        Vehicle& vehicle = *service().getVehicleTask(0);
        for (uint32_t level = 0; level <= 2; ++level) {
            CellMap* map = vehicle.getLevelMap(level);
            const MapPos cell{x & -(1 << level), 0, z & -(1 << level)};
            map->makeTilesPrivate(cell, cell);
            map->setValue(cell, 1);
        }
    }
    static void buildRegions() { service().getSearchType(0)->strategicMap->build(); }

    // The seat's motion, as its physics node reports it.
    testsupport::PhysicsNodeFake& move(kesk::orn2::world::IObject& seat, const Vec3& velocity, float yawRate = 0.0f) {
        m_nodes.push_back(std::make_unique<testsupport::PhysicsNodeFake>());
        testsupport::PhysicsNodeFake& node = *m_nodes.back();
        node.addRef();
        node.velocity = velocity;
        node.angularVelocity = Vec3(0.0f, yawRate, 0.0f);
        seat.m_physicsNode = &node;
        return node;
    }
    // A box of geometry about the seat's origin, which its physical plug-in measures.
    void giveBox(kesk::orn2::world::IObject& seat, const Vec3& half) {
        m_boxes.push_back(std::make_unique<testsupport::BoxGeometryFake>(Vec3(-half.x, 0, -half.z), half));
        seat.m_geometry = static_cast<kesk::orn2::geom::IGeometry*>(m_boxes.back().get());
    }
    BotMain& soldierAt(const Vec3& at, kesk::orn2::world::IObject** seat = nullptr) {
        kesk::orn2::world::IObject* made = nullptr;
        BotMain& bot = makeBot(seatedBot("soldierAI", at, &made));
        bot.updateVehicle(nullptr);
        if (seat) *seat = made;
        return bot;
    }
    // Path steps with a budget that lets every search end, until the current record follows its path or fails.
    static bool searchToTheEnd(BotMain& bot) {
        for (int step = 0; step < 64; ++step) {
            double budget = 10.0;
            bool started = false, retry = false;
            if (!bot.updatePathfinding(&budget, &started, &retry)) return false;
            if (bot.getCurrentPath().m_state == Path::Following) return true;
        }
        return false;
    }
    static size_t freeResources() { return service().getFreeResources().size(); }

    testsupport::FakeAIClock m_clock;
    vdtest::RestoreGlobal<IAITimer*> m_keepClock{aiTimer, &m_clock};
    vdtest::ScopedMapGeometry m_geometry{8};
    std::vector<std::unique_ptr<testsupport::PhysicsNodeFake>> m_nodes;
    std::vector<std::unique_ptr<testsupport::BoxGeometryFake>> m_boxes;
};

// Kinds 0 to 3 fill records 0, 1, 2 and 2 and make them current; another kind, a destination or a start that is
// not valid or in no region are refused and leave the records as they were.
TEST_F(BotPathTest, ARequestFillsTheRecordOfItsKind) {
    block(100, 100);
    buildRegions();
    BotMain& bot = soldierAt(Vec3(10, 0, 10));
    for (auto [kind, mode] : {std::pair{0, 0u}, {1, 1u}, {2, 2u}, {3, 2u}}) {
        ASSERT_TRUE(bot.requestPath(Vec3(200, 0, 200), kind, 2.0f)) << kind;
        EXPECT_EQ(bot.getPathMode(), mode) << kind;
        const Path& record = bot.getPath(mode);
        EXPECT_EQ(&record, &bot.getCurrentPath()) << kind;
        EXPECT_EQ(record.m_state, Path::StrategicSearch) << kind;
        EXPECT_EQ(record.m_points.size(), 1u) << "the start" << kind;
        EXPECT_EQ(record.m_goalCell, (MapPos{200, 0, 200})) << kind;
        EXPECT_EQ(record.m_startRegionCell, (MapPos{10, 0, 10}));
        EXPECT_EQ(record.m_arrivalRadius, 2.0f);
    }
    const Path before = bot.getPath(2);
    struct Refused {
        int32_t kind;
        Vec3 destination;
        const char* what;
    } const refused[] = {{4, {200, 0, 200}, "a kind beyond 3"},
                         {-1, {200, 0, 200}, "a negative kind"},
                         {2, {100, 0, 100}, "a blocked destination"},
                         {2, {300, 0, 10}, "a destination off the map"}};
    for (const Refused& c : refused) {
        EXPECT_FALSE(bot.requestPath(c.destination, c.kind, 3.0f)) << c.what;
        EXPECT_EQ(bot.getPathMode(), 2u) << c.what;
        EXPECT_EQ(bot.getPath(2).m_arrivalRadius, before.m_arrivalRadius) << c.what;
        EXPECT_EQ(bot.getPath(2).m_goalCell, before.m_goalCell) << c.what;
    }

    // A bot on a blocked cell starts from where it last stood on a passable one, when that is known.
    kesk::orn2::world::IObject* seat = nullptr;
    BotMain& stranded = soldierAt(Vec3(100, 0, 100), &seat);
    EXPECT_FALSE(stranded.requestPath(Vec3(200, 0, 200), 1, 1.0f)) << "nowhere known to start from";
    aiObjectOf(seat)->getMobile()->setLastValidPosition(Vec3(90, 0, 90));
    ASSERT_TRUE(stranded.requestPath(Vec3(200, 0, 200), 1, 1.0f));
    EXPECT_EQ(stranded.getCurrentPath().m_points.back(), (MapPos{90, 0, 90}));
}

// A destination in the start's region goes straight to the local search, lending no resource for a strategic
// one; a far one runs the strategic search first, on a lent resource given back when it ends.
TEST_F(BotPathTest, TheStrategicSearchRunsOnlyBetweenRegions) {
    buildRegions();
    BotMain& bot = soldierAt(Vec3(10, 0, 10));
    ASSERT_TRUE(bot.requestPath(Vec3(40, 0, 50), 1, 1.0f));
    double none = 0.0;
    bool started = true, retry = true;
    ASSERT_TRUE(bot.updatePathfinding(&none, &started, &retry));
    EXPECT_FALSE(started);
    EXPECT_FALSE(retry);
    EXPECT_EQ(bot.getCurrentPath().m_state, Path::LocalSearch);
    EXPECT_EQ(freeResources(), 2u);
    EXPECT_TRUE(bot.getCurrentPath().m_coarsePoints.empty());

    ASSERT_TRUE(bot.requestPath(Vec3(200, 0, 200), 1, 1.0f));
    ASSERT_TRUE(bot.updatePathfinding(&none, &started, &retry));
    EXPECT_TRUE(started) << "a slice of no time leaves the search running";
    EXPECT_EQ(freeResources(), 1u);
    EXPECT_GE(bot.getSearchTask(), 0);
    double budget = 10.0;
    ASSERT_TRUE(bot.updatePathfinding(&budget, &started, &retry));
    EXPECT_FALSE(started);
    EXPECT_EQ(freeResources(), 2u);
    EXPECT_EQ(bot.getCurrentPath().m_state, Path::LocalSearch);
    // Cells (0, 0) to (3, 3), seven region points: the start's own is dropped.
    EXPECT_EQ(bot.getWaypointCount(), 6u);
    EXPECT_EQ(bot.getFirstWaypointIndex(), 0);
    // Every local stretch searched at once, however many points lie ahead.
    service().setSmoothing(0, 100000);
    ASSERT_TRUE(searchToTheEnd(bot));
    EXPECT_EQ(bot.getWaypointCount(), 0u);
    EXPECT_EQ(bot.getFirstWaypointIndex(), -1);
    const MapPos last = bot.getPathPoint(int32_t(bot.getPathPointCount()) - 1);
    EXPECT_TRUE(last.x == 200 && last.z == 200) << last.x << "," << last.z;
    EXPECT_EQ(*bot.getPathEnd(), kesk::orn2::Vec2(200, 200));
}

// A local search starts only while fewer points than the smoothing (5) lie ahead; with none free the step asks
// to be tried again.
TEST_F(BotPathTest, ALocalSearchStartsOnlyWhenTooFewPointsLieAhead) {
    buildRegions();
    for (auto [buffered, searches] : {std::pair{5u, false}, {4u, true}}) {
        BotMain& bot = soldierAt(Vec3(10, 0, 10));
        ASSERT_TRUE(bot.requestPath(Vec3(40, 0, 50), 1, 1.0f));
        double none = 0.0;
        bool started = false, retry = false;
        bot.updatePathfinding(&none, &started, &retry);
        Path& record = bot.getCurrentPath();
        ASSERT_EQ(record.m_state, Path::LocalSearch);
        while (record.m_points.size() < buffered) record.m_points.push_back(MapPos{12, 0, 12});
        ASSERT_TRUE(bot.updatePathfinding(&none, &started, &retry));
        EXPECT_EQ(started, searches) << buffered;
        EXPECT_EQ(freeResources(), searches ? 1u : 2u) << buffered;
        bot.selectPathMode(0);
    }
    uint32_t a = 0, b = 0;
    service().acquireAStarResource(a);
    service().acquireAStarResource(b);
    BotMain& bot = soldierAt(Vec3(10, 0, 10));
    ASSERT_TRUE(bot.requestPath(Vec3(40, 0, 50), 1, 1.0f));
    double none = 0.0;
    bool started = false, retry = false;
    bot.updatePathfinding(&none, &started, &retry);
    ASSERT_TRUE(bot.updatePathfinding(&none, &started, &retry));
    EXPECT_TRUE(retry) << "no resource free";
    EXPECT_FALSE(started);
    service().releaseAStarResource(a);
    service().releaseAStarResource(b);
}

// Changing the mode gives back a resource held for a search, and so does the bot's end; keeping the mode does not.
TEST_F(BotPathTest, AnotherModeWhileSearchingReleasesTheResource) {
    buildRegions();
    BotMain& bot = soldierAt(Vec3(10, 0, 10));
    ASSERT_TRUE(bot.requestPath(Vec3(200, 0, 200), 1, 1.0f));
    double none = 0.0;
    bool started = false, retry = false;
    ASSERT_TRUE(bot.updatePathfinding(&none, &started, &retry));
    ASSERT_TRUE(started);
    bot.selectPathMode(1);
    EXPECT_EQ(freeResources(), 1u);
    bot.selectPathMode(0);
    EXPECT_EQ(freeResources(), 2u);
    EXPECT_EQ(bot.getSearchTask(), -1);

    // A bot that goes while it searches gives its resource back.
    ASSERT_TRUE(bot.requestPath(Vec3(200, 0, 200), 1, 1.0f));
    ASSERT_TRUE(bot.updatePathfinding(&none, &started, &retry));
    ASSERT_EQ(freeResources(), 1u);
    m_bots.clear();
    EXPECT_EQ(freeResources(), 2u);
}

// The point steered to: the farthest of the next five a straight line reaches; the first when the bot stands on
// a cell its vehicle may not use. The body radius is at least 0.5 × 0.99.
TEST_F(BotPathTest, TheBotSteersToTheFarthestPointItCanReach) {
    for (int32_t z = 0; z <= 20; ++z) block(30, z);
    buildRegions();
    struct Case {
        Vec3 at;
        MapPos expected;
        const char* what;
    } const cases[] = {
        {{10, 0, 10}, {24, 0, 10}, "the wall hides the points beyond it"},
        {{30, 0, 10}, {12, 0, 10}, "on the wall: the first point"},
    };
    for (const Case& c : cases) {
        BotMain& bot = soldierAt(c.at);
        bot.selectPathMode(1);
        Path& record = bot.getCurrentPath();
        record.m_state = Path::Following;
        record.m_points = {{12, 0, 10}, {18, 0, 10}, {24, 0, 10}, {36, 0, 10}, {40, 0, 12}, {44, 0, 14}};
        MapPos cell;
        bool arrived = true;
        ASSERT_TRUE(bot.getNextPathPoint(&arrived, &cell)) << c.what;
        EXPECT_EQ(cell, c.expected) << c.what;
        EXPECT_FALSE(arrived);
        EXPECT_EQ(bot.getNextPathIndex(), c.expected == (MapPos{12, 0, 10}) ? 0 : 2) << c.what;
        EXPECT_FLOAT_EQ(bot.getBodyRadius(), 0.495f) << "no geometry: the least radius";
    }
}

// Waiting within the body radius of the goal below a speed of 1.0 counts: stuck after 151 calls, the path failed
// after 401. A signed yaw rate below 0.1 counts as standing too, as the rules have it; moving resets the count.
TEST_F(BotPathTest, ThePathWatchMarksAWaitingBotStuckAndThenFailsItsPath) {
    buildRegions();
    struct Case {
        Vec3 velocity;
        float yawRate;
        bool counts;
        const char* what;
    } const cases[] = {
        {{0.5f, 0, 0}, 0.0f, true, "slow"},
        {{3.0f, 0, 0}, -0.5f, true, "fast but turning the other way"},
        {{3.0f, 0, 0}, 0.2f, false, "fast and turning"},
    };
    for (const Case& c : cases) {
        kesk::orn2::world::IObject* seat = nullptr;
        BotMain& bot = soldierAt(Vec3(50, 0, 50), &seat);
        move(*seat, c.velocity, c.yawRate);
        ASSERT_TRUE(bot.requestPath(Vec3(50, 0, 50), 1, 1.0f));
        Path& record = bot.getCurrentPath();
        record.m_state = Path::Following;
        bool arrived = false;
        MapPos cell;
        for (int call = 1; call <= 150; ++call) ASSERT_TRUE(bot.getNextPathPoint(&arrived, &cell)) << c.what;
        EXPECT_TRUE(arrived) << c.what << ": one point left, not stuck";
        EXPECT_TRUE(bot.hasArrived());
        ASSERT_TRUE(bot.getNextPathPoint(&arrived, &cell));
        EXPECT_EQ((record.m_flags & Path::Stuck) != 0, c.counts) << c.what << ": call 151";
        EXPECT_EQ(arrived, !c.counts) << c.what;
        for (int call = 152; call <= 400; ++call) ASSERT_TRUE(bot.getNextPathPoint(&arrived, &cell)) << c.what;
        EXPECT_EQ(bot.getNextPathPoint(&arrived, &cell), !c.counts) << c.what << ": call 401";
        EXPECT_EQ(record.m_state == Path::Idle, c.counts) << c.what;
        uint32_t watch = 0;
        bot.getPathWatch(&watch);
        EXPECT_EQ(watch, c.counts ? 401u : 0u) << c.what;
    }
}

// Potential obstacles: one record and one row of circles per handle, whatever the number of adds; refused for the
// bot's own vehicle and for what it wants to enter; each add flags the first three records and writes its
// breadcrumbs.
TEST_F(BotPathTest, PotentialObstaclesAreAddedOnceAndNeverTheBotsOwn) {
    buildRegions();
    BotMain& bot = soldierAt(Vec3(50, 0, 50));
    kesk::orn2::world::IObject& crate = addSeat("crate");
    crate.setPosition(Vec3(55, 0, 50));
    m_main->attachAIData(&crate, "carAI");
    const uint32_t handle = aiObjectOf(&crate)->getInformationHandle(int32_t(c_side));
    ASSERT_TRUE(bot.addPotentialObstacle(handle));
    EXPECT_EQ(kesk::vd::ai::planTraceRing.paths[kesk::vd::ai::planTraceRing.index],
              std::string("<-addPotentialObstacle"));
    const size_t circles = bot.getObstacleCircles().size();
    EXPECT_GE(circles, 1u);
    EXPECT_EQ(bot.getObstacleCircles()[0].x, 55.0f);
    EXPECT_TRUE(bot.addPotentialObstacle(handle)) << "already there";
    EXPECT_EQ(bot.getObstacleCircles().size(), circles);
    std::vector<uint32_t> handles;
    bot.getPotentialObstacles(handles);
    EXPECT_EQ(handles, std::vector<uint32_t>{handle});
    EXPECT_TRUE(bot.areObstaclesChanged());
    for (uint32_t record = 0; record < 4; ++record)
        EXPECT_EQ((bot.getPath(record).m_flags & Path::ObstaclesChanged) != 0, record < 3) << record;

    kesk::orn2::world::IObject& car = addSeat("car");
    m_main->attachAIData(&car, "carAI");
    const uint32_t carHandle = aiObjectOf(&car)->getInformationHandle(int32_t(c_side));
    bot.setChangeTarget(carHandle);
    EXPECT_FALSE(bot.addPotentialObstacle(carHandle)) << "the vehicle the bot wants to enter";
    EXPECT_FALSE(bot.addPotentialObstacle(c_noHandle));
    EXPECT_FALSE(bot.addPotentialObstacle(bot.getAIHandle())) << "its own object";
    handles.clear();
    bot.getPotentialObstacles(handles);
    EXPECT_EQ(handles.size(), 1u);
}

// The refresh: faster than 1.2 × the service's obstacle speed (1.0) is dropped; standing still is kept for the
// obstacle age (10 s), then only within the bot's reach (4 × 5 + its radius); dropping the change target flags
// the records again, dropping another does not; an empty set leaves no circles.
TEST_F(BotPathTest, TheRefreshDropsObstaclesThatMoveOffOrGrowOldFarAway) {
    buildRegions();
    kesk::orn2::world::IObject* seat = nullptr;
    BotMain& bot = soldierAt(Vec3(50, 0, 50), &seat);
    move(*seat, Vec3());
    const auto obstacle = [&](const Vec3& at, float speed) {
        kesk::orn2::world::IObject& made = addSeat("crate");
        made.setPosition(at);
        m_main->attachAIData(&made, "carAI");
        move(made, Vec3(speed, 0, 0));
        const uint32_t handle = aiObjectOf(&made)->getInformationHandle(int32_t(c_side));
        EXPECT_TRUE(bot.addPotentialObstacle(handle));
        return handle;
    };
    obstacle(Vec3(55, 0, 50), 1.3f);
    const uint32_t slow = obstacle(Vec3(45, 0, 50), 1.1f);
    const uint32_t near = obstacle(Vec3(50, 0, 60), 0.0f), far = obstacle(Vec3(90, 0, 90), 0.0f);
    // A fresh request clears the records' flags and a local search clears the bot's.
    ASSERT_TRUE(bot.requestPath(Vec3(60, 0, 20), 1, 1.0f));
    service().setSmoothing(0, 100000);
    ASSERT_TRUE(searchToTheEnd(bot));
    const auto kept = [&] {
        std::vector<uint32_t> handles;
        bot.getPotentialObstacles(handles);
        return handles;
    };
    const auto sorted = [](std::vector<uint32_t> handles) {
        std::sort(handles.begin(), handles.end());
        return handles;
    };
    EXPECT_EQ(kept(), sorted({slow, near, far})) << "the fast one dropped at the search's refresh";
    EXPECT_FALSE(bot.areObstaclesChanged());
    EXPECT_EQ(bot.getCurrentPath().m_flags & Path::ObstaclesChanged, 0u);
    m_clock.time = 10.0f;
    bot.updatePotentialObstacles();
    EXPECT_EQ(kept(), sorted({slow, near, far})) << "10 s old";
    m_clock.time = 10.5f;
    bot.updatePotentialObstacles();
    EXPECT_EQ(kept(), sorted({slow, near})) << "older, and beyond 20 of the bot";
    EXPECT_FALSE(bot.areObstaclesChanged()) << "none of them was the change target";
    bot.setChangeTarget(near);
    bot.updatePotentialObstacles();
    EXPECT_EQ(kept(), (std::vector<uint32_t>{slow}));
    EXPECT_TRUE(bot.areObstaclesChanged());
    EXPECT_NE(bot.getCurrentPath().m_flags & Path::ObstaclesChanged, 0u);
    EXPECT_EQ(bot.getObstacleCircles().size(), 1u);
    bot.setChangeTarget(slow);
    bot.updatePotentialObstacles();
    EXPECT_TRUE(kept().empty());
    EXPECT_TRUE(bot.getObstacleCircles().empty());
}

// A circle over the bot's waypoint marks its waypoint list blocked, but never an aircraft's.
TEST_F(BotPathTest, AnObstacleOverTheWaypointBlocksTheListButNotAnAircrafts) {
    buildRegions();
    for (const char* kind : {"soldierAI", "planeAI"}) {
        kesk::orn2::world::IObject* seat = nullptr;
        BotMain& bot = makeBot(seatedBot(kind, Vec3(50, 0, 50), &seat));
        bot.updateVehicle(nullptr);
        move(*seat, Vec3());
        bot.setWaypointList(new WPMoveTo(1.0f, 1, std::list<Vec3>{Vec3(70, 0, 50)}, -1));
        kesk::orn2::world::IObject& crate = addSeat("crate");
        crate.setPosition(Vec3(70, 0, 50));
        // Its one circle (radius 5.66) reaches past the list's arrival distance (at least 5) over the waypoint.
        giveBox(crate, Vec3(4, 1, 4));
        m_main->attachAIData(&crate, "carAI");
        ASSERT_TRUE(bot.addPotentialObstacle(aiObjectOf(&crate)->getInformationHandle(int32_t(c_side)))) << kind;
        bot.updatePotentialObstacles();
        EXPECT_EQ(bot.getWaypointList()->isBlocked(), std::string(kind) == "soldierAI") << kind;
    }
}

}  // namespace
}  // namespace botpathtest
