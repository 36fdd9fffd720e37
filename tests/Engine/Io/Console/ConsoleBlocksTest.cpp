/*
 * Feeds script lines one at a time to an OldConsole and checks the code, the result text and,
 * where a row gives it, the script level index after each line. The fixture registers the test
 * commands and clears their recorded calls; a test then hands runTable a list of rows that run
 * against one console, so a row's expectation depends on the rows above it. Block statements are
 * refused on the highest level, so the tests that open blocks push a level with enterScript first.
 * Which commands really ran is read from the recorded kick numbers, since a skipped line and a
 * settled one can return the same code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTestModule.h"
#include "Engine/Io/Console/OldConsole.h"

namespace consoleblockstest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// Stands in the result before each line, so a line that leaves the text alone can be told from one
// that sets it to an empty string: a valid "if 1" gives "", while "else" leaves this marker.
const char* const c_keep = "<keep>";

// The level comes last and has a default so that rows can leave it out. The result must not be
// null, because it is compared with a std::string.
struct LineCase {
    const char* line;
    int32_t code;
    const char* result;       // c_keep: the line leaves the result text as it was
    int32_t level = -1;       // the level index after the line; -1: not checked
};

// Lines one at a time through the interpreter; each row runs on the state the rows before it left.
class BlockRulesTest : public ::testing::Test {
protected:
    // Registration has to come before the rows that name Test, Target or Open commands. The call
    // record lives outside the fixture, so a kick left by an earlier test would upset the exact
    // lists compared below.
    BlockRulesTest() {
        consoletest::registerTestModule();
        consoletest::resetCalls();
    }

    // A mismatch does not stop the table, and the trace names the line that failed. When a row
    // that should open or close a block goes wrong, the rows after it may fail as well, so look at
    // the first failure.
    void runTable(const std::vector<LineCase>& cases) {
        for (const LineCase& c : cases) {
            SCOPED_TRACE(c.line);
            std::string result = c_keep;
            EXPECT_EQ(console.interpretLine(c.line, result, c_totalAccess), c.code);
            EXPECT_EQ(result, c.result);
            if (c.level >= 0) {
                EXPECT_EQ(console.levelIndex(), c.level);
            }
        }
    }
    // As inside a script.
    void enterScript() { ASSERT_TRUE(console.pushScriptLevel()); }

    OldConsole console{true};
};

// No level is pushed here. Openers and "return" are refused because of the level, but closers and
// "else" complain about the opener they lack. A statement word must stand alone: "remark" and
// "if(1)" are wrong syntax. The "Rem" row with an open quote still succeeds, so a comment line is
// settled before its quotes are checked.
TEST_F(BlockRulesTest, TheHighestLevelRefusesBlocks) {
    runTable({
        {"if 1", CLCError, "\"if\" not allowed on the highest level!"},
        // The words are substituted before the statement looks at the level.
        {"IF v_nothere", CLCError, "Unknown variable v_nothere!"},
        {"while 1", CLCError, "\"while\" not allowed on the highest level!"},
        {"return", CLCError, "\"return\" not allowed on the highest level!"},
        {"beginRem", CLCError, "\"beginRem\" not allowed on the highest level!"},
        {"beginNoExecution", CLCError, "\"beginNoExecution\" not allowed on the highest level!"},
        {"endIf", CLCError, "Can not have an \"endIf\" without an \"if\"!"},
        {"else", CLCError, "Can not have an \"else\" without an \"if\"!"},
        {"elseIf 1", CLCError, "Can not have an \"elseIf\" without an \"if\"!"},
        {"endWhile", CLCError, "Can not have a \"endWhile\" without a \"while\"!"},
        {"endRem", CLCError, "Can not have a \"endRem\" without a \"beginRem\"!"},
        {"endNoExecution", CLCError, "Can not have a \"endNoExecution\" without a \"beginNoExecution\"!"},
        {"rem if while return", CLCDone, c_keep},
        {"REM", CLCDone, c_keep},
        {"Rem \"open", CLCDone, c_keep},
        {"remark", CLCError, "Wrong syntax!"},
        {"if(1)", CLCError, "Wrong syntax!"},
        {"quit", CLCShowResult, "*** Game will exit! ***"},
        {"EXIT now", CLCShowResult, "*** Game will exit! ***"},
    });
}

TEST_F(BlockRulesTest, CommentAndNoExecutionBlocks) {
    enterScript();
    std::vector<LineCase> cases;
    // Ten nested openings are accepted. The eleventh is refused and not counted, so ten closings
    // end the block and an eleventh closing finds nothing to close.
    for (int i = 0; i < 10; ++i) cases.push_back({"beginRem", CLCDone, c_keep});
    cases.push_back({"beginRem", CLCError, "\"beginRem\" max depth has been reached!"});
    // Inside a comment block nothing acts but the comment statements.
    for (const char* ignored : {"return", "quit", "if 1", "endWhile", "endIf", "v_nothere", "Test.kick 1",
                                "beginNoExecution", "echo \"open"}) {
        cases.push_back({ignored, CLCDone, c_keep});
    }
    for (int i = 0; i < 10; ++i) cases.push_back({"EndRem", CLCDone, c_keep});
    cases.push_back({"endRem", CLCError, "Can not have a \"endRem\" without a \"beginRem\"!"});
    for (int i = 0; i < 10; ++i) cases.push_back({"beginNoExecution", CLCDone, c_keep});
    cases.push_back({"beginNoExecution", CLCError, "\"beginNoExecution\" max depth has been reached!"});
    // Inside a no-execution block a known command is looked up but not run, which is why the
    // unknown one below still fails. Variable statements do act: v_z is created and can be read
    // back.
    cases.push_back({"Test.kick 5", CLCDone, c_keep});
    cases.push_back({"nothing.here", CLCError, "Unknown object or method!"});
    cases.push_back({"var v_z = 1", CLCDone, c_keep});
    cases.push_back({"v_z", CLCShowResult, "1"});
    // An if block inside has a level of its own, whose depth is 0: its commands run.
    cases.push_back({"if 1", CLCDone, "", 2});
    cases.push_back({"Test.kick 6", CLCShowResult, ""});
    cases.push_back({"endIf", CLCDone, c_keep, 1});
    // The if block did not touch the depth of level 1, so all ten closings are still owed before
    // Test.kick 7 can run.
    for (int i = 0; i < 10; ++i) cases.push_back({"endNoExecution", CLCDone, c_keep});
    cases.push_back({"endNoExecution", CLCError,
                     "Can not have a \"endNoExecution\" without a \"beginNoExecution\"!"});
    cases.push_back({"Test.kick 7", CLCShowResult, ""});
    runTable(cases);
    // 5 was checked without running, 6 ran on the if block's own level, and 7 ran after the last
    // closing.
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{6, 7}));
}

// The listener is a free function, so what it hears goes into this static list. The list outlives
// a test, and whoever uses it must clear it first.
std::vector<std::string>& toldInactive() {
    static std::vector<std::string> told;
    return told;
}
void tellInactive(const std::string& command) { toldInactive().push_back(command); }

// A line of a registered command with nothing to act on is refused as an unknown one, and the listener hears its
// word; an unknown word, an active command and a line of a no-execution block are not told.
TEST_F(BlockRulesTest, TheListenerHearsOfRegisteredCommandsThatCannotActNow) {
    enterScript();
    toldInactive().clear();
    console.setInactiveCommandListener(&tellInactive);
    // With no target set, the Target commands stay registered but have no object to act on.
    consoletest::g_target = nullptr;
    runTable({
        {"Target.twice 2", CLCError, "Unknown object or method!"},
        {"nothing.here 1", CLCError, "Unknown object or method!"},
        {"Test.kick 1", CLCShowResult, ""},
        {"beginNoExecution", CLCDone, c_keep},
        {"Target.value", CLCError, "Unknown object or method!"},
        {"endNoExecution", CLCDone, c_keep},
    });
    // Three rows are refused with the same text, yet one word is told: the second row names
    // nothing registered and the third stands in a no-execution block. The listener gets the
    // command word without its argument.
    EXPECT_EQ(toldInactive(), std::vector<std::string>{"Target.twice"});
    console.setInactiveCommandListener(nullptr);
    std::string result;
    console.interpretLine("Target.twice 2", result, c_totalAccess);
    EXPECT_EQ(toldInactive().size(), 1u) << "nobody listens";
}

// A refused condition opens no level: after the six bad lines the index is still 1 and no endIf is
// owed. Inside the block, "else now" is refused without counting as the else, so the plain "else"
// after it is accepted and just the next one is one too many. In the same way "endIf now" leaves
// the block open at level 2.
TEST_F(BlockRulesTest, IfBlocksOpenAndCloseLevels) {
    enterScript();
    // Lives on the script's level, outside the block. The assignment inside the block answers with
    // the old value 1 and changes this variable, so it reads 2 after ENDIF, while v_inner, made
    // inside, is gone with its level.
    console.defineVariable("v_one", "1");
    runTable({
        {"if", CLCError, "\"if\" requires a expression!", 1},
        {"if 1 == 1 and", CLCError, "Syntax error in boolean expression!", 1},
        {"if 1 < 2 and 3 < 4", CLCError, "Syntax error in boolean expression!", 1},
        {"if v_nothere", CLCError, "Unknown variable v_nothere!", 1},
        {"if 1 =>", CLCError, "Error: Syntax error in expression!", 1},
        {"if 1 => 2", CLCError, "Error: Unknown operand in expression \"=>\"!", 1},
        {"if v_one == 1", CLCDone, "", 2},
        {"var v_inner = a", CLCDone, c_keep, 2},
        {"v_one = 2", CLCDone, "1", 2},
        // The first branch was taken: the elseIf condition is not evaluated, yet its words must substitute.
        {"elseIf 1 => 2", CLCDone, c_keep, 2},
        {"elseIf v_nothere", CLCError, "Unknown variable v_nothere!", 2},
        {"Test.kick 1", CLCDone, c_keep, 2},
        {"else now", CLCError, "\"else\" takes no arguments!", 2},
        {"else", CLCDone, c_keep, 2},
        {"Test.kick 2", CLCDone, c_keep, 2},
        {"else", CLCError, "Can not have an \"else\" after an \"else\"!", 2},
        {"elseIf 1", CLCError, "Can not have an \"elseIf\" after an \"else\"!", 2},
        {"endIf now", CLCError, "\"endIf\" takes no arguments!", 2},
        {"ENDIF", CLCDone, c_keep, 1},
        {"v_inner", CLCError, "Unknown variable v_inner!", 1},
        {"v_one", CLCShowResult, "2", 1},
        {"endIf", CLCError, "Can not have an \"endIf\" without an \"if\"!", 1},
    });
    // The first branch was taken, so both kicks are passed over: 1 follows the elseIf and 2
    // follows the else.
    EXPECT_TRUE(consoletest::calls().kicked.empty());
}

// A nested if in a skipped branch is counted but gets no level, so the index stays 2, its
// condition is not substituted, and its else, elseIf and endIf do not touch the outer block. An
// outer elseIf that fails on an unknown variable leaves the choice open, and the next true one is
// taken. In the last block the else within the comment must not count, or the second else would be
// refused.
TEST_F(BlockRulesTest, SkippedBranchesLookOnlyAtTheirOwnBlock) {
    enterScript();
    runTable({
        {"if 0", CLCDone, "", 2},
        {"Test.kick 1", CLCDone, c_keep},
        {"echo v_nothere \"open", CLCDone, c_keep},
        {"return", CLCDone, c_keep},
        {"quit", CLCDone, c_keep},
        {"while 1", CLCDone, c_keep},
        {"if v_nothere", CLCDone, c_keep, 2},
        {"else", CLCDone, c_keep},
        {"Test.kick 2", CLCDone, c_keep},
        {"elseIf 1", CLCDone, c_keep},
        {"endIf", CLCDone, c_keep, 2},
        {"elseIf 0", CLCDone, "", 2},
        {"elseIf v_nothere", CLCError, "Unknown variable v_nothere!", 2},
        {"elseIf 1", CLCDone, "", 2},
        {"Test.kick 3", CLCShowResult, ""},
        {"elseIf 1", CLCDone, c_keep},
        {"Test.kick 4", CLCDone, c_keep},
        {"else", CLCDone, c_keep},
        {"Test.kick 5", CLCDone, c_keep},
        {"endIf", CLCDone, c_keep, 1},
        {"if 0", CLCDone, "", 2},
        {"beginRem", CLCDone, c_keep},
        {"else", CLCDone, c_keep},
        {"endRem", CLCDone, c_keep},
        {"else", CLCDone, c_keep},
        {"Test.kick 6", CLCShowResult, ""},
        {"endIf", CLCDone, c_keep, 1},
    });
    // 3 follows the first true elseIf and 6 the else behind the comment block. 1 and 2 lie in
    // skipped branches, 4 and 5 behind a branch already taken.
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{3, 6}));
}

// The refused while lines start no recording, so the endWhile after them has nothing to close. A
// condition of 0 still records the body up to its own endWhile, with the nested pair counted on
// the way.
TEST_F(BlockRulesTest, WhileRecordsItsBodyAsWritten) {
    enterScript();
    runTable({
        {"while", CLCError, "\"while\" requires a expression!"},
        {"while 1 2 3 4", CLCError, "Syntax error in boolean expression!"},
        {"while v_nothere", CLCError, "Unknown variable v_nothere!"},
        {"while 1 =>", CLCError, "Error: Syntax error in expression!"},
        {"endWhile", CLCError, "Can not have a \"endWhile\" without a \"while\"!"},
        {"var v_go = 0", CLCDone, c_keep},
        {"while v_go", CLCDone, ""},
        {"echo v_nothere", CLCDone, c_keep},
        {"while 1", CLCDone, c_keep},
        {"endWhile", CLCDone, c_keep},
        {"beginRem", CLCDone, c_keep},
        {"comment line", CLCDone, c_keep},
        {"endRem", CLCDone, c_keep},
        {"beginNoExecution", CLCDone, c_keep},
        {"endNoExecution", CLCDone, c_keep},
        {"return", CLCDone, c_keep},
        {"endWhile v_nothere", CLCError, "\"endWhile\" takes no arguments!"},
        {"ENDWHILE", CLCDone, ""},
    });
    const ScriptLevel& level = console.currentLevel();
    EXPECT_FALSE(level.m_recordingLoop);
    // The comment block and the no-execution statements act during recording and are not stored.
    // The nested while pair is. "endWhile v_nothere" fails but is stored all the same, since it
    // did not end the loop; the bare ENDWHILE ends it and is left out.
    EXPECT_EQ(level.m_loopLines, (std::vector<std::string>{"echo v_nothere", "while 1", "endWhile", "return",
                                                           "endWhile v_nothere"}));
    // The condition is kept as the word v_go, not as its value 0, so it can be evaluated afresh.
    // The unused places are empty.
    EXPECT_EQ(level.m_loopCondition[0], "v_go");
    EXPECT_EQ(level.m_loopCondition[1], "");
}

// After "return" the rest of the level passes without acting: the kick and the second quit do
// nothing, and even endIf is passed over, so the index stays 2.
TEST_F(BlockRulesTest, ReturnEndsTheLevelAndQuitCallsTheHandler) {
    static int quits = 0;
    // The static outlives one run of the test, so it is set back here in case the test is repeated
    // in the same process.
    quits = 0;
    console.setQuitHandler([] { ++quits; });
    enterScript();
    runTable({
        {"if 1", CLCDone, "", 2},
        {"quit", CLCShowResult, "*** Game will exit! ***"},
        {"return", CLCDone, c_keep},
        {"Test.kick 1", CLCDone, c_keep},
        {"quit", CLCDone, c_keep},
        {"endIf", CLCDone, c_keep, 2},
    });
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(consoletest::calls().kicked.empty());
}

// All ten levels in use: an if or while that would need one more fails and its block is passed over whole.
TEST_F(BlockRulesTest, AFullLevelStackSkipsTheBlockThatGetsNoLevel) {
    // Index 0 is in use from the start, so nine pushes reach index 9, the tenth level.
    for (int i = 0; i < 9; ++i) enterScript();
    ASSERT_EQ(console.levelIndex(), 9);
    // The failed if still owns the lines up to its endIf: its branch, the nested while and the
    // else are all passed over, although the condition was true. After the failed while, the first
    // endWhile closes the skipped body and a second one has nothing to close.
    runTable({
        {"if 1", CLCError, "No script level left for \"if\", its block is skipped!", 9},
        {"Test.kick 1", CLCDone, c_keep},
        {"while 1", CLCDone, c_keep},
        {"Test.kick 2", CLCDone, c_keep},
        {"endWhile", CLCDone, c_keep},
        {"else", CLCDone, c_keep},
        {"Test.kick 3", CLCDone, c_keep},
        {"endIf", CLCDone, c_keep, 9},
        {"while 1", CLCError, "No script level left for \"while\", its body is skipped!", 9},
        {"Test.kick 4", CLCDone, c_keep},
        {"endWhile", CLCDone, c_keep},
        {"endWhile", CLCError, "Can not have a \"endWhile\" without a \"while\"!"},
        {"Test.kick 5", CLCShowResult, ""},
    });
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{5}));
    // A refused while must not leave the level recording, or later lines would be collected
    // instead of run.
    EXPECT_FALSE(console.currentLevel().m_recordingLoop);
}

}  // namespace
}  // namespace consoleblockstest
