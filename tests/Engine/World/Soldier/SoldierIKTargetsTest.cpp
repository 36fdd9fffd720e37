#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/World/AnimatedBundle.h"
#include "SoldierFixture.h"

namespace worldtest {
namespace soldieriktargetstest {
namespace {

// An animated bundle a soldier carries puts the soldier's right hand on its grip: the target reaches the
// soldier's own skeleton, in the soldier's frame, once a player controls the soldier.
class SoldierIKTargetsTest : public SoldierFixture {
protected:
    SoldierIKTargetsTest() {
        states.add({"Lb_Stand", "Ub_Stand"});
        states.addSoldierStates();
    }
};

TEST_F(SoldierIKTargetsTest, ACarriedBundlePutsTheSoldiersHandOnItsGrip) {
    // The soldier's skeleton names the hand before the grip's entry looks the name up.
    VDSoldierTemplate* t = soldierTemplate("Gunner");
    plain("AnimatedBundle", "grips", {"ObjectTemplate.addSkeletonIK Bip01_R_Hand 0/0/0.2 0/0/0"});
    runAll({"ObjectTemplate.active Gunner", "ObjectTemplate.addTemplate grips", "ObjectTemplate.setPosition 0/1/0.5"});
    VDSoldier* s = soldier(t);
    ASSERT_NE(s, nullptr);
    auto* grips = dynamic_cast<AnimatedBundle*>(s->getFirstChild());
    ASSERT_NE(grips, nullptr);
    // Turned a quarter and moved: the target stays where the grip is on the soldier.
    Mat4 placed = Mat4::identity();
    placed.setRotationY(90.0f);
    placed.setRow(3, {30.0f, 2.0f, -4.0f});
    s->setTransform(placed);
    animationTools::Skeleton* skeleton = s->getSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const int16_t hand = static_cast<int16_t>(animationTools::BoneNameTable::getInstance()->findBone("bip01 r hand"));
    const int32_t handIndex = skeleton->findBoneIndex(hand);
    ASSERT_GE(handIndex, 0);

    grips->updateAnimation(0.0f, 0.0f);
    EXPECT_TRUE(skeleton->getIKEntries().empty()) << "nobody controls the soldier";

    VehicleRecordingPlayer gunner(1, "gunner", 1);
    ASSERT_TRUE(s->enter(&gunner, false));
    grips->updateAnimation(0.0f, 0.0f);
    ASSERT_EQ(skeleton->getIKEntries().size(), 1u);
    const animationTools::IKEntry& target = skeleton->getIKEntries().front();
    EXPECT_EQ(target.boneIndex, handIndex);
    EXPECT_NEAR(target.target.x, 0.0f, 1e-5f);
    EXPECT_NEAR(target.target.y, 1.0f, 1e-5f);
    EXPECT_NEAR(target.target.z, 0.7f, 1e-5f);
    s->exit(false);
}

}  // namespace
}  // namespace soldieriktargetstest
}  // namespace worldtest
