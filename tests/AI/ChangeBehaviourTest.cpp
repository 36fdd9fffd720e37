// The change behaviour: which place a bot on foot, at the wheel or at a gun of a car chooses among the cars around
// it, what it hands its change plan builder and how urgently it bids, on real bots in fake soldiers and cars.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/BBChange.h"
#include "AI/BBIdle.h"
#include "AI/BBPIdle.h"
#include "AI/BBPChange.h"
#include "AI/BotBehaviourManager.h"
#include "AI/Information.h"
#include "AI/ResponseCurve.h"
#include "AI/VDEnvironment.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/Rend/Frustum.h"
#include "support/PhysicsOwnerFake.h"
#include "AI/VehicleChangeFixture.h"

namespace changebehaviourtest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using vdtest::ChangeSeat;

class ChangeBehaviourTest : public vdtest::VehicleChangeFixture {
protected:
    static constexpr uint8_t c_id = 2;

    // The behaviour under id 2 with its change builder; the settings own both.
    BBChange& change() {
        auto* made = new BBChange(c_id, 0, new BBPChange(c_id), nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }
    // A bot on foot in its soldier at the position.
    BotMain& walker(const Vec3& at = {}) {
        m_bot = &botIn(Vehicle::Soldier, at);
        return *m_bot;
    }
    BotMain& driver(const Vec3& at, ChangeSeat** carOut = nullptr) {
        ChangeSeat& car = vehicle("carAI", at, int32_t(c_side));
        if (carOut) *carOut = &car;
        return seatedIn(car);
    }
    // A full update ten seconds on, when the bot's ramp is whole.
    float settledFull(BBChange& behaviour, BotMain& bot) {
        m_main->advanceTime(10.0f);
        return behaviour.updateUrge(&bot, true, 1.0f);
    }
    uint32_t soldierHandle(BotMain& bot) {
        uint32_t handle = c_noHandle;
        VehicleChangeHelper::soldierOf(&bot, int32_t(c_side), &handle);
        return handle;
    }
    // fastRiseCurve(0.5 × best / stay) × 4 at weight 1, ramp whole.
    static float bid(float best, float stay) { return fastRiseCurve(stay != 0.0f ? 0.5f * best / stay : 0.5f * best) * 4.0f; }
};

TEST_F(ChangeBehaviourTest, TheChangeKindBuildsTheBehaviourWithItsChangePlanBuilder) {
    BotBehaviourManager owned;
    BotBehaviourManager* manager = &owned;
    manager->setBehaviour(c_id, "Change");
    std::string error;
    std::unique_ptr<BotBehaviour> built(
        manager->constructBehaviour("Change", "BBChange", "BBPChange", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBChange*>(built.get()), nullptr) << error;
    EXPECT_NE(dynamic_cast<BBPChange*>(built->getPlanGenerator()), nullptr);
    EXPECT_EQ(built->getId(), c_id);
}

TEST_F(ChangeBehaviourTest, ADriverWithNothingBetterDropsAndWithdrawsItsRequest) {
    BBChange& behaviour = change();
    BotMain& bot = driver(Vec3(100, 0, 100));
    BBPChange& plans = *behaviour.getChangeGenerator();
    plans.setTarget(soldierHandle(bot), false, &bot);
    EXPECT_EQ(settledFull(behaviour, bot), 0.0f) << "its soldier on foot is worth less than 1.25 times its car";
    EXPECT_EQ(behaviour.getUrgency(&bot), 0.0f);
    EXPECT_FALSE(plans.isPlanRequested(&bot));
    EXPECT_TRUE(behaviour.getFlag(&bot)) << "a withdrawn request asks for a decision";
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f) << "a light update keeps nothing without a request";
}

// A light update weighs only the place held (1.25 times) against the soldier on foot: a car whose engine has
// burnt out (speed worth 0) is left for the soldier, a sound one is kept.
TEST_F(ChangeBehaviourTest, ALightUpdateGetsOutOfACarWorthLessThanTheSoldierOnFoot) {
    BBChange& behaviour = change();
    ChangeSeat* car = nullptr;
    BotMain& bot = driver(Vec3(100, 0, 100), &car);
    m_main->advanceTime(10.0f);
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f) << "a sound car is kept";
    heat(*car, 1.0f);
    const float stay = score(own(bot), false) * 1.25f;
    const float out = score(info(*m_stanceSeats.back()), false);
    ASSERT_LE(stay, out);
    EXPECT_NEAR(behaviour.updateUrge(&bot, false, 1.0f), bid(out, stay), 1e-4f);
    EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&bot), soldierHandle(bot));
    EXPECT_FALSE(behaviour.getChangeGenerator()->isSeatChange(&bot));
    EXPECT_TRUE(behaviour.getFlag(&bot));
}

TEST_F(ChangeBehaviourTest, AGunnerIsHandedTheFreeDriverSeatOfItsOwnCarAsTheSameVehicle) {
    BBChange& behaviour = change();
    // A gun of no strength: the seat is worth nothing without a driver.
    unitOf(*m_templates.findTemplate("gunnerAI")).m_battleStrength[CSTInfantry] = 0;
    ChangeSeat& car = vehicle("carAI", Vec3(100, 0, 100), int32_t(c_side));
    ChangeSeat& gun = gunnerSeat(car);
    BotMain& bot = seatedIn(gun);
    ASSERT_EQ(bot.getAIHandle(), handleOf(gun));
    EXPECT_GT(settledFull(behaviour, bot), 0.0f);
    BBPChange& plans = *behaviour.getChangeGenerator();
    EXPECT_EQ(plans.getTarget(&bot), handleOf(car));
    EXPECT_TRUE(plans.isSeatChange(&bot));
    EXPECT_TRUE(plans.isPlanRequested(&bot));
    EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), handleOf(car));
}

TEST_F(ChangeBehaviourTest, AFreeCarNearByIsChosenAndTheBidRampsInOverTenSecondsAfterEntering) {
    BBChange& behaviour = change();
    BotMain& bot = walker();
    ChangeSeat& car = vehicle("carAI", Vec3(10, 0, 0));
    const float stay = score(own(bot), false) * 1.25f;
    const float best = score(info(car), true);
    ASSERT_GT(best, stay);
    m_main->advanceTime(2.0f);
    const float early = behaviour.updateUrge(&bot, true, 1.0f);
    BBPChange& plans = *behaviour.getChangeGenerator();
    EXPECT_EQ(plans.getTarget(&bot), handleOf(car));
    EXPECT_FALSE(plans.isSeatChange(&bot));
    EXPECT_TRUE(behaviour.getFlag(&bot)) << "a new target";
    m_main->advanceTime(8.0f);
    const float settled = behaviour.updateUrge(&bot, true, 1.0f);
    EXPECT_NEAR(settled, bid(best, stay), 1e-4f);
    EXPECT_NEAR(early, 0.2f * settled, 1e-4f) << "2 s after entering: a fifth";
    EXPECT_FALSE(behaviour.getFlag(&bot)) << "the same target again";

    // Light updates keep the bid while the car stays free and the request stands, and drop it once it is taken.
    EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, false, 1.0f), settled);
    car.occupied = true;
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f);
    EXPECT_FALSE(plans.isPlanRequested(&bot));
}

TEST_F(ChangeBehaviourTest, TheProximityOfACandidateIsHalfAt50mAndWholeWithin35m) {
    BBChange& behaviour = change();
    BotMain& bot = walker();
    struct Case {
        float distance;
        float proximity;
    };
    for (const Case& c : {Case{50.0f, 0.5f}, Case{40.0f, 0.5f + (2500.0f - 1600.0f) / 2500.0f}, Case{30.0f, 1.0f}}) {
        ChangeSeat& car = vehicle("carAI", Vec3(c.distance, 0, 0));
        car.radius = 1.0f;
        kesk::vd::ai::vdEnvironment->objectMoved(*aiObjectOf(&car));
        const float stay = score(own(bot), false) * 1.25f;
        const float best = score(info(car), true) * c.proximity;
        EXPECT_NEAR(settledFull(behaviour, bot), best > stay ? bid(best, stay) : 0.0f, 1e-4f) << c.distance;
        EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&bot), best > stay ? handleOf(car) : c_noHandle)
            << c.distance;
        car.setPosition(Vec3(500, 0, 500));
        kesk::vd::ai::vdEnvironment->objectMoved(*aiObjectOf(&car));
    }
}

TEST_F(ChangeBehaviourTest, ACarOnItsSideIsNeverChosenAndTheBotsOwnTiltedCarCountsNothing) {
    BBChange& behaviour = change();
    BotMain& bot = walker();
    ChangeSeat& lying = vehicle("carAI", Vec3(10, 0, 0));
    layOnItsSide(lying);
    EXPECT_EQ(settledFull(behaviour, bot), 0.0f);
    EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&bot), c_noHandle);

    ChangeSeat* car = nullptr;
    BotMain& inCar = driver(Vec3(200, 0, 200), &car);
    EXPECT_EQ(settledFull(behaviour, inCar), 0.0f) << "upright, its car is worth staying in";
    layOnItsSide(*car);
    m_bot = &inCar;
    const float stay = score(info(*car), false) * 1.25f;
    const float out = score(info(*m_stanceSeats.back()), false);
    EXPECT_NEAR(settledFull(behaviour, inCar), 2.0f * bid(out, stay), 1e-4f)
        << "tilted, the car and its seats count nothing and getting out is chosen, doubled";
    EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&inCar), soldierHandle(inCar));
    EXPECT_FALSE(behaviour.getChangeGenerator()->isSeatChange(&inCar));
}

TEST_F(ChangeBehaviourTest, ANeutralCarWithATakenSeatIsSkippedWhileAnOwnSideOneIsExaminedSeatBySeat) {
    BBChange& behaviour = change();
    BotMain& bot = walker();
    struct Case {
        const char* what;
        int32_t side;
        bool chosen;
    };
    for (const Case& c : {Case{"neutral", 0, false}, Case{"own side", int32_t(c_side), true}}) {
        ChangeSeat& car = vehicle("carAI", Vec3(10, 0, 0), c.side);
        ChangeSeat& gun = gunnerSeat(car);
        gun.occupied = true;
        gun.team = 2;
        const float urgency = settledFull(behaviour, bot);
        EXPECT_EQ(urgency > 0.0f, c.chosen) << c.what;
        const uint32_t target = behaviour.getChangeGenerator()->getTarget(&bot);
        EXPECT_EQ(target == handleOf(car) || target == handleOf(gun), c.chosen) << c.what;
        car.setPosition(Vec3(500, 0, 500));
        kesk::vd::ai::vdEnvironment->objectMoved(*aiObjectOf(&car));
    }
}

TEST_F(ChangeBehaviourTest, ATeamMatesClaimBidsSixAndTwelveWhenGettingOutIsTheChoice) {
    BBChange& behaviour = change();
    struct Case {
        const char* what;
        bool withGun;
        float urgency;
    };
    for (const Case& c : {Case{"to the car's own gun", true, 6.0f}, Case{"out on foot", false, 12.0f}}) {
        ChangeSeat* car = nullptr;
        BotMain& bot = driver(Vec3(100, 0, 100 + 100 * float(c.withGun)), &car);
        ChangeSeat* gun = c.withGun ? &gunnerSeat(*car) : nullptr;
        m_main->advanceTime(10.0f);
        claim(bot);
        EXPECT_FLOAT_EQ(behaviour.updateUrge(&bot, true, 1.0f), c.urgency) << c.what;
        const uint32_t expected = gun ? handleOf(*gun) : soldierHandle(bot);
        EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&bot), expected) << c.what;
        EXPECT_EQ(behaviour.getChangeGenerator()->isSeatChange(&bot), c.withGun) << c.what;
    }
}

// An aircraft's runway: a box 1.5 times its length wide, 1.3 times its height high, from 0.6 of its width behind
// it to 12 widths ahead along its level heading. Another vehicle in it keeps the aircraft from being chosen, not
// its seats.
TEST_F(ChangeBehaviourTest, AnAircraftWithAnotherVehicleOnItsRunwayIsNotChosenButItsSeatsStillAre) {
    BBChange& behaviour = change();
    BotMain& bot = walker(Vec3(300, 0, 300));
    AITemplateUnit& seatUnit = unitOf(*m_templates.findTemplate("gunnerAI"));
    seatUnit.m_battleStrength[CSTInfantry] = 0;
    ChangeSeat& aircraft = vehicle("planeAI", Vec3(300, 0, 310));
    testsupport::BoxGeometryFake shape(Vec3(-1, -1, -2), Vec3(1, 1, 2));
    aircraft.m_geometry = &shape;
    ChangeSeat& gun = gunnerSeat(aircraft);
    ChangeSeat& truck = vehicle("carAI", Vec3(320, 0, 330));
    truck.radius = 1.0f;
    struct Case {
        const char* what;
        Vec3 truckAt;
        int32_t seatStrength;
        ChangeSeat* chosen;
    };
    const Case cases[] = {
        {"runway clear", Vec3(320, 0, 330), 0, &aircraft},
        {"a truck 20 ahead", Vec3(300, 0, 330), 0, &truck},
        {"a truck 20 ahead, a strong gun seat", Vec3(300, 0, 330), 100, &gun},
    };
    for (const Case& c : cases) {
        truck.setPosition(c.truckAt);
        vdEnvironment->objectMoved(*aiObjectOf(&truck));
        seatUnit.m_battleStrength[CSTInfantry] = c.seatStrength;
        EXPECT_GT(settledFull(behaviour, bot), 0.0f) << c.what;
        EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&bot), handleOf(*c.chosen)) << c.what;
        EXPECT_EQ(behaviour.isRunwayClear(info(aircraft), int32_t(c_side)), c.chosen == &aircraft) << c.what;
    }
    aircraft.m_geometry = nullptr;
}

// A driver whose car finds its paths (search type 1, on no maps here: nothing passes) reaches a fixed gun 12 m
// away or nearer without a path test, and none farther.
TEST_F(ChangeBehaviourTest, ADriverReachesACandidateWithin12mWithoutAPathTest) {
    BBChange& behaviour = change();
    static_cast<AITemplateMobile*>(m_templates.findTemplate("carAI")->getPlugIn(AIObjectPlugInType::Mobile))
        ->m_vehicleNumber = 1;
    m_templates.create("postAI");
    AITemplate& post = *m_templates.findTemplate("postAI");
    post.addPlugIn(std::make_shared<AITemplatePhysical>());
    auto unit = std::make_shared<AITemplateUnit>();
    unit->m_battleStrength[CSTInfantry] = 100;
    post.addPlugIn(unit);
    post.addPlugIn(std::make_shared<AITemplateArmament>());
    struct Case {
        float distance;
        bool reached;
    };
    float z = 0.0f;
    for (const Case& c : {Case{12.0f, true}, Case{12.1f, false}}) {
        z += 200.0f;
        BotMain& bot = driver(Vec3(300, 0, z));
        ChangeSeat& gun = vehicle("postAI", Vec3(300, 0, z + c.distance), int32_t(c_side));
        EXPECT_EQ(settledFull(behaviour, bot) > 0.0f, c.reached) << c.distance;
        EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&bot) == handleOf(gun), c.reached) << c.distance;
    }
}

// Once the game tells the AI that a bot got into the car it went for, the bot's next decision step finds its
// vehicle as it knows it and goes on with its behaviours; a change it was not told of installs the built-in
// press of the first menu key instead.
TEST_F(ChangeBehaviourTest, AfterTheGameReportsTheBotInItsCarTheDecisionStepKeepsItsBehaviours) {
    std::vector<float> weights(c_behaviours, 1.0f);
    weights[0] = 0.1f;
    BotMain::setBasicWeights(weights.data());
    m_settings->setVehicleBehaviour(0, 0, new BBIdle(0, 0, new BBPIdleInfantery(0), nullptr, nullptr));
    change();
    for (const bool told : {true, false}) {
        kesk::vd::VDPlayer* player = seatedBot("soldierAI", Vec3(told ? 400.0f : 600.0f, 0, 0));
        BotMain& bot = managedBot(player);
        ChangeSeat& car = vehicle("carAI", Vec3(told ? 400.0f : 600.0f, 0, 8), int32_t(c_side));
        car.occupied = true;
        car.team = int32_t(c_side);
        player->setVehicle(&car, 0);
        if (told) m_main->onBotVehicleChanged(player->getId());
        EXPECT_EQ(bot.getAIHandle() == handleOf(car), told);
        m_main->advanceTime(10.0f);
        double budget = 1e9;
        bot.makeDecision(&budget);
        BAPStatement* plan = bot.getCurrentPlan();
        ASSERT_NE(plan, nullptr) << told;
        auto* press = dynamic_cast<BAPATrigger*>(plan);
        const bool builtIn = press && press->getInput() == uint32_t(kesk::orn2::io::c_PIMenuSelect1) &&
                             plan->getBehaviourId() == -1;
        EXPECT_EQ(builtIn, !told) << told;
        if (told) {
            EXPECT_NE(dynamic_cast<BBIdle*>(bot.getCurrentBehaviour()), nullptr) << "staying in: idle";
        }
    }
    BotMain::setBasicWeights(nullptr);
}

// The environment's queries behind the change: the taken enemy units around a bot (75 m on the ground by default)
// and the units in a placed box.
TEST_F(ChangeBehaviourTest, TheEnvironmentFindsTakenEnemiesNearByAndUnitsInsideAPlacedBox) {
    BotMain& bot = walker(Vec3(300, 0, 300));
    struct Near {
        const char* what;
        Vec3 at;
        int32_t side;
        bool occupied;
        bool found;
    };
    const Near near[] = {
        {"a taken enemy car at 70 m", Vec3(370, 0, 300), 2, true, true},
        {"a taken enemy car at 80 m", Vec3(380, 0, 300), 2, true, false},
        {"a free enemy car", Vec3(310, 0, 300), 2, false, false},
        {"a taken car of the bot's side", Vec3(300, 0, 310), int32_t(c_side), true, false},
    };
    for (const Near& c : near) {
        ChangeSeat& car = vehicle("carAI", c.at, c.side);
        car.occupied = c.occupied;
        std::vector<uint32_t> found;
        vdEnvironment->getNearbyEnemyInformation(found, &bot, 0.0f);
        EXPECT_EQ(std::count(found.begin(), found.end(), handleOf(car)), c.found ? 1 : 0) << c.what;
        std::vector<uint32_t> wide;
        vdEnvironment->getNearbyEnemyInformation(wide, &bot, 200.0f);
        EXPECT_EQ(std::count(wide.begin(), wide.end(), handleOf(car)), c.side == 2 && c.occupied ? 1 : 0) << c.what;
        car.setPosition(Vec3(900, 0, 900));
        vdEnvironment->objectMoved(*aiObjectOf(&car));
    }

    // A box 10 wide and high from 2 behind to 20 ahead of (600, 0, 600), facing +z.
    kesk::orn2::Frustum box;
    box.setOrthographic(10.0f, 10.0f, -2.0f, 20.0f);
    kesk::orn2::Mat4 frame = kesk::orn2::Mat4::identity();
    frame.setRow(3, Vec3(600, 0, 600));
    box.setTransform(frame);
    box.computeCorners();
    struct Inside {
        const char* what;
        Vec3 at;
        bool found;
    };
    const Inside inside[] = {
        {"ahead", Vec3(600, 0, 610), true},
        {"just behind", Vec3(600, 0, 599), true},
        {"past the far face", Vec3(600, 0, 625), false},
        {"beside", Vec3(610, 0, 610), false},
    };
    for (const Inside& c : inside) {
        ChangeSeat& car = vehicle("carAI", c.at, int32_t(c_side));
        car.radius = 1.0f;
        vdEnvironment->objectMoved(*aiObjectOf(&car));
        std::vector<uint32_t> found;
        vdEnvironment->findInVolume(found, box, int32_t(c_side), true, nullptr);
        EXPECT_EQ(std::count(found.begin(), found.end(), handleOf(car)), c.found ? 1 : 0) << c.what;
        car.setPosition(Vec3(900, 0, 900));
        vdEnvironment->objectMoved(*aiObjectOf(&car));
    }
}

// The bot's own decision step among idle (weight 0.1) and change, with the real builders: a free car 8 m away
// is taken on foot by pressing Use where the bot stands, one 40 m away is walked to first, and one lying on its
// side leaves the bot idling.
TEST_F(ChangeBehaviourTest, InItsDecisionStepABotOnFootGoesForAFreeCarUnlessItLiesOnItsSide) {
    std::vector<float> weights(c_behaviours, 1.0f);
    weights[0] = 0.1f;
    BotMain::setBasicWeights(weights.data());
    m_settings->setVehicleBehaviour(0, 0, new BBIdle(0, 0, new BBPIdleInfantery(0), nullptr, nullptr));
    BBChange& behaviour = change();
    struct Case {
        const char* what;
        float distance;
        bool onItsSide;
        bool walks;
    };
    const Case cases[] = {
        {"8 m away", 8.0f, false, false},
        {"40 m away", 40.0f, false, true},
        {"on its side", 8.0f, true, false},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        x += 200.0f;
        BotMain& bot = walker(Vec3(x, 0, 0));
        ChangeSeat& car = vehicle("carAI", Vec3(x, 0, c.distance));
        if (c.onItsSide) layOnItsSide(car);
        m_main->advanceTime(10.0f);
        double budget = 1e9;
        bot.makeDecision(&budget);
        if (c.onItsSide) {
            EXPECT_NE(dynamic_cast<BBIdle*>(bot.getCurrentBehaviour()), nullptr) << c.what;
            continue;
        }
        ASSERT_EQ(bot.getCurrentBehaviour(), &behaviour) << c.what;
        auto* root = dynamic_cast<BAPIWChange*>(bot.getCurrentPlan());
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(root->getValue(), handleOf(car)) << c.what;
        const std::vector<std::string> outline = tree(root, bot);
        EXPECT_EQ(std::count_if(outline.begin(), outline.end(),
                                [](const std::string& line) { return line == "BAPSTMoveToObject"; }),
                  c.walks ? 1 : 0)
            << c.what;
        // The press of Use, last beside the walk: it holds where the bot stands only within reach.
        auto* serial = static_cast<BAPCombinerSerial*>(static_cast<BAPCombinerParallel*>(root->getWrapped())->getChildren()[1]);
        auto* press = dynamic_cast<BAPATrigger*>(static_cast<BAPCombinerParallel*>(serial->getChildren()[0])->getChildren().back());
        ASSERT_NE(press, nullptr) << c.what;
        EXPECT_EQ(press->getStartCondition()->evaluate(&bot), !c.walks) << c.what;
    }
    BotMain::setBasicWeights(nullptr);
}

}  // namespace
}  // namespace changebehaviourtest
