/*
 * Checks a wheel's suspension from its template to its physics node, effects and network state.
 * The fixture gives the hull template one Spring child, make() builds a vehicle from it, and the
 * tests then move the wheel, send messages to it or the vehicle, or tick its node. A node tick
 * compares the wheel's place with its rest place, pushes the root node and puts the wheel back, so
 * a test has to displace the wheel again before the next measurement. Fake effects record the
 * messages that the wheel passes to them. Template settings are made before the vehicle is built
 * from them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../TreeFakes.h"
#include "Engine/Fx/EffectBundleTemplate.h"
#include "Engine/Io/Net/BitStream.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/SpringNetworkable.h"
#include "Engine/World/ObjTemplNetworkModule.h"
#include "Engine/World/Physics/PhysicsGripFlags.h"
#include "Engine/World/Physics/ResponsePhysics.h"
#include "VehicleFixture.h"
#include "support/LogCapture.h"
#include "support/PhysicsOwnerFake.h"

namespace vehiclepartstest {
namespace springtest {
namespace {

// One thirtieth of a second. A damper term divides by this, so with damping 0.5 a change of 0.1 in
// one tick adds 0.1 x 30 x 0.5 = 1.5 to the force.
constexpr float c_tick = 1.0f / 30.0f;

// The template of a dust or spray effect: the materials it works on.
class EffectTemplate final : public IObjectTemplate, public fx::IEffectBundleTemplate {
public:
    // Takes the set of material numbers by value and moves it in, so a test can write the numbers
    // in braces.
    explicit EffectTemplate(std::set<int32_t> on) : materials(std::move(on)) {}
    // The counts are constants because the tests keep these templates on the stack; release must
    // never delete one.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObjectTemplate ? this : nullptr;
    }
    uint32_t getClassId() override { return fx::CID_EffectBundleTemplate; }
    void setName(const std::string&) override {}
    const std::string& getName() const override { return m_name; }
    void setId(uint32_t) override {}
    uint32_t getId() const override { return 0; }
    uint32_t getFlags() const override { return 0; }
    void setFlags(uint32_t, uint32_t) override {}
    // Answers to the effect bundle class id alone, and gives null for any other class.
    IObjectTemplate* queryClass(uint32_t id) override { return id == fx::CID_EffectBundleTemplate ? this : nullptr; }
    IObject* createObject() override { return nullptr; }
    void setComponent(uint32_t, IBase*) override {}
    IBase* queryComponent(uint32_t) override { return nullptr; }
    void preCache() override {}
    void setCullRadiusScale(float) override {}
    float getCullRadiusScale() const override { return 1.0f; }
    bool saveAsScript(io::IStream*) override { return false; }
    void setNetworkableInfo(const std::string&) override {}
    const std::string& getNetworkableInfo() const override { return m_name; }
    float getVisibleDistance() const override { return 501.0f; }
    // The one answer here that varies from one instance to another; it decides whether an effect
    // runs on the material the wheel touches.
    bool hasMaterial(int32_t material) const override { return materials.count(material) != 0; }

    std::set<int32_t> materials;

private:
    std::string m_name = "dust";
};

// An effect bundle among a wheel's parts: it records the messages it gets.
class Effect final : public BCompositeObject<ICompositeObject> {
public:
    explicit Effect(EffectTemplate* t) : BCompositeObject<ICompositeObject>(t) {
        // The node is a member and not a heap object, so the base holds a pointer to something it
        // must not free.
        m_physicsNode = &node;
    }
    // Unlike its template, an effect is counted for real. It starts with one reference, which the
    // wheel takes over through addChild, and the last release deletes it; the private destructor
    // rules out a stack instance.
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }
    // Keeps the message number and drops the second argument. The list grows until a test clears
    // it, so its contents cover the time since the last clear.
    void handleMessage(uint32_t message, uint32_t) override { messages.push_back(static_cast<int>(message)); }

    worldtest::FakePhysicsNode node;
    std::vector<int> messages;

private:
    // Members are destroyed before the base class, so without this the base destructor would still
    // hold a pointer to a node that is already gone.
    ~Effect() override { m_physicsNode = nullptr; }
    uint32_t m_refs = 1;
};

// A hull carrying a wheel "wheel" at (1, -0.5, 1.5).
class SpringTest : public VehicleTest {
protected:
    SpringTest() {
        wheel = dynamic_cast<SpringTemplate*>(world.templates->createTemplateByTypeName("Spring", "wheel"));
        wheel->setPhysicsFlag(mobilePhysics, true);
        // Empties the hull's child list first, so the wheel becomes the first child, which wheelOf
        // relies on. What addTemplate returns tells setChildPosition which child to place.
        hull->clearChildren();
        hull->setChildPosition(Vec3(1, -0.5f, 1.5f), hull->addTemplate("wheel"));
    }
    // Gives null if the first child is missing its Spring type, which the tests that assert on the
    // result would report.
    static Spring* wheelOf(IObject* vehicle) { return dynamic_cast<Spring*>(vehicle->getFirstChild()); }
    IPhysicsNode* hullNode(IObject* vehicle) { return queryAs<IPhysicsNode>(vehicle->m_physicsNode, IID_IPhysicsNode); }

    SpringTemplate* wheel = nullptr;
};

TEST_F(SpringTest, TheTemplateJoinsGroupEightAndSavesWhatDiffers) {
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->getClassId(), 38017u);
    EXPECT_EQ(wheel->queryClass(38017), wheel);
    // The wheel's template also answers to 38001, so code that asks for that more general class
    // finds it too.
    EXPECT_EQ(wheel->queryClass(38001), wheel);
    EXPECT_EQ(wheel->m_collisionGroups, 8u);
    Spring* part = wheelOf(make());
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->m_flags & hasUpdate);
    // The group set on the template has to reach the response physics of the part built from it.
    EXPECT_EQ(responsephysics::responseOf(part)->getCollisionGroups(), 8u);
    EXPECT_EQ(part->getSpringNode()->m_strength, 1.0f);
    EXPECT_EQ(part->getSpringNode()->m_damping, 0.5f);

    // A property is written only where it differs from its default, in the order positional, axis,
    // strength, damping. The last row keeps the axis at 0/1/0, so it gets three lines.
    const struct {
        const char* what;
        Vec3 positional, axis;
        float strength, damping;
        const char* lines;
    } cases[] = {
        {"defaults", {0, 0, 0}, {0, 1, 0}, 1.0f, 0.5f, ""},
        {"a turned axis", {0, 0, 0}, {0, 1, 2}, 1.0f, 0.5f, "ObjectTemplate.setAxisFixation 0/1/2\n"},
        {"all four", {1, 0, 0}, {0, 1, 0}, 10.0f, 3.0f,
         "ObjectTemplate.setPositionalFixation 1/0/0\nObjectTemplate.setStrength 10\nObjectTemplate.setDamping 3\n"},
    };
    for (const auto& c : cases) {
        // All four values are set in each round because the rows share one template; otherwise the
        // turned axis of the second row would still be saved in the third.
        wheel->setPositionalFixation(c.positional);
        wheel->setAxisFixation(c.axis);
        wheel->setStrength(c.strength);
        wheel->setDamping(c.damping);
        // The hasMobilePhysics line comes from the flag set by the fixture and therefore appears
        // even in the row of defaults.
        EXPECT_EQ(saved(wheel), std::string("ObjectTemplate.create Spring wheel\nObjectTemplate.hasMobilePhysics 1\n") + c.lines)
            << c.what;
    }
}

// The wheel's place on its parent at init is its rest place; its effects start stopped and then follow the
// material it touches: an effect on both the old and the new material keeps running, one on neither is left
// alone, a contact of material -1 changes nothing, a tick without contact stops them all.
TEST_F(SpringTest, EffectsFollowTheMaterialTheWheelTouches) {
    EffectTemplate grassAndSand({3, 7}), mud({5});
    Spring* part = wheelOf(make());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getSpringNode()->getRestOffset(), Vec3(1, -0.5f, 1.5f));
    auto* a = new Effect(&grassAndSand);
    auto* b = new Effect(&mud);
    // The wheel takes them over.
    part->addChild(a);
    part->addChild(b);
    // Init runs after the effects have joined, since it is what sends them the stop that the first
    // step expects.
    part->init();
    // Message 0 starts an effect and 1 stops it; running is the material now in force, or -1 for
    // none. Effect a works on 3 and 7, b on 5. From 3 to 7 neither gets a message, and from 7 to 5
    // a gets 1 and b gets 0.
    const struct {
        const char* what;
        bool touched;
        int32_t material;
        std::vector<int> a, b;
        int32_t running;
    } steps[] = {
        {"init stops them", false, 0, {1}, {1}, -1},
        {"onto 3", true, 3, {0}, {}, 3},
        {"onto 7: both its materials", true, 7, {}, {}, 7},
        {"onto 5", true, 5, {1}, {0}, 5},
        {"material -1", true, -1, {}, {}, 5},
        {"in the air", false, 0, {1}, {1}, -1},
        {"still in the air", false, 0, {}, {}, -1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& s = steps[i];
        SCOPED_TRACE(s.what);
        // The first step looks at what init did, so its messages must not be cleared and no tick
        // is run.
        if (i > 0) {
            a->messages.clear();
            b->messages.clear();
            if (s.touched) {
                // The contact comes before the update that acts on it. It counts for that one
                // tick: the later steps without a contact find the wheel in the air.
                EXPECT_TRUE(part->handleCollision(nullptr, Vec3(), Vec3(0, 1, 0), Vec3(), 0, s.material));
            }
            part->update(c_tick, 0);
        }
        EXPECT_EQ(a->messages, s.a);
        EXPECT_EQ(b->messages, s.b);
        EXPECT_EQ(part->m_effectMaterial, s.running);
    }
}

// The control messages tell the wheel whether the vehicle is driven; a wheel with roll grip when occupied rolls
// then (grip 10) and holds while parked (grip 9).
TEST_F(SpringTest, TheGripFollowsWhetherTheVehicleIsDriven) {
    wheel->setGrip(c_PGFRollGripWhenOccupied);
    IObject* vehicle = make();
    Spring* part = wheelOf(vehicle);
    IResponsePhysics* response = responsephysics::responseOf(part);
    const struct {
        int message;
        bool occupied;
        uint8_t grip;
    } steps[] = {{-1, false, 9}, {2, true, 10}, {3, false, 9}};
    // The step with -1 sends nothing and checks the state right after building. The others go to
    // the vehicle, not to the wheel, so they also show that the message is passed down.
    for (const auto& s : steps) {
        if (s.message >= 0) vehicle->handleMessage(static_cast<uint32_t>(s.message), 0);
        EXPECT_EQ(part->isOccupied(), s.occupied) << s.message;
        // The occupied flag is checked straight after the message, the grip after a tick of the
        // node.
        part->getSpringNode()->update(c_tick);
        EXPECT_EQ(response->getGrip(), s.grip) << s.message;
    }
}

// Each destruction told by the governing armour quarters the suspension; one not from it changes nothing.
TEST_F(SpringTest, AWreckSags) {
    // Both flags are set before make(), so that the vehicle has the armour component fetched
    // below.
    hull->m_hasArmor = true;
    hull->m_canBeRepairedAndDestroyed = true;
    EffectTemplate dust({3});
    IObject* vehicle = make();
    Spring* part = wheelOf(vehicle);
    auto* effect = new Effect(&dust);
    part->addChild(effect);
    auto* armor = static_cast<IArmor*>(vehicle->getComponent(IID_IArmor, IID_IArmor));
    PhysicsSpring* node = part->getSpringNode();

    // The same message sent by hand does not come from the armour, so neither the strength nor the
    // flag may change.
    vehicle->handleMessage(21, 0);
    EXPECT_EQ(node->m_strength, 1.0f);
    EXPECT_FALSE(part->m_isDestroyed);
    // Two destructions need hit points in between, hence 0, 10, 0. Strength goes 1, 1/4, 1/16 and
    // damping 0.5, 0.125, 0.03125.
    armor->setHitPoints(0.0f);
    armor->setHitPoints(10.0f);
    armor->setHitPoints(0.0f);
    EXPECT_TRUE(part->m_isDestroyed);
    EXPECT_EQ(node->m_strength, 1.0f / 16.0f);
    EXPECT_EQ(node->m_damping, 0.5f / 16.0f);
    // Other messages may have reached the effect, so the loop bars just number 21 instead of
    // expecting an empty list.
    for (int message : effect->messages) EXPECT_NE(message, 21) << "the destruction goes no further";
}

// force = -(disp x 1.5 x strength + (disp - previous) / dt x damping) with the default gravity, at the anchor.
TEST_F(SpringTest, TheSpringPushesTheRootAtTheAnchorAndPutsTheWheelBack) {
    // The displacement is rest minus actual place, so a push of 0.1 up counts as -0.1. In the
    // first row the spring gives 0.1 x 1.5 = 0.15 and the damper 0.1 / 0.01 x 0.5 = 5, together
    // 5.15. The factor 1.5 is 14.73 / 9.82, so under 9.82 it becomes 1. With a tick length of zero
    // the damper term is left out and not divided.
    const struct {
        const char* what;
        float gravity, dt;
        std::vector<float> pushes;
        Vec3 force;
    } cases[] = {
        {"pushed 0.1 up from rest", -14.73f, 0.01f, {0.1f}, {0, 5.15f, 0}},
        {"at its rest place", -14.73f, 0.01f, {0.0f}, {0, 0, 0}},
        {"held pushed: the spring alone", -14.73f, c_tick, {0.1f, 0.1f}, {0, 0.15f, 0}},
        {"under gravity 9.82 the spring's pull is 1", -9.82f, c_tick, {0.1f, 0.1f}, {0, 0.1f, 0}},
        {"no tick length: no damper", -14.73f, 0.0f, {0.1f}, {0, 0.15f, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.system->setGravity(c.gravity);
        IObject* vehicle = make();
        Spring* part = wheelOf(vehicle);
        PhysicsSpring* node = part->getSpringNode();
        // The world position of the rest place: the hull stands at height 20 and the wheel's
        // offset is (1, -0.5, 1.5).
        const Vec3 anchor(1, 19.5f, 1.5f);
        for (float push : c.pushes) {
            // Clears what the previous push left on the hull, so the last tick alone is measured.
            // In the rows with two equal pushes the displacement does not change in the second
            // tick, and the damper adds nothing.
            hullNode(vehicle)->resetMotion();
            part->setPosition(Vec3(anchor.x, anchor.y + push, anchor.z));
            node->update(c.dt);
        }
        const Vec3& a = hullNode(vehicle)->getAcceleration();
        EXPECT_NEAR(a.x, c.force.x, 1e-4f);
        EXPECT_NEAR(a.y, c.force.y, 1e-4f);
        EXPECT_NEAR(a.z, c.force.z, 1e-4f);
        // For the first row the force (0, 5.15, 0) gives a turn of -7.725 about x and 5.15 about
        // z.
        const Vec3& turn = hullNode(vehicle)->getAngularAcceleration();
        // The lever (1, -0.5, 1.5) crossed with the force.
        EXPECT_NEAR(turn.x, -1.5f * c.force.y, 1e-4f);
        EXPECT_NEAR(turn.z, c.force.y, 1e-4f);
        EXPECT_EQ(part->getRelativePosition(), Vec3(1, -0.5f, 1.5f)) << "back at its rest place";
        // The displacement is remembered from before the wheel was put back, as the next tick's
        // damper needs it.
        EXPECT_NEAR(node->getPreviousDisplacement().y, -c.pushes.back(), 1e-5f);
    }
}

TEST_F(SpringTest, ASleepingVehicleMeasuresButNeitherPushesNorResets) {
    IObject* vehicle = make();
    Spring* part = wheelOf(vehicle);
    hullNode(vehicle)->sleep();
    // This is 0.1 above the anchor at 19.5. The displacement of -0.1 is recorded, but the wheel
    // stays at -0.5 + 0.1 = -0.4 on its parent because nothing puts it back.
    part->setPosition(Vec3(1, 19.6f, 1.5f));
    part->getSpringNode()->update(c_tick);
    EXPECT_NEAR(part->getSpringNode()->getPreviousDisplacement().y, -0.1f, 1e-5f);
    EXPECT_TRUE(part->getSpringNode()->isSleeping());
    EXPECT_EQ(hullNode(vehicle)->getAcceleration(), Vec3());
    EXPECT_NEAR(part->getRelativePosition().y, -0.4f, 1e-5f);
}

// A wheel on the wire: its first read puts the shown wheel where the sender's is and gives its spring the
// sender's displacement; with the fix switched off the wheel is left to its own physics.
TEST_F(SpringTest, TheFirstReadPutsTheShownWheelWhereTheSendersIs) {
    io::NetworkManager manager;
    // The global points at a local object, so it has to be cleared before the test ends.
    io::networkManager = &manager;
    // The object is created as an INetworkable, so the cast goes through that interface before
    // going down to the concrete class. The caller owns the result and must release it.
    const auto networkableOf = [](Spring* part) {
        auto* n = static_cast<SpringNetworkable*>(
            static_cast<INetworkable*>(SpringNetworkable::create(IID_INetworkable, 0)));
        n->init(part);
        return n;
    };
    IObject* sender = make();
    Spring* sent = wheelOf(sender);
    // 0.2 below the anchor, so the tick that follows leaves a displacement to send.
    sent->setPosition(Vec3(1, 19.3f, 1.5f));
    sent->getSpringNode()->update(c_tick);
    const Vec3 placedAt = sent->getRelativePosition();
    const Vec3 displacement = sent->getSpringVector();
    // With a zero displacement the passes with and without the fix would expect the same spring
    // vector and could not be told apart.
    ASSERT_NE(displacement, Vec3());
    SpringNetworkable* from = networkableOf(sent);
    for (bool fix : {true, false}) {
        SCOPED_TRACE(fix ? "with the fix" : "without it");
        enableSpringFix = fix;
        // A new vehicle and networkable for each pass make this a first read both times, while the
        // sender is reused.
        Spring* shown = wheelOf(make());
        SpringNetworkable* to = networkableOf(shown);
        io::BitStream stream(64);
        ASSERT_TRUE(from->write(stream, nullptr, 1, 2, true));
        stream.setMode(io::BitStream::ModeRead);
        to->read(stream, 0.0f, false, nullptr, false);
        // The reader has to consume exactly the bits that were written, also when the fix is off
        // and the values are not applied.
        EXPECT_EQ(stream.getBitPosition(), stream.getSizeInBits());
        const Vec3 at = shown->getRelativePosition();
        const Vec3 spring = shown->getSpringVector();
        EXPECT_NEAR(at.y, fix ? placedAt.y : -0.5f, 0.002f);
        EXPECT_NEAR(spring.y, fix ? displacement.y : 0.0f, 0.002f);
        to->release();
    }
    from->release();
    // The switch is global and the last pass left it off, so it is turned on again for later
    // tests.
    enableSpringFix = true;
    io::networkManager = nullptr;
}

// What the node needs is set-up, not input: a wheel on no object tree part and a root that cannot move are
// reported as the mod's faults.
TEST_F(SpringTest, ASuspensionOutsideAVehicleIsASetUpError) {
    class NotAnObject final : public testsupport::PhysicsOwnerFake {
    public:
        // Denies every interface, so the node cannot reach a composite object through its owner.
        IBase* queryInterface(uint32_t) override { return nullptr; }
    } owner;
    // This node belongs to no vehicle, so the test sets its owner and releases it itself.
    auto* node = new PhysicsSpring(wheel);
    node->setOwner(&owner);
    {
        // The inner scope ends this capture before the second one below starts.
        vdtest::LogCapture log({c_DTError});
        node->update(c_tick);
        EXPECT_TRUE(log.contains("Child in suspension not composite object."));
    }
    node->release();

    // Changed on the hull's template before make(), so the root of the new vehicle is immobile
    // while its wheel still ticks.
    hull->setPhysicsFlag(mobilePhysics, false);
    IObject* parked = make();
    vdtest::LogCapture log({c_DTError});
    wheelOf(parked)->getSpringNode()->update(c_tick);
    // The text is compared as written, so rewording the logged message means changing it here too.
    EXPECT_TRUE(log.contains("Root parent not mobile in spring. This warning can be removed and a return instead."));
}

}  // namespace
}  // namespace springtest
}  // namespace vehiclepartstest
