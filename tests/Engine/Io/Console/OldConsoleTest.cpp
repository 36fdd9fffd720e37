/*
 * Exercises the console from end to end: storing printed lines, running command text, masking
 * passwords, scoping variables by script level and answering queries about registered commands.
 * Most tests build their own OldConsole, feed it text and compare its stored lines, its history or
 * the result string. The ExecuteTest fixture also registers the test module and clears its call
 * log, so a test can see whether a command really ran. A few tests use the process-wide
 * mainConsole and remoteConsole, whose contents outlive a single test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTestModule.h"
#include "Engine/Io/Console/ConsoleQueries.h"
#include "Engine/Io/Console/OldConsole.h"

namespace oldconsoletest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;
using namespace consoletest;

// Copies the stored lines into a vector so that they can be compared with a braced list in one
// expectation.
std::vector<std::string> linesOf(const OldConsole& console) {
    return std::vector<std::string>(console.getOutputLines().begin(), console.getOutputLines().end());
}

std::vector<size_t> lengthsOf(const OldConsole& console) {
    std::vector<size_t> out;
    for (const std::string& l : console.getOutputLines()) out.push_back(l.size());
    return out;
}

TEST(OldConsole, ANewConsoleHasTheDefaults) {
    OldConsole console(true);
    EXPECT_TRUE(console.getEcho());
    EXPECT_TRUE(console.getEchoErrors());
    EXPECT_EQ(console.getMaxLineSize(), 77);
    EXPECT_EQ(console.getMaxHistorySize(), 1024u);
    EXPECT_EQ(console.getMaxCommandHistorySize(), 10u);
    EXPECT_FALSE(console.getUseRelativePaths());
    EXPECT_EQ(console.getWorkingPath(), "");
    EXPECT_EQ(console.getCurrentConFile(), "");
    EXPECT_EQ(console.getAccessLevel(), 1);
    EXPECT_EQ(console.getScriptCrc(), 0u);
    EXPECT_FALSE(console.isScriptCrcEnabled());
    EXPECT_EQ(console.levelIndex(), 0);
    EXPECT_EQ(console.getPrompt(), "> ");
}

// (text -> lengths of the stored lines) with the default width 77.
TEST(OldConsolePrint, CutsPiecesIntoLines) {
    // The first line holds one character more than the width, here 78. Each later line starts with
    // a space followed by up to 77 characters. So 200 characters give 78, then 1 + 77, then 1 + 45
    // = 46. With 155 characters the second line is filled exactly and a third line holding just
    // the space follows. Empty pieces between newlines are not stored.
    struct Case {
        std::string text;
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {std::string(78, 'a'), {78}},
        {std::string(79, 'a'), {78, 2}},
        {std::string(155, 'a'), {78, 78, 1}},
        {std::string(200, 'a'), {78, 78, 46}},
        {"a\n\nb", {1, 1}},
        {"\nabc\n", {3}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        OldConsole console(true);
        console.print(c.text);
        EXPECT_EQ(lengthsOf(console), c.lengths);
        // Without a newline in the text, the lines after the first are continuations, so they must
        // begin with the space.
        if (c.text.find('\n') == std::string::npos) {
            for (size_t i = 1; i < console.getOutputLines().size(); ++i) EXPECT_EQ(console.getOutputLines()[i][0], ' ');
        }
        EXPECT_EQ(console.getNewLineCount(), static_cast<int32_t>(c.lengths.size()));
    }
}

TEST(OldConsolePrint, LineWidthIsClampedSoCuttingAlwaysAdvances) {
    OldConsole console(true);
    // The width is kept within 1 to 126: 0 and -5 become 1, and 1000 becomes 126.
    for (auto [given, kept] : {std::pair{0, 1}, {-5, 1}, {1000, 126}, {126, 126}, {40, 40}}) {
        console.setMaxLineSize(given);
        EXPECT_EQ(console.getMaxLineSize(), kept) << given;
    }
    console.setMaxLineSize(0);
    console.print("abcde");
    // With width 1 the first line takes two characters and each continuation takes a space and one
    // more. The last continuation is exactly full, so a lone space ends the list.
    EXPECT_EQ(linesOf(console), (std::vector<std::string>{"ab", " c", " d", " e", " "}));
    console.setMaxLineSize(1000);
    console.print(std::string(300, 'x'));
    // The previous print left five lines, at indexes 0 to 4, so index 5 is the first line of this
    // print and holds 126 + 1 characters.
    EXPECT_EQ(console.getOutputLines()[5].size(), 127u);
}

TEST(OldConsolePrint, HistoryIsBoundedAndZeroKeepsNothing) {
    OldConsole console(true);
    for (int i = 0; i < 1025; ++i) console.print("line " + std::to_string(i));
    ASSERT_EQ(console.getOutputLines().size(), 1024u);
    EXPECT_EQ(console.getOutputLines().front(), "line 1");
    console.setMaxHistorySize(100);
    ASSERT_EQ(console.getOutputLines().size(), 100u);
    EXPECT_EQ(console.getOutputLines().front(), "line 925");
    EXPECT_EQ(console.getOutputLines().back(), "line 1024");
    console.setMaxHistorySize(0);
    EXPECT_TRUE(console.getOutputLines().empty());
    // Resets the counter so that the check below shows a dropped line is not counted as new
    // either.
    console.setNewLineCount(0);
    console.print("dropped");
    EXPECT_TRUE(console.getOutputLines().empty());
    EXPECT_EQ(console.getNewLineCount(), 0);
}

TEST(OldConsolePrint, TheMainConsoleIsCopiedToTheRemoteConsoleMarked) {
    // Both consoles are shared by the whole process and may already hold lines from other tests,
    // so the checks count from the sizes found here.
    const size_t mainBefore = mainConsole.getOutputLines().size();
    const size_t remoteBefore = remoteConsole.getOutputLines().size();
    mainConsole.print("one\ntwo\n");
    ASSERT_EQ(remoteConsole.getOutputLines().size(), remoteBefore + 2);
    EXPECT_EQ(remoteConsole.getOutputLines()[remoteBefore], "##one");
    EXPECT_EQ(remoteConsole.getOutputLines()[remoteBefore + 1], "##two");
    EXPECT_EQ(mainConsole.getOutputLines().size(), mainBefore + 2);
    EXPECT_EQ(mainConsole.getOutputLines().back(), "two");
    // Copying goes one way only: the remote console's own output has no mark and does not come
    // back to the main console.
    remoteConsole.print("remote only");
    EXPECT_EQ(mainConsole.getOutputLines().size(), mainBefore + 2);
    EXPECT_EQ(remoteConsole.getOutputLines().back(), "remote only");
    EXPECT_EQ(consoleSet.count(&remoteConsole), 1u);
    EXPECT_EQ(consoleSet.count(&mainConsole), 0u);
    {
        // A console built with false joins consoleSet. The inner scope destroys it, and the size
        // check afterwards shows that it removed itself, so the set keeps no pointer to a dead
        // console.
        OldConsole extra(false);
        EXPECT_EQ(consoleSet.count(&extra), 1u);
    }
    EXPECT_EQ(consoleSet.size(), 1u);
}

// GoogleTest builds a new fixture for each test, so each one starts with a fresh console and an
// empty call log, while the registration is done once and shared.
class ExecuteTest : public ::testing::Test {
protected:
    ExecuteTest() {
        registerTestModule();
        resetCalls();
    }
    OldConsole console{true};
};

TEST_F(ExecuteTest, OnlyLinesEndedByANewlineRun) {
    std::string result;
    // The flags after the result are, in order: echo the input line, print the result, keep the
    // line in the history, be quiet, and a last one under which the full-access "Test" commands
    // run although the console's own level is lower.
    console.executeString("Test.record 1", result, false, false, false, false, true);
    EXPECT_EQ(calls().recordCount, 0);
    console.executeString("Test.record 1\n", result, false, false, false, false, true);
    EXPECT_EQ(calls().recordCount, 1);
    // A carriage return before the newline is accepted, and the blank line runs nothing but still
    // counts, hence line number 3. Results are appended to the string, so two pings give
    // "pongpong".
    console.executeString("Open.ping\r\n\r\nOpen.ping\n", result, false, false, false, false, true);
    EXPECT_EQ(result, "pongpong");
    EXPECT_EQ(console.getRunLineNumber(), 3);
}

TEST_F(ExecuteTest, EchoedInputAndHistory) {
    std::string result;
    console.executeString("Open.ping\nOpen.ping\n\nTest.add 1 2\nOpen.ping\n", result, true, true, true);
    EXPECT_EQ(linesOf(console), (std::vector<std::string>{"> Open.ping", "pong", "> Open.ping", "pong", "> ",
                                                          "> Test.add 1 2", "Error  (0): Test.add 1 2",
                                                          "Error : Unauthorised method!",
                                                          "> Open.ping", "pong"}));
    // Only lines typed with the full-access bit of the console itself reach the access-2 commands.
    EXPECT_EQ(console.getCommandHistory(), (std::vector<std::string>{"Open.ping", "Test.add 1 2", "Open.ping"}));
    console.setAccessLevel(c_fullAccess);
    // Needed because executeString() appends: without it the earlier results would still precede
    // the "3".
    result.clear();
    console.executeString("Test.add 1 2\n", result);
    EXPECT_EQ(result, "3");

    // Eleven lines against a limit of ten push out the older entries and "echo 0". Cutting the
    // limit to 3 then leaves echo 8, 9 and 10.
    for (int i = 0; i < 11; ++i) console.executeString("echo " + std::to_string(i) + "\n", result, false, false, true);
    ASSERT_EQ(console.getCommandHistory().size(), 10u);
    EXPECT_EQ(console.getCommandHistory().front(), "echo 1");
    console.setMaxCommandHistorySize(3);
    EXPECT_EQ(console.getCommandHistory().front(), "echo 8");
    console.setMaxCommandHistorySize(0);
    console.executeString("echo x\n", result, false, false, true);
    EXPECT_TRUE(console.getCommandHistory().empty());
}

// (flags -> printed lines) for a failing line, an echo and a result.
TEST_F(ExecuteTest, PrintsEachCodeAsTheFlagsSay) {
    struct Case {
        bool echoErrors, echo, printResult, quiet;
        const char* text;
        std::vector<std::string> printed;
    };
    // Script line numbers in errors count from 0, so the third line shows as (2). With error echo
    // off or quiet on, the line and its script name are not shown, and the bare message appears
    // only if results are printed. An echo that is both echoed and a printed result appears once.
    // Quiet silences echoes and detailed errors, but not printed results.
    const Case cases[] = {
        {true, true, false, false, "Open.ping\nOpen.ping\nnothing.here\n",
         {"Error mods/x/test.con (2): nothing.here", "Error mods/x/test.con: Unknown object or method!"}},
        {false, true, true, false, "nothing.here\n", {"Error: Unknown object or method!"}},
        {false, true, false, false, "nothing.here\n", {}},
        {true, true, true, true, "nothing.here\n", {"Error: Unknown object or method!"}},
        {true, true, false, false, "echo hi\n", {"Echo: hi"}},
        {true, false, false, false, "echo hi\n", {}},
        {true, true, false, true, "echo hi\n", {}},
        {true, true, true, false, "echo hi\n", {"Echo: hi"}},
        {true, true, true, false, "Open.ping\n", {"pong"}},
        {true, true, false, false, "Open.ping\n", {}},
        {true, true, true, false, "var v_x = 1\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new console for each case, because stored lines and settings would otherwise carry
        // over into the next comparison.
        OldConsole fresh(true);
        fresh.setEchoErrors(c.echoErrors);
        fresh.setEcho(c.echo);
        fresh.setRunScriptName("mods/x/test.con");
        std::string result;
        fresh.executeString(c.text, result, false, c.printResult, false, c.quiet, true);
        EXPECT_EQ(linesOf(fresh), c.printed);
    }
}

TEST_F(ExecuteTest, AnOverlongLineIsRefusedAndTheNextLinesRun) {
    // The first line is 5 + 1100 = 1105 characters, above the limit of 1022, so it is refused as a
    // whole. The record call after it proves that the rest of the text is still processed.
    std::string text = "echo " + std::string(1100, 'x') + "\nTest.record 3 t\n";
    std::string result;
    console.executeString(text, result, false, false, false, false, true);
    EXPECT_EQ(calls().recordCount, 1);
    ASSERT_EQ(console.getOutputLines().size() >= 2, true);
    EXPECT_EQ(console.getOutputLines().back(), "Error : Line too long, the max no of characters is 1022!");
    // A line of exactly the limit still runs.
    result.clear();
    // The 5 is the length of "echo ", so the line has exactly 1022 characters and the result is
    // the remaining 1017.
    console.executeString("echo " + std::string(1022 - 5, 'y') + "\n", result, false, false, false, true, true);
    EXPECT_EQ(result, std::string(1017, 'y'));
}

TEST_F(ExecuteTest, TheScratchResultDoesNotGrow) {
    // Results normally append to the caller's string, but this shared one is started afresh on
    // each call: after 100 runs it holds a single "pong".
    for (int i = 0; i < 100; ++i) console.executeString("Open.ping\n", consoleScratchResult);
    EXPECT_EQ(consoleScratchResult, "pong");
}

TEST_F(ExecuteTest, ExecuteLinesGivesOneResultPerLine) {
    std::vector<std::string> results;
    // Lines are passed without newlines here. A failing line puts its error message in its own
    // slot, so results stay aligned with the input. The echo command joins its words without the
    // blank, which gives "ab".
    console.executeLines({"Open.ping", "echo a b", "nothing.here"}, results, false, false, false);
    EXPECT_EQ(results, (std::vector<std::string>{"pong", "ab", "Unknown object or method!"}));
}

// (line -> shown line) for the commands that take a password.
TEST(ConsolePasswords, MaskedWhereTheConsoleShowsALine) {
    // Command names match in any letter case and the original spacing is kept, even a tab. A
    // quoted password is hidden as one word, and an unclosed quote is hidden up to the end of the
    // line. For enableRemoteConsole the second argument is masked, so the user and port stay
    // readable. A line with no password in it, or with another command, is returned unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"admin.enableRemoteConsole bob secret 4712", "admin.enableRemoteConsole bob **** 4712"},
        {"  ADMIN.enableremoteconsole bob \"two words\" 1", "  ADMIN.enableremoteconsole bob **** 1"},
        {"admin.enableRemoteConsole bob \"unclosed secret", "admin.enableRemoteConsole bob ****"},
        {"admin.enableRemoteAdmin pw", "admin.enableRemoteAdmin ****"},
        {"game.serverPassword \"my pass\"", "game.serverPassword ****"},
        {"game.setServerPassword x", "game.setServerPassword ****"},
        {"game.serverReservedPassword abc -> v_x", "game.serverReservedPassword **** -> v_x"},
        {"game.setServerReservedPassword\tabc", "game.setServerReservedPassword\t****"},
        {"game.serverPassword", "game.serverPassword"},
        {"admin.enableRemoteConsole bob", "admin.enableRemoteConsole bob"},
        {"game.serverName secret", "game.serverName secret"},
    };
    for (auto [line, shown] : cases) EXPECT_EQ(maskConsolePasswords(line), shown);
}

TEST_F(ExecuteTest, EchoedAndErrorLinesHideThePasswordWhileTheCommandGetsIt) {
    console.setRunScriptName("s.con");
    std::string result;
    // The first line runs with the default port and is the only one logged. The second fails
    // because "x" is not an int, and the third because of its extra word "c". This shows that
    // masking covers the echoed input, the error lines and the history, while the command receives
    // the real text.
    console.executeString("admin.enableRemoteConsole bob secret\nadmin.enableRemoteConsole bob secret x\n"
                          "game.serverPassword \"a b\" c\n",
                          result, true, false, true, false, true);
    EXPECT_EQ(calls().passwords, std::vector<std::string>{"bob:secret:4711"});
    EXPECT_EQ(linesOf(console),
              (std::vector<std::string>{"> admin.enableRemoteConsole bob ****",
                                        "> admin.enableRemoteConsole bob **** x",
                                        "Error s.con (1): admin.enableRemoteConsole bob **** x",
                                        "Error s.con: Argument 3 is not a valid int!",
                                        "> game.serverPassword **** c", "Error s.con (2): game.serverPassword **** c",
                                        "Error s.con: Properties only takes one argument!"}));
    EXPECT_EQ(console.getCommandHistory().front(), "admin.enableRemoteConsole bob ****");
}

TEST(OldConsoleLevels, VariablesAndConstantsPerLevel) {
    OldConsole console(true);
    // The return value tells whether the name was new. Names ignore case, so "V_X" overwrites v_x
    // and gives false. A constant also gives false on the second definition but keeps its first
    // value.
    EXPECT_TRUE(console.defineVariable("v_x", "1"));
    EXPECT_FALSE(console.defineVariable("V_X", "2"));
    std::string value;
    ASSERT_TRUE(console.lookupVariable("v_x", value));
    EXPECT_EQ(value, "2");
    // Puts the base-level value back to "1", which the listings and the lookup after the pops rely
    // on.
    console.defineVariable("v_x", "1");
    EXPECT_TRUE(console.defineConstant("c_k", "1"));
    EXPECT_FALSE(console.defineConstant("c_k", "2"));
    ASSERT_TRUE(console.lookupConstant("C_K", value));
    EXPECT_EQ(value, "1");

    ASSERT_TRUE(console.pushScriptLevel());
    console.defineVariable("v_y", "outer");
    ASSERT_TRUE(console.pushScriptLevel());
    // True because v_x is new on this level. It hides the base-level v_x without changing it, so
    // the old value returns after the pop.
    EXPECT_TRUE(console.defineVariable("v_x", "5"));
    ASSERT_TRUE(console.lookupVariable("v_x", value));
    EXPECT_EQ(value, "5");
    // Lists from the base level inwards and adds the level number in brackets for levels above 0.
    // The filter ignores case and may be just part of a name, as "c_" finds c_k.
    EXPECT_EQ(console.listVariables(""), "v_x 1\nv_y outer (1)\nv_x 5 (2)\n");
    EXPECT_EQ(console.listVariables("V_X"), "v_x 1\nv_x 5 (2)\n");
    EXPECT_EQ(console.listConstants("c_"), "c_k 1\n");
    EXPECT_EQ(console.listVariables("v_none"), "");
    // Changes the variable where it was defined, on level 1, rather than creating one on the
    // current level 2. That is why "changed" is still there after the pop.
    EXPECT_TRUE(console.setVariable("v_y", "changed"));
    EXPECT_FALSE(console.setVariable("v_none", "x"));
    EXPECT_FALSE(console.lookupVariable("v_none", value));

    ASSERT_TRUE(console.popScriptLevel());
    ASSERT_TRUE(console.lookupVariable("v_y", value));
    EXPECT_EQ(value, "changed");
    ASSERT_TRUE(console.lookupVariable("v_x", value));
    EXPECT_EQ(value, "1");
    ASSERT_TRUE(console.popScriptLevel());
    // The base level cannot be popped, so the console is never left without a current level.
    EXPECT_FALSE(console.popScriptLevel());
    EXPECT_FALSE(console.lookupVariable("v_y", value));

    // Levels run from 0 to 9: nine pushes succeed, and the tenth is refused and leaves the index
    // at 9.
    for (int i = 1; i < 10; ++i) EXPECT_TRUE(console.pushScriptLevel());
    EXPECT_FALSE(console.pushScriptLevel());
    EXPECT_EQ(console.levelIndex(), 9);
    EXPECT_EQ(&console.currentLevel(), &console.level(9));
}

TEST(OldConsoleLevels, APlainConstantNameReplacesATokenThatEqualsIt) {
    OldConsole console(true);
    std::string out, message;
    // Succeeds even when nothing matches and then returns the word unchanged, so true does not
    // mean that a replacement took place.
    ASSERT_TRUE(console.substituteWord("plain", out, message));
    EXPECT_EQ(out, "plain");
    console.defineConstant("plain", "replaced");
    ASSERT_TRUE(console.substituteWord("PLAIN", out, message));
    EXPECT_EQ(out, "replaced");
}

// Keys outside 1 to 12 are refused by the return value; both ends of the range are checked.
TEST(OldConsole, KeyBindingsTakeKeysOneToTwelve) {
    OldConsole console(true);
    EXPECT_TRUE(console.bindKeyToScript(12, "a.con"));
    EXPECT_EQ(console.getKeyBinding(12), "a.con");
    EXPECT_FALSE(console.bindKeyToScript(13, "b.con"));
    EXPECT_FALSE(console.bindKeyToScript(0, "b.con"));
    EXPECT_TRUE(console.bindKeyToScript(1, "c.con"));
    EXPECT_EQ(console.getKeyBinding(1), "c.con");
}

TEST(ConsoleConstants, DefinedOnBothConsoles) {
    std::string value;
    // The name must begin with "c_" in either letter case; "x_value" below is refused and not
    // defined.
    EXPECT_TRUE(addConsoleConstant("C_testUpper", "3"));
    ASSERT_TRUE(mainConsole.lookupConstant("c_testupper", value));
    EXPECT_EQ(value, "3");
    ASSERT_TRUE(remoteConsole.lookupConstant("c_testupper", value));
    EXPECT_EQ(value, "3");
    EXPECT_FALSE(addConsoleConstant("x_value", "3"));
    EXPECT_FALSE(mainConsole.lookupConstant("x_value", value));
    // The main console keeps its first value, so the remote console is left alone.
    mainConsole.defineConstant("c_testMainOnly", "1");
    EXPECT_FALSE(addConsoleConstant("c_testMainOnly", "2"));
    EXPECT_FALSE(remoteConsole.lookupConstant("c_testMainOnly", value));

    defineConsoleConstant("c_testThree", 3u);
    // Stored as the unsigned 32-bit value, so -1 becomes 2^32 - 1. The million below is written as
    // "1e+06", the short form streams use by default for six significant digits.
    defineConsoleConstant("c_testMinus", -1);
    defineConsoleConstant("c_testHalf", 0.5f);
    defineConsoleConstant("c_testMillion", 1000000.0f);
    defineConsoleConstant("x_testNot", 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"c_testThree", "3"}, {"c_testMinus", "4294967295"}, {"c_testHalf", "0.5"}, {"c_testMillion", "1e+06"}};
    for (auto [name, text] : expected) {
        ASSERT_TRUE(remoteConsole.lookupConstant(name, value)) << name;
        EXPECT_EQ(value, text);
    }
    EXPECT_FALSE(mainConsole.lookupConstant("x_testNot", value));
}

TEST(ConsoleQueries, AnswersAboutRegisteredCommands) {
    registerTestModule();
    const char* invalid = "ERROR: Objectname or/and functionname are invalide";
    EXPECT_EQ(getConsoleArgumentTypes("Test", "concat"), "std::string std::string");
    // The defaulted third parameter is listed too, so the answer does not show which arguments may
    // be left out.
    EXPECT_EQ(getConsoleArgumentTypes("test", "add"), "int int int");
    EXPECT_EQ(getConsoleArgumentTypes("Test", "count"), "");
    EXPECT_EQ(getConsoleArgumentTypes("Test", "nothing"), invalid);
    EXPECT_EQ(getConsoleReturnType("test", "NAME"), "std::string");
    EXPECT_EQ(getConsoleReturnType("Test", "getName"), "std::string");
    EXPECT_EQ(getConsoleReturnType("Test", "record"), "void");
    EXPECT_EQ(getConsoleReturnType("Test", "nothing"), invalid);
    EXPECT_EQ(isConsoleCommandDynamic("Test", "add"), "0");
    // While g_target is null the command is inactive, and the query answers as if it did not
    // exist.
    EXPECT_EQ(isConsoleCommandDynamic("Target", "value"), invalid);
    Target t;
    // The target is a local object, so the pointer must be cleared again before this test ends;
    // otherwise later tests would reach a dead object through the "Target" commands.
    g_target = &t;
    EXPECT_EQ(isConsoleCommandDynamic("Target", "value"), "1");
    EXPECT_EQ(getActiveConsoleMethods("TARGET"), "value\nlabel\ntwice\n");
    g_target = nullptr;
    EXPECT_EQ(getActiveConsoleMethods("target"), "");
    // Two "pick" commands are registered, but just the active one is listed. The mode is set back
    // to 0 afterwards because it is shared with other tests.
    g_sharedMode = 2;
    EXPECT_EQ(getActiveConsoleMethods("Shared"), "pick\n");
    g_sharedMode = 0;
    EXPECT_EQ(getActiveConsoleMethods("Open"), "ping\nreenter\n");
    EXPECT_EQ(getActiveConsoleMethods("nobody"), "");
}

}  // namespace
}  // namespace oldconsoletest
