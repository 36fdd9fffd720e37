/*
 * Checks what two modules publish to a class registry, and how objects, templates and players turn
 * into console text and back. The registry fixture swaps the global class manager and pool
 * pointers for its own, lets a test drive init, createSingletons and shutdown, and then puts the
 * saved pointers back. The text fixture puts three objects behind a lookup manager and runs the
 * ConsoleValueIo read and write forms over them. Both fixtures work through process-wide pointers,
 * so a test has to leave those as it found them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/MemoryPool.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/Module.h"
#include "Engine/World/Object.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/ObjectModule.h"
#include "Engine/World/SpawnPointManager.h"
#include "Engine/World/WorldConsoleValues.h"
#include "WorldCommandFakes.h"
#include "WorldFakes.h"
#include "support/LogCapture.h"

namespace worldtest {
namespace worldmoduletest {
namespace {

// The memory pool classes the object module's init asks the registry for.
struct PoolClasses : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override { getMemoryPoolClasses(classes); }
};

// The world and object modules in a class registry of the test's own, as the start-up registers them.
class WorldRegistryTest : public ::testing::Test {
protected:
    // The initializers save the globals before the body overwrites them. The two modules are made
    // by their member initializers, so they too exist before the new registry is installed.
    WorldRegistryTest() : m_previousClasses(classManager), m_previousPool(objectPool),
                          m_previousTransforms(relativeTransformPool) {
        classManager = static_cast<IClassManager*>(new ClassManager());
        // Starting from null lets a test see that init itself fills the pools, rather than finding
        // ones left from outside.
        objectPool = nullptr;
        relativeTransformPool = nullptr;
        auto* pools = new PoolClasses();
        classManager->registerModule(pools);
        // The local reference is given up right after registration. The fixture keeps its
        // references to m_world and m_objects until the destructor, because the tests call those
        // two directly.
        pools->release();
        classManager->registerModule(m_world);
        classManager->registerModule(m_objects);
        classManager->setDefaultClass(IID_IMemoryPool, CID_MemoryPool);
    }
    ~WorldRegistryTest() override {
        // The registry releases the singletons and clears their holders.
        classManager->release();
        // Restored only after the release: the call above goes through the global pointer, so
        // swapping first would release the previous registry instead of the test's own.
        classManager = m_previousClasses;
        objectPool = m_previousPool;
        relativeTransformPool = m_previousTransforms;
        m_world->release();
        m_objects->release();
    }

    IClassManager* m_previousClasses;
    IAllocator* m_previousPool;
    IAllocator* m_previousTransforms;
    // The reference that comes with new belongs to the fixture and is given back in the
    // destructor, after the registry is gone.
    Module* m_world = new Module();
    ObjectModule* m_objects = new ObjectModule();
};

TEST_F(WorldRegistryTest, DeclaresTheSevenSingletonsInOrder) {
    struct Expected {
        const char* name;
        uint32_t interfaceId;
        uint32_t classId;
    };
    const Expected expected[] = {
        {"ObjectManager", 50010, 50012},      {"ObjectTemplateManager", 50030, 50031},
        {"PlayerManager", 50035, 50036},      {"BasicPhysicsSystem", 50130, 50131},
        {"PhysicsNodeManager", 50240, 50241}, {"SpawnPointManager", 50310, 50311},
        {"ResponsePhysicsManager", 50270, 50271},
    };
    std::vector<SingletonInfo> singletons;
    m_world->getSingletons(singletons);
    // A fatal check, because the loop below indexes the expected table by the size of the reported
    // list.
    ASSERT_EQ(singletons.size(), std::size(expected));
    for (size_t i = 0; i < singletons.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(singletons[i].name, expected[i].name);
        EXPECT_EQ(singletons[i].interfaceId, expected[i].interfaceId);
        EXPECT_EQ(singletons[i].classId, expected[i].classId);
    }
    // This module only declares singletons; the classes behind two of them come from the object
    // module.
    std::vector<ClassInfo> classes;
    m_world->getClasses(classes);
    EXPECT_TRUE(classes.empty());
}

TEST_F(WorldRegistryTest, ReportsTheNineClassesInOrder) {
    // Ids and names are spelled out as literals, so a changed constant or a reordered registration
    // fails here. Of the seven singleton class ids in the test above, just 50012 and 50311 occur
    // in this table.
    const std::pair<uint32_t, const char*> expected[] = {
        {50012, "kesk.orn2.world.ObjectManager.Standard"},
        {50041, "kesk.orn2.world.Object.Standard"},
        {50051, "kesk.orn2.world.CompositeObject.Standard"},
        {50061, "kesk.orn2.world.PlayerObject.Standard"},
        {50311, "kesk.orn2.world.SpawnPointManager.Standard"},
        {50045, "kesk.orn2.world.ObjectDrawer.Standard"},
        {50047, "kesk.orn2.world.ObjectPriorityCalculator.Standard"},
        {50006, "kesk.orn2.world.Culler.QuadTreeCuller"},
        {50007, "kesk.orn2.world.Culler.BinTreeCuller"},
    };
    std::vector<ClassInfo> classes;
    m_objects->getClasses(classes);
    ASSERT_EQ(classes.size(), std::size(expected));
    for (size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(classes[i].classId, expected[i].first);
        EXPECT_EQ(classes[i].className, expected[i].second);
    }
    std::vector<SingletonInfo> singletons;
    m_objects->getSingletons(singletons);
    EXPECT_TRUE(singletons.empty());
}

// Only the singletons whose classes exist are made; the object manager brings its cullers from the same module.
TEST_F(WorldRegistryTest, CreatesTheSingletonsWhoseClassesExist) {
    // Seven singletons are declared, but the object module supplies classes for two of them, 50012
    // and 50311. Those two holders are filled and the other five stay null, without the creation
    // failing as a whole.
    classManager->createSingletons();
    ASSERT_NE(objectManager, nullptr);
    EXPECT_NE(dynamic_cast<ObjectManager*>(objectManager), nullptr);
    ASSERT_NE(spawnPointManager, nullptr);
    EXPECT_NE(dynamic_cast<SpawnPointManager*>(spawnPointManager), nullptr);
    EXPECT_EQ(objectTemplateManager, nullptr);
    EXPECT_EQ(playerManager, nullptr);
    EXPECT_EQ(basicPhysicsSystem, nullptr);
    EXPECT_EQ(physicsNodeManager, nullptr);
    EXPECT_EQ(responsePhysicsManager, nullptr);
}

TEST_F(WorldRegistryTest, InitMakesThePoolsAndShutdownReleasesThem) {
    EXPECT_EQ(objectPool, nullptr);
    ASSERT_TRUE(m_objects->init());
    ASSERT_NE(objectPool, nullptr);
    ASSERT_NE(relativeTransformPool, nullptr);
    // Every world object class takes its memory from the pool.
    auto* pool = static_cast<MemoryPool*>(static_cast<IMemoryPool*>(objectPool));
    // The last argument is the outer object; zero means the instance stands on its own.
    IBase* composite = classManager->createInstance(CID_CompositeObject, IID_IObject, 0);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(pool->usedCount(), 1);
    // This is the sole reference, so the count drops from 1 to 0 here. The object goes back while
    // its pool still exists, before shutdown takes the pool away.
    composite->release();
    EXPECT_EQ(pool->usedCount(), 0);

    ASSERT_TRUE(m_objects->shutdown());
    EXPECT_EQ(objectPool, nullptr);
    EXPECT_EQ(relativeTransformPool, nullptr);
}

// A factory refuses an outer object, and one asked for an interface its object lacks leaves nothing behind.
TEST_F(WorldRegistryTest, FactoriesRefuseAnOuterObjectAndUnansweredInterfaces) {
    // Init has to run first, since the factories take pooled objects from objectPool, which the
    // fixture left null.
    ASSERT_TRUE(m_objects->init());
    auto* pool = static_cast<MemoryPool*>(static_cast<IMemoryPool*>(objectPool));
    std::vector<ClassInfo> classes;
    m_objects->getClasses(classes);
    for (const ClassInfo& info : classes) {
        SCOPED_TRACE(info.className);
        if (info.classId == CID_ObjectManager) continue;  // it makes cullers of its own; tested above
        EXPECT_EQ(info.factory(IID_IBase, 1), nullptr);
        // An id that none of these classes answers. The factory has to build the object before it
        // can ask it for an interface, so the used count of 0 afterwards shows that the rejected
        // object was destroyed again.
        EXPECT_EQ(info.factory(0x12345678, 0), nullptr);
        EXPECT_EQ(pool->usedCount(), 0);
        // With a known interface and no outer object the same factory succeeds, so the two
        // refusals above are due to their arguments. The caller owns the result and releases it.
        IBase* made = info.factory(IID_IBase, 0);
        ASSERT_NE(made, nullptr);
        made->release();
    }
    EXPECT_EQ(pool->usedCount(), 0);
    m_objects->shutdown();
}

// A counted spawn-point manager of the test's own, to see the replacement release it.
struct CountedSpawnPoints : ISpawnPointManager {
    // Constructed minus destroyed instances. It is static so that the test can still read it when
    // the instance itself is gone.
    static inline int live = 0;
    CountedSpawnPoints() { ++live; }
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override {
        // The count is copied first because the member no longer exists after the delete.
        const uint32_t left = --refs;
        if (left == 0) {
            --live;
            delete this;
        }
        return left;
    }
    IBase* queryInterface(uint32_t iid) override {
        return iid == IID_IBase || iid == IID_ISpawnPointManager ? this : nullptr;
    }
    bool addSpawnPoint(ISpawnPoint*) override { return false; }
    ISpawnPoint* removeSpawnPoint(ISpawnPoint*) override { return nullptr; }
    void clear() override {}
    // Starts at 1 for whoever creates the object, so one release without a matching addRef
    // destroys it.
    uint32_t refs = 1;
};

// Offers the counted manager under 50312, an id of its own beside the standard 50311, so both
// classes can be registered at once.
struct CountedSpawnPointClass : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({50312, "test.CountedSpawnPoints", &createObject<CountedSpawnPoints>});
    }
};

TEST_F(WorldRegistryTest, ReplacingTheSpawnPointManagerReleasesTheOldOne) {
    auto* module = new CountedSpawnPointClass();
    classManager->registerModule(module);
    module->release();
    // Installs the standard manager first, so that the next call really replaces something.
    classManager->createSingletons();
    ISpawnPointManager* replaced = setSpawnPointManagerClass(50312);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(spawnPointManager, replaced);
    EXPECT_EQ(CountedSpawnPoints::live, 1);
    // An unknown class does not keep the old manager: the counted one is released, live falls from
    // 1 to 0, and the global holder ends up null. Callers have to expect a null manager after a
    // failed replacement.
    EXPECT_EQ(setSpawnPointManagerClass(99999), nullptr);
    EXPECT_EQ(spawnPointManager, nullptr);
    EXPECT_EQ(CountedSpawnPoints::live, 0);
    // The other two replacers take an unknown class the same way.
    EXPECT_EQ(setPhysicsNodeManagerClass(99999), nullptr);
    EXPECT_EQ(setResponsePhysicsManagerClass(99999), nullptr);
}

TEST_F(WorldRegistryTest, InitNamesTheWorldTypesForTheConsole) {
    ASSERT_TRUE(m_world->init());
    const std::pair<const char*, const char*> aliases[] = {
        {"IObject*", "object"},
        {"world::IObject*", "object"},
        {"IObjectTemplate*", "objectTemplate"},
        {"world::IObjectTemplate*", "objectTemplate"},
        {"const IObjectTemplate*", "objectTemplate"},
        {"const world::IObjectTemplate*", "objectTemplate"},
    };
    // Six spellings, with and without the namespace or const, come down to two console names. The
    // streamed type tells which spelling failed.
    for (const auto& [type, alias] : aliases) EXPECT_EQ(consoleRegistry.getTypeAlias(type), alias) << type;
}

TEST(PlayerFlagTest, ConstantsNegationAndTheBitRegistry) {
    EXPECT_EQ(playerFlagAi.set, 0x1u);
    EXPECT_EQ(playerFlagAi.clear, 0u);
    EXPECT_EQ(playerFlagNetwork.set, 0x2u);
    // Negation swaps the two masks: set 0x1 and clear 0 become set 0 and clear 0x1, so applying
    // the result removes the bit instead of adding it.
    const PlayerFlag notAi = !playerFlagAi;
    EXPECT_EQ(notAi.set, 0u);
    EXPECT_EQ(notAi.clear, 0x1u);

    vdtest::LogCapture log({c_DTError});
    // Bit 0x2 already belongs to playerFlagNetwork, so claiming it logs one error. The count is
    // cumulative, so a count still at 1 after the next claim means that the free top bit was
    // accepted without an error.
    claimPlayerFlagBit(0x2);
    EXPECT_EQ(log.count(c_DTError), 1u);
    claimPlayerFlagBit(0x80000000u);
    EXPECT_EQ(log.count(c_DTError), 1u);
}

// The text forms every module's commands use, over objects, templates and players of the test.
class WorldTextFormTest : public ::testing::Test {
protected:
    WorldTextFormTest() {
        named = new Object(nullptr);
        named->setName("tank");
        idler = new Object(nullptr);
        idler->setName("idler");
        unnamed = new Object(nullptr);
        named->m_id = 12;
        idler->m_id = 13;
        unnamed->m_id = 57;
        // The idler is listed by name only and the unnamed object by id only, while the tank is in
        // both. That way a result shows which of the two lookups answered.
        objects.named = {named, idler};
        objects.colliding = {{12, named}, {57, unnamed}};
    }
    ~WorldTextFormTest() override {
        for (Object* o : {named, idler, unnamed}) o->release();
    }

    // Reading succeeds even when the text names nothing; the value is then null. EXPECT is used
    // because a fatal assertion cannot stand in a function that returns a value.
    template <typename T>
    static T read(const std::string& text) {
        T value{};
        EXPECT_TRUE(ConsoleValueIo<T>::read(text, value)) << text;
        return value;
    }
    template <typename T>
    static std::string write(T value) {
        std::string out;
        ConsoleValueIo<T>::write(out, value);
        return out;
    }

    // Declared first, so the pool exists before the objects are made. The destructor body releases
    // them before this member goes and checks that its elements came back.
    ScopedObjectPool pool;
    LookupObjectManager objects;
    Object* named;
    Object* idler;
    Object* unnamed;
};

TEST_F(WorldTextFormTest, ObjectsAreReadByIdOrName) {
    const std::pair<const char*, IObject*> cases[] = {
        {"id12", named},
        {"ID12", named},
        {"iD57", unnamed},
        {"tank", named},
        {"TANK", named},
        // Its name reads as an id (0), so it cannot be found by name.
        {"idler", nullptr},
        // Not a colliding grid object.
        {"id13", nullptr},
        {"id", nullptr},
        {"id12abc", named},
        {"id99999999999999999999", nullptr},
        {"nothing", nullptr},
    };
    // The id prefix is matched in either case, and digits are read up to the first other
    // character: "id12abc" gives 12 and finds the tank. A number too large for an id finds
    // nothing.
    for (const auto& [text, expected] : cases) EXPECT_EQ(read<IObject*>(text), expected) << text;
}

TEST_F(WorldTextFormTest, ObjectsTemplatesAndPlayersAreWritten) {
    // A name wins over the id: the tank has id 12 but is written by name, while the object without
    // a name falls back to "id57". Both texts read back to the same object.
    EXPECT_EQ(write<IObject*>(named), "tank");
    EXPECT_EQ(write<IObject*>(unnamed), "id57");
    EXPECT_EQ(write<IObject*>(nullptr), "NoObject");

    FakeTemplate jeep("Jeep");
    FakeObjectTemplateManager templates;
    templates.templates = {&jeep};
    // The lookup ignores case, while writing keeps the template's own spelling, "Jeep".
    EXPECT_EQ(read<IObjectTemplate*>("jeep"), &jeep);
    EXPECT_EQ(read<IObjectTemplate*>("boat"), nullptr);
    EXPECT_EQ(write<IObjectTemplate*>(&jeep), "Jeep");
    EXPECT_EQ(write<IObjectTemplate*>(nullptr), "NoObjectTemplate");
    EXPECT_EQ(write<const IObjectTemplate*>(nullptr), "NoObjectTemplate");

    FakePlayerManager players;
    FakePlayer* anna = players.add("anna");
    EXPECT_EQ(read<IPlayer*>("anna"), anna);
    EXPECT_EQ(read<IPlayer*>("bob"), nullptr);
    EXPECT_EQ(write<IPlayer*>(anna), "anna");
    EXPECT_EQ(write<IPlayer*>(nullptr), "NoPlayer");
}

// Without the managers every word reads as nothing.
TEST(WorldTextFormWithoutManagersTest, ReadsNothing) {
    IObjectManager* saved = objectManager;
    // Only the object manager is saved and cleared here; the player and template managers are used
    // as they stand.
    objectManager = nullptr;
    IObject* object = nullptr;
    // A word that finds nothing is a null value and not a failed read, so the result is true and
    // callers have to check the pointer.
    EXPECT_TRUE(ConsoleValueIo<IObject*>::read("id12", object));
    EXPECT_EQ(object, nullptr);
    IPlayer* player = nullptr;
    EXPECT_TRUE(ConsoleValueIo<IPlayer*>::read("anna", player));
    EXPECT_EQ(player, nullptr);
    IObjectTemplate* objectTemplate = nullptr;
    EXPECT_TRUE(ConsoleValueIo<IObjectTemplate*>::read("jeep", objectTemplate));
    EXPECT_EQ(objectTemplate, nullptr);
    objectManager = saved;
}

}  // namespace
}  // namespace worldmoduletest
}  // namespace worldtest
