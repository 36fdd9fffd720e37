/*
 * Checks wing lift in layers: first the static formulas of PhysicsWing and Wing on plain numbers,
 * then a wing part mounted on a vehicle, then the wing's node pushing the vehicle's body. The
 * fixture hangs a wing template on the hull; a test sets values on the templates, builds the
 * vehicle with make() and looks up the part with wingOf. Template values have to be set before
 * make(). The order of updates matters too: the part's update turns its pitch into the node's lift
 * frame, while the node's update produces the push and the regulator value that the part's next
 * update picks up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Engine/World/Physics/PhysicsWing.h"
#include "Engine/World/VehicleParts/Wing.h"
#include "VehicleFixture.h"
#include "support/LogCapture.h"

namespace vehiclepartstest {
namespace wingtest {
namespace {

constexpr float c_tick = 1.0f / 30.0f;
// The sine of 22.5 degrees; 0.39269908 in the tests is the same angle in radians, so a normal
// built from this and that angle's cosine has length 1.
constexpr float c_sin22_5 = 0.38268343f;

// A hull carrying its engine and a wing "wing" at the hull's centre.
class WingTest : public VehicleTest {
protected:
    // Attaches the template, not a part, so a test can still change the hull and the wing until it
    // calls make().
    WingTest() {
        wing = dynamic_cast<WingTemplate*>(world.templates->createTemplateByTypeName("Wing", "wing"));
        hull->addTemplate("wing");
    }
    // Looks at the vehicle's direct children and returns the first wing; a wing deeper in the tree
    // is not found. Null when there is none, so a test that relies on it can assert first.
    static Wing* wingOf(IObject* vehicle) {
        for (IObject* part = vehicle->getFirstChild(); part; part = part->m_nextSibling)
            if (auto* w = dynamic_cast<Wing*>(part)) return w;
        return nullptr;
    }

    WingTemplate* wing = nullptr;
};

// Compares by component with a small tolerance, because the wanted rows come from float sines and
// cosines.
void expectRow(const Vec3& row, const Vec3& want, const char* what) {
    EXPECT_NEAR(row.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(row.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(row.z, want.z, 1e-5f) << what;
}

// The lift curve: nothing along the surface, the peak at 22.5 degrees, the stall beyond 45.
TEST(PhysicsWingTest, ComputeLift) {
    const Vec3 fast(0, 0, 100);
    // Worked for the 50 degree row: speed squared 10000, times 0.25, times sin 50 (0.766), times
    // 0.0025 gives about 4.79, far under the 21.14 at the peak. The sign follows the normal:
    // leaning to -z against a flow along +z gives negative lift, leaning to +z positive. Halving
    // the speed to 50 quarters the lift to about 5.29.
    const float sin50 = std::sin(50.0f * 0.017453292f);
    const struct {
        const char* what;
        Vec3 v, n;
        float coefficient, lift;
    } cases[] = {
        {"flow along the surface", fast, Vec3(0, 1, 0), 1.0f, 0.0f},
        {"no flow", Vec3(), Vec3(0, 1, 0), 1.0f, 0.0f},
        {"-22.5 degrees: the peak", fast, Vec3(0, std::cos(0.39269908f), -c_sin22_5), 1.0f, -21.1418f},
        {"+22.5 degrees", fast, Vec3(0, std::cos(0.39269908f), c_sin22_5), 1.0f, 21.1418f},
        {"the coefficient scales it", fast, Vec3(0, std::cos(0.39269908f), -c_sin22_5), 0.5f, -10.5709f},
        {"50 degrees keeps the quarter of c", fast, Vec3(0, std::cos(50.0f * 0.017453292f), sin50), 1.0f,
         10000.0f * 0.25f * sin50 * 0.0025f},
        {"square of the speed", Vec3(0, 0, 50), Vec3(0, std::cos(0.39269908f), c_sin22_5), 1.0f, 21.1418f / 4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PhysicsWing::computeLift(c.v, c.n, c.coefficient), c.lift, 2e-3f) << c.what;
}

// In thinning air less lift, none above the air's height; ten times under water; 200 at most either way.
TEST(PhysicsWingTest, TheMediumAndTheLimit) {
    testsupport::VehicleWorld world;
    // liftIn is handed no system, so this height has to reach it through state outside its
    // arguments. Air thins evenly up to it: at 500 of 1000 half is left, so 20 becomes 10. Under
    // water 15 becomes 150, while 30 would become 300 and stops at 200.
    world.system->setAirDensityZeroAtHeight(1000.0f);
    const struct {
        const char* what;
        float lift, height;
        bool inAir;
        float after;
    } cases[] = {
        {"at sea level", 20.0f, 0.0f, true, 20.0f},
        {"half-way up", 20.0f, 500.0f, true, 10.0f},
        {"at the air's height", 20.0f, 1000.0f, true, 0.0f},
        {"above it", 20.0f, 3000.0f, true, 0.0f},
        {"under water", 15.0f, -5.0f, false, 150.0f},
        {"under water, limited", 30.0f, -5.0f, false, 200.0f},
        {"limited below", -300.0f, 0.0f, true, -200.0f},
    };
    for (const auto& c : cases) EXPECT_NEAR(PhysicsWing::liftIn(c.lift, c.height, c.inAir), c.after, 1e-4f) << c.what;
}

TEST(WingPartTest, TheLiftFrameAngleAndTheDamagedLift) {
    // The flap's share is 0.1 / (1.0 + 0.1), so 22 degrees count as 2, and the offset of 2 brings
    // that to 0. With no wing lift the share is 1 and 22 - 2 = 20 remains.
    EXPECT_NEAR(Wing::liftFrameAngle(22.0f, 1.0f, 0.1f, 2.0f), 0.0f, 1e-5f) << "the flap by its share";
    EXPECT_NEAR(Wing::liftFrameAngle(22.0f, 0.0f, 0.1f, 2.0f), 20.0f, 1e-5f) << "a flap alone";
    // Both lifts zero would make the share 0 / 0; the exact comparison proves the share is taken
    // as 0 then, since a NaN would fail it.
    EXPECT_EQ(Wing::liftFrameAngle(22.0f, 0.0f, 0.0f, 2.0f), -2.0f) << "no lift at all: the offset";

    // The share runs from the middle outwards as 0.5 + 0.5 * dx / radius: r / 2 gives 0.75. It is
    // kept between 0.1 and 1, and a hit from -x takes 1 minus that limited value, so -r gives 0.1
    // or 0.9 and 2r gives 1 or 0. A radius of zero must not be divided by and yields one half.
    const Vec3 q(10, 0, 10);
    const float r = 4.0f;
    const struct {
        const char* what;
        float dx, radius, share, flipped;
    } cases[] = {
        {"on the centre line", 0.0f, r, 0.5f, 0.5f},
        {"half-way out to +x", r / 2, r, 0.75f, 0.25f},
        {"at -r", -r, r, 0.1f, 0.9f},
        {"beyond +r", 2 * r, r, 1.0f, 0.0f},
        {"a root without radius", r, 0.0f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        // The fixed offsets of 3 in y and -2 in z show that the distance along x alone decides the
        // share.
        const Vec3 p(q.x + c.dx, 3, q.z - 2);
        EXPECT_NEAR(Wing::damagedLiftShare(p, q, c.radius, 1.0f), c.share, 1e-6f) << c.what;
        // A hit direction of exactly 0 counts as the positive side; the flip needs a negative x.
        EXPECT_NEAR(Wing::damagedLiftShare(p, q, c.radius, 0.0f), c.share, 1e-6f) << c.what << ", hit at x 0";
        EXPECT_NEAR(Wing::damagedLiftShare(p, q, c.radius, -0.5f), c.flipped, 1e-6f) << c.what << ", hit from -x";
    }
}

TEST(WingPartTest, TheFlapTurnLeansTheLiftAxisForward) {
    // At 90 degrees the lift axis, row 1, swings from straight up to straight along +z. Row 0 is
    // the axis of the turn and stays put.
    const Mat4 turn = Wing::flapTurn(90.0f);
    expectRow(turn.row(0), Vec3(1, 0, 0), "row 0");
    expectRow(turn.row(1), Vec3(0, 0, 1), "row 1");
    expectRow(turn.row(2), Vec3(0, -1, 0), "row 2");
}

TEST_F(WingTest, SavesThePositionOffsetAlwaysAndTheRegulatorOnlyWhenOn) {
    const std::string head = "ObjectTemplate.create Wing wing\n";
    EXPECT_EQ(saved(wing), head + "ObjectTemplate.setPositionOffset 0/0/0\n");
    // The ratio is kept although it is not written yet: it turns up as the last line further down,
    // once setRegulateToLift has switched the regulator on.
    wing->setWingToRegulatorRatio(3.0f);
    EXPECT_EQ(saved(wing), head + "ObjectTemplate.setPositionOffset 0/0/0\n") << "the regulator is off";
    wing->setPitchOffset(2.5f);
    wing->setPositionOffset(Vec3(1, -0.5f, 2));
    wing->setWingLift(1.5f);
    wing->setFlapLift(0.25f);
    wing->setRegulateToLift(5.0f);
    EXPECT_EQ(saved(wing), head +
                               "ObjectTemplate.setPitchOffset 2.5\nObjectTemplate.setPositionOffset 1/-0.5/2\n"
                               "ObjectTemplate.setWingLift 1.5\nObjectTemplate.setFlapLift 0.25\n"
                               "ObjectTemplate.setRegulateToLift 5\nObjectTemplate.setWingToRegulatorRatio 3\n");
    // The whole line is dropped for a NaN, so that the saved script holds no value the console
    // could not read back.
    wing->setWingLift(std::nanf(""));
    EXPECT_EQ(saved(wing).find("setWingLift"), std::string::npos) << "a value that is no number";
}

// Pitch 22 with a flap share of 0.1 / 1.1 and offset 2: the node's frame is level, the part shows 22 degrees.
TEST_F(WingTest, TheNodeSeesTheFlapByItsShareAndThePartShowsItWhole) {
    wing->setPitchOffset(2.0f);
    IObject* plane = make();
    Wing* part = wingOf(plane);
    ASSERT_NE(part, nullptr);
    // The y component is the pitch in degrees. One update carries it both into the node's frame
    // and into the part's own transform.
    part->m_rotation = Vec3(0, 22, 0);
    part->update(c_tick, 0);
    // The flap counts for 22 * 0.1 / 1.1 = 2 degrees, which the offset of 2 cancels. The frame
    // holds a rotation alone, hence the zero position row.
    const Mat4& frame = part->getWingNode()->m_wingFrame;
    expectRow(frame.row(1), Vec3(0, 1, 0), "the lift axis");
    expectRow(frame.row(3), Vec3(), "no position");
    const float c = std::cos(22.0f * 0.017453292f), s = std::sin(22.0f * 0.017453292f);
    expectRow(part->getRelativeTransform().row(1), Vec3(0, c, s), "the shown flap");
}

// Critical damage from the governing armour scales both lifts by the wing's share; 19 gives them back; an armour
// that is not changing its state changes nothing.
TEST_F(WingTest, CriticalDamageCutsTheLiftUntilTheArmourRecovers) {
    // The armour settings belong to the hull's template and must stand before make(). With the
    // critical limit at 3, 2 hit points lie below it and 8 above.
    hull->m_hasArmor = true;
    hull->m_canBeRepairedAndDestroyed = true;
    hull->m_criticalDamage = 3.0f;
    wing->setWingLift(2.0f);
    wing->setFlapLift(0.4f);
    IObject* plane = make();
    Wing* part = wingOf(plane);
    auto* armor = static_cast<IArmor*>(plane->getComponent(IID_IArmor, IID_IArmor));
    ASSERT_NE(armor, nullptr);

    // Sends the critical message by hand while the armour is in no state change; the part has to
    // ask the armour and not trust the message number.
    part->handleMessage(20, 0);
    EXPECT_EQ(part->m_wingLift, 2.0f) << "not from a changing armour";
    armor->setHitPoints(2.0f);
    EXPECT_TRUE(part->m_isCriticallyDamaged);
    EXPECT_NEAR(part->m_wingLift, 1.0f, 1e-5f) << "on the centre line: half";
    EXPECT_NEAR(part->m_flapLift, 0.2f, 1e-5f);
    armor->setHitPoints(8.0f);
    EXPECT_FALSE(part->m_isCriticallyDamaged);
    // Compared exactly: the recovered lifts must be the original 2 and 0.4, with no rounding left
    // over from the halving.
    EXPECT_EQ(part->m_wingLift, 2.0f);
    EXPECT_EQ(part->m_flapLift, 0.4f);
    armor->setHitPoints(0.0f);
    EXPECT_TRUE(part->m_isDestroyed);
}

// A hull flying at 100 along z with the wing's lift axis leaning back 22.5 degrees: the force is the curve's peak,
// along the axis, less the share of the air at the height.
TEST_F(WingTest, TheNodePushesTheBodyAlongTheLiftAxis) {
    world.system->setGravity(-9.82f);
    world.system->setAirDensityZeroAtHeight(1000.0f);
    wing->setWingLift(1.0f);
    wing->setFlapLift(0.0f);
    // With the flap at rest the lift frame's angle is 0 - 22.5, which leans the axis towards -z.
    wing->setPitchOffset(22.5f);
    IObject* plane = make();
    auto* body = queryAs<IPhysicsNode>(plane->m_physicsNode, IID_IPhysicsNode);
    Wing* part = wingOf(plane);
    part->update(c_tick, 0);
    body->setVelocity(Vec3(0, 0, 100));
    // Starts from zero so that what is read afterwards is the wing's push alone.
    body->setAcceleration(Vec3());
    part->getWingNode()->update(c_tick);
    // The body flies at height 20 of 1000, so 98 percent of the air is left: 21.1418 * 0.98 is
    // about 20.72.
    const float lift = 21.1418f * (1.0f - 20.0f / 1000.0f);
    const Vec3 axis(0, std::cos(0.39269908f), -c_sin22_5);
    EXPECT_NEAR(body->getAcceleration().y, lift * axis.y, 2e-3f);
    EXPECT_NEAR(body->getAcceleration().z, lift * axis.z, 2e-3f);
    EXPECT_EQ(body->getAcceleration().x, 0.0f);

    body->setAcceleration(Vec3());
    // Lifts the water above the body's height of 20. Ten times the lift is over 200, so the limit
    // is what shows.
    world.terrain.waterLevel = 25.0f;
    part->getWingNode()->update(c_tick);
    EXPECT_NEAR(body->getAcceleration().y, 200.0f * axis.y, 2e-2f) << "ten times under water, limited to 200";
}

// The regulator aims at its lift: at rest it has nothing to add, so the value is the aim's, limited to [-1, 1], and
// the next update takes it as the pitch input.
TEST_F(WingTest, TheRegulatorDrivesThePitchInput) {
    world.system->setGravity(-9.82f);
    const struct {
        float aim, value;
    } cases[] = {{0.5f, -0.5f}, {4.91f, -1.0f}, {-3.0f, 1.0f}};
    // The value has the opposite sign of the aim: 0.5 gives -0.5, while 4.91 and -3 run into the
    // limits at -1 and 1. Each aim gets a new plane, so no regulator value is carried over.
    for (const auto& c : cases) {
        wing->setRegulateToLift(c.aim);
        IObject* plane = make();
        Wing* part = wingOf(plane);
        // The node goes first here, because it computes the value that the part's update then
        // copies into its input.
        part->getWingNode()->update(c_tick);
        EXPECT_NEAR(part->m_regulatorValue, c.value, 1e-5f) << c.aim;
        part->update(c_tick, 0);
        EXPECT_NEAR(part->m_input.y, c.value, 1e-5f) << c.aim;
    }
}

TEST_F(WingTest, APartWithoutItsNodeReportsTheMissingComponent) {
    IObject* plane = make();
    Wing* part = wingOf(plane);
    auto* node = static_cast<IBase*>(part->getComponent(IID_IPhysicsNode, IID_IPhysicsNode));
    // Keeps the node alive while the part gives it up, so that the same node can be put back
    // below.
    node->addRef();
    part->setComponent(IID_IPhysicsNode, nullptr);
    vdtest::LogCapture log({c_DTError});
    part->update(c_tick, 0);
    part->handleMessage(20, 0);
    // The two texts differ in the case of their first letter, so each of the two calls above has
    // to report for itself.
    EXPECT_TRUE(log.contains("No physicsNodeComp!"));
    EXPECT_TRUE(log.contains("no physicsNodeComp!"));
    // Restored before the fixture takes the vehicle down; the reference taken above is given back
    // after that.
    part->setComponent(IID_IPhysicsNode, node);
    node->release();
}

}  // namespace
}  // namespace wingtest
}  // namespace vehiclepartstest
