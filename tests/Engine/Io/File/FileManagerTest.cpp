/*
 * Checks how a FileManager picks between mounted archives and loose files on disk. The fixture
 * works in a temporary folder with a real Unix file system and a fake archive type whose files are
 * plain "entry=content" lines, so tests write archives as text, mount them and read paths back
 * through openText() and listed(). Mount order, folder depth, search roots and the archives-only
 * switch decide which source answers. The fixture keeps its own references to the file system and
 * the handler, so tests can inspect reference counts and the handler's record of opened paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/File/FileManager.h"
#include "FakeArchive.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace filemanagertest {
namespace {

namespace fs = std::filesystem;
using namespace kesk::orn2;
using namespace kesk::orn2::io;

// Reads in pieces of up to 64 bytes until read() returns 0. The stream is not released here; that
// stays with the caller.
std::string readAll(IStream* stream) {
    std::string text;
    char chunk[64];
    while (uint32_t n = stream->read(chunk, sizeof(chunk))) text.append(chunk, n);
    return text;
}

// A file manager over the Unix file system of a temporary working folder, with the fake archive type added.
class FileManagerTest : public ::testing::Test {
protected:
    vdtest::LogCapture m_log{c_DTWarning};
    void SetUp() override {
        // Mounts and opens use relative paths, so the process-wide working folder has to be the
        // temporary one before a test touches a file.
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
        m_unix = new UnixFileSystem();
        m_handler = new vdtest::FakeArchiveHandler();
        m_fm = new FileManager();
        m_fm->setFileSystem(m_unix);
        m_fm->addArchiveHandler(m_handler);
    }
    void TearDown() override {
        // The manager lets go of its references first; the fixture then drops the ones it kept
        // from creation.
        m_fm->release();
        m_handler->release();
        m_unix->release();
        fs::current_path(m_previous);
    }

    void write(const std::string& relative, const std::string& content) { m_dir.write(relative, content); }
    // An archive file: one "entry=content" line each.
    void writeArchive(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string text;
        for (const auto& [entry, content] : entries) text += entry + "=" + content + "\n";
        write(relative, text);
    }
    // The content of `path` as the file manager opens it for reading, or "<none>".
    std::string openText(const std::string& path) {
        INonlinearStream* s = m_fm->open(path, FDOpenExisting, FARead, 0);
        if (!s) return "<none>";
        std::string text = readAll(s);
        // An opened stream comes with a reference for the caller, so each successful open must be
        // paired with a release.
        s->release();
        return text;
    }
    std::set<std::string> listed(const std::string& path, bool recursive) {
        std::list<FileInfo> out;
        const uint32_t count = m_fm->listDirectory(path, recursive, out);
        // Starting from an empty list, the returned count must equal the number of records added.
        // The set built below drops order and would hide a repeated path.
        EXPECT_EQ(count, out.size());
        std::set<std::string> names;
        for (const FileInfo& info : out) names.insert(info.path);
        return names;
    }

    vdtest::TempDir m_dir;
    fs::path m_previous;
    UnixFileSystem* m_unix = nullptr;
    vdtest::FakeArchiveHandler* m_handler = nullptr;
    FileManager* m_fm = nullptr;
};

// A parent step cancels the folder before it, and a step with nothing left to cancel stays:
// a/../../x becomes ../x. Leading slashes go, a closing slash is kept, and a final ".." without a
// slash after it is not resolved, so a/b/.. comes back unchanged.
TEST(FileManagerPaths, NormalizePathCollapsesSlashesAndParentSteps) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b/../c", "a/c"},   {"b/../c", "c"},           {"//a///b", "a/b"},      {"/a/b/", "a/b/"},
        {"a/b/c/../../d", "a/d"}, {"a/../../x", "../x"}, {"../x", "../x"},        {"", ""},
        {"/", ""},             {"a/b/..", "a/b/.."},
    };
    for (const Case& c : cases) EXPECT_EQ(FileManager::normalizePath(c.in), c.out) << c.in;
}

TEST_F(FileManagerTest, EmptyPathFindsNothing) {
    write("x.con", "x");
    EXPECT_EQ(m_fm->open("", FDOpenExisting, FARead, 0), nullptr);
    EXPECT_FALSE(m_fm->fileExists(""));
    // The list starts with one record, so both clearing it and adding to it would change its size.
    std::list<FileInfo> out(1);
    EXPECT_EQ(m_fm->listDirectory("", false, out), 0u);
    EXPECT_EQ(out.size(), 1u) << "the output list stays untouched";
    FileInfo info;
    EXPECT_FALSE(m_fm->getFileInfo("", info));
}

// a_001.okr and a.okr both serve folder a. The one mounted first is asked first, whatever its
// number, so the same two files give "patch" or "base" depending on the order of the calls.
TEST_F(FileManagerTest, NumberedPartsShareTheBaseMountInMountOrder) {
    writeArchive("mod/archives/a.okr", {{"a/x.con", "base"}, {"a/only_base.con", "b"}});
    writeArchive("mod/archives/a_001.okr", {{"a/x.con", "patch"}});

    ASSERT_TRUE(m_fm->mountArchive("mod/Archives", "a_001.okr"));
    ASSERT_TRUE(m_fm->mountArchive("mod/Archives/", "a.okr"));
    // A folder given without its closing slash gets one, and the handler receives the spelling of
    // the call although the folder on disk is mod/archives.
    EXPECT_EQ(m_handler->openedPaths, (std::vector<std::string>{"mod/Archives/a_001.okr", "mod/Archives/a.okr"}));
    EXPECT_EQ(openText("a/x.con"), "patch");
    EXPECT_TRUE(lastOpenFromArchive);
    EXPECT_EQ(openText("a/only_base.con"), "b") << "a part that lacks the entry passes it on";

    // The mounts are dropped to repeat the test in reverse order. No loose a/x.con exists, so
    // nothing answers in between.
    m_fm->unmountAllArchives();
    EXPECT_EQ(openText("a/x.con"), "<none>");
    ASSERT_TRUE(m_fm->mountArchive("mod/Archives/", "a.okr"));
    ASSERT_TRUE(m_fm->mountArchive("mod/Archives/", "a_001.okr"));
    EXPECT_EQ(openText("a/x.con"), "base");
    EXPECT_EQ(openText("A\\X.CON"), "base") << "mount and entry names ignore case; '\\' counts as '/'";
}

// An underscore followed by digits is cut, while foo_ has no digits and keeps its underscore. For
// maps/level_2/x.okr the entry lies under maps/level, with neither _2 nor x in its path.
TEST_F(FileManagerTest, MountNamesKeepFoldersAndCutNumberedSuffixes) {
    struct Case {
        const char* file;
        const char* entry;  // an entry that the archive's mount must serve
    } cases[] = {
        {"texture_001.okr", "texture/t.con"},
        {"maps/level_2/x.okr", "maps/level/t.con"},
        {"foo_.okr", "foo_/t.con"},
        {"Vd2740/Levels/berlin.okr", "vd2740/levels/berlin/t.con"},
    };
    for (const Case& c : cases) {
        // Each row starts without mounts, so an archive from an earlier row cannot answer for it.
        m_fm->unmountAllArchives();
        // The file is stored in lower case but mounted with the row's spelling, so the Vd2740 row
        // also needs a look-up that ignores case on disk. The row's file name serves as content
        // and shows which archive answered.
        writeArchive(std::string("mod/archives/") + toLowerCase(c.file), {{c.entry, c.file}});
        ASSERT_TRUE(m_fm->mountArchive("mod/archives/", c.file)) << c.file;
        EXPECT_EQ(openText(c.entry), c.file);
    }
}

// open() falls back to the loose file when no archive of the mount has the path. fileExists(),
// getFileInfo() and listDirectory() have no such fallback, so a file that can be opened may still
// be reported as absent.
TEST_F(FileManagerTest, LooseFilesInAMountedFolder) {
    writeArchive("mod/archives/a.okr", {{"a/x.con", "entry"}});
    write("a/y.con", "loose");
    ASSERT_TRUE(m_fm->mountArchive("mod/archives/", "a.okr"));

    EXPECT_EQ(openText("a/y.con"), "loose");
    // The flag describes the latest open, so it must be checked before another file is opened.
    EXPECT_FALSE(lastOpenFromArchive);
    EXPECT_FALSE(m_fm->fileExists("a/y.con")) << "only the archives answer for a covered folder";
    EXPECT_TRUE(m_fm->fileExists("a/x.con"));
    EXPECT_EQ(listed("a", false), (std::set<std::string>{"x.con"}));
    FileInfo info;
    EXPECT_FALSE(m_fm->getFileInfo("a/y.con", info));
    ASSERT_TRUE(m_fm->getFileInfo("A/X.CON", info));
    // The path comes back in the caller's spelling, not as the archive stores it. The size is that
    // of the content "entry", 5 bytes.
    EXPECT_EQ(info.path, "A/X.CON");
    EXPECT_EQ(info.size, 5u);

    // Archives-only mode switches off the loose fallback for reading; entries in archives still
    // open, and clearing the mode brings the fallback back.
    m_fm->setArchivesOnly(true);
    EXPECT_EQ(openText("a/y.con"), "<none>");
    EXPECT_EQ(openText("a/x.con"), "entry");
    m_fm->setArchivesOnly(false);
    EXPECT_EQ(openText("a/y.con"), "loose");
}

// levels.okr also holds an entry below berlin, which berlin.okr then covers. That entry is out of
// reach while both are mounted, because the look-up stops at the deepest mount even when it lacks
// the file.
TEST_F(FileManagerTest, TheDeepestMountedFolderAnswers) {
    writeArchive("mod/archives/vd2740/levels.okr", {{"vd2740/levels/berlin/ai/x.con", "levels"},
                                                    {"vd2740/levels/paris/x.con", "levels"}});
    writeArchive("mod/archives/vd2740/levels/berlin.okr", {{"vd2740/levels/berlin/ai/y.con", "berlin"}});
    ASSERT_TRUE(m_fm->mountArchive("mod/archives/", "vd2740/levels.okr"));
    ASSERT_TRUE(m_fm->mountArchive("mod/archives/", "vd2740/levels/berlin.okr"));

    // No mount is named berlin/ai, so the look-up climbs one folder and finds the berlin mount.
    const std::vector<IArchive*>* berlin = m_fm->findArchive("vd2740/levels/berlin/ai/");
    ASSERT_NE(berlin, nullptr);
    ASSERT_EQ(berlin->size(), 1u);
    EXPECT_EQ(static_cast<vdtest::FakeArchive*>((*berlin)[0])->path(), "mod/archives/vd2740/levels/berlin.okr");
    // Equal pointers mean that both folders lead to the same mount. A folder above a mount, such
    // as vd2740/, is not covered by it.
    EXPECT_EQ(m_fm->findArchive("vd2740/levels/paris/"), m_fm->findArchive("vd2740/levels/"));
    EXPECT_EQ(m_fm->findArchive("vd2740/"), nullptr);
    EXPECT_EQ(m_fm->findArchive(""), nullptr);
    EXPECT_EQ(m_fm->findArchive("/"), nullptr);

    EXPECT_EQ(openText("vd2740/levels/berlin/ai/y.con"), "berlin");
    EXPECT_EQ(openText("vd2740/levels/berlin/ai/x.con"), "<none>") << "the shallower mount is not asked";
    EXPECT_EQ(openText("vd2740/levels/paris/x.con"), "levels");
    EXPECT_EQ(m_fm->findArchive("vd2740//levels/x/../paris/"), m_fm->findArchive("vd2740/levels/"))
        << "the folder is normalised for the look-up";
}

// init.con is tried as it stands, then as other/init.con and then as lvl/init.con. A path built
// from a root follows the same mount rules as one given in full.
TEST_F(FileManagerTest, SearchRootsAreTriedAfterThePlainPath) {
    write("lvl/init.con", "root");
    writeArchive("mod/archives/lvl.okr", {{"lvl/fromarchive.con", "archive"}});
    ASSERT_TRUE(m_fm->mountArchive("mod/archives/", "lvl.okr"));
    m_fm->addSearchRoot("other");
    m_fm->addSearchRoot("lvl");

    EXPECT_EQ(openText("init.con"), "root");
    EXPECT_EQ(openText("fromarchive.con"), "archive");
    EXPECT_TRUE(lastOpenFromArchive);
    EXPECT_FALSE(m_fm->fileExists("init.con")) << "the root's folder is covered by the mount 'lvl'";
    EXPECT_TRUE(m_fm->fileExists("fromarchive.con"));

    // A file at the plain path wins over the roots. It lies in no mounted folder, so fileExists()
    // now finds it on disk as well.
    write("init.con", "top");
    EXPECT_EQ(openText("init.con"), "top");
    EXPECT_TRUE(m_fm->fileExists("init.con"));

    // The new list replaces both roots added above, which leaves only the plain path to try.
    m_fm->setSearchRoots({});
    EXPECT_EQ(openText("fromarchive.con"), "<none>");
}

// Write access goes to the real file system even inside a mounted folder, so a loose file can
// exist beside an archive entry of the same path.
TEST_F(FileManagerTest, OpensForWritingNeverGoToArchives) {
    writeArchive("mod/archives/a.okr", {{"a/x.con", "entry"}});
    ASSERT_TRUE(m_fm->mountArchive("mod/archives/", "a.okr"));
    vdtest::FakeArchive* archive = m_handler->archives.at(0);

    INonlinearStream* created = m_fm->open("a/new.con", FDCreateAlways, FAWrite, 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->write("new", 3), 3u);
    created->release();
    EXPECT_EQ(m_dir.read("a/new.con"), "new");

    // An existing entry opened for writing: no loose file exists, so nothing opens, and the archive is not asked.
    const int opensBefore = archive->opens;
    // Read-write access is treated like write access: wanting to read as well does not bring the
    // archive back in.
    EXPECT_EQ(m_fm->open("a/x.con", FDOpenExisting, FAWrite, 0), nullptr);
    EXPECT_EQ(m_fm->open("a/x.con", FDOpenExisting, FAReadWrite, 0), nullptr);
    EXPECT_EQ(archive->opens, opensBefore);

    // ...and with a loose file it is the loose file, in archives-only mode too.
    write("a/x.con", "loose");
    m_fm->setArchivesOnly(true);
    INonlinearStream* updated = m_fm->open("a/x.con", FDOpenExisting, FAWrite, 0);
    ASSERT_NE(updated, nullptr);
    EXPECT_FALSE(lastOpenFromArchive);
    // Five bytes replace five, so the file must read back as exactly LOOSE.
    updated->write("LOOSE", 5);
    updated->release();
    EXPECT_EQ(m_dir.read("a/x.con"), "LOOSE");
    // Archives-only mode is still on, so reading gives the archive's entry and not the text just
    // written to disk.
    EXPECT_EQ(openText("a/x.con"), "entry");
}

// The whole extension has to match: ok is too short and okrx only begins with okr. The check comes
// before any open, which the handler's empty record shows. missing.okr passes it and fails later,
// in the handler.
TEST_F(FileManagerTest, MountArchiveRefusesUnservedExtensionsWithoutOpening) {
    write("dir/archives/readme.txt", "a=b\n");
    write("dir/archives/short.ok", "a=b\n");
    write("dir/archives/x.okrx", "a=b\n");
    EXPECT_FALSE(m_fm->mountArchive("dir/Archives/", "readme.txt"));
    EXPECT_FALSE(m_fm->mountArchive("dir/Archives/", "short.ok"));
    EXPECT_FALSE(m_fm->mountArchive("dir/Archives/", "x.okrx"));
    EXPECT_FALSE(m_fm->mountArchive("dir/Archives/", "noextension"));
    EXPECT_TRUE(m_handler->openedPaths.empty());
    EXPECT_FALSE(m_fm->mountArchive("dir/Archives/", "missing.okr")) << "the handler cannot open it";
    EXPECT_EQ(m_handler->openedPaths, (std::vector<std::string>{"dir/Archives/missing.okr"}));
}

TEST_F(FileManagerTest, HandlersAreChosenByExtension) {
    // One handler can serve several extensions, given as a list separated by spaces.
    auto* zip = new vdtest::FakeArchiveHandler("zip pk3");
    m_fm->addArchiveHandler(zip);
    // One reference belongs to this test and one to the manager's list.
    EXPECT_EQ(zip->refCount(), 2u);
    writeArchive("z/pack.pk3", {{"pack/a.con", "zipped"}});

    // openArchive() hands the archive to the caller without mounting it, so the test releases it
    // itself.
    IArchive* opened = m_fm->openArchive("z/pack.pk3", false);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getArchiveHandler(), zip);
    opened->release();
    EXPECT_EQ(m_fm->openArchive("z/pack", false), nullptr);
    EXPECT_TRUE(m_handler->openedPaths.empty()) << "the first handler does not serve PK3";

    ASSERT_TRUE(m_fm->mountArchive("z", "pack.pk3"));
    EXPECT_EQ(openText("pack/a.con"), "zipped");

    // Removal gives back the manager's reference. The test's own keeps zip alive for the second
    // removal, which must not release it again.
    m_fm->removeArchiveHandler(zip);
    EXPECT_EQ(zip->refCount(), 1u);
    EXPECT_FALSE(m_fm->mountArchive("z", "pack.pk3")) << "its extensions left the list with it";
    m_fm->removeArchiveHandler(zip);  // not in the list: nothing to release
    EXPECT_EQ(zip->refCount(), 1u);
    zip->release();
}

// a_001.okr is mounted first, so its x.con hides the one in a.okr. The two contents differ in
// length, 5 bytes against 8, so the size shows which archive a record came from.
TEST_F(FileManagerTest, ListingsMergeArchivesFirstOneWins) {
    writeArchive("m/archives/a_001.okr", {{"a/x.con", "patch"}, {"a/sub/z.con", "z"}});
    writeArchive("m/archives/a.okr", {{"a/x.con", "base----"}, {"a/y.con", "y"}});
    writeArchive("m/archives/a/deep.okr", {{"a/deep/d.con", "d"}});
    write("a/loose.con", "loose");
    write("free/one.con", "1");
    ASSERT_TRUE(m_fm->mountArchive("m/archives/", "a_001.okr"));
    ASSERT_TRUE(m_fm->mountArchive("m/archives/", "a.okr"));
    ASSERT_TRUE(m_fm->mountArchive("m/archives/", "a/deep.okr"));

    std::list<FileInfo> out;
    // The count would expose a repeated x.con. Only x.con and y.con lie directly in a; sub/z.con
    // is one folder deeper and deep/ has its own mount.
    ASSERT_EQ(m_fm->listDirectory("a", false, out), 2u);
    for (const FileInfo& info : out) {
        if (info.path == "x.con") {
            EXPECT_EQ(info.size, 5u) << "the first archive that lists a path wins";
        }
    }
    // A recursive listing also takes in mounts below the folder, with paths relative to the folder
    // asked for. a/loose.con is left out because the mount covers it.
    EXPECT_EQ(listed("a", true), (std::set<std::string>{"x.con", "y.con", "sub/z.con", "deep/d.con"}));
    EXPECT_EQ(listed("a/deep", false), (std::set<std::string>{"d.con"}));
    EXPECT_EQ(listed("free", false), (std::set<std::string>{"one.con"})) << "no mount: the real folder";
    EXPECT_EQ(listed("nothing", false), (std::set<std::string>{}));
}

// Deleting, moving, copying and whole-file reading work on the real file system alone, so a path
// that exists only as an archive entry counts as absent.
TEST_F(FileManagerTest, ArchiveOnlyPathsCannotBeChangedOrReadWhole) {
    writeArchive("m/archives/a.okr", {{"a/x.con", "entry"}});
    ASSERT_TRUE(m_fm->mountArchive("m/archives/", "a.okr"));
    EXPECT_FALSE(m_fm->deleteFile("a/x.con"));
    EXPECT_FALSE(m_fm->moveFile("a/x.con", "a/y.con"));
    EXPECT_FALSE(m_fm->copyFile("a/x.con", "a/y.con", true));
    char buffer[16];
    // Starts at a value other than 0 to show that a failed read resets it.
    uint32_t got = 99;
    EXPECT_FALSE(m_fm->readFile("a/x.con", buffer, sizeof(buffer), got));
    EXPECT_EQ(got, 0u);

    // Loose files are served as the real file system serves them.
    ASSERT_TRUE(m_fm->writeFile("a/w.con", "abc", 3, true));
    ASSERT_TRUE(m_fm->readFile("a/w.con", buffer, sizeof(buffer), got));
    EXPECT_EQ(std::string(buffer, got), "abc");
    EXPECT_TRUE(m_fm->copyFile("a/w.con", "a/c.con", true));
    // With true as the last argument an existing destination is kept, so the same copy fails the
    // second time.
    EXPECT_FALSE(m_fm->copyFile("a/w.con", "a/c.con", true));
    EXPECT_TRUE(m_fm->moveFile("a/c.con", "a/m.con"));
    EXPECT_TRUE(m_fm->deleteFile("a/m.con"));
    EXPECT_FALSE(fs::exists(m_dir.path() / "a/m.con"));
}

// A merge lists a folder below the first path and mounts each archive it finds; the third argument
// narrows this to matching names, and an empty one lets all through. Both berlin.okr and
// berlin_001.okr match "berlin", while paris.okr does not.
TEST_F(FileManagerTest, MergeDirectoriesMountEveryMatchingArchive) {
    writeArchive("m/archives/vd2740/levels/berlin.okr", {{"vd2740/levels/berlin/x.con", "base"}});
    writeArchive("m/archives/vd2740/levels/berlin_001.okr",
                 {{"vd2740/levels/berlin/x.con", "part"}, {"vd2740/levels/berlin/p.con", "part"}});
    writeArchive("m/archives/vd2740/levels/paris.okr", {{"vd2740/levels/paris/x.con", "paris"}});
    writeArchive("m/archives/vd2740/levels/deeper/rome.okr", {{"vd2740/levels/deeper/rome/x.con", "rome"}});
    write("m/archives/vd2740/levels/readme.txt", "not an archive");

    EXPECT_TRUE(m_fm->addMergeDirectory("m/Archives", "Vd2740/Levels/", "berlin"));
    EXPECT_EQ(openText("vd2740/levels/berlin/x.con"), "base") << "listing order puts the base before its part";
    EXPECT_EQ(openText("vd2740/levels/berlin/p.con"), "part");
    EXPECT_EQ(openText("vd2740/levels/paris/x.con"), "<none>") << "filtered out";

    m_fm->unmountAllArchives();
    EXPECT_TRUE(m_fm->addMergeDirectory("m/archives/", "vd2740/levels/", ""));
    EXPECT_EQ(openText("vd2740/levels/paris/x.con"), "paris");
    EXPECT_EQ(openText("vd2740/levels/deeper/rome/x.con"), "rome") << "sub-folders are listed too";
    // The handler's record is not reset by unmounting: two opens come from the filtered merge,
    // then four from the full one, namely both berlin files, paris and rome.
    EXPECT_EQ(m_handler->openedPaths.size(), 2u + 4u) << "readme.txt and the folder are not opened";

    EXPECT_FALSE(m_fm->removeMergeDirectory("m/archives/"));
    EXPECT_EQ(openText("vd2740/levels/paris/x.con"), "paris") << "the archives stay mounted";
}

// Each added pair is its own record, and a removal takes out one record whose two paths both
// match, ignoring case, slash direction and a closing slash.
TEST_F(FileManagerTest, PathOverloadsAreRecordedAndRemovedIgnoringCase) {
    EXPECT_TRUE(m_fm->addPathOverload("/", "x"));
    EXPECT_TRUE(m_fm->removePathOverload("", "X/")) << "'/' is stored as the empty key";
    EXPECT_FALSE(m_fm->removePathOverload("/", "x"));

    EXPECT_TRUE(m_fm->addPathOverload("a\\b", "c"));
    EXPECT_TRUE(m_fm->addPathOverload("a\\b", "c"));
    // The first path matches but the second does not, so neither record is removed.
    EXPECT_FALSE(m_fm->removePathOverload("a/b", "d"));
    EXPECT_TRUE(m_fm->removePathOverload("A/B/", "C"));
    EXPECT_TRUE(m_fm->removePathOverload("a/b", "c/")) << "duplicates are kept";
    EXPECT_FALSE(m_fm->removePathOverload("a/b", "c"));
}

// Mounting the same file twice opens two separate archive objects, each with its own references.
TEST_F(FileManagerTest, ReferencesAreHeldAndReleased) {
    writeArchive("m/archives/a.okr", {{"a/x.con", "x"}});
    ASSERT_TRUE(m_fm->mountArchive("m/archives/", "a.okr"));
    ASSERT_TRUE(m_fm->mountArchive("m/archives/", "a.okr"));
    ASSERT_EQ(m_handler->archives.size(), 2u);
    vdtest::FakeArchive* first = m_handler->archives[0];
    EXPECT_EQ(first->refCount(), 2u) << "the mount table and the fake's own list";
    m_fm->unmountAllArchives();
    // Only the handler's list still holds the archive, which keeps it valid for this check.
    EXPECT_EQ(first->refCount(), 1u);

    // The fixture and the manager hold one reference each. Setting another file system must move
    // the manager's reference to it.
    EXPECT_EQ(m_unix->refCount(), 2u);
    EXPECT_EQ(m_fm->getFileSystem(), m_unix);
    auto* other = new UnixFileSystem();
    m_fm->setFileSystem(other);
    EXPECT_EQ(m_unix->refCount(), 1u);
    EXPECT_EQ(other->refCount(), 2u);
    m_fm->setFileSystem(other);  // the same one again keeps its reference
    EXPECT_EQ(other->refCount(), 2u);
    // The manager's reference keeps this one alive until TearDown() releases the manager.
    other->release();
    // Pointers to different bases of one object can differ, so the expected value is the IBase
    // reached through IFileManager.
    EXPECT_EQ(m_fm->queryInterface(IID_IFileManager), static_cast<IBase*>(static_cast<IFileManager*>(m_fm)));
    EXPECT_EQ(m_fm->queryInterface(IID_IFileSystem), m_fm->queryInterface(IID_IBase));
    EXPECT_EQ(m_fm->queryInterface(IID_IArchive), nullptr);
}

TEST_F(FileManagerTest, WithoutAFileSystemNothingIsFound) {
    FileManager* bare = new FileManager();
    // The file really is in the working folder, so each failed look-up comes from the absent file
    // system and not from an absent file.
    write("x.con", "x");
    EXPECT_EQ(bare->open("x.con", FDOpenExisting, FARead, 0), nullptr);
    EXPECT_EQ(bare->open("x.con", FDCreateAlways, FAWrite, 0), nullptr);
    EXPECT_FALSE(bare->fileExists("x.con"));
    EXPECT_FALSE(bare->deleteFile("x.con"));
    // A merge succeeds even when it cannot list anything, so true does not mean that an archive
    // was mounted.
    EXPECT_TRUE(bare->addMergeDirectory("a", "b", ""));
    bare->update();
    bare->release();
    // The failed deleteFile() and the refused create above left the file in place.
    EXPECT_TRUE(fs::exists(m_dir.path() / "x.con"));
}

// The call returns null and logs exactly one warning that points to findArchive().
TEST_F(FileManagerTest, TheMergeFolderLookUpWarnsAndFindsNothing) {
    EXPECT_EQ(m_fm->findMergeDir("m/archives/"), nullptr);
    EXPECT_EQ(m_log.texts(), (std::vector<std::string>{"DO NOT USE findMergeDir, use findArchive() instead!"}));
}

}  // namespace
}  // namespace filemanagertest
