#include "Engine/Animation/BoneAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Animation/BoneNameTable.h"
#include "SkeletonFixture.h"
#include "support/BoneAnimationFileBytes.h"
#include "support/LogCapture.h"

namespace boneanimationtest {
namespace {

using namespace animtest;
using vdtest::BoneAnimationFileBytes;
using vdtest::ClipTrack;
using vdtest::SkeletonFileBytes;

constexpr int16_t c_one15 = 32767;  // 1.0 at precision 15
constexpr uint16_t c_root = 0xFFFF;

struct FramePairRow {
    const char* what;
    uint32_t frames;
    bool loop;
    float time;
    uint32_t a;
    uint32_t b;
    float fraction;
};

// Worked by hand: u is the time's fractional part (plus 1 when negative), x = span × u with the span N looping
// and N - 1 otherwise, A = trunc(x) mod N, B = (A + 1) mod N, f = x - trunc(x).
TEST(BoneAnimationFramePairTest, PicksTheFramesAroundTheTime) {
    const FramePairRow rows[] = {
        {"looping 0.9 wraps the last frame into frame 0", 4, true, 0.9f, 3, 0, 0.6f},
        {"non-looping 0.5", 4, false, 0.5f, 1, 2, 0.5f},
        {"non-looping at 1.0 is the last frame", 4, false, 1.0f, 2, 3, 1.0f},
        {"non-looping past the end is the last frame", 4, false, 1.2f, 2, 3, 1.0f},
        {"non-looping before 0 is the first frame", 4, false, -0.3f, 0, 1, 0.0f},
        {"looping -0.25 is u = 0.75", 4, true, -0.25f, 3, 0, 0.0f},
        {"looping 1.25 is u = 0.25", 4, true, 1.25f, 1, 2, 0.0f},
        {"looping 0.3 of 10 frames", 10, true, 0.3f, 3, 4, 0.0f},
        {"a one-frame clip past the end gives its frame", 1, false, 1.5f, 0, 0, 0.0f},
        {"a one-frame clip before 0 gives its frame", 1, false, -0.5f, 0, 0, 0.0f},
        {"a one-frame looping clip gives its frame", 1, true, 0.7f, 0, 0, 0.0f},
        {"a time that is no number counts as 0", 4, true, std::nanf(""), 0, 1, 0.0f},
        {"an endless time looping counts as 0", 4, true, INFINITY, 0, 1, 0.0f},
    };
    for (const FramePairRow& row : rows) {
        const FramePair pair = computeFramePair(row.frames, row.loop, row.time);
        EXPECT_EQ(pair.a, row.a) << row.what;
        EXPECT_EQ(pair.b, row.b) << row.what;
        EXPECT_NEAR(pair.fraction, row.fraction, 1e-5f) << row.what;
    }
}

class BoneAnimationTest : public SkeletonFixture {
protected:
    std::unique_ptr<BoneAnimation> clip(const std::string& name, const BoneAnimationFileBytes& file, bool& ok) {
        dir.write(name, file.bytes());
        return std::make_unique<BoneAnimation>(name, ok);
    }
    std::unique_ptr<BoneAnimation> clip(const std::string& name, const BoneAnimationFileBytes& file) {
        bool ok = false;
        auto c = clip(name, file, ok);
        EXPECT_TRUE(ok) << name;
        return c;
    }
};

int16_t idOf(const std::string& name) { return static_cast<int16_t>(BoneNameTable::getInstance()->findBone(name)); }

// Names lose their trailing blanks and capitals and take ids of the bone name table; the counts and the
// precision are kept; a component is its word over 2^P - 1.
TEST_F(BoneAnimationTest, ReadsItsBonesFramesPrecisionAndStreams) {
    ClipTrack first = vdtest::stillTrack(3, 4095);
    first[4] = vdtest::ClipStream().varying({-4095, 2048, 4095});
    BoneAnimationFileBytes file;
    file.header({"Spine1  ", "HEAD"}, 3, 12).track(first).track(vdtest::stillTrack(3, 4095));
    const auto c = clip("walk.baf", file);
    EXPECT_EQ(c->getFileName(), "walk.baf");
    EXPECT_EQ(c->getBoneCount(), 2u);
    EXPECT_EQ(c->getFrameCount(), 3u);
    EXPECT_EQ(c->getPrecision(), 12u);
    EXPECT_EQ(c->getBoneIds(), (std::vector<uint16_t>{uint16_t(idOf("spine1")), uint16_t(idOf("head"))}));
    EXPECT_EQ(c->getBoneMap(), (std::vector<uint16_t>{0xFFFF, 0xFFFF}));
    EXPECT_FALSE(c->isMapped());
    EXPECT_FLOAT_EQ(c->sampleComponent(0, 0, 4), -1.0f);
    EXPECT_FLOAT_EQ(c->sampleComponent(0, 1, 4), 2048.0f / 4095.0f);
    EXPECT_FLOAT_EQ(c->sampleComponent(0, 2, 4), 1.0f);
    const Quat still = c->sampleRotation(1, 2);
    EXPECT_EQ(still, Quat(0.0f, 0.0f, 0.0f, 1.0f));
}

// Frame 25 lies 5 frames into the varying segment after a constant one of 20 frames: its sixth value word.
TEST_F(BoneAnimationTest, AConstantSegmentFollowedByAVaryingOne) {
    ClipTrack track = vdtest::stillTrack(30, c_one15);
    track[0] = vdtest::ClipStream().constant(20, 100).varying({10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    BoneAnimationFileBytes file;
    file.header({"bone"}, 30, 15).track(track);
    const auto c = clip("segments.baf", file);
    EXPECT_FLOAT_EQ(c->sampleComponent(0, 0, 0), 100.0f / 32767.0f);
    EXPECT_FLOAT_EQ(c->sampleComponent(0, 19, 0), 100.0f / 32767.0f);
    EXPECT_FLOAT_EQ(c->sampleComponent(0, 20, 0), 10.0f / 32767.0f);
    EXPECT_FLOAT_EQ(c->sampleComponent(0, 25, 0), 15.0f / 32767.0f);
    EXPECT_FLOAT_EQ(c->sampleComponent(0, 29, 0), 19.0f / 32767.0f);
    EXPECT_EQ(c->sampleComponent(0, 30, 0), 0.0f) << "a frame beyond the clip";
}

TEST_F(BoneAnimationTest, AWrongVersionIsTheFatalReport) {
    vdtest::LogCapture log;
    BoneAnimationFileBytes file;
    file.u32(2).u16(0).u32(1).u8(15);
    bool ok = true;
    const auto c = clip("old.baf", file, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(log.texts(c_DTError), (std::vector<std::string>{"BoneAnimation file old.baf wrong file version 2\n"}));
}

TEST_F(BoneAnimationTest, AMissingFileIsRefusedSilently) {
    vdtest::LogCapture log;
    bool ok = true;
    BoneAnimation c("nowhere.baf", ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.empty());
}

struct HostileClip {
    const char* what;
    std::function<BoneAnimationFileBytes()> bytes;
};

BoneAnimationFileBytes oneBone(uint32_t frames, uint8_t precision, const ClipTrack& track) {
    BoneAnimationFileBytes file;
    file.header({"bone"}, frames, precision).track(track);
    return file;
}

ClipTrack withStream0(uint16_t frames, const vdtest::ClipStream& stream) {
    ClipTrack track = vdtest::stillTrack(frames, c_one15);
    track[0] = stream;
    return track;
}

// Mod data that breaks the format's limits gives no clip and a warning, never a read outside the file or the
// streams (the sanitizers watch), and never the fatal report.
TEST_F(BoneAnimationTest, HostileFilesGiveNoClip) {
    const HostileClip cases[] = {
        {"stream words beyond the bone's total",
         [] {
             BoneAnimationFileBytes file;
             return file.header({"bone"}, 2, 15).track(13, vdtest::stillTrack(2, c_one15));
         }},
        {"a segment of no frames",
         [] { return oneBone(2, 15, withStream0(2, vdtest::ClipStream().words({0x0280, 7}))); }},
        {"a header past the stream (the segments cover 2 of 4 frames)",
         [] { return oneBone(4, 15, withStream0(4, vdtest::ClipStream().constant(2, 7))); }},
        {"values past the stream",
         [] { return oneBone(4, 15, withStream0(4, vdtest::ClipStream().words({0x0504, 1, 2}))); }},
        {"an empty stream", [] { return oneBone(1, 15, withStream0(1, vdtest::ClipStream())); }},
        {"precision 0", [] { return oneBone(1, 0, vdtest::stillTrack(1, 0)); }},
        {"precision 32", [] { return oneBone(1, 32, vdtest::stillTrack(1, 1)); }},
        {"no frames", [] { return oneBone(0, 15, vdtest::stillTrack(1, c_one15)); }},
        {"65536 frames", [] { return oneBone(65536, 15, vdtest::stillTrack(127, c_one15)); }},
        {"256 bones",
         [] {
             BoneAnimationFileBytes file;
             file.u32(3).u16(256);
             for (int i = 0; i < 256; ++i) file.name("b" + std::to_string(i));
             file.u32(1).u8(15);
             for (int i = 0; i < 256; ++i) file.track(vdtest::stillTrack(1, c_one15));
             return file;
         }},
        {"a name without its zero byte",
         [] {
             BoneAnimationFileBytes file;
             return file.u32(3).u16(1).u16(4).raw("abcd").u32(1).u8(15).track(vdtest::stillTrack(1, c_one15));
         }},
        {"a name of 300 bytes",
         [] {
             BoneAnimationFileBytes file;
             return file.u32(3).u16(1).name(std::string(299, 'n')).u32(1).u8(15).track(vdtest::stillTrack(1, c_one15));
         }},
        {"a name running past the file",
         [] {
             BoneAnimationFileBytes file;
             return file.u32(3).u16(1).u16(200).raw("short");
         }},
        {"a file that ends within its tracks",
         [] {
             BoneAnimationFileBytes file;
             return file.header({"bone"}, 1, 15).u16(14).u16(2).u16(0x0281);
         }},
        {"a file shorter than its version", [] { return BoneAnimationFileBytes().u16(3); }},
    };
    for (const HostileClip& hostile : cases) {
        vdtest::LogCapture log;
        bool ok = true;
        const auto c = clip("hostile.baf", hostile.bytes(), ok);
        EXPECT_FALSE(ok) << hostile.what;
        EXPECT_EQ(c->getBoneCount(), 0u) << hostile.what;
        EXPECT_EQ(c->getFrameCount(), 0u) << hostile.what;
        EXPECT_EQ(log.count(c_DTError), 0u) << hostile.what;
        EXPECT_TRUE(log.contains({"BoneAnimation file hostile.baf refused: "})) << hostile.what;
    }
}

// A skeleton of one root bone "arm" placed at (2, 0, 0).
SkeletonFileBytes armSkeleton() {
    SkeletonFileBytes file;
    file.u32(1).u32(1).bone("arm", c_root, {2.0f, 0.0f, 0.0f});
    return file;
}

// Two frames of "arm": the rest (identity at the origin), then a quarter turn about z at (0.5, 0, 0).
BoneAnimationFileBytes turnClip() {
    constexpr int16_t s45 = 23170;  // sin 45° × 32767, rounded
    ClipTrack track;
    track[0].constant(2, 0);
    track[1].constant(2, 0);
    track[2].varying({0, s45});
    track[3].varying({c_one15, s45});
    track[4].varying({0, 16384});
    track[5].constant(2, 0);
    track[6].constant(2, 0);
    BoneAnimationFileBytes file;
    file.header({"arm"}, 2, 15).track(track);
    return file;
}

// A turn about z as the rows of a local transform: row 0 = (cos, -sin, 0), row 1 = (sin, cos, 0). The clip's
// words are rounded, so the figures hold to 1e-4.
void expectTurnAboutZ(const Mat4& m, float degrees, const Vec3& position, const char* what) {
    const float r = degrees * 3.14159265f / 180.0f;
    const float expected[4][4] = {{std::cos(r), -std::sin(r), 0.0f, 0.0f},
                                  {std::sin(r), std::cos(r), 0.0f, 0.0f},
                                  {0.0f, 0.0f, 1.0f, 0.0f},
                                  {position.x, position.y, position.z, 1.0f}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(m.m[row][column], expected[row][column], 1e-4f) << what << " [" << row << "][" << column << "]";
}

struct BlendRow {
    const char* what;
    float time;
    float weight;
    float degrees;
    Vec3 position;
};

// Weight 1 replaces the bone's rotation and position with the clip's; weight 0.5 moves them halfway from the
// bone's own pose (spherically, linearly); between the frames the clip itself interpolates.
TEST_F(BoneAnimationTest, BlendsTheClipIntoTheBonesByWeight) {
    const BlendRow rows[] = {
        {"last frame, weight 1", 1.0f, 1.0f, 90.0f, {0.5f, 0.0f, 0.0f}},
        {"last frame, weight 0.5 from the rest at (2, 0, 0)", 1.0f, 0.5f, 45.0f, {1.25f, 0.0f, 0.0f}},
        {"halfway between the frames, weight 1", 0.5f, 1.0f, 45.0f, {0.25f, 0.0f, 0.0f}},
        {"first frame, weight 1", 0.0f, 1.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {"weight 0 leaves the bone", 1.0f, 0.0f, 0.0f, {2.0f, 0.0f, 0.0f}},
    };
    for (const BlendRow& row : rows) {
        bool ok = false;
        Skeleton skeleton = load("arm.ske", armSkeleton(), ok);
        ASSERT_TRUE(ok);
        auto c = clip("turn.baf", turnClip());
        c->setLoop(false);
        c->applyToSkeleton(skeleton, row.time, row.weight, -1);
        expectTurnAboutZ(skeleton.getBones()[0].local, row.degrees, row.position, row.what);
    }
}

// Without a position the bone keeps its own; with weight 1 the rotation is replaced outright.
TEST_F(BoneAnimationTest, BlendingWithoutAPositionKeepsTheBones) {
    bool ok = false;
    Skeleton skeleton = load("arm.ske", armSkeleton(), ok);
    ASSERT_TRUE(ok);
    blendBoneTransform(skeleton, 0, Quat(0.0f, 0.0f, 0.7071068f, 0.7071068f), nullptr, 1.0f);
    expectTurnAboutZ(skeleton.getBones()[0].local, 90.0f, {2.0f, 0.0f, 0.0f}, "weight 1");
    blendBoneTransform(skeleton, 0, Quat(0.0f, 0.0f, 0.0f, 1.0f), nullptr, 0.5f);
    expectTurnAboutZ(skeleton.getBones()[0].local, 45.0f, {2.0f, 0.0f, 0.0f}, "back halfway");
    blendBoneTransform(skeleton, 1, Quat(), nullptr, 1.0f);  // no such bone: nothing happens
}

// A single-frame clip always gives its frame, whatever the time.
TEST_F(BoneAnimationTest, AOneFrameClipGivesItsFrame) {
    ClipTrack track = vdtest::stillTrack(1, c_one15);
    track[4] = vdtest::ClipStream().constant(1, 8192);
    BoneAnimationFileBytes file;
    file.header({"arm"}, 1, 15).track(track);
    for (const auto& [time, loop] : {std::pair{1.5f, false}, std::pair{-0.5f, false}, std::pair{0.4f, true}}) {
        bool ok = false;
        Skeleton skeleton = load("arm.ske", armSkeleton(), ok);
        ASSERT_TRUE(ok);
        auto c = clip("still.baf", file);
        c->setLoop(loop);
        c->applyToSkeleton(skeleton, time, 1.0f, -1);
        expectTurnAboutZ(skeleton.getBones()[0].local, 0.0f, {8192.0f / 32767.0f, 0.0f, 0.0f}, "one frame");
    }
}

// A skeleton of `names.size()` bones, each the child of the one before.
SkeletonFileBytes chainSkeleton(const std::vector<std::string>& names) {
    SkeletonFileBytes file;
    file.u32(1).u32(static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        file.bone(names[i], i == 0 ? c_root : static_cast<uint16_t>(i - 1), {1.0f, 0.0f, 0.0f});
    return file;
}

// Every bone of the clip at (0, 5, 0) in both frames, at precision 12.
BoneAnimationFileBytes raisedClip(std::initializer_list<std::string> names) {
    BoneAnimationFileBytes file;
    file.header(names, 2, 12);
    for (size_t i = 0; i < names.size(); ++i) {
        ClipTrack track = vdtest::stillTrack(2, 4095);
        track[5] = vdtest::ClipStream().constant(2, 5 * 4095);
        file.track(track);
    }
    return file;
}

bool raised(const SkeletonBone& bone) { return std::fabs(bone.local.row(3).y - 5.0f) < 1e-4f; }

// The first skeleton binds the clip's bones to its bone order, missing ones for good; a later skeleton with
// fewer bones keeps the bones the map names beyond its own count untouched.
TEST_F(BoneAnimationTest, TheBoneMapIsBoundByTheFirstSkeleton) {
    bool ok = false;
    Skeleton first = load("first.ske", chainSkeleton({"pelvis", "torso", "hand"}), ok);
    ASSERT_TRUE(ok);
    auto c = clip("reach.baf", raisedClip({"hand", "ghost", "torso"}));
    c->applyToSkeleton(first, 0.0f, 1.0f, -1);
    EXPECT_TRUE(c->isMapped());
    EXPECT_EQ(c->getBoneMap(), (std::vector<uint16_t>{2, 0xFFFE, 1}));
    EXPECT_TRUE(c->getBoneIds().empty());
    EXPECT_FALSE(raised(first.getBones()[0]));
    EXPECT_TRUE(raised(first.getBones()[1]));
    EXPECT_TRUE(raised(first.getBones()[2]));

    // "ghost" is this skeleton's bone 0, but the clip stays bound to the first layout.
    Skeleton second = load("second.ske", chainSkeleton({"ghost", "torso"}), ok);
    ASSERT_TRUE(ok);
    c->applyToSkeleton(second, 0.0f, 1.0f, -1);
    EXPECT_EQ(c->getBoneMap(), (std::vector<uint16_t>{2, 0xFFFE, 1}));
    EXPECT_FALSE(raised(second.getBones()[0]));
    EXPECT_TRUE(raised(second.getBones()[1]));

    Skeleton single = load("single.ske", chainSkeleton({"hand"}), ok);
    ASSERT_TRUE(ok);
    c->applyToSkeleton(single, 0.0f, 1.0f, -1);
    EXPECT_FALSE(raised(single.getBones()[0])) << "map entries 2 and 1 lie beyond a one-bone skeleton";
}

struct DepthRow {
    const char* what;
    int32_t depthLimit;
    float weight;
    std::vector<bool> posed;
};

// A limit of 0 or more poses the bones up to that depth; a positive one with the direct flag poses frame A
// alone at full weight, whatever the weight passed.
TEST_F(BoneAnimationTest, TheDepthLimitAndTheDirectMode) {
    const DepthRow rows[] = {
        {"no limit", -1, 1.0f, {true, true, true, true, true}},
        {"depth 1", 1, 1.0f, {true, true, false, false, false}},
        {"depth 0", 0, 1.0f, {true, false, false, false, false}},
        {"direct to depth 3, weight ignored", c_directPoseFlag + 3, 0.1f, {true, true, true, true, false}},
    };
    for (const DepthRow& row : rows) {
        bool ok = false;
        Skeleton skeleton = load("chain.ske", chainSkeleton({"c0", "c1", "c2", "c3", "c4"}), ok);
        ASSERT_TRUE(ok);
        auto c = clip("chain.baf", raisedClip({"c0", "c1", "c2", "c3", "c4"}));
        c->applyToSkeleton(skeleton, 0.0f, row.weight, row.depthLimit);
        for (size_t i = 0; i < row.posed.size(); ++i)
            EXPECT_EQ(raised(skeleton.getBones()[i]), row.posed[i]) << row.what << ", bone " << i;
    }
}

TEST_F(BoneAnimationTest, AClipWithoutBonesOrFramesChangesNothing) {
    bool ok = false;
    Skeleton skeleton = load("arm.ske", armSkeleton(), ok);
    ASSERT_TRUE(ok);
    BoneAnimation empty;
    for (float time : {-1.0f, 0.0f, 0.5f, 3.0f}) empty.applyToSkeleton(skeleton, time, 1.0f, -1);
    expectTurnAboutZ(skeleton.getBones()[0].local, 0.0f, {2.0f, 0.0f, 0.0f}, "unchanged");
}

}  // namespace
}  // namespace boneanimationtest
