#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Engine/Animation/InverseKinematics.h"
#include "SkeletonFixture.h"

namespace inversekinematicstest {
namespace {

using namespace animtest;
using vdtest::SkeletonFileBytes;

constexpr uint16_t c_root = 0xFFFF;

// An arm bent at a right angle: the upper bone at the origin, the middle bone one unit along x with its x axis
// turned to +y, and the end bone one unit along the middle bone's x axis, at (1, 1, 0).
SkeletonFileBytes bentArm() {
    SkeletonFileBytes file;
    file.u32(1).u32(3);
    file.bone("ik upper", c_root, {0, 0, 0})
        .bone("ik middle", 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0})
        .bone("ik end", 1, {1, 0, 0});
    return file;
}

const Mat4 c_orientation = Mat4::fromRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0});

struct ChainCase {
    const char* what;
    Vec3 target;
    Vec3 upperX, upperY;
    Vec3 middlePosition, middleX, middleY, middleZ;
    Vec3 endPosition;
};

// Worked by hand from the chain: u = (1, 0, 0), l = (0, 1, 0), bend axis +z.
const ChainCase c_chains[] = {
    // |d| = 1: the bend opens by 30 degrees and the swing turns the arm 30 degrees about z.
    {"reachable", {0, 1, 0},
     {0.8660254f, 0.5f, 0}, {-0.5f, 0.8660254f, 0},
     {0.8660254f, 0.5f, 0}, {-0.8660254f, 0.5f, 0}, {-0.5f, -0.8660254f, 0}, {0, 0, 1},
     {0, 1, 0}},
    // Out of reach: the chain straightens to length 2 along +z.
    {"out of reach", {0, 0, 3},
     {0, 0, 1}, {0, 1, 0},
     {0, 0, 1}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0},
     {0, 0, 2}},
    // At the upper joint: no swing, no twist; the middle bone looks back at the origin.
    {"zero distance", {0, 0, 0},
     {1, 0, 0}, {0, 1, 0},
     {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1},
     {0, 0, 0}},
    // Straight behind: the swing of half a turn takes the axis at right angles to a's largest component, +y.
    {"behind", {-3, 0, 0},
     {-1, 0, 0}, {0, 1, 0},
     {-1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1},
     {-2, 0, 0}},
    // Straight above the middle bone: its z axis has no length, so its axes stay partly rebuilt.
    {"straight above", {0, 3, 0},
     {0, 1, 0}, {-1, 0, 0},
     {0, 1, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 0},
     {0, 2, 0}},
};

using InverseKinematicsTest = SkeletonFixture;

TEST_F(InverseKinematicsTest, TheChainReachesStraightensOrFoldsTowardsTheTarget) {
    for (const ChainCase& c : c_chains) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        Skeleton s = load("arm.ske", bentArm(), ok);
        ASSERT_TRUE(ok);
        const SkeletonBone* b = s.getBones();
        expectVec3(b[2].world.row(3), {1, 1, 0}, "end before");
        s.setIKTarget(2, c.target, c_orientation);
        s.updateWorldTransforms(nullptr, -1);
        expectVec3(b[0].world.row(0), c.upperX, "upper x");
        expectVec3(b[0].world.row(1), c.upperY, "upper y");
        expectVec3(b[0].world.row(3), {0, 0, 0}, "upper joint");
        expectVec3(b[1].world.row(3), c.middlePosition, "middle joint");
        expectVec3(b[1].world.row(0), c.middleX, "middle x");
        expectVec3(b[1].world.row(1), c.middleY, "middle y");
        expectVec3(b[1].world.row(2), c.middleZ, "middle z");
        expectVec3(b[2].world.row(3), c.endPosition, "end joint");
        expectVec3(b[2].world.row(0), {0, 0, 1}, "end x");
        expectVec3(b[2].world.row(1), {0, 1, 0}, "end y");
        expectVec3(b[2].world.row(2), {-1, 0, 0}, "end z");
        EXPECT_EQ(b[2].local.row(3), Vec3(1, 0, 0)) << "the local transforms are untouched";
    }
}

TEST_F(InverseKinematicsTest, OneEntryPerBoneAndNoneAfterClearing) {
    bool ok = false;
    Skeleton s = load("arm.ske", bentArm(), ok);
    ASSERT_TRUE(ok);
    s.setIKTarget(2, {0, 0, 3}, Mat4::identity());
    s.setIKTarget(2, {0, 1, 0}, c_orientation);
    ASSERT_EQ(s.getIKEntries().size(), 1u);
    EXPECT_EQ(s.getBones()[2].ikIndex, 0);
    s.updateWorldTransforms(nullptr, -1);
    expectVec3(s.getBones()[1].world.row(3), {0.8660254f, 0.5f, 0}, "the latest target");

    s.clearIKTargets();
    EXPECT_TRUE(s.getIKEntries().empty());
    EXPECT_EQ(s.getBones()[2].ikIndex, -1);
    s.updateWorldTransforms(nullptr, -1);
    expectVec3(s.getBones()[1].world.row(3), {1, 0, 0}, "middle as posed");
    expectVec3(s.getBones()[2].world.row(3), {1, 1, 0}, "end as posed");
}

// Script data may name any bone: one without two bones before it, or one outside the skeleton, takes no target.
TEST_F(InverseKinematicsTest, TargetsOnBonesWithoutAChainAreIgnored) {
    bool ok = false;
    Skeleton s = load("arm.ske", bentArm(), ok);
    ASSERT_TRUE(ok);
    for (int index : {-1, 0, 1, 3, 80}) s.setIKTarget(index, {0, 1, 0}, c_orientation);
    EXPECT_TRUE(s.getIKEntries().empty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.getBones()[i].ikIndex, -1);
    s.updateWorldTransforms(nullptr, -1);
    expectVec3(s.getBones()[2].world.row(3), {1, 1, 0}, "end as posed");
}

// A chain folded back onto its upper joint and one with a bone of no length leave the solver nothing to divide
// by: the arm stays finite.
TEST(TwoBoneSolverTest, DegenerateChainsGiveAFiniteRotation) {
    struct Degenerate {
        const char* what;
        IKPoint a, b, c;
    };
    const Degenerate cases[] = {
        {"folded onto the upper joint", {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}},
        {"an upper bone of no length", {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}},
        {"a lower bone of no length", {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}},
    };
    for (const Degenerate& d : cases) {
        SCOPED_TRACE(d.what);
        for (const IKPoint& target : {IKPoint{1, 0, 0, 1}, IKPoint{0, 2, 0, 1}}) {
            IKQuaternion q1;
            IKQuaternion qe;
            solveTwoBoneIKd(d.a, d.b, d.c, target, IKPoint{0, 0, 0, 1}, 0.0, q1, qe);
            for (double v : {q1.x, q1.y, q1.z, q1.w, qe.x, qe.y, qe.z, qe.w}) EXPECT_TRUE(std::isfinite(v));
            EXPECT_NEAR(q1.x * q1.x + q1.y * q1.y + q1.z * q1.z + q1.w * q1.w, 1.0, 1e-12);
        }
    }
}

// The pole and the roll that the skeleton's own step leaves at zero: a pole turns the chain about the line to the
// target until the upper bone leans towards it, and the roll turns it further about that line.
TEST(TwoBoneSolverTest, ThePoleTwistsAndTheRollTurnsAboutTheLineToTheTarget) {
    const IKPoint a{0, 0, 0, 1}, b{1, 0, 0, 1}, c{1, 1, 0, 1}, t{0, 1, 0, 1};
    IKQuaternion q1;
    IKQuaternion qe;
    // Without the twist the upper bone ends at (0.866, 0.5, 0); the pole at +z swings it over to (0, 0.5, 0.866).
    solveTwoBoneIKd(a, b, c, t, IKPoint{0, 0, 1, 1}, 0.0, q1, qe);
    const double x = 1.0 - 2.0 * (q1.y * q1.y + q1.z * q1.z);
    const double y = 2.0 * (q1.x * q1.y + q1.z * q1.w);
    const double z = 2.0 * (q1.x * q1.z - q1.y * q1.w);
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(y, 0.5, 1e-9);
    EXPECT_NEAR(z, 0.8660254037844386, 1e-9);
    // A roll of a quarter turn about +y on top takes it from +z to +x.
    solveTwoBoneIKd(a, b, c, t, IKPoint{0, 0, 1, 1}, 1.5707963267948966, q1, qe);
    EXPECT_NEAR(1.0 - 2.0 * (q1.y * q1.y + q1.z * q1.z), 0.8660254037844386, 1e-9);
    EXPECT_NEAR(2.0 * (q1.x * q1.y + q1.z * q1.w), 0.5, 1e-9);
    EXPECT_NEAR(2.0 * (q1.x * q1.z - q1.y * q1.w), 0.0, 1e-9);
    // The bend is the same whatever the pole: 30 degrees about +z.
    EXPECT_NEAR(qe.z, 0.25881904510252074, 1e-12);
    EXPECT_NEAR(qe.w, 0.9659258262890683, 1e-12);
}

}  // namespace
}  // namespace inversekinematicstest
