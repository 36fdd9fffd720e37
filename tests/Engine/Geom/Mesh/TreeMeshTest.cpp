/*
 * Checks trees grown from a template that reads a small binary file: which files it accepts, when
 * it loads and drops them, and how a tree derives its scale, boxes, collision, colour and view. A
 * test usually writes the bytes with writeTree, makes a template with makeTree and calls grow,
 * which triggers the read and yields a tree or null. Trees of one template share its file data and
 * collision level but keep their own scale, boxes and transform. Growing shrinks a tree at random,
 * so tests that need exact numbers script the C library's draws or set the scale themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Core/Mat4.h"
#include "Engine/Geom/Mesh/TreeMesh.h"
#include "Engine/Io/File/MemStream.h"
#include "TreeFixture.h"
#include "support/LogCapture.h"
#include "support/RestoreGlobal.h"
#include "support/ScriptedCLibraryRandom.h"
#include "support/TestTerrain.h"

namespace treetest {
namespace treemeshtest {
namespace {

using TreeMeshTest = TreeFixture;

// Row 3 carries the translation, so the result moves a point by position and neither turns nor
// scales it.
Mat4 placedAt(const Vec3& position) {
    Mat4 m = Mat4::identity();
    m.setRow(3, position);
    return m;
}

std::string shown(const Vec3& v) {
    return std::to_string(v.x) + "/" + std::to_string(v.y) + "/" + std::to_string(v.z);
}

// The contact and normal mean something only when hit is true, so assert hit before reading them.
struct Hit {
    bool hit = false;
    Vec3 contact;
    Vec3 normal;
};

// Moves a point straight down by height and gathers what the collider reports. A drop of 20 from y
// = 10 ends at y = -10 and so passes a face at y = 3.
Hit dropOnto(IVectorCollider& collider, const Mat4& given, const Vec3& from, float height) {
    Hit h;
    float approach = 0, depth = 0, travel = 0;
    uint32_t material = 1;
    // The normal comes before the contact here; both are Vec3, so swapping them would still
    // compile.
    h.hit = collider.collide(false, given, from, Vec3(0, -height, 0), h.normal, h.contact, approach, depth, travel,
                             &material);
    return h;
}

// A test terrain with the shadow ambient a test gives.
class AmbientTerrain final : public testsupport::TestTerrain {
public:
    // Returns a reference to the member, so a test can change ambient after the terrain is
    // installed.
    const Vec3& getShadowAmbient() override { return ambient; }
    Vec3 ambient;
};

std::string textOf(const collisionstreamfixture::Stream& stream) {
    const std::vector<uint8_t> bytes = collisionstreamfixture::contents(stream);
    return std::string(bytes.begin(), bytes.end());
}

// One file and what must come of it. The vertex count also decides the expected faces and hit: 8
// means 12 faces and a hit, 0 means neither. It goes unchecked when loads is false.
struct FileCase {
    const char* what;
    std::optional<Bytes> file;  // none: no file at all
    bool loads;
    uint32_t vertices;
};

TEST_F(TreeMeshTest, ReadsTheFileOnFirstUseAndRefusesWhatDoesNotFit) {
    using namespace tm;
    // The bytes several bad files start with. Each of those cases extends its own copy,
    // Bytes(front), because front is const and has to stay the same for the next one.
    const Bytes front = head().append(boxes());
    // A refused file that exists is sound up to the part it tests, in file order: head, two boxes,
    // records, collision object, wide elements, short elements. The oversized counts show that a
    // length read from the file is held against the bytes that are left: 1000000 records are
    // announced with nothing behind them.
    const std::vector<FileCase> cases = {
        {"a trunk box", file(), true, 8},
        {"no collision object", file(noCollider()), true, 0},
        {"version 2", head(2).append(boxes()).append(records()).append(trunk()).append(elements()), false, 0},
        {"version 4", head(4).append(boxes()).append(records()).append(trunk()).append(elements()), false, 0},
        {"no file", std::nullopt, false, 0},
        {"a collision class nobody makes",
         Bytes(front).append(records()).u32(0x12345678).append(vdtest::boxCollisionStream(1)).append(elements()), false,
         0},
        {"a collision stream cut short", Bytes(front).append(records()).append(trunk().truncated(40)), false, 0},
        {"the second box cut short", head().vec3({-1, -3, -1}).vec3({1, 3, 1}).vec3({-2, 0, -2}), false, 0},
        {"a record count beyond the file", Bytes(front).u32(1000000), false, 0},
        {"a name length beyond the file", Bytes(front).u32(1).u32(0).u32(0).u32(1000).u32(0), false, 0},
        {"a wide element count beyond the file",
         Bytes(front).append(records()).append(noCollider()).u32(100).raw("x", 1), false, 0},
        {"a short element count beyond the file",
         Bytes(front).append(records()).append(noCollider()).u32(0).u32(3).u16(1), false, 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a name of its own, so the one without a file can't find a file written by
        // an earlier case. The index comes from the element's address, which works only while c is
        // a reference into cases.
        const std::string name = "case" + std::to_string(&c - cases.data());
        if (c.file) writeTree(name, *c.file);
        auto t = makeTree(name);
        auto tree = grow(*t);
        // Ends the test on a mismatch, because the checks further down dereference tree.
        ASSERT_EQ(static_cast<bool>(tree), c.loads);
        EXPECT_EQ(t->isLoaded(), c.loads);
        if (!c.loads) continue;
        EXPECT_EQ(t->getViewCount(), 8u);
        ASSERT_EQ(t->getRecords()[1].size(), 1u);
        EXPECT_EQ(t->getRecords()[1][0].name, "leaves");
        EXPECT_EQ(t->getRecords()[1][0].word1, 9u);
        EXPECT_EQ(t->getWideElements().size(), 1u);
        EXPECT_EQ(t->getShortElements(), (std::vector<uint16_t>{3, 4}));
        EXPECT_EQ(t->getExtents(), Vec3(1, 3, 0)) << "the horizontal reach and the half height";
        // The box runs from (-1, -3, -1) to (1, 3, 1), so a corner lies sqrt(1 + 9 + 1) = sqrt(11)
        // from its centre.
        EXPECT_FLOAT_EQ(t->getRadius(), std::sqrt(11.0f));
        EXPECT_EQ(tree->getLodCount(), 1u) << "a tree has one collision level";
        EXPECT_EQ(tree->getVertexCount(), c.vertices);
        // A box has six sides of two triangles each, which makes 12.
        EXPECT_EQ(tree->getFaceCount(), c.vertices ? 12u : 0u);
        EXPECT_EQ(dropOnto(*tree, Mat4::identity(), Vec3(0, 10, 0), 20).hit, c.vertices != 0);
    }
}

// The file's data lives as long as some tree uses it. A failed grow leaves the template unloaded
// but not marked as bad, so the same template succeeds once the file exists.
TEST_F(TreeMeshTest, AFailedReadIsTriedAgainAndTheLastTreeUnloadsTheFile) {
    auto t = makeTree("oak");
    EXPECT_FALSE(grow(*t)) << "no file yet";
    writeTree("oak", tm::file());
    auto first = grow(*t);
    auto second = grow(*t);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(t->getTreeCount(), 2u);
    first.reset();
    EXPECT_TRUE(t->isLoaded()) << "one tree still stands";
    second.reset();
    EXPECT_FALSE(t->isLoaded());
    EXPECT_FALSE(t->getColliders()[0]) << "the collider goes with the file";

    // The next tree reads the file again: a file that changed in between gives the new box.
    Bytes taller = tm::head().vec3({-1, -3, -1}).vec3({1, 7, 1}).vec3({-2, 0, -2}).vec3({2, 4, 2});
    // This file differs from the usual one in the box tops, 7 instead of 3 for the first box, so
    // the bounds tell which file was read.
    writeTree("oak", taller.append(tm::records()).append(tm::trunk()).append(tm::elements()));
    auto third = grow(*t);
    ASSERT_TRUE(third);
    EXPECT_EQ(t->getBounds().max.y, 7.0f);

    // A reload reads at once, whatever trees stand.
    writeTree("oak", tm::file());
    t->reload();
    EXPECT_TRUE(t->isLoaded());
    EXPECT_EQ(t->getBounds().max.y, 3.0f);
    // The random shrink leaves more than 0.82 of an axis, so the old box still reaches above 7 *
    // 0.82 = 5.74, while a box taken from the reloaded file couldn't pass 3. The limit of 5
    // separates the two whatever the draws were.
    EXPECT_GT(third->getBoundingBox().max.y, 5.0f) << "a standing tree keeps its own copy";
}

// One draw per axis, in the order x, y, z, multiplies the template's scale by 1 - (draw % 255) /
// 255 * 0.18. The second case shows the wrap: 509 acts like 254, and 255 acts like 0 and leaves z
// at 1.
TEST_F(TreeMeshTest, EachTreeShrinksItsTemplatesScalePerAxisByThreeDraws) {
    writeTree("oak", tm::file());
    auto t = makeTree("oak");
    struct ScaleCase {
        std::vector<int> draws;
        Vec3 scale;
    };
    // The largest remainder, 254, gives the strongest shrink: 1 - 254 * 0.18 / 255, about 0.8207.
    const float least = 1.0f - 254.0f * 0.6f / 255.0f * 0.3f;
    const std::vector<ScaleCase> cases = {
        {{0, 0, 0}, {1, 1, 1}},
        {{254, 509, 255}, {least, least, 1}},
        {{127, 0, 254}, {1.0f - 127.0f * 0.18f / 255.0f, 1, least}},
    };
    for (const ScaleCase& c : cases) {
        // Must exist before grow, since the draws are made while the tree is created; a fresh
        // script starts with each case.
        vdtest::ScriptedCLibraryRandom random(c.draws);
        auto tree = grow(*t);
        ASSERT_TRUE(tree);
        EXPECT_EQ(random.draws(), 3u);
        const Vec3 s = tree->getScale();
        EXPECT_FLOAT_EQ(s.x, c.scale.x);
        EXPECT_FLOAT_EQ(s.y, c.scale.y);
        EXPECT_FLOAT_EQ(s.z, c.scale.z);
        EXPECT_FLOAT_EQ(tree->getBoundingBox().max.y, 3.0f * c.scale.y) << "the file's box at the tree's scale";
        EXPECT_FLOAT_EQ(tree->getBoundingBox().min.x, -1.0f * c.scale.x);
        EXPECT_FLOAT_EQ(tree->getSecondBounds().max.z, 2.0f * c.scale.z);
        EXPECT_FLOAT_EQ(tree->getMaxScale(), std::max({c.scale.x, c.scale.y, c.scale.z}));
    }
    // With the library's own draws every axis stays within (0.82, 1].
    std::vector<RefPtr<TreeMesh>> forest;
    // A scale of exactly 0.82 would need a remainder of 255, which % 255 can't give, so the lower
    // limit is strict while 1 is allowed for a remainder of 0.
    for (int i = 0; i < 40; ++i) forest.push_back(grow(*t));
    for (const auto& tree : forest) {
        const Vec3 s = tree->getScale();
        for (float component : {s.x, s.y, s.z}) {
            EXPECT_GT(component, 0.82f);
            EXPECT_LE(component, 1.0f);
        }
    }
}

TEST_F(TreeMeshTest, ATreeCollidesWhereItsOwnTransformAndScalePlaceIt) {
    writeTree("oak", tm::file());
    auto t = makeTree("oak");
    auto tree = grow(*t);
    ASSERT_TRUE(tree);
    // Cancels the random shrink, so the trunk spans exactly y = -3 to 3 about the tree's origin.
    tree->setScale(Vec3(1, 1, 1));
    Mat4 transform = placedAt(Vec3(10, 5, 20));
    tree->setTransform(&transform);
    // The transform handed to the call is not the one used.
    const Mat4 elsewhere = placedAt(Vec3(-300, 0, -300));
    // The point falls from y = 20 to 0 at the tree's own x and z, where the trunk stands from 2 to
    // 8. The same drop at the place named by the argument has to miss.
    Hit h = dropOnto(*tree, elsewhere, Vec3(10, 20, 20), 20);
    ASSERT_TRUE(h.hit);
    EXPECT_NEAR(h.contact.y, 8.0f, 1e-4f) << "the trunk's top, 3 above the tree's origin";
    EXPECT_FALSE(dropOnto(*tree, elsewhere, Vec3(-300, 20, -300), 20).hit);

    // Moved only through its transform, the tree collides at its new place.
    transform.setRow(3, Vec3(40, 0, 40));
    tree->setTransform(&transform);
    EXPECT_FALSE(dropOnto(*tree, Mat4::identity(), Vec3(10, 20, 20), 20).hit);
    h = dropOnto(*tree, Mat4::identity(), Vec3(40, 20, 40), 20);
    ASSERT_TRUE(h.hit);
    EXPECT_NEAR(h.contact.y, 3.0f, 1e-4f);

    // Scaled, the trunk's faces lie where the scale puts them: a short movement that crosses a face hits it there,
    // one that stops short of it misses, at the scales a template's random shrink gives a tree.
    struct ScaleCase {
        Vec3 scale;
        Vec3 from;  // from the tree's origin
        Vec3 movement;
        bool hits;
        Vec3 contact;  // from the tree's origin
        Vec3 normal;
    };
    // The scale multiplies the trunk's faces at y = 3 and x = 1. In the first row the top lies at
    // 3 * 0.95 = 2.85 and the point goes from 2.95 to 2.75, across it; in the second it goes from
    // 3.0 to 2.9 and stops short. The third and fourth rows do the same at the side x = 0.9. The
    // last row's scale stays on the tree for the checks after the loop, so new rows belong before
    // it.
    const ScaleCase cases[] = {
        {Vec3(0.9f, 0.95f, 0.85f), Vec3(0, 2.95f, 0), Vec3(0, -0.2f, 0), true, Vec3(0, 2.85f, 0), Vec3(0, 1, 0)},
        {Vec3(0.9f, 0.95f, 0.85f), Vec3(0, 3.0f, 0), Vec3(0, -0.1f, 0), false, {}, {}},
        {Vec3(0.9f, 0.9f, 0.9f), Vec3(0.95f, 0, 0), Vec3(-0.1f, 0, 0), true, Vec3(0.9f, 0, 0), Vec3(1, 0, 0)},
        {Vec3(0.9f, 0.9f, 0.9f), Vec3(1.0f, 0, 0), Vec3(-0.05f, 0, 0), false, {}, {}},
        {Vec3(1, 0.9f, 1), Vec3(0, 2.8f, 0), Vec3(0, -0.2f, 0), true, Vec3(0, 2.7f, 0), Vec3(0, 1, 0)},
        {Vec3(1, 0.5f, 1), Vec3(0, 20, 0), Vec3(0, -20, 0), true, Vec3(0, 1.5f, 0), Vec3(0, 1, 0)},
    };
    const Vec3 origin(40, 0, 40);
    for (const ScaleCase& c : cases) {
        tree->setScale(c.scale);
        Vec3 normal, contact;
        float approach = 0, depth = 0, travel = 0;
        // The identity is passed although the tree stands at (40, 0, 40), and the material pointer
        // is null, so the loop also covers a caller that doesn't ask for the material.
        const bool hit = tree->collide(false, Mat4::identity(), add(origin, c.from), c.movement, normal, contact,
                                       approach, depth, travel, nullptr);
        const std::string what = "scale " + shown(c.scale) + " from " + shown(c.from);
        ASSERT_EQ(hit, c.hits) << what;
        if (!hit) continue;
        EXPECT_NEAR(length(sub(contact, add(origin, c.contact))), 0.0f, 1e-4f) << what << ": at " << shown(contact);
        EXPECT_NEAR(length(sub(normal, c.normal)), 0.0f, 1e-4f) << what << ": normal " << shown(normal);
    }
    // Left from the last row: the y scale of 0.5 shows on the diagonal, while the position in row
    // 3 stays unscaled.
    EXPECT_FLOAT_EQ(tree->getWorld().m[1][1], 0.5f);
    EXPECT_EQ(tree->getWorld().row(3), Vec3(40, 0, 40));
    EXPECT_FALSE(collisionScaleActive) << "the scale is the call's alone";
    EXPECT_FLOAT_EQ(tree->getBasePoint().y, 0.5f * -3.0f) << "the position with the scaled foot of the box";
    // The template's extents (1, 3, 0) times the scale (1, 0.5, 1).
    EXPECT_EQ(tree->getScaledExtents(), Vec3(1, 1.5f, 0));
}

// The selection is shared, so b makes the bad request and a is examined afterwards. With one level
// in the list, 0 is the only valid index; 1 logs an error and leaves a colliding on the same mesh.
TEST_F(TreeMeshTest, TheCollisionLevelIsSharedAndOneBeyondTheListIsRefused) {
    writeTree("oak", tm::file());
    auto t = makeTree("oak");
    auto a = grow(*t);
    auto b = grow(*t);
    ASSERT_TRUE(a && b);
    vdtest::LogCapture log;
    a->setLod(0);
    EXPECT_TRUE(log.empty());
    b->setLod(1);
    ASSERT_EQ(log.count(c_DTError), 1u);
    EXPECT_TRUE(log.contains("Cannot set lod 1 that exceeds the total number of lods 1"));
    EXPECT_EQ(a->getLod(), 0u) << "the selection stays inside the list";
    EXPECT_EQ(a->getVertexCount(), 8u);
    EXPECT_TRUE(dropOnto(*a, Mat4::identity(), Vec3(0, 10, 0), 20).hit);
}

TEST_F(TreeMeshTest, ColourLightColourAndTheSavedLines) {
    writeTree("oak", tm::file());
    auto t = makeTree("oak");
    t->setColor(Vec3(1, 0.5f, 0));
    t->setShadowAmbient(Vec3(10, 300, -50));
    // Growing the tree uses the first three draws, and zeros mean no shrink, which keeps a scale
    // line out of the first saved text. The other three are left for setShadowValue, for red,
    // green and blue in that order.
    vdtest::ScriptedCLibraryRandom random({0, 0, 0, 4, 0, 7});
    auto tree = grow(*t);
    ASSERT_TRUE(tree);
    // Half of 255 is 127.5 and is cut to 127, so the colour reads back as 127 / 255 = 0.498039,
    // the number in the saved line too.
    EXPECT_EQ(tree->getColour(), (std::array<uint8_t, 4>{0, 127, 255, 255})) << "blue, green, red, alpha";
    EXPECT_EQ(tree->getColor(), Vec3(1, 127.0f / 255.0f, 0));

    // Red: 255 + 4 - 4, times (100 + 55) / 255, plus 10; green: 127 + 0 - 4, likewise, plus 300, stops at 255;
    // blue: 0 + 7 - 4, likewise, less 50, stops at 0.
    AmbientTerrain ground;
    ground.ambient = Vec3(55, 55, 55);
    // Keep ground declared before restore: locals are destroyed in reverse, so the global lets go
    // of ground before ground is gone.
    vdtest::RestoreGlobal<ITerrain*> restore(terrain, &ground);
    tree->setShadowValue(100.0f, -1.0f);
    EXPECT_EQ(tree->getLightColour()[2], 165);
    EXPECT_EQ(tree->getLightColour()[1], 255);
    EXPECT_EQ(tree->getLightColour()[0], 0);

    collisionstreamfixture::Stream out;
    ASSERT_TRUE(tree->saveAsScript(&*out));
    EXPECT_EQ(textOf(out), "Object.geometry.color 1/0.498039/0\n");
    // White drops the color line, which leaves the scale line alone in the next text.
    tree->setColor(Vec3(1, 1, 1));
    tree->setScale(Vec3(0.5f, 1, 2));
    collisionstreamfixture::Stream scaled;
    ASSERT_TRUE(tree->saveAsScript(&*scaled));
    EXPECT_EQ(textOf(scaled), "Object.geometry.scale 0.5/1/2\n");
    tree->setScale(Vec3(1, 1, 1));
    collisionstreamfixture::Stream plain;
    ASSERT_TRUE(tree->saveAsScript(&*plain));
    EXPECT_EQ(textOf(plain), "") << "white and unscaled: nothing to say";

    collisionstreamfixture::Stream templateLines;
    ASSERT_TRUE(t->saveAsScript(&*templateLines));
    EXPECT_EQ(textOf(templateLines), "GeometryTemplate.create TreeMesh oak\n");
}

TEST_F(TreeMeshTest, AZeroScaleComponentNeverDivides) {
    writeTree("oak", tm::file());
    auto t = makeTree("oak");
    t->setScale(Vec3(1, 0, 1));
    vdtest::ScriptedCLibraryRandom random({0});
    auto tree = grow(*t);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->getBoundingBox().max.y, 0.0f);
    // The tree's box is flat in y at this point, so deriving the new box from it by dividing out
    // the old scale would mean 0 / 0. Starting from the template's box instead gives -3 * 2 = -6
    // for the lower y.
    tree->setScale(Vec3(2, 2, 2));
    EXPECT_EQ(tree->getBoundingBox().min, Vec3(-2, -6, -2)) << "the template's box at the new scale";
    EXPECT_EQ(tree->getSecondBounds().max, Vec3(4, 8, 4));
    EXPECT_TRUE(std::isfinite(tree->getRadius()));
    EXPECT_FLOAT_EQ(tree->getRadius(), std::sqrt(4.0f + 36.0f + 4.0f));
}

TEST_F(TreeMeshTest, TheViewIndexFollowsTheViewersSideOfTheTree) {
    writeTree("oak", tm::file());
    auto t = makeTree("oak");
    auto tree = grow(*t);
    ASSERT_TRUE(tree);
    Mat4 transform = Mat4::identity();
    tree->setTransform(&transform);
    struct ViewCase {
        Vec3 viewer;
        uint32_t view;
    };
    // The index grows from +z by way of +x, in eighths of a turn: +x is a quarter turn, view 2, -x
    // three quarters, view 6, and halfway between -x and +z is view 7. Exactly half a turn, along
    // -z, is expected as 3 and not 4. The first viewer stands 5 higher and still gets view 0.
    for (const ViewCase& c : std::vector<ViewCase>{{{0, 5, 10}, 0}, {{10, 0, 0}, 2}, {{0, 0, -10}, 3},
                                                   {{-10, 0, 0}, 6}, {{-10, 0, 10}, 7}}) {
        SCOPED_TRACE(c.viewer.x);
        EXPECT_EQ(tree->getViewIndex(c.viewer), c.view);
    }
    // Turned half about, the tree faces the other way.
    Mat4 turned = Mat4::identity();
    turned.setRotationY(180.0f);
    tree->setTransform(&turned);
    // In the turned tree's own frame this viewer is at (1, 0, 10), about 6 degrees off its +z axis
    // and within view 0. The small x offset keeps the result from hanging on rounding at the axis
    // itself.
    EXPECT_EQ(tree->getViewIndex(Vec3(-1, 0, -10)), 0u);
}

TEST_F(TreeMeshTest, TheTemplateWritesTheFileFormItReads) {
    writeTree("oak", tm::file());
    auto t = makeTree("oak");
    auto tree = grow(*t);
    ASSERT_TRUE(tree);
    collisionstreamfixture::Stream out;
    ASSERT_TRUE(t->save(*out));
    EXPECT_EQ(collisionstreamfixture::contents(out), tm::file().data());

    // The tools' way: data given, saved through the file manager, read back by a template of its own.
    auto trunk = RefPtr<SimpleCollisionMesh>::adopt(new SimpleCollisionMesh());
    auto loaded = collisionstreamfixture::streamOf(vdtest::boxCollisionStream(Vec3(2, 2, 2)));
    ASSERT_TRUE(trunk->load(*loaded));
    // The saving template is named with the folder and the reading one without it, yet both reach
    // the same file.
    auto made = makeTree("treemesh/pine");
    BoundingBox box;
    box.min = Vec3(-2, -2, -2);
    box.max = Vec3(2, 2, 2);
    // Four views instead of the usual 8, and a box of its own, so the checks below can't pass on
    // data from the oak file.
    made->assign(4, box, box, trunk.get());
    ASSERT_TRUE(made->saveFile());
    auto pine = makeTree("pine");
    auto again = grow(*pine);
    ASSERT_TRUE(again);
    EXPECT_EQ(pine->getViewCount(), 4u);
    EXPECT_EQ(again->getVertexCount(), 8u);
    EXPECT_EQ(pine->getBounds().max, Vec3(2, 2, 2));
}

}  // namespace
}  // namespace treemeshtest
}  // namespace treetest
