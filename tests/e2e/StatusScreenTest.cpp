#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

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

    // One key per frame reaches the console's input line; Enter runs it. A "quit" ends the server as a quit
    // in a script does, with the status of a normal end.
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
}

}  // namespace
