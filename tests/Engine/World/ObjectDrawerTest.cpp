/*
 * Exercises the object drawer, and at the end the priority calculator, against an object manager
 * that answers its queries with lists the test fills in. Geometries and objects append a line to
 * one shared log for each draw, shadow value and distance update, so a test compares the complete
 * sequence of calls after a draw. The fixture clears that log, makes a drawer with a view and a
 * game status, and releases the drawer before the objects. Geometries live on the test's stack,
 * while the objects are counted heap objects that the fixture lets go.
 */
#include "Engine/World/ObjectDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/IModule.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/BObject.h"
#include "Engine/World/ObjectPredicator.h"
#include "Engine/World/ObjectPriorityCalculator.h"
#include "RecordingObjectManager.h"
#include "WorldFakes.h"

namespace worldtest {
namespace objectdrawertest {
namespace {

std::vector<std::string> g_log;

// A geometry that logs its draws and shadow blends under a name.
class DrawnGeometry : public FakeGeometry, public IGeometryPriority {
public:
    DrawnGeometry(std::string name, uint32_t order, std::vector<uint32_t> kinds = {})
        : m_name(std::move(name)), m_order(order), m_kinds(std::move(kinds)) {}
    uint32_t addRef() override { return FakeGeometry::addRef(); }
    uint32_t release() override { return FakeGeometry::release(); }
    // The extra ids in m_kinds let a test pass the geometry off as a particular mesh type; they
    // are answered with the same base pointer as the renderable.
    IBase* queryInterface(uint32_t iid) override {
        if (iid == geom::IID_IRenderable) return base();
        if (iid == IID_IGeometryPriority) return static_cast<IGeometryPriority*>(this);
        for (uint32_t kind : m_kinds)
            if (iid == kind) return base();
        return FakeGeometry::queryInterface(iid);
    }
    uint32_t getRenderKind() override { return m_order; }
    void render(RenderView*, IBase*, IObject*) override { g_log.push_back("draw " + m_name); }
    // The level is cut to a whole number to keep log lines exact: 255.0 gives "shadow hull 255".
    void setShadowValue(float level, float) override {
        g_log.push_back("shadow " + m_name + " " + std::to_string(static_cast<int>(level)));
    }
    void setPriority(float priority) override { priorities.push_back(priority); }

    std::vector<float> priorities;

private:
    std::string m_name;
    uint32_t m_order;
    std::vector<uint32_t> m_kinds;
};

// A heap object that logs its distance updates; children hang below it by hand.
class DrawnObject final : public BObject<IObject> {
public:
    DrawnObject(std::string label, const Vec3& at, uint32_t flags) : BObject<IObject>(nullptr), m_label(std::move(label)) {
        Mat4 t = Mat4::identity();
        t.m[3][0] = at.x;
        t.m[3][1] = at.y;
        t.m[3][2] = at.z;
        setTransform(t);
        m_flags |= flags;
    }
    uint32_t addRef() override { return ++m_refs; }
    uint32_t release() override {
        const uint32_t left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IObject ? interfaceOf<IObject>(this) : nullptr;
    }
    void releaseSelf() override { release(); }
    void updateAnimation(float, float distance) override {
        g_log.push_back("animate " + m_label + " " + std::to_string(static_cast<int>(distance)));
    }
    IObject* getFirstChild() override { return firstChild; }
    // Puts the part at the head of the child list, so the last one adopted comes first. The part
    // loses its root flag, and no reference is taken here, since the fixture releases parent and
    // part separately.
    void adopt(DrawnObject* part) {
        part->m_parent = this;
        part->m_flags &= ~static_cast<uint32_t>(root);
        part->m_nextSibling = firstChild;
        firstChild = part;
    }

    IObject* firstChild = nullptr;

private:
    ~DrawnObject() override {
        m_geometry = nullptr;  // the test owns the geometries
    }
    std::string m_label;
    uint32_t m_refs = 1;
};

// Returns its lists whole, whatever the frustum or radius, so an object dropped for its distance
// was dropped by the caller.
class ViewObjectManager : public RecordingObjectManager {
public:
    void getCollidingObjectsInView(const Frustum&, ObjectVector& out, ObjectPredicator* p, bool) override {
        out = colliding;
        predicateFlags = p->getFlags();
        // Needs a predicator, as it is used without a null check. Answers are appended in probe
        // order and not cleared here, so they add up over several draws.
        for (IObject* probe : probes) descends.push_back(p->descendInto(probe));
    }
    void getNonCollidingObjectsInView(const Frustum&, ObjectVector& out, ObjectPredicator*, bool) override {
        out = nonColliding;
    }
    void getObjectsInRadius(const Vec3& centre, float radius, ObjectVector& out, ObjectPredicator*) override {
        radiusAsked = radius;
        centreAsked = centre;
        out = colliding;
    }
    ObjectVector colliding;
    ObjectVector nonColliding;
    // The query's predicate lives only during the call: what it answers is kept.
    uint32_t predicateFlags = 0;
    ObjectVector probes;
    std::vector<bool> descends;
    float radiusAsked = 0.0f;
    Vec3 centreAsked;
};

struct Status : IGameStatus {
    int32_t getGameStatus() override { return value; }
    int32_t value = 1;
};

struct Terrain : IShadowTerrain {
    float getShadowLevel(const Vec3&) override { return 255.0f; }
};

class ObjectDrawerTest : public ::testing::Test {
protected:
    ObjectDrawerTest() {
        g_log.clear();
        drawer = static_cast<ObjectDrawer*>(static_cast<IObjectDrawer*>(ObjectDrawer::create(IID_IObjectDrawer, 0)));
        drawer->setView(&view);
        drawer->setGameStatus(&status);
    }
    // The drawer goes while view and status still exist. Then each object's links are cut before
    // its release, because objects go in creation order and a parent may be deleted before the
    // part that points to it.
    ~ObjectDrawerTest() override {
        drawer->release();
        for (DrawnObject* o : m_objects) {
            o->firstChild = nullptr;
            o->m_parent = nullptr;
            o->m_nextSibling = nullptr;
            o->release();
        }
    }

    // The object sits on the z axis, so with the view left at its start the distance equals z: 10
    // logs as "animate c 10". The geometry is put in directly, and the object's destructor clears
    // it again.
    DrawnObject* make(const std::string& label, float z, DrawnGeometry* geometry = nullptr, uint32_t flags = 0) {
        auto* o = new DrawnObject(label, Vec3(0, 0, z), flags);
        if (geometry) o->m_geometry = geometry->base();
        m_objects.push_back(o);
        return o;
    }

    ViewObjectManager objects;
    RenderView view;
    Status status;
    ObjectDrawer* drawer = nullptr;
    std::vector<DrawnObject*> m_objects;
};

// Draw order 0 goes out at once, 2 farthest first at the flush, the rest nearest first before them.
TEST_F(ObjectDrawerTest, DrawsByOrderAndDistance) {
    DrawnGeometry a("a", 1), b("b", 1), c("c", 2), d("d", 2), e("e", 0);
    objects.colliding = {make("a", 10, &a), make("c", 10, &c), make("e", 30, &e)};
    objects.nonColliding = {make("b", 5, &b), make("d", 20, &d)};
    // The first probe carries the flag that stops the descent and the second does not, hence
    // false, then true below.
    objects.probes = {make("hiding", 0, nullptr, 0x4), objects.colliding[0]};
    drawer->drawVisible(0.1f);
    // e goes first although it is 30 away, being order 0; then order 1 with b at 5 before a at 10;
    // then order 2 with d at 20 before c at 10.
    EXPECT_EQ(g_log, (std::vector<std::string>{"draw e", "draw b", "draw a", "draw d", "draw c"}));
    EXPECT_EQ(drawer->getQueryResults(false).size(), 3u);
    EXPECT_EQ(drawer->getQueryResults(true).size(), 2u);

    // The visible objects are asked for, without the parts of objects that hide theirs.
    EXPECT_EQ(objects.predicateFlags, static_cast<uint32_t>(visible));
    EXPECT_EQ(objects.descends, (std::vector<bool>{false, true}));

    // The lists are emptied by the flush.
    g_log.clear();
    // A null object adds nothing, so a line in the log could only be left over from the draw
    // before.
    drawer->drawObject(nullptr);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(ObjectDrawerTest, AnObjectWithoutGeometryStillHasItsChildrenDrawn) {
    DrawnGeometry part("part", 1);
    DrawnObject* root = make("root", 0);
    root->adopt(make("part", 3, &part));
    // The part has order 1 and is therefore held back until a flush, so drawObject must flush by
    // itself for the line to appear.
    drawer->drawObject(root);
    EXPECT_EQ(g_log, std::vector<std::string>{"draw part"});
}

// After a pause begins one more pre-draw pass runs, over the colliding results of the next draw only.
TEST_F(ObjectDrawerTest, PauseLeavesOneLastDistanceUpdate) {
    objects.colliding = {make("c", 10, nullptr, hasDistanceUpdate)};
    objects.nonColliding = {make("n", 20, nullptr, hasDistanceUpdate), make("quiet", 5)};
    drawer->drawVisible(0.1f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"animate c 10", "animate n 20"}));

    status.value = 4;
    g_log.clear();
    drawer->drawVisible(0.1f);
    // n is gone at once, while c gets its last update; the next draw leaves the log empty.
    EXPECT_EQ(g_log, std::vector<std::string>{"animate c 10"});
    g_log.clear();
    drawer->drawVisible(0.1f);
    EXPECT_TRUE(g_log.empty());

    status.value = 1;
    drawer->drawVisible(0.1f);
    EXPECT_EQ(g_log.size(), 2u);
}

// Only roots with dynamic shadows pass the terrain's level on, to the geometry of their whole tree.
TEST_F(ObjectDrawerTest, ShadowLevelGoesToTheTreesOfShadowedRoots) {
    DrawnGeometry hull("hull", 0), turret("turret", 0), loose("loose", 0);
    DrawnObject* tank = make("tank", 10, &hull, hasDynamicShadow);
    tank->adopt(make("turret", 10, &turret));
    DrawnObject* parent = make("parent", 0);
    DrawnObject* part = make("loose", 10, &loose, hasDynamicShadow);
    // adopt takes the root flag away, so loose gets no shadow value in spite of its flag and its
    // place in the results.
    parent->adopt(part);
    objects.colliding = {tank, part};

    drawer->drawVisible(0.1f);
    for (const std::string& line : g_log) EXPECT_EQ(line.rfind("shadow", 0), std::string::npos) << "no terrain";

    Terrain terrain;
    drawer->setTerrain(&terrain);
    g_log.clear();
    drawer->drawVisible(0.1f);
    std::vector<std::string> shadows;
    for (const std::string& line : g_log)
        if (line.rfind("shadow", 0) == 0) shadows.push_back(line);
    EXPECT_EQ(shadows, (std::vector<std::string>{"shadow hull 255", "shadow turret 255"}));
}

TEST_F(ObjectDrawerTest, VisibleMeshesAreTheStandardAndTreeMeshes) {
    DrawnGeometry mesh("mesh", 0, {0x282B76FF}), tree("tree", 0, {0xA5C048FC}), other("other", 0);
    // other answers to neither mesh id, and its distance flag would betray a pre-draw pass by an
    // "animate other 2" line.
    objects.colliding = {make("mesh", 1, &mesh), make("other", 2, &other, hasDistanceUpdate)};
    objects.nonColliding = {make("tree", 3, &tree)};
    drawer->drawVisibleMeshes();
    // No pre-draw pass here.
    EXPECT_EQ(g_log, (std::vector<std::string>{"draw mesh", "draw tree"}));
}

TEST_F(ObjectDrawerTest, RenderContextIsCounted) {
    FakeComponent context;
    drawer->setRenderContext(&context);
    EXPECT_EQ(context.refs, 2u);
    drawer->setRenderContext(nullptr);
    EXPECT_EQ(context.refs, 1u);
    drawer->setRenderContext(&context);
    EXPECT_EQ(drawer->getRenderContext(), &context);
    drawer->setRenderContext(nullptr);  // the context dies before the fixture releases the drawer
}

TEST(ObjectDrawerFactoryTest, TakesTheMainRenderViewAndRefusesAnOuterObject) {
    RenderView main;
    RenderView* saved = renderView;
    renderView = &main;
    IBase* made = ObjectDrawer::create(IID_IBase, 0);
    ASSERT_NE(made, nullptr);
    // No view was set on this drawer, so it must have taken the global one when created.
    EXPECT_EQ(static_cast<IObjectDrawer*>(made)->getView(), &main);
    made->release();
    EXPECT_EQ(ObjectDrawer::create(IID_IObjectDrawer, 1), nullptr);
    renderView = saved;
}

// The priority is R / d with R twice the view distance, for objects strictly inside R.
TEST_F(ObjectDrawerTest, PriorityCalculatorGivesNearObjectsRoverD) {
    RenderView* saved = renderView;
    renderView = &view;
    view.setViewDistance(100.0f);
    DrawnGeometry near("near", 0), edge("edge", 0), far("far", 0);
    // R is 2 * 100 = 200. near gets 200 / 50 = 4, edge lies exactly on R and gets nothing, far is
    // beyond it, and none has no geometry to take a priority.
    objects.colliding = {make("near", 50, &near), make("edge", 200, &edge), make("far", 300, &far), make("none", 10)};
    IBase* made = ObjectPriorityCalculator::create(IID_IObjectPriorityCalculator, 0);
    ASSERT_NE(made, nullptr);
    static_cast<IObjectPriorityCalculator*>(made)->calculate();
    made->release();
    EXPECT_FLOAT_EQ(objects.radiusAsked, 200.0f);
    EXPECT_EQ(near.priorities, std::vector<float>{4.0f});
    EXPECT_TRUE(edge.priorities.empty());
    EXPECT_TRUE(far.priorities.empty());
    renderView = saved;
}

}  // namespace
}  // namespace objectdrawertest
}  // namespace worldtest
