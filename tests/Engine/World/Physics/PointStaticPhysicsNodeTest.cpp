/*
 * Tests two physics nodes at opposite ends: a point that moves but doesn't turn, and a static node
 * that ignores what it is told. The point tests set velocity, acceleration or drag, run one update
 * of 0.04 and compare the node's motion and its owner's position with values worked out by hand.
 * An update uses the acceleration already stored and leaves a new one for the next update, so a
 * test sets the acceleration before calling it. The static test calls the setters first and then
 * checks that the getters still give their neutral values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Engine/World/Physics/PointPhysicsNode.h"
#include "Engine/World/Physics/StaticPhysicsNode.h"
#include "PhysicsFixture.h"
#include "support/LogCapture.h"

namespace physicstest {
namespace pointstaticphysicsnodetest {
namespace {

constexpr float c_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float c_inf = std::numeric_limits<float>::infinity();

class PointPhysicsNodeTest : public PhysicsTest {
protected:
    ~PointPhysicsNodeTest() override {
        // Null when a test has already released its node in a loop, so the node isn't released
        // twice.
        if (point) point->release();
    }
    // Overwrites the pointer without releasing the old node, so a test that calls this in a loop
    // must release the node and set point to null at the end of each round.
    PointPhysicsNode* makePoint() {
        point = PointPhysicsNode::create();
        EXPECT_NE(point, nullptr);
        point->setOwner(&owner);
        return point;
    }

    PhysicsOwnerFake owner;
    PointPhysicsNode* point = nullptr;
};

// Four sub-steps: each new velocity moves the point, so the fall is 0.001473 + 0.002946 + 0.004419 + 0.005892.
TEST_F(PointPhysicsNodeTest, APointFallsInFourSubSteps) {
    struct Case {
        const char* name;
        // Neither 0 for asleep nor -1 for frozen holds a point back; the fall is the same as for
        // an awake one.
        int32_t sleepCounter;
        float gravityModifier;
        float nextAcceleration;
    };
    const Case cases[] = {
        {"awake", 100, 1.0f, -14.73f},
        {"asleep still falls", 0, 1.0f, -14.73f},
        {"frozen still falls", -1, 1.0f, -14.73f},
        {"the gravity modifier prepares less", 100, 0.5f, -7.365f},
    };
    for (const Case& c : cases) {
        makePoint();
        owner.setPosition(Vec3(0, 10, 0));
        point->setSleepCounter(c.sleepCounter);
        point->setGravityModifier(c.gravityModifier);
        // This value drives the coming update, so the velocity is -14.73 * 0.04 = -0.5892 in every
        // case. The gravity modifier shows only in the acceleration left for the next update: 0.5
        // * -14.73 = -7.365.
        point->setAcceleration(Vec3(0, -14.73f, 0));
        point->update(0.04f);
        EXPECT_NEAR(point->getVelocity().y, -0.5892f, 1e-6f) << c.name;
        EXPECT_NEAR(owner.position.y, 10.0f - 0.01473f, 2e-6f) << c.name;
        EXPECT_NEAR(point->getAcceleration().y, c.nextAcceleration, 1e-5f) << c.name;
        EXPECT_EQ(point->getAngularVelocity(), Vec3()) << c.name;
        point->release();
        point = nullptr;
    }
}

// Drag on the cross-section of the bounding radius, 25 times as strong once the point is under by its radius.
TEST_F(PointPhysicsNodeTest, DragScalesWithTheWaterDepth) {
    struct Case {
        const char* name;
        float waterDepth;
        float velocityAfter;
    };
    // In the air the loss is 0.1 * pi * 1 * 1 * 0.04 = 0.012566 at speed 1. Half under, the factor
    // is 1 + 24 * 0.5 = 13 and the loss 0.163363; fully under it is 25 and the loss 0.314159.
    // Beyond one radius the factor stays at 25.
    const Case cases[] = {
        {"in the air", 0.0f, 0.987434f},
        {"half under", 0.5f, 0.836637f},
        {"under by its radius", 1.0f, 0.685841f},
        {"deeper", 4.0f, 0.685841f},
    };
    // Without gravity, drag is the only thing that changes the velocity.
    system->setGravity(0.0f);
    for (const Case& c : cases) {
        makePoint();
        owner.radius = 1.0f;
        point->setDrag(0.1f);
        point->setWaterDepth(c.waterDepth);
        point->setVelocity(Vec3(1, 0, 0));
        point->update(0.04f);
        EXPECT_NEAR(point->getVelocity().x, c.velocityAfter, 1e-5f) << c.name;
        point->release();
        point = nullptr;
    }
}

// A NaN position would reach the spatial grid.
TEST_F(PointPhysicsNodeTest, WhatIsNotFiniteIsDroppedAndThePointStays) {
    system->setGravity(0.0f);
    makePoint();
    owner.setPosition(Vec3(1, 2, 3));
    point->setVelocity(Vec3(1, 0, 0));
    // Only the bad acceleration is thrown away. The velocity of 1 survives and still moves the
    // owner by 0.04.
    point->setAcceleration(Vec3(c_nan, 0, 0));
    point->update(0.04f);
    EXPECT_EQ(point->getVelocity(), Vec3(1, 0, 0)) << "the acceleration is dropped";
    EXPECT_NEAR(owner.position.x, 1.04f, 1e-6f);

    // A velocity that isn't finite is reset to zero, and the owner keeps its place from the first
    // update.
    point->setVelocity(Vec3(0, c_inf, 0));
    point->update(0.04f);
    EXPECT_EQ(point->getVelocity(), Vec3());
    EXPECT_NEAR(owner.position.x, 1.04f, 1e-6f);
    EXPECT_EQ(owner.position.y, 2.0f);
    EXPECT_TRUE(std::isfinite(owner.position.y));
}

// The offsets would turn an extended body. Here the two impulses simply add up to (1, 1, 0), the
// two forces to (0, 0, 2), and no spin arises.
TEST_F(PointPhysicsNodeTest, ImpulsesAndForcesIgnoreWhereTheyLand) {
    makePoint();
    point->addImpulseAtPoint(Vec3(5, 5, 5), Vec3(1, 0, 0));
    point->addImpulseAtRelativePoint(Vec3(-5, 0, 0), Vec3(0, 1, 0));
    point->addForceAtPoint(Vec3(9, 0, 0), Vec3(0, 0, 1));
    point->addForceAtRelativePoint(Vec3(0, 9, 0), Vec3(0, 0, 1));
    point->addAngularVelocity(Vec3(1, 1, 1));
    // Friction added at a point is ignored, whereas the value set directly further down is stored
    // and outlasts resetMotion.
    point->addFriction(Vec3(), Vec3(1, 0, 0));
    EXPECT_EQ(point->getVelocity(), Vec3(1, 1, 0));
    EXPECT_EQ(point->getVelocityAtPoint(Vec3(7, 7, 7)), Vec3(1, 1, 0));
    EXPECT_EQ(point->getAcceleration(), Vec3(0, 0, 2));
    EXPECT_EQ(point->getAngularVelocity(), Vec3());
    EXPECT_EQ(point->getFrictionAcceleration(), Vec3());
    point->setFrictionAcceleration(Vec3(0, 3, 0));
    EXPECT_EQ(point->resetMotion(), 0);
    EXPECT_EQ(point->getVelocity(), Vec3());
    EXPECT_EQ(point->getAcceleration(), Vec3());
    EXPECT_EQ(point->getFrictionAcceleration(), Vec3(0, 3, 0)) << "kept for the collision response";
    EXPECT_TRUE(point->isPoint());
    EXPECT_TRUE(point->isMobile());
}

TEST_F(PointPhysicsNodeTest, DragWithoutMassIsAFault) {
    makePoint();
    point->setDrag(0.1f);
    // Drag divides by the mass. No velocity is set here, so the fault is reported even for a point
    // at rest.
    point->setMass(0.0f);
    // Set up before the update, so that the message is logged while the capture exists.
    vdtest::LogCapture log({c_DTError});
    point->update(0.04f);
    EXPECT_TRUE(log.contains("Mass 0 when calculating drag."));
}

// Whatever a static node is told, it answers the same: the immovable partner of every contact.
TEST_F(PhysicsTest, AStaticNodeAnswersNeutrallyAndIgnoresChanges) {
    PhysicsOwnerFake parent, owner;
    owner.setParentObject(&parent);
    StaticPhysicsNode* still = StaticPhysicsNode::create();
    ASSERT_NE(still, nullptr);
    still->setOwner(&owner);
    // The parent gets its node after the static node has its owner, so getParentNode must look it
    // up when asked and not when the owner is set.
    PhysicsNode* parentNode = makeNode(parent);
    EXPECT_EQ(still->getParentNode(), parentNode);

    // No component is 0 or equal to another, so a setter that stored the value would show up in
    // the checks below.
    const Vec3 v(1, 2, 3);
    still->setVelocity(v);
    still->addVelocity(v);
    still->setAngularVelocity(v);
    still->setAcceleration(v);
    still->setFrictionAcceleration(v);
    still->addImpulseAtPoint(v, v);
    still->addForceAtRelativePoint(v, v);
    still->addFriction(v, v);
    still->setDrag(5.0f);
    still->setMass(5.0f);
    still->setDragOffset(v);
    still->setCenterOfMassOffset(v);
    still->setInertiaModifier(v);
    still->setDeactivated(true);
    still->setWaterDepth(4.0f);
    still->setSleepCounter(7);
    still->sleep();
    still->update(0.04f);

    // The getters return references, which is why their addresses can be collected and checked in
    // one loop.
    for (const Vec3* zero : {&still->getVelocity(), &still->getAngularVelocity(), &still->getAcceleration(),
                             &still->getAngularAcceleration(), &still->getFrictionAcceleration(),
                             &still->getFrictionAngularAcceleration(), &still->getDragOffset(),
                             &still->getCenterOfMassOffset()})
        EXPECT_EQ(*zero, Vec3());
    EXPECT_EQ(still->getVelocityAtPoint(v), Vec3());
    // The neutral value of a factor is 1, not 0.
    EXPECT_EQ(still->getInertiaModifier(), Vec3(1, 1, 1));
    // This is the float nearest to 1e12, so the exact comparison holds.
    EXPECT_EQ(still->getMass(), 999999995904.0f);
    EXPECT_EQ(still->getDrag(), 0.0f);
    EXPECT_EQ(still->getSleepCounter(), -1);
    EXPECT_FALSE(still->isSleeping());
    EXPECT_FALSE(still->isDeactivated());
    EXPECT_EQ(still->getWaterDepth(), 0.0f);
    EXPECT_FALSE(still->isMobile());
    EXPECT_FALSE(still->isPoint());
    // The update must not write the owner's position, not even with the value it already has.
    EXPECT_EQ(owner.positionsSet, 0);
    still->release();
}

}  // namespace
}  // namespace pointstaticphysicsnodetest
}  // namespace physicstest
