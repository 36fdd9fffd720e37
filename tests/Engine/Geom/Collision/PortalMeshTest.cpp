/*
 * Loads portal meshes from byte streams assembled in memory and checks the triangles, bounds,
 * crossings and saved bytes that result. Most tests start from the same two squares: one helper
 * writes the polygon part of a stream, and streams of version 2 and up get a tree appended behind
 * it. A mesh must be loaded before it is queried, so a shared helper does both creation and
 * loading, while the refusal test calls load itself because it expects failure.
 */
#include "Engine/Geom/Collision/PortalMesh.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/Engine/Geom/Collision/CollisionStreamFixture.h"

namespace portalmeshtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using namespace collisionstreamfixture;

using Polygons = std::vector<std::vector<Vec3>>;
using Mesh = RefPtr<PortalMesh>;

// Two squares over x, y 0 .. 2, at z = 0 and z = 0.5; both face -z, so a movement towards +z crosses them.
const Polygons c_squares{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
                         {{0, 0, 0.5f}, {2, 0, 0.5f}, {2, 2, 0.5f}, {0, 2, 0.5f}}};
// The normal of a polygon with corners a, b, c runs along (c - a) x (b - a). For the first square
// that is (2, 2, 0) x (2, 0, 0) = (0, 0, -4), which normalises to this value.
const Vec3 c_facing(0, 0, -1);

// Writes the version, the polygon count and, for each polygon, its corner count and corners.
// Corners are not shared between polygons, so vertex numbers run on from one to the next: the
// second square owns 4 to 7. No tree is written, whatever the version says.
Bytes polygonsStream(uint32_t version, const Polygons& polygons) {
    Bytes b;
    b.u32(version).u32(static_cast<uint32_t>(polygons.size()));
    for (const auto& p : polygons) {
        b.u32(static_cast<uint32_t>(p.size()));
        for (const Vec3& v : p) b.vec3(v);
    }
    return b;
}

// The tree a version-4 stream of the two squares carries: one leaf of their four fan triangles.
Bytes squaresTree() {
    Bytes b;
    b.treeCounts(4, 0, 4);
    // Each record holds a normal, three vertex numbers and the polygon the triangle came from. A
    // fan keeps the polygon's first vertex and pairs it with successive neighbours, giving 0 1 2
    // and 0 2 3, then 4 5 6 and 4 6 7.
    b.face(c_facing, 0, 1, 2, 0).face(c_facing, 0, 2, 3, 0).face(c_facing, 4, 5, 6, 1).face(c_facing, 4, 6, 7, 1);
    return b.leaf({0, 1, 2, 3});
}

// A failed load is reported with EXPECT because ASSERT macros cannot be used in a function that
// returns a value; the caller then carries on with the mesh as it is.
Mesh load(const Bytes& bytes) {
    Mesh mesh = Mesh::adopt(new PortalMesh());
    EXPECT_TRUE(mesh->load(*streamOf(bytes)));
    return mesh;
}

TEST(PortalMesh, OldStreamsGetATreeOverTheFanTrianglesOfTheirPolygons) {
    Polygons polygons = c_squares;
    polygons.push_back({{5, 5, 5}, {6, 5, 5}});  // too few corners for a triangle
    polygons.push_back({{0, 3, 1}, {1, 3, 1}, {0, 4, 1}});
    for (uint32_t version : {0u, 1u}) {
        const Mesh mesh = load(polygonsStream(version, polygons));
        const BspTree& tree = mesh->getTree();
        EXPECT_FALSE(tree.isLoaded()) << version;
        // The two-corner polygon yields no triangle but still uses up two vertex numbers and one
        // polygon number. The last triangle therefore starts at 4 + 4 + 2 = 10 and belongs to
        // polygon 3.
        const uint32_t expected[][4] = {{0, 1, 2, 0}, {0, 2, 3, 0}, {4, 5, 6, 1}, {4, 6, 7, 1}, {10, 11, 12, 3}};
        ASSERT_EQ(tree.getFaces().size(), std::size(expected)) << version;
        for (size_t i = 0; i < std::size(expected); ++i) {
            const BspFace& f = tree.getFaces()[i];
            EXPECT_EQ(f.vertex[0], expected[i][0]) << i;
            EXPECT_EQ(f.vertex[1], expected[i][1]) << i;
            EXPECT_EQ(f.vertex[2], expected[i][2]) << i;
            EXPECT_EQ(f.datum, expected[i][3]) << i;
        }
        EXPECT_EQ(tree.getFaces()[0].normal, c_facing);
        EXPECT_EQ(mesh->getBoundingBox().min, Vec3(0, 0, 0));
        // The maximum comes from the two-corner polygon, so the box covers corners that no
        // triangle uses.
        EXPECT_EQ(mesh->getBoundingBox().max, Vec3(6, 5, 5));
    }
}

TEST(PortalMesh, ACrossingRunsAgainstThePortalsNormalInTheChosenDirection) {
    const Mesh mesh = load(polygonsStream(1, c_squares));
    // Points are multiplied as rows, with the translation in the last row, so mesh (x, y, z) lands
    // at (z + 5, y, -x). The crossing at mesh (1, 1, 0) is thus reported at (5, 1, -1).
    Mat4 turned = Mat4::fromRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    turned.m[3][0] = 5;
    const Mat4 id = Mat4::identity();
    // Depth is the signed distance of the tested segment's end from the portal's plane, negative
    // behind it. Ending at z = 1 gives -1 for the first square and -0.5 for the second: forward
    // keeps the smaller, backward the larger. An end exactly on the plane counts as crossed, a
    // start on it does not.
    const struct {
        const char* what;
        Mat4 transform;
        Vec3 a, b;
        bool forward;
        bool hit;
        uint32_t portal;
        Vec3 point, normal;
        float depth;
    } cases[] = {
        {"forward keeps the end deepest behind", id, {1, 1, -1}, {1, 1, 1}, true, true, 0, {1, 1, 0}, c_facing, -1},
        {"backward tests b to a and keeps the least deep", id, {1, 1, 1}, {1, 1, -1}, false, true, 1,
         {1, 1, 0.5f}, c_facing, -0.5f},
        {"with the normals nothing is crossed", id, {1, 1, 1}, {1, 1, -1}, true, false, 0, {}, {}, FLT_MAX},
        {"the same backward", id, {1, 1, -1}, {1, 1, 1}, false, false, 0, {}, {}, -FLT_MAX},
        {"ending on a portal's plane", id, {1, 1, -1}, {1, 1, 0}, true, true, 0, {1, 1, 0}, c_facing, 0},
        {"starting on a portal's plane", id, {1, 1, 0}, {1, 1, 0.25f}, true, false, 0, {}, {}, FLT_MAX},
        {"beside the box", id, {3, 1, -1}, {3, 1, 1}, true, false, 0, {}, {}, 7},
        {"turned and moved", turned, {4, 1, -1}, {6, 1, -1}, true, true, 0, {5, 1, -1}, {-1, 0, 0}, -1},
    };
    for (const auto& c : cases) {
        uint32_t portal = 77;
        Vec3 point(7, 7, 7), normal(7, 7, 7);
        float depth = 7;
        ASSERT_EQ(mesh->collide(portal, normal, point, depth, c.transform, c.a, c.b, c.forward), c.hit) << c.what;
        // Checked for misses as well, because depth is written even then: the search leaves its
        // starting value, FLT_MAX forward or -FLT_MAX backward. Only a segment stopped at the
        // bounding box leaves the 7.
        EXPECT_EQ(depth, c.depth) << c.what;
        if (!c.hit) {
            EXPECT_EQ(portal, 77u) << c.what;
            EXPECT_EQ(point, Vec3(7, 7, 7)) << c.what;
            continue;
        }
        EXPECT_EQ(portal, c.portal) << c.what;
        EXPECT_EQ(point, c.point) << c.what;
        EXPECT_EQ(normal, c.normal) << c.what;
    }

    // A mesh without portals has the zero box: a segment through the origin gets past it and finds nothing.
    const Mesh empty = load(polygonsStream(4, {}).append(Bytes().treeCounts(0, 0, 0).leaf({})));
    uint32_t portal = 0;
    Vec3 point, normal;
    float depth = 7;
    EXPECT_FALSE(empty->collide(portal, normal, point, depth, id, {0, 0, -1}, {0, 0, 1}, true));
    // FLT_MAX in place of the 7 shows that the search ran and the box did not end the call.
    EXPECT_EQ(depth, FLT_MAX);
}

TEST(PortalMesh, SavesVersionFourWithItsTreeAndReadsItBackWithoutARebuild) {
    const Bytes old = polygonsStream(1, c_squares);
    const Mesh rebuilt = load(old);
    const Stream out = emptyStream();
    EXPECT_TRUE(rebuilt->save(*out));
    const std::vector<uint8_t> saved = contents(out);
    // Compares the whole stream, so field order and the rebuilt tree's layout are pinned along
    // with the version, which becomes 4 although the mesh came from version 1.
    EXPECT_EQ(saved, polygonsStream(4, c_squares).append(squaresTree()).data());

    const Mesh again = load(Bytes().raw(saved.data(), saved.size()));
    EXPECT_TRUE(again->getTree().isLoaded());
    uint32_t portal = 9;
    Vec3 point, normal;
    float depth = 0;
    EXPECT_TRUE(again->collide(portal, normal, point, depth, Mat4::identity(), {1, 1, -1}, {1, 1, 1}, true));
    EXPECT_EQ(portal, 0u);

    // A version above 4 is read as 4.
    EXPECT_TRUE(load(polygonsStream(9, c_squares).append(squaresTree()))->getTree().isLoaded());
}

TEST(PortalMesh, VersionsTwoAndThreeThrowTheirStoredTreeAway) {
    // A stored tree that names a polygon the mesh lacks: read, dropped, built again.
    Bytes stale;
    // Polygon 7 does not exist among two squares. Version 4 refuses such a record, but here the
    // load must succeed because the tree is replaced.
    stale.treeCounts(1, 0, 1).face({1, 0, 0}, 0, 1, 2, 7).leaf({0});
    for (uint32_t version : {2u, 3u}) {
        const Mesh mesh = load(polygonsStream(version, c_squares).append(stale));
        EXPECT_FALSE(mesh->getTree().isLoaded()) << version;
        ASSERT_EQ(mesh->getTree().getFaces().size(), 4u) << version;
        EXPECT_EQ(mesh->getTree().getFaces()[3].datum, 1u) << version;
    }
}

TEST(PortalMesh, AnswersItsViewsAndItsPolygons) {
    const Mesh mesh = load(polygonsStream(1, c_squares));
    // Views are compared by address, so each id has to lead to the matching base of the object and
    // not just to some non-null pointer.
    IBase* portals = interfaceOf<IPortalMesh>(mesh.get());
    IBase* collider = interfaceOf<IPortalCollider>(mesh.get());
    IBase* persist = interfaceOf<IStreamPersist>(mesh.get());
    const struct {
        uint32_t id;
        IBase* view;
    } cases[] = {{1, portals},       {0xD10DC2FB, portals}, {0x8048A8FD, collider},
                 {2, persist},       {0x53CE75FE, persist}, {0xB54616FC, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(mesh->queryInterface(c.id), c.view) << std::hex << c.id;
    EXPECT_EQ(mesh->getClassId(), 0x99C3C2FCu);
    EXPECT_TRUE(mesh->isValid());

    EXPECT_EQ(mesh->getPortalCount(), 2u);
    EXPECT_EQ(mesh->getPortalVertexCount(1), 4u);
    // Starts with a foreign entry to show that the vector's old content is replaced, not appended
    // to.
    std::vector<Vec3> out{{9, 9, 9}};
    EXPECT_EQ(&mesh->getPortalVertices(1, out), &out);
    EXPECT_EQ(out, c_squares[1]);
    EXPECT_EQ(*mesh->getPortalVertex(1, 2), Vec3(2, 2, 0.5f));
}

TEST(PortalMesh, RefusesStreamsThatEndEarlyOrWhoseTreeLeavesThePolygons) {
    const Vec3 n = c_facing;
    std::vector<std::pair<std::string, Bytes>> cases;
    cases.emplace_back("polygon count cut short", Bytes().u32(4));
    cases.emplace_back("polygon count beyond the stream", Bytes().u32(1).u32(1000000).u32(0));
    cases.emplace_back("vertex count beyond the stream", Bytes().u32(1).u32(1).u32(1000000).vec3({}));
    // Forty bytes hold the 12 bytes of version and counts, two whole corners of 12 bytes and 4
    // bytes of the third.
    cases.emplace_back("vertices cut short", polygonsStream(1, c_squares).truncated(40));
    cases.emplace_back("tree missing", polygonsStream(4, c_squares));
    // Appends a tree with a single record to otherwise good version 4 polygons, so the record's
    // numbers alone decide the refusal.
    const auto withTree = [&](const char* what, uint32_t v0, uint32_t v1, uint32_t v2, uint32_t polygon) {
        Bytes tree;
        tree.treeCounts(1, 0, 1).face(n, v0, v1, v2, polygon).leaf({0});
        cases.emplace_back(what, polygonsStream(4, c_squares).append(tree));
    };
    withTree("tree record names a polygon the mesh lacks", 0, 1, 2, 2);
    withTree("tree record's vertex beyond its polygon", 4, 5, 8, 1);
    // All three numbers lie within the second square's 4 to 7, and the record is still refused;
    // that square's fan triangles start at 4.
    withTree("tree record's vertex before its polygon's first", 5, 4, 6, 1);
    Bytes broken;
    // The leaf lists face 3 of a tree with one face. Version 2 discards its tree, yet that tree
    // must still read correctly for the load to succeed.
    broken.treeCounts(1, 0, 1).face(n, 0, 1, 2, 0).leaf({3});
    cases.emplace_back("version 2 with a tree that does not hold together",
                       polygonsStream(2, c_squares).append(broken));
    for (const auto& [what, bytes] : cases) {
        const Mesh mesh = Mesh::adopt(new PortalMesh());
        EXPECT_FALSE(mesh->load(*streamOf(bytes))) << what;
    }
}

}  // namespace
}  // namespace portalmeshtest
