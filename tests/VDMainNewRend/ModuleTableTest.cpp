#include <gtest/gtest.h>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IFileManager.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FlatArchive.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {
namespace {

// gtest fixtures have a member function named Setup, which hides the class inside them.
using SetupObject = ::kesk::vd::Setup;

using namespace kesk::orn2;

TEST(ModuleTableTest, ThirtyModulesThenTheEnd) {
    for (int i = 0; i < 30; ++i) {
        ASSERT_NE(ModuleTable[i], nullptr) << i;
        EXPECT_NE(ModuleTable[i]->queryInterface(IID_IModule), nullptr) << i;
        EXPECT_NE(ModuleTable[i]->queryInterface(IID_IClassServer), nullptr) << i;
        for (int j = 0; j < i; ++j) EXPECT_NE(ModuleTable[i], ModuleTable[j]);
    }
    EXPECT_EQ(ModuleTable[30], nullptr);
}

// Registration on a class manager of the test's own, so the process-wide one stays untouched.
class RegisterModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = classManager;
        classManager = static_cast<IClassManager*>(new ClassManager());
        m_setup = new SetupObject();
    }
    void TearDown() override {
        delete m_setup;
        setup = nullptr;
        classManager->release();
        classManager = m_saved;
        io::fileManager = nullptr;
    }
    IClassManager* m_saved = nullptr;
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

}  // namespace
}  // namespace kesk::vd
