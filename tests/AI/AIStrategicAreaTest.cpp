// A strategic area alone: what a new one holds, its rectangle, the sides' statuses, the assignment ratio, random
// points, vehicle restrictions, influence and the strategy's scaling of its temperature.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "AI/AISettings.h"
#include "AI/AIStrategicArea.h"
#include "AI/Strategy.h"
#include "Engine/Core/RandomGenerator.h"
#include "support/RestoreGlobal.h"

namespace aistrategicareatest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

TEST(AIStrategicAreaTest, ANewAreaIsNeutralUnflaggedAndAsWideAsItsHalfDiagonal) {
    AIStrategicArea area("Hill", Vec2(0, 0), Vec2(30, 40), 7.0f);
    EXPECT_EQ(area.getStrategicObjectKind(), 0);
    EXPECT_EQ(area.getObjectTypeFlags(), 0u);
    EXPECT_EQ(area.getControlPoint(), -1);
    EXPECT_EQ(area.getSide(), 0);
    EXPECT_EQ(area.getCategory(), -1);
    EXPECT_EQ(area.getAllowedVehicleGroups(), ~0u);
    for (int32_t side : {1, 2}) {
        EXPECT_EQ(area.getStatus(side), StatusMap::Neutral) << side;
        EXPECT_EQ(area.getInitialStatus(side), StatusMap::Neutral) << side;
        EXPECT_EQ(area.getTemperature(side), 7.0f) << side;
        EXPECT_EQ(area.getRadius(side), 50.0f) << side;
        EXPECT_EQ(area.getPosition(side), Vec2(30, 40)) << side;
        EXPECT_TRUE(area.isTakeable(side)) << side;
        EXPECT_TRUE(area.getAttackMode(side)) << side;
        EXPECT_EQ(area.getSideLimit(side), 25) << side;
    }
    EXPECT_EQ(area.getVehicleSearchRadius(), 50.0f);
    EXPECT_EQ(area.getWidth(1), 60.0f);
    EXPECT_EQ(area.getDepth(1), 80.0f);
    // Measured once: moving the corner leaves the radii, and the width follows the corner.
    area.setTopLeftCorner(Vec2(10, 10));
    EXPECT_EQ(area.getVehicleSearchRadius(), 50.0f);
    EXPECT_EQ(area.getRadius(1), 50.0f);
    EXPECT_EQ(area.getWidth(1), 40.0f);
    // Without path finding there are no search maps: any index answers the side's position, and none is set.
    EXPECT_EQ(area.getOrderPositionCount(), 0);
    EXPECT_EQ(area.getOrderPosition(0, 2), Vec2(30, 40));
    EXPECT_FALSE(area.setOrderPosition(0, Vec2(1, 1)));
}

TEST(AIStrategicAreaTest, TheRectangleHoldsItsEdgesAndNothingBeyondThem) {
    // Corner 10/20, centre 30/50: the far corner is 50/80.
    const AIStrategicArea area("Field", Vec2(10, 20), Vec2(30, 50), 1.0f);
    struct Case {
        Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {{30, 50}, true},        {{10, 20}, true},       {{50, 80}, true},          {{50, 20}, true},
        {{10, 80}, true},        {{9.99f, 50}, false},   {{30, 19.99f}, false},     {{50.01f, 50}, false},
        {{30, 80.01f}, false},   {{-30, -50}, false},    {{70, 110}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area.containsPoint(c.point), c.inside) << c.point;
        // A world position is taken on the ground: its height does not count.
        EXPECT_EQ(area.containsPosition(Vec3(c.point.x, 500.0f, c.point.y)), c.inside) << c.point;
    }
}

TEST(AIStrategicAreaTest, ASideOwnsAnAreaFromTheStartUntilTheStartIsMadeNeutral) {
    AIStrategicArea area("Base", Vec2(0, 0), Vec2(10, 10), 1.0f);
    area.setSide(2);
    EXPECT_EQ(area.getStatus(1), StatusMap::Hostile);
    EXPECT_EQ(area.getStatus(2), StatusMap::Owned);
    EXPECT_EQ(area.getSide(), 2);
    area.setSide(1);
    EXPECT_EQ(area.getStatus(1), StatusMap::Owned);
    EXPECT_EQ(area.getStatus(2), StatusMap::Hostile);
    EXPECT_EQ(area.getSide(), 1);
    // Neutral from the start, but still held as it is until the statuses are reset.
    area.setSide(0);
    EXPECT_EQ(area.getSide(), 0);
    EXPECT_EQ(area.getStatus(1), StatusMap::Owned);
    EXPECT_EQ(area.getStatus(2), StatusMap::Hostile);
    area.resetStatus();
    EXPECT_EQ(area.getStatus(1), StatusMap::Neutral);
    EXPECT_EQ(area.getStatus(2), StatusMap::Neutral);

    // A status set for a side is also where it starts again; a side outside 1..2 changes nothing.
    area.setStatus(2, StatusMap::Hostile);
    area.setStatus(3, StatusMap::Owned);
    area.setStatus(0, StatusMap::Owned);
    area.setTakeable(3, false);
    EXPECT_EQ(area.getStatus(1), StatusMap::Neutral);
    EXPECT_EQ(area.getInitialStatus(2), StatusMap::Hostile);
    EXPECT_EQ(area.getStatus(3), StatusMap::Unknown);
    EXPECT_FALSE(area.isTakeable(3));
    EXPECT_TRUE(area.isTakeable(1) && area.isTakeable(2));
}

TEST(AIStrategicAreaTest, TheAssignmentRatioIsTheWholeQuotient) {
    struct Case {
        int32_t required, assigned;
        float ratio;
    };
    const Case cases[] = {{3, 5, 1.0f}, {0, 0, 1.0f}, {0, 4, 1.0f}, {4, 3, 0.0f}, {2, 5, 2.0f}, {4, 8, 2.0f}};
    for (const Case& c : cases) {
        AIStrategicArea area("A", Vec2(0, 0), Vec2(1, 1), 1.0f);
        area.setRequiredStrength(2, c.required);
        area.setAssignedStrength(2, c.assigned);
        EXPECT_EQ(area.getAssignmentRatio(2), c.ratio) << c.required << " " << c.assigned;
        // The other side's own values stand apart.
        EXPECT_EQ(area.getAssignmentRatio(1), 1.0f);
    }
}

TEST(AIStrategicAreaTest, ARandomPositionTakesTwoDrawsAcrossThenAlongThePart) {
    vdtest::RestoreGlobal<kesk::orn2::RandomGenerator> keep(kesk::orn2::globalRandom);
    const AIStrategicArea area("A", Vec2(10, 20), Vec2(30, 50), 1.0f);  // 40 wide, 60 deep
    for (float scale : {1.0f, 0.8f}) {
        kesk::orn2::globalRandom.setSeed(1234);
        kesk::orn2::RandomGenerator copy(kesk::orn2::globalRandom);
        const float u1 = copy.uniform();
        const float u2 = copy.uniform();
        Vec2 out;
        area.getRandomPosition(1, scale, out);
        EXPECT_FLOAT_EQ(out.x, 30.0f + 40.0f * u1 * scale - 20.0f) << scale;
        EXPECT_FLOAT_EQ(out.y, 50.0f + 60.0f * u2 * scale - 30.0f) << scale;
        // Exactly two draws.
        EXPECT_EQ(kesk::orn2::globalRandom.next(), copy.next()) << scale;
    }
    // Many points at the scale the unit orders use stay in the part of the rectangle from the corner.
    for (int i = 0; i < 200; ++i) {
        Vec2 out;
        area.getRandomPosition(2, 0.8f, out);
        EXPECT_TRUE(out.x > 10.0f && out.x <= 42.0f && out.y > 20.0f && out.y <= 68.0f) << out;
    }
}

TEST(AIStrategicAreaTest, TheFirstAllowedGroupRestrictsTheAreaToIt) {
    AISettings settings;
    settings.createVehicleGroup("Land");
    settings.createVehicleGroup("Air");
    const int32_t land = settings.getVehicleGroupId("Land");
    const int32_t air = settings.getVehicleGroupId("Air");
    ASSERT_TRUE(land >= 0 && air >= 0 && land != air);

    AIStrategicArea area("A", Vec2(0, 0), Vec2(1, 1), 1.0f);
    EXPECT_TRUE(area.isVehicleGroupAllowed(land) && area.isVehicleGroupAllowed(air));
    area.addAllowedVehicleGroup("Nope");  // no such group: still everything
    EXPECT_EQ(area.getAllowedVehicleGroups(), ~0u);
    area.addAllowedVehicleGroup("Air");
    EXPECT_EQ(area.getAllowedVehicleGroups(), 1u << air);
    EXPECT_FALSE(area.isVehicleGroupAllowed(land));
    area.addAllowedVehicleGroup("Land");
    EXPECT_EQ(area.getAllowedVehicleGroups(), (1u << air) | (1u << land));
    EXPECT_FALSE(area.isVehicleGroupAllowed(-1));
    EXPECT_FALSE(area.isVehicleGroupAllowed(32));

    // Expelled and landing types are bits of their own; types outside 0..31 set none and test false.
    for (int32_t type : {-1, 32, 40}) {
        area.addExpelledUnit(type);
        area.addLandingZoneUnit(type);
        EXPECT_FALSE(area.isUnitExpelled(type)) << type;
        EXPECT_FALSE(area.isLandingZoneUnit(type)) << type;
    }
    EXPECT_EQ(area.getExpelledVehicleTypes(), 0u);
    area.addExpelledUnit(3);
    area.addLandingZoneUnit(31);
    EXPECT_EQ(area.getExpelledVehicleTypes(), 1u << 3);
    EXPECT_TRUE(area.isLandingZoneUnit(31));
    EXPECT_FALSE(area.isLandingZoneUnit(3));
}

TEST(AIStrategicAreaTest, InfluenceIsTheRadiusNearTheCentreAndFallsWithTheSquareBeyond) {
    const AIStrategicArea area("A", Vec2(0, 0), Vec2(30, 40), 1.0f);  // radius 50
    EXPECT_EQ(area.getInfluenceAtPoint(Vec2(30, 40), 1), 50.0f);
    EXPECT_EQ(area.getInfluenceAtPoint(Vec2(31, 40), 1), 50.0f);
    EXPECT_FLOAT_EQ(area.getInfluenceAtPoint(Vec2(32, 40), 1), 12.5f);
    EXPECT_FLOAT_EQ(area.getInfluenceAt(Vec3(30, 99, 50), 2), 0.5f);
}

TEST(AIStrategicAreaTest, AStrategyScalesTheTemperatureByTypeStatusAndObjectThenObjectivesAdd) {
    Strategy strategy("S");
    for (StatusMap::Status status : {StatusMap::Owned, StatusMap::Hostile, StatusMap::Neutral}) {
        strategy.setStrategicObjectsModifier(SOTBase, 2.0f, status);
        strategy.setStrategicObjectsModifier(SOTFront, 3.0f, status);
        strategy.setStrategicObjectsModifier(SOTSafe, 5.0f, status);
        strategy.setStrategicObjectsModifier(SOTEnemy, 7.0f, status);
        strategy.setStrategicObjectsModifier(SOTNeutral, 11.0f, status);
        // Not an area bit: never applied.
        strategy.setStrategicObjectsModifier(SOTUnknown, 13.0f, status);
    }
    struct Case {
        StatusMap::Status status;
        bool hostileNeighbour;
        float temperature;
    };
    const Case cases[] = {
        {StatusMap::Owned, true, 1.0f * 2 * 3},  {StatusMap::Owned, false, 1.0f * 2 * 5},
        {StatusMap::Hostile, false, 1.0f * 2 * 7}, {StatusMap::Neutral, false, 1.0f * 2 * 11},
        {StatusMap::Unknown, false, 1.0f},
    };
    for (const Case& c : cases) {
        AIStrategicArea area("A", Vec2(0, 0), Vec2(1, 1), 1.0f);
        AIStrategicArea neighbour("N", Vec2(0, 0), Vec2(1, 1), 1.0f);
        area.addNeighbour(&neighbour);
        neighbour.setStatus(1, c.hostileNeighbour ? StatusMap::Hostile : StatusMap::Owned);
        area.addObjectTypeFlag(SOTBase);
        area.setStatus(1, c.status);
        EXPECT_FLOAT_EQ(area.modifyTemperature(strategy, 1), c.temperature) << c.status;
        EXPECT_FLOAT_EQ(area.getTemperature(1), c.temperature) << c.status;
        // The other side's temperature is its own.
        EXPECT_EQ(area.getTemperature(2), 1.0f);
    }

    // The strategy's modifier for the area's id, then the objectives' weight.
    AIStrategicArea area("A", Vec2(0, 0), Vec2(1, 1), 4.0f);
    area.setId(3);
    strategy.setObjectModifier(3, 2.0f);
    area.addObjectiveWeight(2.5f);
    EXPECT_FLOAT_EQ(area.modifyTemperature(strategy, 2), 4.0f * 11 * 2 + 2.5f);
}

}  // namespace
}  // namespace aistrategicareatest
