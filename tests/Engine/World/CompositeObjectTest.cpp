/*
 * Checks how composite objects behave as a tree: world transforms derived from the parent, flags
 * and radius that spread between levels, a cached root, and the handover of physics and grid
 * membership on attach and detach. The fixture sets up object and relative-transform pools, a real
 * manager and a shared log, which the tests read to check call order. Most cases build the tank,
 * act on one part and then look at the others. Since the fixture's destructor counts both pools, a
 * test also fails when it leaves an object or a relative transform behind.
 */
#include "Engine/World/CompositeObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Engine/World/Object.h"
#include "Engine/World/ObjectManager.h"
#include "TreeFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace compositeobjecttest {
namespace {

// Compares with a tolerance because the values pass through sines and matrix products, so an exact
// match can't be expected.
void expectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

void expectNear(const Mat4& actual, const Mat4& expected, const char* what) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-4f) << what << " [" << r << "][" << c << "]";
}

// Row 3 holds the translation and row 2 the forward axis, so yawAt(90, p) places an object at p
// with its forward axis along +x.
Mat4 yawAt(float degrees, const Vec3& at) {
    Mat4 t = Mat4::identity();
    t.setRotationY(degrees);
    t.m[3][0] = at.x;
    t.m[3][1] = at.y;
    t.m[3][2] = at.z;
    return t;
}

// A real object manager with fake cullers and response physics, and the three parts of a tank: the hull holds
// the turret, the turret holds the gun. Every element of both pools must be back at the end.
class TreeTest : public ::testing::Test {
protected:
    // The fakes are registered before the manager is built, and the global objectManager is set
    // for code that reaches the manager through it.
    TreeTest() {
        registerFakeCullers();
        manager = new ObjectManager();
        objectManager = manager;
    }
    // The order matters: objects go first, while the parts holding their nodes still exist, then
    // the parts, then the manager. The pools are members and outlive this body, so their counts
    // can still be read at the end.
    ~TreeTest() override {
        manager->removeAllObjects();
        parts.clear();
        objectManager = nullptr;
        manager->release();
        EXPECT_EQ(pool.used(), 0) << "an object was not freed";
        EXPECT_EQ(transforms.used(), 0) << "a relative transform was not given back";
    }

    // Each part sits behind a unique_ptr, so growth of the vector moves only pointers. References
    // returned earlier, and the address of a part's node, stay valid when more parts are made.
    Part& make(const std::string& name) {
        parts.push_back(std::make_unique<Part>(name, &log));
        return *parts.back();
    }
    // Overwrites hull, turret and gun, so a test that calls it again must first destroy the old
    // tree. The relative transforms are set after addChild because a newly added child sits at its
    // parent.
    void buildTank() {
        hull = make("hull").object;
        turret = make("turret").object;
        gun = make("gun").object;
        hull->addChild(turret);
        turret->addChild(gun);
        turret->setRelativeTransform(yawAt(90.0f, {0.0f, 2.0f, 0.0f}));
        gun->setRelativeTransform(yawAt(0.0f, {0.0f, 0.0f, 3.0f}));
    }
    // Compares addresses only, so entries whose object is already gone do no harm. After a failed
    // search it still returns the first part, which needs at least one part to exist.
    Part& partOf(IObject* o) {
        for (auto& p : parts)
            if (p->object == o) return *p;
        ADD_FAILURE() << "no such part";
        return *parts.front();
    }
    // Merges both grid maps, so a check on membership does not depend on whether an object counts
    // as colliding.
    std::set<ObjectId> gridIds() {
        std::set<ObjectId> ids;
        for (const auto& entry : manager->getNonCollidingObjects()) ids.insert(entry.first);
        for (const auto& entry : manager->getCollidingObjects()) ids.insert(entry.first);
        return ids;
    }

    ScopedObjectPool pool;
    ScopedRelativeTransformPool transforms;
    // Declared before responseManager and parts, which both take its address, so it is built
    // before them and destroyed after them.
    std::vector<std::string> log;
    FakeResponsePhysicsManager responseManager{&log};
    ObjectManager* manager;
    std::vector<std::unique_ptr<Part>> parts;
    CompositeObject* hull = nullptr;
    CompositeObject* turret = nullptr;
    CompositeObject* gun = nullptr;
};

TEST_F(TreeTest, MovingTheHullMovesTheGunAtTheNextCall) {
    buildTank();
    // Turned a quarter about up, the turret's forward axis is the hull's +x.
    expectNear(gun->getPosition(), {3.0f, 2.0f, 0.0f}, "gun on a hull at the origin");
    // Only marks the parts. The gun's new place is worked out when getPosition() is called, which
    // then clears the mark.
    hull->setTransform(yawAt(90.0f, {10.0f, 0.0f, 5.0f}));
    EXPECT_TRUE(gun->m_flags & transformDirty);
    EXPECT_FALSE(hull->m_flags & transformDirty) << "a root's transform is never derived";
    // Hull and turret each turn a quarter, so the gun points along -z.
    expectNear(gun->getPosition(), {10.0f, 2.0f, 2.0f}, "gun after the hull moved");
    EXPECT_FALSE(gun->m_flags & transformDirty);
    expectNear(turret->getTransform().row(2), {0.0f, 0.0f, -1.0f}, "turret forward");
    // Changes only the translation; the hull's quarter turn stays. Hull and turret together still
    // give half a turn, so the gun's offset of 3 ahead becomes z = -3 at height 2.
    hull->setPosition({0.0f, 0.0f, 0.0f});
    expectNear(gun->getTransform().row(3), {0.0f, 2.0f, -3.0f}, "gun after the hull was put back");
}

TEST_F(TreeTest, PlacingAChildGivesTheMatrixBackAndKeepsItsTurnOnSetPosition) {
    buildTank();
    hull->setTransform(yawAt(30.0f, {1.0f, 0.0f, -4.0f}));
    Mat4 wanted = yawAt(-45.0f, {4.0f, 5.0f, 6.0f});
    // A second axis of rotation makes the wanted matrix more than a plain yaw, so a wrong
    // multiplication order can't slip through.
    wanted.rotateAboutOwnZ(20.0f);
    const Mat4 turretBefore = turret->getTransform();
    gun->setTransform(wanted);
    expectNear(gun->getTransform(), wanted, "gun after setTransform");
    expectNear(turret->getTransform(), turretBefore, "turret after the gun was placed");
    // Copied by value, since getRelativeTransform() returns a reference and the next call changes
    // the gun's relative transform.
    const Mat4 turn = gun->getRelativeTransform();
    gun->setPosition({-2.0f, 7.0f, 1.0f});
    expectNear(gun->getPosition(), {-2.0f, 7.0f, 1.0f}, "gun after setPosition");
    for (int r = 0; r < 3; ++r)
        expectNear(gun->getRelativeTransform().row(r), turn.row(r), "turn relative to the turret");
}

TEST_F(TreeTest, RemoveChildKeepsTheWorldPlaceAndRestoresARoot) {
    buildTank();
    // Gives the turret parentPhysicsNode before the removal; without it, the later check that the
    // bit is cleared would prove nothing.
    hull->setFlags(ownPhysicsNode, 0);
    hull->setTransform(yawAt(90.0f, {10.0f, 0.0f, 5.0f}));
    const Mat4 turretWorld = turret->getTransform();
    const Mat4 gunWorld = gun->getTransform();
    // Turret and gun carry the inGrid flag while attached, yet only the root has an entry in the
    // manager's maps.
    EXPECT_EQ(gridIds(), (std::set<ObjectId>{hull->m_id})) << "parts are not in the grid";
    EXPECT_TRUE(turret->m_flags & parentPhysicsNode);
    // Also fills the gun's cached root, so the check after the removal shows that the cache is
    // dropped below the detached part too.
    EXPECT_EQ(getRootObject(gun), hull);
    log.clear();

    hull->removeChild(turret);
    expectNear(turret->getTransform(), turretWorld, "turret");
    expectNear(gun->getTransform(), gunWorld, "gun, still on the turret");
    EXPECT_TRUE(turret->m_flags & root);
    EXPECT_TRUE(turret->m_flags & absoluteTransformMaster);
    EXPECT_FALSE(turret->m_flags & parentPhysicsNode);
    EXPECT_EQ(turret->m_parent, nullptr);
    // Compares addresses, not values: a root points at the one shared identity and uses no element
    // of the transform pool.
    EXPECT_EQ(&turret->getRelativeTransform(), &sharedIdentity());
    EXPECT_EQ(gridIds(), (std::set<ObjectId>{hull->m_id, turret->m_id}));
    EXPECT_EQ(partOf(turret).node.parentNode, nullptr);
    EXPECT_EQ(hull->getFirstChild(), nullptr);
    EXPECT_FALSE(hull->m_flags & queryParts);
    EXPECT_EQ(getRootObject(gun), turret) << "the gun kept the root it had cached";
    EXPECT_EQ(log, (std::vector<std::string>{"add turret"}));
    EXPECT_EQ(transforms.used(), 1) << "only the gun holds a relative transform";
    hull->removeChild(turret);
    EXPECT_EQ(log.size(), 1u) << "an object that is nobody's child is ignored";
}

TEST_F(TreeTest, AddAndRemoveHandPhysicsOverInOrder) {
    Part& h = make("hull");
    Part& t = make("turret");
    h.withResponse();
    t.withResponse();
    // Drops the entries logged during setup, so the log holds just the calls made by addChild.
    log.clear();
    h.object->addChild(t.object);
    EXPECT_EQ(log, (std::vector<std::string>{"remove turret", "bounds hull", "chain hull", "bounds turret"}));
    EXPECT_EQ(t.node.parentNode, &h.node);
    EXPECT_TRUE(h.object->m_flags & queryParts);
    expectNear(t.object->getTransform(), h.object->getTransform(), "a new child sits at its parent");
    log.clear();
    h.object->removeChild(t.object);
    // The parent's bounds and chain are brought up to date first. The child's own bounds follow,
    // and it is added on its own last, mirroring addChild, where its removal comes first.
    EXPECT_EQ(log, (std::vector<std::string>{"bounds hull", "chain hull", "bounds turret", "add turret"}));
}

TEST_F(TreeTest, RemovingAMiddleChildKeepsTheChainInOrder) {
    Part& h = make("hull");
    CompositeObject* kids[] = {make("a").object, make("b").object, make("c").object};
    for (CompositeObject* kid : kids) h.object->addChild(kid);
    // Settles the radius before the removal; otherwise a radiusDirty left over from addChild could
    // satisfy the check below.
    h.object->getRadius();
    h.object->removeChild(kids[1]);
    EXPECT_EQ(h.object->getFirstChild(), kids[0]);
    EXPECT_EQ(kids[0]->m_nextSibling, kids[2]);
    EXPECT_EQ(kids[2]->m_nextSibling, nullptr);
    EXPECT_TRUE(kids[1]->m_flags & root);
    EXPECT_TRUE(h.object->m_flags & radiusDirty) << "a removed sibling marks the parent's radius";
    // The bit stays as long as one child is left and goes with the last one, whichever order they
    // leave in.
    EXPECT_TRUE(h.object->m_flags & queryParts);
    h.object->removeChild(kids[0]);
    h.object->removeChild(kids[2]);
    EXPECT_FALSE(h.object->m_flags & queryParts);
    EXPECT_EQ(h.object->getFirstChild(), nullptr);
}

TEST_F(TreeTest, MisuseOfTheTreeIsReportedAndRefused) {
    buildTank();
    // Built directly instead of through make(), so it has no physics node and addChild must refuse
    // to give it children.
    auto* bare = new CompositeObject(&partOf(hull).objectTemplate);
    CompositeObject* stranger = make("stranger").object;
    vdtest::LogCapture errors({c_DTError});

    bare->addChild(stranger);
    hull->addChild(hull);
    // The hull is the gun's ancestor, so accepting this would close the parent chain into a loop
    // and a walk to the root would never end.
    gun->addChild(hull);
    hull->addChild(turret);
    turret->removeSibling(stranger);
    EXPECT_EQ(errors.texts(), (std::vector<std::string>{
                               "No physicsNodeComp!",
                               "addChild: hull can not be added below itself, to hull",
                               "addChild: hull can not be added below itself, to gun",
                               "addChild: turret is already a part of hull",
                               "RemoveChild/Sibling: The child or sibling can not be find:stranger"}));
    EXPECT_EQ(stranger->m_parent, nullptr);
    EXPECT_TRUE(hull->m_flags & root);
    EXPECT_EQ(gun->getFirstChild(), nullptr);
    EXPECT_EQ(turret->m_nextSibling, nullptr);
    EXPECT_EQ(getRootObject(gun), hull);

    errors.clear();
    // With no pool, setParent can't get a relative transform and reports it, leaving the shared
    // identity in place. Detaching then has no element to free and reports that instead. The pool
    // must be restored before teardown, since turret and gun still hold elements from it.
    IAllocator* transformsPool = std::exchange(relativeTransformPool, nullptr);
    stranger->setParent(bare);
    stranger->setParent(nullptr);
    relativeTransformPool = transformsPool;
    EXPECT_EQ(errors.texts(), (std::vector<std::string>{"mem err", "Should not free &identyTrans to mMat4MemoryPool"}));
    EXPECT_TRUE(stranger->m_flags & root);
    bare->destroy();
}

// One setFlags(set, clear) call on one part; the steps of a case run in order on the same tree.
struct SpreadStep {
    int target;  // 0 hull, 1 turret, 2 gun
    uint32_t set;
    uint32_t clear;
};

// The three masks are the complete expected state within the watched bits, so a bit that spreads
// too far fails just like one that is missing.
struct SpreadCase {
    const char* what;
    std::vector<SpreadStep> steps;
    uint32_t hull, turret, gun;
    std::vector<int> queued;  // the parts queued for a culler update
};

TEST_F(TreeTest, FlagChangesSpreadOverTheTree) {
    constexpr uint32_t R = root, M = absoluteTransformMaster, G = inGrid, own = ownPhysicsNode,
                       par = parentPhysicsNode, sc = stateChanged, mv = moved, td = transformDirty,
                       rd = radiusDirty;
    constexpr uint32_t watched = R | M | G | own | par | sc | mv | td | rd;
    // In the second case the hull's own node gives both parts parentPhysicsNode. The turret then
    // gets its own node, and the hull loses its one: the turret drops parentPhysicsNode, but the
    // gun keeps it because the turret above it still has a node. In the dirty radius case the
    // spread runs the other way, from gun to turret to hull.
    const SpreadCase cases[] = {
        {"an own node on the hull gives each part parentPhysicsNode", {{0, own, 0}},
         R | M | G | own | sc, G | par | sc, G | par | sc, {}},
        {"clearing it again stops below a part with its own node", {{0, own, 0}, {1, own, 0}, {0, 0, own}},
         R | M | G, G | own | sc, G | par | sc, {}},
        {"parentPhysicsNode set on a part reaches below it", {{1, par, 0}}, R | M | G, G | par | sc, G | par | sc, {}},
        {"moving the hull marks the parts and queues only the hull", {{0, c_movedFlags, 0}},
         R | M | G | mv | sc, G | mv | td, G | mv | td, {0}},
        {"a part's dirty radius marks its parents", {{2, rd, 0}}, R | M | G | rd, G | rd, G | rd, {}},
        {"a part's inGrid bit changes without the grid", {{1, 0, inGrid}}, R | M | G, 0, G, {}},
        {"and comes back without it", {{1, 0, inGrid}, {1, inGrid, 0}}, R | M | G, G, G, {}},
        {"clearing absoluteTransformMaster of a root changes nothing", {{0, 0, M}}, R | M | G, G, G, {}},
    };
    for (const SpreadCase& c : cases) {
        SCOPED_TRACE(c.what);
        buildTank();
        CompositeObject* tank[] = {hull, turret, gun};
        // Derives the transforms, then clears the marks and empties the culler queue that building
        // the tank left behind, so what is seen later comes from the steps alone.
        gun->getTransform();
        for (CompositeObject* o : tank) o->setFlags(0, sc | mv | td | rd);
        manager->updateCullers();
        vdtest::LogCapture errors({c_DTError});
        for (const SpreadStep& s : c.steps) tank[s.target]->setFlags(s.set, s.clear);
        EXPECT_EQ(hull->m_flags & watched, c.hull);
        EXPECT_EQ(turret->m_flags & watched, c.turret);
        EXPECT_EQ(gun->m_flags & watched, c.gun);
        std::vector<int> queued;
        for (IObject* o : manager->getCullerUpdateQueue())
            for (int i = 0; i < 3; ++i)
                if (o == tank[i]) queued.push_back(i);
        EXPECT_EQ(queued, c.queued);
        EXPECT_EQ(gridIds(), (std::set<ObjectId>{hull->m_id}));
        // The streamed message is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(errors.empty()) << errors.texts().front();
        // Takes the whole tank with it, so the next case starts with an empty grid and its hull is
        // again the only entry.
        hull->destroy();
    }
}

TEST_F(TreeTest, RadiusReachesOverThePartsAndADisabledPartCountsOnlyItsDistance) {
    FakeGeometry hullShape, gunShape;
    hullShape.radius = 1.0f;
    gunShape.radius = 2.0f;
    CompositeObject* lone = make("lone").object;
    EXPECT_EQ(lone->getRadius(), 0.0f) << "no geometry and no parts";
    buildTank();
    hull->setComponent(IID_IGeometryComponent, hullShape.base());
    gun->setComponent(IID_IGeometryComponent, gunShape.base());
    // The turret sits 2 up; the gun 3 ahead of it with radius 2.
    EXPECT_FLOAT_EQ(turret->getRadius(), 5.0f);
    // The turret reaches 5 and sits 2 away, giving 2 + 5 = 7, which exceeds the hull's own shape
    // of 1.
    EXPECT_FLOAT_EQ(hull->getRadius(), 7.0f);
    EXPECT_TRUE(hull->m_flags & radiusChanged);
    gun->setFlags(disabled, 0);
    // The mark spreads up to the hull, so both radii are computed again. The disabled gun adds
    // only its distance of 3, the turret reaches 3, and the hull 2 + 3 = 5.
    turret->setFlags(radiusDirty, 0);
    EXPECT_FLOAT_EQ(hull->getRadius(), 5.0f);
    hull->setFlags(disabled, 0);
    EXPECT_EQ(hull->getRadius(), 0.0f);
    // The shapes are locals and end with this body, before the fixture's destructor runs, so the
    // objects pointing at them must go first.
    hull->destroy();
}

TEST_F(TreeTest, TheRootIsCachedUntilTheTreeChanges) {
    buildTank();
    Object* plain = new Object(nullptr);
    EXPECT_EQ(getRootObject(plain), plain);
    EXPECT_EQ(getRootObject(nullptr), nullptr);
    EXPECT_EQ(getRootObject(gun), hull);
    EXPECT_EQ(getRootObject(turret), hull);
    CompositeObject* carrier = make("carrier").object;
    // The gun itself is never detached here; only its parent moves to another tree, so its cached
    // root has to be invalidated through the turret.
    hull->removeChild(turret);
    carrier->addChild(turret);
    EXPECT_EQ(getRootObject(gun), carrier);
    plain->destroy();
}

TEST_F(TreeTest, SetFlagsRecursiveReachesEveryPartDepthFirst) {
    buildTank();
    CompositeObject* second = make("second").object;
    hull->addChild(second);
    setFlagsRecursive(hull, 0, visible);
    for (IObject* o : {static_cast<IObject*>(hull), static_cast<IObject*>(turret), static_cast<IObject*>(gun),
                       static_cast<IObject*>(second)})
        EXPECT_FALSE(o->m_flags & visible) << o->m_template->getName();
    // Starts in the middle of the tree: the gun below is reached, while the hull above and the
    // turret's next sibling keep their cleared bit.
    setFlagsRecursive(turret, visible, 0);
    EXPECT_FALSE(hull->m_flags & visible);
    EXPECT_FALSE(second->m_flags & visible) << "a sibling of the start is not below it";
    EXPECT_TRUE(gun->m_flags & visible);
}

TEST_F(TreeTest, KillDetachesAPartWithItsSubtreeAndDestroyTakesTheWholeTree) {
    buildTank();
    const int32_t before = pool.used();
    // Detaches at once but frees later: the object stays readable until deleteKilledObjects(). The
    // one transform still in use is the gun's, as the turret is a root again.
    turret->kill();
    EXPECT_EQ(hull->getFirstChild(), nullptr);
    EXPECT_EQ(turret->getFirstChild(), gun) << "children stay attached";
    EXPECT_TRUE(turret->m_flags & root);
    EXPECT_EQ(transforms.used(), 1);
    manager->deleteKilledObjects();
    EXPECT_EQ(pool.used(), before - 2) << "the turret took the gun with it";
    hull->addChild(make("a").object);
    hull->addChild(make("b").object);
    hull->destroy();
    EXPECT_EQ(pool.used(), 0) << "the hull and both its parts were freed";
    EXPECT_EQ(transforms.used(), 0);
}

TEST_F(TreeTest, APartReleasedWithoutDestroyLeavesTheTreeWhole) {
    buildTank();
    // Unlike destroy(), this does not take the children along: the turret leaves the hull's chain,
    // and the gun lives on as a root with its own grid entry.
    turret->release();
    EXPECT_EQ(hull->getFirstChild(), nullptr);
    EXPECT_FALSE(hull->m_flags & queryParts);
    EXPECT_EQ(gun->m_parent, nullptr);
    EXPECT_TRUE(gun->m_flags & root);
    EXPECT_EQ(gridIds(), (std::set<ObjectId>{hull->m_id, gun->m_id}));
}

TEST_F(TreeTest, ThePhysicsNodeIsAFixedMember) {
    Part& p = make("hull");
    EXPECT_EQ(p.object->m_physicsNode, &p.node);
    // One reference belongs to the part and one to the object. The count falls to exactly 1 after
    // the component is cleared, so the getComponent calls in between added none.
    EXPECT_EQ(p.node.refs, 2u);
    EXPECT_EQ(p.object->getComponent(IID_IPhysicsNode, IID_IPhysicsNode), &p.node);
    EXPECT_EQ(p.object->getComponent(IID_IPhysicsNode, IID_IBase), &p.node);
    p.object->setComponent(IID_IPhysicsNode, nullptr);
    EXPECT_EQ(p.node.refs, 1u);
    EXPECT_EQ(p.object->getComponent(IID_IPhysicsNode, IID_IPhysicsNode), nullptr);
}

TEST_F(TreeTest, ConcreteClassesAnswerTheirIdsAndPlayerIndexesStartAtMinusOne) {
    IBase* made = PlayerObject::create(IID_IObject, 0);
    ASSERT_NE(made, nullptr);
    auto* player = static_cast<PlayerObject*>(static_cast<IObject*>(made));
    EXPECT_EQ(player->getClassId(), 50061u);
    EXPECT_EQ(player->getInputId(), -1);
    EXPECT_EQ(player->getTemplateChildIndex(), -1);
    EXPECT_EQ(player->getAuxIndex(), -1);
    // Three different values are written before any is read back, so indexes that shared storage
    // would show up.
    player->setInputId(3);
    player->setTemplateChildIndex(-7);
    player->setAuxIndex(100);
    EXPECT_EQ(player->getInputId(), 3);
    EXPECT_EQ(player->getTemplateChildIndex(), -7);
    EXPECT_EQ(player->getAuxIndex(), 100);
    EXPECT_NE(player->queryInterface(IID_IConsoleSaveable), nullptr);
    EXPECT_EQ(&player->getRelativeTransform(), &sharedIdentity());
    player->destroy();
    IBase* composite = CompositeObject::create(IID_IBase, 0);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(static_cast<CompositeObject*>(static_cast<IObject*>(composite))->getClassId(), 50051u);
    static_cast<IObject*>(composite)->destroy();
    // A nonzero second argument or an id the class does not answer gives null instead of an
    // object.
    EXPECT_EQ(CompositeObject::create(IID_IObject, 1), nullptr);
    EXPECT_EQ(PlayerObject::create(50400, 0), nullptr);
}

}  // namespace
}  // namespace compositeobjecttest
}  // namespace worldtest
