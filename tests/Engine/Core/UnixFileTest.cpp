/*
 * Runs UnixFileSystem and UnixFileStream against real files in a temporary folder. The base
 * fixture moves the process into that folder, so relative paths given to the file system resolve
 * there, while its helpers prepare and inspect the same files without going through the code under
 * test. A derived fixture swaps the global classManager for an empty one, into which a fake module
 * can register a buffered stream class. Streams are reference counted, so what open and clone hand
 * out has to be released. Working folder, classManager and loadStats belong to the whole process,
 * so whatever a test changes there must be put back before the next one runs.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IModule.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/UnixFileStream.h"
#include "Engine/Core/UnixFileSystem.h"
#include "support/TempDir.h"

namespace unixfiletest {
namespace {

namespace fs = std::filesystem;
using namespace kesk::orn2;
using namespace kesk::orn2::io;

uint32_t modeOf(const fs::path& p) {
    struct stat st;
    // The mask drops the file type bits and keeps the permissions. No masked mode can equal
    // 0xFFFFFFFF, so a missing file fails a comparison with, say, 0600 instead of passing by
    // chance. stat follows symbolic links.
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFF;
}

// Reads from the current position until read returns 0, so an error looks the same as the end of
// the stream. Content longer than 64 bytes takes several rounds.
std::string readAll(IStream* stream) {
    std::string text;
    char chunk[64];
    while (uint32_t n = stream->read(chunk, sizeof(chunk))) text.append(chunk, n);
    return text;
}

// Stands in for the io file module's buffered stream: passes reads through and shows what it was given.
class FakeBufferedStream : public IBufferedStream, public INonlinearStream {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        // The object has two interface bases. The general ids go through the IBufferedStream one,
        // so asking for IBase twice gives the same pointer.
        if (id == IID_IBase || id == IID_IStream || id == IID_IBufferedStream) return interfaceOf<IBufferedStream>(this);
        if (id == IID_INonlinearStream) return interfaceOf<INonlinearStream>(this);
        return nullptr;
    }
    void setStream(IStream* stream) override {
        // The new stream is referenced before the old one is released, so setting the stream
        // already held cannot destroy it in between. Null just detaches the current one.
        if (stream) stream->addRef();
        if (m_source) m_source->release();
        m_source = stream;
    }
    // A borrowed pointer: no reference is added, so the caller must not release it. The reference
    // count check on the source in the buffering test depends on this.
    IStream* getStream() override { return m_source; }
    void setBufferSize(uint32_t) override {}
    uint32_t getBufferSize() override { return 65536; }
    // Goes straight to the source, so setStream must have supplied one before the first read.
    uint32_t read(void* buffer, uint32_t length) override { return m_source->read(buffer, length); }
    uint32_t write(const void*, uint32_t) override { return 0; }
    bool skip(uint32_t) override { return false; }
    uint32_t bytesLeft() override { return 0; }
    IStream* clone() override { return nullptr; }
    bool canRead() override { return true; }
    bool canWrite() override { return false; }
    bool seek(uint32_t, int32_t) override { return false; }
    uint32_t tell() override { return 0; }
    uint32_t size() override { return 0; }

private:
    // Private, so outside code cannot delete the object and has to use release. The last release
    // also gives up the source, which is how releasing the buffered stream closes the file
    // underneath.
    ~FakeBufferedStream() override {
        if (m_source) m_source->release();
    }
    IStream* m_source = nullptr;
};

class FakeFileModule : public IModule {
    VD_IMPLEMENT_REFCOUNT
public:
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IClassServer || id == IID_IModule ? this : nullptr;
    }
    void getClasses(std::vector<ClassInfo>& classes) override {
        // The entry joins an id and a name to a factory, so the class manager can create the
        // stream without knowing its type.
        classes.push_back({0xFFB8F1FA, "kesk.orn2.io.Stream.Buffered", createObject<FakeBufferedStream>});
    }
    void getSingletons(std::vector<SingletonInfo>&) override {}
    bool init() override { return true; }
    bool shutdown() override { return true; }
};

// Works inside a temporary folder whose own name has capitals: paths given to the file system are relative, so
// they are lower-cased while the working folder keeps its case.
class UnixFileTest : public ::testing::Test {
protected:
    // The former working folder is recorded before anything changes, since TearDown has to return
    // to it. m_root is also used after the process has moved into it, so it must be an absolute
    // path.
    void SetUp() override {
        m_previous = fs::current_path();
        m_root = m_dir.path() / "CaseKept";
        fs::create_directories(m_root);
        fs::current_path(m_root);
        m_fs = new UnixFileSystem();
    }
    void TearDown() override {
        // m_dir is destroyed only after TearDown, so by then the process no longer stands inside
        // the temporary folder.
        fs::current_path(m_previous);
        m_fs->release();
    }

    // Keeps the case of the name as given, unlike the file system under test. That lets tests
    // create files the file system cannot reach by name.
    fs::path write(const std::string& relative, const std::string& content) {
        return m_dir.write("CaseKept/" + relative, content);
    }
    std::string read(const std::string& relative) { return m_dir.read("CaseKept/" + relative); }
    // symlink_status does not follow links, so a dangling link counts as present. The name must
    // match the disk exactly, capitals included.
    bool onDisk(const std::string& relative) { return fs::exists(fs::symlink_status(m_root / relative)); }
    // Direct children only. A set makes comparisons independent of the order in which the platform
    // lists them.
    std::set<std::string> namesIn(const std::string& relative) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_root / relative)) names.insert(e.path().filename().string());
        return names;
    }

    // The plain stream (flag bit 0 switches the read buffer off).
    UnixFileStream* openPlain(const std::string& path, uint32_t disposition, uint32_t access) {
        INonlinearStream* s = m_fs->open(path, disposition, access, 1);
        // A stream of another type gives null just like a failed open, so a caller's null check
        // covers both. A stream that is returned carries a reference for the caller to release.
        return s ? dynamic_cast<UnixFileStream*>(s) : nullptr;
    }

    vdtest::TempDir m_dir;
    fs::path m_root;
    fs::path m_previous;
    // Holds the reference from new until TearDown. Open streams add their own, which the clone
    // test counts.
    UnixFileSystem* m_fs = nullptr;
};

// Each backslash becomes one slash and doubled separators are not merged, so two backslashes
// before Server come out as two slashes. Bytes outside ASCII pass unchanged: the byte C9 stays C9
// while TXT beside it becomes txt.
TEST(UnixFileSystemPaths, NormalizePathLowersAndUsesSlashes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Mods\\VD2740\\Init.con", "mods/vd2740/init.con"},
        {"a/B\\c", "a/b/c"},
        {"\\\\Server//X", "//server//x"},
        {"", ""},
        {"caf\xC9/\xC9.TXT", "caf\xC9/\xC9.txt"},  // only ASCII letters fold
    };
    for (const Case& c : cases) EXPECT_EQ(UnixFileSystem::normalizePath(c.in), c.out) << c.in;
}

// A class manager of the test's own, so the stand-in class leaves the process-wide registry untouched.
class UnixFileBufferingTest : public UnixFileTest {
protected:
    // The base fixture makes m_fs before the swap, so these tests rely on open consulting
    // classManager at the time of the call.
    void SetUp() override {
        UnixFileTest::SetUp();
        m_saved = classManager;
        classManager = new ClassManager();
    }
    // Undoes SetUp in reverse: the test's manager goes first, then the saved one is back in place
    // before the base fixture releases m_fs.
    void TearDown() override {
        classManager->release();
        classManager = m_saved;
        UnixFileTest::TearDown();
    }
    void registerBufferedClass() {
        FakeFileModule* module = new FakeFileModule();
        classManager->registerModule(module);
        // Gives up the reference from new, which leaves the registered module to the class
        // manager.
        module->release();
    }
    IClassManager* m_saved = nullptr;
};

// Checks the ownership chain: the caller holds the buffered stream, which alone holds the plain
// stream, which holds the descriptor. One release by the caller must therefore take down all
// three.
TEST_F(UnixFileBufferingTest, PlainReadsOfExistingFilesComeBuffered) {
    registerBufferedClass();
    write("b.txt", "buffered");
    INonlinearStream* s = m_fs->open("B.TXT", FDOpenExisting, FARead, 0);
    ASSERT_NE(s, nullptr);
    auto* buffered = dynamic_cast<FakeBufferedStream*>(s);
    ASSERT_NE(buffered, nullptr);
    EXPECT_EQ(buffered->refCount(), 1u) << "the caller owns the one reference";
    auto* source = dynamic_cast<UnixFileStream*>(buffered->getStream());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->refCount(), 1u) << "held by the buffered stream alone";
    // Taken now because the source no longer exists after the release below, when the number is
    // looked up again.
    const int fd = source->descriptor();
    EXPECT_EQ(readAll(s), "buffered");
    s->release();
    EXPECT_EQ(openFileDescriptors().count(fd), 0u);

    // Any other open, or either unbuffered flag bit, gives the plain stream.
    struct Case {
        uint32_t disposition, access, flags;
    } plain[] = {{FDOpenExisting, FARead, 1},       {FDOpenExisting, FARead, 2},  {FDOpenExisting, FAReadWrite, 0},
                 {FDOpenAlways, FARead, 0},         {FDCreateAlways, FAWrite, 0}};
    // The rows share one file and the last one empties it, so the contents have to be checked
    // before this loop.
    for (const Case& c : plain) {
        INonlinearStream* p = m_fs->open("b.txt", c.disposition, c.access, c.flags);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(dynamic_cast<UnixFileStream*>(p), nullptr) << c.disposition << " " << c.access << " " << c.flags;
        p->release();
    }
    // A failed open makes no buffered stream.
    EXPECT_EQ(m_fs->open("missing.txt", FDOpenExisting, FARead, 0), nullptr);
}

// The same arguments that give a buffered stream elsewhere. Here the class manager is empty, and
// open must fall back to the plain stream instead of failing.
TEST_F(UnixFileBufferingTest, WithoutABufferedClassThePlainStreamServes) {
    write("p.txt", "plain");
    INonlinearStream* s = m_fs->open("p.txt", FDOpenExisting, FARead, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(dynamic_cast<UnixFileStream*>(s), nullptr);
    EXPECT_EQ(readAll(s), "plain");
    s->release();
}

// Takes one file through the calls that lower their paths. The file on disk is lower-case
// throughout, so each success shows that the given spelling was converted before the lookup.
TEST_F(UnixFileTest, CapitalsAndBackslashesFindTheLowerCaseFile) {
    write("data/readme.txt", "hello");
    EXPECT_TRUE(m_fs->fileExists("DATA\\ReadMe.TXT"));
    INonlinearStream* s = m_fs->open("Data\\README.txt", FDOpenExisting, FARead, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(readAll(s), "hello");
    s->release();
    char buffer[16];
    uint32_t got = 0;
    EXPECT_TRUE(m_fs->readFile("DATA/README.TXT", buffer, sizeof(buffer), got));
    EXPECT_EQ(std::string(buffer, got), "hello");
    FileInfo info;
    EXPECT_TRUE(m_fs->getFileInfo("Data\\ReadMe.txt", info));
    // The reported path is the converted one, not the spelling the caller passed.
    EXPECT_EQ(info.path, "data/readme.txt");
    // Both ends of a move are lowered, so the target appears on disk as data/moved.txt.
    EXPECT_TRUE(m_fs->moveFile("DATA\\README.TXT", "Data\\Moved.TXT"));
    EXPECT_TRUE(onDisk("data/moved.txt"));
    EXPECT_TRUE(m_fs->deleteFile("DATA\\MOVED.txt"));
    EXPECT_FALSE(onDisk("data/moved.txt"));
}

// Most calls look for upper.txt, which does not exist on a disk that distinguishes case. A listing
// takes its names from the folder itself, and a copy uses both paths as given, so those two still
// work.
TEST_F(UnixFileTest, AFileNamedWithCapitalsIsOnlyListedAndCopied) {
    write("Upper.Txt", "abc");
    EXPECT_FALSE(m_fs->fileExists("Upper.Txt"));
    EXPECT_EQ(m_fs->open("Upper.Txt", FDOpenExisting, FARead, 1), nullptr);
    char buffer[8];
    // Starts at a value other than zero, so the check below proves that a failed read resets the
    // count.
    uint32_t got = 7;
    EXPECT_FALSE(m_fs->readFile("Upper.Txt", buffer, sizeof(buffer), got));
    EXPECT_EQ(got, 0u);
    FileInfo info;
    EXPECT_FALSE(m_fs->getFileInfo("Upper.Txt", info));
    EXPECT_FALSE(m_fs->deleteFile("Upper.Txt"));
    EXPECT_FALSE(m_fs->moveFile("Upper.Txt", "other.txt"));

    std::list<FileInfo> listed;
    ASSERT_EQ(m_fs->listDirectory(".", false, listed), 1u);
    EXPECT_EQ(listed.front().path, "Upper.Txt");
    EXPECT_TRUE(m_fs->copyFile("Upper.Txt", "Copy.Txt", false));
    EXPECT_EQ(read("Copy.Txt"), "abc");
    EXPECT_TRUE(onDisk("Upper.Txt"));
}

// Content after the open tells the dispositions apart: FDCreateAlways empties an existing file,
// FDOpenExisting and FDOpenAlways keep it, and a refused FDCreateNew leaves it alone. A
// disposition of 4 and an access of 3 are refused even where the file exists or could be made, and
// the refusal creates nothing.
TEST_F(UnixFileTest, OpenFollowsDispositionAndAccess) {
    struct Case {
        uint32_t disposition;
        uint32_t access;
        bool exists;
        bool opens;
        const char* contentAfter;  // null: no file
    } cases[] = {
        {FDCreateAlways, FAWrite, false, true, ""},
        {FDCreateAlways, FAReadWrite, true, true, ""},
        {FDCreateNew, FAWrite, false, true, ""},
        {FDCreateNew, FAWrite, true, false, "old"},
        {FDOpenExisting, FARead, false, false, nullptr},
        {FDOpenExisting, FAReadWrite, true, true, "old"},
        {FDOpenAlways, FAWrite, false, true, ""},
        {FDOpenAlways, FARead, true, true, "old"},
        {4, FARead, true, false, "old"},
        {FDOpenAlways, 3, false, false, nullptr},
    };
    int i = 0;
    for (const Case& c : cases) {
        // A fresh name for each row, so a file left by one row cannot change the outcome of the
        // next.
        const std::string name = "f" + std::to_string(i++) + ".txt";
        if (c.exists) write(name, "old");
        UnixFileStream* s = openPlain(name, c.disposition, c.access);
        EXPECT_EQ(s != nullptr, c.opens) << name;
        if (s) s->release();
        EXPECT_EQ(onDisk(name), c.contentAfter != nullptr) << name;
        // The second look at the disk avoids reading a file whose absence has just been reported
        // as a failure.
        if (c.contentAfter && onDisk(name)) {
            EXPECT_EQ(read(name), c.contentAfter) << name;
        }
    }
}

TEST_F(UnixFileTest, CreatingOpensMakeMissingFoldersPrivate) {
    for (uint32_t disposition : {FDCreateAlways, FDCreateNew}) {
        // Separate folders for the two dispositions: the second pass must find its folders missing
        // too, and FDCreateNew would refuse a file left by the first.
        const std::string folder = "made" + std::to_string(disposition);
        UnixFileStream* s = openPlain(folder + "\\Sub\\F.bin", disposition, FAWrite);
        ASSERT_NE(s, nullptr);
        s->release();
        // The modes are exact, so the test needs a umask that leaves the owner's bits alone.
        EXPECT_EQ(modeOf(m_root / folder), 0700u);
        EXPECT_EQ(modeOf(m_root / folder / "sub"), 0700u);
        EXPECT_EQ(modeOf(m_root / folder / "sub/f.bin"), 0600u);
    }
    // The other dispositions do not create folders.
    EXPECT_EQ(openPlain("none/f.bin", FDOpenAlways, FAWrite), nullptr);
    EXPECT_FALSE(onDisk("none"));
}

TEST_F(UnixFileTest, AccessDecidesWhatTheStreamDoes) {
    struct Case {
        uint32_t access;
        bool reads;
        bool writes;
    } cases[] = {{FARead, true, false}, {FAReadWrite, true, true}, {FAWrite, false, true}};
    for (const Case& c : cases) {
        // Written anew for each row because the rows that can write change the file.
        write("a.txt", "abc");
        UnixFileStream* s = openPlain("a.txt", FDOpenExisting, c.access);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->canRead(), c.reads) << c.access;
        EXPECT_EQ(s->canWrite(), c.writes) << c.access;
        char buffer[4];
        // A stream without the needed access reports 0 bytes, the same answer as at the end of the
        // file. Callers have to ask canRead or canWrite to tell the two apart.
        EXPECT_EQ(s->read(buffer, 1), c.reads ? 1u : 0u) << c.access;
        EXPECT_EQ(s->write("x", 1), c.writes ? 1u : 0u) << c.access;
        EXPECT_EQ(s->read(buffer, 0), 0u);
        EXPECT_EQ(s->write("x", 0), 0u);
        s->release();
    }
}

TEST_F(UnixFileTest, SeekTellSizeAndSkip) {
    UnixFileStream* s = openPlain("s.bin", FDCreateAlways, FAReadWrite);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->write("0123456789", 10), 10u);
    EXPECT_EQ(s->size(), 10u);
    EXPECT_EQ(s->tell(), 10u);
    EXPECT_EQ(s->bytesLeft(), 0u);

    // From here the position moves 2, then 5 after three bytes, then 10 - 4 = 6 from the end, then
    // 5 by way of the unknown origin.
    EXPECT_TRUE(s->seek(SOBegin, 2));
    char buffer[4] = {};
    EXPECT_EQ(s->read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(s->tell(), 5u);
    EXPECT_EQ(s->bytesLeft(), 5u);
    EXPECT_TRUE(s->seek(SOEnd, -4));
    EXPECT_EQ(s->tell(), 6u);
    EXPECT_TRUE(s->seek(7, -1)) << "an unknown origin counts from the current position";
    EXPECT_EQ(s->tell(), 5u);
    // 5 - 100 would lie before the start, so the seek is refused and the position stays where it
    // was.
    EXPECT_FALSE(s->seek(SOCurrent, -100));
    EXPECT_EQ(s->tell(), 5u);
    EXPECT_TRUE(s->skip(3));
    EXPECT_EQ(s->tell(), 8u);
    EXPECT_TRUE(s->seek(SOBegin, 50)) << "positions past the end are accepted";
    // The position is 50 in a file of 10 bytes. The answer must stop at 0, since 10 - 50 would
    // wrap round to a huge unsigned number.
    EXPECT_EQ(s->bytesLeft(), 0u);
    EXPECT_EQ(s->read(buffer, 4), 0u);
    s->release();
}

TEST_F(UnixFileTest, OpensAndReadsAreCounted) {
    // Static, so the callback can reach it without a capture. It is set to zero separately because
    // a static keeps its value if the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    loadStats->progressCallback = [] { ++calls; };
    write("c.txt", "123456");
    // The counters run for the whole process, so only the differences from these starting values
    // mean anything.
    const uint32_t opened = loadStats->filesOpened;
    const uint32_t bytes = loadStats->bytesRead;

    UnixFileStream* s = openPlain("c.txt", FDOpenExisting, FARead);
    ASSERT_NE(s, nullptr);
    char buffer[4];
    EXPECT_EQ(s->read(buffer, 4), 4u);
    EXPECT_EQ(s->read(buffer, 4), 2u);
    EXPECT_EQ(s->read(buffer, 4), 0u);
    EXPECT_EQ(loadStats->currentFile, "c.txt");
    IStream* copy = s->clone();
    EXPECT_FALSE(openPlain("missing.txt", FDOpenExisting, FARead));
    // An existence check updates currentFile but is not counted as an open. The three counted
    // below are c.txt, its clone and the missing file.
    EXPECT_FALSE(m_fs->fileExists("Other\\File.txt"));
    EXPECT_EQ(loadStats->currentFile, "Other\\File.txt") << "the path as given";
    copy->release();
    s->release();
    // The callback and the file name would outlive this test, and reads in later tests would go on
    // calling the lambda.
    loadStats->progressCallback = nullptr;
    loadStats->currentFile.clear();

    EXPECT_EQ(loadStats->filesOpened - opened, 3u) << "failed opens and clones count too";
    // 4 + 2 bytes. The third read met the end of the file and adds neither bytes nor a callback.
    EXPECT_EQ(loadStats->bytesRead - bytes, 6u);
    EXPECT_EQ(calls, 2) << "once per read that brought data";
}

TEST_F(UnixFileTest, CloneReadsFromTheStartOnItsOwnPosition) {
    std::string content(200, 'a');
    // The pattern makes positions recognisable: offset 0 starts with a, while offset 100 starts
    // with w because 100 % 26 is 22. A clone that took over the position of s would show at once.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    write("clone.bin", content);
    const uint32_t ownerRefs = m_fs->refCount();
    UnixFileStream* s = openPlain("CLONE.bin", FDOpenExisting, FARead);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->seek(SOBegin, 100));

    IStream* copy = s->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(m_fs->refCount(), ownerRefs + 2) << "each stream holds its file system";
    char buffer[10];
    ASSERT_EQ(copy->read(buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), content.substr(0, 10));
    // Reading the clone must not move the original. Descriptors duplicated with dup share one
    // offset and would fail here.
    EXPECT_EQ(s->tell(), 100u);
    EXPECT_TRUE(copy->canRead());
    EXPECT_FALSE(copy->canWrite());
    copy->release();

    // A clone whose file went away is still handed out and reads nothing.
    fs::remove(m_root / "clone.bin");
    // The clone depends on the path still being there, although s itself is still open. Since the
    // result is not null, a caller cannot detect this failure by checking the pointer.
    IStream* orphan = s->clone();
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->read(buffer, 10), 0u);
    orphan->release();
    s->release();
    EXPECT_EQ(m_fs->refCount(), ownerRefs);
}

TEST_F(UnixFileTest, DescriptorsAreRegisteredAndCloseOnExec) {
    write("d.txt", "x");
    UnixFileStream* s = openPlain("d.txt", FDOpenExisting, FARead);
    ASSERT_NE(s, nullptr);
    const int fd = s->descriptor();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(openFileDescriptors().count(fd), 1u);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    IStream* copy = s->clone();
    // static_cast checks nothing at run time. The downcast goes through INonlinearStream and is
    // valid only because clone returns the IStream belonging to that base.
    const int copyFd = static_cast<UnixFileStream*>(static_cast<INonlinearStream*>(copy))->descriptor();
    EXPECT_TRUE(::fcntl(copyFd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(openFileDescriptors().count(copyFd), 1u);

    UnixFileStream* created = openPlain("new/e.txt", FDCreateNew, FAWrite);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(::fcntl(created->descriptor(), F_GETFD) & FD_CLOEXEC);
    created->release();

    // Re-opening closes the former descriptor first.
    ASSERT_TRUE(s->open("d.txt", FDOpenExisting, FAReadWrite, 1));
    EXPECT_EQ(openFileDescriptors().count(s->descriptor()), 1u);
    EXPECT_TRUE(s->canWrite());
    // Asked for again, because re-opening may have given the stream a different number.
    const int reopened = s->descriptor();
    copy->release();
    s->release();
    EXPECT_EQ(openFileDescriptors().count(reopened), 0u);
    EXPECT_EQ(openFileDescriptors().count(copyFd), 0u);
    // Descriptor numbers are reused, so this check has to come before anything else opens a file.
    EXPECT_EQ(::fcntl(reopened, F_GETFD), -1) << "released streams close their descriptor";
}

TEST_F(UnixFileTest, TransfersAtAnOffsetLeaveThePosition) {
    UnixFileStream* s = openPlain("async.bin", FDCreateAlways, FAReadWrite);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->write("abcdefghij", 10), 10u);
    // A position that none of the transfers below starts at, so one that moved it would be
    // noticed.
    ASSERT_TRUE(s->seek(SOBegin, 3));
    // Another view of the same stream, so it must not be used once s has been released.
    IAsyncStream* async = queryAs<IAsyncStream>(static_cast<INonlinearStream*>(s), IID_IAsyncStream);
    ASSERT_NE(async, nullptr);

    char buffer[4] = {};
    IAsyncResult* r = async->readAsync(buffer, 6, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(buffer, 4), "ghij");
    EXPECT_EQ(s->tell(), 3u);
    EXPECT_TRUE(r->isComplete());
    EXPECT_FALSE(r->hasByteCount());
    // The transfer has finished and the buffer is filled before endRead is called. The result
    // carries no byte count, so endRead gives 0 although four bytes arrived, and callers must not
    // take it as a length.
    EXPECT_EQ(async->endRead(r), 0u);
    EXPECT_EQ(r->queryInterface(IID_IAsyncResult), static_cast<IBase*>(r));
    EXPECT_EQ(r->queryInterface(IID_IStream), nullptr);
    // Results are counted separately from the stream, and each one needs its own release.
    r->release();

    r = async->writeAsync("XY", 0, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(async->endWrite(r), 0u);
    r->release();
    EXPECT_EQ(s->tell(), 3u);
    EXPECT_EQ(read("async.bin"), "XYcdefghij");

    // A null result covers a length of zero as well as an offset at the end. The file has 10
    // bytes, so offset 10 is already past the last one.
    EXPECT_EQ(async->readAsync(buffer, 0, 0), nullptr);
    EXPECT_EQ(async->readAsync(buffer, 10, 4), nullptr) << "nothing to read at the end";
    s->release();

    UnixFileStream* reader = openPlain("async.bin", FDOpenExisting, FARead);
    UnixFileStream* writer = openPlain("async.bin", FDOpenExisting, FAWrite);
    ASSERT_TRUE(reader && writer);
    // Offset transfers obey the access the stream was opened with, just as read and write do.
    EXPECT_EQ(reader->writeAsync("z", 0, 1), nullptr);
    EXPECT_EQ(writer->readAsync(buffer, 0, 1), nullptr);
    reader->release();
    writer->release();
}

TEST_F(UnixFileTest, InterfacesAnswerTheirIds) {
    write("q.txt", "x");
    UnixFileStream* s = openPlain("q.txt", FDOpenExisting, FARead);
    ASSERT_NE(s, nullptr);
    // The two casts can give different addresses within one object. IBase and IStream must both
    // answer with the first, or comparing IBase pointers would no longer show whether two
    // interfaces belong to the same object.
    IBase* first = static_cast<INonlinearStream*>(s);
    IBase* second = static_cast<IAsyncStream*>(s);
    EXPECT_EQ(s->queryInterface(IID_IBase), first);
    EXPECT_EQ(s->queryInterface(IID_IStream), first);
    EXPECT_EQ(s->queryInterface(IID_INonlinearStream), first);
    EXPECT_EQ(s->queryInterface(IID_IAsyncStream), second);
    EXPECT_EQ(s->queryInterface(IID_IFileSystem), nullptr);
    EXPECT_EQ(s->queryInterface(IID_IBufferedStream), nullptr);
    s->release();

    IBase* fsFirst = static_cast<IFileSystem*>(m_fs);
    IBase* fsSecond = static_cast<IDirectoryChangeNotifier*>(m_fs);
    EXPECT_EQ(m_fs->queryInterface(IID_IBase), fsFirst);
    EXPECT_EQ(m_fs->queryInterface(IID_IFileSystem), fsFirst);
    EXPECT_EQ(m_fs->queryInterface(IID_IDirectoryChangeNotifier), fsSecond);
    EXPECT_EQ(m_fs->queryInterface(IID_IStream), nullptr);

    // No change notification on this platform: listeners are accepted and forgotten.
    auto* notifier = queryAs<IDirectoryChangeNotifier>(fsFirst, IID_IDirectoryChangeNotifier);
    EXPECT_TRUE(notifier->addDirectoryChangeListener(nullptr, "objects", 0, 16));
    notifier->removeDirectoryChangeListener(nullptr);
    // Filled beforehand to show that the failing call leaves the caller's string alone.
    std::string name = "kept";
    EXPECT_FALSE(m_fs->getName(name));
    EXPECT_EQ(name, "kept");
}

// A limit below the file size cuts the read short without counting as a failure, and a limit of 0
// succeeds with no bytes. Only a file that cannot be opened gives false.
TEST_F(UnixFileTest, ReadFileReadsAtMostMaxLength) {
    write("r.txt", "0123456789");
    struct Case {
        uint32_t maxLength;
        uint32_t expected;
    } cases[] = {{4, 4}, {10, 10}, {64, 10}, {0, 0}};
    for (const Case& c : cases) {
        char buffer[64] = {};
        // A value no row expects, so a call that left the count unset would be caught.
        uint32_t got = 99;
        EXPECT_TRUE(m_fs->readFile("R.TXT", buffer, c.maxLength, got)) << c.maxLength;
        EXPECT_EQ(got, c.expected) << c.maxLength;
        EXPECT_EQ(std::string(buffer, got), std::string("0123456789").substr(0, c.expected));
    }
    uint32_t got = 99;
    char buffer[4];
    EXPECT_FALSE(m_fs->readFile("absent.txt", buffer, sizeof(buffer), got));
    EXPECT_EQ(got, 0u);
}

// The last argument chooses between replacing the content and appending to it: abc, then de
// appended gives abcde, then f replaces all of it. Missing folders are created on the way.
TEST_F(UnixFileTest, WriteFileCreatesTruncatesAndAppends) {
    EXPECT_TRUE(m_fs->writeFile("Out\\Deep\\File.TXT", "abc", 3, true));
    EXPECT_EQ(read("out/deep/file.txt"), "abc");
    EXPECT_EQ(modeOf(m_root / "out/deep/file.txt"), 0600u);
    EXPECT_EQ(modeOf(m_root / "out/deep"), 0700u);
    EXPECT_TRUE(m_fs->writeFile("out/deep/file.txt", "de", 2, false));
    EXPECT_EQ(read("out/deep/file.txt"), "abcde");
    EXPECT_TRUE(m_fs->writeFile("out/deep/file.txt", "f", 1, true));
    EXPECT_EQ(read("out/deep/file.txt"), "f");

    // A length of 0 returns false, yet the file has already been emptied, or created in the case
    // below. False therefore does not mean that the disk is unchanged.
    EXPECT_FALSE(m_fs->writeFile("out/deep/file.txt", "", 0, true)) << "nothing written";
    EXPECT_EQ(read("out/deep/file.txt"), "");
    EXPECT_FALSE(m_fs->writeFile("out/empty.txt", "", 0, false));
    EXPECT_TRUE(onDisk("out/empty.txt"));
    // A folder where the file should be.
    EXPECT_FALSE(m_fs->writeFile("out/deep", "x", 1, true));
}

TEST_F(UnixFileTest, DeleteAndMoveReportFailures) {
    write("m.txt", "m");
    EXPECT_FALSE(m_fs->deleteFile("nothing.txt"));
    EXPECT_FALSE(m_fs->moveFile("nothing.txt", "m2.txt"));
    // Unlike writeFile, a move does not create missing folders. The source must survive the
    // failure.
    EXPECT_FALSE(m_fs->moveFile("m.txt", "no/such/folder/m.txt"));
    EXPECT_TRUE(onDisk("m.txt"));
    EXPECT_TRUE(m_fs->moveFile("m.txt", "m2.txt"));
    EXPECT_EQ(read("m2.txt"), "m");
    EXPECT_TRUE(m_fs->deleteFile("m2.txt"));
    EXPECT_FALSE(m_fs->fileExists("m2.txt"));
}

// A short text over a longer one shows that no tail of the old file remains. Each refused or
// failed copy must leave the old text in place.
TEST_F(UnixFileTest, CopyReplacesTheDestinationOnlyWhenComplete) {
    const std::string big(10000, 'q');
    struct Case {
        const char* name;
        const char* source;  // null: the source is missing; "/": the source is a folder
        const char* oldDestination;  // null: no destination yet
        bool failIfExists;
        bool copies;
    } cases[] = {
        {"new destination", "fresh", nullptr, true, true},
        {"onto a longer file", "short", "a much longer old file", false, true},
        {"refused onto an existing file", "short", "old", true, false},
        {"missing source", nullptr, "old", false, false},
        {"unreadable source", "/", "old", false, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string folder = "copy" + std::to_string(i++);
        fs::create_directories(m_root / folder);
        const std::string from = folder + "/from", to = folder + "/to";
        if (c.source && std::string(c.source) == "/")
            write(from + "/inside", "x");  // a folder opens but cannot be read
        else if (c.source)
            write(from, c.source);
        if (c.oldDestination) {
            write(to, c.oldDestination);
            // Differs from the 0600 that a new destination gets, so the check below can tell a
            // kept mode from a fresh one.
            fs::permissions(m_root / to, fs::perms(0640));
        }
        const std::set<std::string> before = namesIn(folder);

        EXPECT_EQ(m_fs->copyFile(from, to, c.failIfExists), c.copies) << c.name;
        if (c.copies) {
            EXPECT_EQ(read(to), c.source) << c.name;
            EXPECT_EQ(modeOf(m_root / to), c.oldDestination ? 0640u : 0600u) << c.name;
        } else if (c.oldDestination) {
            EXPECT_EQ(read(to), c.oldDestination) << c.name;
        }
        // In every row the folder must end up with its earlier names plus the destination. The
        // insert changes nothing where that already existed.
        std::set<std::string> after = before;
        after.insert("to");
        EXPECT_EQ(namesIn(folder), after) << c.name << ": no temporary file is left behind";
    }
}

// The limit cannot be lifted again once lowered, so the copy runs in a child process. The file has
// 20,000 bytes and the limit is 4,096, so writing fails after part of the data has gone out.
TEST_F(UnixFileTest, CopyFailingPartwayKeepsTheOldDestination) {
    write("big.bin", std::string(20000, 'b'));
    write("dest.bin", "old contents");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes beyond 4,096 bytes fail in this process only.
        ::signal(SIGXFSZ, SIG_IGN);
        // Without the ignored signal, passing this limit would kill the child. With it, the write
        // returns an error that copyFile has to handle.
        struct rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        UnixFileSystem* fileSystem = new UnixFileSystem();
        // The exit code is inverted: 0 stands for a copy that reported failure. Leaving through
        // _exit skips destructors and exit handlers, so the child cannot clean up the temporary
        // folder its parent is still using.
        const bool copied = fileSystem->copyFile("big.bin", "dest.bin", false);
        ::_exit(copied ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Catches a child ended by a signal, whose exit status would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the copy must report its failure";
    EXPECT_EQ(read("dest.bin"), "old contents");
    EXPECT_EQ(namesIn("."), (std::set<std::string>{"big.bin", "dest.bin"}));
}

TEST_F(UnixFileTest, ListingIsOrderedWithoutCaseAndKeepsTheNames) {
    write("list/b.txt", "bb");
    write("list/A.txt", "a");
    write("list/c.TXT", "");
    write("list/Readme.txt", "1");
    write("list/readme.TXT", "2");
    fs::create_directories(m_root / "list/Sub");

    std::list<FileInfo> out;
    // Six entries are on disk, but the two spellings of readme.txt are equal without case and
    // share one place. Plain byte order would put Readme.txt and Sub ahead of b.txt.
    ASSERT_EQ(m_fs->listDirectory("LIST", false, out), 5u);
    std::vector<std::string> names;
    for (const FileInfo& info : out) names.push_back(info.path);
    EXPECT_EQ(names[0], "A.txt");
    EXPECT_EQ(names[1], "b.txt");
    EXPECT_EQ(names[2], "c.TXT");
    EXPECT_TRUE(names[3] == "Readme.txt" || names[3] == "readme.TXT") << names[3];
    EXPECT_EQ(names[4], "Sub");

    // The first of the two equal names that the platform lists is the one kept.
    std::string firstListed;
    // Relies on an unchanged folder being listed in the same order on both passes.
    for (const auto& e : fs::directory_iterator(m_root / "list")) {
        const std::string n = e.path().filename().string();
        if (n == "Readme.txt" || n == "readme.TXT") {
            firstListed = n;
            break;
        }
    }
    EXPECT_EQ(names[3], firstListed);

    const FileInfo& b = *std::next(out.begin());
    struct stat st;
    ASSERT_EQ(::stat((m_root / "list/b.txt").c_str(), &st), 0);
    EXPECT_FALSE(b.isDirectory);
    EXPECT_EQ(b.size, 2u);
    // creationTime carries st_ctime, which Unix renews whenever the file's status changes, so it
    // is not the time the file was made.
    EXPECT_EQ(b.creationTime, st.st_ctime);
    EXPECT_EQ(b.accessTime, st.st_atime);
    EXPECT_EQ(b.modificationTime, st.st_mtime);
    EXPECT_TRUE(out.back().isDirectory);
}

TEST_F(UnixFileTest, RecursiveListingNamesEntriesBelowTheFolder) {
    write("tree/sub/a.con", "a");
    write("tree/sub/deeper/b.con", "b");
    write("tree/top.con", "t");

    std::list<FileInfo> flat;
    // A trailing slash is accepted, and without recursion only sub and top.con count.
    EXPECT_EQ(m_fs->listDirectory("tree/", false, flat), 2u);

    std::list<FileInfo> out;
    ASSERT_EQ(m_fs->listDirectory("Tree", true, out), 5u);
    std::vector<std::pair<std::string, bool>> seen;
    for (const FileInfo& info : out) seen.emplace_back(info.path, info.isDirectory);
    // Names are relative to the listed folder and joined with slashes, and a folder comes before
    // what it contains.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"sub", true}, {"sub/a.con", false}, {"sub/deeper", true}, {"sub/deeper/b.con", false}, {"top.con", false}};
    EXPECT_EQ(seen, expected);
}

TEST_F(UnixFileTest, ListingCountsWhatTheListHolds) {
    write("two/x", "");
    write("two/y", "");
    // The list is appended to, not cleared: 3 entries beforehand plus x and y make 5, and that
    // total is what the call returns. The three blank entries stay although their paths are equal.
    std::list<FileInfo> out(3);
    EXPECT_EQ(m_fs->listDirectory("two", false, out), 5u);
    EXPECT_EQ(out.size(), 5u);

    std::list<FileInfo> untouched(3);
    untouched.front().path = "mark";
    // Failure returns 0, not the 3 entries the list still holds, so the result is the list's size
    // only on success.
    EXPECT_EQ(m_fs->listDirectory("absent", true, untouched), 0u);
    ASSERT_EQ(untouched.size(), 3u);
    EXPECT_EQ(untouched.front().path, "mark");
    EXPECT_EQ(m_fs->listDirectory("two/x", false, untouched), 0u) << "a file is not a folder";
}

TEST_F(UnixFileTest, FileInfoFromTheStatusOrCleared) {
    write("info/f.bin", "12345");
    fs::create_directories(m_root / "info/dir");
    FileInfo info;
    ASSERT_TRUE(m_fs->getFileInfo("INFO\\F.BIN", info));
    struct stat st;
    ASSERT_EQ(::stat((m_root / "info/f.bin").c_str(), &st), 0);
    EXPECT_EQ(info.path, "info/f.bin");
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(info.creationTime, st.st_ctime);
    EXPECT_EQ(info.modificationTime, st.st_mtime);
    ASSERT_TRUE(m_fs->getFileInfo("info/dir", info));
    EXPECT_TRUE(info.isDirectory);

    // info still describes a directory from the call before, so the checks below show that a
    // failure clears it rather than leaving old values behind.
    EXPECT_FALSE(m_fs->getFileInfo("info/none", info));
    EXPECT_EQ(info.path, "");
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 0u);
    EXPECT_EQ(info.creationTime, 0);
    EXPECT_EQ(info.accessTime, 0);
    EXPECT_EQ(info.modificationTime, 0);
}

}  // namespace
}  // namespace unixfiletest
