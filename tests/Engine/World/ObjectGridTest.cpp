/*
 * Runs ObjectManager on real bin tree and quad tree cullers and checks which culler an object's
 * entry lands in, how it follows the object, and what the spatial queries return. A class registry
 * set up for each test creates the cullers through functions that also record them, so a test can
 * question one culler directly. Placing an object only queues it and updateCullers makes the
 * entry, so tests make objects, update, and then query. Shapes, brains and templates belong to the
 * tests and are taken off the objects before they die, because the manager lives until the
 * fixture's teardown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IModule.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Core/RandomGenerator.h"
#include "Engine/Rend/RenderView.h"
#include "Engine/World/BinTreeCuller.h"
#include "Engine/World/Effects/EffectBundle.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/QuadTreeCuller.h"
#include "GridFakes.h"
#include "WorldFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace objectgridtest {
namespace {

// The cullers the manager made, in the order it made them: static, dynamic, no-collision, no-collision dynamic.
std::vector<ICuller*>& madeCullers() {
    // The pointers are stored without a reference of their own, so they must not be used once the
    // manager has been released.
    static std::vector<ICuller*> made;
    return made;
}

IBase* recordBinTree(uint32_t iid, uint32_t outer) {
    IBase* made = createBinTreeCuller(iid, outer);
    if (made) madeCullers().push_back(static_cast<ICuller*>(made));
    return made;
}

IBase* recordQuadTree(uint32_t iid, uint32_t outer) {
    IBase* made = createQuadTreeCuller(iid, outer);
    if (made) madeCullers().push_back(static_cast<ICuller*>(made));
    return made;
}

// The manager gets its cullers from the registry by class id, so the recording functions
// registered under the real ids are what it ends up calling.
struct CullerClasses : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_QuadTreeCuller, "kesk.orn2.world.Culler.QuadTreeCuller", recordQuadTree});
        classes.push_back({CID_BinTreeCuller, "kesk.orn2.world.Culler.BinTreeCuller", recordBinTree});
    }
};

// The values are used as positions in madeCullers(), so they must change together with the
// manager's order of creation.
enum CullerIndex { staticIndex = 0, dynamicIndex = 1, noCollisionIndex = 2, noCollisionDynamicIndex = 3 };

// A manager with the real cullers, in a class registry of its own; it owns the objects the test makes.
class ObjectGridTest : public ::testing::Test {
protected:
    ObjectGridTest() : m_previousClasses(classManager) {
        classManager = static_cast<IClassManager*>(new ClassManager());
        auto* module = new CullerClasses();
        classManager->registerModule(module);
        module->release();
        // Emptied before the manager exists, so that positions 0 to 3 belong to this test's
        // cullers.
        madeCullers().clear();
        manager = new ObjectManager();
        objectManager = manager;
        manager->initGrid(Vec2(0, 0), Vec2(2048, 2048), 7, Vec3(0, 200, 2000));
    }
    ~ObjectGridTest() override {
        // The manager goes while the registry its cullers came from is still in place. The final
        // check on liveEntries then catches a quad tree entry that nobody removed.
        manager->release();
        objectManager = nullptr;
        classManager->release();
        classManager = m_previousClasses;
        EXPECT_EQ(QuadTreeCuller::liveEntries, 0);
    }

    ICuller* culler(CullerIndex i) { return madeCullers().at(i); }
    // The cast is unchecked and holds only for the two dynamic cullers, which are quad trees.
    QuadTreeCuller* quad(CullerIndex i) { return static_cast<QuadTreeCuller*>(culler(i)); }

    // A root object in the grid, placed (and so queued) at the position.
    Ball* make(const Vec3& at, float r, uint32_t flags, IObjectTemplate* objectTemplate = nullptr) {
        // The ball is built at the origin and its moved flag cleared by hand, so place() makes a
        // real change. The collision and physics flags are set before inGrid, so they are already
        // there when the object enters the grid.
        auto* ball = new Ball(Vec3(), r, objectTemplate);
        ball->m_flags &= ~static_cast<uint32_t>(moved);
        ball->setFlags(flags, 0);
        ball->setFlags(inGrid, 0);
        ball->place(at);
        return ball;
    }
    // A part is not put in the grid here: its flags are written straight into m_flags, and it
    // becomes reachable through the object that adopts it.
    Ball* part(const Vec3& at, float r, uint32_t flags = 0) {
        auto* ball = new Ball(at, r);
        ball->m_flags |= flags;
        return ball;
    }
    // Asks one culler past the manager and without a predicator, which shows where an entry really
    // is.
    std::vector<IObject*> inSphere(CullerIndex i, const Vec3& centre, float r) {
        std::vector<IObject*> out;
        culler(i)->querySphere(centre, r, out, nullptr);
        return out;
    }

    ObjectManager* manager;

private:
    IClassManager* m_previousClasses;
};

TEST_F(ObjectGridTest, AWorldOf2048GivesBothQuadTreesTheSameCells) {
    ASSERT_EQ(madeCullers().size(), 4u);
    for (CullerIndex i : {dynamicIndex, noCollisionDynamicIndex}) {
        const QuadTreeCuller::Cell* top = quad(i)->rootCell();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->centre, Vec3(1024, 0, 1024));
        EXPECT_NEAR(top->size, 2450.15f, 0.01f);
        int levels = 0;
        // Follows the first child down to a cell without children; the number of steps must equal
        // the 7 passed to initGrid.
        for (const QuadTreeCuller::Cell* cell = top; cell->child[0]; cell = cell->child[0]) ++levels;
        EXPECT_EQ(levels, 7);
    }
}

TEST_F(ObjectGridTest, InitGridRefusesCornersThatMakeNoUsableGrid) {
    Ball* ball = make(Vec3(100, 5, 100), 1.0f, hasCollision | ownPhysicsNode);
    manager->updateCullers();
    // The address of the top cell is kept, since an unchanged pointer shows that the tree was not
    // rebuilt.
    const QuadTreeCuller::Cell* before = quad(dynamicIndex)->rootCell();
    struct Case {
        const char* name;
        Vec2 min;
        Vec2 max;
        uint32_t level;
        const char* text;
    };
    const Case cases[] = {
        {"inverted", Vec2(2048, 2048), Vec2(0, 0), c_DTWarning, "below its minimum"},
        {"not a number", Vec2(0, 0), Vec2(NAN, NAN), c_DTWarning, "not finite"},
        {"infinite", Vec2(-INFINITY, 0), Vec2(0, 0), c_DTWarning, "not finite"},
        {"beyond the memory cap", Vec2(0, 0), Vec2(100000, 100000), c_DTWarning, "more memory"},
        {"not square", Vec2(0, 0), Vec2(1000, 2000), c_DTError, "grid not sqr"},
    };
    for (const Case& c : cases) {
        vdtest::LogCapture log({c_DTWarning, c_DTError});
        manager->initGrid(c.min, c.max, 7, Vec3());
        EXPECT_EQ(log.count(c.level), 1u) << c.name;
        EXPECT_EQ(log.texts().size(), 1u) << c.name;
        EXPECT_TRUE(log.contains(c.text)) << c.name;
        EXPECT_EQ(quad(dynamicIndex)->rootCell(), before) << c.name;
        // This is another tree with a top cell of its own, so its size is compared instead of its
        // address.
        EXPECT_EQ(quad(noCollisionDynamicIndex)->rootCell()->size, before->size) << c.name;
    }
    EXPECT_EQ(inSphere(dynamicIndex, Vec3(100, 5, 100), 1.0f), std::vector<IObject*>{ball});
}

TEST_F(ObjectGridTest, ASecondInitGridKeepsTheEntriesFindable) {
    Ball* moving = make(Vec3(1500, 5, 1500), 1.0f, hasCollision | ownPhysicsNode);
    manager->updateCullers();
    const uintptr_t handle = moving->m_cullerHandle;
    // No updateCullers follows, so initGrid itself has to carry the entry over into the larger
    // tree, with the handle unchanged.
    manager->initGrid(Vec2(0, 0), Vec2(4096, 4096), 7, Vec3());
    EXPECT_EQ(quad(dynamicIndex)->rootCell()->centre, Vec3(2048, 0, 2048));
    EXPECT_EQ(moving->m_cullerHandle, handle);
    std::vector<IObject*> out;
    manager->getObjectsInRadius(Vec3(1500, 5, 1500), 2.0f, out, nullptr);
    EXPECT_EQ(out, std::vector<IObject*>{moving});
}

TEST_F(ObjectGridTest, ObjectsGoToTheCullerOfTheirCollisionAndWhetherTheyMove) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool afterFirstUpdate;
        CullerIndex expected;
    };
    // Without a physics node an object goes to a static culler only if it is there before the
    // first updateCullers; the same flags afterwards lead to the dynamic one.
    const Case cases[] = {
        {"static, level object", hasCollision, false, staticIndex},
        {"static, spawned later", hasCollision, true, dynamicIndex},
        {"moving", hasCollision | ownPhysicsNode, false, dynamicIndex},
        {"no collision, level object", 0, false, noCollisionIndex},
        {"no collision, spawned later", 0, true, noCollisionDynamicIndex},
        {"no collision, moving", ownPhysicsNode | visible, false, noCollisionDynamicIndex},
    };
    // x grows before each use, so the balls stand at 150, 200 and so on, too far apart for a 0.5
    // sphere to find a neighbour.
    float x = 100.0f;
    for (bool built : {false, true}) {
        if (built) manager->updateCullers();
        EXPECT_EQ(manager->isStaticCullerBuilt(), built);
        std::vector<std::pair<const Case*, Ball*>> made;
        for (const Case& c : cases)
            if (c.afterFirstUpdate == built) made.emplace_back(&c, make(Vec3(x += 50.0f, 5, 300), 1.0f, c.flags));
        manager->updateCullers();
        for (const auto& [c, ball] : made) {
            EXPECT_NE(ball->m_cullerHandle, 0u) << c->name;
            const bool dynamic = c->expected == dynamicIndex || c->expected == noCollisionDynamicIndex;
            EXPECT_EQ((ball->m_flags & inDynamicCuller) != 0, dynamic) << c->name;
            for (CullerIndex i : {staticIndex, dynamicIndex, noCollisionIndex, noCollisionDynamicIndex})
                EXPECT_EQ(inSphere(i, ball->getPosition(), 0.5f).size(), i == c->expected ? 1u : 0u)
                    << c->name << " in culler " << i;
        }
    }
}

TEST_F(ObjectGridTest, EntriesFollowTheirObjectsThroughMovesDisablingAndLeavingTheGrid) {
    Ball* crate = make(Vec3(200, 5, 200), 1.0f, hasCollision);
    Ball* jeep = make(Vec3(400, 5, 400), 2.0f, hasCollision | ownPhysicsNode | visible);
    manager->updateCullers();
    ASSERT_NE(crate->m_cullerHandle, 0u);
    EXPECT_EQ(crate->m_flags & (moved | radiusChanged), 0u);

    // A moving object's entry follows it each step; only the queue clears its moved flag.
    jeep->place(Vec3(600, 5, 600));
    manager->updateCullers();
    EXPECT_EQ(inSphere(dynamicIndex, Vec3(600, 5, 600), 1.0f), std::vector<IObject*>{jeep});
    EXPECT_TRUE(inSphere(dynamicIndex, Vec3(400, 5, 400), 1.0f).empty());
    EXPECT_NE(jeep->m_flags & moved, 0u);

    // A level object moved after the build keeps its entry in the bin tree.
    crate->place(Vec3(250, 5, 250));
    manager->updateCullers();
    EXPECT_EQ(inSphere(staticIndex, Vec3(250, 5, 250), 0.5f), std::vector<IObject*>{crate});

    // Disabled, the entry goes at the next step and comes back when enabled.
    crate->setFlags(disabled, 0);
    manager->updateCullers();
    // A handle of 0 means the object has no entry in a culler.
    EXPECT_EQ(crate->m_cullerHandle, 0u);
    EXPECT_TRUE(inSphere(staticIndex, Vec3(250, 5, 250), 0.5f).empty());
    crate->setFlags(0, disabled);
    manager->updateCullers();
    EXPECT_NE(crate->m_cullerHandle, 0u);
    // The static culler is already built, so the crate that began in the bin tree returns to the
    // dynamic quad tree.
    EXPECT_EQ(inSphere(dynamicIndex, Vec3(250, 5, 250), 0.5f), std::vector<IObject*>{crate});

    jeep->setFlags(disabled, 0);
    manager->updateCullers();
    EXPECT_EQ(jeep->m_cullerHandle, 0u);
    EXPECT_EQ(jeep->m_flags & inDynamicCuller, 0u);

    // Out of the grid the entry goes at once.
    crate->setFlags(0, inGrid);
    // No updateCullers in between: clearing inGrid removes the entry and the id lookup by itself.
    EXPECT_EQ(crate->m_cullerHandle, 0u);
    EXPECT_TRUE(inSphere(dynamicIndex, Vec3(250, 5, 250), 0.5f).empty());
    EXPECT_EQ(manager->getCollidingObjectById(crate->m_id), nullptr);
}

TEST_F(ObjectGridTest, AnObjectThatLostItsPhysicsNodeLeavesTheMovableMapWithTheGrid) {
    Ball* jeep = make(Vec3(400, 5, 400), 2.0f, hasCollision | ownPhysicsNode | visible);
    manager->updateCullers();
    // The physics flag goes first, so when the object leaves the grid its flags no longer say it
    // was movable; the movable map must be cleaned all the same.
    jeep->setFlags(0, ownPhysicsNode);
    jeep->setFlags(0, inGrid);
    EXPECT_TRUE(manager->getCollidingMovableObjects().empty());
    EXPECT_EQ(jeep->m_cullerHandle, 0u);
    jeep->destroy();
    manager->updateCullers();
    EXPECT_TRUE(manager->getCollidingObjects().empty());
}

TEST_F(ObjectGridTest, SpheresSharingAStampAreRefused) {
    Ball* crate = make(Vec3(100, 5, 100), 1.0f, hasCollision);
    manager->updateCullers();
    // The list starts with an object in it to show that the refused query empties it instead of
    // leaving old results.
    std::vector<IObject*> out{crate};
    vdtest::LogCapture log({c_DTError});
    manager->getObjectsInSpheres(Vec3(100, 5, 100), 5.0f, out, nullptr);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(log.count(c_DTError), 1u);
}

TEST_F(ObjectGridTest, AMovingObjectOnTheGroundIsTriedAgainEachStep) {
    Ball* jeep = make(Vec3(400, 0.0f, 400), 2.0f, hasCollision | ownPhysicsNode | visible);
    manager->updateCullers();
    // At y 0 the jeep gets no entry, but it is not given up: lifted to 0.5 it gets one at the next
    // update.
    EXPECT_EQ(jeep->m_cullerHandle, 0u);
    jeep->place(Vec3(400, 0.5f, 400));
    manager->updateCullers();
    EXPECT_NE(jeep->m_cullerHandle, 0u);
}

TEST_F(ObjectGridTest, AScaledLevelObjectHasItsRadiusMeasuredAgain) {
    Shape scaled(3.0f);
    scaled.scale = Vec3(2, 1, 1);
    Shape plain(3.0f);
    Ball* a = make(Vec3(100, 5, 100), 1.0f, hasCollision);
    Ball* b = make(Vec3(200, 5, 100), 1.0f, hasCollision);
    a->setComponent(IID_IGeometryComponent, scaled.base());
    b->setComponent(IID_IGeometryComponent, plain.base());
    // The dirty bits are wiped after setComponent, so a bit seen later must come from
    // updateCullers, which sets it for the scaled shape alone.
    a->m_flags &= ~static_cast<uint32_t>(radiusDirty);
    b->m_flags &= ~static_cast<uint32_t>(radiusDirty);
    manager->updateCullers();
    EXPECT_NE(a->m_flags & radiusDirty, 0u);
    EXPECT_EQ(b->m_flags & radiusDirty, 0u);
    // The shapes are locals and die before the fixture releases the manager, so the balls must let
    // go of them here.
    a->setComponent(IID_IGeometryComponent, nullptr);
    b->setComponent(IID_IGeometryComponent, nullptr);
}

TEST_F(ObjectGridTest, TheAIHearsOfCollidingObjectsWhoseEntriesWereRefreshed) {
    CountingAI ai;
    FakeComponent brainA({IID_IAIObject});
    FakeComponent brainB({IID_IAIObject});
    FakeComponent brainC({IID_IAIObject});
    Ball* crate = make(Vec3(100, 5, 100), 1.0f, hasCollision);
    Ball* jeep = make(Vec3(200, 5, 100), 1.0f, hasCollision | ownPhysicsNode | visible);
    Ball* ghost = make(Vec3(300, 5, 100), 1.0f, ownPhysicsNode | visible);
    crate->setComponent(IID_IAIObject, &brainA);
    jeep->setComponent(IID_IAIObject, &brainB);
    ghost->setComponent(IID_IAIObject, &brainC);
    manager->updateCullers();
    // ghost has a brain too but no collision, so the AI is not told about it.
    EXPECT_EQ(ai.moved, (std::vector<IBase*>{&brainA, &brainB}));
    ai.moved.clear();
    manager->updateCullers();
    // The moving object is visible, so it is refreshed every step; the crate was not queued again.
    EXPECT_EQ(ai.moved, std::vector<IBase*>{&brainB});
    for (Ball* b : {crate, jeep, ghost}) b->setComponent(IID_IAIObject, nullptr);
}

TEST_F(ObjectGridTest, RadiusQueriesFindWhatAScanOfTheCollidingObjectsFinds) {
    // A fixed seed gives the same random sequence on each run. y starts at 1 because an object on
    // the ground gets no entry.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> xz(10.0f, 2038.0f);
    std::uniform_real_distribution<float> y(1.0f, 40.0f);
    std::uniform_real_distribution<float> r(0.5f, 8.0f);
    std::vector<Ball*> colliding;
    for (int i = 0; i < 3000; ++i) {
        // One third moves and collides, one third only collides, one third is merely visible, so
        // 2000 of the 3000 balls can turn up in a result.
        const uint32_t kind = i % 3 == 0 ? hasCollision | ownPhysicsNode : i % 3 == 1 ? hasCollision : visible;
        Ball* ball = make(Vec3(xz(random), y(random), xz(random)), r(random), kind);
        if (kind & hasCollision) colliding.push_back(ball);
        // Updating halfway splits the balls that collide but do not move: those made up to 1500 go
        // to the static culler, later ones to the dynamic, so queries have to join both.
        if (i == 1500) manager->updateCullers();
    }
    manager->updateCullers();
    std::vector<IObject*> out;
    for (int q = 0; q < 200; ++q) {
        const Vec3 centre(xz(random), 20.0f, xz(random));
        const float radius = q % 10 == 0 ? 300.0f : 50.0f;
        manager->getObjectsInRadius(centre, radius, out, nullptr);
        std::vector<IObject*> expected;
        for (Ball* ball : colliding) {
            const float reach = radius + ball->radius;
            // Touching counts by the edge of the ball, strictly: a query of 50 reaches a ball of
            // radius 8 if the centres are less than 58 apart.
            if (distanceSquared(centre, ball->getPosition()) < reach * reach) expected.push_back(ball);
        }
        ASSERT_EQ(sorted(out), sorted(expected)) << "query " << q;
    }
}

TEST_F(ObjectGridTest, RadiusQueriesAddThePartsOfObjectsThatAskForIt) {
    Ball* tank = make(Vec3(500, 5, 500), 5.0f, hasCollision | queryParts);
    Ball* turret = part(Vec3(500, 7, 500), 1.0f, hasCollision);
    Ball* gun = part(Vec3(500, 7, 503), 0.5f, hasCollision);
    Ball* broken = part(Vec3(499, 5, 500), 0.5f, hasCollision | disabled);
    Ball* hidden = part(Vec3(499, 5, 500), 0.5f, hasCollision);
    Ball* plain = make(Vec3(505, 5, 500), 1.0f, hasCollision);
    Ball* plainPart = part(Vec3(505, 5, 500), 1.0f, hasCollision);
    Ball* silent = make(Vec3(500, 5, 505), 1.0f, 0);
    tank->adopt({turret, broken});
    turret->adopt({gun});
    broken->adopt({hidden});
    plain->adopt({plainPart});
    manager->updateCullers();

    std::vector<IObject*> out;
    manager->getObjectsInRadius(Vec3(500, 5, 500), 10.0f, out, nullptr);
    // turret and gun come in through the tank's queryParts flag, the gun two levels down. broken
    // is disabled, which also shuts out hidden below it, and plainPart is missing because plain
    // does not ask for parts.
    EXPECT_EQ(sorted(out), sorted({tank, plain, turret, gun}));
    EXPECT_EQ(std::count(out.begin(), out.end(), silent), 0);

    ObjectFlagPredicator roots(root | hasCollision);
    manager->getObjectsInRadius(Vec3(500, 5, 500), 10.0f, out, &roots);
    EXPECT_EQ(sorted(out), sorted({tank, plain}));

    FunctionPredicator notTheGun([](IObject* o) { return o->getRadius() != 0.5f; }, hasCollision);
    manager->getObjectsInRadius(Vec3(500, 5, 500), 10.0f, out, &notTheGun);
    EXPECT_EQ(sorted(out), sorted({tank, plain, turret}));
}

// A view from (0, 20, 500) along +x; the render view decides how far small things are drawn.
class ViewQueryTest : public ObjectGridTest {
protected:
    ViewQueryTest() : m_previousView(renderView) {
        // The view distance of 1000 is shorter than the frustum's reach, so the object at 1500 can
        // only be dropped by distance.
        m_view.setViewDistance(1000.0f);
        renderView = &m_view;
        // 1.0471976 is 60 degrees in radians, which makes the half angle h used below 30.
        m_frustum.setPerspective(1.0471976f, 0.75f, 0.1f, 2000.0f);
        m_frustum.setTransform(atEye(Vec3(0, 20, 500)));
    }
    ~ViewQueryTest() override { renderView = m_previousView; }
    static Mat4 atEye(const Vec3& eye) {
        Mat4 t = Mat4::fromRows(Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(1, 0, 0));
        t.m[3][0] = eye.x;
        t.m[3][1] = eye.y;
        t.m[3][2] = eye.z;
        return t;
    }

    RenderView m_view;
    Frustum m_frustum;

private:
    RenderView* m_previousView;
};

TEST_F(ViewQueryTest, SmallFarObjectsAreLeftOutBySize) {
    // K = 160 cos(h) / (tan(h) sin(h)) with h = 30 degrees: 480; an object of radius v is drawn up to
    // sqrt(K pi) v, about 38.8 v, and always within 100.
    GridTemplate effect(fx::CID_EffectBundleTemplate, 1.0f, 600.0f);
    GridTemplate doubled(37999, 2.0f);
    // The effect bundles' own template class, whose reach the query finds through its effect side.
    auto* bundles = static_cast<EffectBundleTemplate*>(
        static_cast<IObjectTemplate*>(createObject<EffectBundleTemplate>(IID_IObjectTemplate, 0)));
    bundles->m_lodDistance = 600.0f;
    struct Case {
        const char* name;
        float x;
        float radius;
        IObjectTemplate* objectTemplate;
        bool seen;
    };
    // For radius 5 the limit is 38.8 * 5 = 194, between 190 and 200; a cull scale of 2 moves it
    // past 200. Radius 0.1 would end at about 4, so the 100 limit decides. Radius 100 would reach
    // 3880, but the view distance of 1000 cuts it off.
    const Case cases[] = {
        {"small, within 100", 95.0f, 0.1f, nullptr, true},
        {"small, beyond 100", 120.0f, 0.1f, nullptr, false},
        {"radius 5 at 190", 190.0f, 5.0f, nullptr, true},
        {"radius 5 at 200", 200.0f, 5.0f, nullptr, false},
        {"radius 5 at 200, cull scale 2", 200.0f, 5.0f, &doubled, true},
        {"huge, past the view distance", 1500.0f, 100.0f, nullptr, false},
        {"effect bundle at 590", 590.0f, 0.1f, &effect, true},
        {"effect bundle at 610", 610.0f, 0.1f, &effect, false},
        {"real effect bundle at 590", 590.0f, 0.1f, bundles, true},
        {"real effect bundle at 610", 610.0f, 0.1f, bundles, false},
    };
    // The balls stand 20 to the side of the eye, so distances are a little above x: 95 becomes
    // about 97, still within 100. The 0.01 steps keep positions distinct.
    float z = 480.0f;
    std::vector<std::pair<const Case*, Ball*>> made;
    for (const Case& c : cases) {
        made.emplace_back(&c, make(Vec3(c.x, 20, z), c.radius, visible, c.objectTemplate));
        z += 0.01f;
    }
    manager->updateCullers();
    std::vector<IObject*> out;
    manager->getNonCollidingObjectsInView(m_frustum, out, nullptr, false);
    for (const auto& [c, ball] : made)
        EXPECT_EQ(std::count(out.begin(), out.end(), ball), c->seen ? 1 : 0) << c->name;

    // A predicator that asks for roots takes the view volume's list as it is.
    ObjectFlagPredicator roots(root);
    manager->getNonCollidingObjectsInView(m_frustum, out, &roots, false);
    EXPECT_EQ(out.size(), std::size(cases));
    // The balls outlive this test's templates, so their pointers are cleared before the templates
    // go.
    for (const auto& [c, ball] : made) ball->m_template = nullptr;
    bundles->release();
}

TEST_F(ViewQueryTest, PartlySeenObjectsAreKeptOnlyWhenTheirSphereTouchesTheView) {
    // Beside the view cone at x 300: the sphere of radius 10 reaches into it, the cell around it does too.
    const float edge = 500.0f + 300.0f * std::tan(0.5f * 1.0471976f);
    const uint32_t flags = visible | hasCollision | ownPhysicsNode;
    // edge is 500 + 300 * 0.577 = 673. A centre 8 beyond it lies 8 * cos 30 = 6.9 from the slanted
    // side, less than the radius of 10; one 30 beyond lies 26 away and is clear.
    Ball* touching = make(Vec3(300, 20, edge + 8.0f), 10.0f, flags);
    Ball* clear = make(Vec3(300, 20, edge + 30.0f), 10.0f, flags);
    Ball* inside = make(Vec3(300, 20, 500), 10.0f, flags);
    manager->updateCullers();
    manager->updateCullers();
    ObjectFlagPredicator roots(root);
    std::vector<IObject*> loose;
    std::vector<IObject*> tight;
    manager->getCollidingObjectsInView(m_frustum, loose, &roots, false);
    manager->getCollidingObjectsInView(m_frustum, tight, &roots, true);
    EXPECT_EQ(std::count(tight.begin(), tight.end(), touching), 1);
    EXPECT_EQ(std::count(tight.begin(), tight.end(), inside), 1);
    EXPECT_EQ(std::count(tight.begin(), tight.end(), clear), 0);
    EXPECT_GE(loose.size(), tight.size());
}

// Objects with a sphere-shaped collider on a line along +x at y 5, z 100.
class SegmentQueryTest : public ObjectGridTest {
protected:
    Ball* shaped(float x, float r, uint32_t flags = hasCollision) {
        // Held by unique_ptr so that a shape keeps its address when the vector grows, as the balls
        // point to it.
        m_shapes.push_back(std::make_unique<Shape>(r));
        Ball* ball = make(Vec3(x, 5, 100), r, flags);
        ball->setComponent(IID_IGeometryComponent, m_shapes.back()->base());
        return ball;
    }
    Shape& shapeOf(Ball* ball) { return *static_cast<Shape*>(static_cast<geom::IGeometry*>(ball->m_geometry)); }
    // The members go before the base fixture releases the manager, so the balls have to drop their
    // shapes here, while m_shapes still holds them.
    ~SegmentQueryTest() override {
        for (const auto& [id, object] : manager->getAllObjects()) object->setComponent(IID_IGeometryComponent, nullptr);
    }

    std::vector<std::unique_ptr<Shape>> m_shapes;
};

TEST_F(SegmentQueryTest, ObjectsAlongASegmentComeNearestFirstAndPreciseStopsAtTheFirstHit) {
    Ball* far = shaped(300, 2);
    Ball* near = shaped(150, 2);
    Ball* middle = shaped(200, 2);
    Ball* noShape = make(Vec3(250, 5, 100), 2.0f, hasCollision);
    // Its bounding sphere is crossed, its shape is not.
    Ball* missed = shaped(260, 1);
    // The line passes 3 from the centre at z 103: inside the bounding radius of 4, outside the
    // shape's radius of 1.
    missed->radius = 4.0f;
    missed->place(Vec3(260, 5, 103));
    manager->updateCullers();
    std::vector<IObject*> out;
    manager->getObjectsAlongSegment(Vec3(100, 5, 100), Vec3(300, 0, 0), out, nullptr, false);
    // Without the precise flag, crossing the bounding sphere is enough, so missed is included;
    // noShape is left out for lack of geometry.
    EXPECT_EQ(out, (std::vector<IObject*>{near, middle, missed, far}));
    EXPECT_EQ(std::count(out.begin(), out.end(), noShape), 0);
    manager->getObjectsAlongSegment(Vec3(100, 5, 100), Vec3(300, 0, 0), out, nullptr, true);
    EXPECT_EQ(out, std::vector<IObject*>{near});
    // Starting at 255, the segment first crosses the sphere of missed without touching its shape,
    // so the precise query goes on to far at 300.
    manager->getObjectsAlongSegment(Vec3(255, 5, 100), Vec3(100, 0, 0), out, nullptr, true);
    EXPECT_EQ(out, std::vector<IObject*>{far});
    FunctionPredicator notNear([](IObject* o) { return o->getPosition().x > 160.0f; });
    manager->getObjectsAlongSegment(Vec3(100, 5, 100), Vec3(300, 0, 0), out, &notNear, true);
    EXPECT_EQ(out, std::vector<IObject*>{middle});
    // A segment of 0.001 is too short to be searched, and the list is emptied all the same.
    manager->getObjectsAlongSegment(Vec3(100, 5, 100), Vec3(0.001f, 0, 0), out, nullptr, false);
    EXPECT_TRUE(out.empty());
}

TEST_F(SegmentQueryTest, TheNearestHitIsTheNearerOfTwoObjectsInLine) {
    Ball* far = shaped(300, 3);
    Ball* near = shaped(200, 3);
    manager->updateCullers();
    ObjectFlagPredicator colliding(hasCollision);
    IObject* hit = nullptr;
    Vec3 contact;
    Vec3 normal;
    // Without a predicator, or with a segment of no length, there is no hit even though both
    // objects are in line.
    EXPECT_FALSE(manager->getNearestHit(&hit, &contact, &normal, nullptr, Vec3(100, 5, 100), Vec3(300, 0, 0), nullptr));
    EXPECT_FALSE(manager->getNearestHit(&hit, &contact, &normal, nullptr, Vec3(100, 5, 100), Vec3(), &colliding));
    ASSERT_TRUE(manager->getNearestHit(&hit, &contact, &normal, nullptr, Vec3(100, 5, 100), Vec3(300, 0, 0),
                                       &colliding));
    EXPECT_EQ(hit, near);
    // The contact lies on the surface facing the start, 200 - 3 = 197; from the other side it is
    // 300 + 3 = 303.
    EXPECT_NEAR(contact.x, 197.0f, 1e-3f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-3f);
    // From the other side the far one is nearer.
    ASSERT_TRUE(manager->getNearestHit(&hit, &contact, &normal, nullptr, Vec3(400, 5, 100), Vec3(-300, 0, 0),
                                       &colliding));
    EXPECT_EQ(hit, far);
    EXPECT_NEAR(contact.x, 303.0f, 1e-3f);
    // Starting inside the near one, the contact is where the segment starts.
    ASSERT_TRUE(manager->getNearestHit(&hit, &contact, &normal, nullptr, Vec3(201, 5, 100), Vec3(200, 0, 0),
                                       &colliding));
    EXPECT_EQ(hit, near);
    EXPECT_NEAR(contact.x, 201.0f, 1e-3f);
}

TEST_F(SegmentQueryTest, TheNearestHitLooksAtPartsCarryingThePredicatorsFlags) {
    Ball* hull = shaped(200, 10, hasCollision | queryParts);
    // With the hull's own shape made to miss, the only thing left to hit is the door.
    shapeOf(hull).collides = false;
    m_shapes.push_back(std::make_unique<Shape>(1.0f));
    Ball* door = part(Vec3(195, 5, 100), 1.0f, hasCollision);
    door->setComponent(IID_IGeometryComponent, m_shapes.back()->base());
    hull->adopt({door});
    manager->updateCullers();
    ObjectFlagPredicator colliding(hasCollision);
    IObject* hit = nullptr;
    Vec3 contact;
    Vec3 normal;
    ASSERT_TRUE(manager->getNearestHit(&hit, &contact, &normal, nullptr, Vec3(100, 5, 100), Vec3(200, 0, 0),
                                       &colliding));
    EXPECT_EQ(hit, door);
    ObjectFlagPredicator rootsOnly(hasCollision | root);
    EXPECT_FALSE(manager->getNearestHit(&hit, &contact, &normal, nullptr, Vec3(100, 5, 100), Vec3(200, 0, 0),
                                        &rootsOnly));
    door->setComponent(IID_IGeometryComponent, nullptr);
}

TEST_F(SegmentQueryTest, ALineOfFireStopsByChanceOnlyAtObjectsItPassesClose) {
    Ball* wall = shaped(200, 4);
    manager->updateCullers();
    IObject* hit = nullptr;
    Vec3 position;
    Vec3 direction;
    // A pass chance of 0 stops at anything the line goes through; a large one lets everything pass.
    EXPECT_TRUE(manager->testLineOfFire(&hit, &position, &direction, nullptr, Vec3(100, 5, 100), Vec3(200, 0, 0),
                                        nullptr, nullptr, 0.0f));
    EXPECT_EQ(hit, wall);
    // The position is the wall's centre, not the point at 196 where the line enters it.
    EXPECT_EQ(position, Vec3(200, 5, 100));
    // From the wall back to the start is -x, turned in the x/z plane.
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.z, -1.0f, 1e-6f);
    const uint32_t before = globalRandom.state();
    EXPECT_FALSE(manager->testLineOfFire(&hit, &position, &direction, nullptr, Vec3(100, 5, 100), Vec3(200, 0, 0),
                                         nullptr, nullptr, 4.0f));
    EXPECT_NE(globalRandom.state(), before);
    // Passing outside the geometry's radius, but inside the bounding sphere the culler sees.
    wall->radius = 6.0f;
    // The line passes 5 from the new centre, between the shape's 4 and the bounding 6. The radius
    // was written directly, so the flag asks for the entry to be resized.
    wall->setFlags(radiusChanged, 0);
    wall->place(Vec3(200, 5, 105));
    manager->updateCullers();
    EXPECT_FALSE(manager->testLineOfFire(&hit, &position, &direction, nullptr, Vec3(100, 5, 100), Vec3(200, 0, 0),
                                         nullptr, nullptr, 0.0f));
    // A stop predicator that accepts the wall skips it.
    wall->place(Vec3(200, 5, 100));
    manager->updateCullers();
    FunctionPredicator all([](IObject*) { return true; });
    EXPECT_FALSE(manager->testLineOfFire(&hit, &position, &direction, nullptr, Vec3(100, 5, 100), Vec3(200, 0, 0),
                                         nullptr, &all, 0.0f));
}

TEST_F(SegmentQueryTest, ABlockedSegmentIsTestedAtTheChosenLevelOfDetail) {
    Ball* rock = shaped(200, 3);
    Shape& shape = shapeOf(rock);
    shape.lodCount = 3;
    shape.lod = 1;
    manager->updateCullers();
    EXPECT_FALSE(manager->isSegmentBlocked(Vec3(100, 5, 100), Vec3(), nullptr, nullptr, nullptr));
    const int wanted = 7;
    EXPECT_TRUE(manager->isSegmentBlocked(Vec3(100, 5, 100), Vec3(200, 0, 0), nullptr, nullptr, &wanted));
    // 7 lies past the last of the three levels, so the test runs at level 2, and afterwards the
    // shape has its own level 1 again.
    EXPECT_EQ(shape.lodAtCollide, 2);
    EXPECT_EQ(shape.lod, 1);
    EXPECT_EQ(shape.collideCalls, 1);
    EXPECT_TRUE(manager->isSegmentBlocked(Vec3(100, 5, 100), Vec3(200, 0, 0), nullptr, nullptr, nullptr));
    EXPECT_EQ(shape.lodAtCollide, 1);
    EXPECT_FALSE(manager->isSegmentBlocked(Vec3(100, 5, 110), Vec3(200, 0, 0), nullptr, nullptr, nullptr));
    shape.lodCount = -1;  // no collision mesh
    EXPECT_FALSE(manager->isSegmentBlocked(Vec3(100, 5, 100), Vec3(200, 0, 0), nullptr, nullptr, nullptr));
}

TEST_F(ObjectGridTest, TerrainSamplingGoesToSmallStaticObjectsAndTheirParts) {
    Shape small(1.0f);
    Shape large(1.0f);
    // The tall box makes the shape count as large, which gives it the fixed 255 instead of a
    // height.
    large.boxHalf = Vec3(2, 20, 2);
    Shape onPart(1.0f);
    Shape moving(1.0f);
    Ball* hut = make(Vec3(100, 7, 100), 1.0f, hasCollision);
    Ball* tower = make(Vec3(200, 9, 100), 1.0f, hasCollision);
    Ball* jeep = make(Vec3(300, 4, 100), 1.0f, hasCollision | ownPhysicsNode);
    Ball* chimney = part(Vec3(100, 12, 100), 1.0f);
    hut->adopt({chimney});
    hut->setComponent(IID_IGeometryComponent, small.base());
    tower->setComponent(IID_IGeometryComponent, large.base());
    chimney->setComponent(IID_IGeometryComponent, onPart.base());
    jeep->setComponent(IID_IGeometryComponent, moving.base());
    manager->refreshTerrainSampling();
    EXPECT_EQ(small.sample, -7.0f) << "without a terrain nothing is sampled";
    {
        // The braces end the terrain's life before the checks, which read values already stored in
        // the shapes.
        FakeTerrain ground;
        manager->refreshTerrainSampling();
    }
    // The sample is the height of the object that owns the geometry: 7 for the hut, 12 for the
    // chimney, which is reached through the hut.
    EXPECT_EQ(small.sample, 7.0f);
    EXPECT_EQ(small.sampleSecond, -1.0f);
    EXPECT_EQ(large.sample, 255.0f);
    EXPECT_EQ(onPart.sample, 12.0f);
    // Still the starting value: the jeep has a physics node and is passed over.
    EXPECT_EQ(moving.sample, -7.0f);
    for (Ball* b : {hut, tower, chimney, jeep}) b->setComponent(IID_IGeometryComponent, nullptr);
}

}  // namespace
}  // namespace objectgridtest
}  // namespace worldtest
