// The score of a place a bot could hold, on a real bot in a fake car of the sample jeep's top speed (20) and a
// battle strength of 10 against infantry, against free fake cars and aircraft around it that the test takes,
// heats, claims and leaves.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AIStrategicArea.h"
#include "AI/AIStrategicObjectManager.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/BehaviourRecord.h"
#include "AI/BotManager.h"
#include "AI/Information.h"
#include "AI/SAI.h"
#include "AI/SAIUnit.h"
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
using kesk::orn2::Vec2;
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

// What the side's strategic AI gave each bot changes two scores: a gunner seat under a driver sent elsewhere
// travels at 2.5 rather than 4 times the vehicle's top speed, and a gun without a car, with no enemy about, that
// can point its barrel down a link out of the bot's assigned area is worth exactly 5.
class AssignedScoringTest : public VehicleChangeScoringTest {
protected:
    void SetUp() override {
        VehicleChangeScoringTest::SetUp();
        m_main->createSAI();
        m_sai = m_main->getSAI(int32_t(c_side));
        ASSERT_NE(m_sai, nullptr);
    }

    // A bot of a row of its own, driving the vehicle, that the bot manager knows by the vehicle.
    BotMain& driverOf(ChangeSeat& vehicle, uint32_t row) {
        m_stanceSeats.push_back(std::make_unique<vdtest::StanceSeat>(&m_soldierTemplate));
        world::IObject* soldier = m_stanceSeats.back().get();
        m_main->attachAIData(soldier, "soldierAI");
        aiObjectOf(soldier)->setSide(int32_t(c_side));
        kesk::vd::VDPlayer* player = newPlayer();
        player->setVehicle(&vehicle, 0);
        player->setDefaultVehicle(soldier);
        player->setAlive(true);
        vehicle.occupied = true;
        vehicle.team = int32_t(c_side);
        BotOrder order{m_unitOrder.data(), 255};
        auto* made = new BotMain(new AIPlayerRef(player), row, nullptr, 1.0f, 0, 0.5f, &order, nullptr,
                                 new BehaviourRecord, nullptr, c_side, m_merger.get(), m_children.data());
        m_main->getBotManager()->enterBot(std::unique_ptr<Bot>(made), true);
        made->updateVehicle(nullptr);
        made->setupBehaviours();
        return *made;
    }
    // The side files the bots as its units (one cycle of a slice no step outlasts registers them).
    void enlist(const std::vector<Bot*>& bots) {
        for (Bot* bot : bots) m_sai->addBot(bot);
        m_sai->update(100.0f);
    }
    // The side orders the unit to the object (-1 for none).
    void assign(const Bot& bot, int32_t objectId) {
        SAIUnit* unit = m_sai->getUnit(int32_t(bot.getBotIndex()));
        ASSERT_NE(unit, nullptr);
        unit->target = objectId;
        ASSERT_EQ(m_sai->getAssignedObjectId(int32_t(bot.getBotIndex())), objectId);
    }

    SAI* m_sai = nullptr;
    AIStrategicObjectManager m_areas;
};

TEST_F(AssignedScoringTest, AGunnerSeatUnderADriverOfAnotherAssignmentTravelsAt2Point5TimesTheTopSpeed) {
    struct Case {
        const char* what;
        bool botDriver;
        int32_t gunnerTarget, driverTarget;
        float speed;  // the jeep's top speed 20 times
    };
    const Case cases[] = {
        {"the same assignment", true, 4, 4, 20.0f * 4.0f},
        {"another assignment", true, 4, 5, 20.0f * 2.5f},
        {"a driver with an assignment, the gunner without", true, -1, 5, 20.0f * 2.5f},
        {"neither assigned", true, -1, -1, 20.0f * 4.0f},
        {"a player drives", false, 4, 5, 20.0f * 4.0f},
    };
    // The seat's 100 against infantry with the occupied car's 10 at 0.4, squared and halved without presence.
    const float combat = 0.5f * (100.0f + 0.4f * 10.0f) * (100.0f + 0.4f * 10.0f);
    const ChangeShares travel{0.0f, 1.0f};
    std::vector<Information*> gunners;
    std::vector<Bot*> drivers;
    std::vector<Bot*> units{m_bot};
    uint32_t row = 3;
    float x = 20.0f;
    for (const Case& c : cases) {
        ChangeSeat& jeep = vehicle("carAI", Vec3(x += 5.0f, 0, 10), int32_t(c_side));
        gunners.push_back(info(gunnerSeat(jeep)));
        ASSERT_NE(gunners.back(), nullptr) << c.what;
        if (c.botDriver) {
            drivers.push_back(&driverOf(jeep, row++));
            units.push_back(drivers.back());
        } else {
            drivers.push_back(nullptr);
            jeep.occupied = true;
            jeep.team = int32_t(c_side);
        }
    }
    enlist(units);
    // The frame maps each vehicle to the bot that drives it.
    m_main->getBotManager()->action(0.0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        if (drivers[i]) assign(*drivers[i], c.driverTarget);
        assign(*m_bot, c.gunnerTarget);
        EXPECT_FLOAT_EQ(
            VehicleChangeHelper::speedValue(gunners[i], int32_t(c_side), m_bot->getBotIndex(), true, own(*m_bot)),
            c.speed);
        EXPECT_NEAR(score(gunners[i], true, travel), combat * 0.15f + c.speed + gunners[i]->getWeight(), 0.05f);
    }
}

TEST_F(AssignedScoringTest, AnImmobileGunThatCoversALinkOutOfTheAssignedAreaIsWorthExactlyFive) {
    // A gun on a mount, 100 against infantry, that turns 45 degrees either way from straight ahead (+z).
    m_templates.create("gunAI");
    AITemplate& gun = *m_templates.findTemplate("gunAI");
    gun.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto unit = std::make_shared<AITemplateUnit>();
    unit->m_equipmentType = 0;
    unit->m_battleStrength[CSTInfantry] = 100;
    gun.addPlugIn(unit);
    gun.addPlugIn(std::make_shared<AITemplateArmament>());
    auto aim = std::make_shared<AITemplateControlInfo>();
    aim->setCameraRelativeMinRotationDeg(Vec3(-45.0f, -30.0f, 0.0f));
    aim->setCameraRelativeMaxRotationDeg(Vec3(45.0f, 30.0f, 0.0f));
    gun.addPlugIn(aim);

    // Two areas the bot may be sent to: one linked to an area ahead of the gun, one to an area beside it.
    for (const auto& [name, at] : {std::pair{"Ford", Vec2(500, 500)}, std::pair{"North", Vec2(500, 700)},
                                   std::pair{"Mill", Vec2(100, 500)}, std::pair{"East", Vec2(300, 500)}})
        ASSERT_TRUE(m_areas.createArea(name, Vec2(at.x - 10.0f, at.y - 10.0f), at, 1.0f, ""));
    m_areas.findArea("Ford")->addNeighbour(m_areas.findArea("North"));
    m_areas.findArea("Mill")->addNeighbour(m_areas.findArea("East"));

    struct Case {
        const char* what;
        const char* assigned;  // null: no assignment
        float combat;
    };
    // Otherwise it is judged as any place: half its squared strength without enemy presence.
    const float judged = 0.5f * 100.0f * 100.0f;
    const Case cases[] = {
        {"a link straight ahead", "Ford", 5.0f},
        {"a link at a right angle, out of its turn", "Mill", judged},
        {"no assignment", nullptr, judged},
    };
    Information* option = info(vehicle("gunAI", Vec3(30, 0, 0)));
    ASSERT_NE(option, nullptr);
    ASSERT_EQ(option->getMobile(), nullptr);
    ASSERT_TRUE(m_bot->getEnemyEntries().empty());
    enlist({m_bot});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assign(*m_bot, c.assigned ? m_areas.findArea(c.assigned)->getId() : -1);
        EXPECT_EQ(VehicleChangeHelper::combatValue(m_bot, option, int32_t(c_side), {}, {}, true, own(*m_bot)),
                  c.combat);
        EXPECT_NEAR(score(option, true), c.combat * 0.65f + option->getWeight(), 1e-2f);
    }
}

}  // namespace
}  // namespace vehiclechangescoringtest
