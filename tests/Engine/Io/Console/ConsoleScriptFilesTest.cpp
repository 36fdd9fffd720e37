#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "ScriptTestSupport.h"
#include "support/LogCapture.h"

namespace consolescriptfilestest {
namespace {

using namespace scripttest;

using ScriptFilesTest = ScriptTest;

// The current file of the console whose command runs, as each call saw it.
std::vector<std::string>& conFiles() {
    static std::vector<std::string> seen;
    return seen;
}
void recordConFile() { conFiles().push_back(executingConsole->getCurrentConFile()); }

ConsoleObjectList& probeCommands() {
    static ConsoleObjectList list;
    return list;
}
ConsoleCategory s_probe("Probe", c_fullAccess);
ConsoleMethod<&recordConFile> s_conFile(probeCommands(), "conFile");

// What the start-up runs through the main console, asked for from inside a script.
std::string& startupError() {
    static std::string error;
    return error;
}
void runStartupScript(const std::string& path) {
    startupError() = "ran";
    runMainConsoleScript(path, &startupError());
}
ConsoleMethod<&runStartupScript> s_runStartupScript(probeCommands(), "runStartupScript");

void registerProbe() {
    static const bool registered = consoleRegistry.registerConsoleObjects(probeCommands());
    (void)registered;
    conFiles().clear();
}

TEST_F(ScriptFilesTest, ArgumentsResultAndLevels) {
    write("args.con",
          "echo v_noArg \",\" v_arg1 \",\" v_arg2 \",\" v_arg3 \",\" v_arg8 -> v_seen\n"
          "v_result = done\n"
          "if 1\n"  // left open: the end of the run closes it
          "var v_local = x\n"
          "Test.kick 7");  // no final newline: still runs
    console.defineVariable("v_seen", "");
    std::string result = "old";
    ASSERT_TRUE(run("args", {"a", "", "c"}, &result));
    EXPECT_EQ(result, "done");
    EXPECT_EQ(variable("v_seen"), "3,a,,c,");
    EXPECT_EQ(console.levelIndex(), 0);
    EXPECT_EQ(variable("v_local"), "<undefined>");
    EXPECT_EQ(variable("v_arg1"), "<undefined>");
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{7}));

    write("quiet.con", "var v_x\n");
    result = "old";
    ASSERT_TRUE(run("quiet.con", {}, &result));
    EXPECT_EQ(result, "");
}

TEST_F(ScriptFilesTest, MissingAndEmptyFiles) {
    std::string result = "old";
    EXPECT_FALSE(run("nothere", {}, &result));
    EXPECT_EQ(result, "Could not open file: nothere.con!");
    EXPECT_FALSE(console.includeFile("dir.v2/nothere", {}, result));
    EXPECT_EQ(result, "Could not open file: dir.v2/nothere!");
    EXPECT_FALSE(console.includeFile("nothere", {}, result));
    EXPECT_EQ(result, "Could not open file: nothere.inc!");

    write("empty.con", "");
    result = "old";
    EXPECT_TRUE(run("empty", {}, &result));
    EXPECT_EQ(result, "old");
    EXPECT_EQ(console.getOutputLines().size(), 0u);
}

TEST_F(ScriptFilesTest, ErrorLinesNameTheInnermostScriptAndDoNotStopIt) {
    write("outer.con", "run inner.con\nnothing.here\nTest.kick 2\n");
    write("inner.con", "Test.kick 1\n\nv_nothere\n");
    ASSERT_TRUE(run("outer"));
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(output(), (std::vector<std::string>{
                            "Error inner.con (1): v_nothere",
                            "Error inner.con: Unknown variable v_nothere!",
                            "Error outer.con (1): nothing.here",
                            "Error outer.con: Unknown object or method!",
                        }));
    EXPECT_EQ(console.getRunScriptName(), "");
    EXPECT_EQ(console.getCurrentConFile(), "");
}

TEST_F(ScriptFilesTest, IncludeSharesTheLevelOfItsScript) {
    write("main.con",
          "var v_keep = 1\n"
          "include part a\n"
          "echo v_arg1 \"/\" v_result \"/\" v_fromPart \"/\" v_noArg -> v_seen\n"
          "v_result = mine\n");
    write("part.inc", "var v_fromPart = yes\nif 1\n");  // the open block carries on into main.con
    console.defineVariable("v_seen", "");
    std::string result;
    ASSERT_TRUE(run("main", {"z", "y"}, &result));
    EXPECT_EQ(variable("v_seen"), "a//yes/1");
    EXPECT_EQ(result, "mine");
    EXPECT_EQ(console.levelIndex(), 0);
}

TEST_F(ScriptFilesTest, ReturnEndsTheScriptAlsoFromAnIncludeOrAnIfBlock) {
    write("a.con", "Test.kick 1\nif 1\nv_result = early\nreturn\nendIf\nTest.kick 99\n");
    write("b.con", "include stop\nTest.kick 99\n");
    write("stop.inc", "Test.kick 2\nreturn\n");
    write("main.con", "run a.con -> v_fromA\nrun b\nTest.kick 3\n");
    console.defineVariable("v_fromA", "");
    ASSERT_TRUE(run("main"));
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(variable("v_fromA"), "early");
}

TEST_F(ScriptFilesTest, RelativePathsFollowTheWorkingPath) {
    console.setUseRelativePaths(true);
    write("settings/inner.con", "echo v_arg1 -> v_seen\nrun deeper\n");
    write("settings/deeper.con", "Test.kick 1\n");
    write("settings/top.con", "Test.kick 2\n");
    write("other.con", "Test.kick 3\n");
    console.defineVariable("v_seen", "");

    // The working path is the folder of the script being run, and only during the run.
    console.setWorkingPath("Settings/");
    ASSERT_TRUE(run("inner", {"x"}));
    EXPECT_EQ(variable("v_seen"), "x");
    EXPECT_EQ(console.getWorkingPath(), "Settings/");

    std::string result;
    EXPECT_FALSE(run("/Settings/top.con", {}, &result));  // kept whole: the root has no such file
    EXPECT_EQ(result, "Could not open file: /Settings/top.con!");
    ASSERT_TRUE(run("\\other.con"));
    ASSERT_TRUE(run("\\Settings\\top"));  // the backslash form does not name "Settings/": it loses its first one
    EXPECT_FALSE(console.includeFile("/x/Settings/top.con", {}, result));
    EXPECT_EQ(result, "Could not open file: x/Settings/top.con!");
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{1, 3, 2}));
}

// The start-up's scripts are named from the installation's folder, also when a running script asks for one.
TEST_F(ScriptFilesTest, AStartUpRunAskedForInsideAScriptIsNamedFromTheRoot) {
    registerProbe();
    mainConsole.setUseRelativePaths(true);
    write("settings/maplist.con", "Probe.runStartupScript settings/saved.con\nTest.kick 2\n");
    write("settings/saved.con", "Test.kick 1\n");
    std::string error;
    EXPECT_TRUE(runMainConsoleScript("settings/maplist.con", &error));
    EXPECT_EQ(startupError(), "ran");
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(mainConsole.getWorkingPath(), "");

    // A script that is not there is told to the caller.
    EXPECT_FALSE(runMainConsoleScript("settings/missing.con", &error));
    EXPECT_EQ(error, "Could not open file: settings/missing.con!");
    mainConsole.setUseRelativePaths(false);
}

// Loops and runs inside a run share one budget of lines and loop passes: past it nothing more of the run is carried
// out, the outermost script is named in the log and its run answers false. The next run has its whole budget again.
TEST_F(ScriptFilesTest, ARunStopsOnceItHasCarriedOutItsLines) {
    ASSERT_EQ(c_consoleMaxLinesPerRun, 1000000);
    // Six lines before the first pass (main's run line and spin's five); each outer pass then counts itself, its
    // three lines and the inner loop's thousand passes of one line each: 2,004. 498 passes take 997,992, and the
    // 499th, after its own four, has 1,998 left: 999 inner passes.
    write("spin.con",
          "while 1\n"
          "while 1\n"
          "Test.kick 1\n"
          "endWhile\n"
          "endWhile\n"
          "Test.kick 2\n");
    write("main.con", "run spin\nTest.kick 3\n");
    // Loop bodies run at the console's own level.
    console.setAccessLevel(c_fullAccess);
    vdtest::LogCapture log({c_DTLog});
    std::string result;
    EXPECT_FALSE(run("main", {}, &result));
    EXPECT_EQ(result, "Could not run file: main.con to its end, its run carried out too many lines!");
    EXPECT_EQ(consoletest::calls().kicked.size(), 498999u);
    EXPECT_EQ(consoletest::calls().kicked.back(), 1u);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{
                               "Script main.con stopped: its run carried out 1000000 lines, the most one run may"}));
    EXPECT_EQ(console.levelIndex(), 0);
    EXPECT_EQ(console.getCurrentConFile(), "");

    consoletest::resetCalls();
    write("short.con", "Test.kick 4\n");
    EXPECT_TRUE(run("short"));
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{4}));

    // Loops with nothing in them still count their passes: a billion of them are not waited for.
    write("empty.con", "while 1\nwhile 1\nwhile 1\nendWhile\nendWhile\nendWhile\nTest.kick 5\n");
    EXPECT_FALSE(run("empty"));
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{4}));
    EXPECT_EQ(log.texts().size(), 2u);
}

TEST_F(ScriptFilesTest, CurrentConFileDuringAndAfterARun) {
    registerProbe();
    write("dir/one.con", "Probe.conFile\nrun dir/two.con\nProbe.conFile\n");
    write("dir/two.con", "Probe.conFile\n");
    ASSERT_TRUE(run("dir/one.con"));
    EXPECT_EQ(conFiles(), (std::vector<std::string>{"dir/one.con", "dir/two.con", "dir/one.con"}));
    EXPECT_EQ(console.getCurrentConFile(), "");
}

TEST_F(ScriptFilesTest, TheChecksumCoversEveryTextReadWithItsAddedNewline) {
    write("abc.con", "abc");
    console.resetScriptCrc();
    console.setScriptCrcEnabled(true);
    ASSERT_TRUE(run("abc"));
    // CRC-32/BZIP2 of "abc\n".
    EXPECT_EQ(console.getScriptCrc(), 0xAD6755D6u);
    console.setScriptCrcEnabled(false);
    ASSERT_TRUE(run("abc"));
    EXPECT_EQ(console.getScriptCrc(), 0xAD6755D6u);
}

TEST_F(ScriptFilesTest, AScriptThatRunsItselfStopsAtTheNestingLimit) {
    write("self.con", "Test.kick 1\nrun self\n");
    write("loop.inc", "Test.kick 2\ninclude loop\n");
    ASSERT_TRUE(run("self"));
    EXPECT_EQ(consoletest::calls().kicked.size(), static_cast<size_t>(c_consoleMaxScriptNesting));
    EXPECT_EQ(output().back(), "Error self.con: Could not run file: self.con, nested too deeply!");
    std::string result;
    ASSERT_TRUE(console.includeFile("loop", {}, result));
    EXPECT_EQ(consoletest::calls().kicked.size(), 2u * c_consoleMaxScriptNesting);
    EXPECT_EQ(output().back(), "Error loop.inc: Could not run file: loop.inc, nested too deeply!");
    EXPECT_EQ(console.levelIndex(), 0);
    // The same through an alias, whose depth counter a failed expansion resets.
    write("viaalias.con", "again\nagain\n");
    console.interpretLine("alias again \"run viaalias\"", result, c_totalAccess);
    consoletest::resetCalls();
    ASSERT_TRUE(run("viaalias"));
    EXPECT_EQ(console.levelIndex(), 0);
    const std::vector<std::string> lines = output();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Error viaalias.con: Could not run file: viaalias.con, nested too deeply!"),
              lines.end());
}

TEST_F(ScriptFilesTest, ArchiveOnlyCommandsNeedTheTextFromAnArchive) {
    write("mod/archives/a.okr",
          "a/direct.con=Archive.secret -> v_secret\n"
          "a/packed.con=include a/packed.inc\n"
          "a/packed.inc=Archive.secret -> v_secret\n"
          "a/loose.con=include free/loose.inc\n"
          "a/run.con=run free/loose.con\n");
    write("free/loose.inc", "Archive.secret -> v_secret\n");
    write("free/loose.con", "Archive.secret -> v_secret\n");
    ASSERT_TRUE(fileManager->mountArchive("mod/archives/", "a.okr"));
    const struct {
        const char* script;
        const char* seen;
    } cases[] = {
        {"a/direct.con", "archive only"},
        {"a/packed.con", "archive only"},
        {"a/loose.con", "refused"},
        {"a/run.con", "refused"},
        {"free/loose.con", "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        console.defineVariable("v_secret", "refused");
        ASSERT_TRUE(run(c.script));
        EXPECT_EQ(variable("v_secret"), c.seen);
        EXPECT_FALSE(console.getScriptFromArchive());
    }
}

}  // namespace
}  // namespace consolescriptfilestest
