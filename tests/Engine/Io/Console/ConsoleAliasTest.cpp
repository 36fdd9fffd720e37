/*
 * Feeds lines to an OldConsole and checks how aliases are defined, shown, removed, listed and
 * expanded. Rows of a table run in order on one console, so later rows depend on the aliases that
 * earlier ones left behind. Besides the return codes and result texts, the tests look at the
 * console's output lines for the expanded text, and at the test module's call record and g_name to
 * see whether the target command really ran.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleLineTable.h"
#include "ConsoleTestModule.h"
#include "Engine/Io/Console/OldConsole.h"

namespace consolealiastest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

using consoletest::c_keep;
using consoletest::LineCase;

class AliasTest : public ::testing::Test {
protected:
    // The call record and g_name are globals shared by the tests, so they are put back before each
    // one. The console member is already built when this body registers the module.
    AliasTest() {
        consoletest::registerTestModule();
        consoletest::resetCalls();
        consoletest::g_name = "start";
    }
    void runTable(const std::vector<LineCase>& cases) { consoletest::runLineTable(console, cases); }
    // Takes begin and end from two separate calls, so getOutputLines() has to hand out the same
    // container both times.
    std::vector<std::string> output() const {
        return std::vector<std::string>(console.getOutputLines().begin(), console.getOutputLines().end());
    }

    OldConsole console{true};
};

TEST_F(AliasTest, NamesAreLoweredAndChecked) {
    // Names are lowered before they are checked, so Bad-Name is reported as "bad-name", and QUIT
    // is refused as "exit". A second definition returns CLCDone but changes nothing: kp takes
    // Test.name only after UNALIAS KP has removed the first one.
    runTable({
        {"alias KP Test.kick", CLCDone, c_keep},
        {"alias kp Test.name", CLCDone, c_keep},  // the first definition stays
        {"alias kP", CLCShowResult, "Alias: kp = \"Test.kick\""},
        {"alias Bad-Name x", CLCError, "Wrong syntax!: \"bad-name\" not allowed as alias."},
        {"alias a.b x", CLCError, "Wrong syntax!: \"a.b\" not allowed as alias."},
        {"alias QUIT x", CLCError, "Wrong syntax!: \"exit\" not allowed as alias."},
        {"alias exit x", CLCError, "Wrong syntax!: \"exit\" not allowed as alias."},
        {"alias run x", CLCError, "Wrong syntax!: \"run\" not allowed as alias."},
        {"alias Include x", CLCError, "Wrong syntax!: \"include\" not allowed as alias."},
        {"alias alias x", CLCError, "Wrong syntax!: \"alias\" not allowed as alias."},
        {"alias unalias x", CLCError, "Wrong syntax!: \"unalias\" not allowed as alias."},
        {"alias listalias x", CLCError, "Wrong syntax!: \"unalias\" not allowed as alias."},
        {"alias under_1 x", CLCDone, c_keep},
        {"alias nothere", CLCDone, c_keep},
        {"alias", CLCError, "Wrong syntax!: most have 2 arg."},
        {"alias a b c", CLCError, "Wrong syntax!: most have 2 arg."},
        {"unalias", CLCError, "Wrong syntax!: most have 1 arg."},
        {"unalias a b", CLCError, "Wrong syntax!: most have 1 arg."},
        {"unalias nothere", CLCDone, c_keep},
        {"listalias x", CLCError, "Wrong syntax!"},
        {"UNALIAS KP", CLCDone, c_keep},
        {"alias kp", CLCDone, c_keep},
        {"alias kp Test.name", CLCDone, c_keep},
        {"alias kp", CLCShowResult, "Alias: kp = \"Test.name\""},
    });
}

TEST_F(AliasTest, TheFirstWordIsReplacedAndTheLineShown) {
    console.defineVariable("v_cmd", "Test.name");
    runTable({
        {"alias KP Test.kick", CLCDone, c_keep},
        {"alias sn v_cmd", CLCDone, c_keep},  // the words are substituted before the statement sees them
        {"alias greet \"echo hello there\"", CLCDone, c_keep},
        {"kp 5", CLCShowResult, ""},
        {"Kp 6", CLCShowResult, ""},
        {"  KP\t7", CLCShowResult, ""},
        {"sn", CLCShowResult, "start"},
        {"sn Bob", CLCShowResult, ""},
        {"   sn  Bob2", CLCShowResult, ""},
        {"greet you", CLCEcho, "hellothereyou"},
        {"kpx 1", CLCError, "Wrong syntax!"},
    });
    // Three spellings of the word, one of them indented and followed by a tab, reach the same
    // command.
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{5, 6, 7}));
    // The character right after the word goes: with two blanks the rest keeps one.
    EXPECT_EQ(consoletest::g_name, "Bob2");
    // The rest is joined with one blank: "sn  Bob2" loses the blank after sn, keeps " Bob2", and
    // becomes "Test.name" + " " + " Bob2". The word must match whole, so "kpx 1" adds no line
    // here.
    EXPECT_EQ(output(), (std::vector<std::string>{"Test.kick 5", "Test.kick 6", "Test.kick 7", "Test.name",
                                                  "Test.name Bob", "Test.name  Bob2", "echo hello there you"}));
}

TEST_F(AliasTest, AnAliasMayNotNameAnotherAndFailureResetsTheDepth) {
    runTable({
        {"alias inner Test.kick", CLCDone, c_keep},
        {"alias outer \"inner 1\"", CLCDone, c_keep},
        {"outer", CLCError, "Alias Error: Max alias depth has been reached!"},
        {"inner 2", CLCShowResult, ""},
    });
    // The refused "outer" must leave no depth behind, or the valid "inner 2" after it would count
    // as nested. Its "inner 1" never ran, so the record holds just the 2.
    EXPECT_EQ(console.getAliasDepth(), 0);
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{2}));
}

TEST_F(AliasTest, ExpansionComesBeforeTheBlockRulesAndCutsTheRest) {
    // The block statements and return work on a script level, and m_returned is read from it
    // below.
    ASSERT_TRUE(console.pushScriptLevel());
    runTable({
        {"alias e echo", CLCDone, c_keep},
        {"alias stop return", CLCDone, c_keep},
        {"beginRem", CLCDone, c_keep},
        {"e inside", CLCDone, c_keep},
        {"endRem", CLCDone, c_keep},
    });
    std::string result;
    // The limit applies to the text after the alias word, not to the expanded line: of 300
    // characters 256 arrive, although "echo " stands before them.
    EXPECT_EQ(console.interpretLine("e " + std::string(300, 'a'), result, c_totalAccess), CLCEcho);
    EXPECT_EQ(result, std::string(256, 'a'));
    // An alias is a whole statement once expanded.
    EXPECT_EQ(console.interpretLine("stop", result, c_totalAccess), CLCDone);
    EXPECT_TRUE(console.currentLevel().m_returned);
    // The line inside the beginRem block was expanded and shown, yet it returned CLCDone and not
    // CLCEcho, so the echo itself was skipped.
    EXPECT_EQ(output()[0], "echo inside");
}

TEST_F(AliasTest, ListingIsInNameOrderAndTheTableOutlivesLevels) {
    ASSERT_TRUE(console.pushScriptLevel());
    runTable({
        {"alias zed Test.kick", CLCDone, c_keep},
        {"alias Alpha \"echo a\"", CLCDone, c_keep},
        {"alias m_1 Test.name", CLCDone, c_keep},
    });
    ASSERT_TRUE(console.popScriptLevel());
    // The aliases were defined on a level that is gone by now. The listing goes to the output
    // lines, sorted by the lowered names and not by the order of definition.
    runTable({{"listalias", CLCDone, c_keep}});
    EXPECT_EQ(output(), (std::vector<std::string>{"Alias: alpha = \"echo a\"", "Alias: m_1 = \"Test.name\"",
                                                  "Alias: zed = \"Test.kick\""}));
    // Each console has a table of its own.
    OldConsole other{true};
    std::string result;
    EXPECT_EQ(other.interpretLine("zed 1", result, c_totalAccess), CLCError);
    EXPECT_EQ(result, "Wrong syntax!");
}

}  // namespace
}  // namespace consolealiastest
