#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Object/SimpleObjectGame.h"
#include "Engine/World/Camera.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/Soldier/ISoldierWeapon.h"
#include "Engine/World/Soldier/SoldierSettings.h"
#include "SoldierFixture.h"
#include "support/PhysicsNodeFake.h"
#include "support/ResponsePhysicsStub.h"
#include "support/RestoreGlobal.h"
#include "support/TestTerrain.h"

namespace worldtest {
namespace vdsoldiermotiontest {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::vd::PlayerInput;
namespace in = kesk::orn2::io;
namespace geom = kesk::orn2::geom;

constexpr float c_tick = 1.0f / 30.0f;

using BodyNode = SoldierBodyNode;

// The walking velocity the friction is to drive the body toward.
class BodyResponse final : public testsupport::ResponsePhysicsStub {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_IResponsePhysics
                   ? kesk::orn2::interfaceOf<IResponsePhysics>(this)
                   : nullptr;
    }
    void setSurfaceVelocity(const Vec3& v) override { surface = v; }
    const Vec3& getSurfaceVelocity() override { return surface; }
    void setSoldierNormal(const Vec3& n) override { soldierNormal = n; }
    Vec3 surface;
    Vec3 soldierNormal;
};

class FakeWeapon final : public ISoldierWeapon {
public:
    bool isPrimaryFireReady() override { return primaryReady; }
    bool isAltFireReady() override { return altReady; }
    bool isZoomed() override { return zoomed; }
    void setZoomed(bool on) override { zoomed = on; }
    bool isFiring() override { return firing; }
    void setFiring(bool on) override { firing = on; }
    int32_t getAmmo() override { return ammo; }
    bool isIdle() override { return true; }
    float getZoomFov() override { return zoomFov; }
    bool hasRecoilForce() override { return recoilForce; }
    bool changesWeaponWhenNoAmmo() override { return false; }
    bool isHandFireArm() override { return true; }
    void updateDeviation(bool jumping) override { deviations.push_back(jumping); }

    bool primaryReady = true;
    bool altReady = true;
    bool zoomed = false;
    bool firing = false;
    int32_t ammo = 10;
    float zoomFov = 0.5f;
    bool recoilForce = true;
    std::vector<bool> deviations;
};

// A soldier whose hand weapon the test holds.
class ArmedSoldier final : public VDSoldier {
public:
    using VDSoldier::VDSoldier;
    FakeWeapon* weapon = nullptr;
    // What its active kit parts offer for the body's channels.
    int32_t kitParts = 0;
    std::string kitLower;
    std::string kitUpper;

protected:
    ISoldierWeapon* getActiveWeapon() override { return weapon; }
    int32_t getActiveKitPartCount() override { return kitParts; }
    uint32_t getKitPartAnims(uint32_t, uint16_t, std::string& lower, std::string& upper) override {
        lower = kitLower;
        upper = kitUpper;
        return (kitLower.empty() ? 0u : 1u) | (kitUpper.empty() ? 0u : 2u);
    }
};

class VDSoldierMotionTest : public SoldierFixture {
protected:
    VDSoldierMotionTest() {
        states.add(vdtest::FakeState{"Lb_Run"}).add(vdtest::FakeState{"Ub_Run"});
        states.add(vdtest::FakeState{"Lb_Crouch", 0x20}).add(vdtest::FakeState{"Lb_Lie", 0x40});
        states.add(vdtest::FakeState{"Lb_CrouchLie", 0x60});
        vdtest::FakeState shaking{"Lb_Shaking"};
        shaking.shakePitch = 3.0f;
        vdtest::FakeState hit{"HitShake"};
        hit.shakePitch = 2.0f;
        states.add(shaking).add(hit).add(vdtest::FakeState{"Lb_Glide"}).add(vdtest::FakeState{"Ub_Glide"});
        for (const char* name : {"Lb_Run", "Ub_Run", "Lb_Crouch", "Lb_Lie", "Lb_CrouchLie"})
            states.machine().getState(vdtest::FakeStateMachine::index(name))->setSpeed(1.0f, 1.0f, 1.0f);
        for (const char* move : {"StandToCrouch", "LieToCrouch", "CrouchToLie", "LieToStand", "RunStandToLie",
                                 "StandToLie", "ParachuteHitGround", "ExplosionForward", "ExplosionBackward"}) {
            states.add(vdtest::FakeState{std::string("Lb_") + move});
            states.add(vdtest::FakeState{std::string("Ub_") + move});
        }
        states.addSoldierStates();
        t = soldierTemplate("motion_soldier", {"ObjectTemplate.setTurnLeftRightAngle 20 30",
                                               "ObjectTemplate.setPointUpDownAngle 10 12",
                                               "ObjectTemplate.setAnimationState 0 Lb_Run",
                                               "ObjectTemplate.setAnimationState 1 Ub_Run"});
        s = adopt(new ArmedSoldier(t));
        node.owner = s;
        s->setComponent(IID_IPhysicsNode, &node);
        s->setComponent(IID_IResponsePhysics, &response);
        s->setTransform(Mat4::identity());
    }
    ~VDSoldierMotionTest() override {
        s->setComponent(IID_IPhysicsNode, nullptr);
        s->setComponent(IID_IResponsePhysics, nullptr);
    }

    static PlayerInput record(std::initializer_list<std::pair<uint32_t, float>> values) {
        PlayerInput input;
        for (const auto& [id, value] : values) {
            input.setPresent(id, true);
            input.m_values[id] = value;
        }
        return input;
    }
    void tick(const PlayerInput& input, int32_t times = 1) {
        for (int32_t i = 0; i < times; ++i) {
            s->motion().stateBits |= c_ssbGroundContact;
            s->handleInput(nullptr, input, c_tick);
        }
    }
    void lowerBody(const char* name) { s->setAnimationStateByName(SCLowerBody, name, true); }
    std::string lowerBodyName() const {
        const int32_t index = s->getAnimationState(SCLowerBody);
        return index < 0 ? "" : states.machine().getState(index)->getName();
    }

    VDSoldierTemplate* t = nullptr;
    ArmedSoldier* s = nullptr;
    BodyNode node;
    BodyResponse response;
};

// Holding an axis raises its byte by 20 a tick to 127, releasing it lets it fall by 12 a tick, and the other sign
// starts again from 0.
TEST_F(VDSoldierMotionTest, TheInputBytesRampUpAndFallBack) {
    std::vector<int32_t> rising;
    for (int i = 0; i < 8; ++i) {
        tick(record({{in::c_PIThrottle, 1.0f}}));
        rising.push_back(s->motion().forwardByte);
    }
    EXPECT_EQ(rising, (std::vector<int32_t>{20, 40, 60, 80, 100, 120, 127, 127}));
    int32_t ticksToRest = 0;
    while (s->motion().forwardByte != 0 && ticksToRest < 20) {
        tick(record({{in::c_PIThrottle, 0.0f}}));
        ++ticksToRest;
    }
    EXPECT_EQ(ticksToRest, 11);
    s->motion().forwardByte = 127;
    tick(record({{in::c_PIThrottle, -1.0f}}));
    EXPECT_EQ(s->motion().forwardByte, -20);
    // A small push snaps to full, as a strafe does.
    tick(record({{in::c_PIYaw, 0.2f}}));
    EXPECT_EQ(s->motion().strafeByte, 20);
}

// The player's input reaches the soldier as any controlled object's, for one tick.
TEST_F(VDSoldierMotionTest, TheObjectsInputIsOneTickOfTheSoldiers) {
    IObject* asObject = s;
    asObject->handleInput(record({{in::c_PIMouseLookX, -2.0f}}));
    EXPECT_FLOAT_EQ(s->getTurnAngle(), 2.0f) << "a tick's turn is the look value";
    EXPECT_EQ(s->getPlayerInput().m_values[in::c_PIMouseLookX], -2.0f) << "the record is kept as handed in";
    asObject->handleInput(record({{in::c_PIThrottle, 1.0f}}));
    EXPECT_EQ(s->motion().forwardByte, 20);
    EXPECT_FLOAT_EQ(s->getTurnAngle(), 0.0f) << "the moving body takes the head's turn in";
}

// At full bytes the walking velocity follows the stance's speeds, the walk factor on foot only, and the sum of
// forward and strafe is held to the forward (or, without forward, the backward) speed.
TEST_F(VDSoldierMotionTest, TheWalkingSpeedFollowsStanceWalkAndCap) {
    struct Case {
        const char* state;
        float forward;
        float strafe;
        bool walk;
        float speed;
    } cases[] = {
        {"Lb_Run", 1.0f, 0.0f, false, 6.0f},   {"Lb_Run", 1.0f, 0.0f, true, 2.0f},
        {"Lb_Run", -1.0f, 0.0f, false, 4.0f},  {"Lb_Crouch", 1.0f, 0.0f, false, 2.0f},
        {"Lb_Crouch", 1.0f, 0.0f, true, 2.0f}, {"Lb_Lie", 1.0f, 0.0f, false, 1.0f},
        {"Lb_Run", 1.0f, 1.0f, false, 6.0f},   {"Lb_Run", 0.0f, 1.0f, false, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " forward " + std::to_string(c.forward) + " strafe " +
                     std::to_string(c.strafe) + (c.walk ? " walking" : ""));
        s->setMovementInput(0, 0);
        s->setTransform(Mat4::identity());
        lowerBody(c.state);
        tick(record({{in::c_PIThrottle, c.forward}, {in::c_PIYaw, c.strafe}, {in::c_PIWalk, c.walk ? 1.0f : 0.0f}}),
             7);
        EXPECT_NEAR(length(response.surface), c.speed, 1e-4f);
        if (c.strafe == 0.0f) {
            EXPECT_NEAR(response.surface.z, c.forward > 0 ? c.speed : -c.speed, 1e-4f);
        }
    }
}

// The first tick of a push from rest moves at (20/127)² of the full speed; a slow-down request scales one tick.
TEST_F(VDSoldierMotionTest, TheFirstTickAndTheSlowDownScaleTheSpeed) {
    tick(record({{in::c_PIThrottle, 1.0f}}));
    EXPECT_NEAR(response.surface.z, (20.0f / 127.0f) * (20.0f / 127.0f) * 6.0f, 1e-4f);
    s->setMovementInput(127, 0);
    s->motion().slowDownRequest = true;
    tick(record({{in::c_PIThrottle, 1.0f}}));
    EXPECT_NEAR(response.surface.z, 6.0f * 0.4f, 1e-4f);
    EXPECT_FALSE(s->motion().slowDownRequest);
    tick(record({{in::c_PIThrottle, 1.0f}}));
    EXPECT_NEAR(response.surface.z, 6.0f, 1e-4f);
}

// Within its limits only the head turns; past them the body turns 3 degrees a unit; a walking body takes the head's
// turn in.
TEST_F(VDSoldierMotionTest, TheHeadTurnsWithinItsLimitsAndTheBodyBeyond) {
    tick(record({{in::c_PIMouseLookX, -10.0f}}));
    EXPECT_FLOAT_EQ(s->getTurnAngle(), 10.0f);
    EXPECT_FLOAT_EQ(s->getTransform().row(2).z, 1.0f) << "the body stays";
    // 25 more to the left is past the limit of 20: the head stops there and the body turns.
    tick(record({{in::c_PIMouseLookX, -25.0f}}));
    EXPECT_FLOAT_EQ(s->getTurnAngle(), 20.0f);
    EXPECT_NEAR(std::acos(std::clamp(s->getTransform().row(2).z, -1.0f, 1.0f)) * 180.0f / 3.14159265f, 75.0f, 0.01f);
    // The right limit is 30.
    tick(record({{in::c_PIMouseLookX, 60.0f}}));
    EXPECT_FLOAT_EQ(s->getTurnAngle(), -30.0f);

    s->setTransform(Mat4::identity());
    s->setTurnAngle(10.0f);
    tick(record({{in::c_PIThrottle, 1.0f}}));
    EXPECT_FLOAT_EQ(s->getTurnAngle(), 0.0f);
    Mat4 turned = Mat4::identity();
    turned.rotateAboutOwnY(-30.0f);
    EXPECT_NEAR(s->getTransform().row(2).x, turned.row(2).x, 1e-5f);
    // The pitch is held to the template's 10 up and 12 down.
    tick(record({{in::c_PIMouseLookY, -50.0f}}));
    EXPECT_FLOAT_EQ(s->getPointAngle(), 10.0f);
    tick(record({{in::c_PIMouseLookY, 50.0f}}));
    EXPECT_FLOAT_EQ(s->getPointAngle(), -12.0f);
}

// Seated, the head reaches the template's limits times the seat's multipliers, and the lead its 30 times the
// seat's; under a parent that is no seat the turn reaches 0.6 of the template's, the point 0.4 and the lead 18.
TEST_F(VDSoldierMotionTest, ASeatedSoldiersLookReachesWhatItsParentAllows) {
    IObjectTemplate* saddle = plain("SeatObject", "Saddle",
                                    {"ObjectTemplate.leftAngleMultiplier 1.5", "ObjectTemplate.rightAngleMultiplier 0.5",
                                     "ObjectTemplate.headMaxAngleMultiplier 2", "ObjectTemplate.upAngleMultiplier 2",
                                     "ObjectTemplate.downAngleMultiplier 0.5"});
    ASSERT_NE(saddle, nullptr);
    IObjectTemplate* cart = plain("Bundle", "Cart");
    struct Case {
        const char* parent;
        IObjectTemplate* made;
        float left, right, up, down, lead;
    } cases[] = {
        {"on foot", nullptr, 20.0f, 30.0f, 10.0f, 12.0f, 30.0f},
        {"in a seat", saddle, 30.0f, 15.0f, 20.0f, 6.0f, 60.0f},
        {"under another parent", cart, 12.0f, 18.0f, 4.0f, 4.8f, 18.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent);
        IObject* parent = c.made ? adopt(c.made->createObject()) : nullptr;
        if (parent) parent->addChild(s);
        ASSERT_EQ(s->isSeated(), parent != nullptr);
        s->setTransform(Mat4::identity());
        s->setTurnAngle(0.0f);
        s->setPointAngle(0.0f);
        tick(record({{in::c_PIMouseLookX, -100.0f}, {in::c_PIMouseLookY, -100.0f}}));
        EXPECT_NEAR(s->getTurnAngle(), c.left, 1e-4f);
        EXPECT_NEAR(s->getPointAngle(), c.up, 1e-4f);
        EXPECT_NEAR(s->getCameraAngles()[2], c.lead, 1e-4f) << "the lead pitch";
        EXPECT_NEAR(s->getCameraAngles()[3], c.lead, 1e-4f) << "the lead yaw";
        tick(record({{in::c_PIMouseLookX, 100.0f}, {in::c_PIMouseLookY, 100.0f}}));
        EXPECT_NEAR(s->getTurnAngle(), -c.right, 1e-4f);
        EXPECT_NEAR(s->getPointAngle(), -c.down, 1e-4f);
        EXPECT_NEAR(s->getCameraAngles()[3], -c.lead, 1e-4f);
        if (parent) parent->removeChild(s);
    }
}

// The eye camera looks along the head: pitched by 2.5 degrees and turned by 3 a unit of look, and each tick it
// moves half-way toward the camera place of the stance; the physics-only update leaves it where it is.
TEST_F(VDSoldierMotionTest, TheEyeCameraFollowsTheLookAndTheStance) {
    auto* eye = dynamic_cast<CameraTemplate*>(plain("Camera", "MotionEye"));
    ASSERT_NE(eye, nullptr);
    eye->m_cameraId = 0;
    VDSoldierTemplate* eyed = soldierTemplate("eyed_soldier", {"ObjectTemplate.addTemplate MotionEye",
                                                               "ObjectTemplate.setPoseCameraPos 0 0/1.6/0",
                                                               "ObjectTemplate.setPoseCameraPos 1 0/1/0.4",
                                                               "ObjectTemplate.setAnimationState 0 Lb_Run",
                                                               "ObjectTemplate.setAnimationState 1 Ub_Run"});
    auto* e = adopt(new ArmedSoldier(eyed));
    BodyNode body;
    body.owner = e;
    e->setComponent(IID_IPhysicsNode, &body);
    e->setTransform(Mat4::identity());
    ASSERT_EQ(e->getCameras().size(), 1u);
    auto* camera = kesk::orn2::queryAs<IObject>(e->getCameras().front(), IID_IObject);
    ASSERT_NE(camera, nullptr);

    e->setPointAngle(4.0f);
    e->setTurnAngle(10.0f);
    struct Step {
        const char* lower;
        uint32_t flags;
        Vec3 at;
    } steps[] = {
        {"Lb_Run", 0, Vec3(0.0f, 0.8f, 0.0f)},
        {"Lb_Run", 0, Vec3(0.0f, 1.2f, 0.0f)},
        {"Lb_Crouch", 0, Vec3(0.0f, 1.1f, 0.2f)},
        {"Lb_Crouch", c_physicsOnlyUpdate, Vec3(0.0f, 1.1f, 0.2f)},
        {"Lb_Crouch", 0, Vec3(0.0f, 1.05f, 0.3f)},
    };
    for (const Step& step : steps) {
        e->setAnimationStateByName(SCLowerBody, step.lower, false);
        e->update(c_tick, step.flags);
        const Mat4 placed = camera->getRelativeTransform();
        const Vec3 at = placed.row(3);
        EXPECT_NEAR(at.x, step.at.x, 1e-5f) << step.lower;
        EXPECT_NEAR(at.y, step.at.y, 1e-5f) << step.lower;
        EXPECT_NEAR(at.z, step.at.z, 1e-5f) << step.lower;
        // Looking 10 degrees off the level and 30 aside of the body's forward axis.
        const Vec3 forward = placed.row(2);
        EXPECT_NEAR(std::fabs(forward.y), std::sin(10.0f * 3.14159265f / 180.0f), 1e-4f);
        EXPECT_NEAR(std::fabs(std::atan2(forward.x, forward.z)) * 180.0f / 3.14159265f, 30.0f, 1e-2f);
        EXPECT_NEAR(length(forward), 1.0f, 1e-5f);
    }
    e->setComponent(IID_IPhysicsNode, nullptr);
}

// Crouch and lie start the transition of the lower body's stance; swimming and climbing change nothing.
TEST_F(VDSoldierMotionTest, TheStanceButtonsStartTheirTransitions) {
    states.add(vdtest::FakeState{"Lb_Swim", 0x08});
    struct Case {
        const char* from;
        uint32_t button;
        float forward;
        const char* to;
    } cases[] = {
        {"Lb_Run", in::c_PICrouch, 0.0f, "Lb_StandToCrouch"},  {"Lb_Lie", in::c_PICrouch, 0.0f, "Lb_LieToCrouch"},
        {"Lb_Crouch", in::c_PICrouch, 0.0f, "Lb_Crouch"},      {"Lb_Swim", in::c_PICrouch, 0.0f, "Lb_Swim"},
        {"Lb_Crouch", in::c_PILie, 0.0f, "Lb_CrouchToLie"},    {"Lb_Lie", in::c_PILie, 0.0f, "Lb_LieToStand"},
        {"Lb_Run", in::c_PILie, 1.0f, "Lb_RunStandToLie"},      {"Lb_Run", in::c_PILie, 0.0f, "Lb_StandToLie"},
        {"Lb_Swim", in::c_PILie, 0.0f, "Lb_Swim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.button == in::c_PICrouch ? " crouch" : " lie"));
        lowerBody(c.from);
        tick(record({{c.button, 1.0f}, {in::c_PIThrottle, c.forward}}));
        EXPECT_EQ(lowerBodyName(), c.to);
    }
}

// A jump needs ground contact and a standing body; on flat ground it lifts by 6 units a second for one tick.
TEST_F(VDSoldierMotionTest, AJumpLiftsOnlyAStandingBodyOnTheGround) {
    struct Case {
        const char* state;
        bool grounded;
        float lift;
    } cases[] = {{"Lb_Run", true, 180.0f}, {"Lb_Run", false, 0.0f}, {"Lb_Crouch", true, 0.0f}, {"Lb_Lie", true, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.grounded ? " on the ground" : " in the air"));
        lowerBody(c.state);
        node.pushed = Vec3();
        if (c.grounded)
            s->motion().stateBits |= c_ssbGroundContact;
        else
            s->motion().stateBits &= static_cast<uint16_t>(~c_ssbGroundContact);
        s->handleInput(nullptr, record({{in::c_PIAction, 1.0f}}), c_tick);
        EXPECT_NEAR(node.pushed.y, c.lift, 1e-3f);
    }
}

// A body falling faster than 8 units a second more than 10 above the ground starts its free fall.
TEST_F(VDSoldierMotionTest, AFastFallHighAboveTheGroundStartsTheFreeFall) {
    testsupport::TestTerrain ground;
    ground.height = 0.0f;
    vdtest::RestoreGlobal keep(geom::terrain, static_cast<geom::ITerrain*>(&ground));
    struct Case {
        float height;
        float fall;
        bool freeFall;
    } cases[] = {{20.0f, -9.0f, true}, {20.0f, -8.0f, false}, {9.0f, -9.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.height) + " falling " + std::to_string(c.fall));
        lowerBody("Lb_Run");
        Mat4 at = Mat4::identity();
        at.setRow(3, Vec3(0.0f, c.height, 0.0f));
        s->setTransform(at);
        node.velocity = Vec3(0.0f, c.fall, 0.0f);
        s->handleInput(nullptr, record({}), c_tick);
        EXPECT_EQ(lowerBodyName() == "Lb_ParachuteFall", c.freeFall) << lowerBodyName();
    }
}

// Input values that are no number or lie beyond 99999 count as none: nothing turns or moves.
TEST_F(VDSoldierMotionTest, InputThatIsNoNumberCountsAsNone) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e6f};
    for (float value : bad) {
        SCOPED_TRACE(value);
        tick(record({{in::c_PIMouseLookX, value}, {in::c_PIMouseLookY, value}, {in::c_PIThrottle, value}}));
        EXPECT_EQ(s->getTurnAngle(), 0.0f);
        EXPECT_EQ(s->getPointAngle(), 0.0f);
        EXPECT_TRUE(isFinite(s->getTransform().row(0)));
    }
    EXPECT_EQ(s->motion().forwardByte, 20) << "a huge push snaps to full before it is cleaned";
}

// The word carries the movement bits, and the weapon's zoom, firing mark and recoil counter when a snapshot reads
// it.
TEST_F(VDSoldierMotionTest, TheStateWordCarriesMovementAndTheWeapon) {
    FakeWeapon weapon;
    s->weapon = &weapon;
    s->setMovementInput(127, 0);
    tick(record({{in::c_PIThrottle, 1.0f}}));
    EXPECT_EQ(s->getNetworkStateBits() & 0x4F, 0x01) << "forward, ground contact used up";
    weapon.zoomed = true;
    weapon.firing = true;
    s->motion().recoilCounter = 20;
    s->motion().stateBits = 0;
    EXPECT_EQ(s->getNetworkStateBits(), 0x14A0);
    weapon.recoilForce = false;
    EXPECT_EQ(s->getNetworkStateBits(), 0x00A0);
    s->weapon = nullptr;
    s->motion().stateBits = 0x1F00;
    EXPECT_EQ(s->getNetworkStateBits(), 0x1F00) << "without a weapon the bits stay";

    s->weapon = &weapon;
    s->setNetworkStateBits(0x0720);
    EXPECT_EQ(s->motion().recoilCounter, 7);
    EXPECT_TRUE(weapon.zoomed);
    EXPECT_FALSE(weapon.firing);
    EXPECT_EQ(s->motion().stateBits, 0x0720);
}

// A zoomed weapon scales the look, recoil adds to it and counts down, and a weapon that cannot fire takes fire away.
TEST_F(VDSoldierMotionTest, TheWeaponShapesTheLookAndTheFireInput) {
    FakeWeapon weapon;
    s->weapon = &weapon;
    weapon.zoomed = true;
    weapon.zoomFov = 0.5f;
    tick(record({{in::c_PIMouseLookY, -4.0f}}));
    EXPECT_FLOAT_EQ(s->getPointAngle(), 2.0f);
    s->motion().recoilCounter = 3;
    tick(record({}));
    EXPECT_EQ(s->motion().recoilCounter, 2);
    EXPECT_EQ(weapon.deviations, (std::vector<bool>{false, false}));
    s->motion().stateBits |= c_ssbGroundContact;
    s->handleInput(nullptr, record({{in::c_PIAction, 1.0f}}), c_tick);
    EXPECT_TRUE(weapon.deviations.back()) << "a jump spreads the weapon";
}

// Crouching wins over lying; swimming is the lower body's flag.
TEST_F(VDSoldierMotionTest, TheStanceIsReadFromTheLowerBody) {
    states.add(vdtest::FakeState{"Lb_Swim", 0x08});
    const struct {
        const char* state;
        int32_t stance;
        bool swimming;
    } cases[] = {{"Lb_Run", 0, false}, {"Lb_Crouch", 1, false}, {"Lb_Lie", 2, false}, {"Lb_CrouchLie", 1, false},
                 {"Lb_Swim", 0, true}};
    for (const auto& c : cases) {
        lowerBody(c.state);
        EXPECT_EQ(s->getStance(), c.stance) << c.state;
        EXPECT_EQ(s->isInSwimState(), c.swimming) << c.state;
    }
}

// The ring keeps the last 16 positions, the 17th tick overwriting the first; the physics-only update leaves it.
TEST_F(VDSoldierMotionTest, ThePositionRingKeepsSixteenTicks) {
    for (int i = 1; i <= 17; ++i) {
        Mat4 at = Mat4::identity();
        at.setRow(3, Vec3(static_cast<float>(i), 0.0f, 0.0f));
        s->setTransform(at);
        s->update(c_tick, 0);
    }
    EXPECT_EQ(s->motion().positionRing[0].x, 17.0f);
    EXPECT_EQ(s->motion().positionRing[1].x, 2.0f);
    EXPECT_EQ(s->motion().positionRing[15].x, 16.0f);
    EXPECT_EQ(s->motion().ringIndex, 1);
    s->motion().carrierTimer = 1.0f;
    s->update(c_tick, c_physicsOnlyUpdate);
    EXPECT_EQ(s->motion().ringIndex, 1);
    EXPECT_EQ(s->motion().carrierTimer, 1.0f);
    s->update(c_tick, 0);
    EXPECT_EQ(s->motion().ringIndex, 2);
    EXPECT_FLOAT_EQ(s->motion().carrierTimer, 1.0f - c_tick);
}

// A standing body stands up again: at once from a steep tilt, half-way from a slight one.
TEST_F(VDSoldierMotionTest, AStandingBodyStraightensUp) {
    struct Case {
        Vec3 up;
        float upY;
    } cases[] = {{Vec3(0.0f, 0.05f, -0.99f), 1.0f}, {Vec3(0.0f, 0.6f, -0.8f), 0.0f}};
    for (const Case& c : cases) {
        Vec3 up = c.up;
        up.normalize();
        Vec3 forward = cross(Vec3(1.0f, 0.0f, 0.0f), up);
        s->setTransform(Mat4::fromRows(Vec3(1.0f, 0.0f, 0.0f), up, forward));
        s->update(c_tick, 0);
        const Vec3 after = s->getTransform().row(1);
        if (c.upY == 1.0f) {
            EXPECT_NEAR(after.y, 1.0f, 1e-5f);
        } else {
            Vec3 half = add(up, scale(sub(Vec3(0.0f, 1.0f, 0.0f), up), 0.5f));
            half.normalize();
            EXPECT_NEAR(after.y, half.y, 1e-4f);
            EXPECT_NEAR(after.z, half.z, 1e-4f);
        }
        EXPECT_NEAR(length(after), 1.0f, 1e-5f);
        EXPECT_NEAR(dot(after, s->getTransform().row(2)), 0.0f, 1e-5f);
    }
}

// A free fall lands below 2 units a second, not at 2.
TEST_F(VDSoldierMotionTest, AFreeFallLandsBelowTwoUnitsASecond) {
    for (const auto& [fall, lands] : {std::pair{-1.9f, true}, std::pair{-2.0f, false}, std::pair{-2.1f, false}}) {
        SCOPED_TRACE(fall);
        s->setAnimationState(SCLowerBody, t->getStateIndex(SSLbParachuteFall));
        node.velocity = Vec3(0.0f, fall, 0.0f);
        s->update(c_tick, 0);
        EXPECT_EQ(lowerBodyName() == "Lb_ParachuteHitGround", lands) << lowerBodyName();
        EXPECT_EQ((s->motion().stateBits & c_ssbFreeFall) != 0, !lands);
    }
}

// A blast that threw the soldier less than 0.2 s ago faster than 8 units a second plays the reaction along the
// flight; sideways counts as backward.
TEST_F(VDSoldierMotionTest, AThrowSoonAfterABlastPlaysTheExplosionReaction) {
    struct Case {
        double age;
        Vec3 velocity;
        const char* state;
    } cases[] = {
        {0.19, Vec3(0.0f, 0.0f, 8.1f), "Lb_ExplosionForward"}, {0.19, Vec3(0.0f, 0.0f, -8.1f), "Lb_ExplosionBackward"},
        {0.19, Vec3(8.1f, 0.0f, 0.0f), "Lb_ExplosionBackward"}, {0.19, Vec3(0.0f, 0.0f, 8.0f), "Lb_Run"},
        {0.21, Vec3(0.0f, 0.0f, 9.0f), "Lb_Run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.age) + " s, " + std::to_string(length(c.velocity)));
        lowerBody("Lb_Run");
        s->setTransform(Mat4::identity());
        // Without a game the clock reads 0.
        s->motion().explosionPushTime = -c.age;
        node.velocity = c.velocity;
        s->update(c_tick, 0);
        EXPECT_EQ(lowerBodyName(), c.state);
        // What the soldier's networkable shows the clients.
        EXPECT_EQ(s->isExplosionReacting(), std::string(c.state) != "Lb_Run");
    }
}

// A contact keeps the tick's most upright normal for the friction and marks ground contact when that normal is not
// too steep, but water is no ground.
TEST_F(VDSoldierMotionTest, AContactKeepsTheMostUprightNormalAndMarksTheGround) {
    struct Case {
        float storedY;
        float givenY;
        int32_t otherMaterial;
        float keptY;
        bool ground;
    } cases[] = {
        {0.0f, 1.0f, 0, 1.0f, true}, {0.0f, 1.0f, 1, 1.0f, false}, {0.0f, 0.05f, 0, 0.05f, false},
        {0.9f, 0.5f, 0, 0.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storedY) + " then " + std::to_string(c.givenY));
        s->motion().stateBits = 0;
        s->motion().groundNormal = Vec3(0.0f, c.storedY, std::sqrt(1.0f - c.storedY * c.storedY));
        response.soldierNormal = Vec3();
        s->motion().normalFromTerrain = false;
        const Vec3 given(0.0f, c.givenY, std::sqrt(1.0f - c.givenY * c.givenY));
        EXPECT_TRUE(s->handleCollision(nullptr, Vec3(0.0f, -1.0f, 0.0f), given, Vec3(), 0, c.otherMaterial));
        EXPECT_FLOAT_EQ(s->motion().groundNormal.y, c.keptY);
        EXPECT_EQ((s->motion().stateBits & c_ssbGroundContact) != 0, c.ground);
        EXPECT_EQ(response.soldierNormal.y, c.keptY == c.givenY ? c.givenY : 0.0f) << "the friction's normal";
        EXPECT_EQ(s->motion().normalFromTerrain, c.keptY == c.givenY) << "the terrain gave the kept normal";
    }
}

// A kit part's override saves the state it replaces and gives it back in the first tick no part overrides.
TEST_F(VDSoldierMotionTest, AKitPartOverrideSavesAndRestoresTheBodysStates) {
    const int32_t run = s->getAnimationState(SCLowerBody);
    s->kitParts = 1;
    s->kitLower = "Lb_Glide";
    s->update(c_tick, 0);
    EXPECT_EQ(lowerBodyName(), "Lb_Glide");
    EXPECT_EQ(s->motion().savedLowerState, run);
    EXPECT_EQ(s->motion().savedUpperState, -1) << "the upper body was not overridden";
    s->update(c_tick, 0);
    EXPECT_EQ(s->motion().savedLowerState, run) << "the first saved state is kept";
    s->kitLower.clear();
    s->update(c_tick, 0);
    EXPECT_EQ(s->getAnimationState(SCLowerBody), run);
    EXPECT_EQ(s->motion().savedLowerState, -1);
}

// A repair status that stops changing is held for a second and then cleared with the shown value.
TEST_F(VDSoldierMotionTest, ARepairStatusIsHeldForASecond) {
    s->motion().repairStatus = 0.5f;
    s->update(c_tick, 0);
    EXPECT_EQ(s->motion().shownRepairStatus, 0.5f);
    int32_t ticks = 0;
    while (s->motion().repairStatus != -1.0f && ticks < 100) {
        s->update(c_tick, 0);
        ++ticks;
    }
    // Thirty steps of a thirtieth, as floats, take the hold of 1.0 just below 0.
    EXPECT_EQ(ticks, 30);
    EXPECT_EQ(s->motion().shownRepairStatus, -1.0f);
}

// A dead body thrown backward turns its forward axis against the flight; its walking motion stops.
TEST_F(VDSoldierMotionTest, ADeadBodyThrownBackwardFacesAwayFromItsFlight) {
    s->setDead(true);
    response.surface = Vec3(3.0f, -1.0f, 2.0f);
    node.velocity = Vec3(0.0f, 0.0f, -10.0f);
    s->update(c_tick, 0);
    EXPECT_EQ(lowerBodyName(), "Lb_ExplosionBackward");
    EXPECT_NEAR(s->getTransform().row(2).z, 1.0f, 1e-5f) << "against the flight along -z";
    EXPECT_EQ(response.surface, Vec3(0.0f, -1.0f, 0.0f));
    const float clock = static_cast<float>(s->motion().periods.getClock());
    s->update(c_tick, 0);
    EXPECT_EQ(s->motion().periods.getClock(), clock) << "a dead soldier's clock stands";
}

// With the shake factor 0 the lower body's shake adds nothing, while the camera channel's hit shake still shakes.
TEST_F(VDSoldierMotionTest, TheShakeFactorScalesOnlyTheLowerBodysShake) {
    vdtest::RestoreGlobal keep(soldierSettings.cameraShakeFactor, 0.0f);
    const auto shaken = [&] {
        bool moved = false;
        for (int i = 0; i < 10; ++i) {
            s->buildCameraShakeTransform(0.05f);
            const Mat4& m = s->getCameraMatrix();
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    moved = moved || std::fabs(m.m[r][c] - Mat4::identity().m[r][c]) > 1e-6f;
        }
        return moved;
    };
    lowerBody("Lb_Shaking");
    EXPECT_FALSE(shaken());
    s->startCameraShake(2);
    EXPECT_TRUE(shaken());
}

// The tracked ids keep each id once.
TEST_F(VDSoldierMotionTest, TrackedIdsAreKeptOnce) {
    s->addTrackedId(4);
    s->addTrackedId(9);
    s->addTrackedId(4);
    s->removeTrackedId(7);
    EXPECT_EQ(s->motion().trackedIds, (std::vector<uint32_t>{4, 9}));
    s->removeTrackedId(4);
    EXPECT_EQ(s->motion().trackedIds, (std::vector<uint32_t>{9}));
}

// The networkable's view of the soldier: its aim limits and movement bytes are the soldier's own.
TEST_F(VDSoldierMotionTest, TheReplicationViewIsTheSoldiersOwn) {
    ISoldierReplication* view = soldierReplicationOf(s);
    ASSERT_EQ(view, static_cast<ISoldierReplication*>(s));
    float a = 0.0f;
    float b = 0.0f;
    view->getTurnLimits(a, b);
    EXPECT_EQ(a, 20.0f);
    EXPECT_EQ(b, 30.0f);
    view->getPointLimits(a, b);
    EXPECT_EQ(a, 10.0f);
    EXPECT_EQ(b, 12.0f);
    view->setMovementInput(-5, 9);
    int8_t forward = 0;
    int8_t strafe = 0;
    view->getMovementInput(forward, strafe);
    EXPECT_EQ(forward, -5);
    EXPECT_EQ(strafe, 9);
    EXPECT_EQ(view->getAnimationChannel(0), &s->channel(SCLowerBody));
    EXPECT_EQ(view->getAnimationChannel(2), nullptr);
}

}  // namespace
}  // namespace vdsoldiermotiontest
}  // namespace worldtest
