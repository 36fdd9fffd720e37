#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleTestModule.h"
#include "Engine/Io/Console/OldConsole.h"

namespace consolepasswordtest {
namespace {

using namespace kesk::orn2;
using namespace kesk::orn2::io;

std::vector<std::string> linesOf(const OldConsole& console) {
    return std::vector<std::string>(console.getOutputLines().begin(), console.getOutputLines().end());
}

// A password-carrying command given the password "secret" (or "two words"), once so that it runs and once with
// arguments it refuses, so the echo, the error line and the history all have it to show.
struct MaskCase {
    const char* command;
    const char* arguments;
    const char* shown;
    const char* refusedArguments;
    const char* refusedShown;
    const char* refusal;
    const char* received;
    // Null: the command is a method whose arguments the test module records.
    const std::string* field;
};

const MaskCase c_maskCases[] = {
    {"admin.enableRemoteConsole", "bob secret 4712", "bob **** 4712", "bob secret x", "bob **** x",
     "Argument 3 is not a valid int!", "bob:secret:4712", nullptr},
    {"admin.enableRemoteAdmin", "secret", "****", "secret x", "**** x",
     "Too many arguments, the max no of arguments is 1!", "secret", nullptr},
    {"game.serverPassword", "\"two words\"", "****", "secret x", "**** x", "Properties only takes one argument!",
     "two words", &consoletest::g_serverPassword},
    {"game.setServerPassword", "secret", "****", "secret x", "**** x",
     "Too many arguments, the max no of arguments is 1!", "secret", nullptr},
    {"game.serverReservedPassword", "secret", "****", "secret x", "**** x", "Properties only takes one argument!",
     "secret", &consoletest::g_serverReservedPassword},
    {"game.setServerReservedPassword", "secret", "****", "secret x", "**** x",
     "Too many arguments, the max no of arguments is 1!", "secret", nullptr},
};

class PasswordMaskTest : public ::testing::Test {
protected:
    PasswordMaskTest() {
        consoletest::registerTestModule();
        consoletest::resetCalls();
        console.setAccessLevel(c_fullAccess);
        console.setRunScriptName("s.con");
    }
    ~PasswordMaskTest() override {
        consoletest::g_serverPassword.clear();
        consoletest::g_serverReservedPassword.clear();
    }
    static std::string receivedBy(const MaskCase& c) {
        if (c.field) return *c.field;
        const auto& passwords = consoletest::calls().passwords;
        return passwords.empty() ? std::string() : passwords.back();
    }

    OldConsole console{true};
};

TEST_F(PasswordMaskTest, TheCommandGetsThePasswordAndNoLineShowsOrKeepsIt) {
    for (const bool throughAlias : {false, true}) {
        for (const MaskCase& c : c_maskCases) {
            SCOPED_TRACE(std::string(c.command) + (throughAlias ? " through an alias" : ""));
            consoletest::resetCalls();
            OldConsole fresh(true);
            fresh.setAccessLevel(c_fullAccess);
            fresh.setRunScriptName("s.con");
            std::string result;
            fresh.executeString(std::string("alias pw ") + c.command + "\n", result);
            const std::string word = throughAlias ? "pw" : c.command;
            const std::string command = c.command;

            fresh.executeString(word + " " + c.arguments + "\n" + word + " " + c.refusedArguments + "\n", result,
                                true, false, true);
            EXPECT_EQ(receivedBy(c), c.received);

            std::vector<std::string> printed;
            printed.push_back("> " + word + " " + c.shown);
            if (throughAlias) printed.push_back(command + " " + c.shown);
            printed.push_back("> " + word + " " + c.refusedShown);
            if (throughAlias) printed.push_back(command + " " + c.refusedShown);
            printed.push_back("Error s.con (0): " + word + " " + c.refusedShown);
            printed.push_back(std::string("Error s.con: ") + c.refusal);
            EXPECT_EQ(linesOf(fresh), printed);
            EXPECT_EQ(fresh.getCommandHistory(), (std::vector<std::string>{word + " " + c.shown,
                                                                            word + " " + c.refusedShown}));
        }
    }
}

// (alias text, line -> shown line): only the part of the password that the line itself gives is hidden.
TEST_F(PasswordMaskTest, AnAliasHidesThePasswordWhereverTheLineGivesIt) {
    std::string result;
    console.executeString("alias rc \"admin.enableRemoteConsole bob\"\nalias ra admin.enableRemoteAdmin\n"
                          "alias full \"game.serverPassword secret\"\nalias other Test.name\n",
                          result);
    const std::pair<const char*, const char*> cases[] = {
        {"rc secret 4712", "rc **** 4712"},
        {"RC\t\"two words\"", "RC\t****"},
        {"ra  secret", "ra  ****"},  // the blank after the name goes; the password is the next token
        {"ra", "ra"},
        {"full", "full"},
        {"other secret", "other secret"},
        {"alias x \"game.setServerPassword secret\"", "alias x \"game.setServerPassword ****\""},
        {"alias y \"admin.enableRemoteConsole bob secret\"", "alias y \"admin.enableRemoteConsole bob ****\""},
        {"alias z \"Test.name secret\"", "alias z \"Test.name secret\""},
        {"alias", "alias"},
    };
    for (auto [line, shown] : cases) EXPECT_EQ(console.maskPasswords(line), shown) << line;

    // A password longer than the part of the line that follows an alias is still hidden whole.
    const std::string longPassword(300, 'p');
    EXPECT_EQ(console.maskPasswords("ra " + longPassword + " x"), "ra **** x");
}

TEST_F(PasswordMaskTest, AnAliasDefinedWithAPasswordListsItMasked) {
    std::string result;
    console.executeString("alias full \"game.serverPassword secret\"\n", result, true, false, true);
    EXPECT_EQ(linesOf(console), (std::vector<std::string>{"> alias full \"game.serverPassword ****\""}));
    EXPECT_EQ(console.getCommandHistory(),
              (std::vector<std::string>{"alias full \"game.serverPassword ****\""}));

    result.clear();
    EXPECT_EQ(console.interpretLine("alias full", result, c_totalAccess), CLCShowResult);
    EXPECT_EQ(result, "Alias: full = \"game.serverPassword ****\"");
    console.executeString("listalias\n", result);
    EXPECT_EQ(console.getOutputLines().back(), "Alias: full = \"game.serverPassword ****\"");

    // The alias still sets the password it was given.
    console.executeString("full\n", result);
    EXPECT_EQ(consoletest::g_serverPassword, "secret");
}

// The history keys show the masked line; sent on unchanged it runs as typed, edited it runs as shown.
TEST_F(PasswordMaskTest, ARecalledLineRunsAsTypedOnlyWhileUnchanged) {
    const char previous = 16;
    const char enter = 13;
    const char scroll = 2;
    auto type = [&](const std::string& keys) {
        for (char k : keys) console.handleInputChar(k);
    };
    type("admin.enableRemoteConsole bob secret 4712\r");
    type("Open.ping\r");
    console.handleInputChar(previous);
    console.handleInputChar(previous);
    EXPECT_EQ(console.getInputLine(), "admin.enableRemoteConsole bob **** 4712");
    console.handleInputChar(scroll);  // looking back leaves the line as it is
    console.handleInputChar(enter);
    EXPECT_EQ(consoletest::calls().passwords, (std::vector<std::string>{"bob:secret:4712", "bob:secret:4712"}));
    const std::string shown = "admin.enableRemoteConsole bob **** 4712";
    EXPECT_EQ(console.getCommandHistory(), (std::vector<std::string>{shown, "Open.ping", shown}));

    // Edited, the line is what the user sees: the mask is the password now.
    console.handleInputChar(previous);
    ASSERT_EQ(console.getInputLine(), shown);
    type(std::string(1, '\b') + "3" + "\r");
    EXPECT_EQ(consoletest::calls().passwords.back(), "bob:****:4713");

    // Cleared and typed again, the shown text is taken as written too.
    console.handleInputChar(previous);
    console.handleInputChar(static_cast<char>(127));
    type(shown + "\r");
    EXPECT_EQ(consoletest::calls().passwords.back(), "bob:****:4712");

    // A second Tab at the same length shows the line, here after a first on a word as long as the line.
    const std::string typed = "game.serverPassword secret";
    type(std::string(typed.size(), 'a') + "\t");
    console.handleInputChar(static_cast<char>(127));
    type(typed + "\t");
    EXPECT_EQ(console.getOutputLines().back(), "> game.serverPassword ****");
    console.handleInputChar(static_cast<char>(127));

    // A line without a password recalls and runs as it was.
    for (int i = 0; i < 4; ++i) console.handleInputChar(previous);
    ASSERT_EQ(console.getInputLine(), "Open.ping");
    const size_t before = console.getOutputLines().size();
    console.handleInputChar(enter);
    EXPECT_EQ(console.getOutputLines()[before + 1], "pong");
}

}  // namespace
}  // namespace consolepasswordtest
