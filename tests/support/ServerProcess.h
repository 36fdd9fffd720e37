#pragma once
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace vdtest {

// The server executable the end-to-end tests run: the one VD_E2E_SERVER names when it is set (another tree's,
// such as the g++ server that scripts/run builds), else this tree's own.
std::string serverExecutable();

// The settings line that hosts the server on a port of its own. A script that names another port and runs to the
// hosting step puts this after it: every run of the test suite binds its servers side by side, and a port any test
// names could be the one another test's server was just given.
std::string freeServerPortLine();

// A temporary installation: the server executable beside a copy of the sample mod, as the server expects.
class Installation {
public:
    Installation();
    const std::filesystem::path& root() const { return m_dir.path(); }
    std::filesystem::path modPath() const { return root() / "mods" / "vd2740"; }
    // Writes (or replaces) a file below the installation.
    void write(const std::string& relative, const std::string& content) const { m_dir.write(relative, content); }
    std::string read(const std::string& relative) const { return m_dir.read(relative); }

private:
    TempDir m_dir;
};

// The real executable started in a folder, with its standard streams captured. Every wait has a deadline.
class ServerProcess {
public:
    using Clock = std::chrono::steady_clock;

    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts `executable` (default: ./vd2740_lnxded) in `workDir` with the arguments.
    bool start(const std::filesystem::path& workDir, const std::vector<std::string>& args,
               const std::string& executable = "./vd2740_lnxded");
    // The same on a pseudo-terminal of that size (TERM=xterm): stdin, stdout and stderr are the terminal, whose
    // output is read as stdout.
    bool startOnTerminal(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                         uint16_t columns, uint16_t rows, const std::string& executable = "./vd2740_lnxded");
    // Waits for the process to end; false when it is still running at the deadline.
    bool waitExit(std::chrono::milliseconds timeout);
    // Waits until the captured stdout (or stderr) contains the text.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout, bool fromStderr = false);
    // Takes in what the process wrote so far. A process on a terminal stops at its next write once the terminal's
    // buffer is full, so a long wait that is not for its output reads it every few seconds.
    void readOutput() { drain(); }
    void writeStdin(const std::string& text);
    // A process on its terminal is told the terminal's new size, as a resized terminal window tells it.
    bool resizeTerminal(uint16_t columns, uint16_t rows);
    void closeStdin();
    void kill();

    // False once the process has ended, whose status is then read.
    bool running() {
        reap(false);
        return m_pid > 0 && !m_exited;
    }
    int pid() const { return m_pid; }
    int exitCode() const { return m_exitCode; }  // -1 while running or when ended by a signal
    int termSignal() const { return m_signal; }
    std::string out() const;
    std::string err() const;

private:
    void reap(bool block);
    void drain();

    int m_pid = -1;
    bool m_exited = false;
    int m_exitCode = -1;
    int m_signal = 0;
    int m_in = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_out;
    std::string m_err;
};

// A process's resident set in kB, from /proc; 0 when it cannot be read.
double residentKb(int pid);

// Runs the executable to its end (or kills it at the deadline) and returns what it did.
struct RunResult {
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};
RunResult runServer(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20),
                    const std::string& executable = "./vd2740_lnxded");

// One run of the installation on a settings script: the map list saves the settings and quits before the server
// hosts, so what the script computed can be stored into settings and read back from the file.
struct ScriptRun {
    RunResult result;
    std::string saved;  // the settings script as the server wrote it back
};
ScriptRun runSettingsScript(Installation& install, const std::string& script);

}  // namespace vdtest
