// Strategic areas on a real game server's playing round with the AI initialised: an area flagged as a control
// point finds the round's control point inside its rectangle, and the round's restart puts a captured area's
// status back to the one the level gave it.
#include <gtest/gtest.h>

#include "AI/AIPlayingRound.h"
#include "AI/AIStrategicObjectManager.h"
#include "Engine/Core/Vec3.h"

namespace strategicarearoundtest {
namespace {

using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using namespace kesk::vd::ai;

class StrategicAreaRoundTest : public vdtest::AIPlayingRound {
protected:
    AIStrategicObjectManager registry;
};

TEST_F(StrategicAreaRoundTest, AControlPointAreaFindsTheFirstPointInsideItsRectangle) {
    addControlPoint(0, false, 0, 0).setPosition(Vec3(500, 0, 500));
    addControlPoint(1, true, 0, 0).setPosition(Vec3(205, 40, 195));
    addControlPoint(2, true, 0, 0).setPosition(Vec3(210, 0, 210));
    struct Case {
        const char* name;
        Vec2 corner, position;
        int32_t point;
    };
    const Case cases[] = {
        {"around the second and third", {180, 180}, {200, 200}, 1},
        {"its far corner on the third", {190, 196}, {200, 203}, 2},
        {"the third alone", {208, 208}, {210, 210}, 2},
        {"the first on its corner", {500, 500}, {510, 510}, 0},
        {"none", {0, 0}, {50, 50}, -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(registry.createArea(c.name, c.corner, c.position, 1.0f, ""));
        EXPECT_EQ(registry.findArea(c.name)->getControlPoint(), -1) << c.name;
        EXPECT_EQ(registry.addObjectTypeFlag(SOTControlPoint), 1 << SOTControlPoint) << c.name;
        EXPECT_EQ(registry.findArea(c.name)->getControlPoint(), c.point) << c.name;
        // Taking the bit away leaves the point; a mask with the bit looks again.
        registry.removeObjectTypeFlag(SOTControlPoint);
        EXPECT_EQ(registry.findArea(c.name)->getControlPoint(), c.point) << c.name;
        registry.setObjectTypeFlags(0);
        EXPECT_EQ(registry.setObjectTypeFlags(1 << SOTControlPoint), 1 << SOTControlPoint) << c.name;
        EXPECT_EQ(registry.findArea(c.name)->getControlPoint(), c.point) << c.name;
    }
}

TEST_F(StrategicAreaRoundTest, TheRoundsRestartGivesACapturedAreaItsStatusBack) {
    ASSERT_TRUE(registry.createArea("Base1", Vec2(180, 180), Vec2(200, 200), 1.0f, ""));
    AIStrategicArea& base = *registry.findArea("Base1");
    base.setSide(1);
    // Side 2 took it during the round, and each side keeps units there.
    base.setCurrentStatus(1, StatusMap::Hostile);
    base.setCurrentStatus(2, StatusMap::Owned);
    base.addAvailableAttacker(3, 2);
    base.addAvailableDefender(4, 1);
    game->getRoundFlow().restartMap();
    EXPECT_EQ(base.getStatus(1), StatusMap::Owned);
    EXPECT_EQ(base.getStatus(2), StatusMap::Hostile);
    EXPECT_EQ(base.getNumberOfAvailableAttackers(2), 0u);
    EXPECT_EQ(base.getNumberOfAvailableDefenders(1), 0u);
    EXPECT_EQ(registry.findArea("Base1"), &base);
}

}  // namespace
}  // namespace strategicarearoundtest
