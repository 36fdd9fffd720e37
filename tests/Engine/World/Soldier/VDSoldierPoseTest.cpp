#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Animation/Skeleton.h"
#include "Engine/World/Soldier/SoldierSettings.h"
#include "SoldierRulesFixture.h"
#include "support/RestoreGlobal.h"

namespace worldtest {
namespace vdsoldierposetest {
namespace {

using kesk::orn2::Mat4;
using kesk::orn2::Vec3;

// A shooter as the hit test asks about it: remote or local, with a ping.
class Shooter final : public TestGamePlayer {
public:
    using TestGamePlayer::TestGamePlayer;
    bool isNetwork() const override { return remote; }
    int32_t getPing() const override { return ping; }
    bool remote = true;
    int32_t ping = 0;
};

class VDSoldierPoseTest : public SoldierRulesFixture {
protected:
    VDSoldierPoseTest() {
        // Spine, the two bones after it and the fifth after it: "Bip01 Spine" is bone 2 here, "Bip01 Extra 2" bone 7.
        dir.write("long.ske", vdtest::soldierSkeletonBytes(4));
        posed = soldierTemplate("posed_soldier", {"ObjectTemplate.setAnimationState 0 Lb_Stand",
                                                  "ObjectTemplate.setAnimationState 1 Ub_Stand"},
                                false);
        EXPECT_EQ(run("ObjectTemplate.createSkeleton long.ske"), "");
        s = soldier(posed);
    }
    // The rotation the pose wrote on the bone, as its y and z axes read it: pitch about x, yaw about y.
    Mat4 bent(int32_t bone) const {
        const kesk::orn2::animationTools::SkeletonBone& b = s->getSkeleton()->getBones()[bone];
        return b.extraRotation ? *b.extraRotation : Mat4::identity();
    }
    static Mat4 rotation(float pitch, float yaw) {
        Mat4 x;
        x.setRotationX(pitch);
        Mat4 y;
        y.setRotationY(yaw);
        return x * y;
    }
    static void expectMatrix(const Mat4& got, const Mat4& want, const std::string& what) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-4f) << what << " " << r << c;
    }

    VDSoldierTemplate* posed = nullptr;
    VDSoldier* s = nullptr;
};

// The look is spread over the spine and held to 20 degrees there; a lean replaces the look's yaw on the spine and
// turns the root.
TEST_F(VDSoldierPoseTest, TheLookBendsTheSpineWithinItsLimitAndALeanTurnsTheBody) {
    ASSERT_EQ(posed->getBoneIndex(SBSpine), 2);
    ASSERT_EQ(s->getSkeleton()->getBoneCount(), 9);
    struct Case {
        const char* name;
        float pitch;  // look units
        float yaw;
        float spine;  // expected pitch of the two spine bones
        float third;
        float spineYaw;
    };
    const std::vector<Case> cases = {
        {"looking up 30 is held to 20", 30.0f, 0.0f, -20.0f, -10.0f, 0.0f},
        {"looking down 8", -8.0f, 0.0f, 8.0f, 4.0f, 0.0f},
        {"turned head", 0.0f, 5.0f, 0.0f, 0.0f, -5.0f},
        {"below the low limit", -25.0f, -3.0f, 20.0f, 10.0f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->setPointAngle(c.pitch);
        s->setTurnAngle(c.yaw);
        s->updateSkeletonPose(1.0f / 30.0f);
        expectMatrix(bent(2), rotation(c.spine, c.spineYaw), "spine");
        expectMatrix(bent(3), rotation(c.spine, c.spineYaw), "after the spine");
        expectMatrix(bent(4), rotation(c.third, c.spineYaw), "second after the spine");
    }

    struct Lean {
        const char* name;
        uint16_t bits;
        float target;
    };
    const std::vector<Lean> leans = {
        {"strafing right", c_ssbRight, 0.8f},
        {"strafing left", c_ssbLeft, -0.8f},
        {"right while running forward", c_ssbRight | c_ssbForward, 0.5f},
        {"left while running forward", c_ssbLeft | c_ssbForward, -0.4f},
        {"left while walking backward", c_ssbLeft | c_ssbBackward, 0.4f},
        {"right while walking backward", c_ssbRight | c_ssbBackward, -0.5f},
        {"forward only", c_ssbForward, 0.0f},
    };
    s->setPointAngle(0.0f);
    s->setTurnAngle(6.0f);
    for (const Lean& l : leans) {
        SCOPED_TRACE(l.name);
        s->motion().lean = 0.0f;
        s->motion().stateBits = l.bits;
        // 3 a second: one tick moves a tenth, and it never overshoots.
        s->updateSkeletonPose(1.0f / 30.0f);
        EXPECT_NEAR(s->getLean(), l.target == 0.0f ? 0.0f : std::copysign(0.1f, l.target), 1e-5f);
        for (int i = 0; i < 20; ++i) s->updateSkeletonPose(1.0f / 30.0f);
        EXPECT_NEAR(s->getLean(), l.target, 1e-6f);
        const float spineYaw = l.target == 0.0f ? -6.0f : -30.0f * l.target;
        expectMatrix(bent(2), rotation(0.0f, spineYaw), "spine with the lean");
    }
    // Full right lean: the root turns 72 degrees, the quarter turn first, so the hand bone's place turns with it.
    s->motion().stateBits = c_ssbRight;
    for (int i = 0; i < 9; ++i) s->updateSkeletonPose(1.0f / 30.0f);
    ASSERT_NEAR(s->getLean(), 0.8f, 1e-6f) << "0.27 s from 0";
    const Vec3 leaning = s->getSkeleton()->getBones()[1].world.row(0);
    Mat4 want;
    want.setRotationX(-90.0f);
    Mat4 turn;
    turn.setRotationY(72.0f);
    want = want * turn;
    EXPECT_NEAR(leaning.x, want.m[0][0], 1e-4f);
    EXPECT_NEAR(leaning.z, want.m[0][2], 1e-4f);
}

// The weapon in the hands refreshes its own pose with the soldier's, as an animated bundle its holder drives does
// (the holder clears the flag by which the drawer would drive it).
TEST_F(VDSoldierPoseTest, TheWeaponInTheHandsIsPosedWithTheSoldier) {
    TestWeapon* rifle = weapon("PoseRifle", 3);
    s->addItem(rifle, -1);
    s->enableItem(3);
    ASSERT_EQ(s->getActiveItemIndex(), 3);
    rifle->setFlags(hasDistanceUpdate, 0);
    s->updateSkeletonPose(0.25f);
    EXPECT_EQ(rifle->refreshes, std::vector<float>{0.25f});
    EXPECT_FALSE(rifle->m_flags & hasDistanceUpdate);
    // The object's own pose refresh is the soldier's pose, with the held weapon's in it.
    IObject* asObject = s;
    asObject->updateAnimation(0.5f, 0.0f);
    EXPECT_EQ(rifle->refreshes, (std::vector<float>{0.25f, 0.5f}));
}

// The hit test takes the position the shooter saw: ping (up to 0.2 s) plus the latency, in ticks back from the last
// record, between two entries; nothing is compensated for a local shooter, a seated soldier or a latency of 0.
TEST_F(VDSoldierPoseTest, TheLagCompensatedPositionGoesBackByPingAndLatency) {
    Shooter shooter(0, "shooter");
    // 16 records: the one k ticks before the last lies at x = -k.
    for (int i = 15; i >= 0; --i) {
        s->setPosition(Vec3(static_cast<float>(-i), 0.0f, 0.0f));
        s->update(1.0f / 30.0f, 0);
    }
    struct Case {
        const char* name;
        bool remote;
        int32_t ping;
        float latency;
        float x;
    };
    const std::vector<Case> cases = {
        {"50 ms with 0.1: 4.5 ticks", true, 50, 0.1f, -4.5f},
        {"no ping, 0.1: 3 ticks", true, 0, 0.1f, -3.0f},
        {"300 ms held to 200", true, 300, 0.1f, -9.0f},
        {"at most 14 whole ticks (22.5: 14 and the half)", true, 200, 0.55f, -14.5f},
        {"latency 0", true, 50, 0.0f, 0.0f},
        {"a local shooter", false, 50, 0.1f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vdtest::RestoreGlobal keep(soldierSettings.collisionLatency, c.latency);
        shooter.remote = c.remote;
        shooter.ping = c.ping;
        const Vec3 at = s->getLagCompensatedPosition(&shooter);
        EXPECT_NEAR(at.x, c.x, 2e-4f);
        EXPECT_EQ(at.y, 0.0f);
    }
    game.networked = false;
    EXPECT_EQ(s->getLagCompensatedPosition(&shooter).x, 0.0f) << "not the server";
}

// A fresh soldier's ring holds its first position, not the world's origin.
TEST_F(VDSoldierPoseTest, AFreshSoldiersRingHoldsItsFirstPosition) {
    Shooter shooter(0, "shooter");
    shooter.ping = 150;
    s->setPosition(Vec3(300.0f, 40.0f, 200.0f));
    s->update(1.0f / 30.0f, 0);
    const Vec3 at = s->getLagCompensatedPosition(&shooter);
    EXPECT_EQ(at.x, 300.0f);
    EXPECT_EQ(at.y, 40.0f);
    EXPECT_EQ(at.z, 200.0f);
}

// The frame update plays the hand-sign queue a character each 0.1 s (one that names no state is passed over with
// the timer as it was) and turns back to the look 0.5 s after the last.
TEST_F(VDSoldierPoseTest, TheHandSignQueueDrainsAtATenthOfASecond) {
    states.add(vdtest::FakeState{"Speak_A"});
    states.machine().addSpeakConnectionSymbol("a");
    states.add(vdtest::FakeState{"Speak_B"});
    states.machine().addSpeakConnectionSymbol("b");
    s->addHandSign(-1, "abz");
    struct Step {
        float dt;
        const char* queue;
        float timer;
    };
    for (const Step& step : {Step{0.05f, "bz", 0.1f}, Step{0.05f, "bz", 0.05f}, Step{0.05f, "z", 0.1f},
                             Step{0.1f, "", 0.5f}, Step{0.3f, "", 0.2f}, Step{0.25f, "", 0.0f}}) {
        s->frameUpdate(step.dt);
        EXPECT_EQ(s->getHandSignQueue(), step.queue);
        EXPECT_NEAR(s->getHandSignTimer(), step.timer, 1e-5f) << step.queue;
    }
}

// In third person a part with a level-of-detail value v of 0 or more shows while the factor is at most v (v itself
// included) and never as a first-person part; one with -v shows only while the factor is above v, first-person part
// or not.
TEST_F(VDSoldierPoseTest, PartsShowByTheirLevelOfDetail) {
    plain("SimpleObject", "NearPart");
    plain("SimpleObject", "FarPart");
    plain("SimpleObject", "FarHands");
    plain("SimpleObject", "NearHands");
    VDSoldierTemplate* lod = soldierTemplate(
        "lod_soldier", {"ObjectTemplate.setLodDistance 100", "ObjectTemplate.addTemplate NearPart",
                        "ObjectTemplate.setLodValue 0.5", "ObjectTemplate.addTemplate FarPart",
                        "ObjectTemplate.setLodValue -0.5", "ObjectTemplate.addTemplate FarHands",
                        "ObjectTemplate.setLodValue -0.5", "ObjectTemplate.setIsFirstPersonPart 1",
                        "ObjectTemplate.addTemplate NearHands", "ObjectTemplate.setLodValue 0.5",
                        "ObjectTemplate.setIsFirstPersonPart 1", "ObjectTemplate.setAnimationState 0 Lb_Stand",
                        "ObjectTemplate.setAnimationState 1 Ub_Stand"});
    VDSoldier* viewed = soldier(lod);
    IObject* camera = objects->getCamera();
    ASSERT_NE(camera, nullptr);
    const auto shown = [&](const std::string& name) {
        for (IObject* child = viewed->getFirstChild(); child; child = child->m_nextSibling)
            if (child->m_template && child->m_template->getName() == name) return !(child->m_flags & disabled);
        ADD_FAILURE() << name;
        return false;
    };
    struct Case {
        float distance;
        bool near;
        bool far;
    };
    for (const Case& c : {Case{40.0f, true, false}, Case{50.0f, true, false}, Case{60.0f, false, true}}) {
        SCOPED_TRACE(c.distance);
        camera->setPosition(Vec3(0.0f, 0.0f, -c.distance));
        viewed->frameUpdate(1.0f / 30.0f);
        EXPECT_EQ(shown("NearPart"), c.near);
        EXPECT_EQ(shown("FarPart"), c.far);
        EXPECT_EQ(shown("FarHands"), c.far);
        EXPECT_FALSE(shown("NearHands"));
    }
}

}  // namespace
}  // namespace vdsoldierposetest
}  // namespace worldtest
