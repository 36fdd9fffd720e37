/*
 * Checks the bookkeeping an ObjectManager does for world objects: ids, names, flag-driven maps,
 * the kill list, per-kind registries and the camera. Objects enter themselves through the global
 * objectManager when they are made and leave when they are destroyed, so the fixture sets that
 * pointer before any object exists. Many cases turn on stale entries: an old object may share an
 * id, a name or an address with a newer one, and removing the first must not touch the second.
 * Fake cullers count their creation, clearing and release in statics, which is why tests compare
 * differences and not totals.
 */
#include "Engine/World/ObjectManager.h"

#include <gtest/gtest.h>

#include "Engine/World/Object.h"
#include "WorldFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace objectmanagertest {
namespace {

// A world object that kills its partner when it is destroyed, as a part goes with its parent.
class PartnerObject final : public BObject<IObject> {
public:
    PartnerObject() : BObject<IObject>(nullptr) {}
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
    // The partner is killed before this object's own destruction, so its entry reaches the kill
    // list while the manager is still working through that list.
    void destroy() override {
        ++destroyed;
        if (partner) partner->kill();
        BObject<IObject>::destroy();
    }

    IObject* partner = nullptr;
    // Shared by all instances and not reset between tests, so a test takes the value beforehand
    // and checks the increase.
    static inline int destroyed = 0;

private:
    ~PartnerObject() override = default;
    uint32_t m_refs = 1;
};

class ObjectManagerTest : public ::testing::Test {
protected:
    // The cullers must be registered before the manager is built, and the global set before the
    // first make(), since new objects register through it.
    ObjectManagerTest() {
        registerFakeCullers();
        manager = new ObjectManager();
        objectManager = manager;
    }
    // Some tests leave objects behind, so releasing the manager has to free them too; the pool can
    // be checked only afterwards.
    ~ObjectManagerTest() override {
        objectManager = nullptr;
        manager->release();
        EXPECT_EQ(pool.used(), 0);
    }
    Object* make(const std::string& name = std::string()) {
        auto* o = new Object(nullptr);
        if (!name.empty()) o->setName(name);
        return o;
    }

    ScopedObjectPool pool;
    ObjectManager* manager;
};

TEST_F(ObjectManagerTest, AnswersItsInterfacesAndMakesFourCullers) {
    // The fixture's manager has already made its own four cullers, so the count is taken again
    // just before the second one is built.
    const int made = FakeCuller::made;
    ObjectManager* other = new ObjectManager();
    EXPECT_EQ(FakeCuller::made, made + 4);
    EXPECT_EQ(other->queryInterface(IID_IObjectManager), other->queryInterface(IID_IObjectManagerForImpl));
    EXPECT_NE(other->queryInterface(IID_IBase), nullptr);
    EXPECT_EQ(other->queryInterface(50020), nullptr);
    EXPECT_FALSE(other->isStaticCullerBuilt());
    EXPECT_EQ(other->getMessageClock(), 0.0f);
    EXPECT_EQ(other->getActiveObject(), nullptr);
    // Asking for an id hands one out without any object being made; the first is 1.
    EXPECT_EQ(other->newObjectId(), 1u);
    const int released = FakeCuller::released;
    other->release();
    EXPECT_EQ(FakeCuller::released, released + 4);
}

// The two objects get 1 and 2, and after removeAllObjects() the next one gets 1 again. Ids are
// therefore unique only between two such calls.
TEST_F(ObjectManagerTest, IdsCountFromOneAndRestartAfterRemoveAll) {
    Object* a = make();
    Object* b = make();
    EXPECT_EQ(a->m_id, 1u);
    EXPECT_EQ(b->m_id, 2u);
    EXPECT_EQ(manager->getAllObjects().size(), 2u);
    const int clears = FakeCuller::clears;
    manager->removeAllObjects();
    EXPECT_EQ(FakeCuller::clears, clears + 4);
    EXPECT_TRUE(manager->getAllObjects().empty());
    EXPECT_EQ(make()->m_id, 1u);
}

TEST_F(ObjectManagerTest, NamesAreFoundWithoutCaseAndOnlyTheirOwnEntryGoes) {
    Object* first = make("Tank");
    Object* second = make("tank");
    // Both names fold to one key and the earlier object keeps it. When the second is destroyed,
    // the entry must be matched by object and not just by name, or the first would vanish from
    // lookups.
    EXPECT_EQ(manager->getObjectByName("TANK"), first);
    second->destroy();
    EXPECT_EQ(manager->getObjectByName("tank"), first) << "destroying the second tank hid the first";
    first->setName("Jeep");
    EXPECT_EQ(manager->getObjectByName("tank"), nullptr);
    EXPECT_EQ(manager->getObjectByName("jeep"), first);
    first->setName("");
    EXPECT_EQ(manager->getNameCount(), 0u);
    manager->registerName(first);
    EXPECT_EQ(manager->getNameCount(), 0u) << "an empty name is never entered";
    first->destroy();
}

TEST_F(ObjectManagerTest, FlagChangesFillTheGridAndUpdateMaps) {
    Object* o = make();
    // An object in the grid without hasCollision belongs to the non-colliding map. Adding
    // hasCollision below has to move it to the colliding map, not list it in both.
    o->setFlags(inGrid | hasUpdate, 0);
    EXPECT_EQ(manager->getNonCollidingObjectById(o->m_id), o);
    EXPECT_EQ(manager->getUpdateMap().count(o->m_id), 1u);
    o->setFlags(hasCollision, 0);
    EXPECT_EQ(manager->getNonCollidingObjectById(o->m_id), nullptr);
    EXPECT_EQ(manager->getCollidingObjectById(o->m_id), o);
    o->setFlags(disabled, 0);
    EXPECT_EQ(manager->getCullerUpdateQueue().back(), o);
    o->destroy();
    EXPECT_TRUE(manager->getCollidingObjects().empty());
    EXPECT_TRUE(manager->getUpdateMap().empty());
    // The queue still has its element after the object is gone, now holding null, so whoever walks
    // the queue must skip null entries.
    EXPECT_EQ(manager->getCullerUpdateQueue().back(), nullptr) << "a freed object stayed queued";
}

TEST_F(ObjectManagerTest, AnObjectKilledWhileDeletingIsDeletedByTheRepeatedPass) {
    auto* parent = new PartnerObject();
    auto* part = new PartnerObject();
    parent->partner = part;
    Object* keeper = make();
    // The bit is cleared directly so that the keeper can be killed without being destroyed.
    keeper->m_flags &= ~static_cast<uint32_t>(deleteWhenKilled);
    manager->setActiveObject(parent);
    // Only the parent and the keeper are on the list here. The part joins when the parent is
    // destroyed during the pass, so a single sweep over the original entries would miss it; two
    // destructions are expected from one call.
    parent->kill();
    keeper->kill();
    const int destroyed = PartnerObject::destroyed;
    EXPECT_EQ(manager->deleteKilledObjects(), 0u);
    EXPECT_EQ(PartnerObject::destroyed, destroyed + 2);
    EXPECT_TRUE(manager->getCurrentKillList().empty());
    EXPECT_EQ(manager->getActiveObject(), nullptr);
    // Without deleteWhenKilled a killed object is only dropped from the list.
    EXPECT_EQ(manager->getAllObjects().size(), 1u);
    EXPECT_EQ(manager->getAllObjects().at(keeper->m_id), keeper);
    EXPECT_EQ(manager->deleteKilledObjects(), 0u);
    keeper->destroy();
}

TEST_F(ObjectManagerTest, AKilledObjectDestroyedDirectlyLeavesTheKillList) {
    Object* o = make();
    o->kill();
    o->destroy();
    // The next object takes the freed element, at the same address.
    Object* successor = make();
    // This is the premise of the test: if the pool did not reuse the address, the checks below
    // would pass without proving anything.
    ASSERT_EQ(static_cast<IObject*>(successor), static_cast<IObject*>(o));
    EXPECT_EQ(manager->deleteKilledObjects(), 0u);
    EXPECT_EQ(manager->getAllObjects().size(), 1u) << "the kill list destroyed the object that took its place";
    successor->destroy();
}

TEST_F(ObjectManagerTest, TheActiveObjectIsClearedHoweverItIsDestroyed) {
    Object* o = make();
    manager->setActiveObject(o);
    // Destroyed without going through the kill list; the second half covers removal of everything
    // at once.
    o->destroy();
    EXPECT_EQ(manager->getActiveObject(), nullptr);
    Object* p = make();
    manager->setActiveObject(p);
    manager->removeAllObjects();
    EXPECT_EQ(manager->getActiveObject(), nullptr);
}

TEST_F(ObjectManagerTest, AnOldObjectOutlivingRemoveAllDoesNotEraseItsSuccessor) {
    Object* old = make("old");
    old->setFlags(inGrid | hasUpdate, 0);
    old->addRef();  // held elsewhere, so it outlives removeAllObjects
    manager->removeAllObjects();
    old->m_flags |= inGrid | hasUpdate;  // so its destructor takes it out of both maps once more
    Object* fresh = make("fresh");
    fresh->setFlags(inGrid | hasUpdate, 0);
    // Ids restart after removeAllObjects(), so both objects have id 1 and any removal that looks
    // at the id alone would hit the fresh one.
    ASSERT_EQ(fresh->m_id, old->m_id);
    manager->addSupplyDepot(fresh);
    manager->removeSupplyDepot(old);
    // Drops the last reference, so the old object's destructor runs now, with the fresh one
    // registered under the same id.
    old->release();
    EXPECT_EQ(manager->getAllObjects().at(fresh->m_id), fresh);
    EXPECT_EQ(manager->getNonCollidingObjectById(fresh->m_id), fresh);
    EXPECT_EQ(manager->getUpdateMap().at(fresh->m_id), fresh);
    EXPECT_EQ(manager->getSupplyDepots().size(), 1u);
    fresh->destroy();
}

TEST_F(ObjectManagerTest, PerKindRegistriesKeepTheFirstEntryAndAnswerTheirIndex) {
    Object* a = make();
    Object* b = make();
    // Control points accept repeats: adding a, b, a, b gives the last one index 3. Spawners do
    // not, so adding a twice answers 0 both times and b then gets 1.
    EXPECT_EQ(manager->addControlPoint(a), 0);
    manager->addControlPoint(b);
    manager->addControlPoint(a);
    EXPECT_EQ(manager->addControlPoint(b), 3);
    EXPECT_EQ(manager->addObjectSpawner(a), 0);
    EXPECT_EQ(manager->addObjectSpawner(a), 0);
    EXPECT_EQ(manager->addObjectSpawner(b), 1);
    EXPECT_EQ(manager->getObjectSpawnerById(b->m_id), b);
    manager->removeObjectSpawner(b);
    EXPECT_EQ(manager->getObjectSpawnerById(b->m_id), nullptr);
    manager->addPlayerControlObject(a);
    manager->addProjectile(b);
    // Removing an object that was not entered must leave the others in place.
    manager->removeProjectile(a);
    EXPECT_EQ(manager->getProjectiles().size(), 1u);
    FakeTemplate t("spawned");
    manager->addToSpawnerList(&t);
    manager->addFlag(a);
    EXPECT_EQ(manager->getScratchVector().size(), 0u);
    // Each call empties the vector before returning it, so the element pushed here is gone at the
    // next call. A caller must finish with the contents before anything else asks for it.
    manager->getScratchVector().push_back(a);
    EXPECT_TRUE(manager->getScratchVector().empty());
    manager->removeAllObjects();
    EXPECT_TRUE(manager->getControlPoints().empty());
    EXPECT_TRUE(manager->getFlags().empty());
    EXPECT_EQ(manager->getSpawnerList().size(), 1u) << "the spawner-template list only grows";
}

TEST(ObjectManagerFailureTest, CullersThatCannotBeMadeAndAddDynamicObjectAreReported) {
    // Without a class manager no culler can be made. The pointer is put back right after
    // construction, so that just the constructor sees it missing.
    IClassManager* registry = classManager;
    classManager = nullptr;
    vdtest::LogCapture log({c_DTError});
    ObjectManager* manager = new ObjectManager();
    classManager = registry;
    manager->addDynamicObject(nullptr);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"can't create static culler", "can't create dynamic culler",
                                                     "can't create noCollisionCuller culler",
                                                     "can't create dynamic culler",
                                                     "addDynamicObject is not supported"}));
    manager->release();
}

IObject* makeCamera(IObjectTemplate* t) { return new Object(t); }

class CameraFactory : public IObjectTemplateFactory {
public:
    // The request is recorded even when creation fails, so the list counts attempts and not
    // successes.
    IObjectTemplate* createTemplateByTypeName(const std::string& type, const std::string& name) override {
        requests.push_back(type + " " + name);
        return fail ? nullptr : &cameraTemplate;
    }
    FakeTemplate cameraTemplate{"ObjectManagerCamera"};
    std::vector<std::string> requests;
    bool fail = false;
};

// A camera is cached until it goes away, either with all objects or by being destroyed itself.
// Both ways are taken here, which gives three factory requests for four successful fetches plus
// one more after each loss.
TEST_F(ObjectManagerTest, TheCameraIsMadeOnceUntilRemoveAll) {
    CameraFactory factory;
    factory.cameraTemplate.make = makeCamera;
    objectTemplateFactory = &factory;
    IObject* camera = manager->getCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(manager->getCamera(), camera);
    EXPECT_EQ(camera->getName(), "Camera");
    EXPECT_TRUE(camera->m_flags & visible) << "the camera is initialised";
    EXPECT_EQ(manager->getObjectByName("camera"), camera);
    manager->removeAllObjects();
    IObject* second = manager->getCamera();
    ASSERT_NE(second, nullptr);
    second->destroy();
    EXPECT_NE(manager->getCamera(), nullptr) << "a destroyed camera was handed out";
    EXPECT_EQ(factory.requests.size(), 3u);
    EXPECT_EQ(factory.requests[0], "Camera ObjectManagerCamera");
    manager->removeAllObjects();
    factory.fail = true;
    {
        vdtest::LogCapture log({c_DTError});
        EXPECT_EQ(manager->getCamera(), nullptr);
        EXPECT_EQ(log.texts(), (std::vector<std::string>{"can't create camera object template!"}));
    }
    // The factory is a local of this test, so the global must stop pointing at it before it goes
    // out of scope.
    objectTemplateFactory = nullptr;
}

}  // namespace
}  // namespace objectmanagertest
}  // namespace worldtest
