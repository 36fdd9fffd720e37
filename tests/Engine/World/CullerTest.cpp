/*
 * Checks the bin tree and the quad tree behind ICuller by comparing their answers with slower,
 * simpler searches over the same balls. The shared tests fill a fixture for each kind, run sphere,
 * segment or view queries, and compare with a flat scan. Further tests open up the trees
 * themselves: nodes, cells, entry listings, query stamps and shared pools. For the quad tree a
 * plain recursive walk from the root serves as the model, and its hits must match exactly, order
 * included. The quad tree's pools and its count of live entries are static, so a test that reads
 * them needs earlier trees released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "Engine/World/BinTreeCuller.h"
#include "Engine/World/QuadTreeCuller.h"
#include "GridFakes.h"

namespace worldtest {
namespace cullertest {
namespace {

enum class Kind { bin, quad };

// A world of 800 x 800 around (500, 500), with objects above the ground.
const Vec3 c_worldCentre(500.0f, 0.0f, 500.0f);
// The quad tree makes its root cell a circle of the extent plus 2, so 602 here. The corners of the
// scattered area lie 400 * sqrt(2) = 565.7 from the centre, so objects placed there still fall
// within the root.
constexpr float c_worldExtent = 600.0f;

// The bin tree is ready once created. The quad tree has no cells before init() and refuses inserts
// until then, so it is given its world here. The caller owns the result and must release() it.
ICuller* makeCuller(Kind kind) {
    if (kind == Kind::bin) return static_cast<ICuller*>(createBinTreeCuller(IID_ICuller, 0));
    ICuller* culler = static_cast<ICuller*>(createQuadTreeCuller(IID_ICuller, 0));
    culler->init(c_worldCentre, 200.0f, 32.0f, c_worldExtent);
    return culler;
}

// Owns one culler and the balls put into it. The destructor's body runs before the members are
// destroyed, so the culler is released while the balls it points to are still alive.
struct CullerFixture {
    explicit CullerFixture(Kind k) : kind(k), culler(makeCuller(k)) {}
    ~CullerFixture() { culler->release(); }
    // Hands the culler the ball's present position and radius and notes the handle in the ball. A
    // handle of 0 means the culler refused the object; the 0 is stored and returned like any other
    // handle.
    uintptr_t add(Ball* ball) {
        const uintptr_t handle = culler->insert(ball->getPosition(), ball->getRadius(), ball);
        ball->m_cullerHandle = handle;
        return handle;
    }
    // Fixed seeds keep a run repeatable, but C++ leaves the order of evaluating call arguments
    // open, so the layout can differ between compilers. Tests should therefore compare with a scan
    // of these balls and not with stored results. It returns void because ASSERT_NE needs that,
    // and a failed assertion leaves only this function, not the test.
    void scatter(int count, uint32_t seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> xz(100.0f, 900.0f);
        std::uniform_real_distribution<float> y(1.0f, 50.0f);
        std::uniform_real_distribution<float> r(0.5f, 20.0f);
        for (int i = 0; i < count; ++i) {
            Ball* ball = balls.make(Vec3(xz(random), y(random), xz(random)), r(random));
            // One ball in three is visible, starting with the first: 134 of 400. Tests that filter
            // by the flag thus have objects on both sides of it.
            if (i % 3 == 0) ball->m_flags |= visible;
            ASSERT_NE(add(ball), 0u);
        }
    }

    Kind kind;
    ICuller* culler;
    Balls balls;
};

const char* nameOf(Kind kind) { return kind == Kind::bin ? "bin tree" : "quad tree"; }

// What a flat walk over every object finds, by the rule each kind applies to one object.
std::vector<IObject*> scanSphere(const Balls& balls, Kind kind, const Vec3& centre, float r) {
    std::vector<IObject*> found;
    for (Ball* ball : balls.all()) {
        const float reach = r + ball->radius;
        const float d2 = distanceSquared(centre, ball->getPosition());
        // The kinds differ only when spheres just touch. With a query radius of 3, a ball radius
        // of 2 and centres 5 apart, both sides are 25: the bin tree reports the ball and the quad
        // tree does not.
        if (kind == Kind::bin ? d2 <= reach * reach : d2 < reach * reach) found.push_back(ball);
    }
    return found;
}

// The objects whose spheres the segment truly crosses.
std::vector<IObject*> scanSegment(const Balls& balls, const Vec3& start, const Vec3& movement) {
    std::vector<IObject*> found;
    const float length2 = dot(movement, movement);
    for (Ball* ball : balls.all()) {
        const Vec3 p = ball->getPosition();
        const Vec3 w(p.x - start.x, p.y - start.y, p.z - start.z);
        const float t = std::clamp(dot(w, movement) / length2, 0.0f, 1.0f);
        const Vec3 nearest(start.x + movement.x * t, start.y + movement.y * t, start.z + movement.z * t);
        if (distanceSquared(nearest, p) < ball->radius * ball->radius) found.push_back(ball);
    }
    return found;
}

// Candidates may lie a little beyond the end, but never off the line or behind a start outside them.
bool nearTheLine(IObject* object, const Vec3& start, const Vec3& movement) {
    const Vec3 p = object->getPosition();
    // The small factor absorbs rounding for balls that only just touch the line.
    const float r2 = object->getRadius() * object->getRadius() * 1.0001f;
    const Vec3 end(start.x + movement.x, start.y + movement.y, start.z + movement.z);
    if (distanceSquared(start, p) <= r2 || distanceSquared(end, p) <= r2) return true;
    const Vec3 w(p.x - start.x, p.y - start.y, p.z - start.z);
    const float t = dot(w, movement) / dot(movement, movement);
    const Vec3 nearest(start.x + movement.x * t, start.y + movement.y * t, start.z + movement.z * t);
    return t >= 0.0f && distanceSquared(nearest, p) <= r2;
}

TEST(CullerTest, SphereQueriesFindWhatAScanFinds) {
    struct Query {
        Vec3 centre;
        float radius;
    };
    // The fixed queries cover the edge cases: a point, a sphere around the whole world, one
    // corner, a place far outside, one below the ground, and one centred on another corner. The
    // random ones reach 100 units past the scattered area on each side.
    std::vector<Query> queries = {
        {Vec3(500, 20, 500), 0.0f},      {Vec3(500, 20, 500), 1000.0f}, {Vec3(120, 5, 880), 60.0f},
        {Vec3(2000, 0, 2000), 50.0f},    {Vec3(500, -500, 500), 40.0f}, {Vec3(900, 25, 100), 150.0f},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> xz(0.0f, 1000.0f);
    std::uniform_real_distribution<float> r(0.0f, 120.0f);
    for (int i = 0; i < 60; ++i) queries.push_back({Vec3(xz(random), 25.0f, xz(random)), r(random)});
    for (Kind kind : {Kind::bin, Kind::quad}) {
        CullerFixture world(kind);
        world.scatter(400, 11);
        // Built only after all inserts. The next test queries the bin tree without this step, so
        // building may change the shape of the tree but not what it finds.
        if (kind == Kind::bin) world.culler->build();
        for (const Query& q : queries) {
            std::vector<IObject*> out;
            world.culler->querySphere(q.centre, q.radius, out, nullptr);
            // The tree answers in its own order and the scan in the order the balls were made, so
            // both are sorted before comparing.
            EXPECT_EQ(sorted(out), sorted(scanSphere(world.balls, kind, q.centre, q.radius)))
                << nameOf(kind) << " at " << q.centre.x << "/" << q.centre.z << " radius " << q.radius;
        }
    }
}

TEST(CullerTest, SphereQueriesAskThePredicatorOfEveryCandidate) {
    for (Kind kind : {Kind::bin, Kind::quad}) {
        CullerFixture world(kind);
        world.scatter(200, 3);
        FunctionPredicator onlyVisible([](IObject* o) { return (o->m_flags & visible) != 0; });
        std::vector<IObject*> out;
        world.culler->querySphere(Vec3(500, 20, 500), 250.0f, out, &onlyVisible);
        std::vector<IObject*> expected;
        for (IObject* o : scanSphere(world.balls, kind, Vec3(500, 20, 500), 250.0f))
            if (o->m_flags & visible) expected.push_back(o);
        // Guards against an empty pass: if nothing visible were in range, two empty lists would
        // agree and prove nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(sorted(out), sorted(expected)) << nameOf(kind);
    }
}

// The check has two sides instead of one equality, because a culler may also report objects past
// the end of the segment. Whatever the segment truly crosses must be there, and whatever is there
// must be near the line.
TEST(CullerTest, SegmentQueriesFindWhatAScanFindsWithTheDistanceAlongAsKey) {
    struct Segment {
        Vec3 start;
        Vec3 movement;
    };
    std::vector<Segment> segments = {
        {Vec3(100, 20, 100), Vec3(800, 0, 800)},
        {Vec3(900, 30, 150), Vec3(-700, 5, 600)},
        {Vec3(500, 25, 120), Vec3(0, 0, 770)},
        {Vec3(300, 200, 300), Vec3(0, 0, 400)},  // above everything
    };
    std::mt19937 random(5);
    std::uniform_real_distribution<float> xz(100.0f, 900.0f);
    std::uniform_real_distribution<float> y(1.0f, 50.0f);
    for (int i = 0; i < 40; ++i) {
        const Vec3 a(xz(random), y(random), xz(random));
        const Vec3 b(xz(random), y(random), xz(random));
        segments.push_back({a, Vec3(b.x - a.x, b.y - a.y, b.z - a.z)});
    }
    for (Kind kind : {Kind::bin, Kind::quad}) {
        CullerFixture world(kind);
        world.scatter(400, 13);
        if (kind == Kind::bin) world.culler->build();
        for (const Segment& s : segments) {
            std::vector<std::pair<float, IObject*>> hits;
            world.culler->querySegment(s.start, s.movement, hits);
            std::vector<IObject*> found;
            const float length = std::sqrt(dot(s.movement, s.movement));
            for (const auto& [key, object] : hits) {
                found.push_back(object);
                const Vec3 p = object->getPosition();
                const Vec3 w(p.x - s.start.x, p.y - s.start.y, p.z - s.start.z);
                // The key is the distance from the start to the foot of the object's centre on the
                // line. For the first segment, of length 1131.4, an object at (200,20,200) gives
                // (100 * 800 + 100 * 800) / 1131.4 = 141.4. The tolerance allows for float
                // rounding at such lengths.
                EXPECT_NEAR(key, dot(w, s.movement) / length, 1e-2f) << nameOf(kind);
            }
            // An object can be listed in several quad tree cells, so a set smaller than the list
            // would mean it was reported twice.
            const std::set<IObject*> once(found.begin(), found.end());
            EXPECT_EQ(once.size(), found.size()) << nameOf(kind);
            for (IObject* crossed : scanSegment(world.balls, s.start, s.movement))
                EXPECT_EQ(once.count(crossed), 1u) << nameOf(kind);
            for (IObject* candidate : found) EXPECT_TRUE(nearTheLine(candidate, s.start, s.movement)) << nameOf(kind);
        }
    }
}

// A vertical movement has no direction on the ground plane, so the quad tree cannot pick its cells
// by a flat line and has to work from the point alone.
TEST(CullerTest, ASegmentStraightDownFindsWhatItPassesThrough) {
    for (Kind kind : {Kind::bin, Kind::quad}) {
        CullerFixture world(kind);
        Ball* below = world.balls.make(Vec3(500, 10, 500), 2.0f);
        Ball* beside = world.balls.make(Vec3(530, 10, 500), 2.0f);
        world.add(below);
        world.add(beside);
        std::vector<std::pair<float, IObject*>> hits;
        // The line passes 0.5 beside the centre of the lower ball, within its radius of 2, and
        // 29.5 from the other. The drop from 100 to the ball's height of 10 gives the key of 90.
        world.culler->querySegment(Vec3(500.5f, 100, 500), Vec3(0, -95, 0), hits);
        ASSERT_EQ(hits.size(), 1u) << nameOf(kind);
        EXPECT_EQ(hits[0].second, below) << nameOf(kind);
        EXPECT_NEAR(hits[0].first, 90.0f, 1e-3f) << nameOf(kind);
    }
}

TEST(CullerTest, ASegmentOfAThousandthFindsNothing) {
    for (Kind kind : {Kind::bin, Kind::quad}) {
        CullerFixture world(kind);
        world.add(world.balls.make(Vec3(500, 10, 500), 5.0f));
        std::vector<std::pair<float, IObject*>> hits;
        world.culler->querySegment(Vec3(500, 10, 500), Vec3(0.001f, 0, 0), hits);
        EXPECT_TRUE(hits.empty()) << nameOf(kind);
        world.culler->querySegment(Vec3(500, 10, 500), Vec3(0.01f, 0, 0), hits);
        EXPECT_EQ(hits.size(), 1u) << nameOf(kind);
    }
}

// The up vector is the y axis, so the eye must not look exactly along it, or the look-at has no
// sideways direction. The views from above therefore aim slightly to one side, such as from
// (500,300,500) to (500,0,501).
Frustum viewFrom(const Vec3& eye, const Vec3& target) {
    Frustum view;
    view.setPerspective(1.0471976f, 0.75f, 0.1f, 400.0f);
    Mat4 t;
    Mat4::setLookAt(t, eye, target, Vec3(0, 1, 0));
    view.setTransform(t);
    return view;
}

// The bin tree must agree with testSphere on each ball, both on whether it is seen and on which of
// the two lists it belongs to. Without a predicator it does not look at the visible flag, so the
// scan does not filter by it either.
TEST(CullerTest, BinTreeViewQueriesSplitWholeAndPartlySeenObjectsAsAScanDoes) {
    CullerFixture world(Kind::bin);
    world.scatter(400, 17);
    world.culler->build();
    for (const Frustum& view : {viewFrom(Vec3(100, 30, 100), Vec3(900, 10, 900)),
                                viewFrom(Vec3(500, 300, 500), Vec3(520, 0, 480)),
                                viewFrom(Vec3(950, 20, 500), Vec3(0, 20, 500))}) {
        std::vector<IObject*> inside;
        std::vector<IObject*> partial;
        world.culler->queryView(view, inside, partial, nullptr);
        std::vector<IObject*> whole;
        std::vector<IObject*> some;
        for (Ball* ball : world.balls.all()) {
            const Frustum::SphereResult seen = view.testSphere(ball->getPosition(), ball->radius);
            if (seen == Frustum::fullyInside) whole.push_back(ball);
            if (seen == Frustum::partlyInside) some.push_back(ball);
        }
        EXPECT_FALSE(whole.empty());
        EXPECT_EQ(sorted(inside), sorted(whole));
        EXPECT_EQ(sorted(partial), sorted(some));
    }
}

// Without a predicator the quad tree reports visible objects only. The check is looser than the
// bin tree's: a visible object outside the view may turn up among the partial ones, but one in
// view must be reported exactly once, and one listed as inside must not lie outside.
TEST(CullerTest, QuadTreeViewQueriesReportEveryVisibleObjectInViewOnce) {
    CullerFixture world(Kind::quad);
    world.scatter(600, 19);
    // Upright views: the tree judges its flat cells against the view turned upright, so these are exact bounds.
    for (const Frustum& view : {viewFrom(Vec3(100, 30, 100), Vec3(900, 30, 900)),
                                viewFrom(Vec3(950, 20, 500), Vec3(0, 20, 500))}) {
        std::vector<IObject*> inside;
        std::vector<IObject*> partial;
        world.culler->queryView(view, inside, partial, nullptr);
        std::vector<IObject*> reported = inside;
        reported.insert(reported.end(), partial.begin(), partial.end());
        const std::set<IObject*> once(reported.begin(), reported.end());
        EXPECT_EQ(once.size(), reported.size());
        size_t seen = 0;
        for (Ball* ball : world.balls.all()) {
            const bool inView = view.acceptsSphere(ball->getPosition(), ball->radius);
            if (!(ball->m_flags & visible)) {
                EXPECT_EQ(once.count(ball), 0u);
            } else if (inView) {
                ++seen;
                EXPECT_EQ(once.count(ball), 1u) << ball->getPosition().x << "/" << ball->getPosition().z;
            }
        }
        // Makes sure the loop above compared a fair number of objects and did not pass because the
        // view was nearly empty.
        EXPECT_GT(seen, 10u);
        for (IObject* o : inside)
            EXPECT_NE(view.testSphere(o->getPosition(), o->getRadius()), Frustum::outside);
    }
}

// A plain predicator is asked about the objects and takes the place of the quad tree's own rule,
// so invisible ones come back as well. One that asks for visible objects is not called at all. The
// eye stands at x = 500, so the view takes in objects on both sides of the line that the
// predicator draws.
TEST(CullerTest, ViewQueriesFilterByThePredicatorUnlessItAsksForVisibleObjects) {
    auto far = [](IObject* o) { return o->getPosition().x > 500.0f; };
    for (Kind kind : {Kind::bin, Kind::quad}) {
        CullerFixture world(kind);
        world.scatter(300, 23);
        const Frustum view = viewFrom(Vec3(500, 300, 500), Vec3(500, 0, 501));
        FunctionPredicator farOnly(far);
        FunctionPredicator farButVisible(far, visible);
        for (FunctionPredicator* p : {&farOnly, &farButVisible}) {
            std::vector<IObject*> inside;
            std::vector<IObject*> partial;
            world.culler->queryView(view, inside, partial, p);
            inside.insert(inside.end(), partial.begin(), partial.end());
            // Both flags below start out true, so an empty result would leave them true without
            // having looked at an object.
            ASSERT_FALSE(inside.empty());
            bool allFar = true;
            bool allVisible = true;
            for (IObject* o : inside) {
                allFar = allFar && far(o);
                allVisible = allVisible && (o->m_flags & visible);
            }
            if (p == &farOnly) {
                EXPECT_TRUE(allFar) << nameOf(kind);
                EXPECT_EQ(allVisible, false) << nameOf(kind);
            } else {
                EXPECT_FALSE(allFar) << nameOf(kind);
                // A bin tree then filters nothing; a quad tree takes the visible objects only.
                EXPECT_EQ(allVisible, kind == Kind::quad) << nameOf(kind);
                EXPECT_EQ(p->calls, 0) << nameOf(kind);
            }
        }
    }
}

// For spheres apart, the enclosing radius is half of distance plus both radii, and the centre lies
// that radius less r0 from c0 towards c1. In the second case this is (4 + 1 + 3) / 2 = 4 and 4 - 1
// = 3. If one sphere holds the other, the larger is taken as it is. Two equal spheres must go that
// way too, as a distance of 0 gives no direction.
TEST(CullerTest, RefitEnclosesBothChildrenOrTakesTheLargerOne) {
    struct Case {
        const char* name;
        Vec3 c0;
        float r0;
        Vec3 c1;
        float r1;
        Vec3 centre;
        float radius;
    };
    const Case cases[] = {
        {"apart, equal", Vec3(0, 0, 0), 1, Vec3(4, 0, 0), 1, Vec3(2, 0, 0), 3},
        {"apart, second larger", Vec3(0, 0, 0), 1, Vec3(4, 0, 0), 3, Vec3(3, 0, 0), 4},
        {"apart, first larger", Vec3(0, 0, 0), 3, Vec3(0, 0, 4), 1, Vec3(0, 0, 1), 4},
        {"first holds second", Vec3(0, 0, 0), 5, Vec3(1, 0, 0), 1, Vec3(0, 0, 0), 5},
        {"second holds first", Vec3(0, 0, 0), 1, Vec3(0, 1, 0), 5, Vec3(0, 1, 0), 5},
        {"same sphere", Vec3(2, 2, 2), 1, Vec3(2, 2, 2), 1, Vec3(2, 2, 2), 1},
        {"touching inside", Vec3(0, 0, 0), 2, Vec3(1, 0, 0), 3, Vec3(1, 0, 0), 3},
    };
    for (const Case& c : cases) {
        BinTreeCuller::Node a;
        BinTreeCuller::Node b;
        BinTreeCuller::Node n;
        a.centre = c.c0;
        a.radius = c.r0;
        b.centre = c.c1;
        b.radius = c.r1;
        // refit() is called directly on nodes linked by hand, so only the child pointers and the
        // children's spheres are prepared; no tree is involved.
        n.child[0] = &a;
        n.child[1] = &b;
        BinTreeCuller::refit(n);
        EXPECT_NEAR(n.centre.x, c.centre.x, 1e-5f) << c.name;
        EXPECT_NEAR(n.centre.y, c.centre.y, 1e-5f) << c.name;
        EXPECT_NEAR(n.centre.z, c.centre.z, 1e-5f) << c.name;
        EXPECT_NEAR(n.radius, c.radius, 1e-5f) << c.name;
    }
}

TEST(CullerTest, BinTreeOfTwoLeavesHasAnEnclosingRootAndShrinksBackToOne) {
    Balls balls;
    auto* tree = static_cast<BinTreeCuller*>(createBinTreeCuller(IID_ICuller, 0));
    Ball* a = balls.make(Vec3(0, 1, 0), 1.0f);
    Ball* b = balls.make(Vec3(10, 1, 0), 2.0f);
    const uintptr_t ha = tree->insert(a->getPosition(), 1.0f, a);
    const uintptr_t hb = tree->insert(b->getPosition(), 2.0f, b);
    const BinTreeCuller::Node* top = tree->root();
    // Two leaves need an inner node above them. The tightest sphere around both has radius (10 + 1
    // + 2) / 2 = 6.5 and its centre at x = 5.5; the check asks only that the root holds each leaf.
    ASSERT_FALSE(top->isLeaf());
    for (const BinTreeCuller::Node* leaf : top->child)
        EXPECT_LE(distance(top->centre, leaf->centre) + leaf->radius, top->radius + 1e-4f);
    // With one of two leaves gone, the inner node has no purpose: the other leaf becomes the root
    // itself. Its parent must be cleared, or a later walk upwards would enter a node that is no
    // longer part of the tree.
    tree->remove(ha);
    ASSERT_TRUE(tree->root()->isLeaf());
    EXPECT_EQ(tree->root()->object, b);
    EXPECT_EQ(tree->root()->parent, nullptr);
    // A moved leaf is found at its new place only, under the same handle.
    EXPECT_EQ(tree->move(hb, Vec3(100, 1, 0), 2.0f), hb);
    std::vector<IObject*> out;
    tree->querySphere(Vec3(10, 1, 0), 1.0f, out, nullptr);
    EXPECT_TRUE(out.empty());
    tree->querySphere(Vec3(100, 1, 0), 1.0f, out, nullptr);
    EXPECT_EQ(out, std::vector<IObject*>{b});
    tree->remove(hb);
    EXPECT_EQ(tree->root(), nullptr);
    // Queries append and do not clear the list. It still holds b from the query before, so a size
    // of 1 shows that the empty tree added nothing.
    tree->querySphere(Vec3(100, 1, 0), 1.0f, out, nullptr);
    EXPECT_EQ(out.size(), 1u);
    tree->release();
}

// Inserting along a line, in order, is the input that can make a tree grow lopsided. A balanced
// tree over 2000 leaves needs 11 levels below its root, as 2^11 = 2048, so the limit of 40 leaves
// room but rules out a chain.
TEST(CullerTest, BinTreeBuildFlattensATreeGrownAlongALine) {
    Balls balls;
    auto* tree = static_cast<BinTreeCuller*>(createBinTreeCuller(IID_ICuller, 0));
    constexpr int c_count = 2000;
    for (int i = 0; i < c_count; ++i) {
        Ball* ball = balls.make(Vec3(static_cast<float>(i) * 3.0f, 1, 0), 1.0f);
        tree->insert(ball->getPosition(), 1.0f, ball);
    }
    tree->build();
    const BinTreeCuller::Node* top = tree->root();
    EXPECT_EQ(top->leafCount, static_cast<uint32_t>(c_count));
    EXPECT_LE(top->height, 40u);
    // Every inner sphere still holds its children, and queries still find each object.
    std::vector<const BinTreeCuller::Node*> stack{top};
    while (!stack.empty()) {
        const BinTreeCuller::Node* node = stack.back();
        stack.pop_back();
        if (node->isLeaf()) continue;
        for (const BinTreeCuller::Node* child : node->child) {
            EXPECT_EQ(child->parent, node);
            // The tolerance grows with the radius, because float rounding does: near the root the
            // spheres have a radius of about 3000.
            EXPECT_LE(distance(node->centre, child->centre) + child->radius, node->radius * 1.0001f + 1e-3f);
            stack.push_back(child);
        }
    }
    std::vector<IObject*> out;
    // Ball 1000 stands at x = 3000. The reach is 0.5 + 1 = 1.5 and its neighbours are 3 away, so
    // it alone may be found.
    tree->querySphere(Vec3(3000, 1, 0), 0.5f, out, nullptr);
    EXPECT_EQ(out, std::vector<IObject*>{balls.all()[1000]});
    tree->clear();
    EXPECT_EQ(tree->root(), nullptr);
    tree->release();
}

TEST(CullerTest, QuadTreeRefusesTheGroundHeightAndObjectsOutsideItsCells) {
    CullerFixture world(Kind::quad);
    // A height of exactly 0 is refused and one of 0.01 is accepted at the same place, so height
    // alone makes the difference. The third object has a fit height but lies far beyond the root
    // circle of 602.
    EXPECT_EQ(world.add(world.balls.make(Vec3(100, 0.0f, 100), 1.0f)), 0u);
    EXPECT_NE(world.add(world.balls.make(Vec3(100, 0.01f, 100), 1.0f)), 0u);
    EXPECT_EQ(world.add(world.balls.make(Vec3(5000, 5, 5000), 1.0f)), 0u);
    // The count is static and spans all quad trees in the process. It shows that the two refused
    // inserts left no entry behind.
    EXPECT_EQ(QuadTreeCuller::liveEntries, 1);
    auto* uninitialised = static_cast<ICuller*>(createQuadTreeCuller(IID_ICuller, 0));
    EXPECT_EQ(uninitialised->insert(Vec3(1, 1, 1), 1.0f, world.balls.all()[1]), 0u);
    std::vector<IObject*> out;
    uninitialised->querySphere(Vec3(1, 1, 1), 100.0f, out, nullptr);
    EXPECT_TRUE(out.empty());
    uninitialised->release();
}

// move() has three kinds of answer: c_notMoved, where the caller keeps the handle it has; 0, where
// the entry is no longer listed; or the handle to use from then on.
TEST(CullerTest, QuadTreeMovesAnEntryOnlyAfterOneUnit) {
    CullerFixture world(Kind::quad);
    Ball* ball = world.balls.make(Vec3(300, 5, 300), 1.0f);
    const uintptr_t handle = world.add(ball);
    // A quad tree handle is the address of its entry held as an integer, which is how the tests
    // look inside.
    const auto* entry = reinterpret_cast<const QuadTreeCuller::Entry*>(handle);
    const auto cellsBefore = entry->cells;
    ball->place(Vec3(300.5f, 5, 300));
    // Half a unit is too little, and even the much larger radius passed along does not cause a new
    // listing.
    EXPECT_EQ(world.culler->move(handle, ball->getPosition(), 40.0f), QuadTreeCuller::c_notMoved);
    EXPECT_EQ(entry->cells, cellsBefore);
    ball->place(Vec3(301, 5, 300));
    // The distance counts from where the entry was last listed, x = 300, and not from the last
    // attempt. From 300.5 the step would be 0.5 again and would be turned down again.
    const uintptr_t moved = world.culler->move(handle, ball->getPosition(), 1.0f);
    ASSERT_NE(moved, QuadTreeCuller::c_notMoved);
    ASSERT_NE(moved, 0u);
    EXPECT_EQ(moved, handle) << "the entry is kept, listed again";
    EXPECT_EQ(entry->position, Vec3(301, 5, 300));
    ball->place(Vec3(700, 5, 700));
    const uintptr_t far = world.culler->move(moved, ball->getPosition(), 1.0f);
    std::vector<IObject*> out;
    world.culler->querySphere(Vec3(300, 5, 300), 10.0f, out, nullptr);
    EXPECT_TRUE(out.empty());
    world.culler->querySphere(Vec3(700, 5, 700), 10.0f, out, nullptr);
    EXPECT_EQ(out, std::vector<IObject*>{ball});
    world.culler->remove(far);
    EXPECT_EQ(QuadTreeCuller::liveEntries, 0);
}

TEST(CullerTest, QuadTreeReportsAnObjectOfManyCellsOncePerStamp) {
    CullerFixture world(Kind::quad);
    Ball* big = world.balls.make(Vec3(500, 5, 500), 200.0f);
    const uintptr_t handle = world.add(big);
    // Cells halve from 602 to 301 and 150.5. A radius of 200 is below 301 but not below 150.5, so
    // by the listing rule the entry stops at the cells of 150.5 and appears in several of them.
    EXPECT_GE(reinterpret_cast<const QuadTreeCuller::Entry*>(handle)->cells.size(), 4u);
    std::vector<IObject*> out;
    world.culler->querySphere(Vec3(500, 5, 500), 400.0f, out, nullptr);
    EXPECT_EQ(out, std::vector<IObject*>{big});
    out.clear();
    // Opens a new round of marks for the two queries that follow. Both spheres touch the big ball,
    // but they share a stamp, so the second one passes over it.
    world.culler->newQueryStamp();
    world.culler->querySphereSameStamp(Vec3(450, 5, 500), 10.0f, out, nullptr);
    world.culler->querySphereSameStamp(Vec3(550, 5, 500), 10.0f, out, nullptr);
    EXPECT_EQ(out, std::vector<IObject*>{big});
    // A plain sphere query starts a round of its own, so the ball is reported again and joins the
    // one already in the list.
    world.culler->querySphere(Vec3(550, 5, 500), 10.0f, out, nullptr);
    EXPECT_EQ(out.size(), 2u);
}

// The tree as first written: an entry is listed by a walk from the root into every cell its circle reaches, down to
// the depth its radius allows, and a segment query walks down every reached cell that lists something below it.
namespace reference {

using Cell = QuadTreeCuller::Cell;

float xzDistanceSquared(float x0, float z0, float x1, float z1) {
    const float dx = x1 - x0;
    const float dz = z1 - z0;
    return dx * dx + dz * dz;
}

// Cells are circles of radius size, and touching counts as reaching. Testing child[0] is enough,
// as a cell has either all its children or none. An entry goes down while its radius is below the
// cell's size: with a leaf of 18.8 under a parent of 37.6, a radius of 30 still ends up in leaves.
void listing(const Cell* cell, const Vec3& p, float radius, std::vector<const Cell*>& out) {
    const float reach = radius + cell->size;
    if (xzDistanceSquared(cell->centre.x, cell->centre.z, p.x, p.z) > reach * reach) return;
    if (cell->child[0] && radius < cell->size) {
        for (const Cell* child : cell->child) listing(child, p, radius, out);
    } else {
        out.push_back(cell);
    }
}

// Counts listings and not objects, including the cell's own: an entry listed in three cells below
// adds three. The tree keeps the same number in cell->count, by which a walk can skip branches
// that list nothing.
uint32_t listingsBelow(const Cell* cell) {
    uint32_t n = static_cast<uint32_t>(cell->list.size());
    for (const Cell* child : cell->child)
        if (child) n += listingsBelow(child);
    return n;
}

// The model for a segment query. Its keys are compared with the tree's for exact equality, so
// regrouping the arithmetic here can change the last bit and make the tests fail. The movement
// must have a length, since the constructor divides by it.
struct SegmentWalk {
    SegmentWalk(const Vec3& s, const Vec3& movement) : start(s) {
        const float length = std::sqrt(dot(movement, movement));
        end = Vec3(start.x + movement.x, start.y + movement.y, start.z + movement.z);
        direction = Vec3(movement.x / length, movement.y / length, movement.z / length);
        const float xzLength = std::sqrt(movement.x * movement.x + movement.z * movement.z);
        // For a vertical movement the flat direction stays 0, the middle falls on the start, and
        // visit() uses only its first circle test.
        if (xzLength > c_mathEpsilon) {
            dirX = movement.x / xzLength;
            dirZ = movement.z / xzLength;
        }
        halfLength = 0.5f * xzLength;
        midX = start.x + dirX * halfLength;
        midZ = start.z + dirZ * halfLength;
    }
    void visit(const Cell* cell) {
        const float cx = cell->centre.x;
        const float cz = cell->centre.z;
        const float size2 = cell->size * cell->size;
        const float reach = cell->size + halfLength;
        // A quick rejection by the circle around the segment's middle. The tests after it reject
        // cells off the flat line, behind the start, or past the end. Each returns before the
        // children are looked at, so a leaf below a rejected parent is not reached even if it
        // would pass by itself.
        if (xzDistanceSquared(cx, cz, midX, midZ) > reach * reach) return;
        if (dirX != 0.0f || dirZ != 0.0f) {
            const float along = (cx - start.x) * dirX + (cz - start.z) * dirZ;
            if (xzDistanceSquared(cx, cz, start.x + dirX * along, start.z + dirZ * along) > size2) return;
            if (along < 0.0f && xzDistanceSquared(cx, cz, start.x, start.z) > size2) return;
            if (along > 2.0f * halfLength && xzDistanceSquared(cx, cz, end.x, end.z) > size2) return;
        }
        for (const QuadTreeCuller::Entry* entry : cell->list) {
            IObject* object = entry->object;
            // Marks the object before testing it, so one that is listed in several cells is tested
            // once, in the first cell visited, which also fixes its place in the order of hits.
            if (!seen.insert(object).second) continue;
            const Vec3 p = object->getPosition();
            const float r2 = object->getRadius() * object->getRadius();
            const float t = dot(Vec3(p.x - start.x, p.y - start.y, p.z - start.z), direction);
            bool crosses = distanceSquared(start, p) <= r2 || distanceSquared(end, p) <= r2;
            // Has no limit at the far end. From (0,5,0) with movement (10,0,0), an object at
            // (14,5,0) in a visited cell is a hit with key 14, even with a radius of 1. A key can
            // also be negative, when the start is inside an object whose centre lies behind it.
            if (!crosses && t >= 0.0f)
                crosses = distanceSquared(Vec3(start.x + direction.x * t, start.y + direction.y * t,
                                               start.z + direction.z * t),
                                          p) <= r2;
            if (crosses) hits.emplace_back(t, object);
        }
        for (const Cell* child : cell->child)
            if (child && child->count) visit(child);
    }

    Vec3 start, end, direction;
    float dirX = 0.0f, dirZ = 0.0f, halfLength = 0.0f, midX = 0.0f, midZ = 0.0f;
    std::set<IObject*> seen;
    std::vector<std::pair<float, IObject*>> hits;
};

}  // namespace reference

// The tree's smallest cells, in the order of the walk from the root.
std::vector<const QuadTreeCuller::Cell*> leavesOf(const QuadTreeCuller::Cell* root) {
    std::vector<const QuadTreeCuller::Cell*> leaves;
    // A lambda cannot name itself, so it is passed in as self. The return type has to be written
    // out, because the body calls itself before the type could be deduced.
    const auto collect = [&](const auto& self, const QuadTreeCuller::Cell* cell) -> void {
        if (!cell->child[0]) leaves.push_back(cell);
        for (const QuadTreeCuller::Cell* child : cell->child)
            if (child) self(self, child);
    };
    collect(collect, root);
    return leaves;
}

// Each entry is listed in exactly the cells, in the order, the walk from the root lists it in, and a segment query
// answers what that walk answers, hit for hit and in its order; also for points on the rim of a leaf and where a
// leaf's rim touches a parent's, with entries moved, and with a large entry listed above the leaves.
TEST(CullerTest, QuadTreeListsAndFindsAsTheWalkFromTheRootDoes) {
    auto* tree = static_cast<QuadTreeCuller*>(createQuadTreeCuller(IID_ICuller, 0));
    tree->init(c_worldCentre, 200.0f, 32.0f, c_worldExtent);
    const QuadTreeCuller::Cell* root = tree->rootCell();
    ASSERT_NE(root, nullptr);
    const std::vector<const QuadTreeCuller::Cell*> leaves = leavesOf(root);
    // With a root of 602 and five halvings, leaves measure 18.8 and their parents 37.6. An entry
    // with a radius below the parent's size is listed in leaves.
    const float leafParentSize = leaves.front()->parent->size;

    std::mt19937 random(29);
    // Wider than the root circle, which spans -102 to 1102 on each axis, so that some inserts are
    // refused and that case is checked as well.
    std::uniform_real_distribution<float> xz(-150.0f, 1150.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<size_t> anyLeaf(0, leaves.size() - 1);
    const auto smallRadius = [&] { return unit(random) < 0.1f ? 0.0f : unit(random) * leafParentSize * 0.999f; };
    // Where the entry's circle just reaches the leaf's rim, or the point where the leaf's rim touches a parent's.
    const auto onARim = [&](float r) {
        const QuadTreeCuller::Cell* leaf = leaves[anyLeaf(random)];
        Vec3 away(unit(random) - 0.5f, 0.0f, unit(random) - 0.5f);
        if (unit(random) < 0.5f) {
            const QuadTreeCuller::Cell* up = leaf->parent;
            for (int k = int(unit(random) * 4); k > 0 && up->parent; --k) up = up->parent;
            away = Vec3(leaf->centre.x - up->centre.x, 0.0f, leaf->centre.z - up->centre.z);
        }
        away.normalize();
        // Puts the entry's centre at leaf size plus its radius, exactly where the comparison in
        // listing() tips over. Rounding then decides, and the tree has to round the same way as
        // the walk.
        const float d = leaf->size + r;
        return Vec3(leaf->centre.x + away.x * d, 1.0f + unit(random) * 40.0f, leaf->centre.z + away.z * d);
    };

    Balls balls;
    std::vector<uintptr_t> handles;
    for (int i = 0; i < 600; ++i) {
        const float r = smallRadius();
        const Vec3 at = i % 2 ? onARim(r) : Vec3(xz(random), 1.0f + unit(random) * 40.0f, xz(random));
        Ball* ball = balls.make(at, r);
        // Refused entries are kept as 0, so that handles[i] goes on belonging to balls.all()[i].
        // The checks below rely on the two running in step.
        handles.push_back(tree->insert(at, r, ball));
    }
    const auto listedAsTheWalk = [&](const char* when) {
        for (size_t i = 0; i < handles.size(); ++i) {
            Ball* ball = balls.all()[i];
            std::vector<const QuadTreeCuller::Cell*> expected;
            if (handles[i] == 0) {
                reference::listing(root, ball->getPosition(), ball->radius, expected);
                EXPECT_TRUE(expected.empty()) << when << ": entry " << i << " was refused";
                continue;
            }
            const auto* entry = reinterpret_cast<const QuadTreeCuller::Entry*>(handles[i]);
            // Uses the position stored in the entry and not the ball's: after a move of less than
            // one unit the ball has gone on while the entry is still listed from its old place.
            reference::listing(root, entry->position, ball->radius, expected);
            std::vector<const QuadTreeCuller::Cell*> listed;
            for (const auto& [cell, at] : entry->cells) {
                listed.push_back(cell);
                // An entry notes each cell together with its index in that cell's list. The two
                // sides must point at each other, even after other entries have been added, moved
                // or removed.
                EXPECT_EQ(cell->list[at]->object, ball) << when;
            }
            EXPECT_EQ(listed, expected) << when << ": entry " << i;
        }
        const auto countsHold = [&](const auto& self, const QuadTreeCuller::Cell* cell) -> bool {
            bool holds = cell->count == reference::listingsBelow(cell);
            for (const QuadTreeCuller::Cell* child : cell->child)
                if (child) holds = self(self, child) && holds;
            return holds;
        };
        EXPECT_TRUE(countsHold(countsHold, root)) << when;
    };
    const auto findsAsTheWalk = [&](const char* when) {
        for (int i = 0; i < 300; ++i) {
            const Vec3 start(xz(random), unit(random) * 50.0f, xz(random));
            // Mostly a tick of a bullet's flight, sometimes a long sight line, and one straight down.
            const float reach = i % 10 == 0 ? 600.0f : 15.0f;
            Vec3 movement((unit(random) - 0.5f) * reach, (unit(random) - 0.5f) * 10.0f, (unit(random) - 0.5f) * reach);
            // Multiples of 50 are also multiples of 10, so of 300 segments 6 go straight down, 24
            // are long and 270 are short.
            if (i % 50 == 0) movement = Vec3(0.0f, -30.0f, 0.0f);
            std::vector<std::pair<float, IObject*>> hits;
            tree->querySegment(start, movement, hits);
            reference::SegmentWalk walk(start, movement);
            walk.visit(root);
            EXPECT_EQ(hits, walk.hits) << when << ": segment " << i;
        }
    };
    listedAsTheWalk("inserted");
    findsAsTheWalk("inserted");
    for (size_t i = 0; i < handles.size(); i += 3) {
        if (handles[i] == 0) continue;
        Ball* ball = balls.all()[i];
        ball->place(i % 2 ? onARim(ball->radius) : Vec3(xz(random), 5.0f, xz(random)));
        const uintptr_t moved = tree->move(handles[i], ball->getPosition(), ball->radius);
        // On c_notMoved the old handle stays valid and must be kept. A result of 0 is stored, and
        // listedAsTheWalk then expects the walk to list nothing at the ball's new place.
        if (moved != QuadTreeCuller::c_notMoved) handles[i] = moved;
    }
    listedAsTheWalk("moved");
    findsAsTheWalk("moved");
    // Three times the leaf parent's size is 112.9, below 150.5 but not below 75.25, so it is
    // listed in cells of 75.25, two levels above the leaves.
    Ball* large = balls.make(Vec3(500.0f, 10.0f, 500.0f), 3.0f * leafParentSize);
    handles.push_back(tree->insert(large->getPosition(), large->radius, large));
    ASSERT_NE(handles.back(), 0u);
    listedAsTheWalk("with a large entry");
    findsAsTheWalk("with a large entry");
    tree->remove(handles.back());
    // Keeps the loop at the end from removing the entry twice. The listing check is not repeated
    // from here on: it would take the 0 for a refusal, while the walk still finds cells for this
    // ball.
    handles.back() = 0;
    findsAsTheWalk("without it again");
    for (uintptr_t handle : handles) tree->remove(handle);
    tree->release();
}

// A short segment along a leaf's rim where the rim touches a parent's passes the leaf's test and, by a rounding,
// now and then fails the parent's: the walk then never reaches the leaf, and neither may the tree, or it reports a
// small entry there that only that leaf lists.
TEST(CullerTest, QuadTreeSegmentsAlongTheRimsOfLeavesFindWhatTheWalkFinds) {
    auto* tree = static_cast<QuadTreeCuller*>(createQuadTreeCuller(IID_ICuller, 0));
    tree->init(c_worldCentre, 200.0f, 32.0f, c_worldExtent);
    const QuadTreeCuller::Cell* root = tree->rootCell();
    ASSERT_NE(root, nullptr);
    const std::vector<const QuadTreeCuller::Cell*> leaves = leavesOf(root);

    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<size_t> anyLeaf(0, leaves.size() - 1);
    Balls balls;
    for (int i = 0; i < 8000; ++i) {
        // Mostly the leaf's own parent, whose rim each leaf touches; now and then one further up.
        const QuadTreeCuller::Cell* leaf = leaves[anyLeaf(random)];
        const QuadTreeCuller::Cell* up = leaf->parent;
        if (i % 4 == 0)
            for (int k = int(unit(random) * 4); k > 0 && up->parent; --k) up = up->parent;
        // A leaf's rim meets its parent's on the line through both centres, so going out from the
        // leaf in this direction by its size leads to the point where they touch.
        Vec3 away(leaf->centre.x - up->centre.x, 0.0f, leaf->centre.z - up->centre.z);
        ASSERT_EQ(away.normalize(), c_mathOk);
        const Vec3 rim(leaf->centre.x + away.x * leaf->size, 5.0f, leaf->centre.z + away.z * leaf->size);
        // The small radius gives the entry some reach, so that a point on the root's own rim is
        // still accepted when rounding puts it slightly outside.
        Ball* ball = balls.make(rim, 0.05f);
        const uintptr_t handle = tree->insert(rim, 0.05f, ball);
        ASSERT_NE(handle, 0u);
        const float length = 0.2f + unit(random) * 2.0f;
        // At right angles to the way out, so the segment is a tangent that meets the rim at its
        // middle. The distance compared is then almost equal to the cell's size, and the last bit
        // decides.
        const Vec3 along(-away.z * length, 0.0f, away.x * length);
        const Vec3 start(rim.x - 0.5f * along.x, rim.y, rim.z - 0.5f * along.z);
        std::vector<std::pair<float, IObject*>> hits;
        tree->querySegment(start, along, hits);
        reference::SegmentWalk walk(start, along);
        walk.visit(root);
        EXPECT_EQ(hits, walk.hits) << "segment " << i;
        // With one entry in the tree at a time, a difference comes from this segment and this leaf
        // alone.
        tree->remove(handle);
    }
    tree->release();
}

TEST(CullerTest, QuadTreeOfAWorldOf2048HasSevenLevelsDownToCellsOf19) {
    auto* tree = static_cast<QuadTreeCuller*>(createQuadTreeCuller(IID_ICuller, 0));
    // Half the diagonal of the square is 1448.15, which makes the extent 2448.15 and the root
    // 2450.15. Six halvings give 38.28, still above 32, so there is a seventh, to 19.14. The cells
    // number 1 + 4 + 16 and so on up to 16384, together 21845.
    const float extent = 1000.0f + 0.5f * std::sqrt(2.0f * 2048.0f * 2048.0f);
    tree->init(Vec3(1024, 0, 1024), 512.0f, 32.0f, extent);
    const QuadTreeCuller::Cell* cell = tree->rootCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->centre, Vec3(1024, 0, 1024));
    EXPECT_NEAR(cell->size, 2450.15f, 0.01f);
    int levels = 0;
    while (cell->child[0]) {
        cell = cell->child[0];
        ++levels;
    }
    EXPECT_EQ(levels, 7);
    EXPECT_NEAR(cell->size, 19.14f, 0.01f);
    EXPECT_EQ(QuadTreeCuller::cellCountFor(extent, 32.0f), 21845u);
    tree->release();
}

TEST(CullerTest, QuadTreeCellCountIsRefusedForBadOrHugeExtents) {
    // The 2 added to the extent makes this a root of size 0. With an extent of 0 the root measures
    // 2, already below the smallest size, and stays the only cell.
    EXPECT_EQ(QuadTreeCuller::cellCountFor(-2.0f, 32.0f), 0u);
    EXPECT_EQ(QuadTreeCuller::cellCountFor(NAN, 32.0f), 0u);
    EXPECT_EQ(QuadTreeCuller::cellCountFor(INFINITY, 32.0f), 0u);
    EXPECT_EQ(QuadTreeCuller::cellCountFor(100.0f, 0.0f), 0u);
    EXPECT_EQ(QuadTreeCuller::cellCountFor(0.0f, 32.0f), 1u);
    // These extents are about 12585 and 47341. By the same halving down to 32 they need 9 and 11
    // levels, or 349525 and 5592405 cells, and the cap lies between them.
    EXPECT_TRUE(QuadTreeCuller::fitsMemoryCap(1000.0f + 0.5f * std::sqrt(2.0f) * 16384.0f, 32.0f));
    EXPECT_FALSE(QuadTreeCuller::fitsMemoryCap(1000.0f + 0.5f * std::sqrt(2.0f) * 65536.0f, 32.0f));
}

// Elements in use over a pool and the pools it chained when it filled.
int32_t usedInChain(const MemoryPool* pool) {
    int32_t used = 0;
    for (; pool; pool = pool->chainedPool()) used += pool->usedCount();
    return used;
}

TEST(CullerTest, QuadTreesShareTheirPoolsEachWithAReferenceOfItsOwn) {
    Balls balls;
    ASSERT_EQ(QuadTreeCuller::sharedCellPool(), nullptr);
    auto* first = static_cast<ICuller*>(createQuadTreeCuller(IID_ICuller, 0));
    auto* second = static_cast<ICuller*>(createQuadTreeCuller(IID_ICuller, 0));
    first->init(c_worldCentre, 0.0f, 32.0f, c_worldExtent);
    auto* cells = dynamic_cast<MemoryPool*>(QuadTreeCuller::sharedCellPool());
    ASSERT_NE(cells, nullptr);
    const int32_t oneTree = usedInChain(cells);
    // A root of 602 is halved five times, to 18.8, which gives 1 + 4 + 16 + 64 + 256 + 1024 = 1365
    // cells.
    EXPECT_EQ(oneTree, 1365);
    second->init(c_worldCentre, 0.0f, 32.0f, c_worldExtent);
    EXPECT_EQ(QuadTreeCuller::sharedCellPool(), cells);
    EXPECT_EQ(usedInChain(cells), 2 * oneTree);
    first->release();
    // The second tree's cells and entries live on in the pools the first one made.
    ASSERT_EQ(QuadTreeCuller::sharedCellPool(), cells);
    EXPECT_EQ(usedInChain(cells), oneTree);
    Ball* ball = balls.make(Vec3(400, 3, 400), 2.0f);
    const uintptr_t handle = second->insert(ball->getPosition(), 2.0f, ball);
    // The pool counts entries and not listings, so one object takes one element however many cells
    // list it.
    EXPECT_EQ(usedInChain(dynamic_cast<MemoryPool*>(QuadTreeCuller::sharedEntryPool())), 1);
    std::vector<IObject*> out;
    second->querySphere(Vec3(400, 3, 400), 1.0f, out, nullptr);
    EXPECT_EQ(out, std::vector<IObject*>{ball});
    second->remove(handle);
    // The last tree to go takes the pools with it, so the pointer in cells must not be used after
    // this line.
    second->release();
    EXPECT_EQ(QuadTreeCuller::sharedCellPool(), nullptr);
    EXPECT_EQ(QuadTreeCuller::sharedEntryPool(), nullptr);
    // With both gone the pools are made afresh.
    ICuller* third = makeCuller(Kind::quad);
    EXPECT_NE(third->insert(ball->getPosition(), 2.0f, ball), 0u);
    // Released with its entry still inside; the count of 0 that follows shows that release() gives
    // up entries nobody removed.
    third->release();
    EXPECT_EQ(QuadTreeCuller::liveEntries, 0);
}

TEST(CullerTest, ASecondInitListsTheEntriesInTheNewCells) {
    CullerFixture world(Kind::quad);
    Ball* ball = world.balls.make(Vec3(1500, 4, 1500), 2.0f);
    Ball* kept = world.balls.make(Vec3(600, 4, 600), 2.0f);
    // From (500,500) the ball is 1414 away, well past the first root of 602. After the second init
    // it is 673 from the new centre, inside a root of 2450.15.
    EXPECT_EQ(world.add(ball), 0u);
    const uintptr_t handle = world.add(kept);
    world.culler->init(Vec3(1024, 0, 1024), 0.0f, 32.0f, 2448.15f);
    EXPECT_NE(world.add(ball), 0u);
    std::vector<IObject*> out;
    world.culler->querySphere(Vec3(600, 4, 600), 1.0f, out, nullptr);
    EXPECT_EQ(out, std::vector<IObject*>{kept});
    // The handle taken before the second init still leads to the same entry, whose cells are now
    // the new tree's leaves of 19.14 instead of the old ones of 18.8.
    const auto* entry = reinterpret_cast<const QuadTreeCuller::Entry*>(handle);
    ASSERT_FALSE(entry->cells.empty());
    EXPECT_NEAR(entry->cells[0].first->size, 19.14f, 0.01f);
}

}  // namespace
}  // namespace cullertest
}  // namespace worldtest
