/*
 * Checks which listeners FileChangeManager tells about a changed file, and when, using a fake
 * notifier, fake file times and a clock set by hand. The usual path is to register a listener,
 * alter a file time in FakeFileManager, deliver a folder report through the pointer the notifier
 * kept, then move the clock on and call update, during which the notice arrives. The manager
 * reaches its surroundings through the global fileManager, which the fixture replaces for the
 * length of a test. Listener reference counts start at 1, so anything above that is a reference
 * the manager holds.
 */
#include "Engine/Io/File/FileChangeManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IFileManager.h"
#include "Engine/Core/StringUtils.h"

namespace filechangemanagertest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// A file system that can watch folders: it records each registration and can be told to refuse.
class FakeNotifier : public IFileSystem, public IDirectoryChangeNotifier {
public:
    // Counts without deleting at zero, because the object is a member of the fixture and not on
    // the heap.
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    IBase* queryInterface(uint32_t id) override {
        if (id == IID_IBase || id == IID_IFileSystem) return interfaceOf<IFileSystem>(this);
        if (id == IID_IDirectoryChangeNotifier && answersNotifier) return interfaceOf<IDirectoryChangeNotifier>(this);
        return nullptr;
    }
    INonlinearStream* open(const std::string&, uint32_t, uint32_t, uint32_t) override { return nullptr; }
    bool fileExists(const std::string&) override { return false; }
    bool deleteFile(const std::string&) override { return false; }
    bool moveFile(const std::string&, const std::string&) override { return false; }
    bool copyFile(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string&, void*, uint32_t, uint32_t&) override { return false; }
    bool writeFile(const std::string&, const void*, uint32_t, bool) override { return false; }
    uint32_t listDirectory(const std::string&, bool, std::list<FileInfo>&) override { return 0; }
    bool getFileInfo(const std::string&, FileInfo&) override { return false; }
    bool getName(std::string&) override { return false; }
    void update() override {}

    // The call is recorded and the listener kept even when the answer is a refusal. The text is
    // folder, flags and filter, so a root folder shows as " 0 16" with nothing before the first
    // space. No reference is taken on the listener.
    bool addDirectoryChangeListener(IDirectoryChangeListener* l, const std::string& directory, uint32_t flags,
                                    uint32_t filter) override {
        calls.push_back(directory + " " + std::to_string(flags) + " " + std::to_string(filter));
        listener = l;
        return accepts;
    }
    void removeDirectoryChangeListener(IDirectoryChangeListener*) override {}

    uint32_t refs = 1;
    bool answersNotifier = true;
    bool accepts = true;
    std::vector<std::string> calls;
    IDirectoryChangeListener* listener = nullptr;
};

// The file manager as the change manager sees it: the real file system behind it and file times by path (paths
// compare lower-cased with '/' separators).
class FakeFileManager : public IFileManager {
public:
    // Fixed counts: the fixture owns this object, and no test looks at its references.
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    IBase* queryInterface(uint32_t) override { return nullptr; }
    INonlinearStream* open(const std::string&, uint32_t, uint32_t, uint32_t) override { return nullptr; }
    bool fileExists(const std::string&) override { return false; }
    bool deleteFile(const std::string&) override { return false; }
    bool moveFile(const std::string&, const std::string&) override { return false; }
    bool copyFile(const std::string&, const std::string&, bool) override { return false; }
    bool readFile(const std::string&, void*, uint32_t, uint32_t&) override { return false; }
    bool writeFile(const std::string&, const void*, uint32_t, bool) override { return false; }
    uint32_t listDirectory(const std::string&, bool, std::list<FileInfo>&) override { return 0; }
    // A path with no stored time counts as a missing file. Only modificationTime is written; the
    // other fields stay as the caller had them.
    bool getFileInfo(const std::string& path, FileInfo& info) override {
        auto found = times.find(key(path));
        if (found == times.end()) return false;
        info.modificationTime = found->second;
        return true;
    }
    bool getName(std::string&) override { return false; }
    void update() override {}
    void setFileSystem(IFileSystem*) override {}
    IFileSystem* getFileSystem() override { return fileSystem; }
    void addArchiveHandler(IArchiveHandler*) override {}
    void removeArchiveHandler(IArchiveHandler*) override {}
    bool addPathOverload(const std::string&, const std::string&) override { return false; }
    bool removePathOverload(const std::string&, const std::string&) override { return false; }
    bool addMergeDirectory(const std::string&, const std::string&, const std::string&) override { return false; }
    bool removeMergeDirectory(const std::string&) override { return false; }
    IArchive* openArchive(const std::string&, bool) override { return nullptr; }
    bool mountArchive(const std::string&, const std::string&) override { return false; }
    void unmountAllArchives() override {}
    void setArchivesOnly(bool) override {}
    void addSearchRoot(const std::string&) override {}
    void setSearchRoots(const std::vector<std::string>&) override {}

    void setTime(const std::string& path, int64_t time) { times[key(path)] = time; }
    void removeFile(const std::string& path) { times.erase(key(path)); }

    IFileSystem* fileSystem = nullptr;

private:
    static std::string key(const std::string& path) { return toLowerCase(withNormalizedSeparators(path, '/')); }
    std::map<std::string, int64_t> times;
};

// fakeClock is a free function with no state of its own, so the time it returns has to live in a
// global. The fixture sets it back to 0 for each test.
double g_now = 0.0;
double fakeClock() { return g_now; }

struct Notice {
    std::string path;
    uint32_t userValue;
    bool operator==(const Notice&) const = default;
};

// Records its notices; can run an action inside a notice to change registrations.
class RecordingListener : public IFileChangeListener {
public:
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    IBase* queryInterface(uint32_t id) override {
        return id == IID_IBase || id == IID_IFileChangeListener ? interfaceOf<IFileChangeListener>(this) : nullptr;
    }
    void onFileChanged(const std::string& path, uint32_t userValue) override {
        notices.push_back({path, userValue});
        // The action is copied and cleared before it runs, so it runs once even if it leads to
        // another notice, and it may set a new action without destroying the function that is
        // still executing.
        if (during) {
            auto action = during;
            during = nullptr;
            action();
        }
    }

    uint32_t refs = 1;
    std::vector<Notice> notices;
    std::function<void()> during;
};

class FileChangeManagerTest : public ::testing::Test {
protected:
    // The manager is created by its member initializer, before this body runs, so its constructor
    // still sees the previous global fileManager. The fake is in place before a test can register
    // anything.
    FileChangeManagerTest() {
        files.fileSystem = &notifier;
        m_saved = fileManager;
        fileManager = &files;
        g_now = 0.0;
        manager->setClock(fakeClock);
        manager->setEnabled(true);
    }
    ~FileChangeManagerTest() override {
        // Released here in the body, while the listeners, the notifier and the fake file manager
        // are still alive, since members are destroyed only after it. The global goes back last,
        // so the manager's cleanup still sees the fake.
        manager->release();
        fileManager = m_saved;
    }

    // The notifier's report as the real file system would deliver it.
    void report(const std::string& directory, double at) {
        // The clock is set first so that the report carries this time. A registration must have
        // reached the notifier before, as its listener pointer is null until then.
        g_now = at;
        notifier.listener->onDirectoryChange(directory);
    }
    void updateAt(double at) {
        g_now = at;
        manager->update();
    }

    FakeNotifier notifier;
    FakeFileManager files;
    FileChangeManager* manager = new FileChangeManager();
    RecordingListener listener;
    RecordingListener neighbour;  // a member: the manager still releases it when the fixture ends

private:
    IFileManager* m_saved;
};

// The refusal comes before the file system is asked and before a reference is taken: no call is
// recorded and the count stays at 1.
TEST_F(FileChangeManagerTest, StartsDisabledWithTheDefaultDelayAndRefusesWhileDisabled) {
    FileChangeManager* fresh = new FileChangeManager();
    EXPECT_FALSE(fresh->isEnabled());
    EXPECT_FLOAT_EQ(fresh->getDelayTime(), 0.1f);
    EXPECT_FALSE(fresh->addFileChangeListener(&listener, "a/b.con", 1));
    EXPECT_TRUE(notifier.calls.empty());
    EXPECT_EQ(listener.refs, 1u);
    fresh->release();
}

// Both ids must lead to the same IBase pointer, while the directory listener view is a different
// address in the same object.
TEST_F(FileChangeManagerTest, AnswersBothViews) {
    EXPECT_EQ(manager->queryInterface(IID_IBase), manager->queryInterface(IID_IFileChangeManager));
    IBase* second = manager->queryInterface(IID_IDirectoryChangeListener);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, manager->queryInterface(IID_IBase));
    EXPECT_EQ(manager->queryInterface(IID_IFileChangeListener), nullptr);
}

// Three registrations in two folders make two notifier calls, but the count goes from 1 to 4: a
// reference is held per registration, not per listener or folder.
TEST_F(FileChangeManagerTest, WatchesEachFolderOnceWithTheNotifierValues) {
    EXPECT_TRUE(manager->addFileChangeListener(&listener, "Objects\\Tank\\tank.con", 1));
    EXPECT_TRUE(manager->addFileChangeListener(&listener, "Objects\\Tank\\tank.tweak", 2));
    EXPECT_TRUE(manager->addFileChangeListener(&listener, "top.con", 3));
    EXPECT_EQ(notifier.calls, (std::vector<std::string>{"Objects/Tank 0 16", " 0 16"}));
    EXPECT_EQ(listener.refs, 4u);
}

// Takes the three ways to fail in turn: the notifier says no, the file system has no notifier
// interface, and there is no file system. The count of 1 and the failed removeListener show that
// no record was left behind.
TEST_F(FileChangeManagerTest, RefusalsOfTheFileSystemChangeNothing) {
    notifier.accepts = false;
    EXPECT_FALSE(manager->addFileChangeListener(&listener, "a/b.con", 1));
    notifier.accepts = true;
    notifier.answersNotifier = false;
    EXPECT_FALSE(manager->addFileChangeListener(&listener, "a/b.con", 1));
    files.fileSystem = nullptr;
    EXPECT_FALSE(manager->addFileChangeListener(&listener, "a/b.con", 1));
    EXPECT_EQ(listener.refs, 1u);
    EXPECT_FALSE(manager->removeListener(&listener));
}

// The time 100 is set before registering so that 200 is a change from a known value. The expected
// path uses the reported folder's lower case, not the registered "Objects\\Tank", and the two
// reports differ in their trailing '/', which must not matter.
TEST_F(FileChangeManagerTest, AChangedFileIsReportedUnderTheReportedFolderWithItsUserValue) {
    files.setTime("objects/tank/tank.con", 100);
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "Objects\\Tank\\tank.con", 42));
    files.setTime("objects/tank/tank.con", 200);
    report("objects/tank/", 1.0);
    updateAt(1.2);
    EXPECT_EQ(listener.notices, (std::vector<Notice>{{"objects/tank/tank.con", 42}}));

    // The new time was stored: another report of the same folder tells nothing.
    report("objects/tank", 2.0);
    updateAt(2.2);
    EXPECT_EQ(listener.notices.size(), 1u);
}

// The file comes back with the same time, 5, that it had at registration. The second notice
// therefore depends on the manager having stored the absence in between; comparing with the
// original time would show no difference.
TEST_F(FileChangeManagerTest, DisappearingAndReappearingFilesCountAsChanges) {
    files.setTime("a/x.con", 5);
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "a/x.con", 7));
    files.removeFile("a/x.con");
    report("a", 1.0);
    updateAt(2.0);
    files.setTime("a/x.con", 5);
    report("a", 3.0);
    updateAt(4.0);
    EXPECT_EQ(listener.notices, (std::vector<Notice>{{"a/x.con", 7}, {"a/x.con", 7}}));
}

// With the default delay of 0.1, the second report restarts the wait. At 5.17 the first report is
// 0.17 old but the second only 0.09, so nothing is sent; at 5.19 the second is 0.11 old and the
// folder goes out. The update at 6.0 shows that it left the queue.
TEST_F(FileChangeManagerTest, AFolderThatKeepsChangingWaitsUntilQuiet) {
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "a/x.con", 1));
    files.setTime("a/x.con", 9);
    report("a", 5.00);
    report("A", 5.08);  // the same folder, ignoring case
    EXPECT_EQ(manager->pendingCount(), 1u);
    updateAt(5.17);
    EXPECT_TRUE(listener.notices.empty());
    updateAt(5.19);
    EXPECT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(manager->pendingCount(), 0u);
    updateAt(6.0);
    EXPECT_EQ(listener.notices.size(), 1u);
}

// Folders d1 to d10 have no listener yet still take places in the queue. With d0 they fill all
// eleven, so the twelfth report, d11, finds no room, and its listener hears nothing although its
// file changed.
TEST_F(FileChangeManagerTest, AtMostElevenFoldersWaitAndOneIsDispatchedPerUpdate) {
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "d0/f.con", 0));
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "d11/f.con", 11));
    files.setTime("d0/f.con", 1);
    files.setTime("d11/f.con", 1);
    for (int i = 0; i < 12; ++i) report("d" + std::to_string(i), 1.0);
    EXPECT_EQ(manager->pendingCount(), 11u);
    for (int i = 0; i < 11; ++i) updateAt(2.0);
    EXPECT_EQ(manager->pendingCount(), 0u);
    // "d11" was dropped, so only d0's change arrived.
    EXPECT_EQ(listener.notices, (std::vector<Notice>{{"d0/f.con", 0}}));
}

// The report is already 8 seconds old at the first update, so only the disabled state holds it
// back. Enabling again sends it at the same clock time, without a new report.
TEST_F(FileChangeManagerTest, WhileDisabledReportsQueueButNothingIsDispatched) {
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "a/x.con", 1));
    files.setTime("a/x.con", 3);
    manager->setEnabled(false);
    report("a", 1.0);
    updateAt(9.0);
    EXPECT_TRUE(listener.notices.empty());
    EXPECT_EQ(manager->pendingCount(), 1u);
    manager->setEnabled(true);
    updateAt(9.0);
    EXPECT_EQ(listener.notices.size(), 1u);
}

// The new record joins the folder that is being scanned. When the scan starts over, one.con must
// already hold its new time, or its listener would be told twice. The file three.con has no time
// before or after, so it brings no notice.
TEST_F(FileChangeManagerTest, RegisteringDuringANoticeRescansWithoutRepeatingUpdatedRecords) {
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "a/one.con", 1));
    ASSERT_TRUE(manager->addFileChangeListener(&neighbour, "a/two.con", 2));
    files.setTime("a/one.con", 10);
    files.setTime("a/two.con", 20);
    listener.during = [&] { manager->addFileChangeListener(&listener, "a/three.con", 3); };
    report("a", 1.0);
    updateAt(2.0);
    EXPECT_EQ(listener.notices, (std::vector<Notice>{{"a/one.con", 1}}));
    EXPECT_EQ(neighbour.notices, (std::vector<Notice>{{"a/two.con", 2}}));
}

// The record is removed while its own notice is still running. Its reference must be given back,
// leaving 1, and the scan must still reach two.con.
TEST_F(FileChangeManagerTest, AListenerThatRemovesItselfDuringItsNoticeIsSafe) {
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "a/one.con", 1));
    ASSERT_TRUE(manager->addFileChangeListener(&neighbour, "a/two.con", 2));
    files.setTime("a/one.con", 10);
    files.setTime("a/two.con", 20);
    listener.during = [&] { EXPECT_TRUE(manager->removeFileChangeListener(&listener, "a/one.con")); };
    report("a", 1.0);
    updateAt(2.0);
    EXPECT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.refs, 1u);
    EXPECT_EQ(neighbour.notices.size(), 1u);
}

// The count follows the records: 1 plus three registrations is 4, then 3 after "A/B.TXT" matches
// ignoring case, then 2 after removeListener. The record for a/c.txt survives both removals, which
// the final notice proves.
TEST_F(FileChangeManagerTest, RemovalMatchesTheFileNameOrTheWholeEmptyKey) {
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "a/b.txt", 1));
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "a/c.txt", 2));
    ASSERT_TRUE(manager->addFileChangeListener(&listener, "top.txt", 3));
    EXPECT_EQ(listener.refs, 4u);
    EXPECT_TRUE(manager->removeFileChangeListener(&listener, "A/B.TXT"));
    EXPECT_EQ(listener.refs, 3u);
    EXPECT_FALSE(manager->removeFileChangeListener(&listener, "a/b.txt"));
    EXPECT_FALSE(manager->removeFileChangeListener(&listener, "z/b.txt"));
    EXPECT_TRUE(manager->removeListener(&listener));  // only "top.txt" has the empty key
    EXPECT_EQ(listener.refs, 2u);

    files.setTime("a/c.txt", 4);
    report("a", 1.0);
    updateAt(2.0);
    EXPECT_EQ(listener.notices, (std::vector<Notice>{{"a/c.txt", 2}}));
}

TEST_F(FileChangeManagerTest, DestructionReleasesEveryListener) {
    FileChangeManager* other = new FileChangeManager();
    other->setEnabled(true);
    ASSERT_TRUE(other->addFileChangeListener(&listener, "a/b.txt", 1));
    ASSERT_TRUE(other->addFileChangeListener(&listener, "c/d.txt", 1));
    EXPECT_EQ(listener.refs, 3u);
    // The fake notifier ignores removal and still holds this manager's address afterwards, so
    // report must not be called past this point.
    other->release();
    EXPECT_EQ(listener.refs, 1u);
}

// The separators before the file name are dropped however many there are, so "a//c.con" gives "a"
// and "/c.con" gives the same empty key as "c.con". Letter case is kept, so ignoring case is left
// to whoever compares the keys.
TEST(FileChangeManagerKey, FolderPartWithForwardSeparators) {
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"Objects\\Tank\\tank.con", "Objects/Tank"}, {"a/b/c.con", "a/b"}, {"c.con", ""}, {"a//c.con", "a"},
        {"/c.con", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileChangeManager::directoryKey(c.path), c.key) << c.path;
}

}  // namespace
}  // namespace filechangemanagertest
