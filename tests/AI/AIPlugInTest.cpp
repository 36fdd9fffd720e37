// What the plug-ins of an AI object read of its world object, and what a side's information record passes on of
// them: motion and noise, shape and health, vehicles and drivers, weapons, and the record's own weight, marks and
// altitude.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "AI/AIObject.h"
#include "AI/AIObjectPlugIns.h"
#include "AI/AITemplate.h"
#include "AI/AITemplatePlugIn.h"
#include "AI/Information.h"
#include "AI/InformationPlugIns.h"
#include "AI/VDEnvironment.h"
#include "AI/Weapon.h"
#include "Engine/World/Bundle.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/PositionFake.h"
#include "support/NeutralWeapon.h"
#include "support/AIWorld.h"
#include "support/BoxCollisionMesh.h"
#include "support/RestoreGlobal.h"

namespace aiplugintest {
namespace {

using namespace kesk::vd::ai;
using kesk::orn2::Vec3;
using kesk::orn2::world::IObject;
using kesk::orn2::world::IPhysicsNode;
using testsupport::AIWorld;
using testsupport::BoxCollisionMesh;

// Gives the interface through which the tests set velocities. The kinds it is used on are made
// with hasMobilePhysics 1.
IPhysicsNode* nodeOf(IObject* object) {
    return kesk::orn2::queryAs<IPhysicsNode>(object->m_physicsNode, kesk::orn2::world::IID_IPhysicsNode);
}

// Each test starts with its own world, so kinds and objects registered by one test don't reach the
// next.
class AIPlugInTest : public ::testing::Test {
protected:
    void giveShape(IObject* object, const Vec3& half) {
        // The object only gets a pointer into m_shapes, so the shape has to stay where it is. A
        // deque doesn't move its elements when it grows at the end; a vector could, and would
        // leave earlier objects pointing at freed memory.
        object->m_geometry = kesk::orn2::interfaceOf<kesk::orn2::geom::IGeometry>(&m_shapes.emplace_back(half));
    }

    // Declared before the world so that it is destroyed after it: the world's objects may point at
    // these shapes until they go.
    std::deque<BoxCollisionMesh> m_shapes;
    AIWorld w;
};

// ---- motion ----

TEST_F(AIPlugInTest, TheNoiseGrowsWithTheShareOfTheTopSpeed) {
    struct Case {
        float topSpeed;
        float speed;
        float noise;
    };
    // The radius runs from 20 at rest to 200 at top speed. Speed 5 of 10 gives 20 + 180 * 0.5 =
    // 110, and 1 of 4 gives 20 + 180 * 0.25 = 65. Speed 15 of 10 is held at 200, and a top speed
    // of 0 gives the full 200 in place of a division by zero.
    const Case cases[] = {{10, 0, 20},  {10, 5, 110}, {10, 10, 200},
                          {10, 15, 200}, {0, 0, 200},  {4, 1, 65}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("top " + std::to_string(c.topSpeed) + " speed " + std::to_string(c.speed));
        // Each case needs a kind of its own, since the top speed and the radii belong to the
        // template and not to the object.
        const std::string name = "runner" + std::to_string(n++);
        AITemplate& t = w.kind(name, {AIObjectPlugInType::Mobile}, {"hasMobilePhysics 1"});
        auto& mobile = static_cast<AITemplateMobile&>(*t.getPlugIn(AIObjectPlugInType::Mobile));
        mobile.m_maxSpeed = c.topSpeed;
        mobile.setSoundSphereRadius(20.0f, 200.0f);
        AIObject* runner = AIWorld::ai(w.place(name, Vec3(), 1));
        ASSERT_NE(runner, nullptr);
        IPhysicsNode* node = nodeOf(runner->getOwner());
        ASSERT_NE(node, nullptr);
        // Moving along the diagonal, so the speed is the length of the velocity.
        node->setVelocity(Vec3(0.6f * c.speed, 0.0f, 0.8f * c.speed));
        // The factors 0.6 and 0.8 make a unit vector, so speed 5 becomes the velocity (3, 0, 4)
        // with length 5.
        EXPECT_NEAR(runner->getMobile()->getSpeed(), c.speed, 1e-4f);
        EXPECT_NEAR(runner->getMobile()->getNoiseRadius(), c.noise, 1e-3f);
    }
}

TEST_F(AIPlugInTest, TheRecordPassesOnTheMotionAndTheLastPassablePlace) {
    w.kind("jeep", {AIObjectPlugInType::Mobile}, {"hasMobilePhysics 1"});
    AIObject* jeep = AIWorld::ai(w.place("jeep", Vec3(3, 11, 4), 1));
    ASSERT_NE(jeep, nullptr);
    IPhysicsNode* node = nodeOf(jeep->getOwner());
    node->setVelocity(Vec3(1, 2, 2));
    node->setAngularVelocity(Vec3(0, 0.5f, 0));
    // Side 2's record of a jeep placed for side 1. The reads below go through the record, while
    // the changes are made on the node or on the AI object.
    IPIMobile* seen = w.info(jeep, 2)->getMobile();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->getVelocity(), Vec3(1, 2, 2));
    EXPECT_EQ(seen->getAngularVelocity(), Vec3(0, 0.5f, 0));
    // The length of (1, 2, 2) is the root of 1 + 4 + 4, so 3.
    EXPECT_FLOAT_EQ(seen->getSpeed(), 3.0f);
    Vec3 at;
    seen->getCurrentPosition(at);
    EXPECT_EQ(at, Vec3(3, 11, 4));

    // A recognisable value, to show that the output is left alone while no passable place is
    // known.
    Vec3 passable(9, 9, 9);
    EXPECT_FALSE(seen->getLastPassablePosition(&passable)) << "none known yet";
    EXPECT_EQ(passable, Vec3(9, 9, 9));
    jeep->getMobile()->setLastValidPosition(Vec3(1, 10, 1));
    EXPECT_TRUE(seen->getLastPassablePosition(&passable));
    EXPECT_EQ(passable, Vec3(1, 10, 1));
    // A null output is allowed and asks only whether a place is known.
    EXPECT_TRUE(seen->getLastPassablePosition(nullptr));
}

// ---- shape and health ----

TEST_F(AIPlugInTest, TheShapeIsTheGeometrysAndTheKindsRadiusIsItsFirstObjects) {
    AITemplate& t = w.kind("crate", {AIObjectPlugInType::Physical});
    // The strength type is set on the kind, and every crate's record passes on the same 3.
    static_cast<AITemplatePhysical&>(*t.getPlugIn(AIObjectPlugInType::Physical)).m_strType = 3;
    IObject* small = w.place("crate", Vec3());
    IObject* large = w.place("crate", Vec3(10, 0, 0));
    IObject* bare = w.place("crate", Vec3(20, 0, 0));
    // These are half extents around the origin, so (1, 2, 2) spans -1..1, -2..2 and -2..2, and its
    // bounding radius is the root of 1 + 4 + 4, so 3. The large crate doubles each side and gets
    // 6.
    giveShape(small, Vec3(1, 2, 2));
    giveShape(large, Vec3(2, 4, 4));
    struct Case {
        const char* name;
        IObject* object;
        std::vector<float> box;
        float boundingRadius;
    };
    // The order matters: the small crate is asked first and fixes the kind's radius at 3, which
    // the large one (6 of its own) and the bare one (0) then report too. With another crate first,
    // the getRadius() check would need another number.
    const Case cases[] = {
        {"small", small, {-1, -2, -2, 1, 2, 2}, 3.0f},
        {"large", large, {-2, -4, -4, 2, 4, 4}, 6.0f},
        {"without geometry", bare, {0, 0, 0, 0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPIPhysical* seen = w.info(AIWorld::ai(c.object), 1)->getPhysical();
        ASSERT_NE(seen, nullptr);
        const float* box = seen->getBoundingBox();
        // The box is six floats, the lowest corner followed by the highest.
        EXPECT_EQ(std::vector<float>(box, box + 6), c.box);
        EXPECT_EQ(seen->getCenter(), Vec3());
        EXPECT_FLOAT_EQ(seen->getBoundingRadius(), c.boundingRadius);
        EXPECT_FLOAT_EQ(seen->getRadius(), 3.0f) << "the kind keeps the radius of the object asked first";
        EXPECT_EQ(seen->getStrengthType(), 3);
    }
}

TEST_F(AIPlugInTest, HealthIsTheShareOfTheNearestArmourUpTheTree) {
    w.kind("plain", {AIObjectPlugInType::Physical});
    w.kind("hull", {AIObjectPlugInType::Physical}, {"hasArmor 1", "maxHitPoints 100", "hitPoints 25"});
    // With no maximum there is no share to divide out, and health reads as 0. That differs from
    // having no armour at all, which reads as full health, 1, with a maximum of 0.
    w.kind("wreck", {AIObjectPlugInType::Physical}, {"hasArmor 1", "maxHitPoints 0", "hitPoints 0"});
    w.kind("turret", {AIObjectPlugInType::Physical});
    // The armour sits on the tank and its turret has none, so a question to the turret has to
    // climb to the parent: 20 of 80 gives 0.25.
    w.objectTemplate("tank", "", {"hasArmor 1", "maxHitPoints 80", "hitPoints 20", "addTemplate turret"},
                     "Bundle");
    IObject* tank = w.place("tank", Vec3());
    // The turret is made as the tank's child through addTemplate; the last case uses that child,
    // so the test stops here if it wasn't made.
    ASSERT_NE(tank->getFirstChild(), nullptr);
    struct Case {
        const char* name;
        IObject* object;
        float health;
        float maxHealth;
    };
    const Case cases[] = {
        {"no armour", w.place("plain", Vec3()), 1.0f, 0.0f},
        {"its own armour", w.place("hull", Vec3()), 0.25f, 100.0f},
        {"armour without hit points", w.place("wreck", Vec3()), 0.0f, 0.0f},
        {"the armour of the vehicle it is part of", tank->getFirstChild(), 0.25f, 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IPIPhysical* seen = w.info(AIWorld::ai(c.object), 1)->getPhysical();
        ASSERT_NE(seen, nullptr);
        EXPECT_FLOAT_EQ(seen->getHealth(), c.health);
        EXPECT_FLOAT_EQ(seen->getMaxHealth(), c.maxHealth);
    }
}

// ---- vehicles and drivers ----

TEST_F(AIPlugInTest, ASoldierInAVehicleKnowsItAndTheVehicleKnowsItsDriver) {
    w.kind("soldier", {AIObjectPlugInType::Unit});
    w.aiTemplate("jeepAI", {AIObjectPlugInType::Unit});
    // A control object is one that can be occupied; the fake lets the test set its occupancy and
    // its seated soldier separately.
    worldtest::FakePosition* jeepObject = w.controlObject("jeep", "jeepAI");
    ASSERT_NE(jeepObject, nullptr);
    AIObject* jeep = AIWorld::ai(jeepObject);
    AIObject* soldier = AIWorld::ai(w.place("soldier", Vec3(), 1));
    ASSERT_NE(jeep, nullptr);
    ASSERT_NE(soldier, nullptr);
    IPIUnit* seenSoldier = w.info(soldier, 2)->getUnit();
    IPIUnit* seenJeep = w.info(jeep, 2)->getUnit();

    struct Case {
        const char* name;
        bool occupied;
        bool seated;
    };
    // Occupied and seated are separate facts. The third case has a vehicle that counts as taken
    // while there is no soldier to name as its driver, so both directions of the link must answer
    // null or no handle.
    for (const Case& c : {Case{"empty", false, false}, Case{"driven", true, true},
                          Case{"taken without a soldier in it", true, false}}) {
        SCOPED_TRACE(c.name);
        jeepObject->occupied = c.occupied;
        // The seat holds the soldier's world object, not its AI object. From this one pointer the
        // soldier has to find its vehicle and the vehicle its driver.
        jeepObject->seated = c.seated ? soldier->getOwner() : nullptr;
        EXPECT_EQ(soldier->isInVehicle(), c.seated);
        EXPECT_EQ(soldier->getVehicleObject(), c.seated ? jeep : nullptr);
        // Records name other objects by handle, and handles belong to a side: side 2's record
        // gives side 2's handle for the jeep.
        EXPECT_EQ(seenSoldier->getVehicleHandle(2), c.seated ? jeep->getInformationHandle(2) : c_noHandle);
        EXPECT_EQ(jeep->getUnit()->isVehicleTaken(), c.occupied);
        EXPECT_EQ(jeep->getUnit()->getDriverAIObject(), c.seated ? soldier : nullptr);
        EXPECT_EQ(seenJeep->getDriverHandle(2), c.seated ? soldier->getInformationHandle(2) : c_noHandle);
        EXPECT_EQ(jeep->getVehicleObject(), nullptr) << "a vehicle sits in nothing";
    }
    // Taken off the world's list first, so that the list never holds an object that has been
    // destroyed.
    w.world.objects->removePlayerControlObject(jeepObject);
    jeepObject->destroy();
}

// ---- weapons ----

class FakeWeapon final : public testsupport::NeutralWeapon {
public:
    // Only the time of the last shot differs between the weapons of the test, as that is what
    // decides which fired last.
    explicit FakeWeapon(float fired) : lastFired(fired) {}
    float getLastFireTime() const override { return lastFired; }
    float getNoiseRadius() const override { return 50.0f; }
    void setAimDeviation(float, float, float) override {}
    float getAmmoRefillRate() const override { return 0.0f; }
    int32_t addAmmo(int32_t rounds) override { return rounds; }
    float lastFired;
};

TEST_F(AIPlugInTest, WeaponsAreListedChosenByTheSidesKeyAndTheLastFiredIsTheLatest) {
    AITemplate& t = w.kind("tank", {AIObjectPlugInType::Armament});
    // A property of the kind, read through the record of each object made from it.
    static_cast<AITemplateArmament&>(*t.getPlugIn(AIObjectPlugInType::Armament)).m_isAntiAircraft = true;
    AIObject* tank = AIWorld::ai(w.place("tank", Vec3(), 1));
    AIObjectArmament& armament = *tank->getArmament();
    IPIArmament* seen = w.info(tank, 2)->getArmament();
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->isAntiAircraft());
    EXPECT_EQ(seen->getCurrentWeaponIndex(), -1);
    EXPECT_EQ(armament.getLastFiredWeapon(), nullptr);
    // With no weapons listed, an index and a key that would otherwise be accepted still leave the
    // current index at -1.
    armament.setActiveWeapon(0, 1);
    EXPECT_EQ(seen->getCurrentWeaponIndex(), -1) << "nothing to choose";

    // The gun and the rocket share the time 9 to force a tie. The armament is given plain pointers
    // to these locals, and the list is emptied before the test ends.
    FakeWeapon cannon(5.0f), gun(9.0f), rocket(9.0f);
    // The empty slot keeps its place, so the gun stays at index 2 and the rocket at 3, and the
    // search for the last fired weapon has to step over it.
    armament.setWeapons({&cannon, nullptr, &gun, &rocket});
    EXPECT_EQ(seen->getWeapons().size(), 4u);
    EXPECT_EQ(seen->getWeapon(2), &gun);
    EXPECT_EQ(seen->getWeapon(1), nullptr);
    EXPECT_EQ(seen->getWeapon(4), nullptr);
    // Indices outside the list, 4 and -1 here, answer null just as the empty slot does.
    EXPECT_EQ(seen->getWeapon(-1), nullptr);
    EXPECT_EQ(armament.getLastFiredWeapon(), &rocket) << "the later of two fired at once";

    struct Step {
        int32_t index;
        int32_t key;
        int32_t current;
    };
    // The steps build on each other. Key 1 selects and key 0 is ignored, so {3, 0} stays at 2 and
    // {3, 1} moves to 3. Indices outside the list, 7 and -1, fall back to 0. Index 1 is accepted
    // though its slot is empty.
    const Step steps[] = {{2, 1, 2}, {3, 0, 2}, {3, 1, 3}, {7, 1, 0}, {-1, 1, 0}, {1, 1, 1}};
    for (const Step& s : steps) {
        armament.setActiveWeapon(s.index, s.key);
        EXPECT_EQ(seen->getCurrentWeaponIndex(), s.current) << s.index << " with key " << s.key;
    }
    // Puts the last slot in use, so that the shorter list set next no longer has it.
    armament.setActiveWeapon(3, 1);
    armament.setWeapons({&cannon});
    EXPECT_EQ(seen->getCurrentWeaponIndex(), 0) << "a weapon in use that went falls back to the first";
    armament.setWeapons({});
    EXPECT_EQ(seen->getCurrentWeaponIndex(), -1);
}

// ---- the record's own values ----

// ---- control info ----

// A direction the owner's axes turn by the yaw (to the right) and dip by the pitch (down positive), in world axes.
Vec3 aimedAt(const kesk::orn2::Mat4& owner, float yawDegrees, float pitchDegrees) {
    // Degrees to radians, by pi / 180.
    const float yaw = yawDegrees * 0.017453292f, pitch = pitchDegrees * 0.017453292f;
    // The parts are sin(yaw)cos(pitch) along the right axis, -sin(pitch) along the up axis and
    // cos(yaw)cos(pitch) along the forward axis. Yaw 90 with pitch 0 gives the right axis itself,
    // and the result has length 1 when the owner's axes are unit and square to each other.
    Vec3 d = kesk::orn2::scale(owner.row(0), std::sin(yaw) * std::cos(pitch));
    d = kesk::orn2::add(d, kesk::orn2::scale(owner.row(1), -std::sin(pitch)));
    return kesk::orn2::add(d, kesk::orn2::scale(owner.row(2), std::cos(yaw) * std::cos(pitch)));
}

// The aiming limits of the template's degrees hold in the owner's own axes (here turned a quarter to the right):
// -180..180 accepts every direction, a yaw limit of 30 either way refuses 31, a pitch-only limit ignores the yaw.
// The side's record mirrors the plug-in.
TEST_F(AIPlugInTest, AimingIsCheckedAgainstTheLimitsInTheOwnersAxes) {
    // The test keeps its own hold on the template plug-in because the limits are changed through
    // it in every case below.
    auto limits = std::make_shared<AITemplateControlInfo>();
    w.aiTemplate("turretAI", {}).addPlugIn(limits);
    w.objectTemplate("turret", "turretAI");
    IObject* turret = w.place("turret", Vec3(10, 0, 10), 1);
    // The rows are right, up and forward: forward points along world x. A check made in world axes
    // would be a quarter turn off and fail the cases with narrow yaw limits.
    kesk::orn2::Mat4 turned = kesk::orn2::Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0));
    // Row 3 is the position; it is set again so that the turn leaves the turret where it was
    // placed.
    turned.setRow(3, Vec3(10, 0, 10));
    turret->setTransform(turned);
    AIObject* ai = AIWorld::ai(turret);
    ASSERT_NE(ai, nullptr);
    auto* control = dynamic_cast<AIObjectControlInfo*>(ai->getPlugIn(AIObjectPlugInType::ControlInfo));
    ASSERT_NE(control, nullptr);
    auto* mirror = dynamic_cast<IPIControlInfo*>(w.info(ai, 2)->getPlugIn(InformationPlugInType::ControlInfo));
    ASSERT_NE(mirror, nullptr);
    // Compares addresses: the record refers to the plug-in itself and keeps no copy of its state.
    EXPECT_EQ(&mirror->getSource(), control);

    struct Case {
        Vec3 minDegrees, maxDegrees;
        float yaw, pitch;
        bool yawValid, pitchValid;
    };
    const Vec3 free(-180, -180, -180), open(180, 180, 180);
    // In the limits x bounds the yaw and y the pitch. With yaw limits of -30..30, 31 and -31 are
    // refused and -29 passes. With pitch limits of -10..20, 15 passes while 25 and -11 are
    // refused, and yaw 150 stays valid because that axis is open.
    const Case cases[] = {
        {free, open, 179.0f, -80.0f, true, true},
        {free, open, -120.0f, 45.0f, true, true},
        {Vec3(-30, -180, -180), Vec3(30, 180, 180), 31.0f, 0.0f, false, true},
        {Vec3(-30, -180, -180), Vec3(30, 180, 180), -29.0f, 60.0f, true, true},
        {Vec3(-30, -180, -180), Vec3(30, 180, 180), -31.0f, 0.0f, false, true},
        {Vec3(-180, -10, -180), Vec3(180, 20, 180), 150.0f, 15.0f, true, true},
        {Vec3(-180, -10, -180), Vec3(180, 20, 180), 150.0f, 25.0f, true, false},
        {Vec3(-180, -10, -180), Vec3(180, 20, 180), 0.0f, -11.0f, true, false},
    };
    for (const Case& c : cases) {
        // The turret's plug-in was made before these limits were set, so it has to take them from
        // its template when asked. Limits copied at creation would fail here.
        limits->setCameraRelativeMinRotationDeg(c.minDegrees);
        limits->setCameraRelativeMaxRotationDeg(c.maxDegrees);
        const Vec3 direction = aimedAt(turned, c.yaw, c.pitch);
        const std::string at = "yaw " + std::to_string(c.yaw) + ", pitch " + std::to_string(c.pitch);
        EXPECT_EQ(control->isValidYawAiming(direction), c.yawValid) << at;
        EXPECT_EQ(control->isValidPitchAiming(direction), c.pitchValid) << at;
        // The combined check holds only when both axes do, so one refused axis is enough to refuse
        // the direction.
        EXPECT_EQ(control->isValidAiming(direction), c.yawValid && c.pitchValid) << at;
    }
}

// Without a mount the owner turns on the world's axes: the yaw of its forward axis to the right, past a quarter turn
// once it points backwards, and its pitch, down positive. An aircraft's 3-D template makes the same plug-in.
TEST_F(AIPlugInTest, TheRelativeRotationIsTheForwardAxisOnTheMount) {
    w.aiTemplate("turretAI", {}).addPlugIn(std::make_shared<AITemplateControlInfo3d>());
    w.objectTemplate("turret", "turretAI");
    IObject* turret = w.place("turret", Vec3(), 1);
    AIObject* ai = AIWorld::ai(turret);
    ASSERT_NE(ai, nullptr);
    auto* control = dynamic_cast<AIObjectControlInfo*>(ai->getPlugIn(AIObjectPlugInType::ControlInfo));
    ASSERT_NE(control, nullptr);
    EXPECT_NE(dynamic_cast<AITemplateControlInfo3d*>(&control->getTemplate()), nullptr);
    struct Case {
        float yaw, pitch;
        float expectedYaw, expectedPitch;
    };
    // Yaw 135 and -135 point backwards. An angle taken from the ratio of the sideways to the
    // forward part alone would fold them to -45 and 45, so the signs of both parts have to count.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {90.0f, 0.0f, 90.0f, 0.0f},
        {135.0f, 0.0f, 135.0f, 0.0f},
        {-135.0f, 0.0f, -135.0f, 0.0f},
        {0.0f, 10.0f, 0.0f, 10.0f},
    };
    for (const Case& c : cases) {
        const Vec3 forward = aimedAt(kesk::orn2::Mat4::identity(), c.yaw, c.pitch);
        // Up crossed with forward gives the right axis: forward (0, 0, 1) gives (1, 0, 0). Its
        // length is cos(pitch), hence the normalising. A forward axis straight up or down would
        // give a zero vector, and no case uses one.
        Vec3 right = kesk::orn2::cross(Vec3(0, 1, 0), forward);
        right.normalize();
        turret->setTransform(kesk::orn2::Mat4::fromRows(right, kesk::orn2::cross(forward, right), forward));
        Vec3 rotation;
        control->getRelativeRotation(rotation);
        // The rotation comes back in radians, with the yaw in x, the pitch in y and z left at 0.
        EXPECT_NEAR(rotation.x, c.expectedYaw * 0.017453292f, 1e-4f) << c.yaw << "/" << c.pitch;
        EXPECT_NEAR(rotation.y, c.expectedPitch * 0.017453292f, 1e-4f) << c.yaw << "/" << c.pitch;
        EXPECT_EQ(rotation.z, 0.0f);
    }
}

TEST_F(AIPlugInTest, TheWeightStartsAtTheKindsAndMovesWithBotsAndVehicles) {
    AITemplate& t = w.kind("jeep", {AIObjectPlugInType::Physical});
    // Set before the record is made, as the record's weight starts from this value.
    t.m_basicTemp = 3.0f;
    Information& known = *w.info(AIWorld::ai(w.place("jeep", Vec3())), 1);
    EXPECT_FLOAT_EQ(known.getWeight(), 3.0f);
    // Bots and vehicles each move the weight by 1: 3 to 4 with the bot, back to 3 when a vehicle
    // is left, and to 4 again when one is taken.
    known.addBotWeight();
    EXPECT_FLOAT_EQ(known.getWeight(), 4.0f);
    known.onVehicleLeft();
    EXPECT_FLOAT_EQ(known.getWeight(), 3.0f);
    known.onVehicleTaken();
    EXPECT_FLOAT_EQ(known.getWeight(), 4.0f) << "taking back what leaving took";

    // A side that has neither seen nor heard the object holds c_never in both times. Seeing and
    // hearing are marked separately, and only hearing carries a weight.
    EXPECT_EQ(known.getLastSeenTime(), Information::c_never);
    EXPECT_EQ(known.getLastHeardTime(), Information::c_never);
    known.markSeen(7.5f);
    known.markHeard(8.0f, 0.5f);
    EXPECT_EQ(known.getLastSeenTime(), 7.5f);
    EXPECT_EQ(known.getLastHeardTime(), 8.0f);
    EXPECT_EQ(known.getHeardWeight(), 0.5f);
}

TEST_F(AIPlugInTest, AltitudeIsAboveTheHigherOfGroundAndWaterAlongTheWay) {
    w.kind("plane", {AIObjectPlugInType::Physical});
    struct Case {
        const char* name;
        float water;
        Vec3 at;
        Vec3 way;
        float altitude;
        float clearance;
    };
    // The ground lies at 10.
    const Case cases[] = {
        {"over dry ground", -100, Vec3(0, 25, 0), Vec3(0, -10, 0), 15, 5},
        {"over water above the ground", 18, Vec3(0, 25, 0), Vec3(0, -10, 0), 7, -3},
        {"climbing", -100, Vec3(0, 25, 0), Vec3(30, 10, 0), 15, 15},
        {"below the ground", -100, Vec3(0, 4, 0), Vec3(0, 0, 0), -6, -6},
    };
    // With the ground at 10, height 25 is 15 above it, and a way of -10 leaves 5. Water at 18
    // takes over as the surface: 25 - 18 = 7, and 15 - 18 = -3. A climb of 10 adds nothing, so the
    // clearance stays at the 15 of the start. Below the ground both values go negative: 4 - 10 =
    // -6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The level -100 lies far below the ground, which leaves the ground as the higher of the
        // two.
        w.world.terrain.waterLevel = c.water;
        Information& known = *w.info(AIWorld::ai(w.place("plane", c.at)), 1);
        EXPECT_FLOAT_EQ(known.getAltitude(), c.altitude);
        EXPECT_FLOAT_EQ(known.getPathClearance(c.way), c.clearance);
    }
    // Without the AI's environment there is no ground to measure.
    Information& known = *w.info(AIWorld::ai(w.place("plane", Vec3(0, 25, 0))), 1);
    vdtest::RestoreGlobal<VDEnvironment*> noEnvironment(vdEnvironment, nullptr);
    // The largest float reads as being far above everything, so a test for flying too low doesn't
    // trigger when there is nothing to measure.
    EXPECT_EQ(known.getAltitude(), std::numeric_limits<float>::max());
    EXPECT_EQ(known.getPathClearance(Vec3(0, -10, 0)), std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace aiplugintest
