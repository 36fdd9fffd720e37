#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <list>

#include "AI/AILandingZone.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/BotFixture.h"
#include "AI/BotMain.h"
#include "AI/WaypointList.h"
#include "Engine/Core/Vec3.h"
#include "support/FakeBot.h"
#include "support/RestoreGlobal.h"

// The waypoint lists as the move behaviour evaluates them: their urgency laws, how they advance, and the changed,
// finished and blocked flags.
namespace waypointlisttest {
namespace {

using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

// The stand-in bot's body radius is -1.0, so a min distance of 5.0 arrives within 4.0.
struct RoundBot {
    testsupport::FakeAIClock clock;
    testsupport::FakeBot bot{clock, 0};
    operator Bot*() { return &bot; }
};

Vec3 waypointOf(WaypointList& list) {
    Vec3 out{-1.0f, -1.0f, -1.0f};
    EXPECT_TRUE(list.getCurrentWaypoint(out));
    return out;
}

bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// One point at the origin: the arrival radius is ceil(5.0) - 1.0, so R2 = 16.
TEST(WaypointListTest, AMoveToFallsOffNearItsLastPoint) {
    RoundBot bot;
    struct Case {
        float x;
        float urgency;
        bool finished;
    };
    const Case cases[] = {
        {16.0f, 1.0f, false},                     // D = 16 R2
        {8.0f, 1.0f, false},                      // D = 4 R2
        {std::sqrt(48.0f), 0.75f, false},         // D = 3 R2
        {std::sqrt(32.0f) + 0.01f, 0.5f, false},  // just beyond 2 R2
        {std::sqrt(32.0f) - 0.01f, 0.5f, true},   // just inside 2 R2
        {4.0f, 0.25f, true},                      // D = R2
        {3.9f, 0.0f, true},                       // inside the arrival radius
    };
    for (const Case& c : cases) {
        WPMoveTo list(2.0f, 0, {Vec3{0.0f, 0.0f, 0.0f}}, -1);
        EXPECT_EQ(list.getMinDist(), 5.0f) << "raised to 5.0";
        // Height does not count: the distance is on the ground.
        EXPECT_NEAR(list.getUrgency(Vec3{c.x, 80.0f, 0.0f}, bot), c.urgency, 5e-3f) << c.x;
        EXPECT_EQ(list.m_finished, c.finished) << c.x;
        EXPECT_TRUE(same(waypointOf(list), Vec3{0.0f, 0.0f, 0.0f})) << "the last point stays";
    }
    EXPECT_EQ(WPMoveTo(std::numeric_limits<float>::quiet_NaN(), 0, std::list<Vec3>{}, -1).getMinDist(), 5.0f);
    EXPECT_EQ(WPMoveTo(8.0f, 0, std::list<Vec3>{}, -1).getMinDist(), 8.0f);
}

TEST(WaypointListTest, AMoveToPassesItsPointsAndSkipsABlockedOne) {
    RoundBot bot;
    WPMoveTo list(5.0f, 3, {Vec3{0, 0, 0}, Vec3{100, 0, 0}, Vec3{200, 0, 0}}, 7);
    EXPECT_EQ(list.getPoints().front().area, -1);
    EXPECT_EQ(list.getPoints().back().area, 7) << "the area id goes to the last point";
    EXPECT_TRUE(list.m_changed);
    list.m_changed = false;

    EXPECT_EQ(list.getUrgency(Vec3{50, 0, 0}, bot), 1.0f);
    EXPECT_FALSE(list.m_changed);
    EXPECT_EQ(list.getUrgency(Vec3{2, 0, 2}, bot), 1.0f);
    EXPECT_TRUE(list.m_changed);
    EXPECT_TRUE(same(waypointOf(list), Vec3{100, 0, 0}));

    // Blocked with a point after it: the point is given up and the block cleared.
    list.setBlocked(true);
    EXPECT_EQ(list.getUrgency(Vec3{50, 0, 0}, bot), 1.0f);
    EXPECT_FALSE(list.isBlocked());
    EXPECT_TRUE(same(waypointOf(list), Vec3{200, 0, 0}));

    // Blocked at the last point, which has no area to move within: no urgency, and it stays blocked.
    list.setBlocked(true);
    EXPECT_EQ(list.getUrgency(Vec3{100, 0, 0}, bot), 0.0f);
    EXPECT_TRUE(list.isBlocked());
    EXPECT_FALSE(list.m_finished);
    // Arriving clears it.
    EXPECT_EQ(list.getUrgency(Vec3{200, 0, 1}, bot), 0.0f);
    EXPECT_FALSE(list.isBlocked());
    EXPECT_TRUE(list.m_finished);

    WPMoveTo empty(5.0f, 0, std::list<Vec3>{}, 7);
    EXPECT_EQ(empty.getUrgency(Vec3{}, bot), 0.0f);
    EXPECT_TRUE(empty.m_finished);
    Vec3 none;
    EXPECT_FALSE(empty.getCurrentWaypoint(none));
}

// Points that name strategic areas: a point is passed once the bot stands in its area, a blocked one is drawn
// again inside it, and the last pulls twice as hard while the bot's side does not hold its area, and inside a held
// one counts as reached (from its edge outside it).
TEST(WaypointListTest, AMoveToThroughStrategicAreasFollowsTheirRules) {
    RoundBot bot;
    bot.bot.side = 1;
    vdtest::RestoreGlobal<AIStrategicObjectManager*> keep{aiStrategicObjectManager};
    AIStrategicObjectManager areas;
    ASSERT_TRUE(areas.createArea("Hill", kesk::orn2::Vec2(0, 0), kesk::orn2::Vec2(10, 10), 1.0f, ""));
    ASSERT_TRUE(areas.createArea("Ford", kesk::orn2::Vec2(100, 0), kesk::orn2::Vec2(110, 10), 1.0f, ""));
    AIStrategicArea* ford = areas.findArea("Ford");

    WPMoveTo list(5.0f, 2, std::list<AreaPoint>{{Vec3{10, 0, 10}, 0}, {Vec3{40, 0, 10}, 0}, {Vec3{110, 0, 10}, 1}});
    list.m_changed = false;
    EXPECT_EQ(list.getUrgency(Vec3{18, 0, 18}, bot), 1.0f) << "inside Hill, far from the point";
    EXPECT_TRUE(list.m_changed);
    EXPECT_TRUE(same(waypointOf(list), Vec3{40, 0, 10}));
    // Blocked in an area: the point is drawn again within 90 % of Hill from its corner, and kept.
    list.setBlocked(true);
    EXPECT_EQ(list.getUrgency(Vec3{50, 0, 50}, bot), 1.0f);
    EXPECT_FALSE(list.isBlocked());
    const Vec3 drawn = waypointOf(list);
    EXPECT_EQ(list.getPoints().size(), 2u);
    EXPECT_GE(drawn.x, 0.0f);
    EXPECT_LE(drawn.x, 18.0f);
    EXPECT_GE(drawn.z, 0.0f);
    EXPECT_LE(drawn.z, 18.0f);
    EXPECT_EQ(drawn.y, 0.0f) << "the height stays";
    EXPECT_EQ(list.getUrgency(Vec3{5, 0, 5}, bot), 1.0f);
    ASSERT_EQ(list.getPoints().size(), 1u);

    // The last point, Ford's (radius 200 squared; R2 16).
    struct Case {
        StatusMap::Status status;
        float x;
        float urgency;
        bool finished;
    };
    const Case cases[] = {
        {StatusMap::Neutral, 150.0f, 2.0f, false},  // not held: twice
        {StatusMap::Hostile, 150.0f, 2.0f, false},
        {StatusMap::Owned, 105.0f, 0.0f, true},     // held and inside
        {StatusMap::Owned, 125.0f, 25.0f / 64.0f, true},  // held, 225 - 200 beyond its edge
        {StatusMap::Owned, 150.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        ford->setCurrentStatus(1, c.status);
        EXPECT_NEAR(list.getUrgency(Vec3{c.x, 0, 10}, bot), c.urgency, 1e-5f) << c.x << " " << c.status;
        EXPECT_EQ(list.m_finished, c.finished) << c.x << " " << c.status;
    }
    // Blocked at the last point of an area: drawn again there, with the urgency of the area's rule.
    ford->setCurrentStatus(1, StatusMap::Neutral);
    list.setBlocked(true);
    EXPECT_EQ(list.getUrgency(Vec3{150, 0, 5}, bot), 2.0f);
    EXPECT_FALSE(list.isBlocked());
    EXPECT_GE(waypointOf(list).x, 100.0f);
    EXPECT_LE(waypointOf(list).x, 118.0f);
}

TEST(WaypointListTest, PatrolsVisitTheirPointsInOrderAndStartAgain) {
    RoundBot bot;
    const Vec3 a{0, 0, 0}, b{100, 0, 0}, c{100, 0, 100};
    WPPatrol patrol(10.0f, 0, {a, b, c});
    WPAltitudePatrol flight(10.0f, 5.0f, 0.0f, 0, {a, b, c});
    for (WaypointList* list : {static_cast<WaypointList*>(&patrol), static_cast<WaypointList*>(&flight)}) {
        SCOPED_TRACE(list->getType());
        EXPECT_EQ(list->getMinDist(), 10.0f);
        for (const Vec3& next : {b, c, a, b}) {
            const Vec3 at = waypointOf(*list);
            list->m_changed = false;
            EXPECT_EQ(list->getUrgency(Vec3{at.x + 2.0f, at.y + 3.0f, at.z}, bot), 1.0f);
            EXPECT_TRUE(list->m_changed);
            EXPECT_TRUE(same(waypointOf(*list), next));
        }
        EXPECT_EQ(list->getUrgency(Vec3{50, 0, 50}, bot), 1.0f);
        EXPECT_TRUE(same(waypointOf(*list), b)) << "far from it, the point stays";
        list->setBlocked(true);
        EXPECT_EQ(list->getUrgency(b, bot), 0.0f);
        EXPECT_TRUE(same(waypointOf(*list), b));
        list->setBlocked(false);
        EXPECT_FALSE(list->m_finished) << "a patrol never finishes";
    }
    // Height counts for both: in three dimensions on the ground, against the tolerance in the air.
    WPPatrol high(10.0f, 0, {a, b});
    high.getUrgency(Vec3{0, 9.0f, 6.0f}, bot);
    EXPECT_TRUE(same(waypointOf(high), a));
    WPAltitudePatrol above(10.0f, 5.0f, 0.0f, 0, {a, b});
    above.getUrgency(Vec3{0, 5.0f, 0}, bot);
    EXPECT_TRUE(same(waypointOf(above), a));

    // With no points there is nothing to patrol.
    WPPatrol empty(10.0f, 0, {});
    EXPECT_EQ(empty.getUrgency(a, bot), 0.0f);
    EXPECT_TRUE(empty.m_finished);
    Vec3 none;
    EXPECT_FALSE(empty.getCurrentWaypoint(none));
    WPAltitudePatrol emptyFlight(10.0f, 5.0f, 0.0f, 0, {});
    EXPECT_EQ(emptyFlight.getUrgency(a, bot), 0.0f);
    EXPECT_FALSE(emptyFlight.getCurrentWaypoint(none));
}

TEST(WaypointListTest, AnAltitudeMoveDropsAPointItMovesAwayFrom) {
    RoundBot bot;
    const Vec3 first{0, 50, 0}, second{100, 50, 0}, last{200, 50, 0};
    WPAltitudeMoveTo list(10.0f, 5.0f, 0.0f, 0, {first, second, last});
    EXPECT_EQ(list.getMinDist(), 10.0f);
    EXPECT_EQ(list.getUrgency(Vec3{150, 50, 0}, bot), 1.0f);
    EXPECT_TRUE(same(waypointOf(list), first)) << "farther than ever before: not passed";
    EXPECT_EQ(list.getUrgency(Vec3{3, 50, 0}, bot), 1.0f);
    EXPECT_TRUE(same(waypointOf(list), second)) << "arrived at the first";
    // The second point lies farther than the first did at arrival: it counts as passed.
    list.getUrgency(Vec3{3, 50, 0}, bot);
    EXPECT_TRUE(same(waypointOf(list), last));
    // The last point stays; near it the urgency is the share of the arrival box.
    EXPECT_EQ(list.getUrgency(Vec3{500, 50, 0}, bot), 1.0f);
    EXPECT_NEAR(list.getUrgency(Vec3{200, 52, 0}, bot), 4.0f / 125.0f, 1e-6f);
    EXPECT_EQ(list.getUrgency(Vec3{200, 60, 0}, bot), 1.0f) << "out of the vertical tolerance";
    EXPECT_TRUE(same(waypointOf(list), last));
    list.setBlocked(true);
    EXPECT_EQ(list.getUrgency(Vec3{500, 50, 0}, bot), 0.0f);

    WPAltitudeMoveTo empty(10.0f, 5.0f, 0.0f, 0, {});
    EXPECT_EQ(empty.getUrgency(first, bot), 0.0f);
    EXPECT_TRUE(empty.m_finished);
}

TEST(WaypointListTest, TheEmptyListFollowsTheBotWithNoUrgency) {
    RoundBot bot;
    WPEmpty list(Vec3{1, 2, 3});
    EXPECT_EQ(list.getType(), 8);
    EXPECT_TRUE(same(waypointOf(list), Vec3{1, 2, 3}));
    list.m_changed = false;
    EXPECT_EQ(list.getUrgency(Vec3{4, 5, 6}, bot), 0.0f);
    EXPECT_TRUE(list.m_changed);
    EXPECT_TRUE(same(waypointOf(list), Vec3{4, 5, 6}));
    EXPECT_EQ(list.getMinDist(), 0.0f);
}

// A list that says when it is deleted.
class CountedList final : public WaypointList {
public:
    explicit CountedList(int* deletions) : m_deletions(deletions) {}
    ~CountedList() override { ++*m_deletions; }
    float getUrgency(const Vec3&, Bot*) override { return 0.0f; }
    bool getCurrentWaypoint(Vec3&) override { return false; }
    int32_t getType() override { return 0; }

private:
    int* m_deletions;
};

class BotWaypointListTest : public vdtest::BotFixture {};

TEST_F(BotWaypointListTest, TheBotDeletesTheListItReplaces) {
    int deletions = 0;
    BotMain& bot = makeBot(newPlayer());
    auto* first = new CountedList(&deletions);
    bot.setWaypointList(first);
    EXPECT_EQ(bot.getWaypointList(), first);
    bot.setWaypointList(new CountedList(&deletions));
    EXPECT_EQ(deletions, 1);
    bot.setWaypointList(nullptr);
    EXPECT_EQ(deletions, 2);
}

// A zone of the ground square 0..10 on both axes whose beach is its far edge in z: the beach point is (5, 10), a
// landing point lies `spread` off the near edge.
class SquareZone final : public AILandingZone {
public:
    float distanceToPosition(const Vec3& p) const override {
        const float dx = std::max({0.0f, -p.x, p.x - 10.0f});
        const float dz = std::max({0.0f, -p.z, p.z - 10.0f});
        return std::sqrt(dx * dx + dz * dz);
    }
    bool getBeachPoint(int32_t vehicle, kesk::orn2::Vec2& out) const override {
        askedVehicle = vehicle;
        out = {5.0f, 10.0f};
        return true;
    }
    bool getRandomLandingPoint(int32_t vehicle, kesk::orn2::Vec2& out, float spread) const override {
        askedVehicle = vehicle;
        out = {5.0f, -spread};
        return landingFound;
    }
    bool landingFound = true;
    mutable int32_t askedVehicle = -1;
};

// A beach landing heads off the beach until the craft is in its zone, then for the beach; it names the zone to the
// bot; without a zone it has nothing to do and no waypoint.
TEST(WaypointListTest, ABeachLandingGoesForTheBeachOnceInItsZone) {
    RoundBot bot;
    SquareZone zone;
    WPBeachLanding landing(&zone, 3.0f, 2, bot);
    EXPECT_EQ(bot.bot.getLandingZone(), &zone);
    EXPECT_EQ(landing.getType(), 3);
    EXPECT_EQ(landing.getMinDist(), 10.0f);

    EXPECT_EQ(landing.getUrgency(Vec3{5.0f, 0.0f, -30.0f}, bot), 1.0f);
    EXPECT_FALSE(landing.isInZone());
    EXPECT_FALSE(landing.m_changed) << "still outside";
    EXPECT_TRUE(same(waypointOf(landing), Vec3{5.0f, 0.0f, -10.0f})) << "a landing point 10.0 off the near edge";
    EXPECT_EQ(zone.askedVehicle, 2);

    EXPECT_EQ(landing.getUrgency(Vec3{5.0f, 7.0f, 0.0f}, bot), 1.0f) << "on the edge is inside";
    EXPECT_TRUE(landing.isInZone());
    EXPECT_TRUE(landing.m_changed);
    EXPECT_TRUE(same(waypointOf(landing), Vec3{5.0f, 0.0f, 10.0f})) << "the beach";
    landing.getUrgency(Vec3{5.0f, 0.0f, 5.0f}, bot);
    EXPECT_FALSE(landing.m_changed);

    landing.setBlocked(true);
    EXPECT_EQ(landing.getUrgency(Vec3{5.0f, 0.0f, 5.0f}, bot), 0.0f);
    landing.setBlocked(false);
    landing.getUrgency(Vec3{5.0f, 0.0f, -1.0f}, bot);
    zone.landingFound = false;
    Vec3 out;
    EXPECT_FALSE(landing.getCurrentWaypoint(out)) << "no usable landing point";

    RoundBot other;
    WPBeachLanding nowhere(nullptr, 0.0f, 0, other);
    EXPECT_EQ(nowhere.getUrgency(Vec3{}, other), 0.0f);
    EXPECT_FALSE(nowhere.getCurrentWaypoint(out));
    EXPECT_EQ(other.bot.getLandingZone(), nullptr);
}

// The move before the landing takes its points as a move does (one a call, a blocked one given up, also the last),
// then lands counting 10.0 from the zone as in it.
TEST(WaypointListTest, AMoveToABeachLandingUsesUpItsPointsThenLands) {
    RoundBot bot;
    SquareZone zone;
    WPMoveToBeachLanding landing(&zone, 2.0f, 1, 0,
                                 {{Vec3{0.0f, 0.0f, -100.0f}, -1}, {Vec3{0.0f, 0.0f, -50.0f}, 7}}, bot);
    EXPECT_EQ(bot.bot.getLandingZone(), &zone);
    EXPECT_EQ(landing.getMinDist(), 5.0f);
    EXPECT_EQ(landing.getUrgency(Vec3{0.0f, 0.0f, -90.0f}, bot), 1.0f);
    EXPECT_TRUE(same(waypointOf(landing), Vec3{0.0f, 0.0f, -100.0f}));
    // Arrival within ceil(5.0) - 1.0: the first point goes, and only one a call.
    EXPECT_EQ(landing.getUrgency(Vec3{0.0f, 0.0f, -97.0f}, bot), 1.0f);
    EXPECT_EQ(landing.getPoints().size(), 1u);
    EXPECT_EQ(landing.getPoints().front().area, 7) << "points keep their areas";
    EXPECT_TRUE(same(waypointOf(landing), Vec3{0.0f, 0.0f, -50.0f}));
    // Blocked at the last point, with no area to look in, it is given up and the landing begins at once.
    landing.setBlocked(true);
    EXPECT_EQ(landing.getUrgency(Vec3{0.0f, 0.0f, -90.0f}, bot), 1.0f) << "blocked still moves on";
    EXPECT_TRUE(landing.getPoints().empty());
    EXPECT_FALSE(landing.isBlocked());
    EXPECT_FALSE(landing.isInZone()) << "90 from the zone";
    EXPECT_TRUE(same(waypointOf(landing), Vec3{5.0f, 0.0f, -10.0f}));
    EXPECT_EQ(landing.getUrgency(Vec3{5.0f, 0.0f, -9.9f}, bot), 1.0f);
    EXPECT_TRUE(landing.isInZone()) << "within 10.0 counts as in the zone";
    EXPECT_TRUE(landing.m_changed);
    EXPECT_TRUE(same(waypointOf(landing), Vec3{5.0f, 0.0f, 10.0f}));

    RoundBot other;
    WPMoveToBeachLanding nowhere(nullptr, 5.0f, 0, 0, {{Vec3{0.0f, 0.0f, 20.0f}, -1}}, other);
    EXPECT_EQ(nowhere.getUrgency(Vec3{}, other), 1.0f) << "its points still lead somewhere";
    EXPECT_TRUE(same(waypointOf(nowhere), Vec3{0.0f, 0.0f, 20.0f}));
    EXPECT_EQ(nowhere.getUrgency(Vec3{0.0f, 0.0f, 19.0f}, other), 0.0f) << "no zone to land in";
    Vec3 out;
    EXPECT_FALSE(nowhere.getCurrentWaypoint(out));
}

}  // namespace
}  // namespace waypointlisttest
