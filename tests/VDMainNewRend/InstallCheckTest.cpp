/*
 * Checks two helpers of the program's start: joinArguments(), which turns the argument vector into
 * one command line and a mod folder, and ignoreSignal(), which keeps signals from ending the
 * process.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <ostream>
#include <string>
#include <vector>

#include "VDMainNewRend/InstallCheck.h"

namespace kesk::vd {
namespace installchecktest {
namespace {

struct JoinCase {
    const char* name;
    std::vector<const char*> arguments;  // after the program name
    std::string commandLine;
    std::string modPath;
};

// Test names show the case name instead of the bytes of the record.
void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.name; }

class JoinArgumentsTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinArgumentsTest, JoinsAndPicksTheCheckedModFolder) {
    const JoinCase& c = GetParam();
    // The first element is the program name, which must not appear in the joined line.
    std::vector<const char*> argv{"./vd2740_lnxded"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // Filled beforehand to show that both outputs are overwritten, even when there are no
    // arguments.
    std::string commandLine = "stale", modPath = "stale";
    joinArguments(static_cast<int>(argv.size()), argv.data(), commandLine, modPath);
    EXPECT_EQ(commandLine, c.commandLine);
    EXPECT_EQ(modPath, c.modPath);
}

// Only an argument that is exactly "+game" with another after it selects a mod. The last such pair
// wins, and its value is lower-cased for the folder alone: "BAR" gives mods/bar but stays "BAR" in
// the command line.
INSTANTIATE_TEST_SUITE_P(
    Arguments, JoinArgumentsTest,
    ::testing::Values(
        JoinCase{"ProgramNameAlone", {}, "", "mods/vd2740"},
        JoinCase{"GameSelectsLowerCased", {"+game", "Foo"}, "+game Foo", "mods/foo"},
        JoinCase{"LastGameWins", {"+game", "Foo", "+game", "BAR"}, "+game Foo +game BAR", "mods/bar"},
        JoinCase{"GameAsLastArgumentIgnored", {"+config", "x.con", "+game"}, "+config x.con +game", "mods/vd2740"},
        JoinCase{"MinusGameDoesNotSelect", {"-game", "Foo"}, "-game Foo", "mods/vd2740"},
        JoinCase{"CapitalGameDoesNotSelect", {"+Game", "Foo"}, "+Game Foo", "mods/vd2740"},
        JoinCase{"GameInsideAnArgumentDoesNotSelect", {"+game Foo"}, "+game Foo", "mods/vd2740"},
        JoinCase{"ArgumentsKeptUnchanged", {"+config", "My File.con", "+game", "Foo"},
                 "+config My File.con +game Foo", "mods/foo"}),
    [](const ::testing::TestParamInfo<JoinCase>& item) { return std::string(item.param.name); });

// A peer closing a socket and an alarm would end the process by default; afterwards they pass unnoticed.
TEST(IgnoreSignalTest, SignalsNoLongerEndTheProcess) {
    // The statement runs in a child process, so the changed signal handling does not reach the
    // other tests. SIGCHLD is ignored by default, so raising it would prove nothing; its handler
    // is read instead, and exit code 7 reports SIG_IGN.
    EXPECT_EXIT(
        {
            for (int signal : {SIGPIPE, SIGALRM, SIGCHLD}) ignoreSignal(signal);
            std::raise(SIGPIPE);
            std::raise(SIGALRM);
            struct sigaction current;
            sigaction(SIGCHLD, nullptr, &current);
            std::_Exit(current.sa_handler == SIG_IGN ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
}  // namespace installchecktest
}  // namespace kesk::vd
