/*
 * Checks how a skin is read from its file, tied to a skeleton and turned into positions and bone
 * palettes. Loading reduces a vertex's influences to at most two and looks bone names up in the
 * process-wide table; binding then replaces the skin's bone indices by the skeleton's, once;
 * deformation and the batch builder work from the bound influences. Loading a skin adds no names,
 * so a skeleton is loaded before the skin that is to be bound to it. The last tests go through the
 * animated mesh template, which loads its skin while reading a level and packs the bones into
 * slots.
 */
#include "Engine/Geom/Mesh/Skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Animation/BoneNameTable.h"
#include "Engine/Animation/Skeleton.h"
#include "Engine/Core/MemoryStats.h"
#include "Engine/Geom/Mesh/AnimatedMesh.h"
#include "MeshFixture.h"
#include "support/LogCapture.h"
#include "support/ScopedSkeletonPools.h"
#include "support/SkeletonFileBytes.h"
#include "support/SkinFileBytes.h"

namespace meshtest {
namespace skintest {
namespace {

using animationTools::BoneNameTable;
using animationTools::Skeleton;
using vdtest::SkinFileBytes;
using Influence = SkinFileBytes::Influence;

// The bones the skeletons below have, in the process's bone name table.
constexpr const char* c_hip = "SkinTest Hip";
constexpr const char* c_knee = "SkinTest Knee";
constexpr const char* c_tail = "SkinTest Tail";  // in the table, in no skeleton

// Skins read from memory or from files in the fixture's folder, and skeletons read from files there.
class SkinTest : public MeshFixture {
protected:
    void SetUp() override {
        MeshFixture::SetUp();
        // A name the table lacks already leaves its bone unbound at loading. This one has to be in
        // the table, so that it is found there and fails first at binding, when the skeleton turns
        // out not to have it.
        BoneNameTable::getInstance()->addBone(c_tail);
    }

    // The skin of the bytes read from a stream, which must have ended where the reader stopped.
    std::unique_ptr<Skin> read(const SkinFileBytes& file, bool& ok, uint32_t* stoppedAt = nullptr) {
        // With a stream given, the skin is read from it and not from a file of that name. The
        // position has to be taken here, before the stream goes away with this function.
        auto stream = file.stream();
        io::IStream* in = static_cast<io::IMemStream*>(stream.get());
        auto skin = std::make_unique<Skin>("skins/test.skin", ok, in);
        if (stoppedAt) *stoppedAt = stream->tell();
        return skin;
    }
    std::unique_ptr<Skin> read(const SkinFileBytes& file) {
        bool ok = false;
        auto skin = read(file, ok);
        EXPECT_TRUE(ok);
        return skin;
    }

    // Hip at (0, 1, 0) with the identity axes; the knee 0.5 below it, turned a quarter about y so that its x axis
    // is world -z and its z axis world x.
    std::unique_ptr<Skeleton> legSkeleton() {
        vdtest::SkeletonFileBytes file;
        // 0xFFFF as the parent marks the root. The knee's joint comes to (0, 1 - 0.5, 0) = (0,
        // 0.5, 0) in the world, which the expected positions below build on.
        file.u32(1).u32(2).bone(c_hip, 0xFFFF, {0, 1, 0});
        file.bone(c_knee, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, -0.5f, 0});
        return skeleton("leg.ske", file);
    }
    std::unique_ptr<Skeleton> skeleton(const std::string& name, const vdtest::SkeletonFileBytes& file) {
        dir.write(name, file.bytes());
        bool ok = false;
        auto s = std::make_unique<Skeleton>(name, ok);
        EXPECT_TRUE(ok) << name;
        if (!ok) return nullptr;
        // Deformation reads the world transforms, so they have to be worked out from the local
        // ones after loading and again after a change of pose.
        s->updateWorldTransforms(nullptr, -1);
        return s;
    }

    // The skeletons are locals of the test bodies, so they are gone before this member is
    // destroyed with the fixture.
    vdtest::ScopedSkeletonPools pools;
};

void expectNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

TEST_F(SkinTest, AVertexKeepsItsTwoHeaviestAcceptedInfluences) {
    struct Kept {
        uint16_t bone;
        float weight;
    };
    struct Case {
        const char* what;
        std::vector<float> weights;  // for bones 0, 1, 2, ... in file order
        std::vector<Kept> kept;
    };
    // Weights from 0.01 up are accepted, four at most. When more than two are left, the two
    // heaviest stay and the first becomes 1 minus the second: 0.4, 0.3, 0.2 and 0.05 give 0.7 and
    // 0.3. One or two accepted weights stay as stored. If none reaches 0.01, all count alike:
    // three light ones get 1/3 each, and the first then becomes 1 - 1/3 = 2/3.
    const Case cases[] = {
        {"four accepted, the fifth ignored although heaviest", {0.4f, 0.3f, 0.2f, 0.05f, 0.5f}, {{0, 0.7f}, {1, 0.3f}}},
        {"two are sorted and not scaled", {0.3f, 0.6f}, {{1, 0.6f}, {0, 0.3f}}},
        {"a single one keeps its weight", {0.6f}, {{0, 0.6f}}},
        {"two light ones share equally in file order", {0.005f, 0.008f}, {{0, 0.5f}, {1, 0.5f}}},
        {"three light ones: the first two, 2/3 and 1/3", {0.004f, 0.003f, 0.002f}, {{0, 2.0f / 3}, {1, 1.0f / 3}}},
        {"exactly 0.01 is accepted, a lighter one dropped", {0.005f, 0.01f}, {{1, 0.01f}}},
        {"equal weights keep file order", {0.2f, 0.5f, 0.2f}, {{1, 0.8f}, {0, 0.2f}}},
        {"five light ones: 1/5 each, then the first made 1 - second", {0.001f, 0.002f, 0.003f, 0.004f, 0.005f},
         {{0, 0.8f}, {1, 0.2f}}},
    };
    for (const Case& c : cases) {
        SkinFileBytes file;
        file.u32(1).u32(1).vec3({1, 2, 3}).u8(static_cast<uint8_t>(c.weights.size()));
        // The bone number is also the offset's x, so sorting the influences without their offsets
        // would show below.
        for (size_t b = 0; b < c.weights.size(); ++b)
            file.influence({static_cast<uint16_t>(b), c.weights[b], {float(b), 0, 0}});
        file.bones({"b0", "b1", "b2", "b3", "b4"});
        std::unique_ptr<Skin> skin = read(file);
        ASSERT_EQ(skin->getVertices().size(), 1u) << c.what;
        const SkinVertex& vertex = skin->getVertices()[0];
        EXPECT_EQ(vertex.position, Vec3(1, 2, 3)) << c.what;
        ASSERT_EQ(vertex.influences.size(), c.kept.size()) << c.what;
        for (size_t k = 0; k < c.kept.size(); ++k) {
            EXPECT_EQ(vertex.influences[k].bone, c.kept[k].bone) << c.what << ", influence " << k;
            EXPECT_FLOAT_EQ(vertex.influences[k].weight, c.kept[k].weight) << c.what << ", influence " << k;
            EXPECT_EQ(vertex.influences[k].offset, Vec3(float(c.kept[k].bone), 0, 0))
                << c.what << ": the offset travels with its bone";
        }
    }
}

TEST_F(SkinTest, VersionsOneAndTwoReadTheSameAndOthersAreReported) {
    for (uint32_t version : {0u, 1u, 2u, 3u}) {
        SkinFileBytes file;
        file.u32(version).u32(1).vertex({1, 0, 0}, {{0, 1.0f, {0, 0, 1}}}).bones({c_hip});
        vdtest::LogCapture errors{c_DTError};
        bool ok = true;
        uint32_t stoppedAt = 0;
        std::unique_ptr<Skin> skin = read(file, ok, &stoppedAt);
        const bool known = version == 1 || version == 2;
        EXPECT_EQ(ok, known) << version;
        // The version can be asked for even when it was refused.
        EXPECT_EQ(skin->getVersion(), version);
        if (known) {
            EXPECT_TRUE(errors.empty()) << version;
            EXPECT_EQ(skin->getName(), "skins/test.skin");
            ASSERT_EQ(skin->getVertices().size(), 1u);
            EXPECT_EQ(skin->getVertices()[0].influences[0].offset, Vec3(0, 0, 1));
        } else {
            EXPECT_EQ(errors.texts(), (std::vector<std::string>{"Skin file skins/test.skin wrong file version " +
                                                                std::to_string(version) + "\n"}));
            EXPECT_EQ(stoppedAt, 4u) << "nothing after the version is read";
            EXPECT_TRUE(skin->getVertices().empty());
            EXPECT_EQ(skin->getName(), "") << "the name is kept only for a skin that loaded";
        }
    }
}

TEST_F(SkinTest, BoneNamesAreLookedUpWithoutBeingAdded) {
    BoneNameTable& names = *BoneNameTable::getInstance();
    // Both names go in before the count is taken, so a difference afterwards can come from the
    // load alone.
    const int16_t hip = names.addBone(c_hip);
    const int16_t bone12 = names.addBone("bone12");
    const int32_t before = names.getNameCount();

    SkinFileBytes file;
    file.u32(2).u32(0).u16(4);
    // Letter case does not matter to the lookup: this finds c_hip.
    file.name("SKINTEST HIP");
    file.name("skintest never named");
    file.u16(7).raw(std::string("bone12\0", 7));
    // No zero byte at all: the stored bytes are the name, and nothing past them is read.
    file.u16(3).raw("bon");
    std::unique_ptr<Skin> skin = read(file);
    // The ids follow the file's order, and an unknown name marks its place instead of failing the
    // load. The three bytes "bon" are such a name, so the start of bone12 is no match.
    EXPECT_EQ(skin->getBoneIds(),
              (std::vector<uint16_t>{uint16_t(hip), c_skinBoneUnbound, uint16_t(bone12), c_skinBoneUnbound}));
    EXPECT_EQ(skin->getBoneMap(), std::vector<uint16_t>(4, c_skinBoneUnbound));
    EXPECT_EQ(names.getNameCount(), before) << "loading adds no name";
    EXPECT_EQ(names.findBone("skintest never named"), -1);
}

TEST_F(SkinTest, AFileWithNoBonesAndNoVerticesLoadsAndItsMemoryIsReportedWhileItLives) {
    const MemoryUsageRecord& record = getMemoryUsageRecord(c_skinMemoryCategory, c_skinMemoryName, "");
    // This is a copy, while record refers to the live entry, so the differences below are what the
    // skins in between have added.
    const MemoryUsageRecord before = record;
    SkinFileBytes empty;
    empty.u32(1).u32(0).u16(0);
    SkinFileBytes tenVertices;
    tenVertices.u32(1).u32(10);
    for (int v = 0; v < 10; ++v) tenVertices.vertex({0, float(v), 0}, {{0, 1.0f, {}}});
    tenVertices.bones({c_hip});

    int32_t emptyBytes = 0;
    {
        std::unique_ptr<Skin> skin = read(empty);
        EXPECT_TRUE(skin->getVertices().empty());
        EXPECT_TRUE(skin->getBoneMap().empty());
        EXPECT_EQ(record.count, before.count + 1);
        emptyBytes = record.bytes - before.bytes;
        EXPECT_GE(emptyBytes, int32_t(sizeof(Skin)));
        std::unique_ptr<Skin> larger = read(tenVertices);
        EXPECT_EQ(record.count, before.count + 2);
        // The growth less the first skin's share is what the second one added; it must cover an
        // empty skin and ten vertices.
        EXPECT_GE(record.bytes - before.bytes - emptyBytes, emptyBytes + 10 * int32_t(sizeof(SkinVertex)))
            << "the vertices count";
    }
    // Destroying the skins has to take off exactly what loading added, or the totals would drift
    // with each skin.
    EXPECT_EQ(record.count, before.count);
    EXPECT_EQ(record.bytes, before.bytes);

    // A skin that did not load reports nothing.
    bool ok = true;
    SkinFileBytes broken;
    broken.u32(1).u32(1);
    std::unique_ptr<Skin> skin = read(broken, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(record.count, before.count);
    skin.reset();
    EXPECT_EQ(record.bytes, before.bytes);
}

TEST_F(SkinTest, AFileThatDoesNotHoldWhatItCountsFailsWithoutReadingPastIt) {
    const Influence one{0, 1.0f, {1, 1, 1}};
    struct Case {
        const char* what;
        SkinFileBytes file;
        uint32_t stoppedAt;  // where the reader gave up; 0 to leave unchecked
    };
    // The offsets follow from the layout. Version and vertex count take 4 bytes each and end at 8;
    // a position of 12 and an influence count of 1 end at 21. With no vertices the bone count ends
    // at 10, a name's length at 12, and the name "a" with its zero byte at 14. Stopping right
    // there shows that a count is compared with the bytes left before its items are read.
    std::vector<Case> cases;
    cases.push_back({"nothing at all", SkinFileBytes(), 0});
    cases.push_back({"no vertex count", SkinFileBytes().u32(1), 4});
    cases.push_back({"more vertices than bytes", SkinFileBytes().u32(1).u32(1000).vertex({}, {one}).bones({"a"}), 8});
    // A vertex takes at least 13 bytes, and 13 times this count does not fit in 32 bits, so the
    // comparison must hold without wrapping.
    cases.push_back({"a vertex count near 2^32", SkinFileBytes().u32(1).u32(0xFFFFFFFF).u16(0), 8});
    cases.push_back({"a position cut short", SkinFileBytes().u32(1).u32(1).f32(1).f32(2).f32(3).u8(1).u16(0), 0});
    cases.push_back({"more influences than bytes",
                     SkinFileBytes().u32(1).u32(1).vec3({}).u8(200).influence(one).bones({"a"}), 21});
    cases.push_back({"an influence cut short", SkinFileBytes().u32(1).u32(1).vec3({}).u8(1).u16(0).f32(1), 0});
    cases.push_back({"no bone count", SkinFileBytes().u32(1).u32(0).u8(0), 0});
    cases.push_back({"more bones than bytes", SkinFileBytes().u32(1).u32(0).u16(5000).name("a"), 10});
    // The vertices come before the bones in the file, so an index can be held against the bone
    // count only after the vertices have been read. Index 2 is the first one too large for two
    // bones.
    cases.push_back({"a bone index beyond the bones",
                     SkinFileBytes().u32(1).u32(1).vertex({}, {{2, 1.0f, {}}}).bones({"a", "b"}), 0});
    cases.push_back({"a bone index beyond the bones in the second influence",
                     SkinFileBytes().u32(1).u32(1).vertex({}, {{0, 0.5f, {}}, {1, 0.5f, {}}}).bones({"a"}), 0});
    cases.push_back(
        {"a name longer than 256 bytes", SkinFileBytes().u32(1).u32(0).u16(1).u16(257).raw(std::string(257, 'n')), 12});
    cases.push_back({"a name longer than the bytes left", SkinFileBytes().u32(1).u32(0).u16(1).u16(50).raw("abc"), 12});
    cases.push_back({"the second name missing", SkinFileBytes().u32(1).u32(0).u16(2).name("a"), 14});
    for (const Case& c : cases) {
        vdtest::LogCapture log;
        bool ok = true;
        uint32_t stoppedAt = 0;
        std::unique_ptr<Skin> skin = read(c.file, ok, &stoppedAt);
        EXPECT_FALSE(ok) << c.what;
        // A failed load leaves the skin empty and not half filled, and it is told through ok
        // alone, without an error in the log.
        EXPECT_TRUE(skin->getVertices().empty()) << c.what;
        EXPECT_TRUE(skin->getBoneMap().empty()) << c.what;
        EXPECT_LE(stoppedAt, c.file.bytes().size()) << c.what;
        if (c.stoppedAt) {
            EXPECT_EQ(stoppedAt, c.stoppedAt) << c.what << ": refused before reading on";
        }
        EXPECT_EQ(log.count(c_DTError), 0u) << c.what;
    }

    // The largest name the format allows: 256 bytes with the zero byte.
    SkinFileBytes longest;
    longest.u32(1).u32(0).u16(1).name(std::string(255, 'n'));
    bool ok = false;
    read(longest, ok);
    EXPECT_TRUE(ok);
}

TEST_F(SkinTest, AVertexTiedToNoBoneIsReported) {
    SkinFileBytes file;
    file.u32(1).u32(2).vertex({}, {}).vertex({}, {{0, 1.0f, {}}}).bones({c_hip});
    vdtest::LogCapture errors{c_DTError};
    bool ok = false;
    std::unique_ptr<Skin> skin = read(file, ok);
    // Unlike a short file, this is reported and not refused. The vertex stays in the skin with an
    // empty influence list, so code that goes through the influences has to cope with none.
    EXPECT_EQ(errors.texts(),
              (std::vector<std::string>{"Skin skins/test.skin contains a vertex that doesn't connect to any bone."}));
    // Under a sink that returns, the rest of the file is read.
    EXPECT_TRUE(ok);
    ASSERT_EQ(skin->getVertices().size(), 2u);
    EXPECT_TRUE(skin->getVertices()[0].influences.empty());
}

TEST_F(SkinTest, AMissingFileGivesNoSkinAndAFileIsReadThroughTheFileManager) {
    bool ok = true;
    // A null stream makes the constructor open the file by its name.
    Skin missing("skins/missing.skin", ok, nullptr);
    EXPECT_FALSE(ok);
    SkinFileBytes file;
    file.u32(2).u32(1).vertex({4, 5, 6}, {{0, 1.0f, {}}}).bones({c_hip});
    dir.write("skins/rider.skin", file.bytes());
    Skin rider("skins/rider.skin", ok, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rider.getName(), "skins/rider.skin");
    ASSERT_EQ(rider.getVertices().size(), 1u);
    EXPECT_EQ(rider.getVertices()[0].position, Vec3(4, 5, 6));
}

// Skin bones in another order than the skeleton's, one the skeleton lacks, and a vertex of two influences, one of
// a single light influence, and one half on the missing bone.
SkinFileBytes legSkin(uint32_t version) {
    // Skin bones 0, 1 and 2 are the knee, the hip and the tail, against hip 0 and knee 1 in the
    // skeleton. The stored positions differ from the deformed ones, so a test can tell which of
    // them were used.
    SkinFileBytes file;
    file.u32(version).u32(4);
    file.vertex({9, 9, 9}, {{1, 0.7f, {1, 0, 0}}, {0, 0.3f, {0, 0, 1}}});
    file.vertex({8, 8, 8}, {{0, 0.6f, {2, 0, 0}}});
    file.vertex({7, 7, 7}, {{1, 0.5f, {0, 0, 0}}, {2, 0.5f, {5, 5, 5}}});
    file.vertex({6, 6, 6}, {{2, 0.6f, {5, 5, 5}}, {0, 0.4f, {0, 0, 0}}});
    file.bones({c_knee, c_hip, c_tail});
    return file;
}

TEST_F(SkinTest, BindingMapsTheSkinsBonesToTheSkeletonsOnce) {
    std::unique_ptr<Skeleton> leg = legSkeleton();
    ASSERT_TRUE(leg);
    std::unique_ptr<Skin> skin = read(legSkin(1));
    EXPECT_FALSE(skin->isBound());
    skin->bindToSkeleton(nullptr);
    EXPECT_FALSE(skin->isBound()) << "no skeleton, no binding";

    const std::vector<SkinVertex>& vertices = skin->bindToSkeleton(leg.get());
    EXPECT_TRUE(skin->isBound());
    // Skin bone 0, the knee, is the skeleton's bone 1; skin bone 1, the hip, is its bone 0; the
    // tail is not in it.
    EXPECT_EQ(skin->getBoneMap(), (std::vector<uint16_t>{1, 0, c_skinBoneMissing}));
    EXPECT_TRUE(skin->getBoneIds().empty());
    EXPECT_EQ(vertices[0].influences[0].bone, 0u) << "the hip";
    EXPECT_EQ(vertices[0].influences[1].bone, 1u) << "the knee";
    // The influence that looked the missing bone up keeps the lookup's answer; later ones take the map's.
    EXPECT_EQ(vertices[2].influences[1].bone, 0xFFFFu);
    EXPECT_EQ(vertices[3].influences[0].bone, c_skinBoneMissing);

    // A second skeleton changes nothing.
    vdtest::SkeletonFileBytes other;
    // The two bones stand in the opposite order here, so binding again would turn the map into 0,
    // 1.
    other.u32(1).u32(2).bone(c_knee, 0xFFFF, {}).bone(c_hip, 0, {});
    std::unique_ptr<Skeleton> swapped = skeleton("swapped.ske", other);
    skin->bindToSkeleton(swapped.get());
    EXPECT_EQ(skin->getBoneMap(), (std::vector<uint16_t>{1, 0, c_skinBoneMissing}));
    EXPECT_EQ(vertices[0].influences[0].bone, 0u);
}

TEST_F(SkinTest, DeformationPlacesTheOffsetsByTheBonesWorldTransforms) {
    std::unique_ptr<Skeleton> leg = legSkeleton();
    ASSERT_TRUE(leg);
    std::unique_ptr<Skin> skin = read(legSkin(2));
    const std::vector<uint32_t> all{0, 1, 2, 3};
    std::vector<Vec3> out;
    // Vertex 0 is 0.7 × (1, 1, 0) + 0.3 × (1, 0.5, 0) = (1, 0.85, 0). Vertex 1 has the knee alone:
    // 2 along its x axis (0, 0, -1) from the joint gives (0, 0.5, -2), and the weight 0.6 is not
    // applied. Vertex 2 keeps half of the hip's (0, 1, 0); the half on the missing tail is lost
    // and not shared out.
    ASSERT_TRUE(skin->computeDeformedPositions(leg.get(), out, &all, false)) << "binds on the way";
    ASSERT_EQ(out.size(), 4u);
    // Hip: (1, 0, 0) + (0, 1, 0). Knee: z axis (1, 0, 0) + its joint (0, 0.5, 0).
    expectNear(out[0], add(scale({1, 1, 0}, 0.7f), scale({1, 0.5f, 0}, 0.3f)), "the weighted sum");
    expectNear(out[1], {0, 0.5f, -2}, "a single influence whatever its weight");
    expectNear(out[2], {0, 0.5f, 0}, "the missing bone adds nothing");
    expectNear(out[3], {0, 0.2f, 0}, "nor when it is the heaviest: 0.4 of the knee's joint");

    // With the last argument true the heaviest influence counts in full, so vertex 0 goes with the
    // hip to (1, 1, 0). When that bone is missing the next influence does not step in: vertex 3
    // stays at zero although the knee has 0.4 of it.
    ASSERT_TRUE(skin->computeDeformedPositions(leg.get(), out, &all, true));
    expectNear(out[0], {1, 1, 0}, "the heaviest only");
    expectNear(out[1], {0, 0.5f, -2}, "the heaviest only");
    expectNear(out[3], {0, 0, 0}, "the heaviest is missing");

    // The result is as long as the list and in its order. Index 99 is beyond the four vertices and
    // gives a zero position instead of a read past them.
    const std::vector<uint32_t> some{1, 0, 99};
    ASSERT_TRUE(skin->computeDeformedPositions(leg.get(), out, &some, false));
    ASSERT_EQ(out.size(), 3u);
    expectNear(out[0], {0, 0.5f, -2}, "listed order");
    expectNear(out[2], {0, 0, 0}, "a vertex the skin lacks");

    // The pose moves the results.
    leg->getBones()[0].local.setRow(3, {0, 3, 0});
    // The hip's new height of 3 carries the knee's joint to 2.5; without this call the results
    // would still show the old pose.
    leg->updateWorldTransforms(nullptr, -1);
    ASSERT_TRUE(skin->computeDeformedPositions(leg.get(), out, &all, true));
    expectNear(out[0], {1, 3, 0}, "after the hip rose");
    expectNear(out[1], {0, 2.5f, -2}, "the knee follows");
}

TEST_F(SkinTest, DeformationRefusals) {
    std::unique_ptr<Skeleton> leg = legSkeleton();
    ASSERT_TRUE(leg);
    std::unique_ptr<Skin> skin = read(legSkin(1));
    std::vector<Vec3> out{{1, 2, 3}};
    const std::vector<uint32_t> all{0, 1, 2, 3};
    // A null skeleton is refused both before and after binding, and this call has to come first,
    // while the skin is still unbound.
    EXPECT_FALSE(skin->computeDeformedPositions(nullptr, out, &all, false)) << "nothing to bind to";
    EXPECT_FALSE(skin->isBound());

    const std::vector<uint32_t> none;
    // An empty list is refused too, but by then the skin has been bound and the output cleared.
    EXPECT_FALSE(skin->computeDeformedPositions(leg.get(), out, &none, false));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(skin->isBound());
    EXPECT_FALSE(skin->computeDeformedPositions(nullptr, out, &all, false)) << "bound, but no bones to read";

    vdtest::LogCapture errors{c_DTError};
    out = {{1, 2, 3}};
    // A null list, unlike an empty one, returns true, logs an error and leaves the output as it
    // was, so true alone is no sign of new positions.
    EXPECT_TRUE(skin->computeDeformedPositions(leg.get(), out, nullptr, false));
    EXPECT_EQ(errors.texts(), (std::vector<std::string>{"not supported"}));
    EXPECT_EQ(out, (std::vector<Vec3>{{1, 2, 3}})) << "nothing written";
}

// The animated template's skin: loaded by its level reader, turned into bone palettes by the batch builder.
class AnimatedSkinTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        rider = RefPtr<AnimatedMeshTemplate>::adopt(static_cast<AnimatedMeshTemplate*>(
            static_cast<IStandardMeshTemplate*>(createObject<AnimatedMeshTemplate>(IID_IStandardMeshTemplate, 0))));
        ASSERT_TRUE(rider);
        rider->setName("rider");
    }
    // A level of no batches, as the file stores it.
    bool readLevel() {
        auto stream = SkinFileBytes().u32(0).stream();
        // The level itself is thrown away; what the tests need is that reading it makes the
        // template load its skin.
        AnimatedMeshTemplate::Lod lod;
        return rider->readLod(*static_cast<io::IMemStream*>(stream.get()), lod, 0);
    }
    // One level of one batch whose vertices are the listed skin vertices.
    void giveBatch(const std::vector<uint32_t>& skinVertices) {
        // assign drops the levels there were, so after each call there is one level with one fresh
        // batch.
        rider->getLodBlocks().assign(1, AnimatedMeshTemplate::Lod(1));
        rider->getLodBlocks()[0][0].skinVertices = skinVertices;
    }
    // The position is the first three floats of a vertex. A buffer too short to hold the vertex
    // gives (0, 0, 0) instead of a read past its end.
    Vec3 batchPosition(size_t vertex) {
        const std::vector<uint8_t>& bytes = rider->getLodBlocks()[0][0].vertexBuffer.bytes();
        float p[3] = {};
        if (bytes.size() >= (vertex + 1) * c_animatedVertexSize)
            std::memcpy(p, bytes.data() + vertex * c_animatedVertexSize, sizeof p);
        return Vec3(p[0], p[1], p[2]);
    }

    RefPtr<AnimatedMeshTemplate> rider;
};

TEST_F(AnimatedSkinTest, TheFirstLevelReadLoadsTheNamedSkinOnce) {
    dir.write("skins/rider.skin", legSkin(1).bytes());
    rider->setSkin("skins/rider.skin");
    EXPECT_EQ(rider->getSkin(), nullptr) << "naming reads nothing";
    EXPECT_TRUE(readLevel());
    Skin* skin = rider->getSkin();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getVertices().size(), 4u);
    // The file no longer holds a skin, so a second load would show as a lost or changed pointer.
    dir.write("skins/rider.skin", "xx");
    EXPECT_TRUE(readLevel());
    EXPECT_EQ(rider->getSkin(), skin) << "kept";

    RefPtr<AnimatedMeshTemplate> other = RefPtr<AnimatedMeshTemplate>::adopt(static_cast<AnimatedMeshTemplate*>(
        static_cast<IStandardMeshTemplate*>(createObject<AnimatedMeshTemplate>(IID_IStandardMeshTemplate, 0))));
    other->setName("walker");
    // This template meets the broken file at its first load: the level still succeeds, and the
    // template is left without a skin.
    other->setSkin("skins/rider.skin");
    auto stream = SkinFileBytes().u32(0).stream();
    AnimatedMeshTemplate::Lod lod;
    EXPECT_TRUE(other->readLod(*static_cast<io::IMemStream*>(stream.get()), lod, 0)) << "the level's own answer";
    EXPECT_EQ(other->getSkin(), nullptr) << "a skin that does not load is not kept";

    vdtest::LogCapture errors{c_DTError};
    // rider now names the walker template, which is why the empty skin name is reported for
    // walker.
    rider = other;
    rider->setSkin("");
    EXPECT_TRUE(readLevel());
    EXPECT_EQ(errors.texts(), (std::vector<std::string>{"setSkin not used on geometrytemplate walker"}));
    EXPECT_EQ(rider->getSkin(), nullptr);
}

TEST_F(AnimatedSkinTest, TheBatchBuilderPacksPaletteSlotsAndRebuildsVersionOnePositions) {
    std::unique_ptr<Skeleton> leg = legSkeleton();
    ASSERT_TRUE(leg);
    EXPECT_FALSE(rider->buildSkinBatches(leg.get())) << "no skin yet";

    for (uint32_t version : {1u, 2u}) {
        dir.write("skins/rider.skin", legSkin(version).bytes());
        // Each version needs a new template, because a skin once loaded is kept.
        rider = RefPtr<AnimatedMeshTemplate>::adopt(static_cast<AnimatedMeshTemplate*>(
            static_cast<IStandardMeshTemplate*>(createObject<AnimatedMeshTemplate>(IID_IStandardMeshTemplate, 0))));
        rider->setName("rider");
        rider->setSkin("skins/rider.skin");
        ASSERT_TRUE(readLevel());
        // The knee first, so that it takes slot 0.
        giveBatch({1, 0, 2, 7});
        // The builder needs the skin, so the level was read first. Vertex 1 uses the knee alone,
        // which gives bone 1 slot 0; vertex 0 then brings in the hip, bone 0, as slot 1. Vertex 7
        // is beyond the skin's four.
        ASSERT_TRUE(rider->buildSkinBatches(leg.get())) << version;
        EXPECT_EQ(rider->getPalette(0), (std::vector<uint16_t>{1, 0})) << "skeleton bones by slot";
        // Slot 0 gives 3 and slot 1 gives 6. In vertex 0 the hip is heaviest, so its 6 stands in
        // the low byte and the knee's 3 in the next. Vertex 2 has just the hip's 6 left, and
        // vertex 7 keeps 0.
        const std::vector<uint32_t>& words = rider->getLodBlocks()[0][0].paletteWords;
        // 3 × slot + 3 per influence, the heaviest in the low byte; the missing bone takes no slot.
        EXPECT_EQ(words, (std::vector<uint32_t>{3, 6 | 3 << 8, 6, 0})) << version;
        if (version == 1) {
            // This is 0.6 × (0, 0.5, -2). computeDeformedPositions leaves the weight out and gives
            // (0, 0.5, -2) for the same vertex.
            expectNear(batchPosition(0), {0, 0.3f, -1.2f}, "the weight counts also for a single influence");
            expectNear(batchPosition(1), add(scale({1, 1, 0}, 0.7f), scale({1, 0.5f, 0}, 0.3f)), "the weighted sum");
            expectNear(batchPosition(2), {0, 0.5f, 0}, "the missing bone adds nothing");
        } else {
            // Both versions load alike, but for version 2 the builder takes the position from the
            // file and does not rebuild it from the offsets.
            expectNear(batchPosition(0), {8, 8, 8}, "the stored position");
            expectNear(batchPosition(1), {9, 9, 9}, "the stored position");
        }
        expectNear(batchPosition(3), {0, 0, 0}, "a vertex the skin lacks is left alone");
    }
}

TEST_F(AnimatedSkinTest, ALevelOfMoreThan28BonesIsReported) {
    vdtest::SkeletonFileBytes bones;
    bones.u32(1).u32(29);
    SkinFileBytes file;
    file.u32(1).u32(29);
    std::vector<uint32_t> all;
    // Each bone hangs on the one before and has a vertex of its own, so a batch needs as many
    // palette slots as it lists vertices.
    for (uint16_t b = 0; b < 29; ++b) {
        bones.bone("skintest chain " + std::to_string(b), b == 0 ? 0xFFFF : b - 1, {0, 0.1f, 0});
        file.vertex({}, {{b, 1.0f, {}}});
        all.push_back(b);
    }
    // The skeleton is read before the skin, since loading a skin finds only names that are already
    // in the table.
    std::unique_ptr<Skeleton> chain = skeleton("chain.ske", bones);
    ASSERT_TRUE(chain);
    file.u16(29);
    for (int b = 0; b < 29; ++b) file.name("skintest chain " + std::to_string(b));
    dir.write("skins/chain.skin", file.bytes());
    rider->setSkin("skins/chain.skin");
    ASSERT_TRUE(readLevel());

    // Leaving out the last vertex leaves 28 bones, which just fit; the last slot, 27, gives 3 × 27
    // + 3 = 84.
    giveBatch(std::vector<uint32_t>(all.begin(), all.end() - 1));
    EXPECT_TRUE(rider->buildSkinBatches(chain.get()));
    EXPECT_EQ(rider->getPalette(0).size(), 28u);
    EXPECT_EQ(rider->getLodBlocks()[0][0].paletteWords[27], 3u * 27 + 3);

    // The 29th bone makes the build fail with an error, and the palette still has 28 entries
    // afterwards.
    giveBatch(all);
    vdtest::LogCapture errors{c_DTError};
    EXPECT_FALSE(rider->buildSkinBatches(chain.get()));
    EXPECT_EQ(errors.texts(),
              (std::vector<std::string>{"lod = 0 :rider is not supported in vertex shader! max is = 28"}));
    EXPECT_EQ(rider->getPalette(0).size(), 28u);
}

}  // namespace
}  // namespace skintest
}  // namespace meshtest
