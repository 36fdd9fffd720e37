/*
 * Checks how one console line becomes a code and a result: variables and constants, words and
 * quoting, command dispatch, and the steps at which a script extension may take a line over.
 * InterpreterTest plays tables of lines against one console whose state carries on from row to
 * row. ExtensionTest puts a RecordingExtension in the place of the shared one; it notes each hook
 * that is called and settles a few words itself, so a test can see how far a line got. The
 * previous extension is put back when the test ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleLineTable.h"
#include "ConsoleTestModule.h"
#include "Engine/Io/Console/OldConsole.h"

namespace consoleinterpretertest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;
using namespace consoletest;

class InterpreterTest : public ::testing::Test {
protected:
    InterpreterTest() {
        registerTestModule();
        resetCalls();
        // Test.name reads and writes this global, so it is set for each test; otherwise a name set
        // by an earlier one would show in the tables.
        g_name = "start";
    }

    // In these rows an optional fourth value is the access mask the line runs with, not a level
    // index.
    void runTable(const std::vector<LineCase>& cases) { runLineTable(console, cases); }

    OldConsole console{true};
};

// Each row runs on the state the rows before it left.
TEST_F(InterpreterTest, VariablesAndConstants) {
    // Assigning answers with the old value, so "v_a = bye" returns "hello". The two redefinitions
    // differ: a second var reports an error but stores the value, so v_a then reads 7, while a
    // second const is refused and c_k stays 1. Names ignore case, and an empty quoted word after
    // v_a counts as no argument. A value that names a variable is replaced when the line runs, so
    // v_c and c_j hold 7 and not the name.
    runTable({
        {"", CLCDone, c_keep},
        {" \t ", CLCDone, c_keep},
        {"var v_a = hello", CLCDone, c_keep},
        {"v_a", CLCShowResult, "hello"},
        {"V_A", CLCShowResult, "hello"},
        {"v_a = bye", CLCDone, "hello"},
        {"v_a", CLCShowResult, "bye"},
        {"v_a = bye there", CLCError, "Wrong syntax!"},
        {"v_a x", CLCError, "Wrong syntax!"},
        {"v_a \"\"", CLCShowResult, "bye"},
        {"var v_a = 7", CLCError, "Variable redefinition \"v_a\"!"},
        {"v_a", CLCShowResult, "7"},
        {"VAR V_B", CLCDone, c_keep},
        {"v_b", CLCShowResult, ""},
        {"Var v_c = v_a", CLCDone, c_keep},
        {"v_c", CLCShowResult, "7"},
        {"var x = 1", CLCError, "The variable name must begin with \"v_\"!"},
        {"var v_d 5", CLCError, "\"var\" syntax: (variableName [= initValue])!"},
        {"var v_d = 5 6", CLCError, "\"var\" syntax: (variableName [= initValue])!"},
        {"var", CLCError, "\"var\" syntax: (variableName [= initValue])!"},
        {"var \"v_d\" = 1", CLCError, "'\"' not allowed in arg 0!"},
        {"var v_d = v_nothere", CLCError, "Unknown variable v_nothere!"},
        {"v_nothere", CLCError, "Unknown variable v_nothere!"},
        {"v_nothere = 1", CLCError, "Unknown variable v_nothere!"},
        {"const c_k = 1", CLCDone, c_keep},
        {"const c_k = 2", CLCError, "Constant redefinition \"c_k\"!"},
        {"c_k", CLCShowResult, "1"},
        {"C_K", CLCShowResult, "1"},
        {"c_k = 3", CLCError, "Wrong syntax!"},
        {"const k = 1", CLCError, "The constant name must begin with \"c_\"!"},
        {"const c_j", CLCError, "\"const\" syntax: (constName = value)!"},
        {"const c_j = v_a", CLCDone, c_keep},
        {"c_j", CLCShowResult, "7"},
        {"c_nothere", CLCError, "Unknown constant c_nothere!"},
    });
}

TEST_F(InterpreterTest, TokensQuotingAndSubstitution) {
    // With these values "echo v_a c_k" gives "71", as echo joins its words without a blank. Quotes
    // keep blanks but do not stop substitution, so a quoted v_a still gives 7.
    console.defineVariable("v_a", "7");
    console.defineConstant("c_k", "1");
    // Thirteen words after the command are kept and the rest are dropped without an error. That is
    // why the row with v_nothere in fourteenth place succeeds: the word is gone before it would be
    // substituted. With an arrow the text goes into the variable and the code changes from CLCEcho
    // to CLCShowResult.
    runTable({
        {"echo \"hello world\"", CLCEcho, "hello world"},
        {"echo a b", CLCEcho, "ab"},
        {"ECHO\ta\t\tb", CLCEcho, "ab"},
        {"echo", CLCEcho, ""},
        {"echo v_a c_k", CLCEcho, "71"},
        {"echo \"v_a\"", CLCEcho, "7"},
        {"echo x\"y z\"w", CLCEcho, "xy zw"},
        {"echo \"\" a", CLCEcho, "a"},
        {"echo \"open", CLCError, "no closing '\"'!"},
        {"echo c_k c_nothere", CLCError, "Unknown constant c_nothere!"},
        {"echo 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", CLCEcho, "12345678910111213"},
        {"echo 1 2 3 4 5 6 7 8 9 10 11 12 13 v_nothere", CLCEcho, "12345678910111213"},
        {"echo hi -> v_e", CLCShowResult, "hi"},
        {"v_e", CLCShowResult, "hi"},
        {"echo again -> v_e", CLCShowResult, "again"},
        {"v_e", CLCShowResult, "again"},
    });
}

// The number of words is checked before their types, and the arrow with its variable is not
// counted: "Test.add 1 -> v_sum" has too few arguments. A failed command stores nothing, so v_sum
// is still 3 after the bad conversion.
TEST_F(InterpreterTest, CommandDispatchChecksInOrder) {
    console.defineVariable("v_a", "7");
    // A get or set prefix reaches a property where it allows that use: getName reads name, but
    // setCount is unknown because count is only readable. Test.getFoo is answered by a method.
    // Access is a mask and not a rank: Open.ping runs with end-user access and is refused with
    // full access alone. Without the needed access, run and include return CLCDone and do nothing,
    // even without a file name, where total access would get the usage error.
    runTable({
        {"serverName", CLCError, "Wrong syntax!"},
        {"game.", CLCError, "Unknown object or method!"},
        {"nothing.here", CLCError, "Unknown object or method!"},
        {"Test.add 1 2 3", CLCShowResult, "6"},
        {"test.ADD 1 2", CLCShowResult, "3"},
        {"Test.add v_a 1", CLCShowResult, "8"},
        {"Test.add 1", CLCError, "Too few arguments, the min no of arguments is 2!"},
        {"Test.add 1 2 3 4", CLCError, "Too many arguments, the max no of arguments is 3!"},
        {"Test.count 1", CLCError, "Property is only readable!"},
        {"Test.setOnly", CLCError, "Property is only setable!"},
        {"Test.name a b", CLCError, "Properties only takes one argument!"},
        {"Test.setOnly 1 2", CLCError, "Properties only takes one argument!"},
        {"Test.name", CLCShowResult, "start"},
        {"Test.name \"new name\"", CLCShowResult, ""},
        {"Test.getName", CLCShowResult, "new name"},
        {"Test.setName bob", CLCShowResult, ""},
        {"Test.name", CLCShowResult, "bob"},
        {"Test.getCount", CLCShowResult, "42"},
        {"Test.setCount 1", CLCError, "Unknown object or method!"},
        {"Test.getFoo", CLCShowResult, "method"},
        {"Test.add 1 2 -> v_sum", CLCShowResult, "3"},
        {"v_sum", CLCShowResult, "3"},
        {"Test.add 1 2 ->", CLCError, "A variable is required after \"->\"!"},
        {"Test.add 1 2 -> v_n x", CLCError, "There can only be one variable after \"->\"!"},
        {"Test.add 1 2 -> n", CLCError, "The variable after \"->\" must have a name that begins with \"v_\"!"},
        {"Test.add 1 -> v_sum", CLCError, "Too few arguments, the min no of arguments is 2!"},
        {"Test.kick foo", CLCError, "Argument 1 is not a valid uint!"},
        {"Test.add 1 2 x", CLCError, "Argument 3 is not a valid int!"},
        {"Test.add 1 2 x -> v_sum", CLCError, "Argument 3 is not a valid int!"},
        {"v_sum", CLCShowResult, "3"},
        {"Test.add 1 2", CLCError, "Unauthorised method!", c_endUserAccess},
        {"Test.add 1 2", CLCError, "Unauthorised method!", c_noAccess},
        {"Open.ping", CLCShowResult, "pong", c_endUserAccess},
        {"Open.ping", CLCError, "Unauthorised method!", c_fullAccess},
        {"Archive.secret", CLCError, "Unauthorised method!"},
        {"run", CLCError, "\"run/include\" requires atleast 1 argument (filename [arg1 arg2 arg3 arg4])!"},
        {"include", CLCError, "\"run/include\" requires atleast 1 argument (filename [arg1 arg2 arg3 arg4])!"},
        {"run a 1 2 3 4 5 6 7 8 9", CLCError, c_keep},
        {"run nofile.con", CLCError, "Could not open file: nofile.con!"},
        {"run x.con", CLCDone, c_keep, c_endUserAccess},
        {"include x", CLCDone, c_keep, c_endUserAccess},
        {"run", CLCDone, c_keep, c_endUserAccess},
    });
    // "Test.kick foo" fails while its argument is converted, so the function must not have been
    // called.
    EXPECT_EQ(calls().kicked.size(), 0u);
}

TEST_F(InterpreterTest, ArrowCreatesTheVariableInTheCurrentLevelOrAssignsTheNearest) {
    console.defineVariable("v_outer", "old");
    ASSERT_TRUE(console.pushScriptLevel());
    std::string result;
    ASSERT_EQ(console.interpretLine("Test.add 2 2 -> v_outer", result, c_totalAccess), CLCShowResult);
    ASSERT_EQ(console.interpretLine("Test.add 3 3 -> v_inner", result, c_totalAccess), CLCShowResult);
    // v_inner existed nowhere, so the arrow made it on the pushed level, and popping that level
    // removes it.
    EXPECT_EQ(console.currentLevel().m_variables.count("v_inner"), 1u);
    ASSERT_TRUE(console.popScriptLevel());
    std::string value;
    // 2 + 2 is still there after the pop, so the arrow changed the outer variable itself and did
    // not hide it behind a new one on the inner level.
    EXPECT_TRUE(console.lookupVariable("v_outer", value));
    EXPECT_EQ(value, "4");
    EXPECT_FALSE(console.lookupVariable("v_inner", value));
}

TEST_F(InterpreterTest, NoExecutionBlockChecksCommandsWithoutRunningThem) {
    ASSERT_TRUE(console.pushScriptLevel());
    // A depth above zero makes the level check commands without running them, with no
    // beginNoExecution line needed.
    console.currentLevel().m_noExecutionDepth = 1;
    // The name and the number of arguments are still checked and can fail. A command that passes
    // returns CLCDone and leaves the result as it was. A bare "run" passes too, so its usage check
    // is not reached, while var statements take effect.
    runTable({
        {"Test.name x y", CLCError, "Properties only takes one argument!"},
        {"nothing.here", CLCError, "Unknown object or method!"},
        {"Test.record 5 text", CLCDone, c_keep},
        {"Test.record 5 text -> v_r", CLCDone, c_keep},
        {"echo hi", CLCDone, c_keep},
        {"run x.con", CLCDone, c_keep},
        {"run", CLCDone, c_keep},
        {"var v_z = 1", CLCDone, c_keep},
        {"v_z", CLCShowResult, "1"},
    });
    EXPECT_EQ(calls().recordCount, 0);
    std::string value;
    // A command that did not run has no result, so its arrow creates no variable.
    EXPECT_FALSE(console.lookupVariable("v_r", value));
}

TEST_F(InterpreterTest, ACommandRunningItselfAgainKeepsItsArguments) {
    std::string result;
    EXPECT_EQ(console.interpretLine("Open.reenter 3 outer", result, c_endUserAccess), CLCShowResult);
    // The outer call's own 3 and "outer" must survive the inner call; arguments kept in one shared
    // place would be overwritten by it.
    EXPECT_EQ(result, "3outer");
    EXPECT_EQ(executingConsole, &console);
    // The global still points at this console, which is destroyed with the fixture. Without this
    // step it would dangle for the tests that follow.
    executingConsole = &mainConsole;
}

TEST_F(InterpreterTest, TypedArgumentsNeverReuseTheLastCall) {
    std::string out;
    // A failing line does not stop the string, so the last kick still runs. If a failed conversion
    // left the previous value in place, 7 would be recorded again for the two bad lines.
    console.executeString("Test.kick 7\nTest.kick foo\nTest.kick \"\"\nTest.kick 8\n", out, false, false, false,
                          false, true);
    EXPECT_EQ(calls().kicked, (std::vector<uint32_t>{7, 8}));
    const auto& lines = console.getOutputLines();
    // Fatal, because the checks below index the four lines.
    ASSERT_EQ(lines.size(), 4u);
    // Lines are counted from 0, so the second one is reported as (1).
    EXPECT_EQ(lines[0], "Error  (1): Test.kick foo");
    EXPECT_EQ(lines[1], "Error : Argument 1 is not a valid uint!");
    EXPECT_EQ(lines[2], "Error  (2): Test.kick \"\"");
    EXPECT_EQ(lines[3], "Error : Argument 1 is not a valid uint!");
}

// Steps of the statements beside the interpreter, recorded so the order shows.
class RecordingExtension : public ConsoleScriptExtension {
public:
    // A hook returns true when it has settled the line, and `code` is then the line's code; false
    // lets the interpreter go on to its next step.
    bool expandAlias(OldConsole& console, ConsoleLine& line, int32_t& code) override {
        // Noted before the word is looked at, so the steps list the hooks that were called and not
        // just those that took the line.
        steps.push_back("alias");
        if (line.firstWord != "sn") return false;
        // An alias line runs its expansion through the interpreter.
        code = console.interpretLine("Test.name" + line.text.substr(line.restOffset), line.result, line.accessMask);
        return true;
    }
    // Called before the line is split into words, so a comment line may hold an open quote or
    // unknown names.
    bool applyBlockRules(OldConsole&, ConsoleLine& line, int32_t& code) override {
        steps.push_back("block");
        if (line.firstWord != "rem") return false;
        code = CLCDone;
        return true;
    }
    bool loopStatement(OldConsole&, ConsoleLine& line, int32_t& code) override {
        steps.push_back("loop");
        if (line.firstWord != "endWhile") return false;
        // Copies the words as they are at this step, which lets a test see whether they were
        // substituted.
        tokens.assign(line.substituted, line.substituted + line.tokenCount);
        code = CLCDone;
        return true;
    }
    bool conditionStatement(OldConsole&, ConsoleLine& line, int32_t& code) override {
        steps.push_back("condition");
        if (line.firstWord != "if") return false;
        code = CLCDone;
        return true;
    }
    // The last of the five statement hooks. It writes the result itself, since CLCShowResult tells
    // the caller that there is text to show.
    bool aliasStatement(OldConsole&, ConsoleLine& line, int32_t& code) override {
        steps.push_back("aliasStatement");
        if (line.firstWord != "alias") return false;
        line.result = "alias statement";
        code = CLCShowResult;
        return true;
    }
    bool runFile(OldConsole& console, const std::string& name, const std::string (&arguments)[8],
                 std::string& result, bool include) override {
        steps.push_back(include ? "include" : "run");
        file = name;
        // All eight places are copied, so unused ones appear as empty strings. The list is not
        // cleared, and a second run adds eight more.
        for (const std::string& a : arguments) args.push_back(a);
        // This name goes to the base class, which gives the test a file that cannot be opened.
        if (name == "missing.con") return ConsoleScriptExtension::runFile(console, name, arguments, result, include);
        result = "script result";
        return true;
    }

    std::vector<std::string> steps;
    std::vector<std::string> tokens;
    std::vector<std::string> args;
    std::string file;
};

class ExtensionTest : public InterpreterTest {
protected:
    // The previous extension is read in the initializer list, before the body replaces it, and the
    // member `extension` is already built when its address is passed on.
    ExtensionTest() : m_previous(getConsoleScriptExtension()) { setConsoleScriptExtension(&extension); }
    // The extension dies with the fixture, so the shared pointer must be set back here or it would
    // point at a destroyed object.
    ~ExtensionTest() override { setConsoleScriptExtension(m_previous); }

    // Clears the steps first, so each call returns the hooks of its own line. The code and the
    // result are dropped.
    std::vector<std::string> stepsOf(const char* line, int32_t access = c_totalAccess) {
        extension.steps.clear();
        std::string result;
        console.interpretLine(line, result, access);
        return extension.steps;
    }

    ConsoleScriptExtension* m_previous;
    RecordingExtension extension;
};

TEST_F(ExtensionTest, HooksRunAtTheirStepsInOrder) {
    console.defineVariable("v_a", "1");
    using V = std::vector<std::string>;
    // An ordinary command is declined by all five hooks before it is dispatched. The lines below
    // stop earlier: var is settled after the loop hook, reading a variable after the condition
    // hook, rem in the block hook, and a blank line reaches no hook at all.
    EXPECT_EQ(stepsOf("Test.add 1 2"), (V{"alias", "block", "loop", "condition", "aliasStatement"}));
    EXPECT_EQ(stepsOf("var v_q = 1"), (V{"alias", "block", "loop"}));
    EXPECT_EQ(stepsOf("v_a"), (V{"alias", "block", "loop", "condition"}));
    EXPECT_EQ(stepsOf("rem anything"), (V{"alias", "block"}));
    EXPECT_EQ(stepsOf("   "), V{});
    // A line that does not split stops before the statements that need its tokens.
    EXPECT_EQ(stepsOf("echo \"open"), (V{"alias", "block"}));
}

TEST_F(ExtensionTest, SettledLinesReturnTheHookCode) {
    g_name = "n0";
    // The "if v_nothere" row shows that words are substituted before the condition hook: the hook
    // would have returned CLCDone, but the unknown variable ends the line first. The row after "sn
    // changed" proves that the alias really ran the command.
    runTable({
        {"rem \"open v_nothere", CLCDone, c_keep},
        {"sn", CLCShowResult, "n0"},
        {"sn changed", CLCShowResult, ""},
        {"Test.name", CLCShowResult, "changed"},
        {"if v_nothere", CLCError, "Unknown variable v_nothere!"},
        {"if 1", CLCDone, c_keep},
        {"alias a b", CLCShowResult, "alias statement"},
    });
}

TEST_F(ExtensionTest, TheClosingLineOfARecordedLoopKeepsItsWords) {
    // Set by hand to put the level into the recording state without a while line.
    console.currentLevel().m_recordingLoop = true;
    std::string result;
    EXPECT_EQ(console.interpretLine("endWhile v_nothere c_nothere", result, c_totalAccess), CLCDone);
    // Both names are unknown and would fail if they were substituted. The statement word itself is
    // not among the tokens.
    EXPECT_EQ(extension.tokens, (std::vector<std::string>{"v_nothere", "c_nothere"}));
}

TEST_F(ExtensionTest, RunAndIncludeGoThroughTheScriptFiles) {
    std::string result;
    EXPECT_EQ(console.interpretLine("run test.con a \"b c\" -> v_r", result, c_totalAccess), CLCShowResult);
    EXPECT_EQ(extension.file, "test.con");
    // The quoted words arrive as one argument, and the arrow with its variable is not passed on.
    // The remaining places of the eight are empty.
    EXPECT_EQ(extension.args, (std::vector<std::string>{"a", "b c", "", "", "", "", "", ""}));
    std::string value;
    ASSERT_TRUE(console.lookupVariable("v_r", value));
    EXPECT_EQ(value, "script result");

    extension.steps.clear();
    // The statement word ignores case, and full access alone is enough here. Include uses the same
    // hook as run, told apart by its last argument.
    EXPECT_EQ(console.interpretLine("INCLUDE x.inc", result, c_fullAccess), CLCShowResult);
    EXPECT_EQ(extension.steps.back(), "include");

    result.clear();
    EXPECT_EQ(console.interpretLine("run missing.con", result, c_totalAccess), CLCError);
    EXPECT_EQ(result, "Could not open file: missing.con!");
}

TEST_F(ExtensionTest, ArchiveOnlyCommandsNeedAScriptFromAnArchiveAndFullAccess) {
    // Refused while the console is not marked as running a script from an archive; the same line
    // succeeds once the flag is set.
    runTable({{"Archive.secret", CLCError, "Unauthorised method!"}});
    console.setScriptFromArchive(true);
    // The flag alone does not open the command: the last row still has it set but lacks full
    // access, and is refused.
    runTable({
        {"Archive.secret", CLCShowResult, "archive only"},
        {"Archive.secret", CLCShowResult, "archive only", c_fullAccess},
        {"Archive.secret", CLCError, "Unauthorised method!", c_endUserAccess | 4},
    });
}

}  // namespace
}  // namespace consoleinterpretertest
