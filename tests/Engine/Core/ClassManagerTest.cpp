/*
 * Exercises the class manager with fake modules whose widgets and releases leave traces in shared
 * counters and an event list. The fixture makes a new manager for each test, or for each table row
 * through restart(), and addModule registers a module while the test keeps its own reference.
 * Tests then create objects by id, by name, by default class or as singletons placed in global
 * holders, and compare kinds, events and log text. Teardown destroys the manager before dropping
 * the modules and requires constructions to equal destructions, so a test must release the objects
 * it created itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "support/LogCapture.h"

namespace classmanagertest {
namespace {

using namespace kesk::orn2;

// No class here answers IID_Missing, so asking for it makes a creation fail after the object has
// already been built.
constexpr uint32_t IID_IWidget = 7001;
constexpr uint32_t IID_IGadget = 7002;
constexpr uint32_t IID_Missing = 7999;

// Everything observable that objects and modules do, in the order it happened.
std::vector<std::string> g_events;
// Both widget classes update these counters, but WidgetGadget adds nothing to g_events, so tests
// using it can check counts only.
int g_constructed = 0;
int g_destroyed = 0;

class IWidget : public IBase {
public:
    virtual uint32_t kind() const = 0;
};

class IGadget : public IBase {
public:
    virtual uint32_t gadgetKind() const = 0;
};

// A class that answers IWidget only; Kind tells which registration an object came from.
template <uint32_t Kind>
class Widget : public IWidget {
    VD_IMPLEMENT_REFCOUNT

public:
    Widget() {
        ++g_constructed;
        g_events.push_back("construct " + std::to_string(Kind));
    }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_IWidget) return interfaceOf<IWidget>(this);
        return nullptr;
    }
    uint32_t kind() const override { return Kind; }

protected:
    // Protected, so a test cannot put a widget on the stack or delete it directly; its life has to
    // end through release().
    ~Widget() override {
        ++g_destroyed;
        g_events.push_back("destroy " + std::to_string(Kind));
    }
};

// Two bases, so the IGadget pointer differs from the IWidget one: callers must get the base they asked for.
class WidgetGadget : public IWidget, public IGadget {
    // Starts at 1, the reference that belongs to whoever created the object.
    uint32_t m_refCount = 1;

public:
    WidgetGadget() { ++g_constructed; }
    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override {
        // The new count is kept in a local because m_refCount no longer exists once the object has
        // deleted itself.
        const uint32_t left = --m_refCount;
        if (left == 0) delete this;
        return left;
    }
    // Both bases derive separately from IBase, so a plain conversion of this to IBase* would be
    // ambiguous. Naming the base picks one, and IID_IBase goes by way of IWidget.
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_IWidget) return interfaceOf<IWidget>(this);
        if (iid == IID_IGadget) return interfaceOf<IGadget>(this);
        return nullptr;
    }
    uint32_t kind() const override { return 77; }
    uint32_t gadgetKind() const override { return 88; }
    uint32_t refCount() const { return m_refCount; }

protected:
    ~WidgetGadget() override { ++g_destroyed; }
};

// Counts its references by hand so that every release the manager makes shows up in the event list.
class FakeModule : public IModule {
    // The first reference is the test's own. Registration adds one more, which is why refCount()
    // reads 2 after addModule.
    uint32_t m_refCount = 1;

public:
    FakeModule(std::string name, std::vector<ClassInfo> classes, std::vector<SingletonInfo> singletons)
        : m_name(std::move(name)), m_classes(std::move(classes)), m_singletons(std::move(singletons)) {}
    uint32_t addRef() override { return ++m_refCount; }
    uint32_t release() override {
        // Logged on every call, not just the last, and before the count drops, since m_name is
        // gone after the delete.
        g_events.push_back("release " + m_name);
        const uint32_t left = --m_refCount;
        if (left == 0) delete this;
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        if (iid == IID_IBase || iid == IID_IClassServer || iid == IID_IModule) return interfaceOf<IModule>(this);
        return nullptr;
    }
    // Appends to the caller's list instead of replacing it, so entries already there survive;
    // getSingletons does the same.
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.insert(classes.end(), m_classes.begin(), m_classes.end());
    }
    void getSingletons(std::vector<SingletonInfo>& singletons) override {
        singletons.insert(singletons.end(), m_singletons.begin(), m_singletons.end());
    }
    bool init() override { return true; }
    bool shutdown() override { return true; }
    uint32_t refCount() const { return m_refCount; }

private:
    ~FakeModule() override = default;
    std::string m_name;
    std::vector<ClassInfo> m_classes;
    std::vector<SingletonInfo> m_singletons;
};

// Ties an id and a name to the creator of Widget<Kind>. Two records may then share an id or a
// name, and kind() still shows which of them produced an object.
template <uint32_t Kind>
ClassInfo widgetClass(uint32_t classId, const char* name) {
    return {classId, name, &createObject<Widget<Kind>>};
}

// Holders that the manager fills when it creates singletons. Tests only read them and never
// release through them, as the reference is the manager's.
IWidget* g_widgetA = nullptr;
IWidget* g_widgetB = nullptr;
IWidget* g_widgetC = nullptr;
IWidget* g_widgetD = nullptr;
IGadget* g_gadget = nullptr;

// The cast is unchecked, so the pointer must have been requested as IID_IWidget. Null gives 0, a
// kind that no widget here uses, so a failed creation shows up as a mismatch rather than a crash.
uint32_t kindOf(IBase* object) { return object ? static_cast<IWidget*>(object)->kind() : 0; }

class ClassManagerTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { finish(); }

    // A fresh manager and fresh counters, for each case of a table.
    void restart() {
        // The old state has to be checked and released first, because start() zeroes the counters
        // and overwrites the manager pointer.
        finish();
        start();
    }
    // The test keeps its own reference to every module until the end.
    FakeModule* addModule(const std::string& name, std::vector<ClassInfo> classes,
                          std::vector<SingletonInfo> singletons = {}) {
        FakeModule* m = new FakeModule(name, std::move(classes), std::move(singletons));
        m_modules.push_back(m);
        manager->registerModule(m);
        return m;
    }
    void destroyManager() {
        // Clearing the pointer afterwards lets a test destroy the manager early; teardown then
        // finds null and does not release it twice.
        if (manager) manager->release();
        manager = nullptr;
    }
    // Returns the logged texts in order and also fails the test if an entry has a level other than
    // error.
    std::vector<std::string> errorTexts() const {
        std::vector<std::string> texts;
        for (const vdtest::LogCapture::Entry& l : m_log.entries()) {
            EXPECT_EQ(l.level, uint32_t(c_DTError)) << l.text;
            texts.push_back(l.text);
        }
        return texts;
    }

    vdtest::LogCapture m_log;
    ClassManager* manager = nullptr;

private:
    void start() {
        g_events.clear();
        m_log.clear();
        g_constructed = g_destroyed = 0;
        g_widgetA = g_widgetB = g_widgetC = g_widgetD = nullptr;
        g_gadget = nullptr;
        manager = new ClassManager();
    }
    // The manager goes first, giving up its singletons and module references while the test's
    // references still keep the modules alive. Only then can the balance check count a leftover
    // object as one the test or the manager failed to release.
    void finish() {
        destroyManager();
        for (FakeModule* m : m_modules) m->release();
        m_modules.clear();
        EXPECT_EQ(g_constructed, g_destroyed) << "objects left behind";
    }

    // Each pointer here stands for one reference, released in finish().
    std::vector<FakeModule*> m_modules;
};

TEST_F(ClassManagerTest, GlobalInstanceExistsAndAnswersItsInterfaces) {
    ASSERT_NE(classManager, nullptr);
    EXPECT_EQ(classManager->queryInterface(IID_IClassManager), static_cast<IBase*>(classManager));
    EXPECT_EQ(classManager->queryInterface(IID_IBase), static_cast<IBase*>(classManager));
    EXPECT_EQ(manager->queryInterface(IID_IModule), nullptr);
    EXPECT_FALSE(manager->reservedQuery());
}

TEST_F(ClassManagerTest, DuplicateClassRegistrationsAreReportedAndFirstRecordWins) {
    struct Case {
        const char* label;
        std::vector<ClassInfo> first, second;
        // Expected messages in log order. Ids print as unsigned decimal: 0xC08658FC must read
        // 3230030076, where a signed 32-bit print would give -1064937220.
        std::vector<std::string> errors;
    } cases[] = {
        {"same id",
         {widgetClass<1>(40051, "kesk.orn2.MemoryPool.Standard")},
         {widgetClass<2>(40051, "kesk.orn2.MemoryPool.Other")},
         {"Duplicate registration of class id 40051"}},
        {"same name in other case",
         {widgetClass<1>(40051, "kesk.orn2.MemoryPool.Standard")},
         {widgetClass<2>(40052, "KESK.orn2.memorypool.STANDARD")},
         {"Duplicate registration of class name \"KESK.orn2.memorypool.STANDARD\""}},
        {"same id and name: id reported first",
         {widgetClass<1>(40051, "kesk.orn2.MemoryPool.Standard")},
         {widgetClass<2>(40051, "kesk.orn2.MemoryPool.Standard")},
         {"Duplicate registration of class id 40051",
          "Duplicate registration of class name \"kesk.orn2.MemoryPool.Standard\""}},
        {"duplicate inside one module",
         {widgetClass<1>(40051, "kesk.orn2.MemoryPool.Standard"), widgetClass<2>(40051, "kesk.orn2.MemoryPool.X")},
         {},
         {"Duplicate registration of class id 40051"}},
        {"large id in decimal",
         {widgetClass<1>(0xC08658FC, "kesk.orn2.io.FileSystem.Unix")},
         {widgetClass<2>(0xC08658FC, "kesk.orn2.io.FileSystem.Other")},
         {"Duplicate registration of class id 3230030076"}},
        {"distinct classes",
         {widgetClass<1>(40051, "kesk.orn2.MemoryPool.Standard")},
         {widgetClass<2>(40052, "kesk.orn2.MemoryPool.Indexable")},
         {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Class records stay in a manager once registered, so without a new one the ids of one row
        // would collide with those of the next.
        restart();
        // addModule takes its lists by value, so this passes a copy and c.first can still be read
        // below.
        addModule("first", c.first);
        addModule("second", c.second);
        EXPECT_EQ(errorTexts(), c.errors);

        // Whatever the duplicates, every lookup finds the first module's first class.
        const ClassInfo& first = c.first[0];
        std::string name;
        ASSERT_TRUE(manager->getClassName(first.classId, name));
        EXPECT_EQ(name, first.className);
        uint32_t id = 0;
        ASSERT_TRUE(manager->getClassId(first.className, id));
        EXPECT_EQ(id, first.classId);
        IBase* byId = manager->createInstance(first.classId, IID_IWidget, 0);
        IBase* byName = manager->createInstanceByName(first.className, IID_IWidget, 0);
        // The first record makes kind 1 and its rival kind 2, so getting 1 by both routes shows
        // that a rejected record replaced neither the id entry nor the name entry.
        EXPECT_EQ(kindOf(byId), 1u);
        EXPECT_EQ(kindOf(byName), 1u);
        if (byId) byId->release();
        if (byName) byName->release();
    }
}

TEST_F(ClassManagerTest, ClassNamesMatchWithoutRegardToCaseAndIdsExactly) {
    addModule("pools", {widgetClass<1>(40050, "kesk.orn2.MemoryPool.Null"),
                        widgetClass<2>(40051, "kesk.orn2.MemoryPool.Standard"),
                        widgetClass<3>(0x9F94B3FC, "kesk.orn2.io.FileManager.Standard")});
    // The misses are a name one letter short, a name with a trailing space and an empty one, so
    // matching by prefix or after trimming would be caught.
    struct Case {
        const char* name;
        bool found;
        uint32_t classId;
    } cases[] = {
        {"kesk.orn2.MemoryPool.Standard", true, 40051},
        {"KESK.ORN2.MEMORYPOOL.STANDARD", true, 40051},
        {"kesk.orn2.memorypool.standard", true, 40051},
        {"Kesk.Orn2.Io.FileManager.standard", true, 0x9F94B3FC},
        {"kesk.orn2.MemoryPool.Standar", false, 0},
        {"kesk.orn2.MemoryPool.Standard ", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that is no class id in the table, so a write to the out parameter on a miss
        // cannot go unnoticed.
        uint32_t id = 12345;
        EXPECT_EQ(manager->getClassId(c.name, id), c.found);
        EXPECT_EQ(id, c.found ? c.classId : 12345u) << "a miss leaves the out value alone";
        IBase* object = manager->createInstanceByName(c.name, IID_IWidget, 0);
        EXPECT_EQ(object != nullptr, c.found);
        if (object) object->release();
    }

    std::string name = "untouched";
    EXPECT_FALSE(manager->getClassName(40052, name));
    EXPECT_EQ(name, "untouched");
    ASSERT_TRUE(manager->getClassName(0x9F94B3FC, name));
    EXPECT_EQ(name, "kesk.orn2.io.FileManager.Standard");
    // Taken before the failing call, because the table above has already constructed widgets.
    const int constructed = g_constructed;
    EXPECT_EQ(manager->createInstance(40052, IID_IWidget, 0), nullptr);
    EXPECT_EQ(g_constructed, constructed);
    EXPECT_TRUE(m_log.empty()) << "unknown classes are not reported";
}

TEST_F(ClassManagerTest, CreateAnswersTheRequestedBaseWithOneReferenceForTheCaller) {
    addModule("m", {{500, "kesk.vd.widgetGadget", &createObject<WidgetGadget>}});
    IBase* asGadget = manager->createInstance(500, IID_IGadget, 0);
    ASSERT_NE(asGadget, nullptr);
    // Correct only because IID_IGadget was requested. Had the manager returned the IWidget base,
    // this cast would send gadgetKind() through the wrong function table.
    IGadget* gadget = static_cast<IGadget*>(asGadget);
    EXPECT_EQ(gadget->gadgetKind(), 88u);
    EXPECT_EQ(gadget->queryInterface(IID_IGadget), asGadget);
    // Neither queried pointer is released, yet the single release below reaches zero, so
    // queryInterface adds no reference of its own here.
    EXPECT_EQ(static_cast<IWidget*>(gadget->queryInterface(IID_IWidget))->kind(), 77u);
    EXPECT_EQ(gadget->release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ClassManagerTest, RefusedCreationsLeaveNoObjectBehind) {
    addModule("m", {widgetClass<1>(40051, "kesk.orn2.MemoryPool.Standard")});
    manager->setDefaultClass(40005, 40051);
    // No class 99999 is registered. Setting it as a default is accepted without a log entry, and
    // the failure appears only when createDefault returns null.
    manager->setDefaultClass(40006, 99999);
    struct Case {
        const char* label;
        // A plain function pointer, so the lambdas capture nothing and receive the manager as an
        // argument.
        IBase* (*create)(ClassManager*);
        // How many objects the attempt builds before it is refused. A nonzero outer or an unknown
        // class stops it before construction, giving 0; a missing interface is found only by
        // asking a finished object, giving 1.
        int constructed;
    } cases[] = {
        {"by id, outer 1", [](ClassManager* m) { return m->createInstance(40051, IID_IWidget, 1); }, 0},
        {"by name, outer 1",
         [](ClassManager* m) { return m->createInstanceByName("kesk.orn2.MemoryPool.Standard", IID_IWidget, 1); }, 0},
        {"by default, outer 1", [](ClassManager* m) { return m->createDefault(40005, 1); }, 0},
        {"by id, interface not implemented", [](ClassManager* m) { return m->createInstance(40051, IID_Missing, 0); },
         1},
        {"by name, interface not implemented",
         [](ClassManager* m) { return m->createInstanceByName("kesk.orn2.memorypool.standard", IID_Missing, 0); }, 1},
        {"default of an interface without one", [](ClassManager* m) { return m->createDefault(40007, 0); }, 0},
        {"default naming an unknown class", [](ClassManager* m) { return m->createDefault(40006, 0); }, 0},
        {"unknown id", [](ClassManager* m) { return m->createInstance(1, IID_IWidget, 0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Resetting without restart() is enough, since a refused creation leaves no object alive
        // to upset the later balance.
        g_constructed = g_destroyed = 0;
        EXPECT_EQ(c.create(manager), nullptr);
        EXPECT_EQ(g_constructed, c.constructed);
        EXPECT_EQ(g_destroyed, c.constructed);
    }
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ClassManagerTest, DefaultClassIsSetReplacedAndCreated) {
    addModule("world", {widgetClass<1>(50041, "kesk.orn2.world.Object.Standard"),
                        widgetClass<2>(50061, "kesk.vd.playerObject")});
    uint32_t classId = 7;
    EXPECT_FALSE(manager->getDefaultClass(IID_IWidget, classId));
    // A failed lookup leaves the 7 in place.
    EXPECT_EQ(classId, 7u);

    manager->setDefaultClass(IID_IWidget, 50041);
    IBase* first = manager->createDefault(IID_IWidget, 0);
    // Replacing the default affects later creations only: the object made above stays kind 1, and
    // the next one is kind 2.
    manager->setDefaultClass(IID_IWidget, 50061);
    ASSERT_TRUE(manager->getDefaultClass(IID_IWidget, classId));
    EXPECT_EQ(classId, 50061u);
    IBase* second = manager->createDefault(IID_IWidget, 0);
    EXPECT_EQ(kindOf(first), 1u);
    EXPECT_EQ(kindOf(second), 2u);
    if (first) first->release();
    if (second) second->release();
}

TEST_F(ClassManagerTest, SingletonsAreCreatedInByteOrderOfTheirExactNames) {
    addModule("io", {widgetClass<1>(1, "kesk.orn2.io.FileManager.Standard"), widgetClass<2>(2, "kesk.a"),
                     widgetClass<3>(3, "kesk.b"), widgetClass<4>(4, "kesk.c")},
              {{"ObjectManager", holderOf(&g_widgetC), IID_IWidget, 3},
               {"FileManager", holderOf(&g_widgetB), IID_IWidget, 1},
               {"filemanager", holderOf(&g_widgetD), IID_IWidget, 4}});
    addModule("streams", {}, {{"AsyncMultiStreamer", holderOf(&g_widgetA), IID_IWidget, 2}});
    EXPECT_TRUE(m_log.empty()) << "names differing in case are distinct singletons";
    EXPECT_EQ(g_constructed, 0) << "registration creates nothing";

    manager->createSingletons();
    // Upper-case letters sort before lower-case ones, so the order is AsyncMultiStreamer,
    // FileManager, ObjectManager, filemanager. Their classes are 2, 1, 3 and 4, whatever the order
    // of modules or of entries within a module.
    EXPECT_EQ(g_events, (std::vector<std::string>{"construct 2", "construct 1", "construct 3", "construct 4"}));
    ASSERT_NE(g_widgetA, nullptr);
    ASSERT_NE(g_widgetB, nullptr);
    ASSERT_NE(g_widgetC, nullptr);
    ASSERT_NE(g_widgetD, nullptr);
    EXPECT_EQ(g_widgetA->kind(), 2u);
    EXPECT_EQ(g_widgetB->kind(), 1u);
    EXPECT_EQ(g_widgetC->kind(), 3u);
    EXPECT_EQ(g_widgetD->kind(), 4u);

    // Running it again replaces every instance, releasing the old ones first.
    g_events.clear();
    manager->createSingletons();
    // Replacement goes one singleton at a time: the old object is destroyed before its successor
    // is built, and before the next name is touched.
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy 2", "construct 2", "destroy 1", "construct 1", "destroy 3",
                                                  "construct 3", "destroy 4", "construct 4"}));
    // The counters still include the first round: 8 constructed less 4 destroyed leaves one live
    // object for each name.
    EXPECT_EQ(g_constructed - g_destroyed, 4);

    destroyManager();
    // Destroying the manager also empties the holders, so no dangling pointer remains in them.
    EXPECT_EQ(g_widgetD, nullptr);
}

TEST_F(ClassManagerTest, SingletonHolderGetsTheInterfaceItIsTypedAs) {
    addModule("m", {{500, "kesk.vd.widgetGadget", &createObject<WidgetGadget>}},
              {{"Gadget", holderOf(&g_gadget), IID_IGadget, 500}});
    // The holder is typed IGadget* while the class has two bases, so the stored address must be
    // that of the IGadget part for the call below to reach gadgetKind().
    manager->createSingletons();
    ASSERT_NE(g_gadget, nullptr);
    EXPECT_EQ(g_gadget->gadgetKind(), 88u);
}

TEST_F(ClassManagerTest, UnusableSingletonClassesLeaveTheHolderEmpty) {
    addModule("m", {widgetClass<1>(1, "kesk.a")},
              {{"Unknown", holderOf(&g_widgetA), IID_IWidget, 0x072ED200},
               {"WrongInterface", holderOf(&g_widgetB), IID_Missing, 1}});
    manager->createSingletons();
    EXPECT_EQ(g_widgetA, nullptr);
    EXPECT_EQ(g_widgetB, nullptr);
    // The single construction comes from WrongInterface, whose object is built, fails the query
    // and is destroyed. The unknown class id builds nothing.
    EXPECT_EQ(g_constructed, 1);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_TRUE(m_log.empty());
}

// Singletons follow the opposite rule to classes: here the second registration wins, so the holder
// named by the first module is never filled.
TEST_F(ClassManagerTest, DuplicateSingletonIsReportedAndTheLaterRegistrationKept) {
    addModule("first", {widgetClass<1>(1, "kesk.a")}, {{"FileManager", holderOf(&g_widgetA), IID_IWidget, 1}});
    addModule("second", {widgetClass<2>(2, "kesk.b")}, {{"FileManager", holderOf(&g_widgetB), IID_IWidget, 2}});
    EXPECT_EQ(errorTexts(), (std::vector<std::string>{"Singleton \"FileManager\" allready exists in another module!"}));
    manager->createSingletons();
    EXPECT_EQ(g_widgetA, nullptr);
    ASSERT_NE(g_widgetB, nullptr);
    EXPECT_EQ(g_widgetB->kind(), 2u);
}

TEST_F(ClassManagerTest, SetSingletonClassBeforeAndAfterCreation) {
    struct Case {
        const char* label;
        bool createFirst;
        const char* name;
        bool accepted;
        // Events caused by setSingletonClass alone, as the list is cleared just before the call.
        std::vector<std::string> eventsAtSet;
        // Stays 1 when the name was refused, showing that a failed call leaves the registered
        // class unchanged.
        uint32_t kindAfterCreation;
    } cases[] = {
        {"before creation: only the class changes", false, "HeightMap", true, {}, 2},
        {"after creation: re-created at once", true, "HeightMap", true, {"destroy 1", "construct 2"}, 2},
        {"name in other case is another singleton", false, "heightmap", false, {}, 1},
        {"name in other case, after creation", true, "heightmap", false, {}, 1},
        {"unknown name", true, "InputDeviceManager", false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        restart();
        addModule("geom", {widgetClass<1>(1, "kesk.orn2.geom.NullHeightMap"), widgetClass<2>(2, "kesk.orn2.geom.HeightMap")},
                  {{"HeightMap", holderOf(&g_widgetA), IID_IWidget, 1}});
        if (c.createFirst) manager->createSingletons();
        IWidget* before = g_widgetA;
        g_events.clear();

        EXPECT_EQ(manager->setSingletonClass(c.name, 2), c.accepted);
        EXPECT_EQ(g_events, c.eventsAtSet);
        if (c.createFirst) {
            ASSERT_NE(g_widgetA, nullptr);
            EXPECT_EQ(g_widgetA->kind(), c.kindAfterCreation);
        } else {
            // Here before is null, because restart() cleared the holders and no singletons have
            // been created yet.
            EXPECT_EQ(g_widgetA, before) << "nothing is created before createSingletons";
            manager->createSingletons();
            ASSERT_NE(g_widgetA, nullptr);
            EXPECT_EQ(g_widgetA->kind(), c.kindAfterCreation);
        }
    }
}

TEST_F(ClassManagerTest, DestructorReleasesModulesNewestFirstThenSingletons) {
    FakeModule* a = addModule("a", {widgetClass<1>(1, "kesk.a")}, {{"Beta", holderOf(&g_widgetB), IID_IWidget, 1}});
    FakeModule* b = addModule("b", {widgetClass<2>(2, "kesk.b")}, {{"Alpha", holderOf(&g_widgetA), IID_IWidget, 2}});
    // One reference is held by the test and one by the manager.
    EXPECT_EQ(a->refCount(), 2u);
    EXPECT_EQ(b->refCount(), 2u);
    manager->createSingletons();
    g_events.clear();

    destroyManager();
    // Modules go in reverse order of registration, but singletons go by name: Alpha, of kind 2,
    // before Beta, of kind 1. The modules outlive their release because the test still holds them.
    EXPECT_EQ(g_events, (std::vector<std::string>{"release b", "release a", "destroy 2", "destroy 1"}));
    EXPECT_EQ(g_widgetA, nullptr);
    EXPECT_EQ(g_widgetB, nullptr);
    EXPECT_EQ(a->refCount(), 1u);
    EXPECT_EQ(b->refCount(), 1u);
}

TEST_F(ClassManagerTest, UnregisterReleasesOneOccurrenceAndKeepsItsClasses) {
    FakeModule* m = addModule("m", {widgetClass<1>(1, "kesk.a")});
    // A second registration of the same module makes its class collide with its own earlier
    // record, and the manager takes another reference, giving 3 with the test's own.
    manager->registerModule(m);
    EXPECT_EQ(errorTexts(), (std::vector<std::string>{"Duplicate registration of class id 1",
                                                      "Duplicate registration of class name \"kesk.a\""}));
    EXPECT_EQ(m->refCount(), 3u);
    g_events.clear();

    manager->unregisterModule(m);
    EXPECT_EQ(g_events, (std::vector<std::string>{"release m"}));
    // Only one of the two registrations is undone, so 3 becomes 2. Passing null afterwards changes
    // nothing.
    EXPECT_EQ(m->refCount(), 2u);
    manager->unregisterModule(nullptr);
    EXPECT_EQ(m->refCount(), 2u);

    // The class record outlives the unregistering, so creation by id still works.
    IBase* object = manager->createInstance(1, IID_IWidget, 0);
    EXPECT_EQ(kindOf(object), 1u);
    if (object) object->release();

    destroyManager();
    // The manager drops the registration that was left, leaving just the test's reference.
    EXPECT_EQ(m->refCount(), 1u);
}

TEST_F(ClassManagerTest, NullModuleIsIgnored) {
    manager->registerModule(nullptr);
    uint32_t id = 0;
    // An empty name must miss, showing that the null module left no blank class record behind.
    EXPECT_FALSE(manager->getClassId("", id));
    manager->createSingletons();
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(g_events.empty());
    destroyManager();
    EXPECT_TRUE(g_events.empty()) << "nothing was kept that could be released";
}

}  // namespace
}  // namespace classmanagertest
