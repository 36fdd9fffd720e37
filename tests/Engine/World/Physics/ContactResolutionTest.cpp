#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CollisionFixture.h"
#include "Engine/World/Physics/PhysicsEngine.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/Physics/PhysicsSpring.h"
#include "Engine/World/VehicleParts/Engine.h"
#include "Engine/World/VehicleParts/Spring.h"

namespace physicstest {
namespace contactresolutiontest {
namespace {

constexpr float c_near = 1e-4f;
const Vec3 c_up(0.0f, 1.0f, 0.0f);

void expectNear(const Vec3& actual, const Vec3& expected, const std::string& what, float tolerance = c_near) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Bodies on the collision fixture whose contacts the test adds by hand, then resolves.
class ContactTest : public CollisionTest {
protected:
    ContactTest() {
        // The limits and impulses alone, unless a case asks for resistance.
        materials.resistance[0] = 0.0f;
        engineTemplate = static_cast<EngineTemplate*>(
            static_cast<IObjectTemplate*>(EngineTemplate::create(IID_IObjectTemplate, 0)));
    }
    ~ContactTest() override {
        for (IPhysicsNode* node : m_parts) node->release();
        engineTemplate->release();
    }

    static PhysicsNode* nodeOf(CollisionObject& o) { return static_cast<PhysicsNode*>(queryAs<IPhysicsNode>(o.m_physicsNode, IID_IPhysicsNode)); }

    // A body of the class at the place, at rest, with the grip.
    ResponsePhysics* at(CollisionObject& o, const Vec3& where, uint8_t grip = c_PGFContactGrip) {
        ResponsePhysics* r = body(o, shape, where, Vec3());
        r->setGrip(grip);
        return r;
    }
    // A part of `parent` at the place, with a node of the part's own kind and a full response.
    template <typename Node>
    Node* part(CollisionObject& parent, CollisionObject& o, const Vec3& where, Node* node, uint8_t grip) {
        parent.adopt(o);
        o.setShape(&shape);
        o.place(where);
        node->setOwner(&o);
        o.attach(node);
        m_parts.push_back(node);
        full(o)->setGrip(grip);
        return node;
    }
    PhysicsEngine* engineOf(CollisionObject& root, CollisionObject& engine) {
        auto* node = part(root, engine, root.getPosition(), new PhysicsEngine(), 0);
        node->setTemplate(engineTemplate);
        node->m_gearChangeTimer = 0.0f;
        return node;
    }
    static void resolve(ResponsePhysics* r, IPhysicsNode* node) {
        r->applyContacts(node);
        r->applyFriction(node);
    }

    BoxCollisionMesh shape{Vec3(0.5f, 0.5f, 0.5f)};
    EngineTemplate* engineTemplate;

private:
    std::vector<IPhysicsNode*> m_parts;
};

// Flat ground, friction 1, 30 ticks a second: static friction holds up to 2.25 x 9.82 / 30 = 0.7365 of velocity
// change a tick, kinetic friction takes 1.5 x 9.82 / 30 = 0.491; the sticking bit switches between them.
TEST_F(ContactTest, StaticAndKineticLimitsWithTheStickingBit) {
    const struct {
        const char* what;
        float speed;
        bool sticking;
        float friction;
        bool sticksAfter;
    } cases[] = {
        {"sliding at 0.4 is stopped in one tick and sticks", 0.4f, false, -12.0f, true},
        {"sliding at 0.6 is slowed by 0.491 and keeps sliding", 0.6f, false, -14.73f, false},
        {"sticking holds a change of 0.7", 0.7f, true, -21.0f, true},
        {"sticking breaks at 0.8 and slides at the kinetic limit", 0.8f, true, -14.73f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionObject crate;
        ResponsePhysics* r = at(crate, Vec3(0, 10.5f, 0));
        r->setContactGrip(c.sticking ? 0x80 : 0);
        r->addContact(Vec3(0, -0.5f, 0), Vec3(c.speed, 0, 0), c_up, 0.0f, 0, 0);
        resolve(r, nodeOf(crate));
        expectNear(nodeOf(crate)->getFrictionAcceleration(), Vec3(c.friction, 0, 0), "friction");
        EXPECT_EQ((r->getContactGrip() & 0x80) != 0, c.sticksAfter);
        EXPECT_EQ(r->getContactCount(), 0);
        EXPECT_EQ(r->getAverageVelocity(), Vec3());
    }
}

// The ground's own speed is taken off first; resistance brakes the sliding that is left as a plain acceleration.
TEST_F(ContactTest, ResistanceBrakesTheSlidingOverTheMovingGround) {
    materials.resistance[0] = 0.5f;
    CollisionObject crate;
    ResponsePhysics* r = at(crate, Vec3(0, 10.5f, 0));
    r->setSurfaceVelocity(Vec3(1, 0, 0));
    r->addContact(Vec3(0, -0.5f, 0), Vec3(3, 0, 0), c_up, 0.0f, 0, 0);
    resolve(r, nodeOf(crate));
    expectNear(nodeOf(crate)->getAcceleration(), Vec3(-1, 0, 0), "resistance");
    expectNear(nodeOf(crate)->getFrictionAcceleration(), Vec3(-14.73f, 0, 0), "friction");
    EXPECT_EQ(r->getSurfaceVelocity(), Vec3());
}

// J = V x 30 x (1 + elasticity) / 2 at the contact point, soldiers at their centre; the push moves the body.
TEST_F(ContactTest, TheImpulseCancelsTheApproachByTheElasticity) {
    const struct {
        const char* what;
        uint32_t classId;
        float elasticity;
        Vec3 acceleration, turn;
    } cases[] = {
        {"elasticity 1 takes all of the approach", 0, 1.0f, {0, 60, 0}, {0, 0, 60}},
        {"elasticity 0 takes half", 0, 0.0f, {0, 30, 0}, {0, 0, 30}},
        {"a soldier takes it at his centre", CID_VDSoldierTemplate, 1.0f, {0, 60, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        materials.elasticity[0] = c.elasticity;
        CollisionObject crate(c.classId);
        ResponsePhysics* r = at(crate, Vec3(0, 10.5f, 0));
        // V = (0, 2, 0), P = (0, 0.1, 0).
        r->addContact(Vec3(1, -0.5f, 0), Vec3(0, -2, 0), c_up, -0.1f, 0, 0);
        r->applyContacts(nodeOf(crate));
        expectNear(nodeOf(crate)->getAcceleration(), c.acceleration, "impulse");
        expectNear(nodeOf(crate)->getAngularAcceleration(), c.turn, "turn");
        EXPECT_NEAR(crate.getPosition().y, 10.6f, c_near);
        EXPECT_EQ(r->getPositionCorrection(), Vec3());
        EXPECT_EQ(r->getVelocityCorrection(), Vec3());
    }
}

TEST_F(ContactTest, ATouchWithoutPushGivesNoImpulse) {
    CollisionObject crate;
    ResponsePhysics* r = at(crate, Vec3(0, 10.5f, 0));
    r->addContact(Vec3(0, -0.5f, 0), Vec3(0, -2, 0), c_up, 0.0f, 0, 0);
    r->applyContacts(nodeOf(crate));
    EXPECT_EQ(nodeOf(crate)->getAcceleration(), Vec3());
    EXPECT_EQ(crate.positionsSet, 1);
    EXPECT_EQ(r->getVelocityCorrection(), Vec3());
}

// A part moves its root and pushes it where the part touched; a wheel only moves itself out, by what the root
// has not taken, at most a unit a tick.
TEST_F(ContactTest, PartsMoveTheRootAndWheelsOnlyThemselves) {
    materials.elasticity[0] = 1.0f;
    CollisionObject hull, box, wheel(CID_SpringTemplate);
    ResponsePhysics* rootResponse = at(hull, Vec3(0, 10, 0));
    part(hull, box, Vec3(2, 10, 0), new PhysicsNode(), c_PGFContactGrip);
    auto* response = static_cast<ResponsePhysics*>(static_cast<IResponsePhysics*>(box.m_responsePhysics));
    response->addContact(Vec3(0, -0.5f, 0), Vec3(0, -2, 0), c_up, -0.2f, 0, 0);
    response->applyContacts(nodeOf(box));
    EXPECT_NEAR(hull.getPosition().y, 10.2f, c_near);
    expectNear(nodeOf(hull)->getAcceleration(), Vec3(0, 60, 0), "impulse on the root");
    expectNear(nodeOf(hull)->getAngularAcceleration(), Vec3(0, 0, 120), "at the part's contact");

    const struct {
        const char* what;
        float rootDepth, wheelDepth, out;
    } cases[] = {
        {"the root's share is taken off", -0.05f, -0.3f, 0.25f},
        {"at most a unit a tick", 0.0f, -1.5f, 1.0f},
        {"never inwards", -0.4f, -0.3f, 0.0f},
    };
    PhysicsSpring* springNode = part(hull, wheel, Vec3(1, 9, 0), new PhysicsSpring(nullptr), c_PGFEngineGrip);
    auto* wheelResponse = static_cast<ResponsePhysics*>(static_cast<IResponsePhysics*>(wheel.m_responsePhysics));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nodeOf(hull)->resetMotion();
        wheel.place(Vec3(1, 9, 0));
        rootResponse->clearContacts();
        if (c.rootDepth != 0.0f) rootResponse->addContact(Vec3(), Vec3(), c_up, c.rootDepth, 0, 0);
        wheelResponse->addContact(Vec3(0, -0.5f, 0), Vec3(0, -2, 0), c_up, c.wheelDepth, 0, 0);
        wheelResponse->applyContacts(springNode);
        EXPECT_NEAR(wheel.getPosition().y, 9.0f + c.out, c_near);
        EXPECT_EQ(nodeOf(hull)->getAcceleration(), Vec3()) << "a wheel gives no impulse";
        wheelResponse->applyFriction(springNode);
    }
}

// A projectile is turned by the surface: about its right axis by 10 x (n . forward), then about its forward axis
// by -10 x (n . right), and takes the impulse at its centre.
TEST_F(ContactTest, AProjectileIsTiltedByTheSurfaceItHits) {
    const struct {
        const char* what;
        Vec3 normal, forward, right;
    } cases[] = {
        {"a wall head on turns it by -10 about its right axis only", {0, 0, -1}, {0, 0.173648f, 0.984808f},
         {1, 0, 0}},
        {"a wall on its right turns it by 10 about its forward axis only", {-1, 0, 0}, {0, 0, 1},
         {0.984808f, 0.173648f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionObject shell(CID_ProjectileTemplate);
        ResponsePhysics* r = at(shell, Vec3(0, 20, 0));
        r->addContact(Vec3(0.3f, 0, 0.5f), Vec3(0, 0, 5), c.normal, -0.1f, 0, 0);
        r->applyContacts(nodeOf(shell));
        expectNear(shell.getTransform().row(2), c.forward, "forward");
        expectNear(shell.getTransform().row(0), c.right, "right");
        expectNear(nodeOf(shell)->getAngularAcceleration(), Vec3(), "at its centre");
        EXPECT_EQ(r->getAverageContactPoint(), Vec3());
    }
}

// The wheel turns by speed / radius (half its height, at least 0.05), wrapped once past 360 either way.
TEST_F(ContactTest, AWheelTurnsByTheDistanceItRolled) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        uint8_t grip;
        float halfHeight, start, speed, angle;
        Vec3 up;
    } cases[] = {
        {"359 plus 2 gives 1", c_PGFRollGrip, 1.0f, 359.0f, 2.0f, 1.0f, {0, 0.999848f, 0.0174524f}},
        {"-359 minus 2 gives -1", c_PGFEngineGrip, 1.0f, -359.0f, -2.0f, -1.0f, {0, 0.999848f, -0.0174524f}},
        {"a flat wheel has radius 0.05", c_PGFRollGrip, 0.0f, 0.0f, 4.5f, 90.0f, {0, 0, 1}},
        {"a speed past 10000 counts as none", c_PGFRollGrip, 1.0f, 30.0f, 10001.0f, 30.0f, {0, 0.866025f, 0.5f}},
        {"no number counts as none", c_PGFRollGrip, 1.0f, 30.0f, nan, 30.0f, {0, 0.866025f, 0.5f}},
        {"contact grip does not roll", c_PGFContactGrip, 1.0f, 30.0f, 2.0f, 30.0f, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoxCollisionMesh tyre(Vec3(0.2f, c.halfHeight, c.halfHeight));
        CollisionObject wheel(CID_SpringTemplate);
        ResponsePhysics* r = at(wheel, Vec3(0, 10, 0), c.grip);
        wheel.setShape(&tyre);
        r->setWheelAngle(c.start);
        r->rotateWheel(c.speed);
        EXPECT_NEAR(r->getWheelAngle(), c.angle, c_near);
        expectNear(wheel.getTransform().row(1), c.up, "up");
    }
}

// Roll grip brakes only the sliding along the axle; the rest rolls the wheel.
TEST_F(ContactTest, RollGripBrakesOnlyAlongTheAxle) {
    CollisionObject hull, wheel(CID_SpringTemplate);
    at(hull, Vec3(0, 10, 0));
    PhysicsSpring* node = part(hull, wheel, Vec3(1, 9.5f, 0), new PhysicsSpring(nullptr), c_PGFRollGrip);
    auto* r = static_cast<ResponsePhysics*>(static_cast<IResponsePhysics*>(wheel.m_responsePhysics));
    r->addContact(Vec3(0, -0.5f, 0), Vec3(1, 0, 2), c_up, 0.0f, 0, 0);
    resolve(r, node);
    expectNear(nodeOf(hull)->getFrictionAcceleration(), Vec3(-14.73f, 0, 0), "only sideways, at the limit");
    // 2 along the hull's forward axis over a radius of 0.5.
    EXPECT_NEAR(r->getWheelAngle(), 4.0f, c_near);
}

// Engine grip drives the wheel toward the engine's speed along the forward axis and reports the load back: the
// gear factor is 3.5 x 10 / 0.94 = 37.234 and the torque at full throttle 0.7 x 60 = 42.
TEST_F(ContactTest, EngineGripDrivesTowardTheEnginesSpeedAndReportsTheLoad) {
    engineTemplate->setEngineType(c_ETCar);
    const struct {
        const char* what;
        float throttle;
        bool brake;
        float shifting;
        Vec3 sliding, friction;
        float load;
    } cases[] = {
        {"full throttle pulls at the kinetic limit", 1.0f, false, 0.0f, {0, 0, 0}, {0, 0, 14.73f}, 0.435279f},
        {"the brake holds it like contact grip", 1.0f, true, 0.0f, {0.3f, 0, 0}, {-9, 0, 0}, 0.0f},
        {"while shifting half the speed along the axis is kept", 0.0f, false, 1.0f, {0.1f, 0, 0.4f}, {-3, 0, -6},
         -0.177305f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionObject hull, engine(CID_EngineTemplate), wheel(CID_SpringTemplate);
        at(hull, Vec3(0, 10, 0));
        PhysicsEngine* drive = engineOf(hull, engine);
        drive->m_throttle = c.throttle;
        drive->m_brake = c.brake;
        drive->m_gearChangeTimer = c.shifting;
        PhysicsSpring* node = part(engine, wheel, Vec3(1, 9.5f, 0), new PhysicsSpring(nullptr), c_PGFEngineGrip);
        node->m_wheelFeedback = 5.0f;
        auto* r = static_cast<ResponsePhysics*>(static_cast<IResponsePhysics*>(wheel.m_responsePhysics));
        r->addContact(Vec3(0, -0.5f, 0), c.sliding, c_up, 0.0f, 0, 0);
        resolve(r, node);
        expectNear(nodeOf(hull)->getFrictionAcceleration(), c.friction, "friction");
        EXPECT_NEAR(node->m_wheelFeedback, c.load, c_near);
        EXPECT_NEAR(drive->m_wheelFeedback, c.load * 0.99f, c_near) << "the engine's average";
    }
}

TEST_F(ContactTest, AnEngineGrippedWheelWithoutEngineGetsNoFriction) {
    CollisionObject hull, wheel(CID_SpringTemplate);
    at(hull, Vec3(0, 10, 0));
    PhysicsSpring* node = part(hull, wheel, Vec3(1, 9.5f, 0), new PhysicsSpring(nullptr), c_PGFEngineGrip);
    auto* r = static_cast<ResponsePhysics*>(static_cast<IResponsePhysics*>(wheel.m_responsePhysics));
    r->addContact(Vec3(0, -0.5f, 0), Vec3(0.3f, 0, 0), c_up, 0.0f, 0, 0);
    resolve(r, node);
    EXPECT_EQ(nodeOf(hull)->getFrictionAcceleration(), Vec3());
    EXPECT_EQ(nodeOf(hull)->getFrictionWeight(), 1.0f) << "the zero change still counts";
}

// An engine-dummy wheel only turns, by the engine's drive, while it is awake and the engine does not brake.
TEST_F(ContactTest, AnEngineDummyWheelOnlyTurns) {
    const struct {
        const char* what;
        bool brake, asleep;
        float angle;
    } cases[] = {
        {"turns by gear factor x throttle over its radius", false, false, 37.234f},
        {"not while the engine brakes", true, false, 0.0f},
        {"not while asleep", false, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionObject hull, engine(CID_EngineTemplate), wheel;
        at(hull, Vec3(0, 10, 0));
        PhysicsEngine* drive = engineOf(hull, engine);
        drive->m_throttle = 0.5f;
        drive->m_brake = c.brake;
        PhysicsNode* node = part(engine, wheel, Vec3(1, 9.5f, 0), new PhysicsNode(), c_PGFEngineDummyGrip);
        if (c.asleep) node->sleep();
        auto* r = static_cast<ResponsePhysics*>(static_cast<IResponsePhysics*>(wheel.m_responsePhysics));
        r->addContact(Vec3(0, -0.5f, 0), Vec3(0.3f, 0, 0), c_up, 0.0f, 0, 0);
        resolve(r, node);
        EXPECT_NEAR(r->getWheelAngle(), c.angle, 1e-3f);
        EXPECT_EQ(nodeOf(hull)->getFrictionWeight(), 0.0f) << "no friction";
        EXPECT_EQ(r->getContactCount(), 0);
    }
}

// A soldier's limits come from his own ground normal, to the fifth power of its y: 7.2 x 9.82 / 30 = 2.3568 holds,
// 4.8 x 9.82 / 30 = 1.5712 slides; without ground contact there is no friction at all. It acts at his centre.
TEST_F(ContactTest, ASoldiersFrictionFollowsHisGroundNormal) {
    const struct {
        const char* what;
        Vec3 ground;
        float speed, friction;
    } cases[] = {
        {"within the kinetic limit he stops", {0, 1, 0}, 1.0f, -30.0f},
        {"beyond it he slides", {0, 1, 0}, 2.0f, -47.136f},
        {"without ground contact nothing holds him", {0, 0, 0}, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionObject soldier(CID_VDSoldierTemplate);
        ResponsePhysics* r = at(soldier, Vec3(0, 11, 0));
        r->addContact(Vec3(0.3f, -1, 0), Vec3(c.speed, 0, 0), c_up, 0.0f, 0, 0);
        r->setSoldierNormal(c.ground);
        resolve(r, nodeOf(soldier));
        expectNear(nodeOf(soldier)->getFrictionAcceleration(), Vec3(c.friction, 0, 0), "friction");
        expectNear(nodeOf(soldier)->getFrictionAngularAcceleration(), Vec3(), "at his centre");
        EXPECT_EQ(r->getSoldierNormal(), Vec3());
    }
}

// A touch faster than 0.1 (squared) wakes the body unless it is frozen; a resting body's contact speed is the
// tick's gravity alone, which keeps nobody awake.
TEST_F(ContactTest, ContactsWakeTheBodyThatTheyMove) {
    const struct {
        const char* what;
        int32_t counter;
        Vec3 speed;
        int32_t after;
    } cases[] = {
        {"a resting body keeps counting down", 50, {0, -0.491f, 0}, 50},
        {"a sliding body is woken", 50, {0.5f, -0.491f, 0}, 100},
        {"a sleeping body touched fast is woken", 0, {0.5f, 0, 0}, 100},
        {"a sleeping body touched softly sleeps on", 0, {0.2f, 0, 0}, 0},
        {"a frozen body stays frozen", -1, {0.5f, 0, 0}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollisionObject crate;
        ResponsePhysics* r = at(crate, Vec3(0, 10.5f, 0));
        nodeOf(crate)->setSleepCounter(c.counter);
        r->addContact(Vec3(0, -0.5f, 0), c.speed, c_up, 0.0f, 0, 0);
        resolve(r, nodeOf(crate));
        EXPECT_EQ(nodeOf(crate)->getSleepCounter(), c.after);
    }
}

// Without contacts or without grip only the contact grip is cleared; what was gathered is used up all the same.
TEST_F(ContactTest, NoGripClearsTheContactGripAndTheTick) {
    CollisionObject crate;
    ResponsePhysics* r = at(crate, Vec3(0, 10.5f, 0), c_PGFNoGrip);
    r->setContactGrip(0x80);
    r->addContact(Vec3(0, -0.5f, 0), Vec3(0.3f, 0, 0), c_up, 0.0f, 0, 0);
    resolve(r, nodeOf(crate));
    EXPECT_EQ(r->getContactGrip(), 0);
    EXPECT_EQ(r->getContactCount(), 0);
    EXPECT_EQ(nodeOf(crate)->getFrictionWeight(), 0.0f);
}

}  // namespace
}  // namespace contactresolutiontest
}  // namespace physicstest
