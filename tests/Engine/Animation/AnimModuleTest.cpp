#include <gtest/gtest.h>

#include "Engine/Animation/AnimModule.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Animation/SkeletonPools.h"
#include "Engine/Core/MemoryPool.h"
#include "support/ScopedModules.h"

namespace animmoduletest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::animationTools;

MemoryPool* standard(IMemoryPool* pool) { return dynamic_cast<MemoryPool*>(pool); }

// Init makes the three pools with 256 skeletons, 256 arrays of 80 bones and 1,024 arrays of 10 bones to a block;
// a second init keeps what lives in them, and shutdown releases them.
TEST(AnimModuleTest, InitMakesTheSkeletonPoolsAndShutdownReleasesThem) {
    AnimModule* module = new AnimModule();
    module->addRef();  // the test's own, beyond the one the scope releases
    {
        vdtest::ScopedModules modules{module};
        ASSERT_NE(standard(skeletonPool), nullptr);
        ASSERT_NE(standard(largeBonePool), nullptr);
        ASSERT_NE(standard(smallBonePool), nullptr);
        EXPECT_EQ(standard(skeletonPool)->elementSize(), sizeof(Skeleton));
        EXPECT_EQ(standard(largeBonePool)->elementSize(), 80 * sizeof(SkeletonBone));
        EXPECT_EQ(standard(smallBonePool)->elementSize(), 10 * sizeof(SkeletonBone));
        EXPECT_EQ(standard(skeletonPool)->blockBytes() / standard(skeletonPool)->elementSize(), 256u);
        EXPECT_EQ(standard(largeBonePool)->blockBytes() / standard(largeBonePool)->elementSize(), 256u);
        EXPECT_EQ(standard(smallBonePool)->blockBytes() / standard(smallBonePool)->elementSize(), 1024u);

        auto* skeleton = new Skeleton();
        IMemoryPool* pools[] = {skeletonPool, largeBonePool, smallBonePool};
        module->init();
        EXPECT_EQ(skeletonPool, pools[0]);
        EXPECT_EQ(largeBonePool, pools[1]);
        EXPECT_EQ(smallBonePool, pools[2]);
        delete skeleton;
        EXPECT_EQ(vdtest::ScopedModules::used(skeletonPool), 0);
    }
    EXPECT_EQ(skeletonPool, nullptr);
    EXPECT_EQ(largeBonePool, nullptr);
    EXPECT_EQ(smallBonePool, nullptr);
    module->release();
}

}  // namespace
}  // namespace animmoduletest
