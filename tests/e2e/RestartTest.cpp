#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "VDMainNewRend/Setup.h"
#include "support/ServerProcess.h"

namespace restarttest {
namespace {

namespace fs = std::filesystem;

using SetupObject = ::kesk::vd::Setup;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A server that restarts itself: a child process in the installation builds a `Setup` from the options and
// calls the restart, which replaces the child by the real server file. The replacement keeps the child's id.
class RestartingServer {
public:
    RestartingServer(const fs::path& root, const std::string& options, const std::string& extra)
        : m_root(root) {
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            if (::chdir(root.c_str()) != 0) ::_exit(98);
            const int out = ::open("restart-out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open("restart-err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::close(out);
            ::close(err);
            SetupObject s;
            if (!s.applyCommandLineOptions(options)) ::_exit(97);
            std::string mod;
            s.restartExecutable(extra, mod);
        }
    }
    ~RestartingServer() { stop(); }

    // Waits until the file below the installation holds the text.
    bool waitForFileText(const std::string& relative, const std::string& text, std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (contents(m_root / relative).find(text) != std::string::npos) return true;
            reap(false);
            if (m_exited && contents(m_root / relative).find(text) == std::string::npos) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void stop() {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            reap(true);
        }
    }
    std::string err() const { return contents(m_root / "restart-err.txt"); }

private:
    void reap(bool block) {
        int status = 0;
        if (!m_exited && ::waitpid(m_pid, &status, block ? 0 : WNOHANG) == m_pid) m_exited = true;
    }

    fs::path m_root;
    pid_t m_pid = -1;
    bool m_exited = false;
};

TEST(RestartTest, TheRestartedServerReadsItsOptionsBackWhole) {
    vdtest::Installation install;
    // The overlay path holds a blank: the new process finds the map list and writes its text log there only
    // when the quoted value survived the trip through the new command line.
    install.write("over lay/settings/maplist.con", install.read("mods/vd2740/settings/maplist.con"));
    RestartingServer server(install.root(), "+overlayPath \"over lay\" +config \"my settings.con\"",
                            "+reconnectPassword 1234 +reconnectSlots 3");
    EXPECT_TRUE(server.waitForFileText("over lay/logs/vdlog_local.log", "Version v1.6", std::chrono::seconds(30)))
        << server.err();
    EXPECT_FALSE(fs::exists(install.root() / "mods/vd2740/logs/vdlog_local.log"))
        << "the text log went to the overlay path, not to the mod folder";
    EXPECT_EQ(server.err().find("couldn't restart server"), std::string::npos);
}

}  // namespace
}  // namespace restarttest
