#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Engine/Animation/AnimModule.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Animation/SkeletonPools.h"
#include "Engine/Core/Mat4.h"
#include "support/ScopedFileManager.h"
#include "support/ScopedModules.h"
#include "support/SkeletonFileBytes.h"
#include "support/TempDir.h"

namespace animtest {

using namespace kesk::orn2;
using namespace kesk::orn2::animationTools;

// Skeleton files written by the test into a temporary working folder and read through a file manager, with the
// animation module's pools made as start-up makes them.
class SkeletonFixture : public ::testing::Test {
protected:
    Skeleton load(const std::string& name, const vdtest::SkeletonFileBytes& file, bool& ok) {
        dir.write(name, file.bytes());
        return Skeleton(name, ok);
    }

    vdtest::TempDir dir;
    vdtest::ScopedWorkingFolder folder{dir.path()};
    vdtest::ScopedFileManager files;
    vdtest::ScopedModules modules{new AnimModule()};
};

inline void expectVec3(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

}  // namespace animtest
