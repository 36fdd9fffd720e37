/*
 * Checks a triangle mesh that is filled by hand or from a stream and then answers where a moving
 * point first meets one of its faces. Most collision tests run against the same floor and plate,
 * through a wrapper that gathers all outputs into one record. Collisions also depend on a global
 * scale, which is shared state, so the tests that change it use a fixture that resets it. The
 * stream tests write, reload and damage the version 5 layout.
 */
#include "Engine/Geom/Collision/SimpleCollisionMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/Engine/Geom/Collision/CollisionStreamFixture.h"
#include "tests/support/LogCapture.h"

namespace simplecollisionmeshtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using namespace collisionstreamfixture;

using Mesh = RefPtr<SimpleCollisionMesh>;

Mesh newMesh() { return Mesh::adopt(new SimpleCollisionMesh()); }

// A floor at y = 1 (material 3, and again as material 7) under a plate at y = 3 (material 90), both the triangle
// over x, z from 1 to 5 with x + z <= 6, facing up. The box reaches down to the origin.
Mesh floorAndPlate() {
    Mesh mesh = newMesh();
    // The floor gets vertices 0 to 2 and the plate 3 to 5. The corner order makes (c - a) x (b -
    // a) = (0, 0, 4) x (4, 0, 0) = (0, 16, 0), so both faces look up and stop only downward
    // movement.
    for (float y : {1.0f, 3.0f}) {
        mesh->addVertex({1, y, 1});
        mesh->addVertex({5, y, 1});
        mesh->addVertex({1, y, 5});
    }
    mesh->addFace(0, 1, 2, 3);
    mesh->addFace(0, 1, 2, 7);
    mesh->addFace(3, 4, 5, 90);
    mesh->finish();
    return mesh;
}

void expectNear(const Vec3& got, const Vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// The sevens are marks that no expected hit produces; an output that still holds 7 after a call
// was not written.
struct Hit {
    bool hit = false;
    Vec3 normal{7, 7, 7}, contact{7, 7, 7};
    float approach = 7, depth = 7, travel = 7;
    uint32_t material = 0;
};

Hit collide(IVectorCollider& collider, const Mat4& at, const Vec3& point, const Vec3& movement,
            const uint32_t* materialIn) {
    Hit h;
    // The material goes both ways: the value passed in is the one asked with, and a hit replaces
    // it with the face's material. Without an input the collider gets a null pointer and the
    // record keeps 0.
    if (materialIn) h.material = *materialIn;
    h.hit = collider.collide(false, at, point, movement, h.normal, h.contact, h.approach, h.depth, h.travel,
                             materialIn ? &h.material : nullptr);
    return h;
}

// Maps mesh (x, y, z) to (x + 10, -z, y), so the plate's contact (2, 3, 2) appears at (12, -2, 3)
// and its upward normal as +z.
Mat4 turnedAboutXAndMoved() {
    Mat4 m = Mat4::fromRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
    m.m[3][0] = 10;
    return m;
}

TEST(SimpleCollisionMesh, AnswersTheEarliestCrossingInTheMeshFrame) {
    const Mesh mesh = floorAndPlate();
    // Asking with 0 lets the point through the plate of material 90 down to the floor; 1, 5 or no
    // material at all stops at the plate.
    const uint32_t zero = 0, five = 5, one = 1;
    struct Case {
        const char* what;
        Mat4 at;
        Vec3 point, movement;
        const uint32_t* materialIn;
        bool hit;
        Vec3 contact, normal;
        float depth, travel;
        uint32_t material;
    };
    const Mat4 id = Mat4::identity();
    // Depth is the end point's signed distance from the face's plane, and travel is the part of
    // the movement left after the contact, negated. Falling from y = 4 to 0 meets the plate at 3,
    // leaving -3 for both. Floor and duplicate floor are crossed at the same moment, and the first
    // face added wins.
    const Case cases[] = {
        {"the plate comes first", id, {2, 4, 2}, {0, -4, 0}, &five, true, {2, 3, 2}, {0, 1, 0}, -3, -3, 90},
        {"asking with 0 passes over material 90; of equal crossings the first face", id, {2, 4, 2}, {0, -4, 0},
         &zero, true, {2, 1, 2}, {0, 1, 0}, -1, -1, 3},
        {"no material asked", id, {2, 4, 2}, {0, -4, 0}, nullptr, true, {2, 3, 2}, {0, 1, 0}, -3, -3, 0},
        {"turned and moved", turnedAboutXAndMoved(), {12, -2, 4}, {0, 0, -4}, &one, true, {12, -2, 3}, {0, 0, 1},
         -3, -3, 90},
        {"from below", id, {2, 0, 2}, {0, 4, 0}, &one, false, {}, {}, 0, 1e9f, 0},
        {"in the box beside the triangles", id, {4.5f, 4, 4.5f}, {0, -4, 0}, &one, false, {}, {}, 0, 1e9f, 0},
        {"touching the box", id, {5, 2, 2}, {1, 0, 0}, &one, false, {}, {}, 0, 1e9f, 0},
        {"in the box only by its origin corner", id, {0.5f, 0.5f, 0.5f}, {0.2f, 0, 0}, &one, false, {}, {}, 0, 1e9f,
         0},
        {"outside the box", id, {5.5f, 2, 2}, {1, 0, 0}, &one, false, {}, {}, 0, 7, 0},
    };
    for (const Case& c : cases) {
        const Hit h = collide(*mesh, c.at, c.point, c.movement, c.materialIn);
        ASSERT_EQ(h.hit, c.hit) << c.what;
        EXPECT_EQ(h.approach, 7.0f) << c.what;  // never written
        if (!c.hit) {
            // Travel tells the two kinds of miss apart: 1e9 means the search ran and found
            // nothing, while 7 means the box already ruled the movement out. Touching the box
            // counts as being in it.
            EXPECT_EQ(h.travel, c.travel) << c.what;
            continue;
        }
        expectNear(h.contact, c.contact, c.what);
        expectNear(h.normal, c.normal, c.what);
        EXPECT_NEAR(h.depth, c.depth, 1e-5f) << c.what;
        EXPECT_NEAR(h.travel, c.travel, 1e-5f) << c.what;
        EXPECT_EQ(h.material, c.material) << c.what;
    }
}

// The scale is global, so a test that left it on would change every later collision in the
// program. TearDown runs even when an ASSERT ends the test early.
class ScaledMesh : public ::testing::Test {
protected:
    void TearDown() override {
        collisionScaleActive = false;
        collisionScale = Vec3();
    }
};

TEST_F(ScaledMesh, ReportsWorldContactsUnitNormalsAndWorldDepths) {
    const Mesh mesh = floorAndPlate();
    collisionScaleActive = true;
    collisionScale = Vec3(2, 2, 2);
    const uint32_t one = 1;
    // In mesh units this is the fall from (2, 4, 2) to (2, 0, 2). The plate at 3 stands at 6 in
    // the world, so contact, depth and travel all come back doubled while the normal keeps length
    // 1.
    Hit h = collide(*mesh, Mat4::identity(), {4, 8, 4}, {0, -8, 0}, &one);
    ASSERT_TRUE(h.hit);
    expectNear(h.contact, {4, 6, 4}, "uniform");
    expectNear(h.normal, {0, 1, 0}, "uniform");
    EXPECT_NEAR(h.depth, -6, 1e-5f);
    EXPECT_NEAR(h.travel, -6, 1e-5f);
    EXPECT_EQ(h.material, 90u);

    // The plane x + y = 2 stretched to twice its width in x becomes x / 2 + y = 2.
    const Mesh slope = newMesh();
    slope->addVertex({0, 2, 0});
    slope->addVertex({2, 0, 0});
    slope->addVertex({0, 2, 4});
    slope->addFace(0, 1, 2, 1);
    slope->finish();
    collisionScale = Vec3(2, 1, 1);
    // At x = 1 the stretched plane is at y = 1.5, and the movement ends 0.5 lower at y = 1. The
    // normal (0.5, 1, 0) normalises to (0.447, 0.894, 0), so the depth is -0.5 * 0.894 = -0.447. A
    // normal has to be divided by the scale; multiplying it like a position would tilt it the
    // wrong way.
    h = collide(*slope, Mat4::identity(), {1, 3, 1}, {0, -2, 0}, &one);
    ASSERT_TRUE(h.hit);
    expectNear(h.contact, {1, 1.5f, 1}, "stretched");
    expectNear(h.normal, {0.4472136f, 0.8944272f, 0}, "stretched");
    EXPECT_NEAR(h.depth, -0.4472136f, 1e-5f);
    EXPECT_NEAR(h.travel, -0.5f, 1e-5f);

    // The scale vector keeps its value, so this also shows that the flag alone decides whether it
    // is applied.
    collisionScaleActive = false;
    h = collide(*slope, Mat4::identity(), {0.5f, 3, 1}, {0, -2, 0}, &one);
    ASSERT_TRUE(h.hit);
    expectNear(h.normal, {0.70710677f, 0.70710677f, 0}, "unscaled");
    EXPECT_NEAR(h.depth, -0.35355339f, 1e-5f);
}

TEST(SimpleCollisionMesh, TheBuilderGivesVerticesTheLastFacesMaterialAndTheBoxFromTheOrigin) {
    const Mesh mesh = floorAndPlate();
    ASSERT_EQ(mesh->getVertexCount(), 6u);
    // The first three vertices are used by the face of material 3 and then by that of material 7,
    // and the later face wins.
    const uint32_t materials[] = {7, 7, 7, 90, 90, 90};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(mesh->getVertices()[i].material, materials[i]) << i;
    // No vertex lies below 1 in any axis, yet the minimum is zero because the box grows from the
    // origin.
    EXPECT_EQ(mesh->getBoundingBox().min, Vec3(0, 0, 0));
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3(5, 3, 5));
    ASSERT_EQ(mesh->getFaceCount(), 3u);
    EXPECT_EQ(mesh->getFaces()[2].material, 90u);
    // The tree's datum carries the face's material here, which lets a collision report it.
    EXPECT_EQ(mesh->getTree().getFaces()[2].datum, 90u);

    // There are no detail levels: the request is ignored and the vertices stay the same.
    mesh->setLod(3);
    EXPECT_EQ(mesh->getLod(), 0u);
    EXPECT_EQ(mesh->getLodCount(), 0u);
    EXPECT_EQ(mesh->getVertexCount(), 6u);
}

TEST(SimpleCollisionMesh, AMeshWithoutExtentStaysOneLeafAndSaysSo) {
    // Must exist before the mesh is built, because the message is logged during the build.
    vdtest::LogCapture log;
    const Mesh mesh = newMesh();
    for (int i = 0; i < 3; ++i) mesh->addVertex({0, 0, 0});
    for (int i = 0; i < 12; ++i) mesh->addFace(0, 1, 2, 1);
    mesh->finish();
    EXPECT_TRUE(log.contains("Bounding box is zero for collisionmesh"));
    EXPECT_EQ(log.count(c_DTError), 1u);
    // With all corners in one point there is no extent to divide, so the root keeps all twelve
    // faces itself.
    EXPECT_EQ(mesh->getTree().getRoot().faceCount, 12u);
    EXPECT_EQ(mesh->getTree().getNodeCount(), 0u);
}

TEST(SimpleCollisionMesh, AnswersItsThreeViews) {
    const Mesh mesh = newMesh();
    IBase* collider = interfaceOf<IVectorCollider>(mesh.get());
    IBase* collisionMesh = interfaceOf<ICollisionMesh>(mesh.get());
    IBase* persist = interfaceOf<IStreamPersist>(mesh.get());
    const struct {
        uint32_t id;
        IBase* view;
    } cases[] = {{1, collider},       {0xB54616FC, collider}, {0xD0867DFB, collisionMesh},
                 {2, persist},        {0x53CE75FE, persist},  {0x852DC2FD, nullptr},
                 {0xD10DC2FB, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(mesh->queryInterface(c.id), c.view) << std::hex << c.id;
    // The cast from the plain base pointer is valid only because this pointer came from the
    // persist view; another view's pointer would not do.
    EXPECT_EQ(static_cast<IStreamPersist*>(persist)->getClassId(), 0xEB97C2FAu);
    EXPECT_TRUE(mesh->isValid());
    // Still 1 after the queries above, so asking for a view does not add a reference that the
    // caller would have to release.
    EXPECT_EQ(mesh->refCount(), 1u);
}

// The head of a version-5 stream: vertices at the positions with material 0, then the faces.
Bytes meshHead(uint32_t version, const std::vector<Vec3>& vertices,
               const std::vector<std::array<uint16_t, 4>>& faces) {
    Bytes b;
    b.u32(version).u32(static_cast<uint32_t>(vertices.size()));
    // A vertex takes 16 bytes: 12 for the position, 2 for the material and 2 of filler. The filler
    // is not zero, so a reader that took it for part of the low material bits would be noticed.
    for (const Vec3& v : vertices) b.vec3(v).u16(0).u16(0xABCD);
    b.u32(static_cast<uint32_t>(faces.size()));
    for (const auto& f : faces) b.u16(f[0]).u16(f[1]).u16(f[2]).u16(f[3]);
    return b;
}

TEST(SimpleCollisionMesh, SavesVersionFiveAndLoadsItBack) {
    const Mesh built = floorAndPlate();
    const Stream out = emptyStream();
    EXPECT_TRUE(built->save(*out));
    const std::vector<uint8_t> bytes = contents(out);
    EXPECT_EQ(u32At(bytes, 0), 5u);
    EXPECT_EQ(u32At(bytes, 4), 6u);
    EXPECT_EQ(u32At(bytes, 8 + 12), 7u);  // the first vertex's material
    EXPECT_EQ(u32At(bytes, 8 + 6 * 16), 3u);
    // Vertices start at 8 and take 6 * 16 bytes, the face count takes 4, and each face 8. The
    // third face is thus at 124, and the word at 128 holds its last vertex in the low half and its
    // material in the high half.
    EXPECT_EQ(u32At(bytes, 8 + 6 * 16 + 4 + 2 * 8 + 4), 90u << 16 | 5u);  // the plate: 3 4 5 90
    EXPECT_EQ(u32At(bytes, 8 + 6 * 16 + 4 + 3 * 8), 3u);  // the tree's reference total

    const Mesh loaded = newMesh();
    ASSERT_TRUE(loaded->load(*streamOf(bytes)));
    ASSERT_EQ(loaded->getVertexCount(), 6u);
    EXPECT_EQ(loaded->getVertices()[4].y, 3.0f);
    EXPECT_EQ(loaded->getFaceCount(), 3u);
    EXPECT_EQ(loaded->getBoundingBox().min, Vec3(0, 0, 0));
    EXPECT_EQ(loaded->getBoundingBox().max, Vec3(5, 3, 5));
    EXPECT_TRUE(loaded->getTree().isLoaded());
    const Stream again = emptyStream();
    EXPECT_TRUE(loaded->save(*again));
    // Saving the loaded mesh must reproduce the stream byte for byte, so nothing is lost or
    // reordered on the way through.
    EXPECT_EQ(contents(again), bytes);
    const uint32_t zero = 0;
    const Hit h = collide(*loaded, Mat4::identity(), {2, 4, 2}, {0, -4, 0}, &zero);
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.material, 3u);

    // Other versions are refused however good the rest.
    for (uint32_t version : {4u, 6u}) {
        std::vector<uint8_t> other = bytes;
        // The version is the first little-endian word, so changing its lowest byte is enough.
        other[0] = static_cast<uint8_t>(version);
        EXPECT_FALSE(newMesh()->load(*streamOf(other))) << version;
    }

    // The two bytes after a vertex's material are read and carry nothing.
    Bytes head = meshHead(5, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2, 4}});
    head.append(singleLeafTree(1));
    const Mesh padded = newMesh();
    ASSERT_TRUE(padded->load(*streamOf(head)));
    EXPECT_EQ(padded->getVertices()[1].material & 0xFFFFu, 0u);
}

TEST(SimpleCollisionMesh, RefusesStreamsWhoseCountsOrNumbersDoNotHold) {
    const std::vector<Vec3> three{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    std::vector<std::pair<std::string, Bytes>> cases;
    const auto add = [&](const char* what, Bytes bytes) { cases.emplace_back(what, std::move(bytes)); };
    add("vertex count beyond the stream", Bytes().u32(5).u32(1000000).vec3({}).u32(0));
    // Two vertices are announced; the second has its position but ends before its material.
    add("vertices cut short", Bytes().u32(5).u32(2).vec3({}).u32(0).vec3({}));
    add("face count beyond the stream", Bytes().u32(5).u32(0).u32(1000000).u32(0));
    // The first 56 bytes are version, vertex count and three vertices. A new face count of 1
    // follows, with only two of the face's four numbers.
    add("faces cut short", meshHead(5, three, {}).truncated(4 + 4 + 48).u32(1).u16(0).u16(1));
    add("face vertex beyond the vertices", meshHead(5, three, {{0, 1, 3, 0}}).append(singleLeafTree(1)));
    {
        Bytes tree;
        // The mesh's own face is in order here and only the tree's copy names vertex 3, so the
        // tree's records need a check of their own.
        tree.treeCounts(1, 0, 1).face({0, 1, 0}, 0, 1, 3, 0).leaf({0});
        add("tree record's vertex beyond the vertices", meshHead(5, three, {{0, 1, 2, 0}}).append(tree));
    }
    add("tree missing", meshHead(5, three, {{0, 1, 2, 0}}));
    {
        Bytes tree;
        // The leaf refers to face 4, but the tree holds a single face, number 0.
        tree.treeCounts(1, 0, 1).face({0, 1, 0}, 0, 1, 2, 0).leaf({4});
        add("tree lists a face it lacks", meshHead(5, three, {{0, 1, 2, 0}}).append(tree));
    }
    for (const auto& [what, bytes] : cases) EXPECT_FALSE(newMesh()->load(*streamOf(bytes))) << what;

    // The well-formed neighbour of these loads.
    EXPECT_TRUE(newMesh()->load(*streamOf(meshHead(5, three, {{0, 1, 2, 0}}).append(singleLeafTree(1)))));
}

}  // namespace
}  // namespace simplecollisionmeshtest
