/*
 * Checks how a face tree is built, queried, saved and loaded. Triangles are gathered with their
 * own vertices and given to a tree, which is then split by single passes or by the whole schedule.
 * Queries are compared as record numbers, so the order of the answer counts as well as its
 * content. Saved bytes are compared with streams put together field by field, and loading is tried
 * on such streams, sound and broken. The line that sweeps for split positions is checked against a
 * plain loop of float steps.
 */
#include "Engine/Geom/Collision/BspTree.h"

#include "Engine/Geom/Collision/BspSweep.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/Engine/Geom/Collision/CollisionStreamFixture.h"

namespace bsptreetest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::geom;
using namespace collisionstreamfixture;

// Triangles for a tree: vertices and records in the order added.
struct Soup {
    std::vector<Vec3> vertices;
    std::vector<BspFace> faces;

    // Adds one triangle with three vertices of its own, so face k uses vertices 3k, 3k + 1 and 3k
    // + 2. The save test counts on this numbering.
    void triangle(const Vec3& a, const Vec3& b, const Vec3& c, uint32_t datum = 0) {
        BspFace f;
        // The numbers are taken before the vertices go in: with three vertices stored, the next
        // triangle gets 3, 4 and 5.
        for (int i = 0; i < 3; ++i) f.vertex[i] = static_cast<uint32_t>(vertices.size() + i);
        f.datum = datum;
        vertices.insert(vertices.end(), {a, b, c});
        faces.push_back(f);
    }
    // A half-unit triangle in the plane y = height over x0 .. x0 + 0.5, z .. z + 0.5, facing up (or down).
    void flat(float x0, float z, float height = 0.0f, bool up = true) {
        // The winding decides the facing. The normal follows (c - b) x (b - a), here (-0.5, 0,
        // 0.5) x (0.5, 0, 0) = (0, 0.25, 0), which points up; passing the corners in reverse order
        // turns it down.
        const Vec3 a(x0, height, z), b(x0 + 0.5f, height, z), c(x0, height, z + 0.5f);
        if (up) triangle(a, b, c);
        else triangle(c, b, a);
    }
};

// Turns face pointers into record numbers by their distance from the first record, so the pointers
// must come from this same tree.
std::vector<uint32_t> indexesOf(const BspTree& tree, const std::vector<const BspFace*>& found) {
    std::vector<uint32_t> out;
    for (const BspFace* f : found) out.push_back(static_cast<uint32_t>(f - tree.getFaces().data()));
    return out;
}

// Runs a query, which has to report success even when it finds nothing, and gives the record
// numbers in the order found.
std::vector<uint32_t> query(BspTree& tree, const Vec3& start, const Vec3& end) {
    std::vector<const BspFace*> found;
    EXPECT_TRUE(tree.query(found, start, end));
    return indexesOf(tree, found);
}

// The normal is a cross product scaled to unit length. Where that product is zero or too short to
// scale, as with sides of 1e-4 whose product is about 1e-8 long, the normal stays zero and the
// face is still kept.
TEST(BspTree, InitTakesTheFacesWithTheirNormalsAsOneLeaf) {
    struct Case {
        const char* what;
        Vec3 a, b, c;
        Vec3 normal;
    };
    const Case cases[] = {
        {"unit", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"scaled down to unit length", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0, 1, 0}},
        {"turned over", {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, -1, 0}},
        {"wall", {0, 0, 0}, {0, 0, 4}, {0, 3, 0}, {1, 0, 0}},
        {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}},
        {"too small to have a direction", {0, 0, 0}, {1e-4f, 0, 0}, {0, 0, 1e-4f}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Soup soup;
        soup.triangle(c.a, c.b, c.c, 77);
        // A mark other than zero, so that the zero expected below shows that init clears it while
        // the datum passes through.
        soup.faces[0].mark = 5;
        BspTree tree;
        tree.init(soup.vertices, soup.faces);
        ASSERT_EQ(tree.getFaces().size(), 1u) << c.what;
        const BspFace& f = tree.getFaces()[0];
        EXPECT_EQ(f.normal, c.normal) << c.what;
        EXPECT_EQ(f.mark, 0u) << c.what;
        EXPECT_EQ(f.datum, 77u) << c.what;
        EXPECT_EQ(f.vertex[2], 2u) << c.what;
        EXPECT_EQ(tree.getRoot().faceCount, 1u) << c.what;
        EXPECT_EQ(tree.getReferenceTotal(), 1u) << c.what;
    }

    // A tree that holds faces keeps them.
    Soup first, second;
    first.flat(0, 0);
    second.flat(0, 0);
    second.flat(1, 0);
    BspTree tree;
    tree.init(first.vertices, first.faces);
    tree.init(second.vertices, second.faces);
    // One face, not two or three: the second init neither replaced the first soup nor added to it.
    EXPECT_EQ(tree.getFaces().size(), 1u);
}

// Below ten faces a leaf is not split, and with no plane to sort by, the query goes by facing
// alone: a face is answered when the movement runs against its normal.
TEST(BspTree, ALeafOfFewerThanTenFacesAnswersEveryFaceAgainstTheMovementWherever) {
    for (uint32_t count : {1u, 9u}) {
        Soup soup;
        // Even faces look up and odd ones down, so nine faces give 0, 2, 4, 6, 8 for a falling
        // movement and 1, 3, 5, 7 for a rising one.
        for (uint32_t i = 0; i < count; ++i) soup.flat(static_cast<float>(i), 0, 0, i % 2 == 0);
        BspTree tree;
        tree.init(soup.vertices, soup.faces);
        tree.runBuildSchedule(soup.vertices, {0, 0, 0}, {300, 300, 300});
        EXPECT_EQ(tree.getNodeCount(), 0u);
        std::vector<uint32_t> up, down;
        for (uint32_t i = 0; i < count; i += 2) up.push_back(i);
        for (uint32_t i = 1; i < count; i += 2) down.push_back(i);
        // The movement starts hundreds of units from the faces and they are still answered, as no
        // position is tested within a leaf.
        EXPECT_EQ(query(tree, {500, 500, 500}, {501, 499, 500}), up) << count;
        EXPECT_EQ(query(tree, {-5, -5, -5}, {-5, -4, -5}), down) << count;
        // A movement along the faces' plane has a zero product with both normals, and zero does
        // not count as against.
        EXPECT_EQ(query(tree, {0, 1, 0}, {1, 1, 0}), std::vector<uint32_t>()) << count;
    }
}

// Faces 0-4 lie left of x = 2, face 5 reaches from x = 1.5 to 6.5, faces 6-10 lie right of it; one pass along x
// over the box 0 .. 10 splits at x = 2: the front child holds 5-10, the back child 0-5.
Soup straddling() {
    Soup soup;
    for (int i = 0; i < 5; ++i) soup.flat(1.25f, static_cast<float>(i));
    // This face straddles the planes x = 2 to x = 6, which all divide the soup into six and six.
    // The split is expected at 2, the first of these equal positions.
    soup.triangle({1.5f, 0, 0}, {6.5f, 0, 0}, {1.5f, 0, 0.5f});
    for (int i = 0; i < 5; ++i) soup.flat(6.25f, static_cast<float>(i));
    return soup;
}

TEST(BspTree, AQueryAnswersEachFaceOnceFrontSubtreeFirst) {
    const Soup soup = straddling();
    BspTree tree;
    tree.init(soup.vertices, soup.faces);
    EXPECT_EQ(tree.splitPass(soup.vertices, {0, 0, 0}, {10, 1, 5}, {1, 0, 0}), 1u);
    const BspNode& root = tree.getRoot();
    ASSERT_NE(root.front, nullptr);
    ASSERT_NE(root.back, nullptr);
    EXPECT_EQ(root.planePoint, Vec3(2, 0, 0));
    // After the split the root's own list is empty; its faces are held by the children.
    EXPECT_EQ(root.faceCount, 0u);
    // The count covers the two children and leaves out the root.
    EXPECT_EQ(tree.getNodeCount(), 2u);
    // The total grows by each new list and does not shrink when the root's list is emptied: 11 at
    // init, then 6 + 6 for the children, makes 23.
    EXPECT_EQ(tree.getReferenceTotal(), 23u);

    using Found = std::vector<uint32_t>;
    // The front child's faces come first whichever way the segment crosses. Face 5 is in both
    // lists but appears once, with the front ones. A segment lying in the plane counts as in
    // front, and one that moves along the normals finds nothing.
    const struct {
        const char* what;
        Vec3 start, end;
        Found found;
    } cases[] = {
        {"crossing from the front", {6.5f, 1, 0.5f}, {1.5f, 0, 0.5f}, {5, 6, 7, 8, 9, 10, 0, 1, 2, 3, 4}},
        {"crossing from the back", {1.5f, 1, 0.5f}, {6.5f, 0, 0.5f}, {5, 6, 7, 8, 9, 10, 0, 1, 2, 3, 4}},
        {"wholly in front", {5, 1, 0}, {6, 0, 0}, {5, 6, 7, 8, 9, 10}},
        {"wholly behind", {0, 1, 0}, {1, 0, 0}, {0, 1, 2, 3, 4, 5}},
        {"both ends on the plane", {2, 1, 0}, {2, 0, 3}, {5, 6, 7, 8, 9, 10}},
        {"with the normals", {6.5f, 0, 0.5f}, {1.5f, 1, 0.5f}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(query(tree, c.start, c.end), c.found) << c.what;
        // The marks of one query do not hide faces from the next.
        EXPECT_EQ(query(tree, c.start, c.end), c.found) << c.what << " again";
    }
}

// The sweep along y starts at 0.25 and its next position, 1.25, is past the box's 0.75, so the
// minimum is the one candidate. All ten faces lie in that plane and go to the front.
TEST(BspTree, ABoxThinnerThanAUnitSplitsAtItsMinimumIntoAFrontChildOnly) {
    Soup soup;
    for (int i = 0; i < 10; ++i) soup.flat(static_cast<float>(i), 0, 0.25f);
    BspTree tree;
    tree.init(soup.vertices, soup.faces);
    EXPECT_EQ(tree.splitPass(soup.vertices, {0, 0.25f, 0}, {10, 0.75f, 1}, {0, 1, 0}), 1u);
    const BspNode& root = tree.getRoot();
    EXPECT_EQ(root.planePoint, Vec3(0, 0.25f, 0));
    EXPECT_EQ(root.planeNormal, Vec3(0, 1, 0));
    EXPECT_EQ(root.back, nullptr);
    ASSERT_NE(root.front, nullptr);
    EXPECT_EQ(root.front->faceCount, 10u);
    EXPECT_EQ(tree.getNodeCount(), 1u);
    // Ten references from init and ten for the front child's list.
    EXPECT_EQ(tree.getReferenceTotal(), 20u);
    // Splitting that list along y again would only repeat the root's plane.
    EXPECT_EQ(tree.splitPass(soup.vertices, {0, 0.25f, 0}, {10, 0.75f, 1}, {0, 1, 0}), 0u);
    // Along x it divides.
    EXPECT_EQ(tree.splitPass(soup.vertices, {0, 0.25f, 0}, {10, 0.75f, 1}, {1, 0, 0}), 1u);
}

// A pass splits leaves of ten or more. Along y, two passes take 40 faces to 20 and 10; beyond 100
// units a third gives 5, which the fourth leaves alone. Along x or z, three passes take 80 to 10
// and a further one to 5.
TEST(BspTree, TheScheduleGivesBoxesBeyondAHundredUnitsMorePasses) {
    // Faces one unit apart along one axis, each between two planes, halve with every pass along it: the leaf a
    // segment reaches shows how many passes ran. Two along y (four beyond 100), three along x and z, and two more
    // along x or z for each hundred beyond the first.
    const struct {
        const char* what;
        int axis;
        uint32_t faces;
        float extent;
        size_t leaf;
    } cases[] = {
        {"y within 100", 1, 40, 100, 10},
        {"y beyond 100", 1, 40, 101, 5},
        {"x within 100", 0, 80, 100, 10},
        {"x beyond 100", 0, 80, 101, 5},
        {"z within 100", 2, 80, 100, 10},
        {"z beyond 100", 2, 80, 101, 5},
    };
    for (const auto& c : cases) {
        Soup soup;
        for (uint32_t i = 0; i < c.faces; ++i) {
            // The offsets keep each face strictly between two whole-number planes, so no face
            // lands in both children and the lists halve exactly.
            if (c.axis == 1) soup.flat(0, 0, static_cast<float>(i) + 0.5f);
            else if (c.axis == 0) soup.flat(static_cast<float>(i) + 0.25f, 0);
            else soup.flat(0, static_cast<float>(i) + 0.25f);
        }
        // The two other axes are half a unit thick, which leaves their passes no plane between the
        // faces, so the leaf size depends on the tested axis.
        Vec3 boxMax(0.5f, 0.5f, 0.5f);
        boxMax.*c_vec3Axes[c.axis] = c.extent;
        BspTree tree;
        tree.init(soup.vertices, soup.faces);
        tree.runBuildSchedule(soup.vertices, {0, 0, 0}, boxMax);
        // Straight down onto face 12.
        Vec3 start(0.1f, 1, 0.1f), end(0.1f, -1, 0.1f);
        // Face 12 lies at y = 12.5, and the segment from 12.9 to 12.1 stays between the planes 12
        // and 13. It therefore reaches one leaf, and the answer's size is that leaf's size.
        if (c.axis == 1) start.y = 12.9f, end.y = 12.1f;
        else start.*c_vec3Axes[c.axis] = end.*c_vec3Axes[c.axis] = 12.3f;
        EXPECT_EQ(query(tree, start, end).size(), c.leaf) << c.what;
    }
}

// At 1e30, adding one gives the same float back, so a sweep by plain steps would stand still. At
// 3e7 the box is 6e7 long, which is some 600000 hundreds and as many rounds if they were all run.
TEST(BspTree, ABuildOverABoxBeyondUnitStepsFinishes) {
    // Ten faces no plane divides, in boxes where a unit step is lost in the float or rounds never end.
    for (const Vec3& extent : {Vec3(1e30f, 1e30f, 1e30f), Vec3(3e7f, 10, 3e7f)}) {
        Soup soup;
        // Ten is the smallest list that is still split, so the passes really have work to try.
        for (int i = 0; i < 10; ++i) soup.flat(0, 0);
        BspTree tree;
        tree.init(soup.vertices, soup.faces);
        tree.runBuildSchedule(soup.vertices, {-extent.x, -extent.y, -extent.z}, extent);
        const std::vector<uint32_t> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        EXPECT_EQ(query(tree, {0.1f, 1, 0.1f}, {0.1f, -1, 0.1f}), all);
    }
}

// The positions a sweep visits, one float step at a time: the reference the jumping line must agree with.
float steppedBeyond(float start, float limit, float value, bool& found) {
    // Takes at least one step before comparing, so the start itself is not an answer even when it
    // lies beyond the value: from 0.3 with the value 0.3 the result is 1.3.
    float p = start;
    for (;;) {
        const float next = p + 1.0f;
        found = false;
        // From 16777216 on, floats are two apart and a step of one can round back to where it
        // began. Without this exit the loop would not end.
        if (next == p) return p;
        p = next;
        // Written as a negated comparison so that a limit that is not a number also ends the walk,
        // after a single step.
        if (!(p <= limit)) return p;
        found = p > value;
        if (found) return p;
    }
}

TEST(BspSweep, JumpsToThePositionsAFloatStepByStepWouldReach) {
    // The rows reach the places where stepping rounds: past 8388608 the half in the start is lost,
    // and near 16777216 whole steps are. From -24999998 the first step lands on -24999996 and the
    // second is lost.
    const struct {
        float start, limit;
        std::vector<float> values;
    } cases[] = {
        {0.3f, 100, {0.3f, 5.3f, 5.30001f, 99.3f, 99.5f, 200}},
        {-7.25f, 3, {-7.25f, -7, -0.25f, 0, 2.75f}},
        {1e-30f, 1e6f, {0.5f, 1, 8.5f, 999999}},
        {8388600.5f, 1e8f, {8388607, 8388608, 8388610, 16777215, 16777216, 3e7f}},
        {16777000.5f, INFINITY, {16777100, 16777215.5f, 16777216, 1e9f}},
        {-24999998.0f, -1.6e7f, {-2.4e7f, -16777216}},
        {-3e7f, 0, {-2e7f}},
        {0, FLT_MAX, {0, 0.5f, 123.25f}},
        {2, NAN, {5}},
    };
    for (const auto& c : cases) {
        SweepLine line(c.start, c.limit);
        // One line serves all values of a row, each search going on from where the last stopped.
        // From -7.25 the value -7.25 leads to -6.25, then -7 to -5.25, and -0.25 to 0.75.
        for (float value : c.values) {
            bool found = false;
            // The reference has to be worked out before passBeyond, which moves the line.
            const float expected = steppedBeyond(line.position(), c.limit, value, found);
            const float from = line.position();
            ASSERT_EQ(line.passBeyond(value), found) << c.start << " from " << from << " beyond " << value;
            // A search that fails ends the row, and the position it leaves behind is not compared.
            if (!found) break;
            ASSERT_EQ(line.position(), expected) << c.start << " from " << from << " beyond " << value;
        }
    }
}

TEST(BspTree, ASplitAlongAnyAxisSweepsTheSamePositions) {
    // A step of two along x meets x = 2 first where the counts are best, as the unit step does.
    const Soup soup = straddling();
    BspTree tree;
    tree.init(soup.vertices, soup.faces);
    tree.splitPass(soup.vertices, {0, 0, 0}, {10, 1, 5}, {2, 0, 0});
    EXPECT_EQ(tree.getRoot().planePoint, Vec3(2, 0, 0));
    // The node stores the sweep vector as it was given, not scaled to unit length.
    EXPECT_EQ(tree.getRoot().planeNormal, Vec3(2, 0, 0));
    ASSERT_NE(tree.getRoot().front, nullptr);
    EXPECT_EQ(tree.getRoot().front->faceCount, 6u);
}

TEST(BspTree, SavesCountsRecordsAndNodesDepthFirst) {
    BspTree empty;
    const Stream emptyOut = emptyStream();
    EXPECT_TRUE(empty.save(*emptyOut));
    // Three counts take 12 bytes; the root takes 12 for its point, 12 for its normal, 4 for its
    // face count and 2 for its child flags.
    EXPECT_EQ(contents(emptyOut), std::vector<uint8_t>(42, 0));
    EXPECT_EQ(query(empty, {0, 1, 0}, {0, -1, 0}), std::vector<uint32_t>());

    const Soup soup = straddling();
    BspTree tree;
    tree.init(soup.vertices, soup.faces);
    tree.splitPass(soup.vertices, {0, 0, 0}, {10, 1, 5}, {1, 0, 0});
    const Stream out = emptyStream();
    EXPECT_TRUE(tree.save(*out));

    Bytes expected;
    // The 23 references, the two nodes below the root and the 11 records, as the query test above
    // counts them.
    expected.treeCounts(23, 2, 11);
    // (V2 - V1) x (V1 - V0) of these triangles has a negative zero for z.
    for (uint32_t i = 0; i < 11; ++i) expected.face({0, 1, -0.0f}, 3 * i, 3 * i + 1, 3 * i + 2, 0);
    // A child's whole record follows its flag, so the root's back flag comes after the complete
    // front leaf: the 1 at the end of the next line belongs to the root.
    expected.nodeBody({2, 0, 0}, {1, 0, 0}, {}).u8(1);
    expected.leaf({5, 6, 7, 8, 9, 10}).u8(1);
    expected.leaf({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(contents(out), expected.data());
}

TEST(BspTree, ALoadedTreeAnswersQueriesAndSavesItsOwnCountsBack) {
    // Counts above what the nodes use, as a builder that split lists later writes them.
    Bytes stream;
    // The nodes below hold three references and two children, yet 40 and 3 must come back on
    // saving, so the counts are kept as read and not worked out anew.
    stream.treeCounts(40, 3, 3);
    // The first record carries the mark 99, which loading has to clear.
    stream.face({0, 1, 0}, 0, 1, 2, 4, 99).face({0, 1, 0}, 3, 4, 5, 5).face({0, -1, 0}, 6, 7, 8, 6);
    stream.nodeBody({0, 5, 0}, {0, 1, 0}, {}).u8(1);
    stream.leaf({2, 0}).u8(1);
    stream.leaf({1});
    BspTree tree;
    ASSERT_TRUE(tree.load(*streamOf(stream)));
    EXPECT_TRUE(tree.isLoaded());
    EXPECT_EQ(tree.getFaces()[0].mark, 0u);
    EXPECT_EQ(tree.getFaces()[0].datum, 4u);
    // The segment crosses y = 5 and collects 2 and 0 in front and 1 behind; face 2 looks down and
    // drops out for the falling movement, then is the sole answer for the rising one.
    EXPECT_EQ(query(tree, {0, 6, 0}, {0, 4, 0}), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(query(tree, {0, 4, 0}, {0, 6, 0}), (std::vector<uint32_t>{2}));

    // Saved from a tree that has not been queried, since queries work with the marks and these are
    // part of the saved records.
    BspTree fresh;
    ASSERT_TRUE(fresh.load(*streamOf(stream)));
    const Stream out = emptyStream();
    EXPECT_TRUE(fresh.save(*out));
    std::vector<uint8_t> marksCleared = stream.data();
    // Twelve bytes of counts and twelve of normal come before it, and 99 fits in the first of the
    // mark's four bytes.
    marksCleared[12 + 12] = 0;  // the first record's mark
    EXPECT_EQ(contents(out), marksCleared);
}

TEST(BspTree, AVeryDeepTreeLoadsAnswersAndSaves) {
    // A chain of nodes each with a front child only, far deeper than a call stack would take.
    constexpr uint32_t depth = 300000;
    Bytes stream;
    stream.treeCounts(1, depth, 1).face({0, 1, 0}, 0, 1, 2, 0);
    for (uint32_t i = 0; i < depth; ++i) stream.nodeBody({0, 0, 0}, {0, 1, 0}, {}).u8(1);
    stream.leaf({0});
    // The back flags of the whole chain gather at the end, innermost first, so a loader has to
    // remember every open node until it gets here.
    for (uint32_t i = 0; i < depth; ++i) stream.u8(0);
    BspTree tree;
    ASSERT_TRUE(tree.load(*streamOf(stream)));
    const Stream out = emptyStream();
    EXPECT_TRUE(tree.save(*out));
    EXPECT_EQ(contents(out), stream.data());
    EXPECT_EQ(query(tree, {0, 1, 0}, {0, -1, 0}), std::vector<uint32_t>{0});
    // The segment lies behind the root's plane, where there is no child. The face looks against
    // this movement, so it is the plane that keeps it out.
    EXPECT_EQ(query(tree, {0, -1, 0}, {0, -2, 0}), std::vector<uint32_t>());
}

TEST(BspTree, RefusesStreamsWhoseCountsOrNodesDoNotHoldTogether) {
    const Vec3 up(0, 1, 0);
    std::vector<std::pair<std::string, Bytes>> cases;
    // The reference points into the vector and holds until the next add, which may move the
    // elements. Each stream is therefore finished before another is begun.
    const auto add = [&](const char* what) -> Bytes& { return cases.emplace_back(what, Bytes()).second; };
    add("counts cut short").u32(1).u32(0);
    add("more records than the stream holds").treeCounts(1, 0, 1000).face(up, 0, 1, 2, 0).leaf({0});
    add("record cut short").treeCounts(1, 0, 1).vec3(up).u32(0);
    add("node cut short").treeCounts(1, 0, 1).face(up, 0, 1, 2, 0).vec3({}).f32(0);
    add("face number beyond the records").treeCounts(1, 0, 1).face(up, 0, 1, 2, 0).leaf({1});
    add("more list entries than the reference total")
        .treeCounts(1, 0, 2)
        .face(up, 0, 1, 2, 0)
        .face(up, 0, 1, 2, 0)
        .leaf({0, 1});
    // The huge reference total lets the list's count of 1000000000 pass that check, so the refusal
    // has to come from the four bytes that remain.
    add("face count beyond the stream")
        .treeCounts(0xFFFFFFFF, 0, 1)
        .face(up, 0, 1, 2, 0)
        .vec3({})
        .vec3({})
        .u32(1000000000)
        .u32(0);
    add("child beyond the node count")
        .treeCounts(1, 0, 1)
        .face(up, 0, 1, 2, 0)
        .nodeBody({}, up, {})
        .u8(1)
        .leaf({0})
        .u8(0);
    {
        // Two nodes are allowed below the root, but the chain has three: two inner ones and the
        // leaf. The stream is complete otherwise, back flags included.
        Bytes& b = add("deeper than the node count allows");
        b.treeCounts(1, 2, 1).face(up, 0, 1, 2, 0);
        for (int i = 0; i < 3; ++i) b.nodeBody({}, up, {}).u8(1);
        b.leaf({0}).u8(0).u8(0).u8(0);
    }
    add("child flag other than 0 or 1")
        .treeCounts(1, 1, 1)
        .face(up, 0, 1, 2, 0)
        .nodeBody({}, up, {})
        .u8(2)
        .leaf({0})
        .u8(0);
    add("back flag missing").treeCounts(1, 0, 1).face(up, 0, 1, 2, 0).nodeBody({}, {}, {0}).u8(0);

    for (const auto& [what, bytes] : cases) {
        BspTree tree;
        EXPECT_FALSE(tree.load(*streamOf(bytes))) << what;
        // A refused load must leave an empty tree that still answers queries, with nothing kept
        // from the part already read.
        EXPECT_TRUE(tree.getFaces().empty()) << what;
        EXPECT_EQ(tree.getRoot().faceCount, 0u) << what;
        EXPECT_EQ(query(tree, {0, 1, 0}, {0, -1, 0}), std::vector<uint32_t>()) << what;
    }
}

}  // namespace
}  // namespace bsptreetest
