/*
 * Checks the vertex strips that skid marks lay down and the template that holds their settings.
 * The template keeps a colour, an alpha limit and an extra width per material, and a ring of
 * strips; a new mark takes the strip under the ring's cursor and so turns out the mark that had
 * it. startMark writes a first pair of vertices, and continueMark then ignores, replaces or
 * commits a further pair by the distance moved, the alpha and the material. Without a ring a mark
 * has its own strip. The expected sizes follow from two vertices per pair and one pair more than
 * there are patches.
 */
#include "Engine/Geom/Mesh/SkidMark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "support/LogCapture.h"

namespace meshtest {
namespace skidmarktest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

void expectNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// A template with a ring of strips, and marks made from it.
class SkidMarkTest : public ::testing::Test {
protected:
    // createGeometry returns the general interface, so the pointer goes down through ISkidMark to
    // the class. The handle adopts the reference that came with the object; dropping it destroys
    // the mark, which is how the tests take marks off the template's list.
    RefPtr<SkidMark> mark() {
        IGeometry* made = skid->createGeometry();
        return RefPtr<SkidMark>::adopt(static_cast<SkidMark*>(static_cast<ISkidMark*>(made)));
    }
    // A wheel two wide at x 0 to 2, `z` along the ground, over the origin.
    static Vec3 left(float z) { return Vec3(0, 0, z); }
    static Vec3 right(float z) { return Vec3(2, 0, z); }

    RefPtr<SkidMarkTemplate> skid = RefPtr<SkidMarkTemplate>::adopt(new SkidMarkTemplate());
};

TEST_F(SkidMarkTest, TheTemplatesSettingsAndMaterialTables) {
    EXPECT_EQ(skid->getClassId(), 0xB7F789FCu);
    ISkidMarkTemplate* asInterface = skid.get();
    for (uint32_t id : {1u, 2u, 0x17701FFFu, 0xAD3366FCu}) EXPECT_EQ(skid->queryInterface(id), asInterface) << id;
    EXPECT_EQ(skid->queryInterface(0x047F7400), nullptr);
    EXPECT_FLOAT_EQ(skid->getPatchSize(), 0.5f);
    EXPECT_EQ(skid->getNumPatches(), 50u);
    EXPECT_TRUE(skid->getShowBump());
    EXPECT_EQ(skid->getExtraFactor(), 1.0f);
    EXPECT_EQ(skid->getNumSkidMarks(), 0u);
    for (int32_t m = 0; m < 32; ++m) {
        ASSERT_NE(skid->getMaterialColor(m), nullptr);
        EXPECT_EQ(*skid->getMaterialColor(m), Vec3(1, 1, 1)) << m;
        EXPECT_EQ(skid->extraWidth(m), 0.0f) << m;
    }
    skid->setPatchSize(0.8f);
    EXPECT_FLOAT_EQ(skid->getPatchSize(), 0.8f);
    EXPECT_FLOAT_EQ(skid->patchSizeSq(), 0.64f) << "commits compare squared lengths";

    skid->setMaterialColor(31, {0.5f, 0.25f, 0});
    skid->setMaterialSkidMarkExtraWidth(31, 0.3f);
    EXPECT_EQ(*skid->getMaterialColor(31), Vec3(0.5f, 0.25f, 0));
    EXPECT_EQ(skid->extraWidth(31), 0.3f);

    vdtest::LogCapture warnings{c_DTWarning, c_DTError};
    for (int32_t m : {32, -1, 1000}) {
        skid->setMaterialColor(m, {0, 0, 0});
        skid->setMaterialSkidMarkExtraWidth(m, 9.0f);
        skid->setMaterialMaxAlpha(m, 0.0f);
        EXPECT_EQ(skid->getMaterialColor(m), nullptr) << m;
        EXPECT_EQ(skid->extraWidth(uint32_t(m)), 0.0f) << "beyond the table reads the starting values";
    }
    // Three indices times three setters; the reads in the same loop add no warning.
    EXPECT_EQ(warnings.count(c_DTWarning), 9u);
    EXPECT_EQ(warnings.count(c_DTError), 0u);
    EXPECT_TRUE(warnings.contains({"setMaterialSkidMarkExtraWidth", "32", "ignored"}));
    EXPECT_EQ(*skid->getMaterialColor(31), Vec3(0.5f, 0.25f, 0)) << "nothing spilled into the last entry";
    EXPECT_EQ(skid->pairColour(0, 1.0f), 0xFFFFFFFFu);
}

TEST_F(SkidMarkTest, ThePairColourIsAlphaCappedByTheMaterialThenEachChannelAsAByte) {
    skid->setMaterialColor(1, {1.0f, 0.5f, 0.0f});
    skid->setMaterialMaxAlpha(2, 0.25f);
    struct Case {
        uint32_t material;
        float alpha;
        uint32_t colour;
    };
    // From the top the bytes are alpha, red, green and blue, and fractions are cut off: 0.5 × 255
    // = 127.5 gives 0x7F. The material's limit is a cap and not a factor: with 0.25, alpha 1 comes
    // out as 63.75, 0x3F, but alpha 0.1 stays 25.5, 0x19. Material 40 lies beyond the table and
    // reads like one never set.
    const Case cases[] = {
        {0, 1.0f, 0xFFFFFFFF}, {0, 0.5f, 0x7FFFFFFF}, {0, 0.0f, 0x00FFFFFF}, {1, 1.0f, 0xFFFF7F00},
        {2, 1.0f, 0x3FFFFFFF}, {2, 0.1f, 0x19FFFFFF}, {40, 0.5f, 0x7FFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skid->pairColour(c.material, c.alpha), c.colour) << c.material << " at alpha " << c.alpha;
}

TEST_F(SkidMarkTest, TheRingHandsOutItsStripsInTurnAndAFourthMarkEmptiesTheFirstOnesStrip) {
    skid->setNumSkidMarks(3);
    ASSERT_EQ(skid->getRing().size(), 3u);
    // 50 patches need 51 pairs, so room for 102 vertices is reserved up front.
    for (const SkidStrip& strip : skid->getRing()) EXPECT_GE(strip.vertices.capacity(), 102u);

    RefPtr<SkidMark> first = mark();
    first->startMark({}, left(0), right(0), 0, 1.0f);
    ASSERT_TRUE(first->continueMark({}, left(1), right(1), 0, 1.0f));
    const std::vector<SkidVertex>* firstStrip = first->getVertices();
    ASSERT_NE(firstStrip, nullptr);
    EXPECT_EQ(firstStrip->size(), 4u);
    RefPtr<SkidMark> second = mark();
    RefPtr<SkidMark> third = mark();
    EXPECT_EQ(skid->getMarks().size(), 3u);
    // Three marks moved the cursor from 0 through 1 and 2 back to 0, so the next mark gets the
    // first one's strip.
    EXPECT_EQ(skid->getRingCursor(), 0u) << "round the ring";

    RefPtr<SkidMark> fourth = mark();
    EXPECT_EQ(fourth->getVertices(), firstStrip) << "the first mark's strip again";
    EXPECT_TRUE(firstStrip->empty());
    // A mark that lost its strip must not write to it any more: continuing and starting both leave
    // the vertices alone, and the strip stays empty until its present owner starts.
    EXPECT_EQ(first->getVertices(), nullptr);
    EXPECT_FALSE(first->continueMark({}, left(2), right(2), 0, 1.0f)) << "the strip is the fourth's now";
    first->startMark({}, left(0), right(0), 0, 1.0f);
    EXPECT_TRUE(firstStrip->empty());
    fourth->startMark({}, left(5), right(5), 0, 1.0f);
    EXPECT_EQ(firstStrip->size(), 2u);

    // The marks leave the template's list as they go; their strips stay in the ring.
    first.reset();
    second.reset();
    EXPECT_EQ(skid->getMarks().size(), 2u);
    fourth.reset();
    // What was drawn outlives the mark: the two vertices stay in the strip, now without an owner.
    EXPECT_EQ(skid->getRing()[0].vertices.size(), 2u);
    EXPECT_EQ(skid->getRing()[0].owner, nullptr);

    // A smaller ring brings a cursor it no longer reaches back to 0; a larger one keeps it.
    EXPECT_EQ(skid->getRingCursor(), 1u);
    skid->setNumSkidMarks(5);
    EXPECT_EQ(skid->getRingCursor(), 1u);
    EXPECT_EQ(third->getVertices(), nullptr) << "every strip was emptied";
    skid->setNumSkidMarks(1);
    EXPECT_EQ(skid->getRingCursor(), 0u);
    // With a single strip the cursor goes from 0 to 0, so a new mark takes the strip from the one
    // before.
    RefPtr<SkidMark> fifth = mark();
    RefPtr<SkidMark> sixth = mark();
    EXPECT_EQ(sixth->getVertices(), &skid->getRing()[0].vertices);
    EXPECT_EQ(fifth->getVertices(), nullptr);
}

TEST_F(SkidMarkTest, WithoutARingAMarkHasAStripOfItsOwn) {
    RefPtr<SkidMark> a = mark();
    RefPtr<SkidMark> b = mark();
    ASSERT_NE(a->getVertices(), nullptr);
    EXPECT_NE(a->getVertices(), b->getVertices());
    EXPECT_GE(a->getVertices()->capacity(), 102u);
    a->startMark({}, left(0), right(0), 0, 1.0f);
    EXPECT_TRUE(a->continueMark({}, left(1), right(1), 0, 1.0f));
    EXPECT_EQ(a->getVertices()->size(), 4u);
    EXPECT_TRUE(b->getVertices()->empty());
    EXPECT_EQ(skid->getRingCursor(), 0u);
}

TEST_F(SkidMarkTest, TheFirstPairIsWidenedAcrossTheWheelAndLifted) {
    skid->setNumSkidMarks(1);
    skid->setMaterialSkidMarkExtraWidth(2, 0.25f);
    RefPtr<SkidMark> m = mark();
    // Positions are stored relative to the first argument: 9 - 10 = -1, and 0.25 outwards gives
    // -1.25, while the height 1 plus a lift of 0.03 gives 1.03. A material's texture column is
    // 1/32 wide, so material 2 runs from 2/32 to 3/32.
    m->startMark({10, 0, 10}, {9, 1, 10}, {11, 1, 10}, 2, 0.5f);
    const std::vector<SkidVertex>& v = *m->getVertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(m->getCommitted(), 2u);
    EXPECT_EQ(m->getLastMaterial(), 2u);
    expectNear(v[0].position, {-1.25f, 1.03f, 0}, "left");
    expectNear(v[1].position, {1.25f, 1.03f, 0}, "right");
    EXPECT_FLOAT_EQ(v[0].u, 0.0625f);
    EXPECT_FLOAT_EQ(v[1].u, 0.09375f);
    EXPECT_EQ(v[0].v, 0.0f);
    EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);
    EXPECT_EQ(v[1].colour, 0x7FFFFFFFu);
    // One pair gives no direction yet, so the frame stays zero until a second pair arrives.
    EXPECT_EQ(v[0].normal, Vec3());
    EXPECT_EQ(v[1].tangent, Vec3());

    // The box starts at ±25 across, ±5 up, and only grows.
    EXPECT_EQ(m->getBoundingBox().min, Vec3(-25, -5, -25));
    // Starting again keeps the box, which widens just on the side the new pair passes. The radius
    // is the distance from the origin to the farthest corner, here (-40, ±5, ±25), about 47.43.
    m->startMark({}, {-40, 0, 0}, {-38, 0, 0}, 0, 1.0f);
    EXPECT_EQ(m->getBoundingBox().min, Vec3(-40, -5, -25));
    EXPECT_FLOAT_EQ(m->getRadius(), std::sqrt(40.0f * 40 + 5 * 5 + 25 * 25));
}

TEST_F(SkidMarkTest, APairCommitsAPatchOnReplacesTheGrowingPairNearerAndIsIgnoredClosest) {
    skid->setNumSkidMarks(1);
    struct Case {
        const char* what;
        float move;
        float alpha;
        size_t size;
        uint32_t committed;
    };
    // A growing pair and a committed one both make four vertices, so the committed count is what
    // tells them apart. The patch size is the starting 0.5.
    const Case cases[] = {
        {"a move of 0.09 changes nothing", 0.09f, 1.0f, 2, 2},
        {"a move of 0.3 replaces the growing pair", 0.3f, 1.0f, 4, 2},
        {"a move of 0.5 commits", 0.5f, 1.0f, 4, 4},
        {"alpha 0 commits at any distance", 0.09f, 0.0f, 4, 4},
    };
    for (const Case& c : cases) {
        RefPtr<SkidMark> m = mark();
        m->startMark({}, left(0), right(0), 0, 1.0f);
        EXPECT_TRUE(m->continueMark({}, left(c.move), right(c.move), 0, c.alpha)) << c.what;
        const std::vector<SkidVertex>& v = *m->getVertices();
        EXPECT_EQ(v.size(), c.size) << c.what;
        EXPECT_EQ(m->getCommitted(), c.committed) << c.what;
        if (c.size == 4) {
            expectNear(v[2].position, {0, 0.03f, c.move}, c.what);
            expectNear(v[3].position, {2, 0.03f, c.move}, c.what);
            EXPECT_EQ(v[2].colour >> 24, c.alpha == 0.0f ? 0u : 255u) << c.what;
        }
    }

    // The growing pair follows the wheel until it commits.
    RefPtr<SkidMark> m = mark();
    m->startMark({}, left(0), right(0), 0, 1.0f);
    // The distance runs from the last committed pair and not from the growing one: steps of 0.2
    // would otherwise never reach 0.5, yet at 0.6 the pair commits.
    EXPECT_TRUE(m->continueMark({}, left(0.2f), right(0.2f), 0, 1.0f));
    EXPECT_TRUE(m->continueMark({}, left(0.4f), right(0.4f), 0, 1.0f));
    EXPECT_EQ(m->getVertices()->size(), 4u);
    EXPECT_FLOAT_EQ((*m->getVertices())[2].position.z, 0.4f);
    EXPECT_TRUE(m->continueMark({}, left(0.6f), right(0.6f), 0, 1.0f));
    EXPECT_EQ(m->getCommitted(), 4u);
    EXPECT_TRUE(m->continueMark({}, left(0.8f), right(0.8f), 0, 1.0f));
    EXPECT_EQ(m->getVertices()->size(), 6u) << "a new growing pair after the committed one";
}

TEST_F(SkidMarkTest, AStripOf51PairsIsFullAndNeverReallocates) {
    skid->setNumSkidMarks(2);
    RefPtr<SkidMark> m = mark();
    m->startMark({}, left(0), right(0), 0, 1.0f);
    // A reallocation would move the vertices, and the comparison with this address at the end
    // would show it.
    const SkidVertex* storage = m->getVertices()->data();
    for (int i = 1; i <= 49; ++i) ASSERT_TRUE(m->continueMark({}, left(float(i)), right(float(i)), 0, 1.0f)) << i;
    // 50 pairs committed, and a growing one makes 51.
    ASSERT_TRUE(m->continueMark({}, left(49.3f), right(49.3f), 0, 1.0f));
    EXPECT_EQ(m->getVertices()->size(), 102u);
    // The growing pair counts towards the limit, so neither a long move nor alpha 0 turns it into
    // a committed one, and the strip stays as it was.
    EXPECT_FALSE(m->continueMark({}, left(51), right(51), 0, 1.0f));
    EXPECT_FALSE(m->continueMark({}, left(49.4f), right(49.4f), 0, 0.0f));
    EXPECT_EQ(m->getVertices()->size(), 102u);
    EXPECT_EQ(m->getVertices()->data(), storage) << "the reserved storage was enough";

    RefPtr<SkidMark> committedOnly = mark();
    committedOnly->startMark({}, left(0), right(0), 0, 1.0f);
    int taken = 0;
    // The start takes one pair and 50 more fit, which makes 51 pairs or 102 vertices. The bound of
    // 100 ends the loop should the strip never report itself full.
    while (committedOnly->continueMark({}, left(float(taken + 1)), right(float(taken + 1)), 0, 1.0f) && taken < 100)
        ++taken;
    EXPECT_EQ(taken, 50);
    EXPECT_EQ(committedOnly->getCommitted(), 102u);

    // Three patches need four pairs: the start and three continuations are taken, the next is
    // refused, and there must be room for (3 + 1) × 2 = 8 vertices.
    skid->setNumPatches(3);
    skid->setNumSkidMarks(1);
    RefPtr<SkidMark> short3 = mark();
    short3->startMark({}, left(0), right(0), 0, 1.0f);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(short3->continueMark({}, left(float(i)), right(float(i)), 0, 1.0f));
    EXPECT_FALSE(short3->continueMark({}, left(4), right(4), 0, 1.0f));
    EXPECT_GE(short3->getVertices()->capacity(), 8u);
}

TEST_F(SkidMarkTest, AMaterialChangeLeavesABreakPairInTheOldColumn) {
    skid->setNumSkidMarks(1);
    skid->setMaterialColor(3, {0, 0, 1});
    RefPtr<SkidMark> m = mark();
    m->startMark({}, left(0), right(0), 1, 1.0f);
    // Near enough only to replace, but the change commits.
    ASSERT_TRUE(m->continueMark({}, left(0.3f), right(0.3f), 3, 1.0f));
    const std::vector<SkidVertex>& v = *m->getVertices();
    // The change writes two pairs at once. The break pair ends the old material's column, 1/32 to
    // 2/32, at the very place where the new pair begins column 3/32 to 4/32, so no visible patch
    // has its u running from one material's column into the other's.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(m->getCommitted(), 6u);
    EXPECT_EQ(m->getLastMaterial(), 3u);
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(v[i].position, v[i + 2].position) << "the break pair stands at the new pair";
        EXPECT_EQ(v[i].colour, 0xFF0000FFu) << "coloured as the new material";
        EXPECT_EQ(v[i].v, v[i + 2].v);
    }
    EXPECT_FLOAT_EQ(v[2].u, 0.03125f);
    EXPECT_FLOAT_EQ(v[3].u, 0.0625f);
    EXPECT_FLOAT_EQ(v[4].u, 0.09375f);
    EXPECT_FLOAT_EQ(v[5].u, 0.125f);
}

TEST_F(SkidMarkTest, FramesTextureVAndTheWideningOfTheLastCommittedPair) {
    skid->setNumSkidMarks(1);
    RefPtr<SkidMark> m = mark();
    m->startMark({}, left(0), right(0), 0, 1.0f);
    ASSERT_TRUE(m->continueMark({}, left(1), right(1), 0, 1.0f));
    const std::vector<SkidVertex>& v = *m->getVertices();
    // Both edges: along the mark, the same normal, the binormal across.
    for (size_t i = 0; i < 4; ++i) {
        // The first pair gets its frame now too, from the direction the second one gives. The
        // normal is binormal × tangent: (1, 0, 0) × (0, 0, 1) = (0, -1, 0).
        expectNear(v[i].tangent, {0, 0, 1}, "tangent " + std::to_string(i));
        expectNear(v[i].normal, {0, -1, 0}, "normal " + std::to_string(i));
        expectNear(v[i].binormal, {1, 0, 0}, "binormal " + std::to_string(i));
    }
    // The move (0, -0.03, 1) over a pair two wide: v rises by half its length over the width.
    EXPECT_NEAR(v[2].v, 0.5f * std::sqrt(1.0009f) / 2, 1e-6f);

    // A move slanting across: its part along the (unnormalised) pair is taken off first.
    RefPtr<SkidMark> slant = mark();
    // This mark took the ring's one strip from m, so v names its vertices from here on, and the
    // checks on m have to come before.
    slant->startMark({}, left(0), right(0), 0, 1.0f);
    ASSERT_TRUE(slant->continueMark({}, {0.5f, 0, 1}, {2.5f, 0, 1}, 0, 1.0f));
    // The dot product of the move (0.5, -0.03, 1) with the pair (2, 0, 0) is 1, and taking off 1 ×
    // (2, 0, 0) leaves -1.5 in x. With a normalised pair x would come to 0 and v would be smaller.
    const Vec3 across(0.5f - 2.0f, -0.03f, 1.0f);
    EXPECT_NEAR((*slant->getVertices())[2].v, 0.5f * length(across) / 2, 1e-6f);

    // Each call that gets past the distance test widens the last committed pair by the material's width, also
    // when it only replaces the growing pair.
    skid->setMaterialSkidMarkExtraWidth(4, 0.1f);
    RefPtr<SkidMark> wide = mark();
    wide->startMark({}, left(0), right(0), 4, 1.0f);
    const std::vector<SkidVertex>& w = *wide->getVertices();
    EXPECT_FLOAT_EQ(w[0].position.x, -0.1f);
    EXPECT_FLOAT_EQ(w[1].position.x, 2.1f);
    // The edges move out by 0.1 per call: -0.1, -0.2, -0.3 on the left and 2.1, 2.2, 2.3 on the
    // right, although no further pair is committed meanwhile.
    ASSERT_TRUE(wide->continueMark({}, left(0.3f), right(0.3f), 4, 1.0f));
    EXPECT_FLOAT_EQ(w[0].position.x, -0.2f);
    EXPECT_FLOAT_EQ(w[1].position.x, 2.2f);
    EXPECT_FLOAT_EQ(w[2].position.x, 0.0f) << "the new pair is not widened";
    ASSERT_TRUE(wide->continueMark({}, left(0.4f), right(0.4f), 4, 1.0f));
    EXPECT_EQ(wide->getCommitted(), 2u);
    EXPECT_FLOAT_EQ(w[0].position.x, -0.3f);
    EXPECT_FLOAT_EQ(w[1].position.x, 2.3f);
}

TEST_F(SkidMarkTest, TheMarkAsAGeometry) {
    RefPtr<SkidMark> m = mark();
    ISkidMark* asInterface = m.get();
    for (uint32_t id : {1u, 0xADCBF4FCu, 0x492FE0FEu, 0x047F7400u}) EXPECT_EQ(m->queryInterface(id), asInterface);
    EXPECT_EQ(m->queryInterface(0xAD3366FC), nullptr);
    EXPECT_EQ(m->getTemplate(), static_cast<IGeometryTemplate*>(skid.get()));
    EXPECT_EQ(m->getRenderKind(), 2u);
    EXPECT_TRUE(m->acceptsRenderPass(nullptr));
    EXPECT_EQ(skid->refCount(), 2u) << "the mark holds its template";
    Mat4 placed = Mat4::identity();
    placed.setRow(3, {1, 2, 3});
    m->setTransform(&placed);
    placed.setRow(3, {9, 9, 9});
    EXPECT_EQ(m->getTransform().row(3), Vec3(1, 2, 3)) << "copied";
    m->setExtraFactor(0.25f);
    EXPECT_EQ(m->getExtraFactor(), 0.25f);
    // Without startMark there is no committed pair to measure from, so the call refuses and writes
    // nothing.
    EXPECT_FALSE(m->continueMark({}, left(1), right(1), 0, 1.0f)) << "not started";
    EXPECT_TRUE(m->getVertices()->empty());
    m.reset();
    EXPECT_EQ(skid->refCount(), 1u);
    EXPECT_TRUE(skid->getMarks().empty());
}

}  // namespace
}  // namespace skidmarktest
}  // namespace meshtest
