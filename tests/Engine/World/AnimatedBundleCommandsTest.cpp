/*
 * Runs script commands against freshly made templates and reads the results back from the C++
 * object. The fixture helper makes a template, which is then the one that the ObjectTemplate
 * commands act on, so a template has to be made before its commands are run. Refusals are checked
 * through the text that run returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/World/AnimatedBundleTemplate.h"
#include "Soldier/SoldierFixture.h"

namespace worldtest {
namespace animatedbundlecommandstest {
namespace {

constexpr const char* c_unknown = "Unknown object or method!";

class AnimatedBundleCommandsTest : public SoldierFixture {
protected:
    // The cast shows that the script type really makes an animated bundle template or a class
    // derived from it; a type that does not is reported with the template's name.
    AnimatedBundleTemplate* animated(const std::string& type, const std::string& name) {
        auto* t = dynamic_cast<AnimatedBundleTemplate*>(plain(type, name));
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
};

// The commands reach the template's operations: '_' in a bone name is a blank, a binding needs a skeleton and an
// origin offset a bone part, and templates of derived classes take them too.
TEST_F(AnimatedBundleCommandsTest, TheCommandsReachTheAnimatedBundleTemplate) {
    for (const char* type : {"AnimatedBundle", "FireArms", "ControlPoint"}) {
        SCOPED_TRACE(type);
        AnimatedBundleTemplate* t = animated(type, std::string("rig_") + type);
        // Run before createSkeleton and useAsBone, so that both later lines have nothing to work
        // on. They must leave no half-made entry, or the counts of one further down would be two.
        runAll({"ObjectTemplate.addTemplate hand", "ObjectTemplate.bindToSkeletonPart Bip01_R_Hand",
                "ObjectTemplate.setBoneOriginOffset 1/1/1"});
        EXPECT_TRUE(t->getPartBindings().empty()) << "no skeleton yet";
        EXPECT_TRUE(t->getBoneParts().empty()) << "no bone part yet";
        // Order matters here: the skeleton comes before the binding, and useAsBone before
        // setBoneOriginOffset, which fills in the bone part just made.
        runAll({"ObjectTemplate.createSkeleton soldier.ske", "ObjectTemplate.bindToSkeletonPart Bip01_R_Hand",
                "ObjectTemplate.useAsBone 0/1/0", "ObjectTemplate.setBoneOriginOffset 0/0.5/0",
                "ObjectTemplate.setCheckBoneDistance 2", "ObjectTemplate.setAnimatedTextureSpeed 0.5/0.25",
                "ObjectTemplate.addSkeletonIK Bip01_Head 1/2/3 0/0/0", "ObjectTemplate.setAnimationState Idle",
                "ObjectTemplate.useSkeletonPartAsMain anything"});
        ASSERT_NE(t->getSkeleton(), nullptr);
        ASSERT_EQ(t->getPartBindings().size(), 1u);
        EXPECT_EQ(t->getPartBindings()[0].boneIndex, 4) << "the fifth bone, \"Bip01 R Hand\"";
        ASSERT_EQ(t->getBoneParts().size(), 1u);
        EXPECT_EQ(t->getBoneParts()[0].originOffset, Vec3(0, 0.5f, 0));
        EXPECT_EQ(t->getCheckBoneDistance(), 2.0f);
        EXPECT_EQ(t->getAnimatedTextureSpeed(), Vec2(0.5f, 0.25f));
        EXPECT_EQ(t->getIKEntries().size(), 1u);
        EXPECT_EQ(t->getAnimationStateName(), "Idle");
        EXPECT_TRUE(t->getUseSkeletonPartAsMain());
    }
}

// The flag is read after both refusals to show that a command with a wrong argument count is not
// carried out at all.
TEST_F(AnimatedBundleCommandsTest, ArgumentCountsAreExactAndOtherTemplatesHaveNone) {
    AnimatedBundleTemplate* t = animated("AnimatedBundle", "rig");
    EXPECT_EQ(run("ObjectTemplate.useSkeletonPartAsMain"), "Too few arguments, the min no of arguments is 1!");
    EXPECT_FALSE(t->getUseSkeletonPartAsMain()) << "refused without its argument";
    EXPECT_EQ(run("ObjectTemplate.useSkeletonPartAsMain a b"), "Too many arguments, the max no of arguments is 1!");
    EXPECT_FALSE(t->getUseSkeletonPartAsMain()) << "refused with two";
    // Templates outside the animated bundle family answer with the same text as for a method that
    // does not exist.
    for (const char* type : {"Kit", "Item", "KitPart"}) {
        plain(type, std::string("not_") + type);
        EXPECT_EQ(run("ObjectTemplate.setCheckBoneDistance 2"), c_unknown) << type;
        EXPECT_EQ(run("ObjectTemplate.createSkeleton soldier.ske"), c_unknown) << type;
    }
}

}  // namespace
}  // namespace animatedbundlecommandstest
}  // namespace worldtest
