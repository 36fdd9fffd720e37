/*
 * Tests how a level's object scripts are picked from a folder listing, and how the server writes
 * its precache script. The first part needs no disk: parameterised cases pass made-up listings to
 * selectObjectScripts() and compare the resulting set. The second part writes real files, so its
 * fixture redirects two pieces of process-wide state, the current directory and the global file
 * manager, and puts both back after each test.
 */
#include "Game/GameLevel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <set>
#include <string>

#include "Engine/Core/RefPtr.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"
#include "Game/GameServer/GameServer.h"
#include "support/TempDir.h"

namespace gameleveltest {
namespace {

using kesk::orn2::io::FileInfo;

// The default size is not zero because empty files are left out of the selection; a case that
// wants that passes 0 itself.
FileInfo file(const std::string& path, uint32_t size = 10) {
    FileInfo info;
    info.path = path;
    info.size = size;
    return info;
}

// The size is not zero, so a folder such as "old.con" can only be skipped for being a folder, not
// for being empty.
FileInfo folder(const std::string& path) {
    FileInfo info = file(path, 4096);
    info.isDirectory = true;
    return info;
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct SelectionCase {
    const char* name;
    std::list<FileInfo> listing;
    bool aiLevel;
    std::set<std::string> expected;
};

class ObjectScriptSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ObjectScriptSelectionTest, PicksTheScriptsOfTheLevel) {
    const SelectionCase& c = GetParam();
    EXPECT_EQ(kesk::vd::selectObjectScripts("lvl/objects/", c.listing, c.aiLevel), c.expected);
}

// Names come out in lower case behind the given prefix, so "Crate.con" and "crate.con" fall
// together into one entry. On a plain level a script is dropped when a whole folder on its path is
// called "ai" in any case, with either kind of slash: "tanks\Ai\back.con" goes, while
// "tanks/aim.con" stays.
INSTANTIATE_TEST_SUITE_P(
    Listings, ObjectScriptSelectionTest,
    ::testing::Values(
        // Byte order of the lower-cased names: "B" sorts after "a" only once lower-cased.
        SelectionCase{"LowerCasedByteOrder",
                      {file("Zeta.con"), file("B/one.con"), file("a/Two.CON.con")},
                      false,
                      {"lvl/objects/a/two.con.con", "lvl/objects/b/one.con", "lvl/objects/zeta.con"}},
        SelectionCase{"EmptyFoldersAndForeignFilesSkipped",
                      {file("empty.con", 0), file("mesh.sm"), file("readme.txt"), folder("old.con"), file("kept.con")},
                      false,
                      {"lvl/objects/kept.con"}},
        SelectionCase{"AiFoldersSkippedOnPlainLevel",
                      {file("AI/top.con"), file("tanks/ai/deep.con"), file("tanks\\Ai\\back.con"),
                       file("tanks/aim.con"), file("tanks/main.con")},
                      false,
                      {"lvl/objects/tanks/aim.con", "lvl/objects/tanks/main.con"}},
        SelectionCase{"AiFoldersRunOnAiLevel",
                      {file("tanks/main.con"), file("AI/top.con"), file("tanks/ai/deep.con")},
                      true,
                      {"lvl/objects/ai/top.con", "lvl/objects/tanks/ai/deep.con", "lvl/objects/tanks/main.con"}},
        SelectionCase{"SameScriptTwiceRunsOnce",
                      {file("Crate.con"), file("crate.con")},
                      false,
                      {"lvl/objects/crate.con"}}),
    [](const ::testing::TestParamInfo<SelectionCase>& param) { return param.param.name; });

// "writePrecache" in a temporary installation folder, through a file manager over the Unix file system.
class WritePrecacheTest : public ::testing::Test {
protected:
    // Changing the directory makes relative level paths land in the temporary folder. The old
    // directory and manager are saved before they are replaced, as TearDown() needs them.
    void SetUp() override {
        m_previousDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        m_unix = new kesk::orn2::io::UnixFileSystem();
        m_files = new kesk::orn2::io::FileManager();
        m_files->setFileSystem(m_unix);
        m_previousManager = kesk::orn2::io::fileManager;
        kesk::orn2::io::fileManager = m_files;
    }
    // The global pointer is restored before the release, so it never refers to a manager already
    // given up. The manager goes before the file system it uses, and the directory is left before
    // m_dir is destroyed.
    void TearDown() override {
        kesk::orn2::io::fileManager = m_previousManager;
        m_files->release();
        m_unix->release();
        std::filesystem::current_path(m_previousDir);
    }
    // Binary mode keeps line ends as written. A file that cannot be opened gives an empty string,
    // which then fails the comparison.
    std::string read(const std::string& relative) const {
        std::ifstream in(m_dir.path() / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    vdtest::TempDir m_dir;
    std::filesystem::path m_previousDir;
    kesk::orn2::io::UnixFileSystem* m_unix = nullptr;
    kesk::orn2::io::FileManager* m_files = nullptr;
    kesk::orn2::io::IFileManager* m_previousManager = nullptr;
    // Created with the fixture, before SetUp() installs the test's manager, and destroyed after
    // TearDown() has removed it.
    kesk::orn2::RefPtr<kesk::vd::GameServer> m_server =
        kesk::orn2::RefPtr<kesk::vd::GameServer>::adopt(new kesk::vd::GameServer());
};

// Without replicated objects the script is its header and its closing line, in the level's folder.
TEST_F(WritePrecacheTest, WritesTheHeaderAndClosingLine) {
    // The test does not create this folder itself, so the write has to.
    m_server->setGameLevelPath("levels/sample/");
    ASSERT_TRUE(m_server->writePrecache());
    // The file layer writes names in lower case.
    EXPECT_EQ(read("levels/sample/precache.con"),
              "Rem\nRem PreCache Objects\nRem\n\nObject.active __VD_NONE__\nObject.active __VD_NONE__\n");
}

TEST_F(WritePrecacheTest, RefusesALevelPathThatCannotHoldTheFile) {
    { std::ofstream(m_dir.path() / "plain") << "x"; }
    // "plain" is an ordinary file, so no folder of that name can hold the script, and the failure
    // must come back as false.
    m_server->setGameLevelPath("plain/");
    EXPECT_FALSE(m_server->writePrecache());
}

}  // namespace
}  // namespace gameleveltest
