/*
 * Exercises log routing through one recording sink: the fixture installs it on the levels below
 * c_DTCount, messages are sent, and the tests count or read what landed in the shared g_seen.
 * Sinks and filters are per-level global state, so the fixture sets them before a test and resets
 * them after it. Two plain tests at the end check LoadStats and NameHashTable without the fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/NameHashTable.h"

namespace logmessagetest {
namespace {

using namespace kesk::orn2;

struct Seen {
    uint32_t level;
    std::string folder, file, text;
};
std::vector<Seen> g_seen;

// The sink is installed as a plain function, so it has no fixture to write to and records into a
// global. The arguments it leaves unnamed are not checked by these tests.
void recordSink(uint32_t level, const std::string& folder, const std::string& file, uint32_t, const std::string&,
                const std::string& text, const std::string&) {
    g_seen.push_back({level, folder, file, text});
}

class LogMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        for (uint32_t l = 0; l < c_DTCount; ++l) {
            setLogSink(l, recordSink);
            turnOnAllDebug(l);
        }
    }
    void TearDown() override {
        for (uint32_t l = 0; l < c_DTCount; ++l) {
            // Without this reset a later test in the same process would inherit the recording sink
            // and whatever filters this one left behind.
            setLogSink(l, nullptr);
            turnOnAllDebug(l);
        }
    }
    // The LogMessage is a temporary that dies at the end of the statement, so callers look in
    // g_seen as soon as this returns.
    static void emitFrom(uint32_t level, const std::string& path) { LogMessage(level, path, 1, "f").stream() << "x"; }
};

// The folder is just the last directory: "a\\b\\c.cpp" gives "b". Without a backslash the whole
// string becomes both folder and file, and a forward slash does not split.
TEST_F(LogMessageTest, SplitsPathAtBackslashes) {
    struct Case {
        const char* path;
        const char* folder;
        const char* file;
    } cases[] = {
        {"a\\b\\c.cpp", "b", "c.cpp"},
        {"b\\c.cpp", "b", "c.cpp"},
        {"VDMainNewRend/Setup", "VDMainNewRend/Setup", "VDMainNewRend/Setup"},
        {"", "", ""},
        {"\\c.cpp", "", "c.cpp"},
    };
    for (const Case& c : cases) {
        std::string folder, file;
        splitLogPath(c.path, folder, file);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
    }
}

TEST_F(LogMessageTest, SinkReceivesTextAndNoSinkDropsMessage) {
    VD_LOG(c_DTLog) << "QRN: " << 42;
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].text, "QRN: 42");
    EXPECT_EQ(g_seen[0].level, uint32_t(c_DTLog));

    setLogSink(c_DTLog, nullptr);
    VD_LOG(c_DTLog) << "dropped";
    // The count is still 1 from the first message, so the second one reached no sink.
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(LogMessageTest, FilterSequences) {
    // Each step runs on level Info, then a message from folder "b" is sent; `passes` is whether it arrived.
    struct Step {
        // Captureless lambdas convert to this pointer type, which lets calls with and without a
        // name share one table.
        void (*op)(uint32_t, const std::string&);
        const char* name;
        bool passes;
    } steps[] = {
        {[](uint32_t l, const std::string& n) { turnOffDebug(l, n); }, "b", false},
        {[](uint32_t l, const std::string&) { turnOnAllDebug(l); }, "", true},
        {[](uint32_t l, const std::string&) { turnOffAllDebug(l); }, "", false},
        {[](uint32_t l, const std::string& n) { turnOnDebug(l, n); }, "other", false},
        {[](uint32_t l, const std::string& n) { turnOnDebug(l, n); }, "b", true},
        {[](uint32_t l, const std::string& n) { turnOffDebug(l, n); }, "b", false},
        {[](uint32_t l, const std::string&) { turnOnAllDebug(l); }, "", true},
        {[](uint32_t l, const std::string& n) { turnOnDebug(l, n); }, "b", true},  // already passing: no change
        {[](uint32_t l, const std::string& n) { turnOffDebug(l, n); }, "B", true},  // names compare exactly
    };
    // The steps build on each other, so their order matters: after everything is turned off,
    // enabling "other" still leaves "b" silent, and the next step enables "b" itself.
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].op(c_DTInfo, steps[i].name);
        g_seen.clear();
        emitFrom(c_DTInfo, "a\\b\\c.cpp");
        EXPECT_EQ(g_seen.size(), steps[i].passes ? 1u : 0u) << "step " << i;
    }
}

TEST_F(LogMessageTest, ErrorAndAssertAreNeverFiltered) {
    for (uint32_t level : {uint32_t(c_DTError), uint32_t(c_DTAssert)}) {
        turnOffAllDebug(level);
        // The path "" sent below has the folder "", so this filter names exactly that message.
        turnOffDebug(level, "");
        g_seen.clear();
        emitFrom(level, "");
        EXPECT_EQ(g_seen.size(), 1u) << level;
    }
}

// The fatal report goes to the error-level sink, the one the server's sink ends the process for, whatever the
// filters say.
TEST_F(LogMessageTest, TheFatalReportUsesTheErrorLevel) {
    turnOffAllDebug(c_DTError);
    VD_LOG_FATAL << "disk " << 3 << " gone";
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].level, uint32_t(c_DTError));
    EXPECT_EQ(g_seen[0].text, "disk 3 gone");
}
TEST_F(LogMessageTest, EmptyNameSilencesMessagesWithoutPath) {
    turnOffDebug(c_DTWarning, "");
    emitFrom(c_DTWarning, "");
    emitFrom(c_DTWarning, "x\\y.cpp");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].folder, "x");
}

// An index past the table must be neither stored nor read: the sink set for level 6 reads back as
// null.
TEST_F(LogMessageTest, LevelsOutsideTheTableAreIgnored) {
    setLogSink(6, recordSink);
    turnOffAllDebug(99);
    turnOnDebug(1000, "a");
    EXPECT_EQ(getLogSink(6), nullptr);
    emitFrom(6, "");
    emitFrom(0xFFFFFFFFu, "");
    EXPECT_TRUE(g_seen.empty());
}

TEST(LoadStatsTest, CurrentFileNeedsProgressCallbackAndResetKeepsFlag) {
    LoadStats s;
    s.setCurrentFile("mods/vd2740/init.con");
    // The name is dropped while no progress callback is set.
    EXPECT_EQ(s.currentFile, "");
    s.progressCallback = [] {};
    s.setCurrentFile("mods/vd2740/init.con");
    EXPECT_EQ(s.currentFile, "mods/vd2740/init.con");
    s.bytesRead = 5;
    s.filesOpened = 2;
    s.lookups = 3;
    s.expectedBytes = 9;
    s.outputLoadStats = true;
    s.reset();
    EXPECT_EQ(s.bytesRead + s.filesOpened + s.lookups + s.expectedBytes, 0u);
    EXPECT_TRUE(s.outputLoadStats);
}

TEST(NameHashTableTest, CaseFoldedBucketsExactKeys) {
    EXPECT_EQ(hashNoCase("FileManager"), hashNoCase("filemanager"));
    EXPECT_NE(hashNoCase("abc"), hashNoCase("abd"));
    NameHashTable t;
    // The two spellings hash alike but stay separate entries, so removing "folder" leaves "Folder"
    // and its value in place, and "FOLDER" is not found.
    t.insert("Folder", "v");
    t.insert("folder");
    EXPECT_TRUE(t.contains("Folder"));
    EXPECT_TRUE(t.contains("folder"));
    EXPECT_FALSE(t.contains("FOLDER"));
    ASSERT_NE(t.find("Folder"), nullptr);
    EXPECT_EQ(*t.find("Folder"), "v");
    EXPECT_TRUE(t.remove("folder"));
    EXPECT_FALSE(t.remove("folder"));
    EXPECT_TRUE(t.contains("Folder"));
    t.clear();
    EXPECT_FALSE(t.contains("Folder"));
}

}  // namespace
}  // namespace logmessagetest
