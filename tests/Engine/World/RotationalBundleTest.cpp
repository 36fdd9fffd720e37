/*
 * Checks how a rotating part turns input, speed, acceleration and limits into angles, and how its
 * template accepts, refuses and saves those settings. Some tests call updateAxis directly on a
 * parentless part to isolate one axis; others mount the part on a hull and call update, because a
 * root part does not turn. Angles are in degrees, with x as yaw, y as pitch and z as roll. Angle,
 * speed and remembered input stay on the part between ticks, so the tick tables depend on their
 * order. The settings live on the template, which tests may change while a part exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ArmorFakes.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/RotationalBundle.h"
#include "SimpleObjectFakes.h"
#include "support/LogCapture.h"
#include "support/PhysicsNodeFake.h"

namespace worldtest {
namespace rotationalbundletest {
namespace {

// A node that stays on the test's stack; a reference held at the object's end is the object's to give back.
class MovingNode final : public testsupport::PhysicsNodeFake {};

// The fake members are destroyed before the base fixture, so they are gone by the time its
// destructor runs.
class RotationalBundleTest : public SimpleObjectFixture {
protected:
    RotationalBundleTemplate* rotational(const char* name) {
        auto* t = dynamic_cast<RotationalBundleTemplate*>(create("RotationalBundle", name));
        // The ObjectTemplate console lines act on the active template, so a test can run them
        // right after this call. The result is null if creation gave another type.
        if (t) manager->setActiveTemplate(t);
        return t;
    }
    // A hull carrying one part of `part`'s template at `entry`; the part is the hull's first child.
    IObject* mounted(RotationalBundleTemplate* part, const Mat4& entry = Mat4::identity()) {
        auto* hull = dynamic_cast<BundleTemplate*>(manager->getTemplate("Hull"));
        if (!hull) hull = dynamic_cast<BundleTemplate*>(create("Bundle", "Hull"));
        // The Hull template is shared by later calls in a test. Clearing it keeps the new part the
        // first and only child, which partOf relies on.
        hull->clearChildren();
        // addTemplate runs first, as an argument, and its result tells setChildMatrix which child
        // gets the entry matrix.
        hull->setChildMatrix(entry, hull->addTemplate(part->getName()));
        IObject* object = hull->createObject();
        if (object) object->init();
        return object;
    }
    // The cast is unchecked, so the hull must be non-null and its first child must be a part made
    // by mounted.
    static RotationalBundle* partOf(IObject* hull) { return static_cast<RotationalBundle*>(hull->getFirstChild()); }

    ScopedPhysicsFakes physics;
    ScopedArmorPool armors;
};

TEST_F(RotationalBundleTest, TemplateClassAndDefaults) {
    RotationalBundleTemplate* t = rotational("Turret");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getClassId(), CID_RotationalBundleTemplate);
    for (uint32_t id : {38013u, 38001u, 38014u, 37999u}) EXPECT_EQ(t->queryClass(id), t) << id;
    EXPECT_EQ(t->queryClass(38002), nullptr);
    EXPECT_EQ(t->m_maxSpeed, Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(t->m_acceleration, Vec3(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(t->m_minRotation, Vec3());
    // 55 is also what an out-of-range input id reads back as, as the next test shows.
    for (int32_t axis = 0; axis < 3; ++axis) EXPECT_EQ(t->getInputTo(axis), 55);
    EXPECT_FALSE(t->hasLesserYawAtSpeed());

    IObject* object = t->createObject();
    auto* part = dynamic_cast<RotationalBundle*>(object);
    ASSERT_NE(part, nullptr);
    // Masking with both flags and comparing with both requires the two together, while other flags
    // may be set freely.
    EXPECT_EQ(object->m_flags & (hasUpdate | ownPhysicsNode), hasUpdate | ownPhysicsNode);
    EXPECT_EQ(part->m_forward, Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(part->m_firstUpdate);
    destroy(object);
}

TEST_F(RotationalBundleTest, SettersRefuseBadInputIdsAndNonPositiveSpeeds) {
    RotationalBundleTemplate* t = rotational("Turret");
    const struct {
        int32_t given;
        // The accepted range is 0 to 55: 54 and 55 are kept as given, while 56 and negative ids
        // read back as 55. The last entry is the smallest int32_t, written as a subtraction
        // because 2147483648 does not fit an int literal.
        int32_t kept;
    } ids[] = {{0, 0}, {54, 54}, {55, 55}, {56, 55}, {-1, 55}, {-2147483647 - 1, 55}};
    for (const auto& c : ids) {
        t->setInputToPitch(c.given);
        EXPECT_EQ(t->getInputToPitch(), c.kept) << c.given;
    }
    // Negative, zero and NaN values all leave the setting off at 0. NaN needs its own case because
    // comparing it with zero is false either way.
    t->setLesserYawAtSpeed(-3.0f);
    t->setLesserYawAtSpeed(0.0f);
    t->setLesserYawAtSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(t->hasLesserYawAtSpeed());
    EXPECT_EQ(t->getLesserYawAtSpeed(), 0.0f);
    t->setLesserYawAtSpeed(4.0f);
    // A refused value does not switch the setting off: the earlier 4 stays in force.
    t->setLesserYawAtSpeed(-1.0f);
    EXPECT_TRUE(t->hasLesserYawAtSpeed());
    EXPECT_EQ(t->getLesserYawAtSpeed(), 4.0f);
}

TEST_F(RotationalBundleTest, ConsolePropertiesActOnlyOnARotationalTemplate) {
    RotationalBundleTemplate* t = rotational("Turret");
    // Vectors are written as x/y/z. The ids 99 and -3 lie outside the input range and end up as
    // 55, while the negative acceleration is accepted with its sign.
    runAll({"ObjectTemplate.setMinRotation -10/-5/0", "ObjectTemplate.setMaxRotation 10/5/0",
            "ObjectTemplate.setPivotPosition 0/1/2", "ObjectTemplate.setMaxSpeed 2/3/4",
            "ObjectTemplate.setAcceleration -1/1/0", "ObjectTemplate.setContinousRotationSpeed 0/0/7",
            "ObjectTemplate.setInputToYaw 4", "ObjectTemplate.setInputToPitch 99", "ObjectTemplate.setInputToRoll -3",
            "ObjectTemplate.setAutomaticReset 1", "ObjectTemplate.automaticYawStabilization 1",
            "ObjectTemplate.automaticPitchStabilization 1", "ObjectTemplate.setLesserYawAtSpeed 6",
            "ObjectTemplate.rememberExcessInput 1"});
    EXPECT_EQ(t->m_minRotation, Vec3(-10.0f, -5.0f, 0.0f));
    EXPECT_EQ(t->m_maxRotation, Vec3(10.0f, 5.0f, 0.0f));
    EXPECT_EQ(t->m_pivotPosition, Vec3(0.0f, 1.0f, 2.0f));
    EXPECT_EQ(t->m_maxSpeed, Vec3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(t->m_acceleration, Vec3(-1.0f, 1.0f, 0.0f));
    EXPECT_EQ(t->m_continousRotationSpeed, Vec3(0.0f, 0.0f, 7.0f));
    EXPECT_EQ(t->getInputToYaw(), 4);
    EXPECT_EQ(t->getInputToPitch(), 55);
    EXPECT_EQ(t->getInputToRoll(), 55);
    EXPECT_TRUE(t->m_automaticReset && t->m_automaticYawStabilization && t->m_automaticPitchStabilization);
    EXPECT_TRUE(t->getRememberExcessInput());
    EXPECT_EQ(t->getLesserYawAtSpeed(), 6.0f);
    EXPECT_EQ(run("ObjectTemplate.inputToYaw"), "4");
    EXPECT_EQ(run("ObjectTemplate.maxSpeed"), "2/3/4");

    manager->setActiveTemplate(create("Bundle", "Plain"));
    // A plain bundle template is active now, so the command must answer with some text and leave
    // the earlier rotational template alone.
    EXPECT_NE(run("ObjectTemplate.setInputToYaw 2"), "");
    EXPECT_EQ(t->getInputToYaw(), 4);
}

// One axis step from a given state, on a part without a parent so only updateAxis moves it.
TEST_F(RotationalBundleTest, SpeedModeAxisStep) {
    struct Case {
        const char* what;
        float acc, cont, maxSpeed, min, max;
        float startAngle, input;
        int ticks;
        float angle, speed;
        bool atLimit;
    };
    // With one-second ticks, speed moves by |acc| toward input x maxSpeed, and then speed plus
    // spin is added to the angle. For "spin on top of the speed" that is 1 + 3 = 4 while the
    // stored speed stays 1. Equal limits of 0 mean unlimited, so 180 + 1 = 181 wraps to -179. With
    // limits of -10 and 10, 9 + 5 = 14 is cut to 10 and the flag is set, but the speed stays 5.
    const Case cases[] = {
        {"speed grows by |acc| toward input x maxSpeed", 0.5f, 0, 2, 0, 0, 0, 1, 1, 0.5f, 0.5f, false},
        {"speed stops at input x maxSpeed", 10, 0, 2, 0, 0, 0, 1, 2, 4, 2, false},
        {"negative acceleration turns against the input", -0.5f, 0, 2, 0, 0, 0, 1, 1, -0.5f, -0.5f, false},
        {"zero acceleration: only the spin turns it", 0, 3, 2, 0, 0, 0, 1, 2, 6, 0, false},
        {"spin on top of the speed", 1, 3, 2, 0, 0, 0, 1, 1, 4, 1, false},
        {"no acceleration and no spin skips the axis", 0, 0, 2, -5, 5, 50, 1, 1, 50, 0, true},
        {"unlimited wraps 181 to -179", 0, 1, 2, 0, 0, 180, 0, 1, -179, 0, false},
        {"unlimited wraps -181 to 179", 0, -1, 2, 0, 0, -180, 0, 1, 179, 0, false},
        {"a limited axis stops at its maximum", 10, 0, 5, -10, 10, 9, 1, 1, 10, 5, true},
        {"a limited axis stops at its minimum", 10, 0, 5, -10, 10, -9, -1, 1, -10, -5, true},
        {"inside the limits clears the flag", 10, 0, 5, -10, 10, 0, 1, 1, 5, 5, false},
    };
    RotationalBundleTemplate* t = rotational("Turret");
    for (const Case& c : cases) {
        t->m_acceleration = Vec3(c.acc, 0.0f, 0.0f);
        t->m_continousRotationSpeed = Vec3(c.cont, 0.0f, 0.0f);
        t->m_maxSpeed = Vec3(c.maxSpeed, 1.0f, 1.0f);
        t->m_minRotation = Vec3(c.min, 0.0f, 0.0f);
        t->m_maxRotation = Vec3(c.max, 0.0f, 0.0f);
        // A new part for each case starts without speed or remembered input from the case before.
        auto* part = static_cast<RotationalBundle*>(t->createObject());
        part->m_rotation.x = c.startAngle;
        part->m_input.x = c.input;
        // Preset to true so that a false result proves the step cleared it. In the skipped case it
        // stays true, and the angle stays at 50 although the maximum is 5.
        part->m_atLimit = true;
        for (int i = 0; i < c.ticks; ++i) part->updateAxis(t, 0, 1.0f);
        EXPECT_FLOAT_EQ(part->m_rotation.x, c.angle) << c.what;
        EXPECT_FLOAT_EQ(part->m_rotationSpeed.x, c.speed) << c.what;
        EXPECT_EQ(part->m_atLimit, c.atLimit) << c.what;
        EXPECT_EQ(part->m_rotation.y, 0.0f) << c.what << ": other axes stay";
        destroy(part);
    }
}

TEST_F(RotationalBundleTest, AutomaticResetDrivesTheAngleToItsTargetAndBack) {
    RotationalBundleTemplate* t = rotational("Rudder");
    t->m_automaticReset = true;
    t->m_acceleration = Vec3(10.0f, 0.0f, 0.0f);
    // This mode moves the angle directly and leaves m_rotationSpeed at 0, as checked after the
    // ticks. The step is the acceleration of 10 a second, not capped by the default maximum speed
    // of 1.
    t->m_continousRotationSpeed = Vec3(99.0f, 0.0f, 0.0f);  // never added in this mode
    t->m_maxRotation = Vec3(30.0f, 0.0f, 0.0f);
    t->m_minRotation = Vec3(-20.0f, 0.0f, 0.0f);
    auto* part = static_cast<RotationalBundle*>(t->createObject());
    struct Tick {
        float input;
        float angle;
    };
    // Input 1 aims at the maximum of 30, input -1 at the minimum of -20 and input 0 at the middle,
    // 0. The angle goes 10, 20, 30 and holds, then returns through 20 and 10 to 0. Repeated rows
    // check that it rests on the target instead of overshooting.
    const Tick ticks[] = {{1, 10}, {1, 20}, {1, 30}, {1, 30}, {0, 20}, {0, 10}, {0, 0}, {0, 0},
                          {-1, -10}, {-1, -20}, {-1, -20}, {0, -10}};
    int i = 0;
    for (const Tick& tick : ticks) {
        part->m_input.x = tick.input;
        part->updateAxis(t, 0, 1.0f);
        EXPECT_FLOAT_EQ(part->m_rotation.x, tick.angle) << "tick " << i++;
    }
    EXPECT_EQ(part->m_rotationSpeed.x, 0.0f);

    // A negative acceleration aims at the mirrored target.
    t->m_acceleration.x = -10.0f;
    part->m_rotation.x = 0.0f;
    part->m_input.x = 1.0f;
    part->updateAxis(t, 0, 1.0f);
    EXPECT_FLOAT_EQ(part->m_rotation.x, -10.0f);
    destroy(part);
}

TEST_F(RotationalBundleTest, RememberedInputIsSpentAUnitATick) {
    RotationalBundleTemplate* t = rotational("Gun");
    t->setRememberExcessInput(true);
    // Speed follows the used input at once, so each tick's speed is the input that tick spent.
    t->m_acceleration = Vec3(1000.0f, 0.0f, 0.0f);
    auto* part = static_cast<RotationalBundle*>(t->createObject());
    struct Tick {
        float input;
        float used;
        float kept;
    };
    // Input joins the remembered rest, up to one unit is used and the remainder is kept. An input
    // of 5 gives 1 and keeps 4, then drains over the next ticks. An input of 50 is first cut to
    // 40, so 39 is left after spending 1. When the sign turns, the kept 2 is dropped and -3 is
    // used whole. Amounts below 1 are spent in the same tick.
    const struct {
        const char* what;
        std::vector<Tick> ticks;
    } cases[] = {
        {"5 spread over 5 ticks", {{5, 1, 4}, {0, 1, 3}, {0, 1, 2}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},
        {"at most 40 kept", {{50, 1, 39}, {0, 1, 38}}},
        {"a sign change drops the rest and is used whole", {{3, 1, 2}, {-3, -3, 0}, {0, 0, 0}}},
        {"small inputs add up", {{0.5f, 0.5f, 0}, {0.25f, 0.25f, 0}}},
    };
    for (const auto& c : cases) {
        // Only the remembered input needs clearing between cases; the old speed does not matter,
        // since each tick reaches its new target at once.
        part->m_excessInput = Vec3();
        int i = 0;
        for (const Tick& tick : c.ticks) {
            part->m_input.x = tick.input;
            part->updateAxis(t, 0, 1.0f);
            EXPECT_FLOAT_EQ(part->m_rotationSpeed.x, tick.used) << c.what << " tick " << i;
            EXPECT_FLOAT_EQ(part->m_excessInput.x, tick.kept) << c.what << " tick " << i++;
        }
    }
    t->setRememberExcessInput(false);
    // With the setting off, a leftover of 7 is cleared rather than added, and the input of 3 is
    // used whole instead of one unit at a time.
    part->m_excessInput.x = 7.0f;
    part->m_input.x = 3.0f;
    part->updateAxis(t, 0, 1.0f);
    EXPECT_EQ(part->m_excessInput.x, 0.0f) << "nothing is kept without the setting";
    EXPECT_FLOAT_EQ(part->m_rotationSpeed.x, 3.0f);
    destroy(part);
}

TEST_F(RotationalBundleTest, UpdatePlacesThePartAsPivotThenRotationThenItsEntry) {
    RotationalBundleTemplate* t = rotational("Turret");
    t->m_pivotPosition = Vec3(0.0f, 0.0f, 2.0f);
    t->m_acceleration = Vec3(0.0f, 0.0f, 0.0f);
    // With zero acceleration only this spin turns the part: 90 degrees a second over 0.1 seconds
    // gives 9 degrees of pitch, while the preset yaw of 45 stays.
    t->m_continousRotationSpeed = Vec3(0.0f, 90.0f, 0.0f);
    const Mat4 entry = placement(Vec3(1.0f, 2.0f, 0.0f), Vec3(30.0f, 0.0f, 0.0f));
    IObject* hull = mounted(t, entry);
    RotationalBundle* part = partOf(hull);
    ASSERT_NE(part, nullptr);
    part->m_rotation = Vec3(45.0f, 0.0f, 0.0f);

    part->update(0.1f, 0);
    EXPECT_FALSE(part->m_firstUpdate);
    EXPECT_FLOAT_EQ(part->m_rotation.y, 9.0f);
    Mat4 pivot = Mat4::identity();
    // Row 3 holds the translation, so this moves the part 2 along z. In the product below the
    // leftmost matrix applies first: pivot shift, then rotation, then the mount's entry matrix.
    pivot.m[3][2] = 2.0f;
    const Mat4 turned = placement(Vec3(), Vec3(45.0f, 9.0f, 0.0f));
    expectSameMatrix(part->getRelativeTransform(), pivot * turned * entry, "relative", 1e-4f);
    EXPECT_EQ(part->m_forward, part->getTransform().row(2));
    EXPECT_FALSE(part->m_atLimit);

    // A root part only runs the object's own update: it never turns.
    IObject* loose = t->createObject();
    loose->init();
    auto* root = static_cast<RotationalBundle*>(loose);
    // The same spin would give 90 degrees of pitch here if the part turned, so a zero rotation
    // shows the turning step was skipped.
    root->update(1.0f, 0);
    EXPECT_EQ(root->m_rotation, Vec3());
    EXPECT_TRUE(root->m_firstUpdate);
    destroy(loose);
    destroy(hull);
}

TEST_F(RotationalBundleTest, MaxSpeedZeroNeverTurnsThePart) {
    RotationalBundleTemplate* t = rotational("Fixed");
    t->m_maxSpeed = Vec3();
    // The spin alone would turn each axis by 50 degrees a tick, so unchanged angles show that a
    // zero maximum speed on all axes stops the spin too.
    t->m_continousRotationSpeed = Vec3(50.0f, 50.0f, 50.0f);
    IObject* hull = mounted(t);
    RotationalBundle* part = partOf(hull);
    part->m_input = Vec3(1.0f, 1.0f, 1.0f);
    part->m_atLimit = true;
    for (int i = 0; i < 3; ++i) part->update(1.0f, 0);
    EXPECT_EQ(part->m_rotation, Vec3());
    EXPECT_EQ(part->m_rotationSpeed, Vec3());
    EXPECT_TRUE(part->m_atLimit) << "the turning step never started";
    EXPECT_FALSE(part->m_firstUpdate) << "the first update still placed it";
    destroy(hull);
}

TEST_F(RotationalBundleTest, LesserYawAtSpeedScalesTheYawByTheRootsSpeed) {
    RotationalBundleTemplate* t = rotational("Prop");
    t->setLesserYawAtSpeed(4.0f);
    t->m_acceleration = Vec3();  // no axis of its own moves
    struct Case {
        Vec3 velocity;
        std::vector<float> yaws;
    };
    // The expected yaws follow 4 / sqrt(speed), applied again to the stored yaw at each update.
    // Speed is the length of the whole velocity: (15, 20, 0) gives 25, so the factor is 0.8 and 10
    // becomes 8, then 6.4. Speed 9 gives 4/3, so 10 grows to 13.33. At speed 4, equal to the
    // setting, the yaw is left alone.
    const Case cases[] = {
        {Vec3(15.0f, 20.0f, 0.0f), {8.0f, 6.4f, 5.12f}},
        {Vec3(0.0f, 0.0f, 9.0f), {40.0f / 3.0f, 160.0f / 9.0f}},
        {Vec3(0.0f, 4.0f, 0.0f), {10.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        // The node is declared before the hull is made and the hull is destroyed inside the loop
        // body, so the node outlives the object that points to it.
        MovingNode node;
        node.velocity = c.velocity;
        IObject* hull = mounted(t);
        // The velocity is read from the hull, the root of the tree, so the moving node goes there
        // and not on the part.
        hull->setComponent(IID_IPhysicsNode, &node);
        RotationalBundle* part = partOf(hull);
        part->m_rotation.x = 10.0f;
        for (float yaw : c.yaws) {
            part->update(0.1f, 0);
            EXPECT_NEAR(part->m_rotation.x, yaw, 1e-4f) << c.velocity.x << "/" << c.velocity.y << "/" << c.velocity.z;
        }
        destroy(hull);
    }

    vdtest::LogCapture errors{c_DTError};
    IObject* hull = mounted(t);
    // Without a node on the root the update must log exactly one error and leave the yaw at 10
    // rather than scale it.
    hull->setComponent(IID_IPhysicsNode, nullptr);
    partOf(hull)->m_rotation.x = 10.0f;
    partOf(hull)->update(0.1f, 0);
    EXPECT_EQ(errors.texts(c_DTError), std::vector<std::string>{"No physicsNodeComp!"});
    EXPECT_EQ(partOf(hull)->m_rotation.x, 10.0f);
    destroy(hull);
}

TEST_F(RotationalBundleTest, InputIsTakenFromTheBoundPresentIds) {
    RotationalBundleTemplate* t = rotational("Turret");
    t->setInputToYaw(io::c_PIMouseLookX);
    t->setInputToPitch(io::c_PIMouseLookY);
    t->setInputToRoll(io::c_PINone);
    IObject* object = t->createObject();
    auto* part = static_cast<RotationalBundle*>(object);

    kesk::vd::PlayerInput input;
    input.m_values[io::c_PIMouseLookX] = 0.5f;
    input.m_values[io::c_PIMouseLookY] = -1.0f;
    // A value is set and marked present for this id, but roll is bound to c_PINone, so it must not
    // reach the part. Pitch is the opposite case: its id is bound and holds -1 but is not marked
    // present, so it gives 0.
    input.m_values[io::c_PIRoll] = 1.0f;
    input.setPresent(io::c_PIMouseLookX, true);
    input.setPresent(io::c_PIRoll, true);
    part->handleInput(input);
    EXPECT_EQ(part->m_input, Vec3(0.5f, 0.0f, 0.0f)) << "pitch's id is absent, roll has none";

    input.setPresent(io::c_PIMouseLookY, true);
    // Critical damage cuts the input to a fifth: 0.5 becomes 0.1, and -1, now marked present,
    // becomes -0.2.
    part->m_isCriticallyDamaged = true;  // what the armour's message 20 sets
    part->handleInput(input);
    EXPECT_FLOAT_EQ(part->m_input.x, 0.1f);
    EXPECT_FLOAT_EQ(part->m_input.y, -0.2f);

    input.m_values[io::c_PIMouseLookX] = std::numeric_limits<float>::quiet_NaN();
    input.m_values[io::c_PIMouseLookY] = -std::numeric_limits<float>::infinity();
    part->handleInput(input);
    EXPECT_EQ(part->m_input, Vec3()) << "values that are no number count as 0";

    input.m_values[io::c_PIMouseLookX] = 1.0f;
    part->m_isCriticallyDamaged = false;
    part->handleInput(input);
    EXPECT_EQ(part->m_input.x, 1.0f);
    // Releasing control must clear the stored input, otherwise the part would go on turning with
    // the last value of 1.
    part->handleMessage(c_releaseControlMessage, 0);
    EXPECT_EQ(part->m_input, Vec3()) << "the player let go";
    destroy(object);
}

TEST_F(RotationalBundleTest, ApplyRotationClampsOnlyInAutomaticResetMode) {
    RotationalBundleTemplate* t = rotational("Hatch");
    t->m_minRotation = Vec3(-10.0f, -10.0f, -10.0f);
    t->m_maxRotation = Vec3(10.0f, 10.0f, 10.0f);
    for (bool reset : {false, true}) {
        t->m_automaticReset = reset;
        IObject* hull = mounted(t);
        RotationalBundle* part = partOf(hull);
        // A value the hull's transform would not give, so the later check shows applyRotation
        // leaves m_forward as it was, unlike update, which sets it.
        part->m_forward = Vec3(1.0f, 0.0f, 0.0f);
        part->m_rotation = Vec3(25.0f, -25.0f, 5.0f);
        part->applyRotation();
        // Without automatic reset, 25 and -25 are placed as they are, although the limits are -10
        // and 10. With it they are cut to 10 and -10, and 5 passes unchanged.
        const Vec3 expected = reset ? Vec3(10.0f, -10.0f, 5.0f) : Vec3(25.0f, -25.0f, 5.0f);
        EXPECT_EQ(part->m_rotation, expected) << reset;
        EXPECT_FALSE(part->m_firstUpdate);
        EXPECT_EQ(part->m_forward, Vec3(1.0f, 0.0f, 0.0f)) << "left alone";
        // The pivot is zero and the entry is the identity, so the relative transform must be the
        // rotation alone.
        expectSameMatrix(part->getRelativeTransform(), placement(Vec3(), expected), "placed", 1e-4f);
        destroy(hull);
    }
}

TEST_F(RotationalBundleTest, SoundLevelIsTheFastestAxisUnlessAtALimit) {
    RotationalBundleTemplate* t = rotational("Turret");
    t->m_continousRotationSpeed = Vec3(0.0f, -2.0f, 0.0f);
    IObject* object = t->createObject();
    auto* part = static_cast<RotationalBundle*>(object);
    // Here yaw wins with 3, against 0.5 + 2 = 2.5 for pitch and 1 for roll.
    part->m_rotationSpeed = Vec3(-3.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(part->soundLevel(), 3.0f);
    part->m_rotationSpeed = Vec3(0.0f, 1.5f, 0.0f);
    // Speed and spin are added as magnitudes: 1.5 + 2 = 3.5, where a signed sum would give only
    // 0.5 in size.
    EXPECT_FLOAT_EQ(part->soundLevel(), 3.5f);
    part->m_atLimit = true;
    EXPECT_EQ(part->soundLevel(), 0.0f);
    destroy(object);
}

TEST_F(RotationalBundleTest, ScriptLinesAfterTheBundleLines) {
    using Set = void (*)(RotationalBundleTemplate&);
    struct Case {
        const char* what;
        Set set;
        std::string line;
    };
    // Each case changes one setting or a small group and lists the text expected after the
    // bundle's lines. A vector is written whole even when one component differs, and several lines
    // come in a fixed order, such as yaw before roll.
    const Case cases[] = {
        {"defaults", [](RotationalBundleTemplate&) {}, ""},
        {"min rotation", [](RotationalBundleTemplate& t) { t.m_minRotation = Vec3(-45.0f, 0.0f, 0.0f); },
         "ObjectTemplate.setMinRotation -45/0/0\n"},
        {"max rotation within a ten-thousandth", [](RotationalBundleTemplate& t) {
             // A difference of 0.0001 from the default still counts as unchanged and writes
             // nothing, while 0.00011 in the next case is saved.
             t.m_maxRotation = Vec3(0.0001f, -0.0001f, 0.0f); }, ""},
        {"max rotation", [](RotationalBundleTemplate& t) { t.m_maxRotation = Vec3(0.0f, 0.00011f, 0.0f); },
         "ObjectTemplate.setMaxRotation 0/0.00011/0\n"},
        {"pivot", [](RotationalBundleTemplate& t) { t.m_pivotPosition = Vec3(0.0f, 1.5f, 0.0f); },
         "ObjectTemplate.setPivotPosition 0/1.5/0\n"},
        {"max speed", [](RotationalBundleTemplate& t) { t.m_maxSpeed = Vec3(1.0f, 1.0f, 2.0f); },
         "ObjectTemplate.setMaxSpeed 1/1/2\n"},
        {"acceleration", [](RotationalBundleTemplate& t) { t.m_acceleration = Vec3(0.1f, 0.2f, 0.1f); },
         "ObjectTemplate.setAcceleration 0.1/0.2/0.1\n"},
        {"acceleration a hair off the float 0.1", [](RotationalBundleTemplate& t) {
             // The nearest float is one step above 0.1f. It is saved although it prints as 0.1, so
             // acceleration does not get the tolerance that maximum rotation has.
             t.m_acceleration.x = static_cast<float>(0.1 + 1e-8); },
         "ObjectTemplate.setAcceleration 0.1/0.1/0.1\n"},
        {"spin", [](RotationalBundleTemplate& t) { t.m_continousRotationSpeed = Vec3(0.0f, 0.0f, 720.0f); },
         "ObjectTemplate.setContinousRotationSpeed 0/0/720\n"},
        {"inputs by name", [](RotationalBundleTemplate& t) {
             t.setInputToYaw(0); t.setInputToRoll(51); },
         "ObjectTemplate.setInputToYaw c_PIYaw\nObjectTemplate.setInputToRoll c_PIZoomMap\n"},
        {"an input without a name", [](RotationalBundleTemplate& t) { t.setInputToPitch(31); },
         "ObjectTemplate.setInputToPitch \n"},
        {"automatic reset", [](RotationalBundleTemplate& t) { t.m_automaticReset = true; },
         "ObjectTemplate.setAutomaticReset 1\n"},
        {"stabilisation", [](RotationalBundleTemplate& t) {
             t.m_automaticYawStabilization = true; t.m_automaticPitchStabilization = true; },
         "ObjectTemplate.automaticYawStabilization 1\nObjectTemplate.automaticPitchStabilization 1\n"},
        {"lesser yaw", [](RotationalBundleTemplate& t) { t.setLesserYawAtSpeed(12.5f); },
         "ObjectTemplate.setLesserYawAtSpeed 12.5\n"},
        {"remembered input", [](RotationalBundleTemplate& t) { t.setRememberExcessInput(true); },
         "ObjectTemplate.rememberExcessInput 1\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A new name for each case gives a template with untouched defaults, so settings from
        // earlier cases cannot add lines.
        const std::string name = "R" + std::to_string(index++);
        RotationalBundleTemplate* t = rotational(name.c_str());
        // The mass and the child give the base part of the save known lines, so the test can check
        // that the rotational lines come after them.
        t->m_mass = 3.0f;
        t->addTemplate("Gun");
        c.set(*t);
        RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out)) << c.what;
        const std::string rule = "rem -------------------------------------\n";
        const std::string bundleLines = "ObjectTemplate.create RotationalBundle " + name +
                                        "\nObjectTemplate.mass 3\n" + rule + "ObjectTemplate.addTemplate Gun\n" + rule;
        // Stops the test on an empty list, because calling back() on it below would be undefined.
        ASSERT_GE(out.writes.size(), 1u);
        // The rotational lines go out together in one write, and none is made when everything is
        // at its default; the last write is then the closing rule of the bundle.
        EXPECT_EQ(out.writes.back(), c.line.empty() ? rule : c.line) << c.what << ": one write of its own";
        std::string all;
        for (const std::string& w : out.writes) all += w;
        EXPECT_EQ(all, bundleLines + c.line) << c.what;
    }
}

// A stream whose every write falls one byte short from the `good`-th on.
class ShortFrom : public RecordingStream {
public:
    explicit ShortFrom(size_t good) : m_good(good) {}
    uint32_t write(const void* buffer, uint32_t length) override {
        RecordingStream::write(buffer, length);
        // The write is recorded before the count is compared, so the current one is included: with
        // m_good at 2, writes one and two report their full length and the third one byte less.
        // With 0 the first write is already short.
        return writes.size() <= m_good ? length : length - 1;
    }

private:
    size_t m_good;
};

TEST_F(RotationalBundleTest, AShortWriteOfItsLinesFailsTheSave) {
    RotationalBundleTemplate* t = rotational("Turret");
    t->m_automaticReset = true;
    RecordingStream whole;
    ASSERT_TRUE(t->saveAsScript(&whole));
    // A complete save first counts the writes, so only the last one, which holds the rotational
    // lines, comes up short here.
    ShortFrom out(whole.writes.size() - 1);
    EXPECT_FALSE(t->saveAsScript(&out));
    // The stream records the full text even when it reports a short length, so this shows that the
    // failing write was the rotational one.
    EXPECT_EQ(out.writes.back(), "ObjectTemplate.setAutomaticReset 1\n");

    ShortFrom early(0);
    EXPECT_FALSE(t->saveAsScript(&early));
    // The save must stop at the first short write; a second entry would mean it carried on after
    // the failure.
    EXPECT_EQ(early.writes.size(), 1u) << "its own lines are not tried after the base failed";
}

}  // namespace
}  // namespace rotationalbundletest
}  // namespace worldtest
