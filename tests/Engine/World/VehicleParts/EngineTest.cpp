/*
 * Exercises a vehicle's engine from its template through to its networked copy. A test first sets
 * values on the shared motor template, then makes a vehicle from it and takes the Engine out with
 * engineOf. Input arrives in m_input; update turns it into a lever, combines that with the wheel
 * load held by the physics node, and writes throttle, brake, gear and steering back to the same
 * node. m_running decides whether input and throttle take effect, while m_disabled keeps the start
 * message from setting it. Many tests write these fields directly, so that one update or message
 * can be checked against exact numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Engine/Io/Input/PlayerInput.h"
#include "../Networkable/ReplicationFakes.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "VehicleFixture.h"

namespace vehiclepartstest {
namespace enginetest {
namespace {

// The step handed to each update. The gear change timer results depend on it: 0.5 less 1/30 leaves
// 0.466667, and 0.02 is less than one step, so that timer ends at 0.
constexpr float c_tick = 1.0f / 30.0f;

// Adds nothing to the shared fixture. gtest builds a new fixture object for each test, while the
// cases inside one test share the same templates unless they replace them.
class EngineTest : public VehicleTest {};

TEST_F(EngineTest, TheTemplateKeepsItsTypesAndGearsInRange) {
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->getClassId(), 38006u);
    // The one template object answers to its own class id and to three others, with the same
    // pointer each time.
    for (uint32_t id : {38006u, 38013u, 38001u, 38014u}) EXPECT_EQ(motor->queryClass(id), motor) << id;
    EXPECT_NE(motor->queryInterface(574000), nullptr);
    EXPECT_NE(motor->queryInterface(50021), nullptr);
    // Types 0 to 26 are kept. A number outside that range, above or below, becomes 26 and not the
    // nearest end, so -1 gives 26 and not 0.
    const struct {
        int32_t given, kept;
    } types[] = {{9, 9}, {0, 0}, {26, 26}, {27, 26}, {-1, 26}, {25, 25}};
    for (const auto& c : types) {
        motor->setEngineType(c.given);
        EXPECT_EQ(motor->getEngineType(), c.kept) << c.given;
    }
    // Gears are limited to the nearest end of 1 to 5: 9 becomes 5, while 0 and -3 become 1.
    const struct {
        int32_t given, kept;
    } gears[] = {{9, 5}, {0, 1}, {-3, 1}, {3, 3}, {5, 5}};
    for (const auto& c : gears) {
        motor->setNumberOfGears(c.given);
        EXPECT_EQ(motor->getNumberOfGears(), c.kept) << c.given;
    }
}

// The torque curve runs through its six keys; the gear curve ramps from its base 1 to its first key at 20 %.
TEST_F(EngineTest, TheCurvesInterpolateTheirKeys) {
    // The point at 0.1 lies halfway up the gear curve's opening ramp: 2.25 is 1 plus half of 2.5,
    // which puts the first key at 3.5. From there the curve falls to 0.94 at full fraction.
    const struct {
        const OverTimeDistribution& curve;
        float fraction, value;
    } cases[] = {
        {motor->torqueCurve(), 0.0f, 0.7f},    {motor->torqueCurve(), 0.05f, 0.75f},
        {motor->torqueCurve(), 0.725f, 0.925f}, {motor->torqueCurve(), 1.0f, 0.7f},
        {motor->gearCurve(), 0.0f, 1.0f},      {motor->gearCurve(), 0.1f, 2.25f},
        {motor->gearCurve(), 0.5f, 1.85f},     {motor->gearCurve(), 1.0f, 0.94f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve.valueAt(c.fraction), c.value, 1e-5f) << c.fraction;
}

// The type, torque and differential lines are expected in every case, even at their defaults,
// where the type is written as an empty word after the blank. The gearbox and heat lines appear
// only in the cases that set them.
TEST_F(EngineTest, SavesItsOwnLinesAfterTheTurningOnes) {
    const std::string head = "ObjectTemplate.create Engine motor\n";
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // template to change as its argument.
        void (*set)(EngineTemplate&);
        const char* lines;
    } cases[] = {
        {"defaults", [](EngineTemplate&) {},
         "ObjectTemplate.setEngineType \nObjectTemplate.setTorque 60\nObjectTemplate.setDifferential 10\n"},
        {"a named type and the gearbox",
         [](EngineTemplate& t) {
             t.setEngineType(c_ETTank);
             t.setNumberOfGears(4);
             t.m_gearUp = 0.8f;
             t.m_gearDown = 0.25f;
             t.m_gearChangeTime = 2.5f;
             // Zero is a real setting here and must be written out; it does not mean that the
             // value is unset.
             t.m_noPropellerEffectAtSpeed = 0.0f;
             t.m_torque = 80.0f;
         },
         "ObjectTemplate.setEngineType c_ETTank\nObjectTemplate.setTorque 80\nObjectTemplate.setDifferential 10\n"
         "ObjectTemplate.setNumberOfGears 4\nObjectTemplate.setGearUp 0.8\nObjectTemplate.setGearDown 0.25\n"
         "ObjectTemplate.setGearChangeTime 2.5\nObjectTemplate.setNoPropellerEffectAtSpeed 0\n"},
        {"a type without a name is written as its number", [](EngineTemplate& t) { t.setEngineType(18); },
         "ObjectTemplate.setEngineType 18\nObjectTemplate.setTorque 60\nObjectTemplate.setDifferential 10\n"},
        {"the heat lines",
         [](EngineTemplate& t) {
             t.m_heatIncrement = 0.2f;
             t.m_coolingFactor = 0.01f;
             t.setHeatBarType(c_HBTGreen);
             t.m_inverseHeatBar = true;
         },
         "ObjectTemplate.setEngineType \nObjectTemplate.setTorque 60\nObjectTemplate.setDifferential 10\n"
         "ObjectTemplate.HeatIncrement 0.2\nObjectTemplate.CoolingFactor 0.01\nObjectTemplate.setHeatBarType G\n"
         "ObjectTemplate.InverseHeatBar 1\n"},
        {"a blue bar",
         [](EngineTemplate& t) {
             // An increment of 0 still counts as heating and brings out the heat lines, unlike the
             // untouched default. The cooling line stays away because this case leaves that factor
             // alone.
             t.m_heatIncrement = 0.0f;
             t.setHeatBarType(c_HBTBlue);
         },
         "ObjectTemplate.setEngineType \nObjectTemplate.setTorque 60\nObjectTemplate.setDifferential 10\n"
         "ObjectTemplate.HeatIncrement 0\nObjectTemplate.setHeatBarType B\n"},
        {"no heat lines without heating, whatever else is set",
         [](EngineTemplate& t) {
             // The heat increment decides for the whole group: with it left at its default, the
             // cooling, bar type and inverse lines are all dropped.
             t.m_coolingFactor = 0.5f;
             t.setHeatBarType(c_HBTGreen);
             t.m_inverseHeatBar = true;
         },
         "ObjectTemplate.setEngineType \nObjectTemplate.setTorque 60\nObjectTemplate.setDifferential 10\n"},
    };
    for (const auto& c : cases) {
        // Each case starts from a new template of the same name, so no value carries over from the
        // case before. The loop works on t from here, not on the fixture's motor pointer.
        world.templates->removeTemplate(world.templates->getTemplate("motor"));
        auto* t = dynamic_cast<EngineTemplate*>(world.templates->createTemplateByTypeName("Engine", "motor"));
        ASSERT_NE(t, nullptr);
        c.set(*t);
        // Comparing the whole text also checks the order of the lines and that no extra line is
        // written.
        EXPECT_EQ(saved(t), head + c.lines) << c.what;
    }
}

// Bit 16 starts the engine as it is made and holds its roll input at full.
TEST_F(EngineTest, ASelfStartingEngineRunsWithoutAPlayer) {
    // The type is set before make because the engine is already running when make returns, before
    // any update or message.
    motor->setEngineType(c_ETRocket);
    Engine* rocket = engineOf(make());
    ASSERT_NE(rocket, nullptr);
    EXPECT_TRUE(rocket->m_running);
    rocket->update(c_tick, 0);
    EXPECT_EQ(rocket->m_input.z, 1.0f);
    // From rest with a full lever and no load, one update gives 0.05 x 1 = 0.05.
    EXPECT_NEAR(rocket->getEngineNode()->m_throttle, 0.05f, 1e-6f);

    motor->setEngineType(c_ETCar);
    Engine* car = engineOf(make());
    EXPECT_FALSE(car->m_running);
}

// The bindings choose the axis: the throttle input lands on roll, which is z, and the yaw input on
// x. Pitch is left unbound.
TEST_F(EngineTest, InputReachesTheAxesOnlyWhileRunning) {
    motor->setInputToRoll(io::c_PIThrottle);
    motor->setInputToYaw(io::c_PIYaw);
    Engine* engine = engineOf(make());
    kesk::vd::PlayerInput input;
    input.setPresent(io::c_PIThrottle, true);
    input.setPresent(io::c_PIYaw, true);
    input.m_values[io::c_PIThrottle] = 0.75f;
    input.m_values[io::c_PIYaw] = std::numeric_limits<float>::quiet_NaN();
    // Starting from ones shows that a stopped engine clears its axes rather than leaving old input
    // in place.
    engine->m_input = Vec3(1, 1, 1);
    engine->handleInput(input);
    EXPECT_EQ(engine->m_input, Vec3()) << "a stopped engine takes nothing";
    engine->m_running = true;
    engine->handleInput(input);
    EXPECT_EQ(engine->m_input, Vec3(0, 0, 0.75f)) << "an unbound pitch and a yaw that is no number read 0";
}

// Messages 4 and 5 start and stop; 20 and 21 stop, and disable only when the governing armour sends them; 19
// enables again from that armour and restarts whenever the vehicle is taken.
TEST_F(EngineTest, MessagesStartStopAndDisableByTheGoverningArmour) {
    // The hull carries the armour above the engine and turns critical below 3 hit points, so 2 is
    // critical and 8 is not.
    hull->m_hasArmor = true;
    hull->m_canBeRepairedAndDestroyed = true;
    hull->m_criticalDamage = 3.0f;
    auto* vehicle = static_cast<Vehicle*>(make(true));
    Engine* engine = engineOf(vehicle);
    auto* armor = static_cast<IArmor*>(vehicle->getComponent(IID_IArmor, IID_IArmor));
    ASSERT_NE(armor, nullptr);

    engine->handleMessage(4, 0);
    EXPECT_TRUE(engine->m_running);
    engine->handleMessage(5, 0);
    EXPECT_FALSE(engine->m_running);
    // Started again so that message 21 has a running engine to stop. Sent by hand, outside a
    // change of the armour's state, it stops the engine without disabling it.
    engine->handleMessage(4, 0);
    engine->handleMessage(21, 0);
    EXPECT_FALSE(engine->m_running);
    EXPECT_FALSE(engine->m_disabled) << "not from the armour";

    // No message is sent by hand here: changing the hit points is enough for the armour to reach
    // the engine.
    armor->setHitPoints(2.0f);
    EXPECT_TRUE(engine->m_disabled) << "critical";
    engine->handleMessage(4, 0);
    EXPECT_FALSE(engine->m_running) << "a disabled engine does not start";
    // Repair clears the disabled mark, but the engine stays off because the vehicle is not
    // occupied.
    armor->setHitPoints(8.0f);
    EXPECT_FALSE(engine->m_disabled);
    EXPECT_FALSE(engine->m_running) << "nobody has taken the vehicle";

    armor->setHitPoints(0.0f);
    EXPECT_TRUE(engine->m_disabled) << "destroyed";
    // Message 19 looks at two separate things: occupied lets the engine restart, but since the
    // armour is not the sender the disabled mark stays.
    vehicle->occupied = true;
    engine->handleMessage(19, 0);
    EXPECT_TRUE(engine->m_running) << "taken, even while disabled";
    EXPECT_TRUE(engine->m_disabled);
}

// One update from a set state: the roll input is the lever (no throttle range), the throttle follows
// 2 x (lever - load) with a lag of 0.05, within [-1, 1.2]; the brake works against the motion; heat, gears and
// the gear change timer follow.
TEST_F(EngineTest, TheUpdateStep) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Defaults describe a running engine at full lever with one gear and no load, so a case names
    // only what differs. Designated initializers must follow the order of declaration, so moving a
    // field breaks the cases that name it.
    struct Case {
        const char* what;
        bool running = true;
        float input = 1.0f, throttle = 0.0f, load = 0.0f;
        float heat = 0.0f, heatIncrement = -1.0f, cooling = 0.0f;
        int32_t gears = 1, gear = 1;
        float timer = 0.0f, changeTime = 1.0f;
        float throttleAfter = 0.0f;
        bool brake = false;
        int32_t gearAfter = 1;
        float heatAfter = 0.0f, timerAfter = 0.0f;
        bool runningAfter = true;
    };
    // The throttle moves by 0.05 x (lever - load - throttle / 2). With lever 1, load 0.2 and
    // throttle 0.5 that is 0.05 x 0.55 = 0.0275, giving 0.5275. Heat uses the throttle after this
    // move: 0.5 + 1.025 x 0.1 - 0.02 = 0.5825. Starting at 0.95 it would reach 1.0325, so it is
    // held at 1 and the engine stops with its throttle at 0.
    const Case cases[] = {
        {.what = "the lag", .throttleAfter = 0.05f},
        {.what = "the load holds it back", .throttle = 0.5f, .load = 0.2f, .throttleAfter = 0.5275f},
        {.what = "at most 1.2", .throttle = 1.2f, .load = -1.0f, .throttleAfter = 1.2f},
        {.what = "at least -1", .input = -1.0f, .throttle = -1.0f, .throttleAfter = -1.0f},
        {.what = "braking against the motion", .input = -1.0f, .throttle = 0.5f, .throttleAfter = 0.4375f,
         .brake = true},
        {.what = "a stopped engine closes its throttle", .running = false, .throttle = 0.5f, .throttleAfter = 0.0f,
         .runningAfter = false},
        {.what = "a load that is no number keeps the throttle", .throttle = 0.3f, .load = nan,
         .throttleAfter = 0.3f},
        {.what = "heat rises by |throttle| x increment - cooling", .throttle = 1.0f, .heat = 0.5f,
         .heatIncrement = 0.1f, .cooling = 0.02f, .throttleAfter = 1.025f, .heatAfter = 0.5825f},
        {.what = "at 1 it overheats and stops", .throttle = 1.0f, .heat = 0.95f, .heatIncrement = 0.1f,
         .cooling = 0.02f, .throttleAfter = 0.0f, .heatAfter = 1.0f, .runningAfter = false},
        {.what = "a stopped engine cools", .running = false, .heat = 0.5f, .heatIncrement = 0.1f, .cooling = 0.02f,
         .heatAfter = 0.48f, .runningAfter = false},
        {.what = "one gear up past gearUp once the timer has run out", .throttle = 1.0f, .gears = 3,
         .throttleAfter = 1.025f, .gearAfter = 2},
        {.what = "no upshift while the timer runs", .throttle = 1.0f, .gears = 3, .timer = 0.5f,
         .throttleAfter = 1.025f, .timerAfter = 0.466667f},
        {.what = "one gear down below gearDown", .input = 0.0f, .gears = 3, .gear = 3, .gearAfter = 2},
        {.what = "the timer stops at 0", .timer = 0.02f, .throttleAfter = 0.05f},
        {.what = "no change time readies the gearbox at once", .timer = 1.0f, .changeTime = 0.0f,
         .throttleAfter = 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four template values are written for every case, defaults included, so nothing is
        // left over from the previous one.
        motor->m_heatIncrement = c.heatIncrement;
        motor->m_coolingFactor = c.cooling;
        motor->m_gearChangeTime = c.changeTime;
        motor->setNumberOfGears(c.gears);
        Engine* engine = engineOf(make());
        PhysicsEngine* node = engine->getEngineNode();
        ASSERT_NE(node, nullptr);
        engine->m_running = c.running;
        engine->m_heat = c.heat;
        engine->m_input.z = c.input;
        node->m_throttle = c.throttle;
        node->m_wheelFeedback = c.load;
        // The load is not divided by this count: the expected throttles use the full 0.2 although
        // the count is 2. Update then clears both, ready for the next step's feedback.
        node->m_feedbackCount = 2.0f;
        node->m_gear = c.gear;
        node->m_gearChangeTimer = c.timer;
        engine->update(c_tick, 0);
        EXPECT_NEAR(node->m_throttle, c.throttleAfter, 1e-5f);
        // The brake needs lever and throttle of opposite sign: lever -1 brakes at throttle 0.5 but
        // not at throttle -1.
        EXPECT_EQ(node->m_brake, c.brake);
        EXPECT_EQ(node->m_gear, c.gearAfter);
        EXPECT_NEAR(engine->m_heat, c.heatAfter, 1e-5f);
        EXPECT_NEAR(node->m_gearChangeTimer, c.timerAfter, 1e-5f);
        EXPECT_EQ(engine->m_running, c.runningAfter);
        EXPECT_EQ(node->m_wheelFeedback, 0.0f);
        EXPECT_EQ(node->m_feedbackCount, 0.0f);
        // NaN compares unequal even to itself, so this check could not pass for the case whose
        // load is no number.
        if (!std::isnan(c.load)) {
            EXPECT_EQ(node->m_previousFeedback, c.load);
        }
    }
}

// With a throttle range the lever is the roll angle's share of it, and the yaw's share of its range steers.
TEST_F(EngineTest, TheLeverAndTheSteeringAreSharesOfTheirRanges) {
    motor->m_maxSpeed = Vec3();
    // Roll 2 of 4 gives a lever of 0.5, and 0.05 x 0.5 = 0.025 of throttle; yaw 5 of 10 gives a
    // steering of 0.5. The roll input is not set, so the lever must come from the angle.
    motor->m_maxRotation = Vec3(10, 0, 4);
    Engine* engine = engineOf(make());
    engine->m_running = true;
    engine->m_rotation = Vec3(5, 0, 2);
    engine->update(c_tick, 0);
    EXPECT_NEAR(engine->getEngineNode()->m_throttle, 0.025f, 1e-6f);
    EXPECT_NEAR(engine->getEngineNode()->m_steer, 0.5f, 1e-6f);
}

// The engine is created straight from its template, outside a vehicle. Running at full input
// against a load of 0.4 it would otherwise reach 0.05 x 0.6 = 0.03, but the throttle stays 0 and
// even the feedback is not cleared.
TEST_F(EngineTest, AnEngineOfNothingNeverTouchesItsNode) {
    IObject* loose = motor->createObject();
    auto* engine = dynamic_cast<Engine*>(loose);
    ASSERT_NE(engine, nullptr);
    engine->m_running = true;
    engine->m_input.z = 1.0f;
    engine->getEngineNode()->m_wheelFeedback = 0.4f;
    engine->update(c_tick, 0);
    EXPECT_EQ(engine->getEngineNode()->m_throttle, 0.0f);
    EXPECT_EQ(engine->getEngineNode()->m_wheelFeedback, 0.4f);
    // The test made this object itself and belongs to no vehicle that would take it along, so it
    // is destroyed here.
    loose->destroy();
}

// Its networkable carries the running and damage flags, the node's values and the turning part's rotation from
// one engine to another of the template.
TEST_F(EngineTest, ItsNetworkableCarriesItsStateToAnotherEngine) {
    // Gear count and rotation limits are set before both engines are made from this one template,
    // so sender and receiver share the same ranges.
    motor->setNumberOfGears(4);
    motor->m_minRotation = Vec3(-0.5f, 0, -1);
    motor->m_maxRotation = Vec3(0.5f, 0, 1);
    Engine* sent = engineOf(make());
    Engine* shown = engineOf(make());
    ASSERT_NE(sent, nullptr);
    ASSERT_NE(shown, nullptr);
    sent->m_running = true;
    sent->m_isCriticallyDamaged = true;
    PhysicsEngine* node = sent->getEngineNode();
    ASSERT_NE(node, nullptr);
    node->m_brake = true;
    node->m_gear = 3;
    node->m_throttle = 0.75f;
    node->m_steer = -0.5f;
    node->m_wheelFeedback = 0.25f;
    sent->m_rotation = Vec3(0.2f, 0.1f, 0.6f);
    sent->m_rotationSpeed = Vec3(0, 0, -0.3f);
    // Yaw and roll have limits but pitch has none. The stale 0.4 shows that the receiver's pitch
    // is overwritten with 0, and the sender's 0.1 does not come through.
    shown->m_rotation = Vec3(0, 0.4f, 0);
    // The mask, three flags, the gear of 4 in 3 bits, three rotations, three node values and the count.
    EXPECT_EQ(nettest::replicateOnce<EngineNetworkable>(sent, shown, 0x3FF), 10u + 3 + 3 + 48 + 36 + 32);
    EXPECT_TRUE(shown->m_running);
    // The sender's critical damage flag arrives as the receiver's disabled mark.
    EXPECT_TRUE(shown->m_disabled);
    PhysicsEngine* received = shown->getEngineNode();
    EXPECT_TRUE(received->m_brake);
    EXPECT_EQ(received->m_gear, 3);
    // The node values travel in 12 bits each and the rotations in 16, hence the wider tolerance
    // here than for the angles below.
    EXPECT_NEAR(received->m_throttle, 0.75f, 2e-3f);
    EXPECT_NEAR(received->m_steer, -0.5f, 2e-3f);
    EXPECT_NEAR(received->m_wheelFeedback, 0.25f, 2e-3f);
    EXPECT_NEAR(shown->m_rotation.x, 0.2f, 1e-4f);
    EXPECT_EQ(shown->m_rotation.y, 0.0f);
    EXPECT_NEAR(shown->m_rotation.z, 0.6f, 1e-4f);
    EXPECT_NEAR(shown->m_rotationSpeed.z, -0.3f, 1e-4f);
}

}  // namespace
}  // namespace enginetest
}  // namespace vehiclepartstest
