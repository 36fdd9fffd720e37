/*
 * Puts a soldier on fake terrain with fake physics and checks how he takes hold of a ladder,
 * climbs it, lets go of it, and swims. A test places him, lets touch() note the ladder contact,
 * then sends one input through handleInput(), which either turns the contact into a climb or drops
 * it, so the touch has to come before the input. Swimming is driven by update() instead, which
 * compares his height with the water level. Results are read back from his transform, his
 * animation states, the body node's velocity and pushes, and the collision groups. The fake ground
 * stands in the global terrain pointer, so changing its water level in mid-test takes effect at
 * the next call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Geom/TerrainHolder.h"
#include "Engine/Io/Input/PlayerInput.h"
#include "Engine/World/Camera.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "SoldierRulesFixture.h"
#include "support/GeometryFake.h"
#include "support/PhysicsNodeFake.h"
#include "support/ResponsePhysicsStub.h"
#include "support/RestoreGlobal.h"
#include "support/TestTerrain.h"

namespace worldtest {
namespace vdsoldierladdertest {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;
using kesk::vd::PlayerInput;
namespace in = kesk::orn2::io;
namespace geom = kesk::orn2::geom;

// Keeps the collision groups it is put in.
class GroupResponse final : public testsupport::ResponsePhysicsStub {
public:
    // The counts are constants because the object is a member of the fixture: its lifetime is the
    // fixture's, and a release must not delete it.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == kesk::orn2::world::IID_IResponsePhysics
                   ? kesk::orn2::interfaceOf<IResponsePhysics>(this)
                   : nullptr;
    }
    // Groups are a bit mask, so adding or removing 4 leaves the other bits as they were.
    void addToCollisionGroup(uint32_t g) override { groups |= g; }
    void removeFromCollisionGroup(uint32_t g) override { groups &= ~g; }
    uint32_t getCollisionGroups() override { return groups; }
    uint32_t groups = 0;
};

// A box geometry whose extent the fixture sets with setBox(); as a fixture member it is not
// reference counted either.
class LadderBox final : public testsupport::GeometryFake<> {
public:
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    kesk::orn2::IBase* queryInterface(uint32_t iid) override {
        return iid == kesk::orn2::IID_IBase || iid == geom::IID_IGeometry ? kesk::orn2::interfaceOf<IGeometry>(this)
                                                                          : nullptr;
    }
};

// A soldier at a ladder: the ladder's origin at 0/1/0 facing +z, its box x -0.5..0.5, y -1..5; flat ground far
// below and water as each case sets it.
class VDSoldierLadderTest : public SoldierRulesFixture {
protected:
    // The climb states need the flag 0x10, since climbing() looks for that bit on the lower body.
    // Ground and water lie far below the ladder, so neither interferes until a case raises the
    // water.
    VDSoldierLadderTest() {
        vdtest::FakeState climb{"Lb_ClimbLadder1", 0x10};
        climb.speeds = {1.0f, 1.0f, 1.0f};
        states.add(climb).add(vdtest::FakeState{"Ub_ClimbLadder1"});
        states.add(vdtest::FakeState{"Lb_StartSwim", 0x08}).add(vdtest::FakeState{"Ub_StartSwim"});
        states.add(vdtest::FakeState{"Lb_EndSwim"}).add(vdtest::FakeState{"Ub_EndSwim"});
        ground.height = -100.0f;
        ground.waterLevel = -50.0f;
        ground.worldSize = 1000.0f;
        s = soldier(t);
        body.owner = s;
        s->setComponent(IID_IPhysicsNode, &body);
        s->setComponent(IID_IResponsePhysics, &response);
        // The box is in the ladder's own space. With the origin at height 1, its y from -1 to 5
        // covers world heights 0 to 6.
        box.setBox(Vec3(-0.5f, -1.0f, -0.1f), Vec3(0.5f, 5.0f, 0.1f));
        ladder = plainObject("Ladder");
        ladder->setComponent(IID_IGeometryComponent, &box);
        // The soldier has to take this group over from the ladder while he climbs; the tests look
        // for the same bit in `response`.
        ladderSide.groups = 4;
        ladder->setComponent(IID_IResponsePhysics, &ladderSide);
        Mat4 at = Mat4::identity();
        at.setRow(3, Vec3(0.0f, 1.0f, 0.0f));
        ladder->setTransform(at);
    }
    // The components are members and die before the base fixture is torn down, so they are taken
    // off both objects first; otherwise the objects would be left with dangling pointers.
    ~VDSoldierLadderTest() override {
        ladder->setComponent(IID_IGeometryComponent, nullptr);
        ladder->setComponent(IID_IResponsePhysics, nullptr);
        s->setComponent(IID_IPhysicsNode, nullptr);
        s->setComponent(IID_IResponsePhysics, nullptr);
    }

    // The soldier at the point, turned about y so that its forward axis makes `facing` with the ladder's.
    void place(const Vec3& at, float facing) {
        // `facing` is the cosine of the turn and must lie in -1 to 1. For example 0.9 gives acos
        // 0.451, about 25.8 degrees, and -0.9 gives about 154.2 degrees.
        Mat4 m = Mat4::identity();
        m.setRotationY(std::acos(facing) * 57.29578f);
        m.setRow(3, at);
        s->setTransform(m);
    }
    // The contact the collision step notes for a ladder surface.
    void touch() {
        EXPECT_TRUE(s->handleCollision(ladder, Vec3(), Vec3(0.0f, 0.0f, -1.0f), Vec3(), 0, 192));
    }
    // Both inputs are marked present even at 0, so "no throttle" here means a present value of 0,
    // not a missing one. The pitch is set first because the climb reads it during handleInput().
    void input(float throttle, float action = 0.0f, float pitch = 0.0f) {
        PlayerInput w;
        for (const auto& [id, value] : {std::pair{in::c_PIThrottle, throttle}, std::pair{in::c_PIAction, action}}) {
            w.setPresent(id, true);
            w.m_values[id] = value;
        }
        s->setPointAngle(pitch);
        s->handleInput(w);
    }
    // Both halves are needed: the ladder must be the one held, and the lower body must be in a
    // state flagged as climbing.
    bool climbing() const { return s->getLadder() == ladder && (s->channel(SCLowerBody).getStateFlags() & 0x10); }
    Vec3 at() const { return s->getTransform().row(3); }

    testsupport::TestTerrain ground;
    // Declared after `ground` on purpose: members are destroyed in reverse order, so the old
    // terrain pointer is back before the fake terrain dies.
    vdtest::RestoreGlobal<geom::ITerrain*> keepTerrain{geom::terrain, static_cast<geom::ITerrain*>(&ground)};
    SoldierBodyNode body;
    GroupResponse response;
    GroupResponse ladderSide;
    LadderBox box;
    VDSoldier* s = nullptr;
    IObject* ladder = nullptr;
};

TEST_F(VDSoldierLadderTest, ASoldierAttachesOnlyPushingForwardFacingTheLadderAndNotInDeepWater) {
    struct Case {
        const char* name;
        Vec3 from;
        float facing;
        float throttle;
        float water;
        bool attaches;
        float y;  // after the attach
    };
    // Which way he must face depends on his height: from below he faces the ladder, from above he
    // faces away from it and is set down 2 lower, 5 becoming 3. With his feet at 0, the water
    // level is also his depth, and the limit lies between 0.4 and 0.5. The y of a case that does
    // not attach is not checked.
    const std::vector<Case> cases = {
        {"from below facing it (0.9)", {0.0f, 0.0f, -0.48f}, 0.9f, 1.0f, -50.0f, true, 0.0f},
        {"from below facing it only 0.7", {0.0f, 0.0f, -0.48f}, 0.7f, 1.0f, -50.0f, false, 0.0f},
        {"pushing backward", {0.0f, 0.0f, -0.48f}, 0.9f, -1.0f, -50.0f, false, 0.0f},
        {"without forward input", {0.0f, 0.0f, -0.48f}, 0.9f, 0.0f, -50.0f, false, 0.0f},
        {"0.4 deep in water", {0.0f, 0.0f, -0.48f}, 0.9f, 1.0f, 0.4f, true, 0.0f},
        {"0.5 deep in water", {0.0f, 0.0f, -0.48f}, 0.9f, 1.0f, 0.5f, false, 0.0f},
        {"from above facing away (-0.9), 2 lower", {0.0f, 5.0f, 0.4f}, -0.9f, 1.0f, -50.0f, true, 3.0f},
        {"from above facing it", {0.0f, 5.0f, -0.48f}, 0.9f, 1.0f, -50.0f, false, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One soldier runs through all the cases, so his animation is reset here, and
        // stopClimbing() below gives back the ladder and its group.
        s->setDefaultAnimationStates();
        ground.waterLevel = c.water;
        place(c.from, c.facing);
        touch();
        ASSERT_EQ(s->getTouchedLadder(), ladder);
        input(c.throttle);
        EXPECT_EQ(climbing(), c.attaches);
        EXPECT_EQ(response.groups & 4u, c.attaches ? 4u : 0u) << "collision group 4 while climbing";
        if (c.attaches) {
            EXPECT_NEAR(at().y, c.y, 1e-4f);
            EXPECT_NEAR(at().z, -0.48f, 1e-4f) << "on the snap line";
            EXPECT_NEAR(dot(s->getTransform().row(2), Vec3(0.0f, 0.0f, 1.0f)), 1.0f, 1e-4f) << "faces the ladder";
            s->stopClimbing();
        } else {
            EXPECT_EQ(s->getLadder(), nullptr) << "the contact is dropped";
        }
        // Holds for both outcomes, so nothing of this case leaks into the next.
        EXPECT_FALSE(climbing());
        EXPECT_EQ(response.groups & 4u, 0u);
    }
}

// The first snap holds the sideways place 0.4 inside the box and keeps it; the look pitch, not the input's sign,
// gives the direction.
TEST_F(VDSoldierLadderTest, TheFirstSnapFixesTheOffsetAndThePitchGivesTheDirection) {
    // He starts well outside the box: x 3 is pulled in to 0.5 - 0.4 = 0.1, and z goes from -2 to
    // the snap line.
    place(Vec3(3.0f, 0.0f, -2.0f), 1.0f);
    touch();
    input(1.0f);
    ASSERT_TRUE(climbing());
    EXPECT_NEAR(at().x, 0.1f, 1e-5f);
    EXPECT_NEAR(s->getLadderOffset(), 0.1f, 1e-5f);
    // Limiting -0.3 afresh would give -0.1, so finding 0.1 again proves that the stored offset is
    // used.
    s->setPosition(Vec3(-0.3f, 1.0f, 0.7f));
    input(1.0f);
    EXPECT_NEAR(at().x, 0.1f, 1e-5f) << "the offset stays";
    EXPECT_NEAR(at().z, -0.48f, 1e-5f);

    struct Case {
        float throttle;
        float pitch;
        float climbs;  // along the ladder's up axis
    };
    // Backward throttle with the look raised climbs up, and forward throttle with the look lowered
    // climbs down. Just the sign of the speed is compared, not its size.
    for (const Case& c : {Case{0.0f, 4.0f, 0.0f}, Case{1.0f, -4.0f, -1.0f}, Case{-1.0f, 4.0f, 1.0f},
                          Case{0.5f, 4.0f, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.throttle) + " at pitch " + std::to_string(c.pitch));
        // Height 2 is 1 in the ladder's space, clear of both ends, so no exit rule can end the
        // climb here.
        s->setPosition(Vec3(0.1f, 2.0f, -0.48f));
        s->setMovementInput(0, 0);
        input(c.throttle, 0.0f, c.pitch);
        ASSERT_TRUE(climbing());
        EXPECT_EQ(body.getVelocity().x, 0.0f);
        EXPECT_EQ(body.getVelocity().z, 0.0f);
        EXPECT_EQ(body.getVelocity().y > 0.0f, c.climbs > 0.0f);
        EXPECT_EQ(body.getVelocity().y < 0.0f, c.climbs < 0.0f);
        // Without gravity a soldier who gives no throttle hangs where he is instead of sliding
        // down.
        EXPECT_EQ(body.gravityModifier, 0.0f);
    }
}

TEST_F(VDSoldierLadderTest, TheClimbEndsAtTheBottomTheTopInWaterAndOnAJump) {
    struct Case {
        const char* name;
        float y;  // soldier's height (the ladder's local y is y - 1)
        float throttle;
        float pitch;
        float action;
        float water;
        const char* playing;
        bool leaves;
        Vec3 after;
    };
    // In the ladder's space the bottom limit is -1 + 1.6 = 0.6 and the top limit 5 - 0.8 = 4.2.
    // Height 1.5 is 0.5 there and leaves downward; height 5.5 is 4.5 and leaves upward, moved 2 up
    // and 1 forward over the edge. Both need throttle, while a jump or the StopClimbing state ends
    // the climb without it.
    const std::vector<Case> cases = {
        {"down below 1.6 above the bottom", 1.5f, 1.0f, -4.0f, 0.0f, -50.0f, nullptr, true, {0.1f, 1.5f, -0.48f}},
        {"stopped there", 1.5f, 0.0f, -4.0f, 0.0f, -50.0f, nullptr, false, {0.1f, 1.5f, -0.48f}},
        {"up past 0.8 below the top", 5.5f, 1.0f, 4.0f, 0.0f, -50.0f, nullptr, true, {0.1f, 7.5f, 0.52f}},
        {"stopped at the top", 5.5f, 0.0f, 4.0f, 0.0f, -50.0f, nullptr, false, {0.1f, 5.5f, -0.48f}},
        {"the exit playing at the top", 5.5f, 1.0f, 4.0f, 0.0f, -50.0f, "Lb_ClimbLadderExit", false,
         {0.1f, 5.5f, -0.48f}},
        {"down into water 0.6 above", 3.0f, 1.0f, -4.0f, 0.0f, 3.6f, nullptr, true, {0.1f, 3.0f, -0.48f}},
        {"down to water 0.5 above", 3.0f, 1.0f, -4.0f, 0.0f, 3.5f, nullptr, false, {0.1f, 3.0f, -0.48f}},
        {"a jump", 3.0f, 0.0f, 0.0f, 1.0f, -50.0f, nullptr, true, {0.1f, 3.0f, -0.48f}},
        {"StopClimbing playing", 3.0f, 0.0f, 0.0f, 0.0f, -50.0f, "StopClimbing", true, {0.1f, 3.0f, -0.48f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->setDefaultAnimationStates();
        ground.waterLevel = -50.0f;
        // He attaches low down with the water out of the way, because deep water would refuse the
        // attach; the case's height and water are set once he is climbing.
        place(Vec3(0.1f, 0.5f, -0.48f), 1.0f);
        touch();
        input(1.0f);
        ASSERT_TRUE(climbing());
        s->setPosition(Vec3(0.1f, c.y, -0.48f));
        ground.waterLevel = c.water;
        if (c.playing) s->setAnimationStateByName(SCLowerBody, c.playing, true);
        // Pushes add up in the body node, so those of the attach are cleared before the exact -100
        // is compared.
        body.pushed = Vec3();
        body.setVelocity(Vec3());
        input(c.throttle, c.action, c.pitch);
        EXPECT_EQ(s->getLadder() == nullptr, c.leaves);
        EXPECT_NEAR(at().x, c.after.x, 1e-4f);
        EXPECT_NEAR(at().y, c.after.y, 1e-4f);
        EXPECT_NEAR(at().z, c.after.z, 1e-4f);
        if (c.leaves) {
            EXPECT_EQ(response.groups & 4u, 0u);
            EXPECT_EQ(body.pushed.y, -100.0f) << "pressed onto the ground";
            EXPECT_EQ(s->getAnimationState(SCLowerBody), index("Lb_Stand"));
            EXPECT_EQ(body.gravityModifier, 1.0f) << "off the ladder the body falls again";
        }
        // Takes off the soldiers whose case left them on the ladder.
        s->stopClimbing();
    }
}

// A jump that leaves the ladder is taken out of the input: the soldier does not also jump off the ground.
TEST_F(VDSoldierLadderTest, AJumpOffTheLadderIsNoJump) {
    place(Vec3(0.0f, 0.0f, -0.48f), 1.0f);
    touch();
    input(1.0f);
    ASSERT_TRUE(climbing());
    // With ground contact set, a jump still left in the input could lift him, which is what this
    // test must be able to notice.
    s->motion().stateBits |= 0x40;  // ground contact
    body.pushed = Vec3();
    input(0.0f, 1.0f);
    EXPECT_EQ(s->getLadder(), nullptr);
    // Pushes are summed, so an added lift would bring the total above -100.
    EXPECT_LE(body.pushed.y, -100.0f) << "only the press onto the ground, no lift";
}

// Borrows the ladder fixture for its water, body node and swim states; the ladder itself is not
// touched.
class VDSoldierSwimTest : public VDSoldierLadderTest {};

TEST_F(VDSoldierSwimTest, SwimmingStartsAndEndsByDepthAndHoldsTheSwimmerUnderTheSurface) {
    struct Case {
        const char* name;
        float depth;
        bool swimming;
        const char* lower;  // after the update
        float y;
    };
    // Starting takes more depth than staying in, and the holding depth of 0.4 lies between the two
    // limits, so a held swimmer does not flicker in and out of the swim. The update that starts or
    // ends a swim leaves his height alone.
    const std::vector<Case> cases = {
        {"0.44 deep starts", 0.44f, false, "Lb_StartSwim", -0.44f},
        {"0.43 deep does not", 0.43f, false, "Lb_Stand", -0.43f},
        {"0.34 deep ends", 0.34f, true, "Lb_EndSwim", -0.34f},
        {"0.35 deep holds 0.4 under", 0.35f, true, "Lb_StartSwim", -0.4f},
        {"3 deep holds 0.4 under", 3.0f, true, "Lb_StartSwim", -0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ground.waterLevel = 0.0f;
        s->setDefaultAnimationStates();
        if (c.swimming) s->setAnimationStateByName(SCLowerBody, "Lb_StartSwim", true);
        s->setPosition(Vec3(5.0f, -c.depth, 5.0f));
        s->update(1.0f / 30.0f, 0);
        EXPECT_EQ(s->getAnimationState(SCLowerBody), index(c.lower));
        EXPECT_NEAR(at().y, c.y, 1e-5f);
        // isSwimming() still gives the answer from before the update: false in the case that has
        // just started, true in the one that has just ended, although the animation has already
        // changed.
        EXPECT_EQ(s->isSwimming(), c.swimming);
    }
    // A swimmer cannot jump.
    s->setAnimationStateByName(SCLowerBody, "Lb_StartSwim", true);
    // Ground contact is set so that swimming is what stops the jump, not the lack of a footing.
    s->motion().stateBits |= 0x40;
    body.pushed = Vec3();
    input(0.0f, 1.0f);
    EXPECT_TRUE(s->isSwimming());
    EXPECT_EQ(body.pushed.y, 0.0f);
}

TEST_F(VDSoldierSwimTest, ADeadBodyFloatsAndAnEyeUnderWaterStartsASwim) {
    ground.waterLevel = 0.0f;
    s->setDead(true);
    // Death alone is enough for floating: no swim state is set, yet he is brought from 3 deep to
    // 0.4.
    s->setPosition(Vec3(5.0f, -3.0f, 5.0f));
    s->update(1.0f / 30.0f, 0);
    EXPECT_NEAR(at().y, -0.4f, 1e-5f);
    s->setDead(false);

    auto* eye = dynamic_cast<CameraTemplate*>(plain("Camera", "SwimEye"));
    ASSERT_NE(eye, nullptr);
    eye->m_cameraId = 0;
    // A low eye: 0.2 above the feet.
    VDSoldierTemplate* eyed = soldierTemplate("swim_eyed", {"ObjectTemplate.addTemplate SwimEye",
                                                            "ObjectTemplate.setPoseCameraPos 0 0/0.2/0",
                                                            "ObjectTemplate.setAnimationState 0 Lb_Stand",
                                                            "ObjectTemplate.setAnimationState 1 Ub_Stand"});
    VDSoldier* e = soldier(eyed);
    SoldierBodyNode node;
    node.owner = e;
    e->setComponent(IID_IPhysicsNode, &node);
    ASSERT_EQ(e->getCameras().size(), 1u);
    // Standing in 0.3 of water, where the feet alone would not swim.
    e->setPosition(Vec3(5.0f, 1.7f, 5.0f));
    // The water is below his feet at 1.7 first. At level 2 the feet are 0.3 deep, short of the
    // swim depth, but the eye at 1.7 + 0.2 = 1.9 is covered.
    ground.waterLevel = 1.0f;
    e->update(1.0f / 30.0f, 0);
    EXPECT_EQ(e->getAnimationState(SCLowerBody), index("Lb_Stand"));
    ground.waterLevel = 2.0f;
    e->update(1.0f / 30.0f, 0);
    EXPECT_EQ(e->getAnimationState(SCLowerBody), index("Lb_StartSwim")) << "the eye is under the water";
    // The node is local to this test and the soldier may outlive it, so it is detached before it
    // goes out of scope.
    e->setComponent(IID_IPhysicsNode, nullptr);
}

}  // namespace
}  // namespace vdsoldierladdertest
}  // namespace worldtest
