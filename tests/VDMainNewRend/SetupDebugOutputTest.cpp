/*
 * Checks the log sink setupDebugOutput and the texts it produces. The report builders are compared
 * directly with expected layouts, and the lower levels are followed to the main console. Error and
 * Assert end the process, so they run in a child that writes a text log and a redirected error
 * stream, which the parent reads once the child is gone. The sinks, the main console and the setup
 * pointer are global, so the in-process tests put back or clear what they change.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "Engine/Core/IModule.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/UnixFileSystem.h"
#include "Engine/Io/Console/OldConsole.h"
#include "Engine/Io/File/FileManager.h"
#include "VDMainNewRend/Setup.h"
#include "support/TempDir.h"

namespace kesk::vd {
namespace setupdebugoutputtest {
namespace {

// gtest fixtures have a member function named Setup, which hides the class inside them.
using SetupObject = ::kesk::vd::Setup;

using orn2::c_DTAssert;
using orn2::c_DTDebug;
using orn2::c_DTError;
using orn2::c_DTInfo;
using orn2::c_DTLog;
using orn2::c_DTWarning;

struct ReportCase {
    const char* name;
    // Picks the builder: true for the assert report, false for the error report.
    bool assertLevel;
    std::string folder, path;
    uint32_t line;
    std::string function, text, conFile;
    std::string report;
};

// Test names show the case name instead of the bytes of the record.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

// Needs no set-up, as the builders take everything they print as arguments.
class FatalReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FatalReportTest, HasTheLayout) {
    const ReportCase& c = GetParam();
    const std::string report = c.assertLevel
                                   ? buildAssertReport(c.folder, c.path, c.line, c.function, c.text, c.conFile)
                                   : buildErrorReport(c.folder, c.path, c.line, c.function, c.text, c.conFile);
    EXPECT_EQ(report, c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, FatalReportTest,
    ::testing::Values(
        ReportCase{"AssertFull", true, "World", "src\\World\\a.cpp", 42, "x > 0", "bad x", "mods/m/init.con",
                   "Debug assertion failed!\n\nModule: World\nFile: src\\World\\a.cpp\nLine: 42\n\n"
                   "Expression: x > 0\nText: bad x\n\nCurrent confile:mods/m/init.con\n"},
        ReportCase{"AssertOutsideScriptStillNamesConfile", true, "W", "W\\a.cpp", 7, "", "t", "",
                   "Debug assertion failed!\n\nModule: W\nFile: W\\a.cpp\nLine: 7\n\nText: t\n\nCurrent confile:\n"},
        ReportCase{"AssertWithoutTexts", true, "", "", 0, "", "", "",
                   "Debug assertion failed!\n\nModule: \nFile: \nLine: 0\n\n\nCurrent confile:\n"},
        ReportCase{"ErrorFull", false, "Io", "x\\Io\\f.cpp", 9, "open", "no file", "a.con",
                   "Module: Io\nFile: x\\Io\\f.cpp\nLine: 9\n\nExpression: open\nno file\nCurrent confile:a.con\n"},
        ReportCase{"ErrorTextOnly", false, "", "", 0, "", "QRN: Unable to allocate memory", "",
                   "QRN: Unable to allocate memory\n"},
        ReportCase{"ErrorTextWhileScriptRuns", false, "", "", 0, "", "x", "mods/m/init.con",
                   "x\nCurrent confile:mods/m/init.con\n"}),
    [](const ::testing::TestParamInfo<ReportCase>& item) { return std::string(item.param.name); });

// Console output of the lower levels. The main console keeps what earlier tests printed, so only the newest lines
// are looked at.
class DebugOutputConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { m_setup = std::make_unique<SetupObject>(); }
    void TearDown() override {
        m_setup.reset();
        // Cleared after the object is destroyed, so that no later test reaches it through the
        // global pointer.
        setup = nullptr;
    }
    // Returns a copy, and an empty string when nothing was printed yet, as back() on an empty
    // container is undefined.
    static std::string lastLine() {
        const auto& lines = orn2::io::mainConsole.getOutputLines();
        return lines.empty() ? std::string() : lines.back();
    }
    static size_t lineCount() { return orn2::io::mainConsole.getOutputLines().size(); }
    // Fixes the file, line and function, which the lower levels are expected to leave out; only
    // level, folder and text vary.
    static void emit(uint32_t level, const std::string& folder, const std::string& text) {
        setupDebugOutput(level, folder, "f.cpp", 3, "fn", text, folder + "\\f.cpp");
    }
    std::unique_ptr<SetupObject> m_setup;
};

TEST_F(DebugOutputConsoleTest, LowerLevelsPrintTheirText) {
    for (uint32_t level : {c_DTDebug, c_DTInfo, c_DTLog}) {
        // The level number makes each text different, so a line left from the previous round
        // cannot pass for the new one.
        const std::string text = "message of level " + std::to_string(level);
        emit(level, "Folder", text);
        EXPECT_EQ(lastLine(), text);
    }
}

TEST_F(DebugOutputConsoleTest, WarningsNameTheirFolder) {
    emit(c_DTWarning, "Net", "slow");
    EXPECT_EQ(lastLine(), "Warning[Net] : slow");
    // The brackets stay even when there is no folder to put in them.
    emit(c_DTWarning, "", "no folder");
    EXPECT_EQ(lastLine(), "Warning[] : no folder");
}

TEST_F(DebugOutputConsoleTest, DisabledCallbackDropsLowerLevels) {
    m_setup->setDebugCallbackDisabled(true);
    const size_t before = lineCount();
    // Error and Assert are left out because they would end the test process; the child process
    // tests cover the Error level with this flag set.
    for (uint32_t level : {c_DTDebug, c_DTInfo, c_DTWarning, c_DTLog}) emit(level, "F", "dropped");
    EXPECT_EQ(lineCount(), before);
}

TEST_F(DebugOutputConsoleTest, InstalledForEverySixLevels) {
    orn2::LogSink saved[orn2::c_DTCount];
    // The sinks belong to the whole process. They are remembered before the install and restored
    // level by level below, so later tests log as they did before.
    for (uint32_t level = 0; level < orn2::c_DTCount; ++level) saved[level] = orn2::getLogSink(level);
    ASSERT_TRUE(m_setup->installDebugOutput());
    for (uint32_t level = 0; level < orn2::c_DTCount; ++level) {
        EXPECT_EQ(orn2::getLogSink(level), &setupDebugOutput) << level;
        orn2::setLogSink(level, saved[level]);
    }
}

// The fatal paths end the process, so they run in a child. The child opens a real text log in a temporary
// installation and sends its standard error stream to a file, so both can be compared byte for byte afterwards.
class FatalExitTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir.write("mods/vd2740/init.con", "rem test mod\n"); }

    // Built from the temporary folder's full path, because only the child changes its working
    // folder; the parent stays where it was.
    std::string logPath() const { return (m_dir.path() / "mods/vd2740/logs/vdlog_local.log").string(); }
    std::string stderrPath() const { return (m_dir.path() / "stderr.txt").string(); }
    // A file that cannot be opened reads as empty, so a log that was not created shows up as a
    // failed comparison.
    static std::string readAll(const std::string& path) {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
            std::fclose(f);
        }
        return text;
    }

    // In the child: a file manager over the Unix file system, a Setup with its text log open.
    SetupObject* startChild() const {
        // The codes 90 to 92 differ from the 1 and 3 the tests expect, so a failed preparation is
        // reported as a wrong exit code. The folder change has to precede the reopening, whose
        // path is relative.
        if (chdir(m_dir.str().c_str()) != 0) std::_Exit(90);
        if (!std::freopen("stderr.txt", "w", stderr)) std::_Exit(91);
        using namespace orn2;
        auto* fileSystem = static_cast<io::IFileSystem*>(createObject<io::UnixFileSystem>(io::IID_IFileSystem, 0));
        io::fileManager = static_cast<io::IFileManager*>(createObject<io::FileManager>(io::IID_IFileManager, 0));
        // Has to be in place before the text log is opened further down.
        io::fileManager->setFileSystem(fileSystem);
        // Not freed: the child process ends while it is still in use.
        SetupObject* s = new SetupObject();
        s->installDebugOutput();
        if (!s->openTextLog()) std::_Exit(92);
        return s;
    }

    vdtest::TempDir m_dir;
};

const std::string c_versionLine = "Version v1.6 VD2740 (Ver: Mon, 02 Feb 2004 15:10:05)\n";

TEST_F(FatalExitTest, ErrorGoesToTextLogTwiceAndToStderr) {
    // The pattern is empty because the child's error stream goes to a file, leaving gtest nothing
    // to match. The parent continues after the child has ended, so both files are complete when
    // read.
    EXPECT_EXIT(
        {
            startChild();
            setupDebugOutput(c_DTError, "Io", "f.cpp", 9, "", "disk gone", "a\\Io\\f.cpp");
        },
        ::testing::ExitedWithCode(1), "");
    // The empty function leaves out the Expression line, and with no script running there is no
    // confile line.
    const std::string report = "Module: Io\nFile: a\\Io\\f.cpp\nLine: 9\n\ndisk gone\n";
    // The report is logged first by itself and then again inside the exit message. It already ends
    // in a line break, so the one added after the message leaves a blank line.
    EXPECT_EQ(readAll(logPath()), c_versionLine + report + "Critial error (exiting): " + report + "\n");
    EXPECT_EQ(readAll(stderrPath()), "Fatal error: " + report + "\n");
}

TEST_F(FatalExitTest, AssertNamesTheRunningScript) {
    EXPECT_EXIT(
        {
            startChild();
            orn2::io::mainConsole.setCurrentConFile("mods/vd2740/init.con");
            setupDebugOutput(c_DTAssert, "W", "w.cpp", 5, "p != 0", "", "W\\w.cpp");
        },
        ::testing::ExitedWithCode(1), "");
    // The empty text leaves out the Text line, while the script name set in the child fills the
    // last one.
    const std::string report = "Debug assertion failed!\n\nModule: W\nFile: W\\w.cpp\nLine: 5\n\n"
                               "Expression: p != 0\n\nCurrent confile:mods/vd2740/init.con\n";
    EXPECT_EQ(readAll(stderrPath()), "Fatal error: " + report + "\n");
    EXPECT_EQ(readAll(logPath()), c_versionLine + report + "Critial error (exiting): " + report + "\n");
}

TEST_F(FatalExitTest, DisabledCallbackStillEndsOnErrorButLogsNothingElse) {
    // The two Log messages take different ways, one through the logging macro and one straight
    // into the sink, and both must be dropped.
    EXPECT_EXIT(
        {
            SetupObject* s = startChild();
            s->setDebugCallbackDisabled(true);
            VD_LOG_AT(c_DTLog, "VDMainNewRend/Setup") << "not written";
            setupDebugOutput(c_DTLog, "F", "f", 1, "", "not written either", "F");
            setupDebugOutput(c_DTError, "", "", 0, "", "stop", "");
        },
        ::testing::ExitedWithCode(1), "");
    // The report itself is written; the "Critial error" line is a Log message and is dropped.
    EXPECT_EQ(readAll(logPath()), c_versionLine + "stop\n");
    EXPECT_EQ(readAll(stderrPath()), "Fatal error: stop\n\n");
}

TEST_F(FatalExitTest, LogLinesCarryOnlyTheirText) {
    // Exit code 3 instead of 1 proves that neither message ended the process. std::_Exit runs no
    // destructors or exit handlers, so the line cannot depend on clean-up at exit to reach the
    // file.
    EXPECT_EXIT(
        {
            startChild();
            setupDebugOutput(c_DTLog, "Some\\Folder", "x.cpp", 77, "fn", "plain line", "p\\Some\\Folder\\x.cpp");
            setupDebugOutput(c_DTWarning, "F", "x.cpp", 1, "", "not in the log", "F\\x.cpp");
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(readAll(logPath()), c_versionLine + "plain line\n");
}

}  // namespace
}  // namespace setupdebugoutputtest
}  // namespace kesk::vd
