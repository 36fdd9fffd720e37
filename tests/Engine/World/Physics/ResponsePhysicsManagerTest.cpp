/*
 * Tests the manager that keeps responding bodies in linked lists and runs the collision pass over
 * them. The first tests add and remove objects and walk the lists, including repeated calls and a
 * damaged list. Then come the frame counter, the cached terrain collider and a whole pass, where
 * beginFrame must precede update. The last test replaces the object query and the responses with
 * fakes and records which side of a pair is asked to respond, in what order and with what share.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "../RecordingObjectManager.h"
#include "CollisionFixture.h"
#include "Engine/World/ObjectPredicator.h"
#include "support/ResponsePhysicsStub.h"
#include "Engine/World/Physics/ResponsePhysicsManager.h"

namespace physicstest {
namespace responsephysicsmanagertest {
namespace {

class ResponseManagerTest : public CollisionTest {
protected:
    // The cast goes down in two steps, first to the interface that was requested and then to the
    // concrete class, whose lists the tests read.
    ResponseManagerTest()
        : manager(static_cast<ResponsePhysicsManager*>(static_cast<IResponsePhysicsManager*>(
              ResponsePhysicsManager::create(IID_IResponsePhysicsManager, 0)))) {}
    ~ResponseManagerTest() override { manager->release(); }

    // Follows the forward links only, so a test that cares about the backward links has to check
    // them itself.
    static std::vector<IResponsePhysics*> listed(const ResponseList& list) {
        std::vector<IResponsePhysics*> out;
        for (ResponseListEntry* e = list.head(); e; e = e->m_listNext) out.push_back(e->m_listed);
        return out;
    }

    ResponsePhysicsManager* manager;
};

// Full and point responses go to separate lists in the order they were added. The wall, whose
// response is static, and the bare object, which gets no response, appear in neither.
TEST_F(ResponseManagerTest, FullAndPointComponentsAreListedAndStaticOnesNever) {
    CollisionObject a, b, c, shell, wall, bare;
    ResponsePhysics *ra = full(a), *rb = full(b), *rc = full(c);
    PointResponsePhysics* rs = point(shell);
    fixed(wall);
    for (IObject* o : {static_cast<IObject*>(&a), static_cast<IObject*>(&b), static_cast<IObject*>(&c),
                       static_cast<IObject*>(&shell), static_cast<IObject*>(&wall), static_cast<IObject*>(&bare)})
        manager->addObject(o);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra, rb, rc}));
    EXPECT_EQ(listed(manager->pointList()), (std::vector<IResponsePhysics*>{rs}));
    // Middle, then head, then the last one.
    manager->removeObject(&b);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra, rc}));
    manager->removeObject(&a);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{rc}));
    manager->removeObject(&c);
    manager->removeObject(&shell);
    // The wall was not listed, so removing it must leave the lists alone.
    manager->removeObject(&wall);
    EXPECT_EQ(manager->fullList().head(), nullptr);
    EXPECT_EQ(manager->pointList().head(), nullptr);
    // An entry taken from the middle can be listed again after the list has run empty, which needs
    // both the list's ends and the entry's own links to have been cleared.
    manager->addObject(&b);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{rb}));
}

// A part leaves the list when it is attached and again when it is destroyed; the second removal, and adding a
// listed body again, leave the list as it is.
TEST_F(ResponseManagerTest, RemovingTwiceOrAddingTwiceChangesNothing) {
    CollisionObject a, part, c;
    ResponsePhysics *ra = full(a), *rpart = full(part), *rc = full(c);
    manager->addObject(&a);
    manager->addObject(&part);
    manager->removeObject(&part);
    // Cleared links are what makes the second removal below harmless. With a stale link back to
    // the first entry, it could cut off the entry that has since been added behind it.
    EXPECT_EQ(rpart->m_listPrevious, nullptr);
    EXPECT_EQ(rpart->m_listNext, nullptr);
    manager->addObject(&c);
    manager->removeObject(&part);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra, rc}));
    // The head has no previous entry and the tail no next one, so a single empty link doesn't
    // prove that an entry is unlisted. Both ends are added again for that reason.
    manager->addObject(&a);
    manager->addObject(&c);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra, rc}));
    // Removing the tail must move the end of the list back to the first entry, or the part added
    // next would be linked behind a removed one.
    manager->removeObject(&c);
    manager->addObject(&part);
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra, rpart}));
}

TEST_F(ResponseManagerTest, AnInconsistentListRefusesTheEntry) {
    CollisionObject a, b, c;
    ResponsePhysics *ra = full(a), *rb = full(b), *rc = full(c);
    manager->addObject(&a);
    // A tail that claims a successor.
    ra->m_listNext = rc;
    // The entry is refused as a whole: its own links stay empty and the list isn't half changed.
    manager->addObject(&b);
    EXPECT_EQ(rb->m_listPrevious, nullptr);
    EXPECT_EQ(rb->m_listNext, nullptr);
    // The false link is taken out before the walk, which would otherwise follow it to an entry
    // that was not added.
    ra->m_listNext = nullptr;
    EXPECT_EQ(listed(manager->fullList()), (std::vector<IResponsePhysics*>{ra}));
}

TEST_F(ResponseManagerTest, FramesCountAndTheTerrainColliderIsAskedOnce) {
    // The counter is a global that other tests advance too, so only the difference is compared.
    const int32_t before = collisionFrame;
    manager->beginFrame();
    manager->beginFrame();
    EXPECT_EQ(collisionFrame, before + 2);
    EXPECT_FALSE(manager->isDirty());
    manager->setDirty();
    EXPECT_TRUE(manager->isDirty());
    EXPECT_EQ(manager->getTerrainCollider(), static_cast<geom::IVectorCollider*>(&terrain));
    TestTerrain other;
    geom::terrain = &other;
    // The collider found by the first call is kept, so changing the global terrain has no effect
    // on this manager.
    EXPECT_EQ(manager->getTerrainCollider(), static_cast<geom::IVectorCollider*>(&terrain));
    // The replacement is a local object, so the global must not point at it once the test ends.
    geom::terrain = &terrain;
}

// The boxes reach 1 unit to each side of x 0, 5 and 9, so they don't touch one another and the
// terrain is the only possible contact. All three sit at the same height; sleep and the disabled
// flag are what exclude the other two.
TEST_F(ResponseManagerTest, APassTestsTheTerrainAndAppliesWhatWasGathered) {
    CollisionObject crate, sleeper, disabledCrate;
    BoxCollisionMesh shape(Vec3(1, 1, 1));
    // Puts the water out of reach, leaving the ground as the only surface.
    terrain.waterLevel = -100.0f;
    ResponsePhysics* r = body(crate, shape, Vec3(0, 10.5f, 0), Vec3());
    ResponsePhysics* asleep = body(sleeper, shape, Vec3(5, 10.5f, 0), Vec3());
    queryAs<IPhysicsNode>(sleeper.m_physicsNode, IID_IPhysicsNode)->sleep();
    ResponsePhysics* off = body(disabledCrate, shape, Vec3(9, 10.5f, 0), Vec3());
    disabledCrate.m_flags |= disabled;
    for (IObject* o : {static_cast<IObject*>(&crate), static_cast<IObject*>(&sleeper),
                       static_cast<IObject*>(&disabledCrate)})
        manager->addObject(o);
    manager->beginFrame();
    manager->update(1.0f / 30);
    Vec3 point;
    EXPECT_TRUE(r->getTerrainContact(point));
    EXPECT_EQ(r->getCheckedFrame(), collisionFrame);
    // Applied: the accumulators are empty again.
    EXPECT_EQ(r->getPositionCorrection(), Vec3());
    // An empty count together with a recorded terrain contact shows that the pass both gathered
    // the contact and applied it.
    EXPECT_EQ(r->getContactCount(), 0);
    EXPECT_FALSE(asleep->getTerrainContact(point));
    EXPECT_FALSE(off->getTerrainContact(point));
}

}  // namespace
}  // namespace responsephysicsmanagertest
}  // namespace physicstest

namespace physicstest {
namespace responsephysicsmanagertest {
namespace {

// Hands out the objects it was given, as far as the query's filter takes them.
class FixedObjectManager : public worldtest::RecordingObjectManager {
public:
    // Position and radius are ignored, so an object is left out here only when the manager's own
    // filter refuses it.
    void getObjectsInRadius(const Vec3&, float, ObjectVector& out, ObjectPredicator* p) override { fill(out, p); }
    void getObjectsAlongSegment(const Vec3&, const Vec3&, ObjectVector& out, ObjectPredicator* p, bool) override {
        fill(out, p);
    }
    std::vector<IObject*> objects;

private:
    // Keeps the order of objects. The filter is used unchecked, so a query must supply one.
    void fill(ObjectVector& out, ObjectPredicator* p) {
        for (IObject* o : objects)
            if (p->accept(o)) out.push_back(o);
    }
};

// Writes "<self> <other> <share>" for each object test it is asked to run.
class RecordingResponse : public testsupport::ResponsePhysicsStub {
public:
    RecordingResponse(int32_t type, std::vector<std::string>* calls) : m_type(type), m_calls(calls) {}
    // The counts are fixed because these responses live on the test's stack and must not be
    // deleted through release.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_IResponsePhysics ? this : nullptr;
    }
    void setOwner(IObject* o) override { owner = o; }
    IObject* getOwner() override { return owner; }
    int32_t getTypeId() override { return m_type; }
    void setCheckedFrame(int32_t frame) override { checked = frame; }
    int32_t getCheckedFrame() override { return checked; }
    uint32_t getCollisionGroups() override { return groups; }
    geom::ICollisionMesh* getCollisionMesh(uint8_t) override { return &shape; }
    void respondToObject(IObject* self, IObject* other, float, float share) override {
        // The stream prints a share of 1.0 as "1" and 0.5 as "0.5", the form used in the expected
        // strings.
        std::ostringstream line;
        line << self->getName() << " " << other->getName() << " " << share;
        m_calls->push_back(line.str());
    }

    IObject* owner = nullptr;
    int32_t checked = -1;
    uint32_t groups = 0;
    BoxCollisionMesh shape{Vec3(1, 1, 1)};

private:
    int32_t m_type;
    // Both responses of a pair write to the same list, so it also shows which of them was called
    // first.
    std::vector<std::string>* m_calls;
};

// One side of a pair: what the test gives to the object and to its response.
struct Party {
    const char* name;
    float radius;
    uint32_t classId;
    int32_t type;
    uint32_t groups;
};

TEST_F(ResponseManagerTest, ThePairIsAnsweredBySizeAndSoldiersAnswerAlone) {
    // Inside this test full is a type id and hides the fixture's helper of the same name.
    constexpr int32_t full = c_responsePhysicsType, fixedType = c_staticResponsePhysicsType;
    const Party jeep{"jeep", 4.0f, 0, full, 0}, crate{"crate", 0.8f, 0, full, 0}, small{"small", 3.5f, 0, full, 0},
        soldier{"soldier", 0.5f, CID_VDSoldierTemplate, full, 0}, tank{"tank", 6.0f, 0, full, 0},
        wall{"wall", 10.0f, 0, fixedType, 0}, pebble{"pebble", 0.3f, 0, full, 0}, grouped{"crate", 0.8f, 0, full, 2},
        alsoGrouped{"jeep", 4.0f, 0, full, 6};
    const struct {
        Party object, candidate;
        bool checkedAlready;
        std::vector<std::string> calls;
    } cases[] = {
        {jeep, crate, false, {"crate jeep 1"}},
        {crate, jeep, false, {"crate jeep 1"}},
        {jeep, small, false, {"small jeep 0.5", "jeep small 0.5"}},
        {small, jeep, false, {"small jeep 0.5", "jeep small 0.5"}},
        {soldier, tank, false, {"soldier tank 1"}},
        {tank, soldier, false, {"soldier tank 1"}},
        {jeep, wall, false, {"jeep wall 1"}},
        {pebble, pebble, false, {}},
        {alsoGrouped, grouped, false, {}},
        {jeep, crate, true, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        FixedObjectManager objects;
        CollisionObject a, b;
        RecordingResponse ra(c.object.type, &calls), rb(c.candidate.type, &calls);
        BoxCollisionMesh shape(Vec3(1, 1, 1));
        const std::pair<CollisionObject*, const Party*> sides[] = {{&a, &c.object}, {&b, &c.candidate}};
        RecordingResponse* responses[] = {&ra, &rb};
        for (int i = 0; i < 2; ++i) {
            CollisionObject& o = *sides[i].first;
            o.name = sides[i].second->name;
            o.radius = sides[i].second->radius;
            o.kind.classId = sides[i].second->classId;
            o.setShape(&shape);
            makeFreeBody(o);
            responses[i]->groups = sides[i].second->groups;
            o.setResponse(responses[i]);
            objects.objects.push_back(&o);
        }
        b.place(Vec3(0.5f, 0, 0));
        manager->beginFrame();
        // Has to follow beginFrame, which changes the frame number. A candidate already marked
        // with this frame is skipped, so a pair isn't answered twice.
        if (c.checkedAlready) rb.checked = collisionFrame;
        manager->resolvePair(1.0f / 30, &a);
        EXPECT_EQ(calls, c.calls) << c.object.name << " against " << c.candidate.name;
        // The object is marked as checked even in the cases where no response was called.
        EXPECT_EQ(ra.checked, collisionFrame);
        // The responses are declared after the objects and so are destroyed first; clearing the
        // pointers keeps the objects from holding dead responses.
        a.m_responsePhysics = b.m_responsePhysics = nullptr;
    }
}

}  // namespace
}  // namespace responsephysicsmanagertest
}  // namespace physicstest
