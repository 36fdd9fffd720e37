/*
 * Checks what the io module offers to the rest of the engine: its class and singleton tables, the
 * null managers its factories make, its console commands and its script constants. The first tests
 * create a Module, copy out its tables and release it, and one lets a ClassManager build the
 * singletons from those tables. The tests of commands and of constants seen by scripts look at
 * registries shared by the whole process, so they call initIoModuleOnce first.
 */
#include "Engine/Io/Module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileModule.h"
#include "Engine/Io/File/IAsyncMultiStreamer.h"
#include "Engine/Io/File/ICacheManager.h"
#include "Engine/Io/File/IFileChangeManager.h"
#include "Engine/Io/File/IResourceManager.h"
#include "Engine/Io/INetworkableInfoManager.h"
#include "Engine/Io/Input/IControlMap.h"
#include "Engine/Io/Input/IInputDevice.h"
#include "Engine/Io/IoConsoleObjects.h"
#include "Engine/Io/IoConstants.h"
#include "Engine/Io/NullManagers.h"
#include "IoTestSupport.h"

namespace iomoduletest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// Both lists start with a foreign entry, which shows that the module appends and does not clear
// them. That is why every index below is shifted by one. The order of the entries is part of the
// check.
TEST(IoModule, ReportsItsFiveClassesAndEightSingletonsInOrderAfterWhatWasThere) {
    Module* module = new Module();
    std::vector<ClassInfo> classes{{1, "earlier", nullptr}};
    module->getClasses(classes);
    std::vector<SingletonInfo> singletons{{"Earlier", {}, 1, 1}};
    module->getSingletons(singletons);
    EXPECT_NE(module->queryInterface(IID_IModule), nullptr);
    EXPECT_NE(module->queryInterface(IID_IClassServer), nullptr);
    EXPECT_EQ(module->queryInterface(IID_IFileManager), nullptr);
    module->release();

    const struct {
        uint32_t id;
        const char* name;
    } expectedClasses[] = {
        {0xC4CD20FB, "kesk.orn2.io.ControlMap.Standard"},
        {0xB89556FC, "kesk.orn2.io.InputDeviceManager.Null"},
        {0x67E0CEFE, "kesk.orn2.io.ResourceManager.Null"},
        {0x4A07C0FE, "kesk.orn2.io.CacheManager.Null"},
        {0xC90479FB, "kesk.orn2.io.ControlMapManager.Standard"},
    };
    ASSERT_EQ(classes.size(), 1 + std::size(expectedClasses));
    EXPECT_EQ(classes[0].className, "earlier");
    for (size_t i = 0; i < std::size(expectedClasses); ++i) {
        EXPECT_EQ(classes[i + 1].classId, expectedClasses[i].id) << i;
        EXPECT_EQ(classes[i + 1].className, expectedClasses[i].name);
    }

    // The holder is the address of the global pointer that receives the singleton. Four of the
    // class ids, those for resources, cache, input devices and control maps, match classes in the
    // table above; the other four are not among the module's own classes.
    const struct {
        const char* name;
        uint32_t interfaceId;
        uint32_t classId;
        void* holder;
    } expectedSingletons[] = {
        {"FileManager", 0xCC0146FB, 0x9F94B3FC, &fileManager},
        {"FileChangeManager", 0xB1EEC3FC, 0x336976FF, &fileChangeManager},
        {"ResourceManager", 0x90C80FFD, 0x67E0CEFE, &resourceManager},
        {"CacheManager", 0x485D1EFE, 0x4A07C0FE, &cacheManager},
        {"AsyncMultiStreamer", 0x050F1A00, 0xAB8D45FC, &asyncMultiStreamer},
        {"InputDeviceManager", 0x547701FE, 0xB89556FC, &inputDeviceManager},
        {"ControlMapManager", 0x355FC2FF, 0xC90479FB, &controlMapManager},
        {"NetworkableInfoManager", 0x8E29A2FD, 0xCCCCE9FB, &networkableInfoManager},
    };
    ASSERT_EQ(singletons.size(), 1 + std::size(expectedSingletons));
    EXPECT_EQ(singletons[0].name, "Earlier");
    for (size_t i = 0; i < std::size(expectedSingletons); ++i) {
        const SingletonInfo& s = singletons[i + 1];
        EXPECT_EQ(s.name, expectedSingletons[i].name);
        EXPECT_EQ(s.interfaceId, expectedSingletons[i].interfaceId) << s.name;
        EXPECT_EQ(s.classId, expectedSingletons[i].classId) << s.name;
        EXPECT_EQ(s.holder.slot, expectedSingletons[i].holder) << s.name;
    }
}

TEST(IoModule, NullManagerFactoriesRefuseOtherInterfacesAndAggregation) {
    Module* module = new Module();
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    // The factories are called after the module is released, so they must not depend on a living
    // Module object.
    module->release();
    // Positions 2 and 3 follow the class order checked in the test before; a change of order there
    // would pick the wrong factories here.
    const ClassInfo& resources = classes[2];
    const ClassInfo& cache = classes[3];

    // A factory answers null when asked for another manager's interface, and also when its second
    // argument is not 0, even if the interface is right.
    EXPECT_EQ(cache.factory(IID_IResourceManager, 0), nullptr);
    EXPECT_EQ(resources.factory(IID_ICacheManager, 0), nullptr);
    EXPECT_EQ(resources.factory(IID_IResourceManager, 1), nullptr);

    IBase* made = cache.factory(IID_ICacheManager, 0);
    ASSERT_NE(made, nullptr);
    auto* nullCache = static_cast<ICacheManager*>(made);
    EXPECT_EQ(nullCache->openForWrite("x"), nullptr);
    EXPECT_EQ(nullCache->openForRead("x"), nullptr);
    EXPECT_FALSE(nullCache->exists("x"));
    EXPECT_EQ(made->queryInterface(IID_IBase), made);
    // The count goes to 2 here, so the object started with one reference and queryInterface did
    // not add another. The second release brings it to 0, after which the pointer must not be
    // used.
    EXPECT_EQ(made->addRef(), 2u);
    EXPECT_EQ(made->release(), 1u);
    EXPECT_EQ(made->release(), 0u);
}

// The unload, update and auto-update calls have no effect that can be seen: the limit stays at 123
// and auto-update still reads false after being set to true.
TEST(IoModule, NullResourceManagerRemembersOnlyItsMemoryLimit) {
    auto* manager = new NullResourceManager();
    EXPECT_EQ(manager->getMemoryLimit(), 50000u);
    manager->setMemoryLimit(123);
    manager->unloadAll();
    manager->update(1.0f);
    manager->setAutoUpdate(true);
    EXPECT_EQ(manager->getMemoryLimit(), 123u);
    EXPECT_FALSE(manager->getAutoUpdate());
    manager->release();
}

// Start-up as the server does it: modules registered, the input-device singleton pointed at a class nobody
// offers, then the singletons created.
TEST(IoModule, SingletonsOnTheServer) {
    ClassManager* manager = new ClassManager();
    Module* io = new Module();
    FileModule* file = new FileModule();
    manager->registerModule(io);
    manager->registerModule(file);
    // The manager keeps the modules alive from here on, so the test can drop its own references
    // before the singletons are created.
    io->release();
    file->release();
    // The class has to be chosen before createSingletons. No registered module has this id, so the
    // input device pointer stays null while the other singletons are still created.
    EXPECT_TRUE(manager->setSingletonClass("InputDeviceManager", 0x072ED200));
    manager->createSingletons();

    ASSERT_NE(resourceManager, nullptr);
    EXPECT_EQ(resourceManager->getMemoryLimit(), 50000u);
    EXPECT_NE(cacheManager, nullptr);
    EXPECT_NE(fileManager, nullptr);
    ASSERT_NE(fileChangeManager, nullptr);
    EXPECT_FALSE(fileChangeManager->isEnabled());
    EXPECT_NE(asyncMultiStreamer, nullptr);
    EXPECT_NE(controlMapManager, nullptr);
    EXPECT_EQ(inputDeviceManager, nullptr);
    EXPECT_EQ(networkableInfoManager, nullptr);  // its class belongs to the world layer

    // Releasing the manager also clears the global pointers, so no later test finds a singleton
    // left over from this one.
    manager->release();
    EXPECT_EQ(resourceManager, nullptr);
    EXPECT_EQ(fileChangeManager, nullptr);
}

TEST(IoModuleInit, RegistersTheIoCommandsInGroupOrder) {
    iotest::initIoModuleOnce();
    const ConsoleObjectList& list = ioCommandList();
    EXPECT_EQ(list.size(), 55u);
    const std::vector<ConsoleObject*>& all = consoleRegistry.getAllObjects();
    // Registered as one block, in list order.
    size_t first = 0;
    while (first < all.size() && all[first] != list.front()) ++first;
    // If the first command was not found, first equals the size of the registry, and this stops
    // the test before the loop reads past the end.
    ASSERT_LE(first + list.size(), all.size());
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(all[first + i], list[i]) << i;

    // Each group's object name once, in order, with the dynamic flag exactly on the lowered names.
    std::vector<std::pair<std::string, bool>> groups;
    // A new entry is added whenever the object name changes, so a group split into two runs would
    // appear twice and fail the comparison.
    for (ConsoleObject* command : list) {
        if (groups.empty() || groups.back().first != command->getObjectName())
            groups.emplace_back(command->getObjectName(), command->isDynamic());
        EXPECT_EQ(command->getAccessMask(), c_fullAccess) << command->getMethodName();
    }
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Console", false},       {"Utils", false},         {"InputDevices", false},   {"controlMap", true},
        {"fileManager", true},    {"fileChangeManager", true}, {"resourceManager", true}, {"BitStream", false},
    };
    EXPECT_EQ(groups, expected);

    EXPECT_EQ(consoleRegistry.getTypeAlias("std::string"), "string");
}

// The shutdown is called on a second Module object, and the commands are still found because they
// live in the registry and not in the module.
TEST(IoModuleInit, CommandsStayRegisteredAfterShutdown) {
    iotest::initIoModuleOnce();
    Module* module = new Module();
    EXPECT_TRUE(module->shutdown());
    module->release();
    ConsoleObject* echo = consoleRegistry.findConsoleObject("Console", "echo");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->getKind(), CBKProperty);
}

TEST(IoConstants, TheTableOfNamesAndValues) {
    size_t count = 0;
    const IoConstant* constants = ioConsoleConstants(count);
    ASSERT_EQ(count, 121u);

    const struct {
        const char* name;
        const char* value;
    } spotChecks[] = {
        {"c_Debug", "0"},          {"c_Release", "1"},       {"c_Xbox", "0"},          {"c_Win32", "1"},
        {"c_DTDebug", "0"},        {"c_DTError", "4"},       {"c_CMMinFallTime", "0.001"},
        {"c_CMNonRepetive", "10000"}, {"c_CMPushAndHold", "0"}, {"c_noAccess", "0"},
        {"c_endUserAccess", "1"},  {"c_fullAccess", "2"},    {"c_totalAccess", "7"},   {"c_GIMenu", "0"},
        {"c_GIRightShift", "14"},  {"c_GILeftShift", "15"},  {"c_GILeftCtrl", "16"},   {"c_GIToolTip", "24"},
        {"c_GIScript6", "39"},     {"c_GIShowMapVote", "46"}, {"c_GINone", "47"},      {"c_NIGhostAlways", "-1"},
        {"c_PIYaw", "0"},          {"c_PICameraY", "7"},     {"c_PIAltFire", "23"},    {"c_PIRadio8", "41"},
        {"c_PIVoteNo", "54"},      {"c_PINumInput", "55"},   {"c_PINone", "55"},
    };
    // The search does not rely on the table's order, and the found flag makes a missing name fail
    // instead of being passed over.
    for (const auto& check : spotChecks) {
        bool found = false;
        for (size_t i = 0; i < count; ++i) {
            if (std::string(constants[i].name) != check.name) continue;
            EXPECT_STREQ(constants[i].value, check.value) << check.name;
            found = true;
        }
        EXPECT_TRUE(found) << check.name;
    }

    // Every name once; the game inputs cover 0 to 47 but 23, the player inputs 0 to 54 once each plus the count
    // twice.
    std::vector<int> gameInputs(48, 0), playerInputs(56, 0);
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) EXPECT_STRNE(constants[i].name, constants[j].name);
        const std::string name = constants[i].name;
        // A value such as "0.001" is read as 0 here, which does no harm because only names
        // starting with c_GI or c_PI are counted.
        const int value = std::stoi(constants[i].value);
        // A value outside the counters, including a negative one turned into a huge index, makes
        // at() throw, so the test fails and no stray memory is written.
        if (name.rfind("c_GI", 0) == 0) ++gameInputs.at(static_cast<size_t>(value));
        if (name.rfind("c_PI", 0) == 0) ++playerInputs.at(static_cast<size_t>(value));
    }
    for (int v = 0; v < 48; ++v) EXPECT_EQ(gameInputs[static_cast<size_t>(v)], v == 23 ? 0 : 1) << v;
    for (int v = 0; v < 56; ++v) EXPECT_EQ(playerInputs[static_cast<size_t>(v)], v == 55 ? 2 : 1) << v;

    // Definition order: build flags first, the player inputs last.
    EXPECT_STREQ(constants[0].name, "c_Debug");
    // The player inputs fill positions 64 to 120, which is 57 entries: 55 values used once and 55
    // itself used twice.
    EXPECT_STREQ(constants[63].name, "c_NIGhostAlways");
    EXPECT_STREQ(constants[64].name, "c_PIShowScoreBoard");
    EXPECT_STREQ(constants[120].name, "c_PISayTeam");
}

TEST(IoConstants, ScriptsOfBothConsolesSeeThemAfterInit) {
    iotest::initIoModuleOnce();
    size_t count = 0;
    const IoConstant* constants = ioConsoleConstants(count);
    // The constants must reach both global consoles, as each one looks names up for itself.
    for (OldConsole* console : {&mainConsole, &remoteConsole}) {
        for (size_t i = 0; i < count; ++i) {
            std::string value;
            EXPECT_TRUE(console->lookupConstant(constants[i].name, value)) << constants[i].name;
            EXPECT_EQ(value, constants[i].value) << constants[i].name;
        }
        std::string result;
        // Shows that constants are replaced by their values before a command reads its arguments:
        // 55 mod 7 is 6.
        console->interpretLine("Utils.modI c_PINone c_totalAccess", result, c_fullAccess);
        EXPECT_EQ(result, "6");
    }
}

}  // namespace
}  // namespace iomoduletest
