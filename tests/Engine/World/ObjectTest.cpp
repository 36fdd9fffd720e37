/*
 * Exercises the life of a world object, from its creation in a pool through flags, naming,
 * transforms, components and script saving to its release. The recording manager logs the calls an
 * object makes to it, so the tests compare the order of those calls as well as the resulting
 * state. Many tests write m_flags directly to set up a state without causing calls, then use the
 * real methods and compare. Objects are counted in the pool, and the fixture expects that count to
 * be zero after each of its tests.
 */
#include "Engine/World/Object.h"

#include <gtest/gtest.h>

#include "RecordingObjectManager.h"
#include "WorldFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace objecttest {
namespace {

// An object in objectPool, reached through the recording manager; the pool must be whole again at the end.
class ObjectTest : public ::testing::Test {
protected:
    // Clears the log after construction, so a test's expected calls start without registerObject.
    // The caller holds the creation reference and must give it up with release or destroy, or
    // TearDown fails.
    Object* make(IObjectTemplate* t = nullptr) {
        auto* o = new Object(t);
        manager.calls.clear();
        return o;
    }
    // Runs while the pool and manager members still exist, so the count can still be read.
    void TearDown() override { EXPECT_EQ(pool.used(), 0) << "an object was not freed"; }

    // Declared before the manager, so it is constructed first and destroyed last.
    ScopedObjectPool pool;
    RecordingObjectManager manager;
};

TEST_F(ObjectTest, NewObjectTakesAnIdRegistersAndStartsAsTheDefaults) {
    auto* o = new Object(nullptr);
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"registerObject"}));
    EXPECT_EQ(o->m_id, 1u);
    EXPECT_EQ(o->m_flags, 0x2090400u);
    EXPECT_FLOAT_EQ(o->getRadius(), 0.01f);
    EXPECT_EQ(o->getTransform().m[3][0], 0.0f);
    EXPECT_EQ(o->getTransform().m[1][1], 1.0f);
    EXPECT_EQ(o->getName(), "");
    EXPECT_EQ(o->getUpdateCategory(), 0u);
    EXPECT_EQ(o->getInputId(), 0);
    EXPECT_EQ(o->queryInterface(IID_IObject), static_cast<IBase*>(static_cast<IObject*>(o)));
    EXPECT_NE(o->queryInterface(IID_IConsoleSaveable), nullptr);
    EXPECT_EQ(o->queryInterface(50300), nullptr);
    EXPECT_EQ(o->getClassId(), 50041u);
    auto* second = new Object(nullptr);
    EXPECT_EQ(second->m_id, 2u);
    // Drops the second object's registration from the log, leaving just what the release of the
    // first one causes.
    manager.calls.clear();
    o->release();
    // An object with no name and outside the grid and update map reports just these two steps,
    // leaving the registry before it is reported destroyed.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"unregisterObject", "objectDestroyed"}));
    second->release();
}

// One setFlags call: the word before it, its two arguments, the word expected after it and the
// exact manager calls, where an empty list means that none may be made.
struct FlagCase {
    const char* what;
    uint32_t start;
    uint32_t set;
    uint32_t clear;
    uint32_t expected;
    std::vector<std::string> calls;
};

TEST_F(ObjectTest, SetFlagsChangesTheWordAndTellsTheManagerInOrder) {
    constexpr uint32_t base = c_newObjectFlags;
    // Grid calls are judged by the old word: entering the grid while hasCollision is being set
    // gives a plain addToGrid, without the c that marks the collision map. An object already in
    // the grid changes maps by leaving the old one first, so base | inGrid plus hasCollision gives
    // removeFromGrid, then addToGrid c. If inGrid is cleared in the same call, only the removal
    // happens.
    const FlagCase cases[] = {
        {"no change", base, deleteWhenKilled, hasUpdate, base, {}},
        {"enter grid", base, inGrid, 0, base | inGrid, {"addToGrid"}},
        {"leave grid", base | inGrid, 0, inGrid, base, {"removeFromGrid"}},
        {"update map", base, hasUpdate, 0, base | hasUpdate, {"addToUpdateMap"}},
        {"off update map", base | hasUpdate, 0, hasUpdate, base, {"removeFromUpdateMap"}},
        {"named", base, named, 0, base | named, {"registerName "}},
        {"unnamed", base | named, 0, named, base, {"unregisterName "}},
        {"grid, update and name in that order", base, inGrid | hasUpdate | named, 0,
         base | inGrid | hasUpdate | named, {"addToGrid", "addToUpdateMap", "registerName "}},
        {"disable a static root", base, disabled, 0, base | disabled, {"queueCullerUpdate"}},
        {"disable a moving root", base | ownPhysicsNode, disabled, 0, base | ownPhysicsNode | disabled, {}},
        {"disable a child", deleteWhenKilled, disabled, 0, deleteWhenKilled | disabled, {}},
        {"the transform master bit is never cleared", base, 0, absoluteTransformMaster, base, {}},
        {"own physics node brings stateChanged", base, ownPhysicsNode, 0, base | ownPhysicsNode | stateChanged, {}},
        {"and takes it away", base | ownPhysicsNode | stateChanged, 0, ownPhysicsNode, base, {}},
        {"collision moves a grid root to the other map", base | inGrid, hasCollision, 0,
         base | inGrid | hasCollision, {"removeFromGrid", "addToGrid c"}},
        {"and back", base | inGrid | hasCollision, 0, hasCollision, base | inGrid,
         {"removeFromGrid c", "addToGrid"}},
        {"collision outside the grid", base, hasCollision, 0, base | hasCollision, {}},
        {"collision of a child in the grid", deleteWhenKilled | inGrid, hasCollision, 0,
         deleteWhenKilled | inGrid | hasCollision, {}},
        {"leaving the grid while collision changes stays out", base | inGrid, hasCollision, inGrid,
         base | hasCollision, {"removeFromGrid"}},
        {"entering the grid sees the old flags", base, inGrid | hasCollision, 0, base | inGrid | hasCollision,
         {"addToGrid"}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.what);
        Object* o = make();
        // Written directly, so that reaching the start state records no calls.
        o->m_flags = c.start;
        o->setFlags(c.set, c.clear);
        EXPECT_EQ(o->m_flags, c.expected);
        EXPECT_EQ(manager.calls, c.calls);
        o->m_flags = 0;  // the release below reports nothing of this case
        o->release();
    }
}

TEST_F(ObjectTest, InitTakesVisibilityAndGridFromTheTemplateAndMarksItUsed) {
    struct Case {
        uint32_t templateFlags;
        uint32_t objectBits;
    };
    // Each template bit takes something away: createInvisible leaves out visible, createNotInGrid
    // leaves out inGrid, and createVisibleInEditor leaves out visibleInEditor. A template without
    // these bits therefore gives all three object bits.
    const Case cases[] = {
        {0, visible | inGrid | visibleInEditor},
        {createNotInGrid | createInvisible, visibleInEditor},
        {createNotInGrid | createInvisible | createVisibleInEditor, 0},
        {createVisibleInEditor, visible | inGrid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateFlags);
        FakeTemplate t("crate", c.templateFlags);
        Object* o = make(&t);
        o->init();
        EXPECT_EQ(o->m_flags, c_newObjectFlags | c.objectBits);
        EXPECT_TRUE(t.getFlags() & templateHasBeenUsed);
        o->release();
    }
    // Without a template, init leaves the flag word as the constructor set it.
    Object* bare = make();
    bare->init();
    EXPECT_EQ(bare->m_flags, c_newObjectFlags);
    bare->release();
}

TEST_F(ObjectTest, KillOnceThenDestroyGivesUpTheCreationReference) {
    Object* o = make();
    // Puts both bits in place without add calls, so that destroy has a grid entry and an update
    // entry to remove.
    o->m_flags |= inGrid | hasUpdate;
    o->kill();
    o->kill();
    EXPECT_TRUE(o->isKilled());
    // The second kill adds nothing. Killing only queues the work: the object is still in the grid
    // and the update map until destroy.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"queueCullerUpdate", "killObject"}));
    EXPECT_FLOAT_EQ(o->getRadius(), 0.0f);
    manager.calls.clear();
    o->destroy();
    // The first objectDestroyed comes from destroy itself, the last two calls from the final
    // release, as for any plain object. The creation reference is gone after this, so the test
    // must not call release.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"queueCullerUpdate", "removeFromGrid", "removeFromUpdateMap",
                                                       "objectDestroyed", "unregisterObject", "objectDestroyed"}));
}

TEST_F(ObjectTest, RenameMovesTheEntryAndAnEmptyNameIsNeverEntered) {
    Object* o = make();
    o->setName("box1");
    o->setName("box2");
    EXPECT_TRUE(o->m_flags & named);
    // An empty name removes the box2 entry and clears named without registering anything, so the
    // later change to box3 has no old entry to remove.
    o->setName("");
    EXPECT_FALSE(o->m_flags & named);
    o->setName("box3");
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"registerName box1", "unregisterName box1",
                                                       "registerName box2", "unregisterName box2",
                                                       "registerName box3"}));
    manager.calls.clear();
    o->release();
    // The name entry goes first, while the object is still registered.
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"unregisterName box3", "unregisterObject", "objectDestroyed"}));
}

TEST_F(ObjectTest, PositionAndTransformMarkTheObjectMoved) {
    Object* o = make();
    o->m_flags = c_newObjectFlags;
    o->setPosition(Vec3(1, 2, 3));
    EXPECT_EQ(o->getPosition(), Vec3(1, 2, 3));
    // Setting the position leaves the rotation part as the identity.
    EXPECT_EQ(o->getTransform().m[0][0], 1.0f);
    EXPECT_EQ(o->m_flags, c_newObjectFlags | moved | transformDirty | stateChanged);
    Mat4 turned;
    turned.setYawPitchRoll(Vec3(90, 0, 0));
    o->setTransform(turned);
    // setTransform replaces the whole matrix, translation included, so the earlier position of 1,
    // 2, 3 is lost.
    EXPECT_EQ(o->getPosition(), Vec3(0, 0, 0));
    FakeGeometry g;
    o->setComponent(IID_IGeometryComponent, g.base());
    o->updateGeometryTransform();
    // The geometry is handed the object's own transform, not a copy.
    ASSERT_EQ(g.lastTransform, &o->getTransform());
    EXPECT_EQ(g.lastTransform->m[0][2], turned.m[0][2]);
    o->release();
    EXPECT_EQ(g.refs, 1u);
}

TEST_F(ObjectTest, ComponentsHoldOneReferenceEach) {
    Object* o = make();
    // Both components live on the stack and start with the test's one reference, so a count of 2
    // means the object holds one too.
    FakeComponent first({9990004});
    FakeComponent second({9990004});
    o->setComponent(9990004, &first);
    EXPECT_EQ(first.refs, 2u);
    EXPECT_EQ(first.owner, static_cast<IObject*>(o));
    // A second component under a held id is not kept.
    o->setComponent(9990004, &second);
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(o->getComponent(9990004, 9990004), static_cast<IBase*>(&first));
    // Storing null releases the held component and frees the id, after which the second component
    // is accepted.
    o->setComponent(9990004, nullptr);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(o->getComponent(9990004, 9990004), nullptr);
    o->setComponent(9990004, &second);
    EXPECT_EQ(second.refs, 2u);

    FakeComponent networkable({IID_INetworkable});
    o->setComponent(IID_INetworkable, &networkable);
    o->setComponent(IID_INetworkable, &networkable);  // stored again: still alive, still one reference
    EXPECT_EQ(networkable.refs, 2u);
    EXPECT_EQ(o->m_networkable, static_cast<IBase*>(&networkable));
    // The first id picks the component and the second is the interface asked of it; this fake
    // answers only to IID_INetworkable.
    EXPECT_EQ(o->getComponent(IID_INetworkable, 9990004), nullptr);

    FakeComponent ai({IID_IAIObject});
    o->setComponent(IID_IAIObject, &ai);
    // Three components are still held here, two of them under ids with known interfaces. Releasing
    // the object must return each to the test's single reference.
    o->release();
    EXPECT_EQ(second.refs, 1u);
    EXPECT_EQ(networkable.refs, 1u);
    EXPECT_EQ(ai.refs, 1u);
}

TEST_F(ObjectTest, GeometrySetsItsFlagsAndGivesTheRadius) {
    Object* o = make();
    FakeGeometry g;
    o->setComponent(IID_IGeometryComponent, g.base());
    EXPECT_EQ(o->m_flags & (hasGeometry | radiusChanged | radiusDirty | stateChanged),
              hasGeometry | radiusChanged | radiusDirty | stateChanged);
    EXPECT_EQ(g.refs, 2u);
    EXPECT_EQ(o->getComponent(IID_IGeometryComponent, IID_IGeometryComponent), g.base());
    EXPECT_EQ(o->getComponent(IID_IGeometryComponent, IID_IConsoleSaveable), nullptr);
    // Cleared by hand so the check below can show that getRadius sets it again when it recomputes.
    o->m_flags &= ~static_cast<uint32_t>(radiusChanged);
    // The dirty radius is fetched from the geometry as 2.5, which clears radiusDirty and sets
    // radiusChanged.
    EXPECT_FLOAT_EQ(o->getRadius(), 2.5f);
    EXPECT_EQ(o->m_flags & (radiusDirty | radiusChanged), static_cast<uint32_t>(radiusChanged));
    g.radius = 7.0f;
    EXPECT_FLOAT_EQ(o->getRadius(), 2.5f) << "the radius is cached until it is dirty";
    o->setComponent(IID_IGeometryComponent, nullptr);
    EXPECT_FALSE(o->m_flags & hasGeometry);
    EXPECT_EQ(g.refs, 1u);
    // Taking the geometry away does not reset the radius to the 0.01 of a new object; the last
    // value stays.
    EXPECT_FLOAT_EQ(o->getRadius(), 2.5f);
    o->release();
}

TEST_F(ObjectTest, SaveAsScriptWritesOnceAndAddsTheGeometrysLines) {
    FakeTemplate t("crate");
    Object* o = make(&t);
    o->setName("box1");
    o->setPosition(Vec3(12.5f, 0.0f, -3.25f));
    RecordingStream out;
    EXPECT_TRUE(o->saveAsScript(&out));
    // The create, name and position lines share one write. No rotation line appears, as the object
    // has not been turned.
    ASSERT_EQ(out.writes.size(), 1u);
    EXPECT_EQ(out.writes[0], "Object.create crate \nObject.name box1\nObject.absolutePosition 12.5/0/-3.25\n");

    Mat4 turned;
    turned.setYawPitchRoll(Vec3(90, 0, 0));
    o->setTransform(turned);
    // With the name emptied, the name line drops out of the next script.
    o->setName("");
    FakeGeometry g;
    g.script = "Geometry.lines\n";
    o->setComponent(IID_IGeometryComponent, g.base());
    out.writes.clear();
    EXPECT_TRUE(static_cast<IConsoleSaveable*>(o)->saveAsScript(&out));
    ASSERT_EQ(out.writes.size(), 2u);
    // Searching backwards from position 0 makes this a prefix test, so the rotation values after
    // 90/ are not compared.
    EXPECT_EQ(out.writes[0].rfind("Object.create crate \nObject.absolutePosition 0/0/0\nObject.rotation 90/", 0), 0u)
        << out.writes[0];
    EXPECT_EQ(out.writes[1], "Geometry.lines\n");
    o->release();

    Object* bare = make();
    out.writes.clear();
    // An object without a template has nothing to create it from in a script, so the save succeeds
    // and writes nothing.
    EXPECT_TRUE(bare->saveAsScript(&out));
    EXPECT_TRUE(out.writes.empty());
    bare->release();
}

TEST_F(ObjectTest, TreeOperationsAreRefusedOnAPlainObject) {
    Object* o = make();
    Object* other = make();
    vdtest::LogCapture log({c_DTError});
    o->addChild(other);
    o->setParent(other);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"TRIED TO ADD CHILD FOR A NON COMPOSITE OBJECT",
                                                     "TRIED TO SET PARENT FOR A NON COMPOSITE OBJECT"}));
    EXPECT_EQ(o->getFirstChild(), nullptr);
    // The refused calls leave no link behind, so the two objects are released separately.
    EXPECT_EQ(other->m_parent, nullptr);
    o->release();
    other->release();
}

// Uses no fixture, because the first block needs to run before a pool exists.
TEST(ObjectPoolTest, TheFactoryRefusesWithoutAPoolAnOuterAndAnUnknownInterface) {
    RecordingObjectManager manager;
    {
        vdtest::LogCapture log({c_DTError});
        EXPECT_EQ(Object::create(IID_IObject, 0), nullptr);
        EXPECT_EQ(log.texts(), (std::vector<std::string>{"mem err"}));
        EXPECT_EQ(allocateObjectElement(c_objectPoolElementSize + 1), nullptr);
        // The oversized request logs an error of its own, in addition to the one from create.
        EXPECT_EQ(log.count(c_DTError), 2u);
    }
    ScopedObjectPool pool;
    // A nonzero outer is refused even for a known interface. Neither this nor the unknown id below
    // may leave an element in use.
    EXPECT_EQ(Object::create(IID_IObject, 7), nullptr);
    EXPECT_EQ(Object::create(50300, 0), nullptr);
    EXPECT_EQ(pool.used(), 0);
    IBase* made = Object::create(IID_IObject, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(pool.used(), 1);
    {
        vdtest::LogCapture log({c_DTError});
        // One byte over the element size fails even with a pool that has room, and the object
        // already made keeps its element.
        EXPECT_EQ(allocateObjectElement(c_objectPoolElementSize + 1), nullptr);
        EXPECT_EQ(log.texts(), (std::vector<std::string>{"mem err"}));
    }
    made->release();
    EXPECT_EQ(pool.used(), 0);
}

}  // namespace
}  // namespace objecttest
}  // namespace worldtest
