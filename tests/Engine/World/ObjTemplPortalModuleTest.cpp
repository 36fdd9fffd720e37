/*
 * Tests a module's class record, its singleton record and its two console properties. The first
 * test reads the records and makes an object through the class record's factory; the second drives
 * the properties through the main console. What joins them is the global portalManager: the
 * singleton record points at it, and the properties answer from the object it holds at that
 * moment. The module's init has to come before the property lines, and its shutdown after the last
 * one that expects a value.
 */
#include "Engine/World/ObjTemplPortalModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/World/PortalManager.h"

namespace worldtest {
namespace objtemplportalmoduletest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::world;

constexpr const char* c_notActive = "Unknown object or method!";

TEST(ObjTemplPortalModuleTest, OffersThePortalManagerAndItsSingleton) {
    auto* module = new ObjTemplPortalModule();
    for (uint32_t iid : {1u, 40000u, 40003u}) EXPECT_NE(module->queryInterface(iid), nullptr) << iid;
    std::vector<ClassInfo> classes;
    module->getClasses(classes);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].classId, 0x10EC7A00u);
    EXPECT_EQ(classes[0].className, "kesk.orn2.world.PortalManager.Standard");
    EXPECT_EQ(classes[0].factory(IID_IPortalManager, 1), nullptr) << "no outer objects";
    EXPECT_EQ(classes[0].factory(IID_ISector, 0), nullptr) << "an interface it lacks";
    IBase* made = classes[0].factory(0xE140C2FB, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->queryInterface(IID_IBase), made);
    // One release brings the count to 0, so the queryInterface call before it took no reference.
    EXPECT_EQ(made->release(), 0u);

    std::vector<SingletonInfo> singletons;
    module->getSingletons(singletons);
    ASSERT_EQ(singletons.size(), 1u);
    EXPECT_EQ(singletons[0].name, "PortalManager");
    EXPECT_EQ(singletons[0].interfaceId, 0xE140C2FBu);
    EXPECT_EQ(singletons[0].classId, 0x10EC7A00u);
    // The record carries the address of the global, not its value, so this check needs no manager
    // to exist.
    EXPECT_EQ(singletons[0].holder.slot, static_cast<void*>(&portalManager));
    module->release();
}

// Both commands are properties, stored and answered only, and there only while the manager is.
TEST(ObjTemplPortalModuleTest, ThePortalPropertiesAreStoredWhileTheManagerExists) {
    auto* module = new ObjTemplPortalModule();
    ASSERT_TRUE(module->init());
    // The console is shared by the whole process, so its access level is saved here and put back
    // at the end.
    const int32_t access = io::mainConsole.getAccessLevel();
    io::mainConsole.setAccessLevel(c_fullAccess);
    const auto run = [](const std::string& line) {
        std::string result;
        io::mainConsole.executeString(line + "\n", result);
        return result;
    };
    for (ConsoleObject* command : portalConsoleObjects()) {
        EXPECT_STREQ(command->getObjectName(), "portal") << "names are kept with a lowered first letter";
        EXPECT_EQ(command->getAccessMask(), c_fullAccess) << command->getMethodName();
        EXPECT_EQ(command->getKind(), CBKProperty) << command->getMethodName();
    }
    EXPECT_EQ(portalConsoleObjects().size(), 2u);

    EXPECT_EQ(run("Portal.showStats"), c_notActive) << "no manager yet";
    auto* made = new PortalManager();
    // Nothing is registered again here: filling the global is enough to turn the same line from
    // refused to answered.
    portalManager = made;
    EXPECT_EQ(run("Portal.showStats"), "0");
    EXPECT_EQ(run("Portal.debugLevel"), "0");
    EXPECT_EQ(run("Portal.showStats 1"), "");
    EXPECT_EQ(run("Portal.debugLevel 3"), "");
    EXPECT_EQ(run("Portal.showStats"), "1");
    EXPECT_EQ(run("Portal.debugLevel"), "3");
    EXPECT_TRUE(made->getShowStats());
    EXPECT_EQ(made->getDebugLevel(), 3);
    // The global is cleared before the release, so the commands cannot reach the manager once it
    // is given up.
    portalManager = nullptr;
    made->release();

    EXPECT_TRUE(module->shutdown());
    EXPECT_EQ(run("Portal.debugLevel"), c_notActive) << "unregistered";
    io::mainConsole.setAccessLevel(access);
    module->release();
}

}  // namespace
}  // namespace objtemplportalmoduletest
}  // namespace worldtest
