/*
 * Drives an OldConsole with key characters, remote keys and device input records, and checks the
 * input line, the output, the command history and the scroll position that result. Characters go
 * one by one through handleInputChar, and printed returns the output from a given index on, so
 * expectations within a test build on the keys before them. The Zeta commands registered at the
 * top give tab completion a known set to work on. Key bindings have a fixture of their own,
 * because a bound key runs a script file that the test must write first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTestModule.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/Console/ConsoleRegistry.h"
#include "ScriptTestSupport.h"

namespace consoleinputlinetest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

// Commands with names of their own, so that completion sees a known set whatever else the process registered.
int32_t alpha(int32_t a, int32_t b) { return a + b; }
// Shares its first five letters with alpha, so completion stops at their common part and has two
// candidates to list.
void alphabet() {}
void secret() {}

// Built on first use, so the list exists by the time the static commands below are attached to it.
ConsoleObjectList& completionCommands() {
    static ConsoleObjectList list;
    return list;
}
// A category covers the commands defined after it, so the order of these statics matters: alpha
// and alphabet belong to Zeta1 with end-user access, and secret joins the same object with full
// access. Moving a line can change a command's object or access.
ConsoleCategory s_zetaOne("Zeta1", c_endUserAccess);
// The 0 is the default of the second parameter, which makes it optional; the signature is printed
// as "int [int] -> int".
ConsoleMethod<&alpha> s_alpha(completionCommands(), "alpha", 0);
ConsoleMethod<&alphabet> s_alphabet(completionCommands(), "alphabet");
ConsoleCategory s_zetaOneFull("Zeta1", c_fullAccess);
ConsoleMethod<&secret> s_secret(completionCommands(), "secret");
ConsoleCategory s_zetaTwo("Zeta2", c_fullAccess);
ConsoleMethod<&secret> s_secretTwo(completionCommands(), "secret");
ConsoleCategory s_zetaTwoLower("zeta2", c_fullAccess);  // the first spelling met stands for both
ConsoleMethod<&alphabet> s_lowerTwo(completionCommands(), "other");

class InputLineTest : public ::testing::Test {
protected:
    InputLineTest() {
        consoletest::registerTestModule();
        // The fixture is built for each test, but the registry is shared, so the static makes the
        // registration happen once per process.
        static const bool registered = consoleRegistry.registerConsoleObjects(completionCommands());
        (void)registered;
        consoletest::resetCalls();
    }
    // Control characters may stand in the string; a "\r" runs what has been typed so far.
    void type(const std::string& keys) {
        for (char c : keys) console.handleInputChar(c);
    }
    // Output lines printed since `from`.
    std::vector<std::string> printed(size_t from) const {
        const auto& lines = console.getOutputLines();
        // `from` must not exceed the number of lines, or the range would start past the end.
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    }
    size_t outputSize() const { return console.getOutputLines().size(); }

    // Keeps the access a new console starts with. That is not enough for Test.kick or for
    // completing Zeta1.secret until the completion test raises it.
    OldConsole console{true};
};

TEST_F(InputLineTest, EditingKeys) {
    type("abc");
    EXPECT_EQ(console.getInputLine(), "abc");
    type(std::string(1, 8));
    EXPECT_EQ(console.getInputLine(), "ab");
    // The length is given because a plain C string would end at the leading zero. The zero
    // character is ignored and the x is added.
    type(std::string("\0x", 2));
    EXPECT_EQ(console.getInputLine(), "abx");
    // 127 clears the whole line, where 8 removes one character.
    type(std::string(1, 127));
    EXPECT_EQ(console.getInputLine(), "");
    type(std::string(1, 8));  // nothing to remove
    EXPECT_EQ(console.getInputLine(), "");

    console.setMaxLineSize(5);
    type("1234567");
    EXPECT_EQ(console.getInputLine(), "12345");
    // Setting the line goes by a limit of its own: 255 of the 300 characters stay, although typing
    // is limited to 5.
    console.setInputLine(std::string(300, 'q'));
    EXPECT_EQ(console.getInputLine(), std::string(255, 'q'));
    type("z");  // still limited by the line size
    EXPECT_EQ(console.getInputLine().size(), 255u);
}

TEST_F(InputLineTest, EnterRunsTheLineEchoedPrintedAndRemembered) {
    consoletest::g_name = "typed";
    type("Open.ping\r");
    EXPECT_EQ(printed(0), (std::vector<std::string>{"> Open.ping", "pong"}));
    EXPECT_EQ(console.getInputLine(), "");
    type("\r");
    EXPECT_EQ(printed(2), (std::vector<std::string>{"> "}));
    // Typed lines run with the console's own access.
    type("Test.kick 1\r");
    EXPECT_TRUE(consoletest::calls().kicked.empty());
    // The kick was refused for lack of access, yet the line is remembered: history keeps what was
    // typed, not what succeeded.
    EXPECT_EQ(console.getCommandHistory().back(), "Test.kick 1");
}

TEST_F(InputLineTest, HistoryKeysWrapAround) {
    type("a\rb\rc\r");
    ASSERT_EQ(console.getCommandHistory().size(), 3u);
    const char previous = 16;
    const char next = 14;
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        console.handleInputChar(previous);
        seen.push_back(console.getInputLine());
    }
    // The fourth step back wraps from the oldest entry "a" to the newest "c".
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a", "c"}));
    type("x");
    console.handleInputChar(next);
    // Typing x gave up the place in the history. From "c" the next key would wrap to "a"; instead
    // it gives "b", as if from the first entry, then "c", and then it wraps to "a".
    EXPECT_EQ(console.getInputLine(), "b");
    console.handleInputChar(next);
    EXPECT_EQ(console.getInputLine(), "c");
    console.handleInputChar(next);
    EXPECT_EQ(console.getInputLine(), "a");

    // With no history there is nothing to wrap around, and the key leaves the line empty.
    OldConsole fresh{true};
    fresh.handleInputChar(previous);
    EXPECT_EQ(fresh.getInputLine(), "");
}

TEST_F(InputLineTest, DisplayAndScrolling) {
    for (int i = 0; i < 20; ++i) console.print("line " + std::to_string(i));
    type("ab");
    auto view = [&](int32_t rows) {
        std::vector<std::string> lines;
        console.getDisplayLines(rows, lines);
        return lines;
    };
    auto range = [](int first, int last) {
        std::vector<std::string> lines;
        for (int i = first; i <= last; ++i) lines.push_back("line " + std::to_string(i));
        return lines;
    };
    // Takes the row above the input line while the view is scrolled back.
    const std::string mark(60, '+');

    // Ten rows hold the input line and the nine newest of the twenty lines, 11 to 19.
    std::vector<std::string> expected = range(11, 19);
    expected.push_back("> ab");
    EXPECT_EQ(view(10), expected);

    console.handleInputChar(2);
    // One page back, the mark costs a row as well, which leaves eight lines. They end at 10, just
    // before the first line of the unscrolled view.
    expected = range(3, 10);
    expected.push_back(mark);
    expected.push_back("> ab");
    EXPECT_EQ(view(10), expected);
    console.handleInputChar(2);  // twenty lines make two pages
    EXPECT_EQ(console.getScrollPosition(), 1);
    EXPECT_EQ(view(10), expected);
    // The input line has the first claim on the rows: a single row shows it without the mark, and
    // zero rows show nothing.
    EXPECT_EQ(view(1), (std::vector<std::string>{"> ab"}));
    EXPECT_EQ(view(0), std::vector<std::string>{});
    expected = range(0, 19);
    expected.pop_back();
    expected.push_back(mark);
    expected.push_back("> ab");
    EXPECT_EQ(view(30), expected);

    console.handleInputChar(6);
    EXPECT_EQ(console.getScrollPosition(), 0);
    console.handleInputChar(2);
    type("c");  // any other key returns to the newest lines
    EXPECT_EQ(console.getScrollPosition(), 0);

    OldConsole few{true};
    // Seven lines fit on one page, so there is nowhere to scroll to.
    for (int i = 0; i < 7; ++i) few.print("x");
    few.handleInputChar(2);
    EXPECT_EQ(few.getScrollPosition(), 0);
}

TEST_F(InputLineTest, RemoteKeys) {
    type("old\r");
    std::string input;
    std::vector<std::string> lines;
    // 224 announces an extended key. Nothing is recalled and no waiting output is handed over
    // until the key after it; 'H' then brings back the last history line.
    console.handleRemoteKey(static_cast<char>(224), input, lines);
    EXPECT_TRUE(lines.empty());
    console.handleRemoteKey('H', input, lines);
    EXPECT_EQ(input, "old");
    // Everything printed since the last collection, once.
    EXPECT_EQ(lines, (std::vector<std::string>{"> old", "Error  (0): old", "Error : Wrong syntax!"}));
    lines.clear();
    console.handleRemoteKey(static_cast<char>(224), input, lines);
    // 'K' has no meaning of its own after the prefix, so it is added as a letter.
    console.handleRemoteKey('K', input, lines);
    EXPECT_EQ(input, "oldK");
    EXPECT_TRUE(lines.empty());
    console.handleRemoteKey('\r', input, lines);
    EXPECT_EQ(input, "");
    EXPECT_EQ(lines, (std::vector<std::string>{"> oldK", "Error  (0): oldK", "Error : Wrong syntax!"}));
    console.handleRemoteKey('P', input, lines);  // without the prefix a plain letter
    EXPECT_EQ(input, "P");
}

TEST_F(InputLineTest, DeviceInputs) {
    type("a\rb\r");
    ConsoleInputRecord record;
    record.values[3] = 1.0f;
    console.handleInputState(record);  // not present
    EXPECT_EQ(console.getInputLine(), "");
    record.present = 1ull << 3;
    // The value must be above one half: 0.5 is not a press, 0.6 is.
    record.values[3] = 0.5f;  // present but not pressed
    console.handleInputState(record);
    EXPECT_EQ(console.getInputLine(), "");
    record.values[3] = 0.6f;
    record.values[4] = 1.0f;
    record.present |= 1ull << 4;
    // Inputs 3 and 4 both count as pressed now. Had both acted, the history would have moved on
    // from "b" to "a".
    console.handleInputState(record);  // one key per call, the first in order
    EXPECT_EQ(console.getInputLine(), "b");
    // Input 4 keeps its value from before and is now the single one present.
    record.present = 1ull << 4;
    console.handleInputState(record);
    EXPECT_EQ(console.getInputLine(), "a");
}

TEST_F(InputLineTest, TabCompletesObjectsThenMethodsThenShowsSignatures) {
    const char tab = 9;
    type("ze");
    console.handleInputChar(tab);
    // Zeta1 and Zeta2 share "Zeta", so the line grows to that in the registered spelling and
    // nothing is printed.
    EXPECT_EQ(console.getInputLine(), "Zeta");
    EXPECT_EQ(outputSize(), 0u);

    console.handleInputChar(tab);  // the same length again: list
    EXPECT_EQ(printed(0), (std::vector<std::string>{"> Zeta", "Zeta1.", "Zeta2."}));
    console.handleInputChar(tab);  // objects have no signatures
    EXPECT_EQ(outputSize(), 3u);

    type("1.al");
    console.handleInputChar(tab);
    // No blank is added although alpha is a whole command, because alphabet fits as well.
    EXPECT_EQ(console.getInputLine(), "Zeta1.alpha");
    console.handleInputChar(tab);
    EXPECT_EQ(printed(3), (std::vector<std::string>{"> Zeta1.alpha", "Zeta1.alpha ", "Zeta1.alphabet "}));
    // Repeated tabs on an unchanged line go from completing to listing to signatures; a fourth
    // prints nothing, so the output stays at nine lines.
    console.handleInputChar(tab);
    EXPECT_EQ(printed(6), (std::vector<std::string>{"> Zeta1.alpha", "Zeta1.alpha  int [int] -> int",
                                                    "Zeta1.alphabet  -> void"}));
    console.handleInputChar(tab);
    EXPECT_EQ(outputSize(), 9u);

    type("b");
    console.handleInputChar(tab);
    // One candidate is left, so it is completed with a blank, ready for arguments.
    EXPECT_EQ(console.getInputLine(), "Zeta1.alphabet ");

    // Full-access methods only for a console with full access; the objects are always offered.
    console.setInputLine("Zeta1.s");
    console.handleInputChar(tab);
    EXPECT_EQ(console.getInputLine(), "Zeta1.s");
    console.setInputLine("zeta2");
    console.handleInputChar(tab);
    EXPECT_EQ(console.getInputLine(), "Zeta2.");
    console.setAccessLevel(c_fullAccess);
    console.setInputLine("Zeta1.s");
    console.handleInputChar(tab);
    EXPECT_EQ(console.getInputLine(), "Zeta1.secret ");
    console.setInputLine("zeta2.");
    console.handleInputChar(tab);
    EXPECT_EQ(console.getInputLine(), "Zeta2.");  // secret and other have nothing more in common

    // Only the command word completes.
    const size_t before = outputSize();
    console.setInputLine("Zeta1.al 5");
    console.handleInputChar(tab);
    EXPECT_EQ(console.getInputLine(), "Zeta1.al 5");
    EXPECT_EQ(outputSize(), before);
}

class KeyBindingTest : public scripttest::ScriptTest {};

TEST_F(KeyBindingTest, TheFirstPressedBoundKeyRunsItsScript) {
    write("six.con", "Test.kick 6\n");
    write("one.con", "Test.kick 1\n");
    ASSERT_TRUE(console.bindKeyToScript(6, "six"));
    ASSERT_TRUE(console.bindKeyToScript(12, "one"));
    ConsoleInputRecord record;
    // All three inputs are down at once, but the call runs a single script.
    for (int input : {7, 39, 45}) {
        record.values[input] = 1.0f;
        record.present |= 1ull << input;
    }
    console.handleKeyBindings(record);  // key 1 has no script; key 6 (input 39) comes before key 12
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{6}));
    // The values stay set; narrowing the mask to input 45 leaves key 12, whose script kicks 1.
    record.present = 1ull << 45;
    console.handleKeyBindings(record);
    EXPECT_EQ(consoletest::calls().kicked, (std::vector<uint32_t>{6, 1}));
}

}  // namespace
}  // namespace consoleinputlinetest
