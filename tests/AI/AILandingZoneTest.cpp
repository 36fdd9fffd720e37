// Landing zones: what lies inside, the squared distance along the ray from the centre, points drawn on an edge
// moved inward, the beach point and the landing points off the opposite edge that path finding must accept, and
// the bots' beach-landing lists on a real zone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <string>

#include "AI/AILandingZone.h"
#include "AI/AILandingZoneManager.h"
#include "AI/PathFinding/IAIPathfinding.h"
#include "AI/WaypointList.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/RestoreGlobal.h"

namespace ailandingzonetest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;

// The global generator at a known seed for the test, put back at its end.
class SeededRandom {
public:
    explicit SeededRandom(uint32_t seed) : m_saved(kesk::orn2::globalRandom) {
        kesk::orn2::globalRandom.setSeed(seed);
    }
    ~SeededRandom() { kesk::orn2::globalRandom = m_saved; }

private:
    kesk::orn2::RandomGenerator m_saved;
};

TEST(AILandingZoneTest, TheConstructorOrdersTheCornersAndTheSettersStoreThemAsGiven) {
    AILandingZone zone("z", 0, Vec2(10, 50), Vec2(0, 20), LZXMin);
    EXPECT_EQ(zone.getMinCorner().x, 0.0f);
    EXPECT_EQ(zone.getMinCorner().y, 20.0f);
    EXPECT_EQ(zone.getMaxCorner().x, 10.0f);
    EXPECT_EQ(zone.getMaxCorner().y, 50.0f);
    zone.setMinCorner(Vec2(30, 0));
    EXPECT_EQ(zone.getMinCorner().x, 30.0f);
    EXPECT_EQ(zone.getMinCorner().y, 0.0f);
}

TEST(AILandingZoneTest, InsideCountsTheBoundaryAndOutsideIsTheSquaredDistanceToWhereTheCentresRayLeaves) {
    // Centre (5, 35).
    const AILandingZone zone("z", 0, Vec2(0, 20), Vec2(10, 50), LZXMin);
    // Out of the corner (10, 50) at 45 degrees the ray from the centre, along (7, 17), leaves through the max x
    // edge below the corner; the nearest point would be the corner.
    const float sideExitZ = 35.0f + 17.0f * 5.0f / 7.0f;
    struct Case {
        const char* what;
        Vec2 point;
        bool inside;
        float distance;
    };
    const Case cases[] = {
        {"the centre", Vec2(5, 35), true, 0.0f},
        {"on the min x edge", Vec2(0, 30), true, 0.0f},
        {"on a corner", Vec2(10, 50), true, 0.0f},
        {"beside the max x edge", Vec2(20, 35), false, 100.0f},
        {"below the min z edge", Vec2(5, 10), false, 100.0f},
        {"out of a corner along the centre's diagonal", Vec2(12, 56), false, 4.0f + 36.0f},
        {"out of a corner at 45 degrees", Vec2(12, 52), false, 4.0f + (52.0f - sideExitZ) * (52.0f - sideExitZ)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zone.contains(c.point), c.inside) << c.what;
        EXPECT_EQ(zone.containsPosition(Vec3(c.point.x, 99.0f, c.point.y)), c.inside) << c.what;
        EXPECT_NEAR(zone.distanceTo(c.point), c.distance, 1e-3f) << c.what;
        EXPECT_EQ(zone.distanceToPosition(Vec3(c.point.x, -5.0f, c.point.y)), zone.distanceTo(c.point)) << c.what;
    }
}

TEST(AILandingZoneTest, EdgePointsLieOnTheEdgeMovedInwardAndEveryCallDrawsTwice) {
    const AILandingZone zone("z", 0, Vec2(0, 20), Vec2(100, 50), LZUndefined);
    struct Case {
        int32_t edge;
        float offset;
        float fixedX, fixedZ;  // NaN where the coordinate ranges
        float lowX, highX, lowZ, highZ;
    };
    const float range = std::nanf("");
    const Case cases[] = {
        {LZXMin, 10, 10, range, 10, 10, 20, 50}, {LZZMin, 10, range, 30, 0, 100, 30, 30},
        {LZXMax, 10, 90, range, 90, 90, 20, 50}, {LZZMax, 10, range, 40, 0, 100, 40, 40},
        // Past half the width the line crosses the opposite edge: nothing clamps it.
        {LZXMin, 60, 60, range, 60, 60, 20, 50}, {LZZMax, 20, range, 30, 0, 100, 30, 30},
    };
    SeededRandom seeded(1234);
    for (const Case& c : cases) {
        kesk::orn2::RandomGenerator expected = kesk::orn2::globalRandom;
        const float u1 = expected.uniform();
        const float u2 = expected.uniform();
        Vec2 out;
        zone.getEdgePoint(c.edge, 0, out, c.offset);
        EXPECT_EQ(kesk::orn2::globalRandom.state(), expected.state()) << "two draws, edge " << c.edge;
        EXPECT_FLOAT_EQ(out.x, c.lowX + u1 * (c.highX - c.lowX)) << c.edge;
        EXPECT_FLOAT_EQ(out.y, c.lowZ + u2 * (c.highZ - c.lowZ)) << c.edge;
        if (!std::isnan(c.fixedX)) {
            EXPECT_FLOAT_EQ(out.x, c.fixedX);
        }
        if (!std::isnan(c.fixedZ)) {
            EXPECT_FLOAT_EQ(out.y, c.fixedZ);
        }
    }
    // Any other edge: no numbers, and the two draws all the same.
    kesk::orn2::RandomGenerator expected = kesk::orn2::globalRandom;
    expected.uniform(), expected.uniform();
    Vec2 out;
    zone.getEdgePoint(LZUndefined, 0, out, 10);
    EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y));
    EXPECT_EQ(kesk::orn2::globalRandom.state(), expected.state());

    // Min past max, as the setters may leave it: drawn between them without a swap.
    AILandingZone flipped("f", 1, Vec2(0, 0), Vec2(10, 10), LZXMin);
    flipped.setMinCorner(Vec2(10, 10));
    flipped.setMaxCorner(Vec2(0, 0));
    kesk::orn2::RandomGenerator next = kesk::orn2::globalRandom;
    next.uniform();
    const float u2 = next.uniform();
    flipped.getEdgePoint(LZXMin, 0, out, 0);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    EXPECT_FLOAT_EQ(out.y, 10.0f + u2 * -10.0f);
}

TEST(AILandingZoneTest, LandingPointsLieOffTheEdgeOppositeTheBeachAndPathFindingMustAcceptThem) {
    SeededRandom seeded(99);
    struct Case {
        LandingZoneDirection beach;
        bool xFixed;
        float fixed;
    };
    // Search type -1: every point is accepted, the first drawn is the answer.
    const Case cases[] = {{LZXMin, true, 90}, {LZXMax, true, 10}, {LZZMin, false, 40}, {LZZMax, false, 30},
                          {LZUndefined, true, 90}};
    for (const Case& c : cases) {
        const AILandingZone zone("z", 0, Vec2(0, 20), Vec2(100, 50), c.beach);
        kesk::orn2::RandomGenerator expected = kesk::orn2::globalRandom;
        expected.uniform(), expected.uniform();
        Vec2 out;
        EXPECT_TRUE(zone.getRandomLandingPoint(-1, out, 10.0f)) << c.beach;
        EXPECT_EQ(kesk::orn2::globalRandom.state(), expected.state()) << "one point drawn";
        EXPECT_FLOAT_EQ(c.xFixed ? out.x : out.y, c.fixed) << c.beach;
        const float free = c.xFixed ? out.y : out.x;
        EXPECT_TRUE(c.xFixed ? free >= 20.0f && free <= 50.0f : free >= 0.0f && free <= 100.0f) << c.beach;
    }

    // A search type the path finding refuses everywhere: 20 refusals, then false with a 21st point left untested.
    vdtest::RestoreGlobal<IAIPathfinding*> noService{aiPathfinding, nullptr};
    const AILandingZone zone("z", 0, Vec2(0, 20), Vec2(100, 50), LZXMin);
    kesk::orn2::RandomGenerator expected = kesk::orn2::globalRandom;
    float lastZ = 0.0f;
    for (int point = 0; point < 21; ++point) expected.uniform(), lastZ = 20.0f + expected.uniform() * 30.0f;
    Vec2 out;
    EXPECT_FALSE(zone.getRandomLandingPoint(0, out, 10.0f));
    EXPECT_EQ(kesk::orn2::globalRandom.state(), expected.state()) << "21 points drawn";
    EXPECT_FLOAT_EQ(out.x, 90.0f);
    EXPECT_FLOAT_EQ(out.y, lastZ);
}

TEST(AILandingZoneTest, TheBeachPointLiesOnTheBeachAndAZoneWithoutOneWritesNothing) {
    SeededRandom seeded(5);
    const AILandingZone beach("z", 0, Vec2(0, 20), Vec2(100, 50), LZZMax);
    Vec2 out;
    ASSERT_TRUE(beach.getBeachPoint(0, out));
    EXPECT_FLOAT_EQ(out.y, 50.0f);
    const AILandingZone none("n", 1, Vec2(0, 20), Vec2(100, 50), LZUndefined);
    out = Vec2(7, 7);
    const uint32_t before = kesk::orn2::globalRandom.state();
    EXPECT_FALSE(none.getBeachPoint(0, out));
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 7.0f);
    EXPECT_EQ(kesk::orn2::globalRandom.state(), before);
}

// The squared distance is what the lists compare: 10.0 is a little over 3 units off the zone.
TEST(AILandingZoneTest, TheBeachLandingListsAskARealZone) {
    SeededRandom seeded(7);
    AILandingZone zone("z", 0, Vec2(0, 0), Vec2(40, 40), LZZMax);
    WPBeachLanding landing(&zone, 3.0f, -1, nullptr);
    landing.getUrgency(Vec3(5, 0, 40), nullptr);
    EXPECT_TRUE(landing.isInZone()) << "on the beach edge, at distance 0";
    Vec3 waypoint;
    ASSERT_TRUE(landing.getCurrentWaypoint(waypoint));
    EXPECT_FLOAT_EQ(waypoint.z, 40.0f) << "the beach";
    landing.getUrgency(Vec3(5, 0, -1), nullptr);
    EXPECT_FALSE(landing.isInZone());
    ASSERT_TRUE(landing.getCurrentWaypoint(waypoint));
    EXPECT_FLOAT_EQ(waypoint.z, 10.0f) << "off the opposite edge, 10 in";

    struct Case {
        float z;
        bool inZone;
    };
    // Straight below the zone's centre the squared distance is the depth below its edge, squared.
    const Case cases[] = {{-3.0f, true}, {-3.1f, true}, {-3.2f, false}, {-5.0f, false}};
    for (const Case& c : cases) {
        WPMoveToBeachLanding move(&zone, 5.0f, -1, 0, {}, nullptr);
        move.getUrgency(Vec3(20, 0, c.z), nullptr);
        EXPECT_EQ(move.isInZone(), c.inZone) << c.z;
    }
}

// A landing craft asks whether it stands in any named zone: a second zone under a taken name is listed but never
// counts, and an emptied manager holds none.
TEST(AILandingZoneTest, APositionIsInALandingZoneOnlyInsideOneTheNamesHold) {
    AILandingZoneManager zones;
    zones.createLandingZone("north", Vec2(0, 0), Vec2(10, 10), LZXMin);
    zones.createLandingZone("north", Vec2(100, 100), Vec2(110, 110), LZXMin);
    zones.createLandingZone("south", Vec2(-20, -20), Vec2(-10, -10), LZUndefined);
    struct Case {
        Vec3 at;
        bool inside;
    };
    const Case cases[] = {{Vec3(5, 300, 5), true},      {Vec3(10, 0, 0), true},       {Vec3(-15, 0, -12), true},
                          {Vec3(105, 0, 105), false},   {Vec3(10.5f, 0, 5), false},   {Vec3(0, 0, -5), false}};
    for (const Case& c : cases)
        EXPECT_EQ(zones.isInLandingZone(c.at), c.inside) << c.at.x << "/" << c.at.z;
    zones.clear();
    EXPECT_FALSE(zones.isInLandingZone(Vec3(5, 0, 5)));
}

}  // namespace
}  // namespace ailandingzonetest
