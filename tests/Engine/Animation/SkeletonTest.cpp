/*
 * Checks how skeleton files are read, pooled, copied and posed. Helpers build a file's bytes in
 * memory, the fixture writes them to a temporary folder and constructs a Skeleton from them, and
 * the tests then edit the bones' local matrices, call updateWorldTransforms and compare the world
 * matrices with values worked by hand. Bone names go into one table for the whole process, so
 * tests look ids up by name instead of expecting fixed numbers. The table of hostile files covers
 * input that must be refused whole.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/BoneNameTable.h"
#include "SkeletonFixture.h"
#include "support/LogCapture.h"

namespace skeletontest {
namespace {

using namespace animtest;
using vdtest::SkeletonFileBytes;

// As a stored parent index this marks a root: the loaded bone has a null parent and depth 0.
constexpr uint16_t c_root = 0xFFFF;

// The count is written as given and not tied to the bones appended later, so a test can announce
// more bones than it supplies.
SkeletonFileBytes header(uint32_t version, uint32_t count) {
    SkeletonFileBytes file;
    file.u32(version).u32(count);
    return file;
}

// root at the origin, then each bone one unit along x from the one before.
SkeletonFileBytes chain(uint32_t count) {
    // The count must be at least 1, since chain0 is written regardless. Bone i has depth i and, as
    // loaded, its joint at (i, 0, 0).
    SkeletonFileBytes file = header(1, count);
    file.bone("chain0", c_root, {0.0f, 0.0f, 0.0f});
    for (uint32_t i = 1; i < count; ++i)
        file.bone("chain" + std::to_string(i), static_cast<uint16_t>(i - 1), {1.0f, 0.0f, 0.0f});
    return file;
}

// Rows 0 to 2 are the bone's axes and row 3 its position, so a local point p lands at p.x * x +
// p.y * y + p.z * z + position.
Mat4 rows(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& position) {
    Mat4 m = Mat4::fromRows(x, y, z);
    m.setRow(3, position);
    return m;
}

// Axes and position are compared within 1e-5, but the last column must be exactly (0, 0, 0, 1): no
// rounding is accepted there.
void expectRows(const Mat4& m, const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& position,
                const char* what) {
    SCOPED_TRACE(what);
    expectVec3(m.row(0), x, "x axis");
    expectVec3(m.row(1), y, "y axis");
    expectVec3(m.row(2), z, "z axis");
    expectVec3(m.row(3), position, "position");
    EXPECT_EQ(m.m[0][3], 0.0f);
    EXPECT_EQ(m.m[1][3], 0.0f);
    EXPECT_EQ(m.m[2][3], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

// Gives -1 for a name nobody has registered, so load the skeleton that brings the name in before
// asking for its id.
int16_t idOf(const std::string& name) {
    return static_cast<int16_t>(BoneNameTable::getInstance()->findBone(name));
}

using SkeletonFileTest = SkeletonFixture;

// Version 1 stores the 3 × 4 matrix column by column; version 2 a quaternion and the position. The same turn of
// 90 degrees about z and the position (5, 6, 7) in both forms.
TEST_F(SkeletonFileTest, AVersion1BoneEqualsItsVersion2Twin) {
    SkeletonFileBytes one = header(1, 1);
    // Each group of four holds one coordinate of the x, y and z axes and of the position. The
    // first group, 0, 1, 0, 5, gives x.x = 0, y.x = 1, z.x = 0 and position.x = 5, so the x axis
    // reads (0, -1, 0) down the groups.
    one.name("bone").u16(c_root).floats({0, 1, 0, 5, -1, 0, 0, 6, 0, 0, 1, 7});
    SkeletonFileBytes two = header(2, 1);
    // The quaternion is stored as x, y, z, w ahead of the position. Mind the direction: z = w =
    // 0.7071 must give the x axis (0, -1, 0), not (0, 1, 0).
    two.name("bone").u16(c_root).floats({0.0f, 0.0f, 0.7071068f, 0.7071068f, 5, 6, 7});
    for (const auto& [name, file] : {std::pair{"one.ske", one}, std::pair{"two.ske", two}}) {
        bool ok = false;
        const Skeleton s = load(name, file, ok);
        ASSERT_TRUE(ok) << name;
        ASSERT_EQ(s.getBoneCount(), 1) << name;
        expectRows(s.getBones()[0].local, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {5, 6, 7}, name);
        expectRows(s.getBones()[0].world, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {5, 6, 7}, name);
        EXPECT_EQ(s.getFileName(), name);
    }
}

// Names lose their trailing blanks (never the first character) and their capitals; several roots; parents
// first; depths counted; the world transforms computed at the end of the read.
TEST_F(SkeletonFileTest, ReadsNamesRootsParentsDepthsAndWorldTransforms) {
    SkeletonFileBytes file = header(1, 5);
    file.bone("SkelTest Root  ", c_root, {1, 0, 0})
        .bone("SkelTest Spine", 0, {0, 2, 0})
        .bone("skeltest other", c_root, {0, 0, 5})
        .bone("SKELTEST HEAD", 1, {0, 1, 0})
        .bone("  ", 2, {0, 0, 0});
    bool ok = false;
    const Skeleton s = load("body.ske", file, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(s.getBoneCount(), 5);
    const SkeletonBone* b = s.getBones();

    // The last bone's name is two blanks: the second is trimmed and the first stays, so the name
    // is never empty.
    const char* names[] = {"skeltest root", "skeltest spine", "skeltest other", "skeltest head", " "};
    const SkeletonBone* parents[] = {nullptr, &b[0], nullptr, &b[1], &b[2]};
    const int32_t depths[] = {0, 1, 0, 2, 1};
    // Without rotations the positions simply add up along the parents: the head is (1, 0, 0) + (0,
    // 2, 0) + (0, 1, 0) = (1, 3, 0).
    const Vec3 positions[] = {{1, 0, 0}, {1, 2, 0}, {0, 0, 5}, {1, 3, 0}, {0, 0, 5}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(BoneNameTable::getInstance()->getBoneName(static_cast<int16_t>(b[i].boneId)), names[i]);
        EXPECT_EQ(b[i].parent, parents[i]);
        EXPECT_EQ(b[i].depth, depths[i]);
        expectVec3(b[i].world.row(3), positions[i], "world position");
        EXPECT_EQ(s.findBoneIndex(idOf(names[i])), i);
    }
    EXPECT_EQ(s.findBoneIndex(-1), -1);
    // The lookup adds nothing, so this passes -1 as well; an unknown name must not match a bone.
    EXPECT_EQ(s.findBoneIndex(idOf("skeltest nobody")), -1);

    // Another file naming a bone of this one gets the same id for it.
    SkeletonFileBytes other = header(2, 1);
    other.name("SKELTEST SPINE ").u16(c_root).floats({0, 0, 0, 1, 0, 0, 0});
    const Skeleton t = load("other.ske", other, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(t.getBones()[0].boneId, b[1].boneId);
}

// The last two fields are the elements one skeleton of that size takes from each pool; the test
// expects twice as many once a copy exists.
struct PoolCase {
    uint32_t bones;
    int32_t small;
    int32_t large;
};

class SkeletonPoolTest : public SkeletonFixture, public ::testing::WithParamInterface<PoolCase> {};

// Up to 10 bones take an element of the small pool, more of the large one; a copy takes its own element of
// the same pool, and both go back when the skeletons go.
TEST_P(SkeletonPoolTest, TheBoneCountChoosesThePool) {
    const PoolCase c = GetParam();
    {
        // The inner block ends the lifetime of both skeletons before the final checks, which
        // expect their elements back in the pools.
        bool ok = false;
        const Skeleton s = load("chain.ske", chain(c.bones), ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(vdtest::ScopedModules::used(smallBonePool), c.small);
        EXPECT_EQ(vdtest::ScopedModules::used(largeBonePool), c.large);
        // Constructed empty and then assigned, so this goes through the assignment operator and
        // not the copy constructor.
        Skeleton copy;
        copy = s;
        EXPECT_EQ(vdtest::ScopedModules::used(smallBonePool), 2 * c.small);
        EXPECT_EQ(vdtest::ScopedModules::used(largeBonePool), 2 * c.large);
        ASSERT_EQ(copy.getBoneCount(), static_cast<int32_t>(c.bones));
        EXPECT_NE(copy.getBones(), s.getBones());
        // A plain memory copy would leave this pointer aimed at the source's bones. The index
        // needs at least two bones, which each listed size has.
        EXPECT_EQ(copy.getBones()[c.bones - 1].parent, &copy.getBones()[c.bones - 2]);
    }
    EXPECT_EQ(vdtest::ScopedModules::used(smallBonePool), 0);
    EXPECT_EQ(vdtest::ScopedModules::used(largeBonePool), 0);
}

// 10 and 11 lie on either side of the switch between pools; 80 is the largest count a file may
// have.
INSTANTIATE_TEST_SUITE_P(Sizes, SkeletonPoolTest,
                         ::testing::Values(PoolCase{10, 1, 0}, PoolCase{11, 0, 1}, PoolCase{80, 0, 1}));

TEST_F(SkeletonFileTest, SkeletonObjectsComeFromTheSkeletonPool) {
    // Plain new and delete must draw on the pool: its used count goes to 1 and back to 0.
    auto* s = new Skeleton();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(vdtest::ScopedModules::used(skeletonPool), 1);
    delete s;
    EXPECT_EQ(vdtest::ScopedModules::used(skeletonPool), 0);
}

// The copy's parents and extra rotations are its own: posing the original afterwards leaves the copy alone.
TEST_F(SkeletonFileTest, ACopyLinksItsOwnParentsAndExtraRotations) {
    bool ok = false;
    Skeleton original = load("pair.ske", chain(2), ok);
    ASSERT_TRUE(ok);
    SkeletonBone& child = original.getBones()[1];
    child.extraRotationStorage = rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0});
    // The pointer is what puts the extra rotation into effect, and it aims into the bone itself. A
    // copy therefore has to aim it at its own storage, or it would follow the original's later
    // changes.
    child.extraRotation = &child.extraRotationStorage;

    // Copy construction and assignment are chained, so a link lost in either one shows up in the
    // last copy.
    const Skeleton copied(original);
    Skeleton copy;
    copy = copied;
    const SkeletonBone* bones = copy.getBones();
    EXPECT_EQ(bones[1].parent, &bones[0]);
    EXPECT_EQ(bones[1].extraRotation, &bones[1].extraRotationStorage);

    // Both changes would reach the copy through a shared pointer. The original's child moves to 5
    // + 1 = 6 along x and loses its turn, while the copy's child stays turned at (1, 0, 0).
    child.extraRotationStorage = Mat4::identity();
    original.getBones()[0].local.setRow(3, {5, 0, 0});
    original.updateWorldTransforms(nullptr, -1);
    copy.updateWorldTransforms(nullptr, -1);
    expectRows(bones[1].world, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, "copy");
    expectRows(original.getBones()[1].world, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {6, 0, 0}, "original");
}

// A root takes local × root transform × extra rotation (the extra rotation's position included); a child's
// extra rotation turns only its axes.
TEST_F(SkeletonFileTest, RootTransformAndExtraRotations) {
    SkeletonFileBytes file = header(1, 2);
    file.bone("skeltest pelvis", c_root, {1, 0, 0}).bone("skeltest thigh", 0, {2, 0, 0});
    bool ok = false;
    Skeleton s = load("legs.ske", file, ok);
    ASSERT_TRUE(ok);
    SkeletonBone* b = s.getBones();
    const Mat4 extra = rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 5, 0});
    for (int i = 0; i < 2; ++i) {
        b[i].extraRotationStorage = extra;
        b[i].extraRotation = &b[i].extraRotationStorage;
    }
    const Mat4 root = rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 10});
    s.updateWorldTransforms(&root, -1);
    // The root's joint (1, 0, 0) goes through the root transform to (0, 1, 10), then through the
    // extra rotation to (0, -10, 1) + (0, 5, 0) = (0, -5, 1). The child's joint is two units along
    // the root's new x axis, (0, -5, 3); adding the extra position again would give y = 0.
    expectRows(b[0].world, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, -5, 1}, "root");
    expectRows(b[1].world, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}, {0, -5, 3}, "child");

    // Clearing the flags takes the extra rotations out of the result, although their storage was
    // filled above. The child then lies two units along the root's x axis (0, 1, 0), from (0, 1,
    // 10) to (0, 3, 10).
    s.clearPosedFlags();
    s.updateWorldTransforms(&root, -1);
    expectRows(b[0].world, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 10}, "root without");
    expectRows(b[1].world, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 3, 10}, "child without");
}

// Under depth limit 0 only the roots are recomputed; deeper bones keep their axes and move to their parent's
// joint.
TEST_F(SkeletonFileTest, DepthLimitZeroMovesDeeperBonesToTheirParentsJoint) {
    bool ok = false;
    Skeleton s = load("three.ske", chain(3), ok);
    ASSERT_TRUE(ok);
    SkeletonBone* b = s.getBones();
    b[0].local.setRow(3, {0, 10, 0});
    // Gives bone 1 a turn that must not show under limit 0: its world axes are still the unturned
    // ones computed when the file was read.
    b[1].local = rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0});
    s.updateWorldTransforms(nullptr, 0);
    expectRows(b[0].world, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 10, 0}, "root");
    expectRows(b[1].world, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 10, 0}, "depth 1");
    expectRows(b[2].world, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 10, 0}, "depth 2");

    // Bone 1 is now within the limit and takes its turn and offset. Bone 2 only follows to the
    // joint (1, 10, 0); fully recomputed, it would be at (1, 11, 0).
    s.updateWorldTransforms(nullptr, 1);
    expectRows(b[1].world, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 10, 0}, "depth 1 under limit 1");
    expectRows(b[2].world, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 10, 0}, "depth 2 under limit 1");
}

TEST_F(SkeletonFileTest, TheSplitBonesSubtreeCollapsesOntoItUntilCleared) {
    SkeletonFileBytes file = header(1, 5);
    file.bone("skeltest s0", c_root, {0, 0, 0})
        .bone("skeltest s1", 0, {1, 0, 0})
        .bone("skeltest s2", 1, {1, 0, 0})
        .bone("skeltest s3", 2, {0, 1, 0})
        .bone("skeltest s4", 0, {0, 0, 1});
    bool ok = false;
    Skeleton s = load("split.ske", file, ok);
    ASSERT_TRUE(ok);
    SkeletonBone* b = s.getBones();
    // The turn makes the collapse visible in the axes too, not just in the position.
    b[1].local = rows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0});

    // The setter takes a bone name id, but the getter returns the bone's index in this skeleton,
    // here 1.
    s.setSplitBone(idOf("skeltest s1"));
    s.setSplitBone(idOf("skeltest s0"));  // ignored: a split bone is set
    EXPECT_EQ(s.getSplitBone(), 1);
    s.updateWorldTransforms(nullptr, -1);
    for (int i : {2, 3}) {
        for (int r = 0; r < 4; ++r) {
            // Compared exactly, since collapsed bones must have the split bone's very matrix, not
            // one that is merely close.
            for (int c = 0; c < 4; ++c) EXPECT_EQ(b[i].world.m[r][c], b[1].world.m[r][c]) << i << r << c;
        }
    }
    expectRows(b[1].world, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, "split bone");
    expectVec3(b[4].world.row(3), {0, 0, 1}, "outside the subtree");

    s.clearSplitBone();
    EXPECT_EQ(s.getSplitBone(), -1);
    s.updateWorldTransforms(nullptr, -1);
    // With s1 turned, s2 lies one unit along (0, 1, 0) from (1, 0, 0), and s3 one unit along the
    // turned y axis (-1, 0, 0) from there, at (0, 1, 0).
    expectVec3(b[2].world.row(3), {1, 1, 0}, "s2");
    expectVec3(b[3].world.row(3), {0, 1, 0}, "s3");

    s.setSplitBone(idOf("skeltest nobody"));
    EXPECT_EQ(s.getSplitBone(), -1);
}

TEST_F(SkeletonFileTest, CollisionBonesNeedAParentAndAreListedInCallOrder) {
    bool ok = false;
    Skeleton s = load("three.ske", chain(3), ok);
    ASSERT_TRUE(ok);
    s.setCollisionBone(idOf("chain0"), 0.25f, 0.5f, 7);  // a root: ignored
    s.setCollisionBone(-1, 0.25f, 0.5f, 7);              // an unknown name's id: ignored
    EXPECT_TRUE(s.getCollisionBones().empty());
    // A radius of -1 marks a bone without collision data, so the ignored call must leave it in
    // place.
    EXPECT_EQ(s.getBones()[0].collisionRadius, -1.0f);

    s.setCollisionBone(idOf("chain1"), 0.25f, 0.5f, 7);
    s.setCollisionBone(idOf("chain2"), 0.04f, 0.0f, 8);
    s.setCollisionBone(idOf("chain1"), 0.5f, 0.0f, 9);
    // The second call for chain1 overwrites its values but also lists it again, so a reader of the
    // list must expect the same bone twice.
    EXPECT_EQ(s.getCollisionBones(), (std::vector<int32_t>{1, 2, 1}));
    const SkeletonBone& again = s.getBones()[1];
    EXPECT_EQ(again.collisionRadius, 0.5f);
    EXPECT_EQ(again.collisionExtent, 0.0f);
    EXPECT_EQ(again.collisionId, 9);
}

// Files break the format's limits: each is refused whole with one warning, and no pool element stays taken.
struct HostileFile {
    // The bytes come from a function, so each file is built when its case runs; lambdas without
    // captures convert to this pointer type.
    const char* what;
    SkeletonFileBytes (*bytes)();
};

const HostileFile c_hostileFiles[] = {
    {"81 bones", [] { return chain(81); }},
    {"a parent at its own position",
     [] {
         // Bone 1 names itself as parent; a parent's index must be lower than the bone's own.
         SkeletonFileBytes f = header(1, 2);
         f.bone("h0", c_root, {0, 0, 0}).bone("h1", 1, {0, 0, 0});
         return f;
     }},
    {"a parent after its bone",
     [] {
         SkeletonFileBytes f = header(2, 2);
         f.name("h0").u16(1).floats({0, 0, 0, 1, 0, 0, 0}).name("h1").u16(c_root).floats({0, 0, 0, 1, 0, 0, 0});
         return f;
     }},
    {"a name of 257 bytes",
     [] {
         // The zero byte is in place, so the length alone breaks the limit: 256 bytes, zero byte
         // included, is the most allowed.
         SkeletonFileBytes f = header(1, 1);
         f.u16(257).raw(std::string(256, 'a') + '\0').u16(c_root).floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
         return f;
     }},
    {"a name without its zero byte",
     [] {
         // The length counts the closing zero byte, so the fourth byte should be zero but is d.
         SkeletonFileBytes f = header(1, 1);
         f.u16(4).raw("abcd").u16(c_root).floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
         return f;
     }},
    {"an empty name field",
     [] {
         SkeletonFileBytes f = header(1, 1);
         f.u16(0).u16(c_root).floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
         return f;
     }},
    {"a file that ends within a transform",
     [] {
         // A version 1 transform takes 12 floats; this one stops after 5.
         SkeletonFileBytes f = header(1, 1);
         f.name("h0").u16(c_root).floats({1, 0, 0, 0, 0});
         return f;
     }},
    {"a file that ends before its bone count",
     [] {
         SkeletonFileBytes f;
         f.u32(1);
         return f;
     }},
    {"fewer bones than counted",
     [] {
         SkeletonFileBytes f = header(1, 3);
         f.bone("h0", c_root, {0, 0, 0}).bone("h1", 0, {0, 0, 0});
         return f;
     }},
};

TEST_F(SkeletonFileTest, FilesBeyondTheFormatsLimitsAreRefused) {
    for (const HostileFile& c : c_hostileFiles) {
        SCOPED_TRACE(c.what);
        vdtest::LogCapture log;
        // Starts as true, so the check below proves that the constructor itself reports the
        // failure.
        bool ok = true;
        const Skeleton s = load("hostile.ske", c.bytes(), ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(s.getBoneCount(), 0);
        EXPECT_EQ(s.getBones(), nullptr);
        EXPECT_EQ(log.count(c_DTWarning), 1u);
        EXPECT_EQ(log.count(c_DTError), 0u);
        // The refused skeleton is still alive here, so an empty pool means the refusal gave its
        // element back and not the destructor.
        EXPECT_EQ(vdtest::ScopedModules::used(smallBonePool), 0);
        EXPECT_EQ(vdtest::ScopedModules::used(largeBonePool), 0);
    }
}

// The limits themselves are allowed: 80 bones, and a name of 255 characters with its zero byte.
TEST_F(SkeletonFileTest, FilesAtTheFormatsLimitsAreRead) {
    bool ok = false;
    EXPECT_EQ(load("eighty.ske", chain(80), ok).getBoneCount(), 80);
    EXPECT_TRUE(ok);
    SkeletonFileBytes f = header(1, 1);
    f.bone(std::string(255, 'q'), c_root, {0, 0, 0});
    EXPECT_EQ(load("long.ske", f, ok).getBoneCount(), 1);
    EXPECT_TRUE(ok);
    // The name was registered by the load above, so the result does not depend on which side is
    // evaluated first.
    EXPECT_EQ(idOf(std::string(255, 'Q')), load("long.ske", f, ok).getBones()[0].boneId);
}

// A name the table cannot number would become bone id -1, which means "no bone": the file is refused.
TEST_F(SkeletonFileTest, ANameTheFullTableCannotNumberRefusesTheFile) {
    // A table of its own is filled up, because filling the process-wide one would make later tests
    // fail to register their names.
    BoneNameTable names;
    for (int i = 0; i < BoneNameTable::c_maxNames; ++i) names.addBone("n" + std::to_string(i));
    SkeletonFileBytes fresh = header(1, 1);
    fresh.bone("fresh", c_root, {0, 0, 0});
    dir.write("fresh.ske", fresh.bytes());
    vdtest::LogCapture log;
    bool ok = true;
    const Skeleton refused("fresh.ske", ok, names);
    EXPECT_FALSE(ok);
    EXPECT_EQ(refused.getBoneCount(), 0);
    EXPECT_EQ(log.count(c_DTWarning), 1u);

    // A full table still serves files whose names it knows: N5 matches n5, so the file loads with
    // id 5.
    SkeletonFileBytes known = header(1, 1);
    known.bone("N5", c_root, {0, 0, 0});
    dir.write("known.ske", known.bytes());
    const Skeleton read("known.ske", ok, names);
    EXPECT_TRUE(ok);
    ASSERT_EQ(read.getBoneCount(), 1);
    EXPECT_EQ(read.getBones()[0].boneId, 5);
}

TEST_F(SkeletonFileTest, AWrongVersionIsAFatalReport) {
    vdtest::LogCapture log;
    bool ok = true;
    SkeletonFileBytes three = header(3, 1);
    // The bone is well formed in the version 1 layout, so the version number is the reason for the
    // refusal. Unlike the hostile files, this is logged as an error.
    three.bone("h0", c_root, {0, 0, 0});
    const Skeleton refused = load("three.ske", three, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(refused.getBoneCount(), 0);
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"Skeleton file three.ske wrong file version 3\n"}));
}

TEST_F(SkeletonFileTest, AMissingFileIsNoSkeletonAndNoMessage) {
    vdtest::LogCapture log;
    bool ok = true;
    // Nothing was written under this name; the caller learns of the missing file through ok alone.
    const Skeleton s("missing.ske", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.getBoneCount(), 0);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace skeletontest
