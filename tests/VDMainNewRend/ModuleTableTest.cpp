#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/Profiler.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Geom/IGeometryTemplateManager.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/File/FlatArchive.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/World/Module.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/ObjectPool.h"
#include "Engine/World/VDSpawnPointManager.h"
#include "Game/Players/VDPlayer.h"
#include "VDMainNewRend/Setup.h"
#include "support/ConsoleDeclarations.h"
#include "support/LogCapture.h"

namespace kesk::vd {
namespace moduletabletest {
namespace {

// gtest fixtures have a member function named Setup, which hides the class inside them.
using SetupObject = ::kesk::vd::Setup;

using namespace kesk::orn2;

// What registration needs of the table: it ends in a null entry within its bounds, each entry is a module once,
// and no class id, class name or singleton name comes from two modules (a second one is a fatal duplicate).
TEST(ModuleTableTest, EveryClassAndSingletonComesFromOneModule) {
    constexpr size_t c_entries = sizeof(ModuleTable) / sizeof(ModuleTable[0]);
    size_t count = 0;
    while (count < c_entries && ModuleTable[count]) ++count;
    ASSERT_LT(count, c_entries) << "no null entry ends the table";

    std::set<IModule*> modules;
    std::set<uint32_t> classIds;
    std::set<std::string> classNames;
    std::set<std::string> singletonNames;
    for (size_t i = 0; i < count; ++i) {
        IModule* module = ModuleTable[i];
        SCOPED_TRACE(i);
        EXPECT_NE(module->queryInterface(IID_IModule), nullptr);
        EXPECT_TRUE(modules.insert(module).second) << "a module listed twice";
        std::vector<ClassInfo> classes;
        module->getClasses(classes);
        for (const ClassInfo& info : classes) {
            EXPECT_TRUE(classIds.insert(info.classId).second) << "class id " << info.classId;
            std::string lowered = info.className;
            for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_TRUE(classNames.insert(lowered).second) << "class name " << info.className;
        }
        std::vector<SingletonInfo> own;
        module->getSingletons(own);
        for (const SingletonInfo& info : own)
            EXPECT_TRUE(singletonNames.insert(info.name).second) << "singleton " << info.name;
    }
}

// Registration on a class manager of the test's own, so the process-wide one stays untouched.
class RegisterModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = classManager;
        m_savedProfiler = profiler;
        classManager = static_cast<IClassManager*>(new ClassManager());
        m_setup = new SetupObject();
    }
    void TearDown() override {
        delete m_setup;
        setup = nullptr;
        classManager->release();
        classManager = m_saved;
        io::fileManager = nullptr;
        // The base module's init made a profiler of its own; the next test's would otherwise replace it unfreed.
        if (profiler != m_savedProfiler) delete profiler;
        profiler = m_savedProfiler;
    }
    IClassManager* m_saved = nullptr;
    Profiler* m_savedProfiler = nullptr;
    SetupObject* m_setup = nullptr;
};

TEST_F(RegisterModulesTest, MakesTheFileLayerReachable) {
    ASSERT_TRUE(m_setup->registerModules());
    // The io module's singleton is created from the file module's class.
    ASSERT_NE(io::fileManager, nullptr);
    uint32_t id = 0;
    EXPECT_TRUE(classManager->getClassId("KESK.orn2.io.filesystem.unix", id));
    EXPECT_EQ(id, io::CID_UnixFileSystem);
    // What the text log's start asks for by name.
    IBase* fileSystem = classManager->createInstanceByName(io::c_unixFileSystemClassName, io::IID_IFileSystem, 0);
    ASSERT_NE(fileSystem, nullptr);
    fileSystem->release();
    IBase* handler = classManager->createInstanceByName(io::c_flatArchiveHandlerClassName, io::IID_IArchiveHandler, 0);
    ASSERT_NE(handler, nullptr);
    handler->release();
    // The world object interface's default is the player object class, the second of its two settings.
    uint32_t defaultClass = 0;
    ASSERT_TRUE(classManager->getDefaultClass(50040, defaultClass));
    EXPECT_EQ(defaultClass, 50061u);
    ASSERT_TRUE(classManager->getDefaultClass(40005, defaultClass));
    EXPECT_EQ(defaultClass, 40051u);
}

// Every command the sources declare is registered: a source whose commands the link leaves out fails here, not on
// a user's server (this executable links the libraries as the server does).
TEST_F(RegisterModulesTest, RegistersEveryCommandTheSourcesDeclare) {
    std::vector<std::string> unread;
    const std::vector<vdtest::ConsoleDeclaration> declared = vdtest::consoleDeclarationsUnder(VD_SOURCE_DIR, unread);
    EXPECT_TRUE(unread.empty()) << "a source names a command binding but declares none that can be read: "
                                << unread.front();
    ASSERT_GT(declared.size(), 1000u);

    ASSERT_TRUE(m_setup->registerModules());
    std::map<std::string, size_t> registered;
    for (const ConsoleObject* command : consoleRegistry.getAllObjects()) ++registered[command->getMethodName()];
    // A method name declared in several sources (for several objects) needs a registered command for each.
    std::map<std::string, size_t> needed;
    for (const vdtest::ConsoleDeclaration& d : declared) ++needed[d.method];
    // A source left out misses all its commands; others that share a name with it miss some.
    std::map<std::string, std::pair<size_t, std::string>> missing;
    std::map<std::string, size_t> declaredIn;
    for (const vdtest::ConsoleDeclaration& d : declared) {
        ++declaredIn[d.file];
        if (registered[d.method] < needed[d.method]) {
            ++missing[d.file].first;
            missing[d.file].second += " " + d.method;
        }
    }
    for (const auto& [file, names] : missing)
        ADD_FAILURE() << file << ": " << names.first << " of its " << declaredIn[file]
                      << " commands are not registered:" << names.second;
}

// The geometry core's singleton is made at start-up, from the class of the base module that follows it.
TEST_F(RegisterModulesTest, CreatesTheGeometryTemplateManager) {
    ASSERT_TRUE(m_setup->registerModules());
    ASSERT_NE(geom::geometryTemplateManager, nullptr);
    EXPECT_NE(geom::geometryTemplateManager->queryInterface(geom::IID_IGeometryTemplateManager), nullptr);
    uint32_t id = 0;
    EXPECT_TRUE(classManager->getClassId("kesk.orn2.geom.GeometryTemplateManager.Standard", id));
    EXPECT_EQ(id, 0x72F091FDu);
}

// The world comes up with the registry: the object manager with its cullers and the pools its objects live in.
// The engine's spawn-point manager is replaced by the game's.
TEST_F(RegisterModulesTest, MakesTheWorld) {
    vdtest::LogCapture log({c_DTError});
    ASSERT_TRUE(m_setup->registerModules());
    EXPECT_EQ(log.count(c_DTError), 0u);
    EXPECT_NE(world::objectManager, nullptr);
    EXPECT_NE(world::objectPool, nullptr);
    EXPECT_NE(world::relativeTransformPool, nullptr);
    EXPECT_NE(dynamic_cast<vd::VDSpawnPointManager*>(world::spawnPointManager), nullptr);
}

// The game's player class is made by id and by the player manager under its own short name.
TEST_F(RegisterModulesTest, OffersTheGamesPlayerClass) {
    ASSERT_TRUE(m_setup->registerModules());
    ASSERT_NE(world::playerManager, nullptr);
    EXPECT_EQ(world::playerManager->getPlayerClassName(CID_VDPlayer), "VDPlayer");
    uint32_t id = 0;
    EXPECT_TRUE(classManager->getClassId("kesk.vd.VDPlayer", id));
    EXPECT_EQ(id, 50154u);
    world::IPlayer* player = world::playerManager->createPlayer("vdp", "ann", 3);
    ASSERT_NE(player, nullptr);
    EXPECT_NE(toVDPlayer(player), nullptr);
    EXPECT_EQ(player->getName(), "ann");
    EXPECT_EQ(player->getId(), 3);
    world::playerManager->removePlayer(player);
    player->release();
}

}  // namespace
}  // namespace moduletabletest
}  // namespace kesk::vd
