/*
 * Sends text commands to the main console and checks the answer text, the warnings and the files
 * left on disk. The fixture makes a temporary folder the working folder, puts its own file manager
 * into the global fileManager that the commands depend on, and passes commands through line(). The
 * command objects are registered once for the suite, while the manager, the global and the working
 * folder are set up and put back around each test. A separate test reads the command objects' own
 * descriptions without running them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "Engine/Io/File/FileManagerCommands.h"
#include "FakeArchive.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace filemanagercommandstest {
namespace {

namespace fs = std::filesystem;
using namespace kesk::orn2;
using namespace kesk::orn2::io;

// The list is compared by position, so the order of the commands is fixed along with their names
// and counts.
TEST(FileManagerCommandList, EightBoolCommandsOnTheLoweredName) {
    const struct {
        const char* method;
        int32_t arguments;
    } expected[] = {
        {"fileExists", 1},           {"deleteFile", 1},       {"moveFile", 2},        {"copyFile", 2},
        {"addMergeDirectory", 2},    {"removeMergeDirectory", 1}, {"addPathOverload", 2}, {"removePathOverload", 2},
    };
    const ConsoleObjectList& list = fileManagerConsoleObjects();
    // Stops on a wrong size, because the loop uses the list's index to read expected.
    ASSERT_EQ(list.size(), std::size(expected));
    for (size_t i = 0; i < list.size(); ++i) {
        ConsoleObject* command = list[i];
        EXPECT_STREQ(command->getObjectName(), "fileManager");
        EXPECT_STREQ(command->getMethodName(), expected[i].method);
        EXPECT_EQ(command->getKind(), CBKMethod);
        EXPECT_EQ(command->getAccessMask(), c_fullAccess);
        EXPECT_TRUE(command->isDynamic());
        EXPECT_STREQ(command->getReturnType(), "bool");
        EXPECT_EQ(command->getMinArguments(), expected[i].arguments);
        EXPECT_EQ(command->getMaxArguments(), expected[i].arguments);
        for (int32_t a = 0; a < expected[i].arguments; ++a) EXPECT_STREQ(command->getArgumentType(a), "std::string");
    }
}

// Lines through the main console, with a file manager over a temporary working folder and a mounted archive.
class FileManagerCommandsTest : public ::testing::Test {
protected:
    vdtest::LogCapture m_log{c_DTWarning};
    static void SetUpTestSuite() { consoleRegistry.registerConsoleObjects(fileManagerConsoleObjects()); }

    void SetUp() override {
        // The working folder belongs to the whole process, so it is remembered for TearDown().
        // From the next line on, relative paths resolve against the temporary folder.
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
        m_manager = new FileManager();
        UnixFileSystem* unixFs = new UnixFileSystem();
        m_manager->setFileSystem(unixFs);
        // The manager keeps its own reference, so the creator's can go. The handler below is
        // treated alike.
        unixFs->release();
        auto* handler = new vdtest::FakeArchiveHandler();
        m_manager->addArchiveHandler(handler);
        handler->release();
        m_saved = fileManager;
        fileManager = m_manager;

        // a.okr mounts as folder a and so covers a/loose.con, while free/ belongs to no mount. The
        // archive must be on disk before mountArchive() opens it.
        m_dir.write("mod/archives/a.okr", "a/x.con=entry\n");
        m_dir.write("a/loose.con", "loose");
        m_dir.write("free/one.con", "one");
        ASSERT_TRUE(m_manager->mountArchive("mod/archives/", "a.okr"));
    }
    void TearDown() override {
        // The global is put back before the release, so it does not point at a manager that may be
        // gone.
        fileManager = m_saved;
        m_manager->release();
        fs::current_path(m_previous);
    }

    // The result text, or the error line of a refused line.
    std::string line(const std::string& text, int32_t access = c_totalAccess) {
        // The answer is taken from result alone; whatever interpretLine() returns is dropped.
        std::string result;
        mainConsole.interpretLine(text, result, access);
        return result;
    }
    bool onDisk(const std::string& relative) { return fs::exists(m_dir.path() / relative); }

    vdtest::TempDir m_dir;
    fs::path m_previous;
    FileManager* m_manager = nullptr;
    IFileManager* m_saved = nullptr;
};

// The rows run in order on one disk state and build on each other: the first copy creates
// free/two.con, which blocks the second copy, is moved to free/three.con and is then deleted, so
// the second delete answers 0. The overload rows work the same way, and show that case and a
// closing slash do not matter on removal.
TEST_F(FileManagerCommandsTest, AnswerOneOrZero) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"fileManager.fileExists a/x.con", "1"},
        {"fileManager.fileExists a\\X.CON", "1"},
        {"fileManager.fileExists a/loose.con", "0"},  // the archive covers the folder
        {"fileManager.fileExists free/one.con", "1"},
        {"fileManager.deleteFile a/x.con", "0"},  // only inside the archive
        {"fileManager.copyFile free/one.con free/two.con", "1"},
        {"fileManager.copyFile a/loose.con free/two.con", "0"},  // the destination exists
        {"fileManager.moveFile free/two.con free/three.con", "1"},
        {"fileManager.deleteFile free/three.con", "1"},
        {"fileManager.deleteFile free/three.con", "0"},
        {"fileManager.addPathOverload maps custom", "1"},
        {"fileManager.removePathOverload Maps/ CUSTOM", "1"},
        {"fileManager.removePathOverload maps custom", "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(line(c.text), c.result) << c.text;
    EXPECT_EQ(m_dir.read("free/two.con"), "") << "moved away";
    // A plain 0 is an ordinary answer and logs nothing, unlike a refused path.
    EXPECT_TRUE(m_log.empty());
}

TEST_F(FileManagerCommandsTest, CopyOntoAnExistingFileLeavesItAlone) {
    m_dir.write("free/dest.con", "keep");
    EXPECT_EQ(line("fileManager.copyFile free/one.con free/dest.con"), "0");
    EXPECT_EQ(m_dir.read("free/dest.con"), "keep");
}

// The archive is on disk from the start, but its entry is found only once the merge has mounted
// it.
TEST_F(FileManagerCommandsTest, MergedArchivesStayMounted) {
    m_dir.write("m/archives/levels/berlin.okr", "levels/berlin/init.con=b\n");
    EXPECT_EQ(line("fileManager.fileExists levels/berlin/init.con"), "0");
    EXPECT_EQ(line("fileManager.addMergeDirectory m/archives/ levels/"), "1");
    EXPECT_EQ(line("fileManager.fileExists levels/berlin/init.con"), "1");
    EXPECT_EQ(line("fileManager.removeMergeDirectory m/archives/"), "0");
    EXPECT_EQ(line("fileManager.fileExists levels/berlin/init.con"), "1");
}

TEST_F(FileManagerCommandsTest, PathsOutsideTheServerFolderAreRefused) {
    m_dir.write("victim.txt", "v");
    // The eight commands each appear at least once, and for those with two paths the second is
    // checked as well as the first. a/../../one.con goes down one folder and up two, so it ends
    // one level above the working folder.
    const char* lines[] = {
        "fileManager.fileExists /etc/passwd",
        "fileManager.deleteFile ../victim.txt",
        "fileManager.deleteFile free\\..\\victim.txt",
        "fileManager.copyFile /etc/passwd free/stolen.txt",
        "fileManager.copyFile free/one.con ../one.con",
        "fileManager.moveFile free/one.con a/../../one.con",
        "fileManager.addMergeDirectory / mod/archives/",
        "fileManager.addMergeDirectory mod/ ../../",
        "fileManager.removeMergeDirectory ..",
        "fileManager.addPathOverload /etc x",
        "fileManager.removePathOverload x ..",
    };
    for (const char* text : lines) {
        // Cleared for each line, so the single warning belongs to this command. The last one stays
        // in the log for the exact comparison after the loop.
        m_log.clear();
        EXPECT_EQ(line(text), "0") << text;
        ASSERT_EQ(m_log.texts().size(), 1u) << text;
        EXPECT_NE(m_log.texts()[0].find("only paths inside the server folder are allowed"), std::string::npos);
    }
    EXPECT_TRUE(onDisk("victim.txt"));
    EXPECT_TRUE(onDisk("free/one.con"));
    EXPECT_FALSE(onDisk("free/stolen.txt"));
    EXPECT_EQ(m_log.texts()[0], "fileManager.removePathOverload: refused \"..\": only paths inside the server folder are allowed");

    // Backslashes are separators, not a way around the check.
    EXPECT_EQ(line("fileManager.moveFile free\\one.con free\\moved.con"), "1");
    EXPECT_TRUE(onDisk("free/moved.con"));
}

// Count and access errors come back as the result text in place of 1 or 0. The fourth row is a
// valid command that fails only because of the access value passed with it.
TEST_F(FileManagerCommandsTest, TheConsoleChecksCountsAccessAndActivity) {
    const struct {
        const char* text;
        int32_t access;
        const char* result;
    } cases[] = {
        {"fileManager.fileExists", c_totalAccess, "Too few arguments, the min no of arguments is 1!"},
        {"fileManager.moveFile a b c", c_totalAccess, "Too many arguments, the max no of arguments is 2!"},
        {"fileManager.copyFile a", c_totalAccess, "Too few arguments, the min no of arguments is 2!"},
        {"fileManager.fileExists a/x.con", c_endUserAccess, "Unauthorised method!"},
        {"FILEMANAGER.FILEEXISTS a/x.con", c_totalAccess, "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(line(c.text, c.access), c.result) << c.text;

    EXPECT_TRUE(fileManagerConsoleObjects()[0]->isActive());
    // The commands count as active only while the global is set. m_manager still holds the
    // manager, so TearDown() can release it.
    fileManager = nullptr;
    for (ConsoleObject* command : fileManagerConsoleObjects()) EXPECT_FALSE(command->isActive());
    const std::string refused = line("fileManager.fileExists a/x.con");
    // The wording of the refusal is left open; it only must not look like an answer from the
    // command.
    EXPECT_NE(refused, "1");
    EXPECT_NE(refused, "0");
}

}  // namespace
}  // namespace filemanagercommandstest
