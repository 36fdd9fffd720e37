/*
 * Builds portal meshes from numbered vertices and polygons and checks which portals come out.
 * Polygons linked by common edges end up as one convex portal, lying in the plane of the group's
 * first polygon. A build has to be started, given its vertices, then the polygons that name them,
 * and finished before portals, bounds and tree can be queried. The hull routine is also tested
 * alone on flat points.
 */
#include "Engine/Geom/Collision/PortalPolygonBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/RefPtr.h"
#include "Engine/Geom/Collision/PortalMesh.h"

namespace portalpolygonbuildertest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;

using Mesh = RefPtr<PortalMesh>;
using Corners = std::vector<Vec3>;

// Allows for rounding, since corners that are flattened onto a plane need not come back bit for
// bit.
bool near(const Vec3& a, const Vec3& b) { return distance(a, b) < 1e-4f; }

// The same corners in any order.
::testing::AssertionResult sameCorners(const Corners& actual, const Corners& expected) {
    // With equal counts, finding every expected corner also rules out extra ones, provided the
    // expected corners are distinct, as they are in these tables.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " corners, " << expected.size() << " expected";
    for (const Vec3& e : expected) {
        bool found = false;
        for (const Vec3& a : actual) found = found || near(a, e);
        if (!found) return ::testing::AssertionFailure() << "no corner at " << e.x << "/" << e.y << "/" << e.z;
    }
    return ::testing::AssertionSuccess();
}

// The mesh hands back a reference to the local vector; returning by value copies it before the
// local goes away.
Corners polygonOf(PortalMesh& mesh, uint32_t portal) {
    Corners out;
    return mesh.getPortalVertices(portal, out);
}

Mesh build(const Corners& vertices, const std::vector<std::vector<uint32_t>>& polygons) {
    Mesh mesh = Mesh::adopt(new PortalMesh());
    // The order matters: vertices and polygons are refused before the builder is started, and a
    // polygon is refused if it names a vertex not yet added.
    mesh->startBuilder();
    for (const Vec3& v : vertices) mesh->addVertex(v);
    // The result is the polygon's number, so success is checked as anything but the refusal value.
    for (const auto& p : polygons) EXPECT_NE(mesh->addPolygon(p), PortalPolygonBuilder::c_refused);
    mesh->finishBuilder();
    return mesh;
}

TEST(PortalPolygonBuilder, GroupsPolygonsBySharedEdgesIntoConvexPortals) {
    // In the flattened case the raised corner (2, 2, 3) drops to (2, 2, 0) on the first triangle's
    // plane z = 0. In the chain, triangles 0 1 4 and 2 3 4 share only vertex 4 but are joined
    // through 1 2 4. The polygon on one line is accepted when added and yields no portal on
    // finishing.
    const struct {
        const char* what;
        Corners vertices;
        std::vector<std::vector<uint32_t>> polygons;
        std::vector<Corners> portals;
    } cases[] = {
        {"two coplanar triangles sharing an edge: their quadrilateral",
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}},
         {{0, 1, 2}, {0, 2, 3}},
         {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}}},
        {"two triangles apart: two portals",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 5}, {6, 0, 5}, {5, 1, 5}},
         {{0, 1, 2}, {3, 4, 5}},
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{5, 0, 5}, {6, 0, 5}, {5, 1, 5}}}},
        {"a group on one line: none", {{0, 0, 0}, {1, 1, 0}, {3, 3, 0}}, {{0, 1, 2}}, {}},
        {"neighbours out of the plane are merged, flattened onto the first polygon's plane",
         {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 3}},
         {{0, 1, 2}, {1, 3, 2}},
         {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}}},
        {"a chain through several shared edges is one group; inner points are no corners",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {2, 2, 0}},
         {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}},
         {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}}},
        // The first group's plane is z = 0; the second group, touching it at the raised corner 3 only, must still
        // see that corner where it is.
        {"a corner shared by two groups stays in place for the second",
         {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 3}, {4, 2, 3}, {2, 4, 3}},
         {{0, 1, 2}, {1, 3, 2}, {3, 4, 5}},
         {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{2, 2, 3}, {4, 2, 3}, {2, 4, 3}}}},
    };
    for (const auto& c : cases) {
        const Mesh mesh = build(c.vertices, c.polygons);
        // Stops the test on a wrong count, because the loop below uses the expected count to index
        // the mesh's portals. Portals must come in the listed order, though their corners may
        // start anywhere.
        ASSERT_EQ(mesh->getPortalCount(), c.portals.size()) << c.what;
        for (uint32_t i = 0; i < c.portals.size(); ++i)
            EXPECT_TRUE(sameCorners(polygonOf(*mesh, i), c.portals[i])) << c.what << ", portal " << i;
    }
}

// The hull starts at its pivot (least z, then greatest x), goes round counter-clockwise, keeps the farthest of
// points in one direction and drops points within the pivot's small circle.
TEST(PortalPolygonBuilder, TheHullStartsAtItsPivotAndGoesRound) {
    // In the left-turn case the pivot is (4, 0). Going from (4, 4) by (-2, -3) to (2, 1) and on by
    // (-2, -1) to (0, 0) gives a cross product of 2 - 6 = -4, a right turn, so (2, 1) is dropped.
    const struct {
        const char* what;
        std::vector<HullPoint> points;
        std::vector<HullPoint> hull;
    } cases[] = {
        {"square given out of order", {{0, 2}, {2, 0}, {0, 0}, {2, 2}}, {{2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        {"ties on the least z go to the greatest x", {{0, 0}, {1, 0}, {3, 0}, {1, 2}}, {{3, 0}, {1, 2}, {0, 0}}},
        {"a point that makes no left turn is dropped", {{0, 0}, {4, 0}, {4, 4}, {2, 1}}, {{4, 0}, {4, 4}, {0, 0}}},
        {"of points in one direction the farthest stays", {{0, 0}, {0, 3}, {0, 1}, {-2, 1}}, {{0, 0}, {0, 3}, {-2, 1}}},
        {"points within the pivot's circle are dropped", {{0, 0}, {0.01f, 0.01f}, {1, 1}, {-1, 1}},
         {{0, 0}, {1, 1}, {-1, 1}}},
    };
    for (const auto& c : cases) {
        const std::vector<HullPoint> hull = convexHullXZ(c.points);
        ASSERT_EQ(hull.size(), c.hull.size()) << c.what;
        // Compared position by position, unlike the portal corners, since the starting point and
        // the direction are part of what the hull promises.
        for (size_t i = 0; i < hull.size(); ++i) {
            EXPECT_FLOAT_EQ(hull[i].x, c.hull[i].x) << c.what << " " << i;
            EXPECT_FLOAT_EQ(hull[i].z, c.hull[i].z) << c.what << " " << i;
        }
    }
}

// The finished mesh has its bounds and a tree over the new portals, which face the way the first polygon of their
// group did: a movement against that normal crosses, the opposite one does not.
TEST(PortalPolygonBuilder, TheFinishedMeshCollidesAgainstTheFirstPolygonsNormal) {
    // (b - a) x (c - a) of the first triangle points to -z.
    const Mesh mesh = build({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, {{0, 1, 2}, {0, 2, 3}});
    ASSERT_EQ(mesh->getPortalCount(), 1u);
    EXPECT_EQ(mesh->getBoundingBox().min, Vec3(0, 0, 0));
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3(2, 2, 0));
    // One portal of four corners is split into a fan of two triangles.
    ASSERT_EQ(mesh->getTree().getFaces().size(), 2u);
    uint32_t portal = 9;
    Vec3 normal, point;
    float depth = 0;
    EXPECT_TRUE(mesh->collide(portal, normal, point, depth, Mat4::identity(), {1, 1, -1}, {1, 1, 1}, true));
    EXPECT_EQ(portal, 0u);
    EXPECT_TRUE(near(normal, Vec3(0, 0, -1)));
    EXPECT_TRUE(near(point, Vec3(1, 1, 0)));
    EXPECT_FALSE(mesh->collide(portal, normal, point, depth, Mat4::identity(), {1, 1, 1}, {1, 1, -1}, true));

    // A second round of building appends to what is there.
    mesh->startBuilder();
    // Vertex numbers start at 0 again in a new round: 0 1 2 below means these three points at z =
    // 5, which is why the box grows to that height.
    for (const Vec3& v : Corners{{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}) mesh->addVertex(v);
    mesh->addPolygon({0, 1, 2});
    mesh->finishBuilder();
    EXPECT_EQ(mesh->getPortalCount(), 2u);
    EXPECT_EQ(mesh->getBoundingBox().max, Vec3(2, 2, 5));
    // Two triangles from the first portal and one from the new one; the tree is made over old and
    // new portals together.
    EXPECT_EQ(mesh->getTree().getFaces().size(), 3u);
}

TEST(PortalPolygonBuilder, RefusesPolygonsItCannotPlaceAndCallsOutsideABuild) {
    const Mesh mesh = Mesh::adopt(new PortalMesh());
    EXPECT_EQ(mesh->addVertex({1, 1, 1}), PortalPolygonBuilder::c_refused) << "no builder started";
    EXPECT_EQ(mesh->addPolygon({0, 1, 2}), PortalPolygonBuilder::c_refused);
    // Without a started builder, finishing does nothing and leaves the mesh empty.
    mesh->finishBuilder();
    EXPECT_EQ(mesh->getPortalCount(), 0u);

    mesh->startBuilder();
    EXPECT_EQ(mesh->addVertex({0, 0, 0}), 0u);
    EXPECT_EQ(mesh->addVertex({1, 0, 0}), 1u);
    EXPECT_EQ(mesh->addVertex({0, 1, 0}), 2u);
    EXPECT_EQ(mesh->addPolygon({0, 1}), PortalPolygonBuilder::c_refused) << "two corners give no plane";
    // Three vertices were added, numbered 0 to 2, so 3 is the first number out of range.
    EXPECT_EQ(mesh->addPolygon({0, 1, 3}), PortalPolygonBuilder::c_refused) << "a vertex never added";
    // The first accepted polygon gets number 0, so the two refused ones used up no number.
    EXPECT_EQ(mesh->addPolygon({0, 1, 2}), 0u);
    mesh->finishBuilder();
    EXPECT_EQ(mesh->getPortalCount(), 1u);
}

}  // namespace
}  // namespace portalpolygonbuildertest
