/*
 * Runs the real server process on a prepared installation and judges the start by its exit status,
 * its stderr and the text log it leaves. The usual path is to build an Installation, break or
 * rewrite some of its files, run the server to its end and compare. A start that should get
 * through needs a quit put into its settings script first, since the server otherwise stays in its
 * frame loop until the time limit. Whether the text log exists, and in which folder, shows how far
 * start-up got and which mod it chose.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace startuptest {
namespace {

namespace fs = std::filesystem;

using vdtest::Installation;
using vdtest::RunResult;
using vdtest::runServer;

// Follows every installation check message. The tests compare stderr as a whole, so the leading
// line feed, which leaves an empty line after the message, and the two at the end matter too.
const std::string c_hints =
    "\nThis error is usually an indication of a corrupt installation.\n"
    "On windows, please re-install the dedicated server to fix this.\n"
    "Linux users can try the fixinstall script to correct case problems.\n\n";
// The first line of the text log. It is written before the mod's init script is looked for, so
// even a start that fails there leaves it.
const std::string c_versionLine = "Version v1.6 VD2740 (Ver: Mon, 02 Feb 2004 15:10:05)\n";
// Comes straight after the version line in a start that gets past the init script.
const std::string c_systemInfo = "SystemInfo:\n-----------\n\n";
// The Unix file layer writes every name in lower case.
const std::string c_sampleLog = "mods/vd2740/logs/vdlog_local.log";

// The processor description may add a warning of its own on machines that do not report a clock rate.
std::string withoutCpuWarning(std::string text) {
    // Must match the server's text to the byte, line feed included, or the tests that compare the
    // whole of stderr fail on such machines.
    const std::string warning = "warning: couldn't get CPU MHz from /proc/cpuinfo\n";
    // Each pass erases one occurrence and searches again from the front, so repeated warnings all
    // go and the loop ends when none is left.
    for (size_t at = text.find(warning); at != std::string::npos; at = text.find(warning))
        text.erase(at, warning.size());
    return text;
}

// A server that starts up enters its frame loop; a "quit" in the server settings script ends it there. The script
// is read from the settings folder of the installation, or of the overlay path.
void quitAfterStart(const Installation& install, const std::string& settingsFolder = "mods/vd2740/settings",
                    const std::string& scriptName = "serversettings.con") {
    // The lines are appended to what the script already holds, so its earlier settings stay in
    // force. The line feed in front keeps them from running into a last line that has none.
    const std::string script = settingsFolder + "/" + scriptName;
    // on a port of its own: a script that replaces the installation's settings hosts on the default one otherwise
    install.write(script, install.read(script) + "\n" + vdtest::freeServerPortLine() + "quit\n");
}

// A start that got through start-up: it ended through the quit, with no fatal report.
void expectCleanQuit(const RunResult& r) {
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;  // a start that could not host ends with 0
    // Status 1 alone proves little, since a fatal report and a failed installation check end with
    // 1 as well. The two searches of stderr rule those out.
    EXPECT_EQ(r.err.find("Fatal error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("sanity check"), std::string::npos) << r.err;
}

// Starts the installation's own server file and gives it 20 seconds. Callers must check `finished`
// before they trust the other results.
RunResult run(const Installation& install, const std::vector<std::string>& args) {
    RunResult r = runServer(install.root(), args, std::chrono::seconds(20));
    r.err = withoutCpuWarning(r.err);
    return r;
}

// The path is taken from the installation's root, not from the test's working directory.
bool exists(const Installation& install, const std::string& relative) {
    return fs::exists(install.root() / relative);
}

// ---- installation check ----

struct BrokenInstall {
    const char* name;
    std::vector<std::string> args;
    // Applied to a fresh installation before the server starts; the rows that need no damage pass
    // an empty function.
    std::function<void(const Installation&)> breakIt;
    // Only the first part of the expected stderr, with its own line feed; the test adds the hints.
    std::string message;
};

// Test names show the case name instead of the bytes of the record.
void PrintTo(const BrokenInstall& c, std::ostream* out) { *out << c.name; }

// A path that does not exist is no error here, so the two helpers below can also be used for names
// the installation lacks, such as mods/foo.
void removePath(const Installation& i, const std::string& p) { fs::remove_all(i.root() / p); }
void makeFolder(const Installation& i, const std::string& p) {
    // A file of that name would make the folder's creation fail, and an old folder would keep its
    // contents; the result is an empty folder.
    removePath(i, p);
    fs::create_directories(i.root() / p);
}
void makeFile(const Installation& i, const std::string& p) {
    // A folder in the way goes with all it holds: for "mods" the mod and its settings vanish too,
    // and the check must still name only "mods".
    removePath(i, p);
    i.write(p, "x\n");
}

// The instantiation puts "Paths/" before this suite's name, which keeps its cases apart from the
// plain tests of the same name below.
class InstallationCheckTest : public ::testing::TestWithParam<BrokenInstall> {};

TEST_P(InstallationCheckTest, ReportsTheFirstBrokenPathAndExits) {
    const BrokenInstall& c = GetParam();
    Installation install;
    c.breakIt(install);
    // The server file itself may be broken, so the build's copy is started inside the installation.
    const RunResult r = runServer(install.root(), c.args, std::chrono::seconds(20), vdtest::serverExecutable());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    // An exact match, so a second complaint would fail the test: with "mods" removed everything
    // below it is missing as well, yet one message is expected.
    EXPECT_EQ(r.err, c.message + c_hints);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(exists(install, c_sampleLog));
}

// The rows with "+game" also show the name put in lower case: "Foo" is looked for as mods/foo.
// With two of them the last counts, so "vd2740" followed by "Bar" fails on mods/bar although
// mods/vd2740 is there.
INSTANTIATE_TEST_SUITE_P(
    Paths, InstallationCheckTest,
    ::testing::Values(
        BrokenInstall{"ServerFileMissing", {}, [](const Installation& i) { removePath(i, "vd2740_lnxded"); },
                      "sanity check: missing 'vd2740_lnxded': No such file or directory\n"},
        BrokenInstall{"ServerFileIsFolder", {}, [](const Installation& i) { makeFolder(i, "vd2740_lnxded"); },
                      "sanity check: 'vd2740_lnxded' should be a file, not a directory\n"},
        BrokenInstall{"ServerFileNotExecutableByOwner", {},
                      [](const Installation& i) {
                          // These permissions replace the old ones and leave execute to the group
                          // and others only (0611), so a check satisfied by just any execute bit
                          // would miss this case.
                          fs::permissions(i.root() / "vd2740_lnxded",
                                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_exec |
                                              fs::perms::others_exec);
                      },
                      "sanity check: 'vd2740_lnxded' should be executable\n"},
        BrokenInstall{"ModsMissing", {}, [](const Installation& i) { removePath(i, "mods"); },
                      "sanity check: missing 'mods': No such file or directory\n"},
        BrokenInstall{"ModsIsFile", {}, [](const Installation& i) { makeFile(i, "mods"); },
                      "sanity check: 'mods' should be a directory\n"},
        BrokenInstall{"DefaultModMissing", {}, [](const Installation& i) { removePath(i, "mods/vd2740"); },
                      "sanity check: missing 'mods/vd2740': No such file or directory\n"},
        BrokenInstall{"SettingsIsFile", {}, [](const Installation& i) { makeFile(i, "mods/vd2740/settings"); },
                      "sanity check: 'mods/vd2740/settings' should be a directory\n"},
        BrokenInstall{"ServerSettingsMissing", {},
                      [](const Installation& i) { removePath(i, "mods/vd2740/settings/serversettings.con"); },
                      "sanity check: missing 'mods/vd2740/settings/serversettings.con': No such file or directory\n"},
        BrokenInstall{"MapListIsFolder", {},
                      [](const Installation& i) { makeFolder(i, "mods/vd2740/settings/maplist.con"); },
                      "sanity check: 'mods/vd2740/settings/maplist.con' should be a file, not a directory\n"},
        BrokenInstall{"GameModMissing", {"+game", "Foo"}, [](const Installation&) {},
                      "sanity check: missing 'mods/foo': No such file or directory\n"},
        BrokenInstall{"GameModIsFile", {"+game", "Foo"}, [](const Installation& i) { makeFile(i, "mods/foo"); },
                      "sanity check: 'mods/foo' should be a directory\n"},
        BrokenInstall{"LastGameIsChecked", {"+game", "vd2740", "+game", "Bar"}, [](const Installation&) {},
                      "sanity check: missing 'mods/bar': No such file or directory\n"},
        BrokenInstall{"DefaultModNeededForAnotherMod", {"+game", "foo"},
                      [](const Installation& i) {
                          // With mods/foo in place the game mod's folder is not what is missing;
                          // the message can only come from the default mod, which is checked even
                          // when another is asked for.
                          makeFolder(i, "mods/foo");
                          removePath(i, "mods/vd2740/settings/maplist.con");
                      },
                      "sanity check: missing 'mods/vd2740/settings/maplist.con': No such file or directory\n"}),
    [](const ::testing::TestParamInfo<BrokenInstall>& item) { return std::string(item.param.name); });

TEST(InstallationCheckTest, OutsideAnInstallation) {
    vdtest::TempDir elsewhere;
    // The folder is empty, so every path is missing; the server file is the one reported, ahead of
    // the mod named by "+game".
    const RunResult r =
        runServer(elsewhere.path(), {"+game", "vd2740"}, std::chrono::seconds(20), vdtest::serverExecutable());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "sanity check: missing 'vd2740_lnxded': No such file or directory\n" + c_hints);
}

// Only the exact argument "+game" selects the mod folder that is checked.
TEST(InstallationCheckTest, OnlyExactGameSelects) {
    // Wrong case, wrong first character, and a "+game" with no value after it. There is no
    // mods/foo, so had either of the first two been taken as the option, the check would have
    // complained as in GameModMissing.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"+Game", "Foo"}, {"-game", "Foo"}, {"+config", "x.con", "+game"}}) {
        Installation install;
        quitAfterStart(install);
        // The third row names x.con as its config, so that script gets a quit too and the run ends
        // whichever of the two is read.
        quitAfterStart(install, "mods/vd2740/settings", "x.con");
        const RunResult r = run(install, args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.err.find("sanity check"), std::string::npos) << args[0];
        // The log shows that the start went on past the check, which a missing complaint alone
        // would not.
        EXPECT_TRUE(exists(install, c_sampleLog)) << args[0];
    }
}

// ---- options that serve another build ----

struct EndingOption {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
};

void PrintTo(const EndingOption& c, std::ostream* out) { *out << c.name; }

class EndingOptionTest : public ::testing::TestWithParam<EndingOption> {};

TEST_P(EndingOptionTest, EndsBeforeStartUp) {
    // No quit is written: if an option were ignored, the server would go on to its frame loop and
    // `finished` would be false at the time limit.
    Installation install;
    const RunResult r = run(install, GetParam().args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_EQ(r.err, "");
    // Nothing of the start-up ran: no text log was made.
    EXPECT_FALSE(exists(install, c_sampleLog));
}

// The two patch options end with 0, the others with 1. An option is found behind other options,
// and in the last row even inside a single argument whose quotes are part of its text.
INSTANTIATE_TEST_SUITE_P(
    Options, EndingOptionTest,
    ::testing::Values(EndingOption{"MakeArchive", {"+makeArchive", "x"}, 1},
                      EndingOption{"RestartThenMakeArchive", {"+restart", "1", "+makeArchive", "x"}, 1},
                      EndingOption{"WriteExeCrc", {"+writeExeCrc", "1"}, 1},
                      EndingOption{"RestoreFolder", {"+restoreFolder", "a"}, 1},
                      EndingOption{"ExeInfo", {"+exeInfo", "0"}, 1},
                      EndingOption{"GetExeCRC", {"+getExeCRC", "1"}, 1},
                      EndingOption{"TraceTerrainShadows", {"+traceTerrainShadows", "1"}, 1},
                      EndingOption{"MergeTerrainShadows", {"+mergeTerrainShadows", "1"}, 1},
                      EndingOption{"TraceObjectShadows", {"+traceObjectShadows", "1"}, 1},
                      EndingOption{"CheckForPatch", {"+checkForPatch", "1"}, 0},
                      EndingOption{"CheckForAvailablePatch", {"+game", "vd2740", "+checkForAvailablePatch", "1"}, 0},
                      EndingOption{"InsideAQuotedValue", {"+config", "\"+makeArchive x\""}, 1}),
    [](const ::testing::TestParamInfo<EndingOption>& item) { return std::string(item.param.name); });

// ---- start-up on the sample mod ----

TEST(StartupTest, SampleModStartsUp) {
    Installation install;
    quitAfterStart(install);
    const RunResult r = run(install, {});
    ASSERT_TRUE(r.finished);
    expectCleanQuit(r);
    const std::string log = install.read(c_sampleLog);
    EXPECT_EQ(log.substr(0, c_versionLine.size() + c_systemInfo.size()), c_versionLine + c_systemInfo);
    // The processor lines follow, ended by an empty line; the network start's lines come after them.
    EXPECT_NE(log.find("\nCpu:\nRunning on "), std::string::npos);
    const std::string networkStart =
        "\n\nNo contentCrc32.con file for mod mods/vd2740/\nSetting up GameSpy and ASE for internet game\n";
    // Guards the subtraction below: on a log shorter than the expected ending the unsigned
    // difference would wrap round and substr would throw instead of the test failing with a
    // message.
    ASSERT_GE(log.size(), networkStart.size());
    EXPECT_EQ(log.substr(log.size() - networkStart.size()), networkStart);
}

TEST(StartupTest, TextLogIsTruncatedAtEachStart) {
    Installation install;
    // Enough filler that a log merely overwritten from its start would still show a tail of it,
    // just as an appended one would show it in front.
    install.write(c_sampleLog, std::string(100000, '#'));
    quitAfterStart(install);
    ASSERT_TRUE(run(install, {}).finished);
    const std::string first = install.read(c_sampleLog);
    EXPECT_EQ(first.find('#'), std::string::npos);
    ASSERT_TRUE(run(install, {}).finished);
    // Equal contents after a second run mean that nothing was appended; this relies on the log
    // holding nothing that changes from run to run.
    EXPECT_EQ(install.read(c_sampleLog), first);
}

TEST(StartupTest, MapListDecidesTheModWhateverGameSays) {
    Installation install;
    // The folder must exist because the installation check follows "+game"; with an init script of
    // its own, foo is a mod that could be chosen, so the log's place really tells which one was.
    install.write("mods/foo/init.con", "rem foo\n");
    quitAfterStart(install);
    const RunResult r = run(install, {"+game", "foo"});
    ASSERT_TRUE(r.finished);
    expectCleanQuit(r);
    EXPECT_TRUE(exists(install, c_sampleLog));
    EXPECT_FALSE(exists(install, "mods/foo/logs"));
}

TEST(StartupTest, MapListCanNameAnotherMod) {
    Installation install;
    install.write("mods/xpack/init.con", "rem xpack\n");
    quitAfterStart(install);
    // Replaces the sample's list. The command, the mode and the mod are in unusual case on
    // purpose: the line must still be understood and "XPack" lead to mods/xpack. The quit stays in
    // the settings of vd2740, so the clean end shows that they are read for another mod too.
    install.write("mods/vd2740/settings/maplist.con", "GAME.SetCurrentLevel lvl gpm_tdm XPack\n");
    const RunResult r = run(install, {});
    ASSERT_TRUE(r.finished);
    expectCleanQuit(r);
    EXPECT_EQ(install.read("mods/xpack/logs/vdlog_local.log").substr(0, c_versionLine.size()), c_versionLine);
    EXPECT_FALSE(exists(install, c_sampleLog));
}

TEST(StartupTest, OverlayPathHoldsMapListAndTextLog) {
    Installation install;
    install.write("overlay/settings/maplist.con", "game.setCurrentLevel lvl GPM_CQ vd2740\n");
    // The installation's own settings script gets no quit, so the run can end only if the
    // overlay's script is the one read.
    quitAfterStart(install, "overlay/settings");
    const RunResult r = run(install, {"+overlayPath", "overlay"});
    ASSERT_TRUE(r.finished);
    expectCleanQuit(r);
    EXPECT_EQ(install.read("overlay/logs/vdlog_local.log").substr(0, c_versionLine.size()), c_versionLine);
    EXPECT_FALSE(exists(install, c_sampleLog));
}

TEST(StartupTest, ModWithoutInitScriptEndsWithStatusZero) {
    Installation install;
    // A folder without init.con; the map list alone leads there, as no "+game" is given.
    fs::create_directories(install.root() / "mods/bare");
    install.write("mods/vd2740/settings/maplist.con", "game.setCurrentLevel lvl GPM_CQ bare\n");
    const RunResult r = run(install, {});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    // The whole of stderr: neither the "Fatal error: " prefix nor the installation hints belong to
    // this ending, which also differs from those by its status 0.
    EXPECT_EQ(r.err, "couldn't find the mod's init script 'mods/bare/init.con'\n");
    // The text log was opened before the script was looked for.
    EXPECT_EQ(install.read("mods/bare/logs/vdlog_local.log"), c_versionLine);
}

// ---- fatal reports ----

struct BadMapList {
    const char* name;
    std::vector<std::string> args;
    const char* mapList;  // null: no map list written
    // Without the prefix and the closing line feed, which the test adds; as the reports here end
    // with a line feed themselves, stderr ends with an empty line.
    std::string report;
};

void PrintTo(const BadMapList& c, std::ostream* out) { *out << c.name; }

class FatalReportTest : public ::testing::TestWithParam<BadMapList> {};

TEST_P(FatalReportTest, EndsWithTheReportOnStderr) {
    const BadMapList& c = GetParam();
    Installation install;
    // An empty string is not null: it writes an empty list, while null leaves the sample's list
    // where it is.
    if (c.mapList) install.write("mods/vd2740/settings/maplist.con", c.mapList);
    const RunResult r = run(install, c.args);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Fatal error: " + c.report + "\n");
    // The log lies in the folder of the mod or of the overlay, and these starts fail before it is
    // opened.
    EXPECT_FALSE(exists(install, c_sampleLog));
}

const std::string c_corrupt = "couldn't find current mod from maplist.con, corrupt file?\n";

// An addLevel line does not name the current mod, and "../vd2740" is refused although it has all
// three words. In the last row the installation's good map list is still there, but it does not
// stand in for the one the overlay lacks.
INSTANTIATE_TEST_SUITE_P(
    MapLists, FatalReportTest,
    ::testing::Values(
        BadMapList{"Empty", {}, "", c_corrupt},
        BadMapList{"NoCurrentLevel", {}, "game.addLevel lvl GPM_CQ vd2740\n", c_corrupt},
        BadMapList{"TwoWordsOnly", {}, "game.setCurrentLevel lvl GPM_CQ\n", c_corrupt},
        BadMapList{"ModNameLeavesModsFolder", {}, "game.setCurrentLevel lvl GPM_CQ ../vd2740\n", c_corrupt},
        BadMapList{"MissingInOverlay", {"+overlayPath", "overlay"}, nullptr,
                   "couldn't open 'overlay/settings/maplist.con'\n"}),
    [](const ::testing::TestParamInfo<BadMapList>& item) { return std::string(item.param.name); });

// The next word in the file fills a line that is one word short.
TEST(StartupTest, MapListWordsRunAcrossLines) {
    Installation install;
    // The same short line as in the TwoWordsOnly row, which fails because the file ends there;
    // here "vd2740" on the next line is taken as the third word, the mod.
    install.write("mods/vd2740/settings/maplist.con", "game.setCurrentLevel lvl GPM_CQ\nvd2740\n");
    quitAfterStart(install);
    const RunResult r = run(install, {});
    ASSERT_TRUE(r.finished);
    expectCleanQuit(r);
}

}  // namespace
}  // namespace startuptest
