// The change behaviours that look only at the bot's own vehicle, and their plans: when a landing craft's riders get
// out (a landing zone, the ground, the speed, a tip-over), which seat a rider of a landing craft or a teleported bot
// takes and how urgently, and what their plan builders hand the bot; on real bots in fake boats, cars and aircraft
// over a flat test ground.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AILandingZoneManager.h"
#include "AI/BBChangeLandingCraft.h"
#include "AI/BBChangeTeleport.h"
#include "AI/BBPChangeLandingCraft.h"
#include "AI/BBPChangeTeleport.h"
#include "AI/BotBehaviourManager.h"
#include "AI/ResponseCurve.h"
#include "AI/SAI.h"
#include "AI/VehicleChangeFixture.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "support/PhysicsNodeFake.h"
#include "support/ResponsePhysicsStub.h"
#include "support/TestTerrain.h"

namespace ownvehiclechangetest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec2;
using kesk::orn2::Vec3;
using vdtest::ChangeSeat;

// A collision response that touches the terrain or not, as the test says.
class GroundResponse final : public testsupport::ResponsePhysicsStub {
public:
    // Both counts are constants, so no reference count can ever destroy the response. It is a
    // plain member of Body and lives exactly as long as that does.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // Both known interfaces answer with this same object and any other id gets null. No reference
    // is added on the way out, which fits the constant counts above.
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_IResponsePhysics ? this : nullptr;
    }
    // Only the return value carries information. The contact point is left as the caller passed it
    // in, so a case must not depend on where the contact lies.
    bool getTerrainContact(Vec3&) override { return touching; }
    bool touching = true;
};

// The physics of one vehicle: an awake node moving at the test's velocity, and its response.
struct Body {
    testsupport::PhysicsNodeFake node;
    GroundResponse response;
};

// Adds to the base fixture a boat kind, a spare gun kind, flat ground with an adjustable water
// level and one landing zone. A test first registers one behaviour with landing() or teleport(),
// then builds vehicles with craft() and seats with seatOf(), sits a bot in one and calls
// updateUrge on the behaviour.
class OwnVehicleChangeTest : public vdtest::VehicleChangeFixture {
protected:
    // The behaviour, its plan builder, its place in the settings and the order given to a bot must
    // all carry this one id.
    static constexpr uint8_t c_id = 2;
    // Scale of an ordinary bid: the tests expect fastRiseCurve(0.5 * best / own) times this value.
    static constexpr float c_change = 4.0f;

    void SetUp() override {
        VehicleChangeFixture::SetUp();
        // The kind has to be made before the lookup on the next line, whose result is dereferenced
        // without a null check.
        kind("boatAI", (1u << ITNaval) | (1u << ITMobile));
        AITemplate& boat = *m_templates.findTemplate("boatAI");
        auto mobile = std::make_shared<AITemplateMobile>();
        mobile->m_maxSpeed = 10.0f;
        boat.addPlugIn(mobile);
        boat.addPlugIn(std::make_shared<AITemplateControlInfo>());
        unitOf(boat).m_battleStrength[CSTInfantry] = c_strength;
        // A second gun position, whose strength a case sets apart from the bot's own.
        m_templates.create("spareGunAI");
        AITemplate& spare = *m_templates.findTemplate("spareGunAI");
        spare.addPlugIn(std::make_shared<AITemplatePhysical>());
        auto unit = std::make_shared<AITemplateUnit>();
        unit->m_equipmentType = 0;
        spare.addPlugIn(unit);
        spare.addPlugIn(std::make_shared<AITemplateArmament>());
        spare.m_secondary = true;
        // Dry flat land at 0 unless a case floods it.
        m_ground.height = 0.0f;
        m_ground.waterLevel = -10.0f;
        // A manager is made only where the global has none, and the next line relies on the global
        // being set by then. m_zones stays empty when one was already there, so the reset in
        // TearDown destroys only a manager made here.
        if (!aiLandingZoneManager) m_zones = std::make_unique<AILandingZoneManager>();
        // Craft at (20, 20) are meant to lie in this zone, those at (80, 20) and (200, 200)
        // outside it. Moving or resizing it changes what the position of nearly every landing case
        // means.
        aiLandingZoneManager->createLandingZone("beach", Vec2(0, 0), Vec2(50, 50), LZXMin);
    }
    void TearDown() override {
        // The manager may outlive this test when it was not made here, so its zones are removed
        // explicitly; otherwise the next SetUp would add a second "beach" beside the first.
        aiLandingZoneManager->clear();
        VehicleChangeFixture::TearDown();
        m_zones.reset();
    }

    // The builder goes to the behaviour and the behaviour to the settings, both as raw pointers
    // that are never deleted here. The returned reference is good only while the settings keep the
    // behaviour.
    BBChangeLandingCraft& landing() {
        auto* made = new BBChangeLandingCraft(c_id, 0, new BBPChangeLandingCraft(c_id), nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }
    // Registers under the same id and template set as landing(), so a test uses one of the two,
    // not both.
    BBChangeTeleport& teleport() {
        auto* made = new BBChangeTeleport(c_id, 0, new BBPChangeTeleport(c_id), nullptr, nullptr);
        m_settings->setVehicleBehaviour(0, c_id, made);
        return *made;
    }
    // A vehicle with an awake body at rest on the ground.
    ChangeSeat& craft(const std::string& aiTemplate, const Vec3& at, float speed = 0.0f) {
        ChangeSeat& made = vehicle(aiTemplate, at, int32_t(c_side));
        m_bodies.push_back(std::make_unique<Body>());
        Body& body = *m_bodies.back();
        // The node starts awake so that a sleeping node after an update can only be the work of
        // the behaviour.
        body.node.wakeUp();
        // The whole velocity lies along x, so the speed a case names is also the length of the
        // vector.
        body.node.velocity = Vec3(speed, 0, 0);
        // The vehicle only borrows the node and the response; m_bodies owns both and must keep
        // them while the vehicle is in use.
        made.m_physicsNode = &body.node;
        made.setComponent(kesk::orn2::world::IID_IResponsePhysics, &body.response);
        return made;
    }
    // A seat of the AI template under the vehicle.
    ChangeSeat& seatOf(ChangeSeat& vehicle, const std::string& aiTemplate) {
        m_vehicles.push_back(std::make_unique<ChangeSeat>(&m_vehicleTemplate));
        ChangeSeat& made = *m_vehicles.back();
        vehicle.addChild(&made);
        made.setPosition(vehicle.getPosition());
        // The AI data must be attached before the next line, which fetches the seat's AI object to
        // set its side.
        m_main->attachAIData(&made, aiTemplate);
        aiObjectOf(&made)->setSide(int32_t(c_side));
        return made;
    }
    // Finds the body by the address of its node. Pass the vehicle that craft() returned, not a
    // seat under it: a seat without such a node falls through to the first body, which may belong
    // to another case. At least one craft must exist.
    Body& bodyOf(ChangeSeat& seat) {
        for (auto& body : m_bodies)
            if (seat.m_physicsNode == &body->node) return *body;
        return *m_bodies.front();
    }
    // The tests use yaw as a marker: they set it to 1 beforehand, and 0 afterwards means the
    // inputs were reset.
    static float yaw(BotMain& bot) { return bot.getInput().m_values[kesk::orn2::io::c_PIYaw]; }

    // Declared before m_keepGround, which takes its address, and therefore destroyed after it.
    testsupport::TestTerrain m_ground;
    vdtest::RestoreGlobal<kesk::orn2::geom::ITerrain*> m_keepGround{kesk::orn2::geom::terrain, &m_ground};
    // Each body sits in its own allocation because vehicles hold pointers into it; storing bodies
    // by value would move them when the vector grows.
    std::vector<std::unique_ptr<Body>> m_bodies;
    std::unique_ptr<AILandingZoneManager> m_zones;
};

// One landing-craft rider per case: its craft, how it moves and lies, and whether the rider gets out.
struct LandingCase {
    const char* what;
    const char* aiTemplate;
    Vec3 at;
    float speed;
    bool touching;
    float water;  // its level over the ground at 0
    bool tipped;
    // True seats the bot at the gun with the driver place marked taken, false at the wheel.
    bool passenger;
    bool getsOut;
};

class LandingTest : public OwnVehicleChangeTest {
protected:
    // Each case in a fresh craft; at most the fixture's eight bots.
    void run(const std::vector<LandingCase>& cases) {
        // One behaviour serves all cases in turn, so whatever it remembers has to be kept per bot
        // for the later cases to hold.
        BBChangeLandingCraft& behaviour = landing();
        auto& plans = static_cast<BBPChangeLandingCraft&>(*behaviour.getChangeGenerator());
        for (const LandingCase& c : cases) {
            // The ground is shared, so this also changes the water under the craft of earlier
            // cases. That does no harm, as those are not updated again.
            m_ground.waterLevel = c.water;
            ChangeSeat& vehicle = craft(c.aiTemplate, c.at, c.speed);
            bodyOf(vehicle).response.touching = c.touching;
            if (c.tipped) layOnItsSide(vehicle);
            ChangeSeat* gun = c.passenger ? &gunnerSeat(vehicle) : nullptr;
            BotMain& bot = seatedIn(gun ? *gun : vehicle);
            // With the driver place taken, a gunner's bid cannot come from a wish to move to a
            // free wheel, and the landing rule alone is measured.
            if (gun) vehicle.occupied = true;
            bot.getInput().m_values[kesk::orn2::io::c_PIYaw] = 1.0f;
            // The second argument true asks for a full update; with false the behaviour withdraws
            // its request instead.
            const float urgency = behaviour.updateUrge(&bot, true, 1.0f);
            if (!c.getsOut) {
                EXPECT_EQ(urgency, 0.0f) << c.what << ": the own place is the best and nothing lands";
                EXPECT_FALSE(plans.isPlanRequested(&bot)) << c.what;
                EXPECT_EQ(yaw(bot), 1.0f) << c.what;
                EXPECT_FALSE(bodyOf(vehicle).node.isSleeping()) << c.what;
                continue;
            }
            // Landing bids a fixed amount, not one that depends on how the places compare.
            EXPECT_EQ(urgency, 4.0f) << c.what;
            EXPECT_EQ(behaviour.getTargetSlot(&bot), -1) << c.what;
            EXPECT_TRUE(plans.isPlanRequested(&bot)) << c.what;
            EXPECT_FALSE(plans.isSeatChange(&bot)) << c.what << ": the flag false gets the bot out";
            EXPECT_EQ(yaw(bot), 0.0f) << c.what << ": the inputs are reset";
            EXPECT_EQ(bodyOf(vehicle).node.isSleeping(), !c.passenger) << c.what << ": only the driver rests the craft";
            EXPECT_FALSE(behaviour.getFlag(&bot)) << c.what << ": no target slot before either";
        }
    }
};

// The pair 1.99 and 2.0 fixes the limit as strictly below 2. Each refused case fails one
// condition: speed, ground contact or zone. The aircraft at 40 without ground contact shows that
// neither speed nor contact is asked of it over a zone.
TEST_F(LandingTest, TheRidersGetOutOnceTheCraftHasStoppedOnTheGroundInALandingZone) {
    run({
        {"stopped in the zone, at the wheel", "boatAI", Vec3(20, 0, 20), 0.0f, true, -10.0f, false, false, true},
        {"stopped in the zone, at the gun", "boatAI", Vec3(20, 0, 20), 0.0f, true, -10.0f, false, true, true},
        {"just under 2 in the zone", "boatAI", Vec3(20, 0, 20), 1.99f, true, -10.0f, false, false, true},
        {"at 2 in the zone", "boatAI", Vec3(20, 0, 20), 2.0f, true, -10.0f, false, false, false},
        {"afloat in the zone", "boatAI", Vec3(20, 0, 20), 0.0f, false, 1.0f, false, false, false},
        {"stopped outside the zone", "boatAI", Vec3(80, 0, 20), 0.0f, true, -10.0f, false, false, false},
        {"an aircraft flying over the zone", "planeAI", Vec3(20, 30, 20), 40.0f, false, -10.0f, false, false, true},
    });
}

// The first two cases differ only in the tipping, so that alone decides between them. The other
// two stand still on the ground but outside the zone, so the ordinary landing rule cannot be what
// gets them out.
TEST_F(LandingTest, TheRidersGetOutOfACraftLyingTippedZoneOrNot) {
    run({
        {"tipped in deep water outside the zone", "boatAI", Vec3(80, 0, 20), 3.0f, false, 5.0f, true, false, true},
        {"upright in deep water outside the zone", "boatAI", Vec3(80, 0, 20), 3.0f, false, 5.0f, false, false, false},
        {"on its side on land outside the zone", "carAI", Vec3(80, 0, 20), 0.0f, true, -10.0f, true, false, true},
        {"tipped in shallow water, at the gun", "boatAI", Vec3(80, 0, 20), 0.0f, true, 1.5f, true, true, true},
    });
}

// Strengths chosen so that each factor decides: the bot's gun 25 and a spare gun 40 or 25 against infantry.
TEST_F(OwnVehicleChangeTest, ALandingCraftsGunnerWeighsItsSeatsByWhetherTheDriverSeatIsTaken) {
    BBChangeLandingCraft& behaviour = landing();
    enum Winner { Own, Driver, Spare };
    struct Case {
        const char* what;
        bool driverTaken;
        int32_t spareStrength;
        // Weights on the raw scores. With the driver place taken, the own gun counts whole and the
        // rest a quarter; with it free, the driver place counts whole and the rest, the own gun
        // included, a quarter.
        float own, driver, others;
        Winner winner;
    };
    const Case cases[] = {
        {"driver seat taken", true, 40, 1.0f, 0.25f, 0.25f, Own},
        {"driver seat free", false, 25, 0.25f, 1.0f, 0.25f, Driver},
    };
    for (const Case& c : cases) {
        // The templates are shared by all cases, so the strengths are written anew in each round,
        // before any score is taken.
        unitOf(*m_templates.findTemplate("gunnerAI")).m_battleStrength[CSTInfantry] = 25;
        unitOf(*m_templates.findTemplate("spareGunAI")).m_battleStrength[CSTInfantry] = c.spareStrength;
        // Out of any zone and moving: no landing, only the places count.
        ChangeSeat& car = craft("carAI", Vec3(200, 0, 200), 10.0f);
        ChangeSeat& gun = gunnerSeat(car);
        ChangeSeat& spare = seatOf(car, "spareGunAI");
        BotMain& bot = seatedIn(gun);
        car.occupied = c.driverTaken;
        car.team = 2;  // a place of another team is scored even when taken
        // The expected scores are worked out independently of the behaviour. The flag is false for
        // the place the bot already holds and true for a place it would have to move to.
        const float own = score(info(gun), false) * c.own;
        const float driver = score(info(car), true) * c.driver;
        const float other = score(info(spare), true) * c.others;
        const float urgency = behaviour.updateUrge(&bot, true, 1.0f);
        BBPChange& plans = *behaviour.getChangeGenerator();
        if (c.winner == Own) {
            // These asserts check the setup, not the behaviour: if the strengths stopped giving
            // the intended winner, the case would stop here instead of passing for another reason.
            ASSERT_GT(own, driver) << c.what;
            ASSERT_GT(own, other) << c.what;
            EXPECT_EQ(urgency, 0.0f) << c.what;
            EXPECT_EQ(behaviour.getTargetSlot(&bot), -1) << c.what;
            continue;
        }
        const float best = c.winner == Driver ? driver : other;
        ASSERT_GT(best, own) << c.what;
        // The curve is fed half the ratio of best to own. With own 10 and best 15 that is 0.75; at
        // best 20 it reaches 1, where a capped bid would no longer show the ratio.
        ASSERT_LT(best, 2.0f * own) << c.what << ": the bid must not saturate";
        EXPECT_NEAR(urgency, fastRiseCurve(0.5f * best / own) * c_change, 1e-5f) << c.what;
        const uint32_t target = c.winner == Driver ? handleOf(car) : handleOf(spare);
        EXPECT_EQ(plans.getTarget(&bot), target) << c.what;
        EXPECT_TRUE(plans.isSeatChange(&bot)) << c.what;
        EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), target) << c.what;
    }
}

TEST_F(OwnVehicleChangeTest, ALandingCraftRiderWithNothingWorthADropsAndAClaimBidsSixForABetterPlace) {
    BBChangeLandingCraft& behaviour = landing();
    // A gun of no strength in a car without a driver is worth nothing, the car without its driver nothing either.
    unitOf(*m_templates.findTemplate("gunnerAI")).m_battleStrength[CSTInfantry] = 0;
    ChangeSeat& car = craft("carAI", Vec3(200, 0, 200), 10.0f);
    ChangeSeat& gun = gunnerSeat(car);
    BotMain& bot = seatedIn(gun);
    heat(car, 1.0f);
    unitOf(*m_templates.findTemplate("carAI")).m_battleStrength[CSTInfantry] = 0;
    // Own and best score are both 0 here, so their ratio has no value; the behaviour must answer
    // with no bid.
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 0.0f) << "every place scores 0";
    EXPECT_EQ(behaviour.getTargetSlot(&bot), -1);

    // Only the car gets its worth back. The gun stays at 0, so any positive score for the driver
    // place beats it.
    unitOf(*m_templates.findTemplate("carAI")).m_battleStrength[CSTInfantry] = c_strength;
    claim(bot);
    // The claim has to be on the gun the bot sits in, or the next bid would be tested against the
    // wrong place.
    ASSERT_EQ(uint32_t(bot.getAddressedHandle()), handleOf(gun));
    // A claim gives a fixed 6 in place of the curve, which also avoids the ratio to an own score
    // of 0.
    EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), 6.0f) << "the driver place is better and the gun is claimed";
    EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&bot), handleOf(car));
    EXPECT_EQ(behaviour.updateUrge(&bot, false, 1.0f), 0.0f) << "a light update withdraws";
    EXPECT_FALSE(behaviour.getChangeGenerator()->isPlanRequested(&bot));
    EXPECT_EQ(uint32_t(behaviour.getTargetSlot(&bot)), handleOf(car)) << "and keeps the slot";
}

TEST_F(OwnVehicleChangeTest, ATeleportedBotKeepsItsPlaceOrIsHandedItBackByDetailFightAndClaim) {
    BBChangeTeleport& behaviour = teleport();
    struct Case {
        const char* what;
        // Detail matters only for an unclaimed bot: at full detail it makes no bid even without a
        // fight, while at lower detail it bids 2 once its fire share is low enough.
        BotLodLevel detail;
        float fire;  // the share of the fire urge against the move urge; below 0 the bot's first urges (one half)
        bool claimed;
        float urgency;
    };
    const Case cases[] = {
        {"full detail", BLLFull, 0.0f, false, 0.0f},
        {"lower detail, not fighting", BLLMedium, 0.0f, false, 2.0f},
        {"lower detail, fighting a tenth", BLLMedium, 0.1f, false, 0.0f},
        {"lower detail, its first urges", BLLLight, -1.0f, false, 0.0f},
        {"claimed at full detail", BLLFull, 0.5f, true, 6.0f},
    };
    for (const Case& c : cases) {
        BotMain& bot = seatedIn(craft("carAI", Vec3(200, 0, 200)));
        detail(bot, c.detail);
        // Long enough for the smoothed urges to settle on the shares.
        for (int step = 0; c.fire >= 0.0f && step < 60; ++step) {
            // The two amounts add up to 5 in each step, so the share is exact: at 0.1 the bot gets
            // 0.5 fire and 4.5 move, a tenth of the total.
            bot.addFireUrgency(5.0f * c.fire);
            bot.addMoveUrgency(5.0f * (1.0f - c.fire));
            bot.smoothUrgencies();
        }
        if (c.claimed) claim(bot);
        BBPChangeTeleport& plans = static_cast<BBPChangeTeleport&>(*behaviour.getChangeGenerator());
        EXPECT_EQ(behaviour.updateUrge(&bot, true, 1.0f), c.urgency) << c.what;
        // The slot stays at -1 even when a bid is made, since being handed back the own place is
        // not a move to another one. The place itself is named by the plan's target below.
        EXPECT_EQ(behaviour.getTargetSlot(&bot), -1) << c.what;
        EXPECT_EQ(plans.isPlanRequested(&bot), c.urgency > 0.0f) << c.what;
        if (c.urgency > 0.0f) {
            EXPECT_EQ(plans.getTarget(&bot), bot.getAIHandle()) << c.what << ": its own place";
            EXPECT_FALSE(plans.isSeatChange(&bot)) << c.what;
        }
    }
}

// The gun and the spare gun both 25: the spare (0.7) beats the bot's own (0.5) unless an order halves the others.
TEST_F(OwnVehicleChangeTest, ATeleportedGunnerOfAGroundVehicleWeighsTheFreeDriverPlaceWholeAndOrdersOnlyOthers) {
    BBChangeTeleport& behaviour = teleport();
    unitOf(*m_templates.findTemplate("gunnerAI")).m_battleStrength[CSTInfantry] = 25;
    unitOf(*m_templates.findTemplate("spareGunAI")).m_battleStrength[CSTInfantry] = 25;
    struct Case {
        const char* what;
        float orderWeight;
        bool spareWins;
    };
    for (const Case& c : {Case{"no order", 1.0f, true}, Case{"ordered at 0.5", 0.5f, false}}) {
        ChangeSeat& car = craft("carAI", Vec3(200, 0, 200));
        ChangeSeat& gun = gunnerSeat(car);
        ChangeSeat& spare = seatOf(car, "spareGunAI");
        BotMain& bot = seatedIn(gun);
        order(bot, c_id, {});
        // Written after order(), so that the weight of the case stands whatever order() left in
        // the record.
        bot.getBehaviourRecord()->m_orderWeight = c.orderWeight;
        bot.setOrdersEnabled(true);
        const float own = score(info(gun), false) * 0.5f;
        const float driver = score(info(car), true) * 1.0f * c.orderWeight;
        // With equal raw scores s, no order gives 0.7 s against the own 0.5 s, a ratio of 1.4 and
        // a curve input of 0.7. An order weight of 0.5 cuts the spare to 0.35 s, below the own
        // gun, which is not weighted by the order.
        const float other = score(info(spare), true) * 0.7f * c.orderWeight;
        // The driver place counts whole but must still lose in both cases, so that the contest is
        // between the two guns.
        ASSERT_LT(driver, own) << c.what;
        const float urgency = behaviour.updateUrge(&bot, true, 1.0f);
        if (!c.spareWins) {
            ASSERT_LT(other, own) << c.what;
            EXPECT_EQ(urgency, 0.0f) << c.what << ": the order does not touch the own place";
            EXPECT_FALSE(behaviour.getChangeGenerator()->isPlanRequested(&bot)) << c.what;
            continue;
        }
        ASSERT_GT(other, own) << c.what;
        ASSERT_LT(other, 2.0f * own) << c.what << ": the bid must not saturate";
        EXPECT_NEAR(urgency, fastRiseCurve(0.5f * other / own) * c_change, 1e-5f) << c.what;
        EXPECT_EQ(behaviour.getChangeGenerator()->getTarget(&bot), handleOf(spare)) << c.what;
        EXPECT_TRUE(behaviour.getChangeGenerator()->isSeatChange(&bot)) << c.what;
        EXPECT_TRUE(behaviour.getFlag(&bot)) << c.what << ": a new target";
    }
}

TEST_F(OwnVehicleChangeTest, TheKindsBuildTheBehavioursWithTheirOwnPlanBuilders) {
    BotBehaviourManager manager;
    // The id is tied to the kind name "Change" before anything of that kind is constructed.
    manager.setBehaviour(c_id, "Change");
    std::string error;
    std::unique_ptr<BotBehaviour> landed(manager.constructBehaviour(
        "Change", "BBChangeLandingCraft", "BBPChangeLandingCraft", 0, 0, "", nullptr, error));
    // An assert rather than an expect, because the next line dereferences the result. On failure
    // the error text filled by the manager is printed.
    ASSERT_NE(dynamic_cast<BBChangeLandingCraft*>(landed.get()), nullptr) << error;
    EXPECT_NE(dynamic_cast<BBPChangeLandingCraft*>(landed->getPlanGenerator()), nullptr);
    std::unique_ptr<BotBehaviour> moved(
        manager.constructBehaviour("Change", "BBChangeTeleport", "BBPChangeTeleport", 0, 0, "", nullptr, error));
    ASSERT_NE(dynamic_cast<BBChangeTeleport*>(moved.get()), nullptr) << error;
    EXPECT_NE(dynamic_cast<BBPChangeTeleport*>(moved->getPlanGenerator()), nullptr);
}

class OwnVehicleChangePlanTest : public OwnVehicleChangeTest {
protected:
    // X of Change(t, Parallel(ChangeVehicle(t), X)), or null for another shape.
    static BAPStatement* body(BAPStatement* root, uint32_t target) {
        // Each cast passes null on, so a null root or an unexpected node ends in a null result,
        // and the caller's own cast then fails its check. The target must match too: a plan of the
        // right shape for another vehicle is refused.
        auto* wrapper = dynamic_cast<BAPIWChange*>(root);
        auto* parallel = wrapper && wrapper->getValue() == target
                             ? dynamic_cast<BAPCombinerParallel*>(wrapper->getWrapped())
                             : nullptr;
        if (!parallel || parallel->getChildren().size() != 2) return nullptr;
        // The order of the children counts: the interrupt control comes first and the action
        // itself second.
        if (!dynamic_cast<BAPICChangeVehicle*>(parallel->getChildren()[0])) return nullptr;
        return parallel->getChildren()[1];
    }
};

TEST_F(OwnVehicleChangePlanTest, ALandingCraftPlanPressesUseToGetOutAndTheSelectKeyToChangeSeats) {
    // The builder is used directly, without a behaviour around it, so setTarget stands in for the
    // choice updateUrge would make.
    BBPChangeLandingCraft builder(c_id);
    ChangeSeat& boat = craft("boatAI", Vec3(20, 0, 20));
    ChangeSeat& gun = gunnerSeat(boat);
    BotMain& bot = seatedIn(boat);
    bot.getInput().m_values[kesk::orn2::io::c_PIYaw] = 1.0f;
    builder.setTarget(handleOf(boat), false, &bot);
    BAPStatement* out = builder.generatePlan(&bot);
    auto* use = dynamic_cast<BAPATrigger*>(body(out, handleOf(boat)));
    ASSERT_NE(use, nullptr) << "exactly the interrupt control and one trigger";
    EXPECT_EQ(use->getInput(), uint32_t(kesk::orn2::io::c_PIUse));
    EXPECT_EQ(use->getResourceMask(), 0x400u);
    EXPECT_EQ(yaw(bot), 1.0f) << "no input is reset";
    // The plan has to be the bot's current one before the next call, since reuse is judged against
    // what the bot is running.
    bot.setCurrentPlan(out);
    EXPECT_EQ(builder.generatePlan(&bot), out) << "the same target: handed back";

    builder.setTarget(handleOf(gun), true, &bot);
    BAPStatement* seat = builder.generatePlan(&bot);
    EXPECT_NE(seat, out);
    auto* select = dynamic_cast<BAPATrigger*>(body(seat, handleOf(gun)));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->getInput(), uint32_t(kesk::orn2::io::c_PIMenuSelect1));
    EXPECT_EQ(select->getResourceMask(), 0x4000u);
    bot.setCurrentPlan(seat);

    builder.setTarget(c_noHandle, true, &bot);
    // The builder itself clears the bot's current plan here; the test does not touch it between
    // the two checks.
    EXPECT_EQ(builder.generatePlan(&bot), nullptr) << "a seat that is gone";
    EXPECT_EQ(bot.getCurrentPlan(), nullptr);
}

TEST_F(OwnVehicleChangePlanTest, ATeleportQueuesTheBotOncePerBuildAndWaitsTwoSeconds) {
    // Without this call the side has no SAI and getSAI gives null, the situation the last test
    // relies on.
    m_main->createSAI();
    SAI* sai = m_main->getSAI(int32_t(c_side));
    ASSERT_NE(sai, nullptr);
    BBPChangeTeleport builder(c_id);
    ChangeSeat& car = craft("carAI", Vec3(20, 0, 20));
    ChangeSeat& gun = gunnerSeat(car);
    BotMain& bot = seatedIn(car);
    bot.getInput().m_values[kesk::orn2::io::c_PIYaw] = 1.0f;
    builder.setTarget(bot.getAIHandle(), false, &bot);
    BAPStatement* root = builder.generatePlan(&bot);
    auto* wait = dynamic_cast<BAPFlowCWait*>(body(root, bot.getAIHandle()));
    ASSERT_NE(wait, nullptr);
    // Every call is a real step of the wait, so the first one starts its clock. The flags begin as
    // not finished, so a step that writes neither counts as still waiting.
    const auto finishes = [&] {
        bool ok = true;
        bool finished = false;
        wait->execute(&bot, &ok, &finished);
        return ok && finished;
    };
    EXPECT_FALSE(finishes()) << "the wait starts on its first step";
    // The steps reach 1.9 and then 2.1, on either side of 2, so rounding of the clock cannot
    // decide the outcome.
    m_main->advanceTime(1.9f);
    EXPECT_FALSE(finishes());
    m_main->advanceTime(0.2f);
    EXPECT_TRUE(finishes()) << "over after 2 s";
    // Only the wait was executed, never the root, so the single entry comes from building the plan
    // and not from running it.
    EXPECT_EQ(sai->getTeleportedBots(), (std::list<int32_t>{int32_t(bot.getBotIndex())}));
    EXPECT_EQ(bot.getChangeTarget(), bot.getAIHandle()) << "told before the plan runs";
    EXPECT_EQ(yaw(bot), 1.0f) << "no input is reset";
    bot.setCurrentPlan(root);
    EXPECT_EQ(builder.generatePlan(&bot), root);
    EXPECT_EQ(sai->getTeleportedBots().size(), 1u) << "a reuse queues nothing";

    builder.setTarget(handleOf(gun), true, &bot);
    bot.setCurrentPlan(builder.generatePlan(&bot));
    auto* select = dynamic_cast<BAPATrigger*>(body(bot.getCurrentPlan(), handleOf(gun)));
    ASSERT_NE(select, nullptr) << "a seat change presses the select key";
    EXPECT_EQ(select->getResourceMask(), 0x4000u);
    EXPECT_EQ(sai->getTeleportedBots().size(), 1u) << "and queues nothing";
    // The test frees the last plan itself and then clears the pointer, so the bot is not left
    // holding a deleted plan.
    delete bot.getCurrentPlan();
    bot.setCurrentPlan(nullptr);
}

TEST_F(OwnVehicleChangePlanTest, ATeleportOfASideWithoutAStrategicAIStillWaits) {
    ASSERT_EQ(m_main->getSAI(int32_t(c_side)), nullptr);
    BBPChangeTeleport builder(c_id);
    BotMain& bot = seatedIn(craft("carAI", Vec3(20, 0, 20)));
    builder.setTarget(bot.getAIHandle(), false, &bot);
    // This plan is never given to the bot, so the test owns it and body() only borrows it.
    std::unique_ptr<BAPStatement> root(builder.generatePlan(&bot));
    EXPECT_NE(dynamic_cast<BAPFlowCWait*>(body(root.get(), bot.getAIHandle())), nullptr);
}

}  // namespace
}  // namespace ownvehiclechangetest
