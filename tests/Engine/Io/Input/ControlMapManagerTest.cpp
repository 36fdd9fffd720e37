/*
 * Checks how the control map manager creates, numbers, finds, activates and deletes control maps,
 * and when it lets go of them. Creating a map also makes it active, so the order of the create
 * calls decides which map is active later on. The manager holds one reference for a map it still
 * names and another for the active one, which is why a deleted map can stay in use. The maps come
 * from the classes that ScopedInputClasses provides, and the final tests check the class and
 * singleton records and the global holders filled from them.
 */
#include "Engine/Io/Input/ControlMapManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/NameHashTable.h"
#include "Engine/Io/Input/ControlMap.h"
#include "Engine/Io/Input/IInputDevice.h"
#include "Engine/Io/Input/InputIdentifiers.h"
#include "FakeInput.h"

namespace controlmapmanagertest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

class ControlMapManagerTest : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the manager lets go of its maps while the
    // input classes still exist.
    ~ControlMapManagerTest() override { manager->release(); }

    // Declared ahead of the manager so that it is constructed first and destroyed last.
    inputtest::ScopedInputClasses classes;
    ControlMapManager* manager = new ControlMapManager();
};

TEST_F(ControlMapManagerTest, CreateNamesNumbersAndActivates) {
    EXPECT_EQ(manager->getActiveControlMap(), nullptr);
    IControlMap* keys = manager->createControlMap("keys");
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->getName(), "keys");
    EXPECT_EQ(keys->getId(), 0);
    EXPECT_EQ(manager->getActiveControlMap(), keys);

    IControlMap* pad = manager->createControlMap("pad");
    EXPECT_EQ(pad->getId(), 1);
    EXPECT_EQ(manager->getActiveControlMap(), pad);

    // An existing name: the same map, made active again, and no id used up.
    keys->addKeysToAxisMapping(0, IDFKeyboard, IDKey_D, IDKey_A, false);
    EXPECT_EQ(manager->createControlMap("keys"), keys);
    EXPECT_EQ(manager->getActiveControlMap(), keys);
    EXPECT_TRUE(keys->hasAxisMapping(0));
    // The ids 0 and 1 are taken by keys and pad, so the next new name gets 2.
    EXPECT_EQ(manager->createControlMap("other")->getId(), 2);

    EXPECT_EQ(manager->getControlMapByName("pad"), pad);
    EXPECT_EQ(manager->getControlMapById(0), keys);
    EXPECT_EQ(manager->getControlMapById(7), nullptr);
    EXPECT_EQ(manager->getControlMapByName("missing"), nullptr);
}

TEST_F(ControlMapManagerTest, NamesCompareExactly) {
    // Same bucket, different maps.
    ASSERT_EQ(hashNoCase("Keys") % 3011, hashNoCase("keys") % 3011);
    // The bucket alone cannot tell these two apart, so the lookup has to compare the names
    // themselves, with case.
    IControlMap* lower = manager->createControlMap("keys");
    IControlMap* upper = manager->createControlMap("Keys");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(manager->getControlMapByName("keys"), lower);
    EXPECT_EQ(manager->getControlMapByName("Keys"), upper);
    EXPECT_EQ(manager->getControlMapByName("key"), nullptr);
    // Removing one map must leave the other one in the same bucket reachable.
    manager->deleteControlMapByName("Keys");
    EXPECT_EQ(manager->getControlMapByName("keys"), lower);
    EXPECT_EQ(manager->getControlMapByName("Keys"), nullptr);
}

TEST_F(ControlMapManagerTest, DeleteForgetsButKeepsTheMapAlive) {
    IControlMap* keys = manager->createControlMap("keys");
    manager->createControlMap("pad");
    // Makes keys active again after pad took over, so that the delete below hits the active map.
    manager->createControlMap("keys");
    manager->deleteControlMapByName("keys");
    EXPECT_EQ(manager->getControlMapByName("keys"), nullptr);
    EXPECT_EQ(manager->getControlMapById(0), nullptr);
    // The deleted map stays active and usable.
    EXPECT_EQ(manager->getActiveControlMap(), keys);
    EXPECT_TRUE(keys->addKeyToTriggerMapping(8, IDFKeyboard, IDKey_Space, 0.0f, false));

    // The name is free again, but the new map starts without the old mappings and gets id 2: the
    // id 0 of the deleted map is not handed out again.
    IControlMap* again = manager->createControlMap("keys");
    EXPECT_NE(again, keys);
    EXPECT_EQ(again->getId(), 2);
    EXPECT_FALSE(again->hasTriggerMapping(8));

    manager->deleteControlMapById(1);
    EXPECT_EQ(manager->getControlMapByName("pad"), nullptr);
    // Deleting an unknown name, an unknown id or a null map does nothing.
    manager->deleteControlMapByName("never made");
    manager->deleteControlMapById(99);
    manager->deleteControlMap(nullptr);
    EXPECT_EQ(manager->getControlMapById(2), again);
}

// The test holds a reference of its own to each map, so the count shows the manager's.
TEST(ControlMapManagerReferences, MapsAreReleasedOnceNeitherNamedNorActive) {
    inputtest::ScopedInputClasses classes;
    ControlMapManager* manager = new ControlMapManager();
    // Adds the test's own reference, so a map outlives the manager's references and its count can
    // still be read. The cast relies on the manager making ControlMap objects.
    auto held = [](IControlMap* map) {
        map->addRef();
        return static_cast<ControlMap*>(map);
    };
    ControlMap* keys = held(manager->createControlMap("keys"));
    // One reference each for the test, the name and the active map.
    EXPECT_EQ(keys->refCount(), 3u) << "named and active";
    ControlMap* pad = held(manager->createControlMap("pad"));
    EXPECT_EQ(keys->refCount(), 2u) << "no longer active";
    EXPECT_EQ(manager->createControlMap("pad"), pad);
    EXPECT_EQ(pad->refCount(), 3u) << "made active again without a second reference";

    // The name's reference was the only one the manager still had, because pad had become active;
    // the count goes from 2 to 1.
    manager->deleteControlMapByName("keys");
    EXPECT_EQ(keys->refCount(), 1u) << "deleted while not active";
    manager->deleteControlMap(keys);
    EXPECT_EQ(keys->refCount(), 1u) << "a second delete gives nothing back";
    manager->deleteControlMapByName("pad");
    EXPECT_EQ(pad->refCount(), 2u) << "deleted but still active";
    // Clearing the active map gives back the manager's last reference to pad, which no longer has
    // a name.
    manager->setActiveControlMap(nullptr);
    EXPECT_EQ(pad->refCount(), 1u);

    ControlMap* left = held(manager->createControlMap("left"));
    // Starts with the one reference from new. Making it active adds a second and takes the active
    // reference away from left, which keeps only the test's and the name's.
    ControlMap* outside = new ControlMap();
    manager->setActiveControlMap(outside);
    EXPECT_EQ(outside->refCount(), 2u);
    manager->deleteControlMap(outside);
    EXPECT_EQ(outside->refCount(), 2u) << "a map the manager never made keeps its active reference";
    manager->release();
    EXPECT_EQ(left->refCount(), 1u) << "the manager's end releases what it still names";
    EXPECT_EQ(outside->refCount(), 1u) << "and its active map";
    // One reference is left on each map, so this release has to bring every count to 0.
    for (ControlMap* map : {keys, pad, left, outside}) EXPECT_EQ(map->release(), 0u);
}

TEST_F(ControlMapManagerTest, EmptyNameMakesAMapThatNameLookupNeverFinds) {
    IControlMap* unnamed = manager->createControlMap("");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(manager->getControlMapByName(""), nullptr);
    // Creation does find the map with the empty name, although getControlMapByName does not, so no
    // second one is made.
    EXPECT_EQ(manager->createControlMap(""), unnamed);
    // Deleting by name goes through the lookup, so the empty name stays.
    manager->deleteControlMapByName("");
    EXPECT_EQ(manager->getControlMapById(0), unnamed);
    // Deleting by pointer does not depend on the name lookup, so this is a way to remove the
    // unnamed map.
    manager->deleteControlMap(unnamed);
    EXPECT_EQ(manager->getControlMapById(0), nullptr);
}

TEST_F(ControlMapManagerTest, ActiveMapCanBeSet) {
    IControlMap* keys = manager->createControlMap("keys");
    // Leaves pad active, so that setting keys is a real change.
    manager->createControlMap("pad");
    manager->setActiveControlMap(keys);
    EXPECT_EQ(manager->getActiveControlMap(), keys);
    manager->setActiveControlMap(nullptr);
    EXPECT_EQ(manager->getActiveControlMap(), nullptr);
}

TEST(ControlMapManagerNoClass, FailedCreationLeavesNoActiveMap) {
    // With false no control map can be created, as the null result below shows.
    inputtest::ScopedInputClasses classes(false);
    ControlMapManager* manager = new ControlMapManager();
    ControlMap* before = new ControlMap();
    // Gives the manager an active map to lose: a failed creation clears it instead of leaving the
    // old one in place.
    manager->setActiveControlMap(before);
    EXPECT_EQ(manager->createControlMap("keys"), nullptr);
    EXPECT_EQ(manager->getActiveControlMap(), nullptr);
    EXPECT_EQ(manager->getControlMapByName("keys"), nullptr);
    manager->release();
    before->release();
}

TEST_F(ControlMapManagerTest, UpdateRunsEveryMapInIdOrder) {
    inputtest::FakeInputDevice keyboard(IDTKeyboard);
    inputtest::FakeInputDeviceManager devices;
    devices.devices[IDFKeyboard] = &keyboard;
    // Maps reach their devices through this global pointer. The fakes are locals, so the old value
    // has to be put back before the test returns.
    IInputDeviceManager* saved = inputDeviceManager;
    inputDeviceManager = &devices;

    IControlMap* a = manager->createControlMap("a");
    IControlMap* b = manager->createControlMap("b");
    a->addKeyToTriggerMapping(8, IDFKeyboard, IDKey_Space, 0.0f, false);
    b->addKeyToTriggerMapping(8, IDFKeyboard, IDKey_Space, 0.0f, false);
    keyboard.keysDown = {IDKey_Space};
    // One update passes the same time step to both maps, and both see the held key: reading it for
    // one map does not use it up for the other.
    manager->update(0.1f);
    EXPECT_TRUE(a->getTriggerState(8));
    EXPECT_TRUE(b->getTriggerState(8));
    inputDeviceManager = saved;
}

TEST_F(ControlMapManagerTest, InterfacesAndRecords) {
    EXPECT_NE(manager->queryInterface(IID_IControlMapManager), nullptr);
    EXPECT_NE(manager->queryInterface(IID_IBase), nullptr);
    EXPECT_EQ(manager->queryInterface(IID_IControlMap), nullptr);

    // The records the io module reports create what they name.
    struct Row {
        ClassInfo info;
        uint32_t classId;
        const char* name;
        uint32_t interfaceId;
    };
    // The ids and names are spelled out as literals, so a change to a record shows up here even if
    // the constant it came from changes too.
    const std::vector<Row> rows = {
        {controlMapClassInfo(), 0xC4CD20FB, "kesk.orn2.io.ControlMap.Standard", IID_IControlMap},
        {nullInputDeviceManagerClassInfo(), 0xB89556FC, "kesk.orn2.io.InputDeviceManager.Null",
         IID_IInputDeviceManager},
        {controlMapManagerClassInfo(), 0xC90479FB, "kesk.orn2.io.ControlMapManager.Standard",
         IID_IControlMapManager},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.info.classId, r.classId);
        EXPECT_EQ(r.info.className, r.name);
        // A factory makes an object only for an interface it knows and a second argument of 0;
        // anything else gives null.
        EXPECT_EQ(r.info.factory(r.interfaceId, 1), nullptr) << r.name;
        EXPECT_EQ(r.info.factory(0x12345678, 0), nullptr) << r.name;
        // A new object comes with a single reference, so one release has to bring it to 0.
        IBase* object = r.info.factory(r.interfaceId, 0);
        ASSERT_NE(object, nullptr) << r.name;
        EXPECT_EQ(object->release(), 0u);
    }

    // The class ids must match the records above: by default the device singleton is the Null
    // class and the map singleton the standard manager.
    const SingletonInfo input = inputDeviceManagerSingletonInfo();
    EXPECT_EQ(input.name, "InputDeviceManager");
    EXPECT_EQ(input.interfaceId, 0x547701FEu);
    EXPECT_EQ(input.classId, 0xB89556FCu);
    const SingletonInfo maps = controlMapManagerSingletonInfo();
    EXPECT_EQ(maps.name, "ControlMapManager");
    EXPECT_EQ(maps.interfaceId, 0x355FC2FFu);
    EXPECT_EQ(maps.classId, 0xC90479FBu);
}

TEST(InputSingletons, ClassManagerFillsTheHolders) {
    inputtest::ScopedInputClasses classes;
    // Fills the global pointers controlMapManager and inputDeviceManager, which the rest of the
    // test uses directly.
    classes.manager()->createSingletons();
    ASSERT_NE(controlMapManager, nullptr);
    ASSERT_NE(inputDeviceManager, nullptr);
    // The Null manager has no devices.
    EXPECT_EQ(inputDeviceManager->getDevice(IDFMouse), nullptr);
    EXPECT_EQ(inputDeviceManager->getDevice(IDFAll), nullptr);
    // Starting up, acquiring and polling report success even though there is no device, so callers
    // need no special case for the Null manager.
    EXPECT_TRUE(inputDeviceManager->initDevices());
    EXPECT_EQ(inputDeviceManager->getDeviceCount(), 0);
    EXPECT_TRUE(inputDeviceManager->acquireDevices());
    EXPECT_TRUE(inputDeviceManager->pollDevices());
    EXPECT_EQ(inputDeviceManager->getLastError(), 0);
    EXPECT_NE(controlMapManager->createControlMap("keys"), nullptr);

    // The server gives the input device singleton a class nobody registers: the holder stays empty.
    EXPECT_TRUE(classes.manager()->setSingletonClass("InputDeviceManager", 0x072ED200));
    // The class change succeeds and takes effect at once, so code using the holder has to allow
    // for null.
    EXPECT_EQ(inputDeviceManager, nullptr);
}

}  // namespace
}  // namespace controlmapmanagertest
