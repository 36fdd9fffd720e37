// A process on its test terminal writes more than the terminal's buffer holds, as a server's status screen does over
// a long round: read now and then between plain sleeps, it gets to its end; left unread it stops at a write.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/ServerProcess.h"
#include "support/TempDir.h"

namespace terminaloutputtest {
namespace {

using namespace std::chrono_literals;

// The process has ended (a zombie its parent has not reaped yet), read from /proc without reaping it.
bool ended(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

constexpr const char* c_bytes = "1000000";

TEST(TerminalOutputTest, AWriterOfMoreThanTheTerminalHoldsEndsOnlyWhenItsOutputIsRead) {
    vdtest::TempDir folder;
    for (const bool read : {false, true}) {
        vdtest::ServerProcess writer;
        ASSERT_TRUE(writer.startOnTerminal(folder.path(), {"-c", c_bytes, "/dev/zero"}, 100, 30, "/usr/bin/head"));
        const auto deadline = std::chrono::steady_clock::now() + (read ? 20s : 2s);
        while (!ended(writer.pid()) && std::chrono::steady_clock::now() < deadline) {
            if (read) writer.readOutput();
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(ended(writer.pid()), read) << (read ? "read every 100 ms" : "never read");
        if (read) {
            ASSERT_TRUE(writer.waitExit(5s));
            EXPECT_EQ(writer.exitCode(), 0);
            EXPECT_EQ(writer.out().size(), std::stoul(c_bytes));
        }
    }
}

}  // namespace
}  // namespace terminaloutputtest
