/*
 * Builds a temporary installation of the server, runs the executable in it as a child process and
 * collects its output, exit status and saved settings. A start call forks the child and keeps the
 * parent's ends of its pipes, or the master side of a pseudo-terminal. The waits then alternate
 * between draining those descriptors into strings and asking whether the child has ended. A
 * descriptor of -1 means closed or unused, and both poll and drain pass over it. The free
 * functions at the end chain these steps into whole runs.
 */
#include "support/ServerProcess.h"

#include "support/NetTestClient.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace vdtest {

std::string serverExecutable() {
    const char* other = std::getenv("VD_E2E_SERVER");
    // A variable that is set but empty counts as unset.
    return other && *other ? other : VD_SERVER_EXE;
}

std::string freeServerPortLine() { return "game.serverPort " + std::to_string(freeLoopbackUdpPort()) + "\n"; }

Installation::Installation() {
    namespace fs = std::filesystem;
    // The copy's name is the one the default "./vd2740_lnxded" of the start functions looks for.
    fs::copy_file(serverExecutable(), root() / "vd2740_lnxded", fs::copy_options::overwrite_existing);
    fs::copy(fs::path(VD_SOURCE_DIR) / "mods", root() / "mods", fs::copy_options::recursive);
#ifdef VD_MOD_ARCHIVES
    // the archives the build packed for the sample mod
    fs::copy(VD_MOD_ARCHIVES, root() / "mods", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
#endif
    // The server hosts on its settings' port, so installations that run side by side each get their own.
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    std::string text = read(settings);
    // Without this, a last line that lacks its newline would run together with the port line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    write(settings, text + freeServerPortLine());
}

namespace {

// In the child: runs the executable in the folder, or ends the child with 127.
[[noreturn]] void execInFolder(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                               const std::string& executable) {
    // The folder changes first because a relative executable path is resolved against it.
    if (chdir(workDir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(executable.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers that fork
    // copied from the parent.
    _exit(127);
}

}  // namespace

ServerProcess::~ServerProcess() {
    // Either way the child is reaped: running() collects one that has ended, kill() waits for one
    // that has not.
    if (running()) kill();
    for (int fd : {m_in, m_outFd, m_errFd})
        if (fd >= 0) ::close(fd);
}

bool ServerProcess::start(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                          const std::string& executable) {
    int in[2], out[2], err[2];
    // Close-on-exec keeps these ends out of other children; a write end held elsewhere would delay
    // end of file here. The copies dup2 makes lose the flag, so the child keeps its three streams.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return false;
    const int pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execInFolder(workDir, args, executable);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    m_pid = pid;
    m_in = in[1];
    m_outFd = out[0];
    m_errFd = err[0];
    // drain() reads until nothing is left, which on a blocking pipe would hang.
    fcntl(m_outFd, F_SETFL, O_NONBLOCK);
    fcntl(m_errFd, F_SETFL, O_NONBLOCK);
    // True says the fork worked; a failed exec shows up later as exit code 127.
    return true;
}

bool ServerProcess::startOnTerminal(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                                    uint16_t columns, uint16_t rows, const std::string& executable) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    const char* slaveName = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    if (!slaveName) {
        ::close(master);
        return false;
    }
    // ptsname may return a static buffer that its next call overwrites.
    const std::string slavePath = slaveName;
    const int pid = fork();
    if (pid < 0) {
        ::close(master);
        return false;
    }
    if (pid == 0) {
        // Only a session leader without a controlling terminal can take one with TIOCSCTTY.
        setsid();
        const int slave = ::open(slavePath.c_str(), O_RDWR);
        if (slave < 0) _exit(127);
        ioctl(slave, TIOCSCTTY, 0);
        // The size is set before the exec, so the program finds it at its first query.
        winsize size{};
        size.ws_col = columns;
        size.ws_row = rows;
        ioctl(slave, TIOCSWINSZ, &size);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        setenv("TERM", "xterm", 1);
        execInFolder(workDir, args, executable);
    }
    m_pid = pid;
    // Input and output get separate descriptors, so closeStdin() leaves the output readable.
    // m_errFd stays -1.
    m_in = master;
    // Both ends share one open file: writes to the terminal are non-blocking too, fine for typed keys.
    m_outFd = fcntl(master, F_DUPFD_CLOEXEC, 0);
    fcntl(m_outFd, F_SETFL, O_NONBLOCK);
    return m_outFd >= 0;
}

bool ServerProcess::resizeTerminal(uint16_t columns, uint16_t rows) {
    // On a process started with pipes the ioctl fails, so the result is false there too.
    if (m_outFd < 0) return false;
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    // The terminal itself signals the process group in front of it.
    return ioctl(m_outFd, TIOCSWINSZ, &size) == 0;
}

void ServerProcess::drain() {
    char buf[4096];
    for (auto [fd, dst] : {std::pair<int*, std::string*>{&m_outFd, &m_out}, {&m_errFd, &m_err}}) {
        while (*fd >= 0) {
            const ssize_t n = ::read(*fd, buf, sizeof buf);
            // Zero is end of file and retires the descriptor; a negative result, such as EAGAIN
            // when nothing is waiting, leaves it open for the next call.
            if (n > 0) {
                dst->append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) {
                ::close(*fd);
                *fd = -1;
            }
            break;
        }
    }
}

void ServerProcess::reap(bool block) {
    // A child can be waited for once, so later calls keep the stored status.
    if (m_pid <= 0 || m_exited) return;
    int status = 0;
    const int r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (r == m_pid) {
        m_exited = true;
        if (WIFEXITED(status)) m_exitCode = WEXITSTATUS(status);
        // The exit code stays -1 here, which tells a signal from a normal end.
        if (WIFSIGNALED(status)) m_signal = WTERMSIG(status);
    }
}

bool ServerProcess::waitExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
        // The 20 ms limit bounds how late an exit is noticed; with both descriptors at -1 this is
        // a plain sleep.
        poll(fds, 2, 20);
        drain();
        reap(false);
        if (m_exited) {
            // the pipes may still hold the last output; they close when every writer has gone
            const auto tail = Clock::now() + std::chrono::seconds(2);
            while ((m_outFd >= 0 || m_errFd >= 0) && Clock::now() < tail) {
                pollfd rest[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
                poll(rest, 2, 20);
                drain();
            }
            return true;
        }
        // Checked after the work, so even a zero timeout gets one look.
        if (Clock::now() >= deadline) return false;
    }
}

bool ServerProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout, bool fromStderr) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        drain();
        // Searches everything captured since the start, so text that came before the call matches
        // at once.
        if ((fromStderr ? m_err : m_out).find(text) != std::string::npos) return true;
        reap(false);
        // An ended process may have left text in a pipe, so the wait gives up early only after
        // both are closed.
        if (m_exited && m_outFd < 0 && m_errFd < 0) return false;
        if (Clock::now() >= deadline) return false;
        pollfd fds[2] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
        poll(fds, 2, 20);
    }
}

void ServerProcess::writeStdin(const std::string& text) {
    if (m_in < 0) return;
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part: of 10 bytes with 4 taken, the next round sends the other 6.
        const ssize_t n = ::write(m_in, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

void ServerProcess::closeStdin() {
    if (m_in >= 0) ::close(m_in);
    m_in = -1;
}

void ServerProcess::kill() {
    if (!running()) return;
    ::kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught, so blocking is acceptable; the drain afterwards picks up the last
    // output.
    reap(true);
    drain();
}

std::string ServerProcess::out() const { return m_out; }
std::string ServerProcess::err() const { return m_err; }

RunResult runServer(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                    std::chrono::milliseconds timeout, const std::string& executable) {
    RunResult r;
    ServerProcess p;
    // A failed start returns the defaults: not finished, exit code -1, no output.
    if (!p.start(workDir, args, executable)) return r;
    p.closeStdin();
    r.finished = p.waitExit(timeout);
    if (!r.finished) p.kill();
    r.exitCode = p.exitCode();
    r.out = p.out();
    r.err = p.err();
    return r;
}

ScriptRun runSettingsScript(Installation& install, const std::string& script) {
    const std::string settings = "mods/vd2740/settings/";
    // This replaces the whole file, including the port line the constructor added.
    install.write(settings + "serversettings.con", script);
    // The save reads the file back, so whatever address and port the script left are the server's: after it the
    // map list gives the server ones it can start on, and the run ends after its first frame.
    install.write(settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n"
                  "game.saveServerSettings\ngame.serverIP 127.0.0.1\n" + freeServerPortLine() + "quit\n");
    ScriptRun run;
    run.result = runServer(install.root(), {}, std::chrono::seconds(20));
    // Read after the process has ended, so the server is no longer writing it.
    run.saved = install.read(settings + "serversettings.con");
    return run;
}

double residentKb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            // A line "VmRSS: 5120 kB" gives 5120.
            double kb = 0.0;
            status >> kb;
            return kb;
        }
    return 0.0;
}

}  // namespace vdtest
