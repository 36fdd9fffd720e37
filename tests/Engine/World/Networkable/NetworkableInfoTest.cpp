/*
 * Exercises the networkable module through the class manager and the console. A lazily built
 * module supplies the classes and pools, and the first tests check its class table, its factories
 * and its pool accounting directly. The fixture then puts a fresh info manager and network manager
 * into the io globals, so console lines typed through run() change state that the tests read back
 * from the manager. The last tests go from an info's name, through an object template, to the
 * networkable that an object ends up holding. The globals outlive each test, so SetUp and TearDown
 * have to swap them in and out in step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableInfo.h"
#include "Engine/World/Networkable/NetworkableKinds.h"
#include "Engine/World/ObjTemplNetworkModule.h"
#include "../WorldFakes.h"
#include "Engine/World/Object.h"
#include "Engine/World/SimpleObject.h"
#include "Engine/World/SimpleObjectTemplate.h"
#include "Engine/World/Vehicles/PlayerControlObjectTemplate.h"
#include "support/PhysicsNodeFake.h"
#include "support/StandInTemplate.h"
#include "support/TempDir.h"

namespace networkableinfotest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

// The pool classes as the engine's base module offers them.
class PoolClassesModule : public ModuleBase {
public:
    void getClasses(std::vector<ClassInfo>& classes) override { getMemoryPoolClasses(classes); }
};

// The module registered with the class manager and initialised once per process, as start-up does.
ObjTemplNetworkModule* module() {
    // The static's initialiser runs on the first call and its result is kept, so any test may call
    // module() first and none registers the classes twice. Registration comes before init().
    static ObjTemplNetworkModule* m = [] {
        uint32_t poolClass = 0;
        if (!classManager->getDefaultClass(IID_IMemoryPool, poolClass)) {
            IModule* pools = new PoolClassesModule();
            classManager->registerModule(pools);
            // Gives up the reference from new, as this function needs the pointer no longer. The
            // networkable module below is not released, because the static keeps handing it out.
            pools->release();
            classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
        }
        auto* created = new ObjTemplNetworkModule();
        classManager->registerModule(created);
        created->init();
        return created;
    }();
    return m;
}

// The table is in registration order, which is not numeric: 39003 follows 39005, and 39007 comes
// before 39006. Entries are compared index by index, so a class added or moved in the module needs
// the same change here.
TEST(NetworkableModuleTest, RegistersTheFourteenClassesInOrder) {
    const struct {
        uint32_t id;
        const char* name;
        uint32_t fullUpdateMask;
        uint32_t minimumBits;
    } expected[] = {
        {0xCCCCE9FB, "kesk.orn2.world.NetworkableInfoManager.Standard", 0, 0},
        {39000, "kesk.orn2.world.Networkable.SimpleObject", 0x493, 10},
        {39001, "kesk.orn2.world.Networkable.RotationalBundle", 0x3F, 7},
        {39002, "kesk.orn2.world.Networkable.FreeCamera", 0xFFFFFFFF, 0},
        {39004, "kesk.orn2.world.Networkable.Spring", 0, 0},
        {39005, "kesk.orn2.world.Networkable.Item", 0xFFFFFFFF, 6},
        {39003, "kesk.orn2.world.Networkable.VDSoldier", 0x39FD, 40},
        {39007, "kesk.orn2.world.Networkable.PlayerControlObject", 0xFFFFFFFF, 0},
        {39006, "kesk.orn2.world.Networkable.Kit", 0xFFFFFFFF, 8},
        {39008, "kesk.orn2.world.Networkable.Projectile", 0xFFFFFFFF, 8},
        {39009, "kesk.orn2.world.Networkable.FireArms", 0xFFFFFFFF, 2},
        {39010, "kesk.orn2.world.Networkable.ControlPoint", 0xFFFFFFFF, 4},
        {39011, "kesk.orn2.world.Networkable.Engine", 0xFFFFFFFF, 11},
        {39012, "kesk.orn2.world.Networkable.Objective", 0xFFFFFFFF, 7},
    };
    std::vector<ClassInfo> classes;
    module()->getClasses(classes);
    // Has to be an ASSERT: the loop indexes expected[] by the module's own count and would run
    // past the table if the module returned more classes.
    ASSERT_EQ(classes.size(), std::size(expected));
    for (size_t i = 0; i < classes.size(); ++i) {
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(classes[i].classId, e.id);
        EXPECT_EQ(classes[i].className, e.name);
        uint32_t id = 0;
        ASSERT_TRUE(classManager->getClassId(e.name, id));
        EXPECT_EQ(id, e.id);
        // Entry 0 is the info manager, which is no networkable, so only its id and name are
        // checked.
        if (i == 0) continue;

        // Each class is made twice, by id and by name, and under a different interface each time,
        // so both lookups and both interfaces are covered.
        IBase* byId = classManager->createInstance(e.id, IID_INetworkable, 0);
        IBase* byName = classManager->createInstanceByName(e.name, IID_INetworkableObject, 0);
        ASSERT_NE(byId, nullptr);
        ASSERT_NE(byName, nullptr);
        // A static_cast is enough because the instance was requested as IID_INetworkable, so the
        // returned pointer already is that part of the object.
        auto* n = static_cast<INetworkable*>(byId);
        EXPECT_EQ(n->fullUpdateMask(), e.fullUpdateMask);
        EXPECT_EQ(n->minimumBits(), e.minimumBits);
        EXPECT_TRUE(static_cast<NetworkableBase*>(n)->isPooled());
        byId->release();
        byName->release();
    }
}

TEST(NetworkableModuleTest, FactoriesRefuseOuterObjectsAndReleaseWhatLacksTheInterface) {
    module();
    auto* pool = dynamic_cast<MemoryPool*>(networkablePool);
    ASSERT_NE(pool, nullptr);
    // Counts are compared with this starting value instead of zero, since the pool is shared by
    // the whole process and other tests may still hold elements.
    const int32_t used = pool->usedCount();
    std::vector<ClassInfo> classes;
    module()->getClasses(classes);
    for (const ClassInfo& c : classes) {
        SCOPED_TRACE(c.className);
        // The second argument stands for an outer object: any value but 0 is refused, even with an
        // interface the class does offer. The next call has no outer object but asks for an
        // interface none of these classes has.
        EXPECT_EQ(c.factory(IID_IBase, 1), nullptr);
        EXPECT_EQ(c.factory(IID_IObject, 0), nullptr);
        EXPECT_EQ(pool->usedCount(), used) << "the refused networkable went back to its pool";
    }
    // classes[0] is the info manager, as the class table test fixes, and asking it for IID_IBase
    // must give back the very pointer the factory returned.
    IBase* manager = classes[0].factory(io::IID_INetworkableInfoManager, 0);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->queryInterface(IID_IBase), manager);
    manager->release();
}

TEST(NetworkableModuleTest, InitCreatesBothPoolsAndRingsComeFromOne) {
    module();
    auto* networkables = dynamic_cast<MemoryPool*>(networkablePool);
    auto* rings = dynamic_cast<MemoryPool*>(snapshotRingPool);
    ASSERT_NE(networkables, nullptr);
    ASSERT_NE(rings, nullptr);
    // The pool rounds an element up to pointer alignment.
    EXPECT_GE(networkables->elementSize(), 100u);
    // With 8-byte pointers 100 is rounded up to 104, below the bound of 108; with 4-byte pointers
    // it stays 100, below 104.
    EXPECT_LT(networkables->elementSize(), 100u + sizeof(void*));
    // The block size comes from the element size before rounding: 100 * 2048 = 204800 bytes,
    // whatever the pointer size.
    EXPECT_EQ(networkables->blockBytes(), 100u * 2048u);
    EXPECT_EQ(rings->elementSize(), 2304u);
    EXPECT_EQ(rings->blockBytes(), 2304u * 512u);

    const int32_t ringsUsed = rings->usedCount();
    auto* n = static_cast<INetworkable*>(classManager->createInstance(39000, IID_INetworkable, 0));
    ASSERT_NE(n, nullptr);
    // init() takes one ring from the ring pool even without an object, and the final release()
    // gives it back. The two counts around it would show a ring that leaked or was never taken.
    EXPECT_TRUE(n->init(nullptr));
    EXPECT_EQ(rings->usedCount(), ringsUsed + 1);
    n->release();
    EXPECT_EQ(rings->usedCount(), ringsUsed);
}

// The commands at full access against a fresh info manager and network manager.
class NetworkableCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        module();
        // createObject() returns the part for the requested interface, so the pointer is cast to
        // that interface first and only then down to the concrete class. Casting straight to the
        // class could give a wrong address.
        m_manager = static_cast<NetworkableInfoManager*>(static_cast<INetworkableInfoManager*>(
            createObject<NetworkableInfoManager>(io::IID_INetworkableInfoManager, 0)));
        m_savedManager = io::networkableInfoManager;
        io::networkableInfoManager = m_manager;
        io::networkManager = &m_network;
        // A process-wide switch that CommandLines turns off, so each test starts by setting it
        // again.
        enableSpringFix = true;
    }
    // The globals are put back before the manager is released, so they do not point at an object
    // that may be gone. The release goes through m_manager because some tests set the global to
    // null.
    void TearDown() override {
        io::networkManager = nullptr;
        io::networkableInfoManager = m_savedManager;
        m_manager->release();
    }

    // Returns the text the console produced: a value for a query, an empty string for a setter
    // that worked, or the console's error text.
    std::string run(const std::string& line) {
        std::string result;
        io::mainConsole.interpretLine(line, result, c_fullAccess);
        return result;
    }

    NetworkableInfoManager* m_manager = nullptr;
    io::INetworkableInfoManager* m_savedManager = nullptr;
    io::NetworkManager m_network;
};

TEST_F(NetworkableCommandsTest, CommandLines) {
    const char* unknown = "Unknown object or method!";
    // The lines form one script, and each depends on those before it. The setters act on the
    // active info, so they are unknown commands until createNewInfo has run. Creating "Tank" a
    // second time reports nothing but leaves no info active, which makes the two setters after it
    // unknown again. Mode names are case-sensitive, and a misspelt one such as "pmcubic" is
    // accepted silently and gives PMNone.
    const struct {
        const char* line;
        const char* result;
    } lines[] = {
        {"Game.globalPredictionMode", "PMLinear"},
        {"Game.globalPredictionMode PMCubic", ""},
        {"Game.globalPredictionMode", "PMCubic"},
        {"Game.globalPredictionMode pmcubic", ""},
        {"Game.globalPredictionMode", "PMNone"},
        {"NetworkableInfo.setBasePriority 3", unknown},
        {"NetworkableInfo.enableSpringFix", "1"},
        {"NetworkableInfo.enableSpringFix 0", ""},
        {"NetworkableInfo.enableSpringFix", "0"},
        {"NetworkableInfo.createNewInfo Tank", ""},
        {"NetworkableInfo.setBasePriority 300", ""},
        {"NetworkableInfo.setPredictionMode PMlinear", ""},
        {"NetworkableInfo.setIsUnique 1", ""},
        {"NetworkableInfo.createNewInfo tank", ""},
        {"NetworkableInfo.setBasePriority -7.5", ""},
        {"NetworkableInfo.setPredictionMode PMUsePhysics", ""},
        {"NetworkableInfo.setForceNetworkableId 1", ""},
        {"NetworkableInfo.createNewInfo Tank", ""},
        {"NetworkableInfo.setBasePriority 5", unknown},
        {"NetworkableInfo.setPredictionMode PMCubic", unknown},
        {"NetworkableInfo.deleteInfo NoSuchInfo", ""},
    };
    for (const auto& l : lines) EXPECT_EQ(run(l.line), l.result) << l.line;

    NetworkableInfo* upper = m_manager->getInfo("Tank");
    NetworkableInfo* lower = m_manager->getInfo("tank");
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper->getId(), 0);
    // 300 was typed; priorities are capped at 255, while the negative one below goes through
    // unchanged.
    EXPECT_EQ(upper->getBasePriority(), 255.0f);
    // "PMlinear" has the wrong case, so it set PMNone and not PMLinear.
    EXPECT_EQ(upper->getPredictionMode(), io::PMNone);
    EXPECT_TRUE(upper->getIsUnique());
    EXPECT_FALSE(upper->getForceNetworkableId());
    EXPECT_EQ(lower->getId(), 1);
    EXPECT_EQ(lower->getBasePriority(), -7.5f) << "negative priorities stay";
    EXPECT_EQ(lower->getPredictionMode(), io::PMUsePhysics);
    EXPECT_TRUE(lower->getForceNetworkableId());
    // The repeated createNewInfo Tank cleared the active info instead of selecting the existing
    // one.
    EXPECT_EQ(m_manager->getActiveInfo(), nullptr);
    EXPECT_FALSE(enableSpringFix);
}

TEST_F(NetworkableCommandsTest, DeletedInfoStaysActiveAndItsIdIsNeverReused) {
    run("NetworkableInfo.createNewInfo Jeep");
    // Kept as a plain pointer to compare with later. After deleteInfo neither lookup finds this
    // info, yet the setter still reaches it because it is the active one.
    NetworkableInfo* first = m_manager->getActiveInfo();
    ASSERT_NE(first, nullptr);
    run("NetworkableInfo.deleteInfo Jeep");
    EXPECT_EQ(m_manager->getInfo("Jeep"), nullptr);
    EXPECT_EQ(m_manager->getInfoById(first->getId()), nullptr);
    EXPECT_EQ(run("NetworkableInfo.setBasePriority 42"), "");
    EXPECT_EQ(first->getBasePriority(), 42.0f) << "the removed info is still the active one";

    run("NetworkableInfo.createNewInfo Jeep");
    NetworkableInfo* second = m_manager->getInfo("Jeep");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Ids go on counting after a deletion: in this fresh manager the first Jeep has 0 and the
    // second 1.
    EXPECT_EQ(second->getId(), first->getId() + 1);
    // The new info starts from the default priority and takes nothing from the 42 set on its
    // deleted namesake.
    EXPECT_EQ(second->getBasePriority(), 1.0f);
}

TEST_F(NetworkableCommandsTest, CommandsNeedTheirManagers) {
    io::networkableInfoManager = nullptr;
    io::networkManager = nullptr;
    // With its manager missing, a command is reported just like one that does not exist, so a
    // script cannot tell the two apart.
    for (const char* line : {"Game.globalPredictionMode", "NetworkableInfo.createNewInfo X",
                             "NetworkableInfo.deleteInfo X"})
        EXPECT_EQ(run(line), "Unknown object or method!") << line;
    EXPECT_EQ(run("NetworkableInfo.enableSpringFix"), "1") << "the switch has no condition";
}

TEST_F(NetworkableCommandsTest, UsedInfosAndSourceFiles) {
    vdtest::TempDir dir;
    // The script is named by a relative path, so the process has to work inside the temporary
    // folder while it runs.
    vdtest::ScopedWorkingFolder folder(dir.path());
    auto* files = new io::FileManager();
    auto* fs = new io::UnixFileSystem();
    files->setFileSystem(fs);
    fs->release();
    io::IFileManager* savedFiles = io::fileManager;
    io::fileManager = files;
    io::mainConsole.setWorkingPath("");
    dir.write("infos.con", "NetworkableInfo.createNewInfo FromScript\n");
    std::string arguments[8], result;
    EXPECT_TRUE(io::mainConsole.runFile("infos.con", arguments, result));
    // The old file manager goes back into the global before the test's own is released, and
    // "Typed" is created only after the script has ended, so it gets no source file.
    io::fileManager = savedFiles;
    files->release();

    run("NetworkableInfo.createNewInfo Typed");
    EXPECT_EQ(m_manager->getSourceFile("FromScript"), "infos.con");
    EXPECT_EQ(m_manager->getSourceFile("Typed"), "") << "created at the prompt";
    EXPECT_EQ(m_manager->getSourceFile("Nothing"), "");

    EXPECT_TRUE(m_manager->getUsedInfos().empty()) << "creating is no use";
    // Id 1 is "Typed", the second info created. It is looked up before "FromScript", yet the used
    // list starts with "FromScript", so the list does not follow the order of lookups. The
    // getSourceFile() calls above did not count as use.
    m_manager->getInfoById(1);
    m_manager->getInfo("FromScript");
    const std::vector<NetworkableInfo*>& used = m_manager->getUsedInfos();
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0]->getName(), "FromScript");
    EXPECT_EQ(used[1]->getName(), "Typed");
    EXPECT_EQ(m_manager->getInfo(""), nullptr);
}

// A template naming a networkable info.
class InfoTemplate : public worldtest::FakeTemplate {
public:
    explicit InfoTemplate(std::string info) : FakeTemplate("t"), m_infoName(std::move(info)) {}
    const std::string& getNetworkableInfo() const override { return m_infoName; }

private:
    std::string m_infoName;
};

TEST_F(NetworkableCommandsTest, AttachNetworkable) {
    worldtest::ScopedObjectPool pool;
    run("NetworkableInfo.createNewInfo Tank");
    run("NetworkableInfo.setBasePriority 3");
    // result and attached differ on purpose: a template that names no info succeeds without
    // getting a networkable, while an unknown name, a missing manager or an unknown class fails.
    const struct {
        const char* name;
        const char* info;
        uint32_t classId;
        bool manager;
        bool result;
        bool attached;
    } cases[] = {
        {"known info", "Tank", 39000, true, true, true},
        {"names are case-sensitive", "tank", 39000, true, false, false},
        {"no info named", "", 39000, true, true, false},
        {"no info manager", "Tank", 39000, false, false, false},
        {"unknown class", "Tank", 12345, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        io::networkableInfoManager = c.manager ? m_manager : nullptr;
        InfoTemplate templ(c.info);
        Object* object = new Object(&templ);
        EXPECT_EQ(attachNetworkable(object, c.classId), c.result);
        auto* n = static_cast<INetworkable*>(object->getComponent(IID_INetworkable, IID_INetworkable));
        EXPECT_EQ(n != nullptr, c.attached);
        if (n) {
            auto* base = static_cast<NetworkableBase*>(n);
            EXPECT_EQ(base->getInfo(), m_manager->getInfo("Tank"));
            EXPECT_EQ(base->getBasePriority(), 3.0f);
            // NetworkableBase is not itself the NetworkableObjectBase part, so the pointer goes
            // down to the concrete class first and from there up to the other base. This holds
            // only because case 39000 creates a SimpleObjectNetworkable.
            EXPECT_EQ(static_cast<NetworkableObjectBase*>(static_cast<SimpleObjectNetworkable*>(base))->getObject(),
                      object);
            // addRef() returns the new count, so 2 means there was exactly one reference before
            // it. The release() after it restores that, and the object's own release can then free
            // the networkable.
            EXPECT_EQ(n->addRef(), 2u) << "the object holds the only reference";
            n->release();
        }
        object->release();
    }
    // The last cases cleared or replaced the global; with the manager back, the bare object below
    // succeeds for lack of a template and not for any other reason.
    io::networkableInfoManager = m_manager;
    Object* bare = new Object(nullptr);
    EXPECT_TRUE(attachNetworkable(bare, 39000)) << "an object without a template needs nothing";
    EXPECT_EQ(bare->getComponent(IID_INetworkable, IID_INetworkable), nullptr);
    bare->release();
}

// A simple object takes the networkable its template's info names when it is initialised, once, whatever the
// number of inits; a template naming no info gives none.
TEST_F(NetworkableCommandsTest, ASimpleObjectTakesItsNetworkableAtInit) {
    worldtest::ScopedObjectPool pool;
    run("NetworkableInfo.createNewInfo Crate");
    for (const char* info : {"Crate", ""}) {
        SCOPED_TRACE(info);
        auto* crate = static_cast<SimpleObjectTemplate*>(
            static_cast<IObjectTemplate*>(SimpleObjectTemplate::create(IID_IObjectTemplate, 0)));
        ASSERT_NE(crate, nullptr);
        crate->setNetworkableInfo(info);
        IObject* object = crate->createObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_networkable, nullptr) << "not before init";
        object->init();
        IBase* first = object->m_networkable;
        // True for "Crate", whose first character is not zero, and false for the empty name.
        EXPECT_EQ(first != nullptr, *info != 0);
        object->init();
        EXPECT_EQ(object->m_networkable, first) << "a second init keeps it";
        if (first) {
            // m_networkable is held as an IBase, so the INetworkable part is asked for before
            // casting down.
            IBase* networkable = first->queryInterface(IID_INetworkable);
            auto* base = static_cast<NetworkableBase*>(static_cast<INetworkable*>(networkable));
            EXPECT_EQ(base->getInfo(), m_manager->getInfo("Crate"));
        }
        object->destroy();
        crate->release();
    }
}

// Until their classes are built, the soldier's and the objectives' stand-ins get the networkable those classes'
// objects ask for; the other stand-ins give none.
TEST_F(NetworkableCommandsTest, StandInsReplicateAsTheirClassesWill) {
    worldtest::ScopedObjectPool pool;
    run("NetworkableInfo.createNewInfo Placeholder");
    // Creates an object from the template, reports its networkable's class id and uses the
    // template up. 0 means no networkable and 1 one of some other class, so an unexpected class
    // cannot pass for none. There is no init() here: the networkable must be there straight after
    // createObject().
    const auto classOf = [](IObjectTemplate* t) {
        t->setNetworkableInfo("Placeholder");
        IObject* object = t->createObject();
        auto* n = static_cast<INetworkable*>(object->getComponent(IID_INetworkable, IID_INetworkable));
        const uint32_t found = !n                                                   ? 0
                               : dynamic_cast<VDSoldierNetworkable*>(n)             ? 39003
                               : dynamic_cast<ObjectiveNetworkable*>(n)             ? 39012
                               : dynamic_cast<PlayerControlObjectNetworkable*>(n)   ? 39007
                                                                                    : 1;
        object->destroy();
        t->release();
        return found;
    };
    const auto standIn = [](IBase* made) { return static_cast<IObjectTemplate*>(made); };
    EXPECT_EQ(classOf(standIn(StandInTemplate<CID_VDSoldierTemplate, CID_BundleTemplate>::create(IID_IObjectTemplate, 0))),
              39003u);
    EXPECT_EQ(classOf(standIn(StandInTemplate<CID_TimerObjectiveTemplate>::create(IID_IObjectTemplate, 0))), 39012u);
    EXPECT_EQ(classOf(standIn(StandInTemplate<CID_DestroyTargetObjectiveTemplate>::create(IID_IObjectTemplate, 0))),
              39012u);
    EXPECT_EQ(classOf(standIn(StandInTemplate<CID_KitTemplate>::create(IID_IObjectTemplate, 0))), 0u);
}

// A vehicle's root takes a simple object's networkable at init, so its place and hit points reach the clients; a
// position nested in it (a gunner's seat) takes the position's own, which sends nothing, since the root and the
// parts carry the vehicle. A template without info gives neither.
TEST_F(NetworkableCommandsTest, AVehicleRootReplicatesAsASimpleObjectAndANestedPositionAsAPosition) {
    worldtest::ScopedObjectPool pool;
    run("NetworkableInfo.createNewInfo Jeep");
    // Gives 0 for no networkable and 1 for an unexpected class, as above, but leaves the object
    // alone so it can be asked before and after init().
    const auto classOf = [](IObject* object) -> uint32_t {
        auto* n = static_cast<INetworkable*>(object->getComponent(IID_INetworkable, IID_INetworkable));
        return !n                                                 ? 0
               : dynamic_cast<PlayerControlObjectNetworkable*>(n) ? 39007
               : dynamic_cast<SimpleObjectNetworkable*>(n)        ? 39000
                                                                  : 1;
    };
    const struct {
        const char* info;
        uint32_t rootClass;
        uint32_t seatClass;
    } cases[] = {{"Jeep", 39000, 39007}, {"", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        const char* info = c.info;
        // Each call makes a new template naming this case's info; the caller owns it and releases
        // it at the end of the loop body.
        const auto templateOf = [info] {
            auto* t = static_cast<IObjectTemplate*>(PlayerControlObjectTemplate::create(IID_IObjectTemplate, 0));
            t->setNetworkableInfo(info);
            return t;
        };
        IObjectTemplate* jeep = templateOf();
        IObjectTemplate* gunner = templateOf();
        IObject* root = jeep->createObject();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(classOf(root), 0u) << "not before init";
        IObject* seat = gunner->createObject();
        ASSERT_NE(seat, nullptr);
        // The nodes live on the stack of this iteration, so the root has to be destroyed before
        // the body ends.
        testsupport::PhysicsNodeFake nodes[2];
        root->setComponent(IID_IPhysicsNode, &nodes[0]);
        seat->setComponent(IID_IPhysicsNode, &nodes[1]);
        // The seat is attached before either init(), because having a parent is what makes it a
        // nested position. Both objects come from the same kind of template.
        root->addChild(seat);
        ASSERT_EQ(seat->m_parent, root);
        // The seat goes first, while the root still has no networkable, so its choice cannot
        // depend on the root's.
        seat->init();
        root->init();
        EXPECT_EQ(classOf(root), c.rootClass);
        EXPECT_EQ(classOf(seat), c.seatClass);
        root->destroy();
        jeep->release();
        gunner->release();
    }
}

}  // namespace
}  // namespace networkableinfotest
