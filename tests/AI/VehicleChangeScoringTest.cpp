// The score of a place a bot could hold, on a real bot in a fake car of the sample jeep's top speed (20) and a
// battle strength of 10 against infantry, against free fake cars and aircraft around it that the test takes,
// heats, claims and leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/VehicleChangeHelper.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/IPlayerControlObject.h"
#include "AI/VehicleChangeFixture.h"
#include "support/NeutralSimpleObjectGame.h"
#include "support/RestoreGlobal.h"

namespace vehiclechangescoringtest {
namespace {

using namespace kesk::vd::ai;
using vdtest::VehicleChangeFixture;
using ChangeSeat = vdtest::ChangeSeat;
using kesk::orn2::Vec3;
namespace world = kesk::orn2::world;

constexpr float c_whole = VehicleChangeFixture::c_whole;

// A bot in a car, scoring the places around it.
class VehicleChangeScoringTest : public VehicleChangeFixture {
protected:
    void SetUp() override {
        VehicleChangeFixture::SetUp();
        m_bot = &botIn(Vehicle::Car);
    }
};

TEST(VehicleChangeSharesTest, TheSharesFollowTheSmoothedUrges) {
    struct Case {
        float move, fire, combat, travel;
    };
    const Case cases[] = {
        {1.0f, 3.0f, 0.75f, 0.25f}, {2.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 2.0f, 1.0f, 0.0f},
        {0.0f, 0.0f, 0.5f, 0.5f},   {-1.0f, -1.0f, 0.5f, 0.5f}, {2.0f, -1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const ChangeShares shares = VehicleChangeHelper::shares(c.move, c.fire);
        EXPECT_FLOAT_EQ(shares.combat, c.combat) << c.move << " " << c.fire;
        EXPECT_FLOAT_EQ(shares.travel, c.travel) << c.move << " " << c.fire;
    }
}

TEST_F(VehicleChangeScoringTest, OccupancyHeatAndSharesDecideTheScoreOfAVehicle) {
    struct Case {
        const char* what;
        const char* aiTemplate;
        bool occupied;
        int32_t team;
        float heat;  // below 0: no engine
        bool check;
        ChangeShares shares;
        float expected;  // the temperature comes on top of every non-zero score
    };
    const Case cases[] = {
        {"free", "carAI", false, 0, -1.0f, true, {}, c_whole},
        {"taken by a team-mate", "carAI", true, 1, -1.0f, true, {}, 0.0f},
        {"taken by nobody's team", "carAI", true, 0, -1.0f, true, {}, 0.0f},
        {"taken by the other team", "carAI", true, 2, -1.0f, true, {}, c_whole},
        {"taken by a team-mate, occupancy not checked", "carAI", true, 1, -1.0f, false, {}, c_whole},
        {"a cool engine", "carAI", false, 0, 0.5f, true, {}, c_whole},
        {"a ground engine at 0.975 halves the speed", "carAI", false, 0, 0.975f, true, {}, 50.0f * 0.65f + 40.0f * 0.5f},
        {"a ground engine at 1.0 leaves the combat value", "carAI", false, 0, 1.0f, true, {}, 50.0f * 0.65f},
        {"an aircraft at 1.0 is no use", "planeAI", false, 0, 1.0f, true, {}, 0.0f},
        {"an aircraft at 0.975", "planeAI", false, 0, 0.975f, true, {}, 50.0f * 0.65f + 120.0f * 0.5f},
        {"travel only keeps 0.15 of the combat value", "carAI", false, 0, -1.0f, true, {0.0f, 1.0f},
         50.0f * 0.15f + 80.0f},
        {"combat only", "carAI", false, 0, -1.0f, true, {1.0f, 0.0f}, 50.0f * 1.15f},
    };
    float x = 20.0f;
    for (const Case& c : cases) {
        ChangeSeat& option = vehicle(c.aiTemplate, Vec3(x += 5.0f, 0, 10));
        option.occupied = c.occupied;
        option.team = c.team;
        if (c.heat >= 0.0f) heat(option, c.heat);
        Information* information = info(option);
        ASSERT_NE(information, nullptr) << c.what;
        const float temperature = c.expected > 0.0f ? information->getWeight() : 0.0f;
        EXPECT_NEAR(score(information, c.check, c.shares), c.expected + temperature, 1e-3f) << c.what;
    }
}

TEST_F(VehicleChangeScoringTest, KnownEnemyPresenceSetsTheCombatValueAgainstTheEnemyStrength) {
    Information* option = info(vehicle("carAI", Vec3(10, 0, 0)));
    CombatStrengths strengths{};
    CombatStrengths presence{};
    strengths[CSTInfantry] = 30.0f;
    // Presence of a type the car has no strength against: the largest square among present types is 0.
    presence[CSTHeavyArmour] = 1.0f;
    EXPECT_NEAR(score(option, true, {}, strengths, presence), c_whole + option->getWeight(), 1e-3f)
        << "no present type to fight: half the largest square";
    presence[CSTInfantry] = 1.0f;
    EXPECT_NEAR(score(option, true, {}, strengths, presence), (100.0f - 30.0f) * 0.65f + 40.0f + option->getWeight(),
                1e-3f);
}

TEST_F(VehicleChangeScoringTest, AClaimCutsTheClaimedPlaceUntilItIs15SecondsOld) {
    Information* current = own(*m_bot);
    const float whole = c_whole + current->getWeight();
    EXPECT_NEAR(score(current, false), whole, 1e-3f);
    claim(*m_bot);
    ASSERT_EQ(uint32_t(m_bot->getAddressedHandle()), m_bot->getAIHandle());
    m_main->advanceTime(3.0f);
    EXPECT_NEAR(score(current, false), whole * 3.0f * 0.06667f, 1e-3f) << "a fifth, three seconds on";
    Information* other = info(vehicle("carAI", Vec3(10, 0, 0)));
    EXPECT_NEAR(score(other, true), c_whole + other->getWeight(), 1e-3f) << "another place is not claimed";
    m_main->advanceTime(12.0f);
    EXPECT_NEAR(score(current, false), whole, 1e-3f) << "whole at 15 s";
    EXPECT_EQ(m_bot->getAddressedHandle(), -1) << "and the claim is gone";
}

// The game's clock, 500 s into the round.
struct RoundClock final : testsupport::NeutralSimpleObjectGame {
    double getGameTime() override { return 500.0; }
};

TEST_F(VehicleChangeScoringTest, AVehicleOfTheBotsSideJustLeftScoresLessUntil15Seconds) {
    RoundClock clock;
    vdtest::RestoreGlobal<world::ISimpleObjectGame*> keepClock{world::simpleObjectGame, &clock};
    const double gameNow = clock.getGameTime();
    struct Case {
        const char* what;
        int32_t side;
        double leftAgo;  // below 0: never left
        float factor;
    };
    const Case cases[] = {
        {"own side, left 7.5 s ago", 1, 7.5, 7.5f * 0.06667f},
        {"own side, left 3 s ago", 1, 3.0, 3.0f * 0.06667f},
        {"own side, left 15 s ago", 1, 15.0, 1.0f},
        {"own side, never left", 1, -1.0, 1.0f},
        {"enemy, left 7.5 s ago", 2, 7.5, 1.0f},
        {"neutral, left 7.5 s ago", 0, 7.5, 1.0f},
    };
    float x = 20.0f;
    for (const Case& c : cases) {
        ChangeSeat& option = vehicle("carAI", Vec3(x += 5.0f, 0, 0), c.side);
        if (c.leftAgo >= 0.0) option.lastExit = gameNow - c.leftAgo;
        Information* information = info(option);
        EXPECT_NEAR(score(information, true), (c_whole + information->getWeight()) * c.factor, 1e-3f) << c.what;
    }
}

}  // namespace
}  // namespace vehiclechangescoringtest
