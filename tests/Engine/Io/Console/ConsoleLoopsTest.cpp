/*
 * Runs small scripts with while loops through the shared console fixture and judges them by what
 * they leave behind. Loops count by appending an x to a variable until it equals a stop text, so
 * the length of the variable, or a trace string built up in the body, shows how many passes ran
 * and in what order. Printed error lines, the recorded Test.kick calls and the console's level
 * index cover refusals, access and the clean-up of levels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace consoleloopstest {
namespace {

using namespace scripttest;

const std::string c_limitError = "Error main.con: Number of loops in while loop exceeded 1000, breaking!!";

class LoopsTest : public ScriptTest {
protected:
    // The error messages printed since the start, without their "Error name (n): line" companions.
    std::vector<std::string> errors() const {
        // A failed line prints two messages, and only the companion holds " (" before its line
        // number. Filtering on that keeps one entry per error, but would also drop a message whose
        // own text contains " (".
        std::vector<std::string> out;
        for (const std::string& line : output()) {
            if (line.rfind("Error ", 0) == 0 && line.find(" (") == std::string::npos) out.push_back(line);
        }
        return out;
    }
};

TEST_F(LoopsTest, TheBodyRunsAtMostAThousandTimes) {
    const struct {
        const char* condition;
        size_t stop;  // v_stop holds this many x
        size_t passes;
        bool limitError;
    } cases[] = {
        {"v_n != v_stop", 0, 0, false},
        {"v_n != v_stop", 3, 3, false},
        {"v_n != v_stop", 999, 999, false},
        {"v_n != v_stop", 1000, 1000, true},  // would turn false right after the last pass
        {"1", 0, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition + std::string(" with ") + std::to_string(c.stop));
        // The console keeps its output across the cases, so only lines from this index on belong
        // to the current one.
        const size_t before = output().size();
        // An empty value would leave the condition without its first word.
        console.defineVariable("v_n", "n");
        // v_n starts as "n" and gains one x per pass, so the two are equal after exactly c.stop
        // passes; with stop 0 they match at once and the body never runs.
        console.defineVariable("v_stop", "n" + std::string(c.stop, 'x'));
        runText(std::string("while ") + c.condition + "\necho v_n x -> v_n\nendWhile\n");
        EXPECT_EQ(variable("v_n").size(), c.passes + 1);
        const std::vector<std::string> lines = output(before);
        // Script lines count from 0: while is 0, echo is 1, and endWhile, where the limit is
        // reported, is 2. The case with stop 1000 expects the error although its condition has
        // just become false, so the limit comes before another look at the condition.
        const std::vector<std::string> expected =
            c.limitError ? std::vector<std::string>{"Error main.con (2): endWhile", c_limitError}
                         : std::vector<std::string>{};
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(LoopsTest, EachPassHasItsOwnLevelAndSeesTheCurrentValues) {
    console.defineVariable("v_trace", "");
    runText(
        "var v_i = i\n"
        "while v_i != ixxx\n"
        "  var v_j = j\n"  // a level of its own each pass: no redefinition
        "  echo v_i x -> v_i\n"
        "  echo v_trace o -> v_trace\n"
        "  while v_j != jxx\n"
        "    echo v_j x -> v_j\n"
        "    echo v_trace i -> v_trace\n"
        "  endWhile\n"
        "endWhile\n");
    // Three outer passes take v_i from i to ixxx. Each writes one o, then two inner passes take a
    // fresh v_j from j to jxx and write ii, giving oii three times.
    EXPECT_EQ(variable("v_trace"), "oiioiioii");
    EXPECT_EQ(errors(), std::vector<std::string>{});
    EXPECT_EQ(console.levelIndex(), 0);
}

TEST_F(LoopsTest, ReturnAndOpenBlocksEndOnlyTheirPass) {
    console.defineVariable("v_trace", "");
    runText(
        "var v_n = n\n"
        "while v_n != nxxx\n"
        "  echo v_n x -> v_n\n"
        "  if v_n == nxx\n"
        "    echo v_trace r -> v_trace\n"
        "    return\n"
        "  endIf\n"
        "  if 1\n"  // never closed: the end of the pass closes it
        "  echo v_trace p -> v_trace\n"
        "endWhile\n"
        "echo v_trace e -> v_trace\n");
    // Pass one writes p, pass two reaches nxx, writes r and returns before its p, and pass three
    // writes p again. The final e shows that return did not end the script.
    EXPECT_EQ(variable("v_trace"), "prpe");
    EXPECT_EQ(console.levelIndex(), 0);
}

TEST_F(LoopsTest, BodyLinesRunWithTheConsolesOwnAccessAndErrorsDoNotStopTheLoop) {
    write("side.con", "Test.kick 9\n");
    const std::string script =
        "var v_n = n\n"
        "while v_n != nxx\n"
        "  echo v_n x -> v_n\n"
        "  Test.kick 1\n"
        "  run side\n"
        "endWhile\n"
        "Test.kick 2\n";
    runText(script);
    // Two passes try kick 1 and side.con's kick 9 without success, while kick 2 after the loop
    // still goes through.
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{2}));
    EXPECT_EQ(errors(), (std::vector<std::string>{"Error main.con: Unauthorised method!",
                                                  "Error main.con: Unauthorised method!"}));

    // Drops the recorded 2, so the next list holds only the calls of the second run.
    consoletest::resetCalls();
    console.setAccessLevel(c_fullAccess);
    runText(script);
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{1, 9, 1, 9, 2}));
}

TEST_F(LoopsTest, APassAtTheTopLevelRefusesAnInnerLoopAndGoesOn) {
    // The script runs at level 8, so each pass takes the last level and an inner loop has none for its passes.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(console.pushScriptLevel());
    console.defineVariable("v_trace", "");
    runText(
        "var v_n = n\n"
        "while v_n != nxx\n"
        "  echo v_n x -> v_n\n"
        "  while 1\n"
        "    echo v_trace bad -> v_trace\n"
        "  endWhile\n"
        "  echo v_trace o -> v_trace\n"
        "endWhile\n");
    // One o for each of the two outer passes: the skipped inner loop leaves the rest of the body
    // running, and no "bad" gets in.
    EXPECT_EQ(variable("v_trace"), "oo");
    EXPECT_EQ(errors(), (std::vector<std::string>{"Error main.con: No script level left for \"while\", its body is skipped!",
                                                  "Error main.con: No script level left for \"while\", its body is skipped!"}));
    // The seven levels pushed by the test remain; those taken by the script and its passes are
    // gone.
    EXPECT_EQ(console.levelIndex(), 7);
}

TEST_F(LoopsTest, AliasesExpandInsideBodies) {
    console.defineVariable("v_trace", "");
    std::string result;
    // Defined before the script runs, so the body holds only the word mark, which must expand
    // again in each of the three passes.
    console.interpretLine("alias mark \"echo v_trace m -> v_trace\"", result, c_totalAccess);
    runText(
        "var v_n = n\n"
        "while v_n != nxxx\n"
        "  echo v_n x -> v_n\n"
        "  mark\n"
        "endWhile\n");
    EXPECT_EQ(variable("v_trace"), "mmm");
}

}  // namespace
}  // namespace consoleloopstest
