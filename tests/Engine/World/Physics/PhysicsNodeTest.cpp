/*
 * Drives single physics nodes through their update with a fake owner and compares the resulting
 * motion, sleep counter and error log with fixed figures. A test sets velocities and accumulators,
 * runs ticks of mostly 0.01, and reads back the node and its owner. Accumulators and drag act
 * within the same tick, whereas gravity is added for the next one, so many tests set gravity to
 * zero to keep it out of their numbers. The cases of a table share one physics system, so gravity
 * and wind carry over between them, while owners and nodes are made anew.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Engine/World/GameTemplateClassIds.h"
#include "PhysicsFixture.h"
#include "support/LogCapture.h"

namespace physicstest {
namespace physicsnodetest {
namespace {

constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float c_inf = std::numeric_limits<float>::infinity();

// The tolerance is absolute and applies to each component by itself. A NaN result fails too,
// because no comparison with NaN holds.
void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The 2 x 1 x 4 box of most cases, centred on the owner.
BoxGeometryFake box214() { return BoxGeometryFake(Vec3(-1.0f, -0.5f, -2.0f), Vec3(1.0f, 0.5f, 2.0f)); }

using PhysicsNodeTest = PhysicsTest;

// The first tick only prepares gravity, which the second integrates: it is added after the integration so that
// the collision pass of the next tick works against it.
TEST_F(PhysicsNodeTest, AFreeBodyFallsFromItsSecondTick) {
    struct Case {
        const char* name;
        const char* command;
        float gravityModifier;
        float velocityAfterTwo;
    };
    // The expected speed is gravity times modifier times one tick, because only the second tick
    // integrates: -14.73 * 0.01 = -0.1473, and half of that with a modifier of 0.5.
    const Case cases[] = {
        {"default gravity", nullptr, 1.0f, -0.1473f},
        {"gravity set by the console", "physics.gravity -9.81", 1.0f, -0.0981f},
        {"half the gravity", nullptr, 0.5f, -0.07365f},
    };
    EXPECT_EQ(run("physics.gravity"), "-14.73");
    for (const Case& c : cases) {
        // The console command of one case changes the shared system, so the default has to be set
        // again before the next.
        system->setGravity(BasicPhysicsSystem::c_defaultGravity);
        if (c.command) {
            EXPECT_EQ(run(c.command), "") << c.name;
        }
        PhysicsOwnerFake owner;
        PhysicsNode* node = makeFreeBody(owner);
        node->setGravityModifier(c.gravityModifier);

        node->update(0.01f);
        EXPECT_EQ(node->getVelocity(), Vec3()) << c.name;
        EXPECT_EQ(owner.position, Vec3()) << c.name;
        // After the first tick gravity sits in the accumulator only. Dividing the expected speed
        // by the tick of 0.01, here a factor of 100, gives it back as an acceleration, -14.73 in
        // the first case.
        EXPECT_NEAR(node->getAcceleration().y, c.velocityAfterTwo * 100.0f, 1e-4f) << c.name;

        node->update(0.01f);
        EXPECT_NEAR(node->getVelocity().y, c.velocityAfterTwo, 1e-6f) << c.name;
        // The position moves by the velocity just computed and not by the one before the tick:
        // -0.1473 * 0.01 = -0.001473.
        EXPECT_NEAR(owner.position.y, c.velocityAfterTwo * 0.01f, 1e-7f) << c.name;
        // Gravity alone keeps a falling body awake. Even at half strength its square, about 54, is
        // far above the waking threshold of 2.5.
        EXPECT_EQ(node->getSleepCounter(), PhysicsNode::c_awakeTicks) << c.name;
    }
}

// What each step keeps of the accumulators: length limits, dropped friction and the two angular paths.
TEST_F(PhysicsNodeTest, TheStepClampsAndDropsWhatIsOutOfBounds) {
    struct Case {
        const char* name;
        bool hasBox;
        uint32_t flags;
        float dt;
        Vec3 acceleration, friction, angularAcceleration, frictionAngular;
        Vec3 inertiaModifier;
        Vec3 velocity, angularVelocity;
    };
    // Over-long vectors are treated in two ways. Accelerations are shortened: (3000, 4000, 0) has
    // length 5000, becomes (600, 800, 0) and adds (6, 8, 0) in 0.01. Friction beyond its limit is
    // dropped whole, so 300 adds nothing while 250 still adds 2.5. A vector with one non-finite
    // component is dropped as a whole too, without harming the other accumulator.
    const Vec3 none, unit(1, 1, 1);
    // Without geometry, or with the sphere flag, the turn is divided by 0.0314: 201 * 0.01 /
    // 0.0314 = 64.01274. For 1000 over 0.04 that gives about 1274, above 1000, so the change is
    // dropped. With the box the divisor is its inertia about the axis, for Z (4 + 1) / 3, so 1 *
    // 0.01 becomes 0.006, and a modifier of 2 halves it to 0.003.
    const Case cases[] = {
        {"acceleration of 5000 cut to 1000", false, 0, 0.01f, {3000, 4000, 0}, none, none, none, unit, {6, 8, 0},
         none},
        {"friction of 300 dropped", false, 0, 0.01f, none, {300, 0, 0}, none, none, unit, none, none},
        {"friction of exactly 250 kept", false, 0, 0.01f, none, {0, 0, 250}, none, none, unit, {0, 0, 2.5f}, none},
        {"both linear accumulators integrate", false, 0, 0.01f, {1, 0, 0}, {0, 1, 0}, none, none, unit,
         {0.01f, 0.01f, 0}, none},
        {"non-finite acceleration dropped", false, 0, 0.01f, {c_nan, 1, 0}, {0, 1, 0}, none, none, unit,
         {0, 0.01f, 0}, none},
        {"non-finite friction dropped", false, 0, 0.01f, {1, 0, 0}, {0, c_inf, 0}, none, none, unit,
         {0.01f, 0, 0}, none},
        {"angular friction of 201 dropped with a box", true, 0, 0.01f, none, none, none, {201, 0, 0}, unit, none,
         none},
        {"angular friction of 201 kept without geometry", false, 0, 0.01f, none, none, none, {201, 0, 0}, unit,
         none, {64.01274f, 0, 0}},
        {"sphere flag turns as without geometry", true, c_sphereDragFlag, 0.01f, none, none, none, {201, 0, 0},
         unit, none, {64.01274f, 0, 0}},
        {"change above 1000 without geometry dropped", false, 0, 0.04f, none, none, {1000, 0, 0}, none, unit,
         none, none},
        {"angular acceleration of 5000 cut to 1000", false, 0, 0.01f, none, none, {0, 5000, 0}, none, unit, none,
         {0, 318.4713f, 0}},
        {"box inertia divides the turn", true, 0, 0.01f, none, none, {0, 0, 1}, none, unit, none, {0, 0, 0.006f}},
        {"inertia modifier divides it again", true, 0, 0.01f, none, none, {0, 0, 1}, none, {1, 1, 2}, none,
         {0, 0, 0.003f}},
        {"non-finite angular acceleration dropped", true, 0, 0.01f, none, none, {0, c_nan, 1}, none, unit, none,
         none},
    };
    // Gravity is written to the acceleration after the integration, so any other value would
    // remain there and break the check that the accumulators end at zero.
    system->setGravity(0.0f);
    for (const Case& c : cases) {
        PhysicsOwnerFake owner;
        BoxGeometryFake box = box214();
        if (c.hasBox) owner.setGeometry(&box);
        owner.m_flags |= c.flags;
        // The free body has its drag set to zero, which leaves the accumulators as the only source
        // of motion.
        PhysicsNode* node = makeFreeBody(owner);
        node->setAcceleration(c.acceleration);
        node->setFrictionAcceleration(c.friction);
        node->setAngularAcceleration(c.angularAcceleration);
        node->setFrictionAngularAcceleration(c.frictionAngular);
        node->setInertiaModifier(c.inertiaModifier);
        node->update(c.dt);
        expectNear(node->getVelocity(), c.velocity, 1e-4f, c.name);
        expectNear(node->getAngularVelocity(), c.angularVelocity, 1e-3f, c.name);
        // The step empties all four accumulators, including those whose content it dropped, so
        // nothing rejected can act a tick later. The loop takes addresses of the getters' results,
        // which works only because they return references.
        for (const Vec3* left : {&node->getAcceleration(), &node->getFrictionAcceleration(),
                                 &node->getAngularAcceleration(), &node->getFrictionAngularAcceleration()})
            EXPECT_EQ(*left, Vec3()) << c.name;
    }
}

// Box drag grows with the water share (25 times under water) on the velocity relative to the wind; a flagged
// body drags as a small sphere; a body without geometry feels none.
TEST_F(PhysicsNodeTest, DragFollowsTheBoxTheWaterAndTheWind) {
    struct Case {
        const char* name;
        bool hasBox;
        uint32_t flags;
        float waterDepth;
        Vec3 wind, velocity, angularVelocity;
        Vec3 velocityAfter, angularVelocityAfter;
    };
    const Vec3 none;
    // The loss is drag times the square of scale times relative speed, times the tick. In the air
    // that is 0.314 * 1 * 0.01 = 0.00314. Half submerged the scale is 1 + 24 * 0.5 = 13, and 169 *
    // 0.00314 = 0.53066; at 25 it is 1.9625, which even reverses the motion. Wind of 5 on a
    // resting body adds 25 * 0.00314 = 0.0785. The loss of turning speed grows only 25 times under
    // water, from about 0.001385 to 0.03463.
    const Case cases[] = {
        {"in the air", true, 0, 0.0f, none, {1, 0, 0}, none, {0.99686f, 0, 0}, none},
        {"half submerged: scale 13", true, 0, 0.5f, none, {1, 0, 0}, none, {0.46934f, 0, 0}, none},
        {"submerged by its height: scale 25", true, 0, 1.0f, none, {1, 0, 0}, none, {-0.9625f, 0, 0}, none},
        {"deeper is no stronger", true, 0, 3.0f, none, {1, 0, 0}, none, {-0.9625f, 0, 0}, none},
        {"the wind pushes a body at rest", true, 0, 0.0f, {5, 0, 0}, none, none, {0.0785f, 0, 0}, none},
        {"along the up axis the face is larger", true, 0, 0.0f, none, {0, 1, 0}, none, {0, 0.99372f, 0}, none},
        {"a sphere of radius 0.1", true, c_sphereDragFlag, 0.0f, none, {10, 0, 0}, none, {9.999686f, 0, 0}, none},
        {"no geometry, no drag", false, 0, 0.0f, {5, 0, 0}, {1, 0, 0}, none, {1, 0, 0}, none},
        {"turning in the air", true, 0, 0.0f, none, none, {1, 0, 0}, none, {0.9986147f, 0, 0}},
        {"turning under water", true, 0, 1.0f, none, none, {1, 0, 0}, none, {0.965368f, 0, 0}},
    };
    system->setGravity(0.0f);
    for (const Case& c : cases) {
        // Set for each case, also when it is zero, because the wind of the case before would still
        // be in the shared system.
        system->setWind(c.wind.x, c.wind.y, c.wind.z);
        PhysicsOwnerFake owner;
        BoxGeometryFake box = box214();
        if (c.hasBox) owner.setGeometry(&box);
        owner.m_flags |= c.flags;
        // A plain node and not a free body, since this test needs the default drag.
        PhysicsNode* node = makeNode(owner);
        // The water share is depth over the height of the box, which is 1 here, and stops at 1; a
        // depth of 3 therefore gives the same result as a depth of 1.
        node->setWaterDepth(c.waterDepth);
        node->setVelocity(c.velocity);
        node->setAngularVelocity(c.angularVelocity);
        node->update(0.01f);
        expectNear(node->getVelocity(), c.velocityAfter, 2e-5f, c.name);
        expectNear(node->getAngularVelocity(), c.angularVelocityAfter, 2e-5f, c.name);
    }
}

// A degenerate transform or a flat box must cost the body its drag at most, never the forces it was given.
TEST_F(PhysicsNodeTest, ZeroAxesAndFlatBoxesKeepTheOtherForces) {
    system->setGravity(0.0f);
    {
        PhysicsOwnerFake owner;
        BoxGeometryFake box = box214();
        owner.setGeometry(&box);
        // Row 1 is the up axis of the transform. With zero length it has no direction, so neither
        // drag along it nor a turn about it can be worked out.
        for (float& value : owner.transform.m[1]) value = 0.0f;
        PhysicsNode* node = makeNode(owner);
        node->setVelocity(Vec3(1, 0, 0));
        node->setAcceleration(Vec3(0, -5, 0));
        node->setAngularAcceleration(Vec3(0, 1, 0));
        node->update(0.01f);
        // The X axis is intact and still loses its 0.00314 to drag, while the acceleration of -5
        // arrives in full as -0.05 along the broken axis.
        expectNear(node->getVelocity(), Vec3(0.99686f, -0.05f, 0), 1e-5f, "zero up axis");
        EXPECT_EQ(node->getAngularVelocity(), Vec3()) << "no axis to turn about";
    }
    {
        system->setGravity(-10.0f);
        PhysicsOwnerFake owner;
        // Minimum and maximum Y are equal, so the box has no height and no volume.
        BoxGeometryFake flat(Vec3(-1, 0, -2), Vec3(1, 0, 2));
        owner.setGeometry(&flat);
        PhysicsNode* node = makeNode(owner);
        node->update(0.01f);
        // Two ticks are needed because the first only prepares gravity; the second turns -10 *
        // 0.01 into the expected -0.1.
        node->update(0.01f);
        EXPECT_NEAR(node->getVelocity().y, -0.1f, 1e-3f) << "a flat body still falls";
        EXPECT_TRUE(std::isfinite(owner.position.y));
    }
}

TEST_F(PhysicsNodeTest, NonFinitePositionsAndTransformsAreIgnored) {
    PhysicsOwnerFake owner;
    PhysicsNode* node = makeNode(owner);
    const Vec3 bad[] = {{c_nan, 0, 0}, {0, c_inf, 0}, {0, 0, -c_inf}};
    for (const Vec3& p : bad) node->setPosition(p);
    Mat4 broken = Mat4::identity();
    // One bad element in an otherwise valid matrix is enough to have the whole transform refused.
    broken.m[2][1] = c_nan;
    node->setTransform(broken);
    // The counters show that the owner was not called at all, so a bad value is discarded before
    // it gets there and is not replaced by a repaired one.
    EXPECT_EQ(owner.positionsSet, 0);
    EXPECT_EQ(owner.transformsSet, 0);
    node->setPosition(Vec3(1, 2, 3));
    EXPECT_EQ(owner.position, Vec3(1, 2, 3));
}

// The turn is applied to the rotation rows only, by |w| dt radians about w.
TEST_F(PhysicsNodeTest, AngularVelocityTurnsTheTransformAboutItsAxis) {
    system->setGravity(0.0f);
    PhysicsOwnerFake owner;
    owner.setPosition(Vec3(5, 6, 7));
    PhysicsNode* node = makeFreeBody(owner);
    // A rate of 2 over 0.01 gives a turn of 0.02 radians. The position away from the origin would
    // reveal a turn wrongly applied to the translation row as well.
    node->setAngularVelocity(Vec3(0, 2, 0));
    node->update(0.01f);
    EXPECT_EQ(owner.transformsSet, 1);
    // The cosine is the same for both directions, so this checks the size of the turn and not its
    // sense.
    EXPECT_NEAR(dot(owner.transform.row(0), Vec3(1, 0, 0)), std::cos(0.02f), 1e-6f);
    expectNear(owner.transform.row(1), Vec3(0, 1, 0), 1e-6f, "the axis stays");
    expectNear(owner.transform.row(3), Vec3(5, 6, 7), 1e-6f, "the position stays");
    // A turn too small to see leaves the transform alone.
    node->setAngularVelocity(Vec3(0, 0.0009f, 0));
    // At 0.0009 the turn would be 0.000009 radians. The owner's setter is not called, so its count
    // stays at 1.
    node->update(0.01f);
    EXPECT_EQ(owner.transformsSet, 1);
}

// The sleep test of one tick: thresholds wake, quiet ticks count down, and asleep means no motion kept.
TEST_F(PhysicsNodeTest, TheSleepCounterFollowsTheMotion) {
    struct Case {
        const char* name;
        int32_t counter;
        Vec3 acceleration, velocity, angularVelocity;
        uint32_t templateClass;
        int32_t counterAfter;
        bool keepsMotion;
    };
    const Vec3 none;
    // Thresholds apply to squared lengths and include the limit itself: 1.5² + 0.5² = 2.5 wakes,
    // 1.5² + 0.3² = 2.34 does not; 0.5² = 0.25 wakes, 0.4² = 0.16 does not. Waking sets the
    // counter to 100, a quiet tick takes one off, and reaching zero clears the motion. A counter
    // of -1 is neither raised nor lowered whatever the forces, and it keeps no motion either.
    const Case cases[] = {
        {"quiet counts down", 50, none, {0.1f, 0, 0}, none, 0, 49, true},
        {"acceleration squared of 2.5 wakes", 50, {1.5f, 0.5f, 0}, none, none, 0, 100, true},
        {"just below it does not", 50, {1.5f, 0.3f, 0}, none, none, 0, 49, true},
        {"velocity squared of 0.25 wakes", 50, none, {0.5f, 0, 0}, none, 0, 100, true},
        {"just below it does not", 50, none, {0.4f, 0, 0}, none, 0, 49, true},
        {"angular velocity squared of 0.25 wakes", 50, none, none, {0, 0, 0.5f}, 0, 100, true},
        {"the last quiet tick puts it to sleep", 1, none, {0.4f, 0, 0}, none, 0, 0, false},
        {"asleep and quiet stays asleep", 0, none, {0.1f, 0, 0}, none, 0, 0, false},
        {"asleep and moving wakes", 0, none, {3, 0, 0}, none, 0, 100, true},
        {"a negative counter is frozen", -1, {100, 0, 0}, {5, 0, 0}, none, 0, -1, false},
        {"a soldier never counts down", 50, none, {0.1f, 0, 0}, none, CID_VDSoldierTemplate, 50, true},
        {"nor wakes by the test", 50, {100, 0, 0}, none, none, CID_VDSoldierTemplate, 50, true},
    };
    system->setGravity(0.0f);
    for (const Case& c : cases) {
        PhysicsOwnerFake owner;
        PhysicsTemplateFake kind("body", c.templateClass);
        owner.m_template = &kind;
        // Drag would change the speeds that lie right at the thresholds, hence the free body.
        PhysicsNode* node = makeFreeBody(owner);
        node->setSleepCounter(c.counter);
        node->setAcceleration(c.acceleration);
        node->setVelocity(c.velocity);
        node->setAngularVelocity(c.angularVelocity);
        node->update(0.01f);
        EXPECT_EQ(node->getSleepCounter(), c.counterAfter) << c.name;
        // Zero and negative counters both count as asleep.
        EXPECT_EQ(node->isSleeping(), c.counterAfter <= 0) << c.name;
        const bool moving = node->getVelocity() != Vec3() || node->getAngularVelocity() != Vec3();
        EXPECT_EQ(moving, c.keepsMotion) << c.name;
        // The template was declared after the owner and is destroyed before it, so the owner must
        // not keep pointing at it.
        owner.m_template = nullptr;
    }
}

TEST_F(PhysicsNodeTest, ARestingBodySleepsOnItsHundredthQuietTick) {
    system->setGravity(0.0f);
    PhysicsOwnerFake owner;
    PhysicsNode* node = makeFreeBody(owner);
    node->sleep();
    // Waking fills the counter to 100, so 99 quiet ticks leave it at 1 and the next one brings it
    // to 0.
    node->wakeUp();
    for (int tick = 1; tick < 100; ++tick) node->update(0.01f);
    EXPECT_FALSE(node->isSleeping());
    node->update(0.01f);
    EXPECT_TRUE(node->isSleeping());
    // An impulse to a sleeping body is lost at its next update unless something wakes it.
    node->addImpulseAtRelativePoint(Vec3(), Vec3(0.1f, 0, 0));
    // The impulse gives a speed of 0.1, whose square of 0.01 is below 0.25, so the update finds
    // the body still asleep and clears it. The acceleration set next has a square of exactly 2.5,
    // which wakes the body and is integrated in the same tick.
    node->update(0.01f);
    EXPECT_EQ(node->getVelocity(), Vec3());
    node->setAcceleration(Vec3(1.5f, 0.5f, 0));
    node->update(0.01f);
    EXPECT_EQ(node->getSleepCounter(), 100);
    EXPECT_NE(node->getVelocity(), Vec3());
}

// The nodes of a vehicle's parts: they take their root's counter, keep no motion and report none.
TEST_F(PhysicsNodeTest, ChildNodesFollowTheirRoot) {
    system->setGravity(0.0f);
    PhysicsOwnerFake rootOwner, childOwner;
    childOwner.setParentObject(&rootOwner);
    PhysicsNode* rootNode = makeFreeBody(rootOwner);
    PhysicsNode* child = makeFreeBody(childOwner);
    // The node hierarchy is not set anywhere by hand; it follows from the parent link between the
    // owners.
    EXPECT_EQ(child->getParentNode(), rootNode);
    EXPECT_EQ(child->getRootPhysicsNode(), rootNode);
    EXPECT_EQ(rootNode->getParentNode(), nullptr);

    rootNode->setSleepCounter(37);
    child->setVelocity(Vec3(1, 2, 3));
    child->setAngularVelocity(Vec3(1, 0, 0));
    EXPECT_EQ(child->getVelocity(), Vec3()) << "a part reports no motion of its own";
    EXPECT_EQ(child->getAngularVelocity(), Vec3());
    child->setAcceleration(Vec3(100, 0, 0));
    child->update(0.01f);
    // The value is copied from the root, which has not been updated itself, so it arrives as 37
    // and is not counted down on the way.
    EXPECT_EQ(child->getSleepCounter(), 37);
    EXPECT_EQ(child->getAcceleration(), Vec3());
    EXPECT_EQ(childOwner.positionsSet, 0) << "a part does not move by itself";

    // The velocity at a point is the root's, turning about the root's position.
    rootOwner.setPosition(Vec3(1, 0, 0));
    rootNode->setVelocity(Vec3(0, 1, 0));
    rootNode->setAngularVelocity(Vec3(0, 0, 2));
    // The velocity is the root's plus its turning rate crossed with the offset from the root's
    // position (1, 0, 0). Here the offset (0, 0, 1) lies along the axis and adds nothing. For the
    // next point it is (1, 0, 0), and (0, 0, 2) x (1, 0, 0) = (0, 2, 0) raises the speed to 3.
    expectNear(child->getVelocityAtPoint(Vec3(1, 0, 1)), Vec3(0, 1, 0), 1e-6f, "on the axis");
    expectNear(child->getVelocityAtPoint(Vec3(2, 0, 0)), Vec3(0, 3, 0), 1e-6f, "one off the axis");
}

// Impulses and forces given to a part climb to the root, which takes them with its centre of mass offset.
TEST_F(PhysicsNodeTest, ImpulsesAndForcesReachTheRoot) {
    enum Op { impulseAtPoint, impulseAtRelativePoint, forceAtPoint, forceAtRelativePoint };
    struct Case {
        const char* name;
        Op op;
        Vec3 velocity, angularVelocity, acceleration, angularAcceleration;
    };
    const Vec3 none;
    // The lever arm from the root's position is (0, 0, 1), and crossed with the push (0, 2, 0) it
    // gives (-2, 0, 0). Impulses use it as it is. Forces first subtract the centre of mass offset
    // (1, 0, 0), so their arm is (-1, 0, 1) and the result (-2, 0, -2).
    const Case cases[] = {
        {"impulse at a world point", impulseAtPoint, {0, 2, 0}, {-2, 0, 0}, none, none},
        {"impulse at an offset", impulseAtRelativePoint, {0, 2, 0}, {-2, 0, 0}, none, none},
        {"force at a world point", forceAtPoint, none, none, {0, 2, 0}, {-2, 0, -2}},
        {"force at an offset", forceAtRelativePoint, none, none, {0, 2, 0}, {-2, 0, -2}},
    };
    for (bool throughParts : {false, true}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (throughParts ? " through two parts" : "");
            PhysicsOwnerFake rootOwner, partOwner, subPartOwner;
            partOwner.setParentObject(&rootOwner);
            subPartOwner.setParentObject(&partOwner);
            // Only the root is moved away from the origin. An arm measured from the origin instead
            // would be (1, 0, 1) and turn the impulse result into (-2, 0, 2).
            rootOwner.setPosition(Vec3(1, 0, 0));
            PhysicsNode* rootNode = makeFreeBody(rootOwner);
            PhysicsNode* part = makeFreeBody(partOwner);
            PhysicsNode* subPart = makeFreeBody(subPartOwner);
            rootNode->setCenterOfMassOffset(Vec3(1, 0, 0));
            EXPECT_EQ(subPart->getTopForwardingNode(), rootNode) << name;
            PhysicsNode* target = throughParts ? subPart : rootNode;
            // The world point is the root's position plus the offset, so the two ways of giving
            // the same push must agree.
            const Vec3 point(1, 0, 1), offset(0, 0, 1), push(0, 2, 0);
            switch (c.op) {
                case impulseAtPoint: target->addImpulseAtPoint(point, push); break;
                case impulseAtRelativePoint: target->addImpulseAtRelativePoint(offset, push); break;
                case forceAtPoint: target->addForceAtPoint(point, push); break;
                case forceAtRelativePoint: target->addForceAtRelativePoint(offset, push); break;
            }
            // No update runs in between: impulses change the velocities at once, whereas forces
            // only fill the accumulators for the next tick.
            expectNear(rootNode->getVelocity(), c.velocity, 1e-6f, name);
            expectNear(rootNode->getAngularVelocity(), c.angularVelocity, 1e-6f, name);
            expectNear(rootNode->getAcceleration(), c.acceleration, 1e-6f, name);
            expectNear(rootNode->getAngularAcceleration(), c.angularAcceleration, 1e-6f, name);
            // The parts must pass everything on and keep nothing, or the push would count twice.
            for (PhysicsNode* kept : {part, subPart}) {
                EXPECT_EQ(kept->getAcceleration(), Vec3()) << name;
                EXPECT_EQ(kept->getAngularAcceleration(), Vec3()) << name;
            }
        }
    }
}

// Contacts of one tick average, so a body resting on four wheels is not pushed four times as hard.
TEST_F(PhysicsNodeTest, FrictionContributionsAverage) {
    system->setGravity(0.0f);
    PhysicsOwnerFake owner;
    PhysicsNode* node = makeFreeBody(owner);
    node->addFriction(Vec3(1, 0, 0), Vec3(0, 2, 0));
    node->addFriction(Vec3(1, 0, 0), Vec3(0, 4, 0));
    // Two contributions of 2 and 4 give their mean of 3. The turning part is averaged likewise:
    // (1, 0, 0) x (0, 2, 0) = (0, 0, 2) and (0, 0, 4) give (0, 0, 3). The weight counts the
    // contributions.
    EXPECT_EQ(node->getFrictionAcceleration(), Vec3(0, 3, 0));
    EXPECT_EQ(node->getFrictionAngularAcceleration(), Vec3(0, 0, 3));
    EXPECT_EQ(node->getFrictionWeight(), 2.0f);
    node->update(0.01f);
    // The step resets the weight together with the friction, so the next tick's contacts start a
    // new average.
    EXPECT_EQ(node->getFrictionWeight(), 0.0f);
    expectNear(node->getVelocity(), Vec3(0, 0.03f, 0), 1e-6f, "the average is integrated");
}

TEST_F(PhysicsNodeTest, FrictionOnAPartIsAFaultAndChangesNothing) {
    PhysicsOwnerFake rootOwner, partOwner;
    partOwner.setParentObject(&rootOwner);
    PhysicsNode* rootNode = makeFreeBody(rootOwner);
    PhysicsNode* part = makeFreeBody(partOwner);
    // Opened after the nodes are set up, so the count covers only what addFriction reports.
    vdtest::LogCapture log({c_DTError});
    part->addFriction(Vec3(1, 0, 0), Vec3(0, 2, 0));
    EXPECT_EQ(log.count(c_DTError), 1u);
    EXPECT_TRUE(log.contains("addFriction only works on rootParents."));
    // Unlike a force, friction on a part is not forwarded: neither the root nor the part may show
    // any of it.
    for (PhysicsNode* node : {rootNode, part}) {
        EXPECT_EQ(node->getFrictionAcceleration(), Vec3());
        EXPECT_EQ(node->getFrictionAngularAcceleration(), Vec3());
        EXPECT_EQ(node->getFrictionWeight(), 0.0f);
    }
}

TEST_F(PhysicsNodeTest, DragWithoutMassIsAFault) {
    struct Case {
        float drag;
        size_t reports;
    };
    // Mass is zero in both cases. Only a body that has drag needs to divide by it, so with a drag
    // of 0 nothing is reported.
    for (const Case& c : {Case{0.1f, 1}, Case{0.0f, 0}}) {
        PhysicsOwnerFake owner;
        BoxGeometryFake box = box214();
        owner.setGeometry(&box);
        PhysicsNode* node = makeNode(owner);
        node->setDrag(c.drag);
        node->setMass(0.0f);
        // Box and speed are both needed here, since without geometry no drag is calculated.
        node->setVelocity(Vec3(1, 0, 0));
        vdtest::LogCapture log({c_DTError});
        node->update(0.01f);
        EXPECT_EQ(log.count(c_DTError), c.reports) << c.drag;
        if (c.reports) {
            EXPECT_TRUE(log.contains("Mass 0 when calculating drag.")) << c.drag;
        }
        // Whatever is reported, the zero mass must not reach the owner as an infinite or NaN
        // position.
        EXPECT_TRUE(std::isfinite(owner.position.x)) << c.drag;
    }
}

TEST_F(PhysicsNodeTest, ResetMotionClearsEveryAccumulator) {
    PhysicsOwnerFake owner;
    PhysicsNode* node = makeNode(owner);
    node->setVelocity(Vec3(1, 0, 0));
    node->setAngularVelocity(Vec3(0, 1, 0));
    node->setAcceleration(Vec3(0, 0, 1));
    node->setAngularAcceleration(Vec3(1, 1, 0));
    // One call fills three things at once: the friction, its turning part (0, 1, 0) x (1, 0, 0) =
    // (0, 0, -1), and the weight.
    node->addFriction(Vec3(0, 1, 0), Vec3(1, 0, 0));
    EXPECT_EQ(node->resetMotion(), 0);
    // No update has run, so the zeros can only come from the reset itself and not from the
    // clearing at the end of a step.
    for (const Vec3* v : {&node->getVelocity(), &node->getAngularVelocity(), &node->getAcceleration(),
                          &node->getAngularAcceleration(), &node->getFrictionAcceleration(),
                          &node->getFrictionAngularAcceleration()})
        EXPECT_EQ(*v, Vec3());
    EXPECT_EQ(node->getFrictionWeight(), 0.0f);
}

}  // namespace
}  // namespace physicsnodetest
}  // namespace physicstest
