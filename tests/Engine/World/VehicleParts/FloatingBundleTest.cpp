#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "Engine/World/Physics/PhysicsFloatingBundle.h"
#include "Engine/World/VehicleParts/FloatingBundle.h"
#include "VehicleFixture.h"
#include "support/BoxCollisionMesh.h"
#include "support/LogCapture.h"

namespace vehiclepartstest {
namespace floatingbundletest {
namespace {

constexpr float c_tick = 1.0f / 30.0f;

// A hull carrying its engine and a float "float" at the hull's centre.
class FloatingBundleTest : public VehicleTest {
protected:
    FloatingBundleTest() {
        floater = dynamic_cast<FloatingBundleTemplate*>(world.templates->createTemplateByTypeName("FloatingBundle", "float"));
        hull->addTemplate("float");
    }
    // The objects go before the shapes they hold.
    ~FloatingBundleTest() override {
        world.objects->removeAllObjects();
        world.objects->deleteKilledObjects();
    }
    static FloatingBundle* floatOf(IObject* vehicle) {
        for (IObject* part = vehicle->getFirstChild(); part; part = part->m_nextSibling)
            if (auto* f = dynamic_cast<FloatingBundle*>(part)) return f;
        return nullptr;
    }
    IBase* shaped(const Vec3& half) {
        return interfaceOf<geom::IGeometry>(&m_shapes.emplace_back(half));
    }

    FloatingBundleTemplate* floater = nullptr;

private:
    std::deque<testsupport::BoxCollisionMesh> m_shapes;
};

TEST_F(FloatingBundleTest, SavesOnlyTheValuesThatDifferFromTheDefaults) {
    const std::string head = saved(floater);
    EXPECT_EQ(head, "ObjectTemplate.create FloatingBundle float\n") << "all defaults: the turning lines only";
    floater->setWaterHeight(2.5f);
    floater->setHullHeight(0.75f);
    floater->setFloatMaxLift(12.0f);
    floater->setFloatMinLift(4.0f);
    floater->setDragModifier(300.0f);
    floater->m_sinkingSpeedMod = 2.0f;
    EXPECT_EQ(saved(floater), head +
                                  "ObjectTemplate.setWaterHeight 2.5\nObjectTemplate.setHullHeight 0.75\n"
                                  "ObjectTemplate.setFloatMaxLift 12\nObjectTemplate.setFloatMinLift 4\n"
                                  "ObjectTemplate.setDragModifier 300\nObjectTemplate.setSinkingSpeedMod 2\n");
    floater->setHullHeight(std::nanf(""));
    floater->setWaterHeight(0.0f);
    EXPECT_EQ(saved(floater).find("setHullHeight"), std::string::npos) << "a value that is no number";
    EXPECT_EQ(saved(floater).find("setWaterHeight"), std::string::npos);
}

// The sinking rate of a float by its place on the root: faster toward +x and +z.
TEST_F(FloatingBundleTest, SinkingRatesByThePlaceOnTheRoot) {
    const Vec3 q(100, 5, -20);
    const float r = 4.0f;
    const struct {
        const char* what;
        Vec3 at;
        float radius, mod, rate;
    } cases[] = {
        {"at the centre", q, r, 1.0f, 0.03f},
        {"+r, +r", add(q, Vec3(r, 0, r)), r, 1.0f, 0.055f},
        {"-r, -r", add(q, Vec3(-r, 0, -r)), r, 1.0f, 0.005f},
        {"beyond +r is limited", add(q, Vec3(3 * r, 0, r)), r, 1.0f, 0.055f},
        {"+r, -r", add(q, Vec3(r, 7, -r)), r, 1.0f, 0.03f},
        {"a root without radius", add(q, Vec3(r, 0, r)), 0.0f, 1.0f, 0.03f},
        {"the speed modifier", q, r, 2.0f, 0.06f},
    };
    for (const auto& c : cases) EXPECT_NEAR(FloatingBundle::sinkingRate(c.at, q, c.radius, c.mod), c.rate, 1e-6f) << c.what;
}

// Message 20 from the governing armour marks the float critical and starts the sinking; 19 clears the mark but the
// boat keeps sinking; an armour further down the tree, or a message from nobody's armour, changes nothing.
TEST_F(FloatingBundleTest, CriticalDamageFromTheGoverningArmourSinksTheBoat) {
    hull->m_hasArmor = true;
    hull->m_canBeRepairedAndDestroyed = true;
    hull->m_criticalDamage = 3.0f;
    IObject* boat = make();
    FloatingBundle* part = floatOf(boat);
    ASSERT_NE(part, nullptr);
    PhysicsFloatingBundle* node = part->getFloatNode();
    ASSERT_NE(node, nullptr);
    auto* armor = static_cast<IArmor*>(boat->getComponent(IID_IArmor, IID_IArmor));
    ASSERT_NE(armor, nullptr);

    part->handleMessage(20, 0);
    EXPECT_EQ(node->m_sinkingRate, 0.0f) << "the armour is not changing its state";
    EXPECT_FALSE(part->m_isCriticallyDamaged);

    armor->setHitPoints(2.0f);
    EXPECT_TRUE(part->m_isCriticallyDamaged);
    EXPECT_NEAR(node->m_sinkingRate, 0.03f, 1e-6f) << "at the hull's centre";
    armor->setHitPoints(8.0f);
    EXPECT_FALSE(part->m_isCriticallyDamaged);
    EXPECT_NEAR(node->m_sinkingRate, 0.03f, 1e-6f) << "kept above critical";
    armor->setHitPoints(0.0f);
    EXPECT_TRUE(part->m_isDestroyed);
}

TEST_F(FloatingBundleTest, AnArmourBelowTheFloatDoesNotGovernIt) {
    // The engine carries the armour here; the float sits beside it, under an unarmoured hull.
    motor->m_hasArmor = true;
    motor->m_canBeRepairedAndDestroyed = true;
    motor->m_criticalDamage = 3.0f;
    IObject* boat = make();
    FloatingBundle* part = floatOf(boat);
    auto* armor = static_cast<IArmor*>(engineOf(boat)->getComponent(IID_IArmor, IID_IArmor));
    ASSERT_NE(armor, nullptr);
    armor->setHitPoints(2.0f);
    part->handleMessage(20, 0);
    EXPECT_FALSE(part->m_isCriticallyDamaged);
    EXPECT_EQ(part->getFloatNode()->m_sinkingRate, 0.0f);
}

// The dive is the negated pitch while the template lets the float pitch; the node gets it every update.
TEST_F(FloatingBundleTest, TheDiveFollowsThePitch) {
    floater->setInputToPitch(io::c_PIThrottle);
    floater->m_automaticReset = true;
    floater->m_acceleration = Vec3(0, 10000, 0);
    const struct {
        const char* what;
        float maxPitch, input, dive;
    } cases[] = {
        {"pitch limit 30, pitched to 20", 30.0f, 20.0f / 30.0f, -20.0f},
        {"no pitch limit", 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        floater->m_maxRotation = Vec3(0, c.maxPitch, 0);
        IObject* boat = make();
        FloatingBundle* part = floatOf(boat);
        part->m_input = Vec3(0, c.input, 0);
        part->update(c_tick, 0);
        EXPECT_NEAR(part->m_dive, c.dive, 1e-4f);
        EXPECT_NEAR(part->getFloatNode()->m_dive, c.dive, 1e-4f);
        EXPECT_EQ(part->getRelativeTransform().row(3), Vec3()) << "the float itself never moves";
    }
}

// Submersion in hull heights, and buoyancy scaled by the world's gravity over 9.82.
TEST_F(FloatingBundleTest, SubmersionAndBuoyancy) {
    const struct {
        const char* what;
        float y, water, hull, sink, s;
    } depths[] = {
        {"the bottom at the surface", 11.0f, 10.0f, 1.0f, 0.0f, 0.0f},
        {"half a hull under", 10.5f, 10.0f, 1.0f, 0.0f, -0.5f},
        {"a tall hull", 11.0f, 10.0f, 2.0f, 0.0f, -0.5f},
        {"the sink offset raises it", 10.5f, 10.0f, 1.0f, 0.2f, -0.3f},
        {"above the water", 13.0f, 10.0f, 1.0f, 0.0f, 2.0f},
        {"a hull of no height never floats", 5.0f, 10.0f, 0.0f, 0.0f, 0.0f},
        {"nor one of negative height", 5.0f, 10.0f, -1.0f, 0.0f, 0.0f},
    };
    for (const auto& d : depths)
        EXPECT_NEAR(PhysicsFloatingBundle::submersion(d.y, d.water, d.hull, d.sink), d.s, 1e-5f) << d.what;

    EXPECT_NEAR(PhysicsFloatingBundle::buoyancy(-0.5f, 1.0f, 10.0f, 2.0f, -9.82f), 5.0f, 1e-5f) << "max lift";
    EXPECT_NEAR(PhysicsFloatingBundle::buoyancy(-0.5f, 0.0f, 10.0f, 2.0f, -9.82f), 1.0f, 1e-5f) << "min lift";
    EXPECT_NEAR(PhysicsFloatingBundle::buoyancy(-0.5f, 0.25f, 10.0f, 2.0f, -9.82f), 2.0f, 1e-5f) << "blended";
    EXPECT_NEAR(PhysicsFloatingBundle::buoyancy(-1.0f, 1.0f, 10.0f, 10.0f, -14.73f), 15.0f, 1e-4f) << "1.5 times";
}

// A float half a hull under the water pushes its hull straight up, damped against the hull's vertical speed; above
// the water, or without the hull's geometry, nothing.
TEST_F(FloatingBundleTest, TheNodePushesTheHullUpWhereTheFloatIsUnderWater) {
    world.terrain.waterLevel = 19.5f;
    world.system->setGravity(-9.82f);
    IObject* boat = make();
    boat->m_geometry = shaped(Vec3(1, 0.5f, 2));
    auto* hullNode = queryAs<IPhysicsNode>(boat->m_physicsNode, IID_IPhysicsNode);
    ASSERT_NE(hullNode, nullptr);
    hullNode->setMass(2.0f);
    hullNode->setDrag(0.5f);
    PhysicsFloatingBundle* node = floatOf(boat)->getFloatNode();

    // y 20, hull 1, water 19.5: s = -0.5, blend 0.5 -> lift 10; buoyancy 5. Damping: 0.5 x (1.5 - 12.5) x 100 x
    // 2 x 4 / 2 x vy = -2200 vy.
    const struct {
        const char* what;
        float vy, fy;
    } cases[] = {{"at rest", 0.0f, 5.0f}, {"rising", 0.001f, 5.0f - 2.2f}, {"falling", -0.001f, 5.0f + 2.2f}};
    for (const auto& c : cases) {
        hullNode->setAcceleration(Vec3());
        hullNode->setVelocity(Vec3(0, c.vy, 0));
        node->update(c_tick);
        EXPECT_NEAR(hullNode->getAcceleration().y, c.fy, 1e-3f) << c.what;
        EXPECT_EQ(hullNode->getAcceleration().x, 0.0f) << c.what;
        EXPECT_EQ(hullNode->getAcceleration().z, 0.0f) << c.what;
    }

    hullNode->setAcceleration(Vec3());
    world.terrain.waterLevel = 19.0f;
    node->update(c_tick);
    EXPECT_EQ(hullNode->getAcceleration(), Vec3()) << "the bottom at the surface";

    world.terrain.waterLevel = 19.5f;
    boat->m_geometry = nullptr;
    vdtest::LogCapture log({c_DTError});
    node->update(c_tick);
    EXPECT_TRUE(log.contains("No geometry for parent in floatingBundle."));
    EXPECT_EQ(hullNode->getAcceleration(), Vec3());
}

// A sinking float adds its rate to the sink offset each tick and wakes the hull; asleep with nothing to do it
// stays asleep.
TEST_F(FloatingBundleTest, ASinkingFloatKeepsTheHullAwake) {
    IObject* boat = make();
    boat->m_geometry = shaped(Vec3(1, 0.5f, 2));
    auto* hullNode = queryAs<IPhysicsNode>(boat->m_physicsNode, IID_IPhysicsNode);
    PhysicsFloatingBundle* node = floatOf(boat)->getFloatNode();
    hullNode->sleep();
    node->update(c_tick);
    EXPECT_TRUE(hullNode->isSleeping());
    EXPECT_TRUE(node->isSleeping());

    node->m_sinkingRate = 0.05f;
    node->update(c_tick);
    node->update(c_tick);
    EXPECT_NEAR(node->m_sinkOffset, 0.1f, 1e-6f);
    EXPECT_FALSE(hullNode->isSleeping());
}

// Leaving a submarine zeroes the rotation of its floats; the dive follows at the next update.
TEST_F(FloatingBundleTest, ZeroedRotationClearsTheDiveAtTheNextUpdate) {
    floater->m_maxRotation = Vec3(0, 30, 0);
    IObject* boat = make();
    FloatingBundle* part = floatOf(boat);
    part->m_rotation = Vec3(0, 12, 0);
    part->update(c_tick, 0);
    EXPECT_NEAR(part->getFloatNode()->m_dive, -12.0f, 1e-5f);
    part->zeroRotation();
    part->update(c_tick, 0);
    EXPECT_EQ(part->getFloatNode()->m_dive, 0.0f);
}

// Mod data without the float's node: each step says which component is missing and does nothing.
TEST_F(FloatingBundleTest, APartWithoutItsNodeReportsTheMissingComponent) {
    IObject* boat = make();
    FloatingBundle* part = floatOf(boat);
    auto* node = static_cast<IBase*>(part->getComponent(IID_IPhysicsNode, IID_IPhysicsNode));
    node->addRef();
    part->setComponent(IID_IPhysicsNode, nullptr);
    vdtest::LogCapture log({c_DTError});
    part->update(c_tick, 0);
    part->handleMessage(20, 0);
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"No physicsNodeComp!", "No pshyicsNodeComp!"}));
    EXPECT_FALSE(part->m_isCriticallyDamaged);
    part->setComponent(IID_IPhysicsNode, node);
    node->release();
}

}  // namespace
}  // namespace floatingbundletest
}  // namespace vehiclepartstest
