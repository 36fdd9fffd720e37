#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace statusscreentest {
namespace {

using namespace std::chrono_literals;

// On a terminal, "+statusMonitor 1" draws the status screen, and lines typed there run on the main console.
TEST(StatusScreenTest, TheScreenShowsTheServerAndTakesTypedLines) {
    vdtest::Installation install;
    vdtest::ServerProcess server;
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 100, 30));
    EXPECT_TRUE(server.waitForOutput("Valdrun", 30s)) << server.out();
    // No round runs: the game server waits before its first one.
    EXPECT_TRUE(server.waitForOutput("[pregame]", 10s)) << server.out();

    // The server keeps running on its screen until told otherwise.
    EXPECT_FALSE(server.waitExit(1s)) << server.out();

    // One key per frame reaches the console's input line; Enter runs it. A "quit" ends the server as a quit
    // in a script does, with the status of a normal end, and the terminal is given back.
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
    EXPECT_EQ(server.out().find("Fatal"), std::string::npos) << server.out();
    // Leaving the alternate screen is the last thing curses writes when it ends.
    EXPECT_NE(server.out().rfind("\x1b[?1049l"), std::string::npos) << server.out();
}

}  // namespace
}  // namespace statusscreentest
