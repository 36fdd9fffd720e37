/*
 * Tests the restart of the server process and the shutdown before it. A successful restart
 * replaces the process, so those cases run in a forked child inside a temporary folder, where a
 * shell script under the server file's name writes down its arguments and open files and exits
 * with 7. The parent then judges the run by the exit status and by the text files left in the
 * folder. Building and parsing the argument list, stopping the game and owning the network
 * managers are checked in the test process itself, and those tests set the global setup back to
 * null before they end.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/UnixFileStream.h"
#include "support/TempDir.h"
#include "VDMainNewRend/InstallCheck.h"
#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/SetupCommands.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Game/GameEvents/GameEvent.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/FrameServices.h"

namespace kesk::vd {
namespace restarttest {
namespace {

namespace fs = std::filesystem;

using SetupObject = ::kesk::vd::Setup;

// Stands in for the server file: records the arguments it was started with and the files it inherited.
const char* const c_recordingServer =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n"
    "for f in /proc/$$/fd/*; do readlink \"$f\"; done > fds.txt\n"
    "exit 7\n";

// A file that was never written gives an empty vector instead of an error, so a child that did not
// reach the script shows up as a failed comparison.
std::vector<std::string> lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A restart never returns, so each runs in a child process working in `dir`, its output in out.txt and err.txt.
// Answers the child's exit status, or -1 when it did not end normally in time.
int runInChild(const fs::path& dir, const std::function<void()>& body) {
    // fork copies unwritten stream buffers. Without the flush the child could write the parent's
    // pending text a second time, into its own out.txt.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 98 and 99 belong to this harness: 98 when the folder cannot be entered, 99 when body
        // returns although the restart should have ended the process. _exit skips the exit
        // handlers and static destructors copied from the parent.
        if (::chdir(dir.c_str()) != 0) ::_exit(98);
        const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(out);
        ::close(err);
        body();
        ::_exit(99);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    // WNOHANG makes waitpid answer 0 at once while the child runs, so the loop can watch the
    // deadline. A blocking wait would hang the whole test run on a child that never ends.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // After the kill a second, blocking waitpid collects the child, which would otherwise stay
        // behind as a zombie.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The stream is a temporary that closes at the end of its statement. The script must be closed
// before it is run, since Linux refuses to execute a file that is still open for writing.
void installRecordingServer(const fs::path& dir) {
    std::ofstream(dir / "vd2740_lnxded") << c_recordingServer;
    fs::permissions(dir / "vd2740_lnxded", fs::perms::owner_all);
}

class RestartTest : public ::testing::Test {
protected:
    fs::path dir() const { return m_dir.path(); }
    vdtest::TempDir m_dir;
};

// What a set-up with untouched settings passes on, as separate names and values. In the heads used
// below, "+restart 1" and "+dedicated 1" are single arguments with a blank inside.
const std::vector<std::string> c_defaultTail = {"+config", "ServerSettings.con", "+statusMonitor", "0",
                                                "+overlayPath", "---", "+priorityDaemon", "0"};

std::vector<std::string> withHead(const std::vector<std::string>& head, const std::vector<std::string>& tail) {
    std::vector<std::string> all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

// The extra options go between the head and the settings as one argument, whatever blanks they
// hold, and an empty string adds no argument at all.
TEST(RestartArgumentsTest, CarryTheSettingsOptions) {
    struct Case {
        const char* name;
        std::string options;
        std::string extra;
        std::string mod;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> head = {"./vd2740_lnxded", "+game", "VD2740", "+restart 1", "+dedicated 1"};
    // The third case gives its options in another order than they come out, and its path gains a
    // closing slash: /srv/x becomes /srv/x/. In the fourth, quotes are put around the values with
    // blanks, and the added slash lands inside them.
    const Case cases[] = {
        {"defaults", "", "", "VD2740", withHead(head, c_defaultTail)},
        {"extra options as one argument", "", "+hostServer 1 +reconnectPassword 1234 +reconnectSlots 3", "VD2740",
         withHead(head, withHead({"+hostServer 1 +reconnectPassword 1234 +reconnectSlots 3"}, c_defaultTail))},
        {"switches and paths",
         "+statusMonitor 1 +priorityDaemon 1 +overlayPath /srv/x +config mine.con",
         "", "other",
         {"./vd2740_lnxded", "+game", "other", "+restart 1", "+dedicated 1", "+config", "mine.con",
          "+statusMonitor", "1", "+overlayPath", "/srv/x/", "+priorityDaemon", "1"}},
        {"values with blanks travel quoted", "+overlayPath \"/srv/my server\" +config \"my settings.con\"", "",
         "VD2740",
         withHead(head, {"+config", "\"my settings.con\"", "+statusMonitor", "0", "+overlayPath",
                         "\"/srv/my server/\"", "+priorityDaemon", "0"})},
    };
    for (const Case& c : cases) {
        SetupObject s;
        if (!c.options.empty()) {
            ASSERT_TRUE(s.applyCommandLineOptions(c.options)) << c.name;
        }
        EXPECT_EQ(s.buildRestartArguments(c.extra, c.mod), c.expected) << c.name;
    }
    setup = nullptr;
}

// One set-up writes the arguments and another reads them, so a change to the quoting that only one
// side follows fails here. Two values hold blanks and would fall apart if their quotes were lost.
TEST(RestartArgumentsTest, TheNewProcessReadsThemBackWhole) {
    SetupObject first;
    ASSERT_TRUE(first.applyCommandLineOptions(
        "+overlayPath \"/srv/my server\" +config \"my settings.con\" +statusMonitor 1 +priorityDaemon 1"));
    const std::vector<std::string> arguments =
        first.buildRestartArguments("+reconnectPassword 1234 +reconnectSlots 3", "vd2740");

    // argv only borrows the character pointers, so arguments must stay alive and unchanged until
    // joinArguments has returned.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::string commandLine, modPath;
    joinArguments(static_cast<int>(argv.size()), argv.data(), commandLine, modPath);
    EXPECT_EQ(modPath, "mods/vd2740");

    SetupObject second;
    ASSERT_TRUE(second.applyCommandLineOptions(commandLine));
    // No option given to the first set-up asked for this; it comes from the "+restart 1" that
    // buildRestartArguments puts into the head.
    EXPECT_TRUE(second.isRestart());
    EXPECT_EQ(second.getCurrentModName(), "vd2740");
    EXPECT_EQ(second.getConfigFileName(), "my settings.con");
    EXPECT_EQ(second.getOverlayPath(), "/srv/my server/");
    EXPECT_TRUE(second.isStatusMonitorRequested());
    EXPECT_TRUE(second.isPriorityDaemonEnabled());
    // Password and slots travelled inside one argument, yet they are read as two options once
    // everything is joined into a line.
    EXPECT_EQ(second.getReconnectPassword(), "1234");
    EXPECT_EQ(second.getReconnectSlots(), 3);
    setup = nullptr;
}

// What the restart stops, and in which order, as the child process records it.
std::FILE* g_order = nullptr;
// Each line is flushed at once, because an exec discards whatever is still buffered in the
// process.
void record(const char* step) {
    std::fprintf(g_order, "%s\n", step);
    std::fflush(g_order);
}

// The protected destructor keeps outside code from deleting the game directly, so the gameRelease
// line marks the moment its last reference is given up.
class RecordingGame : public GameServer {
public:
    bool detachPlayersFromVehicles() override {
        record("detachPlayers");
        return true;
    }
    bool shutdown() override {
        record("gameShutdown");
        return true;
    }

protected:
    ~RecordingGame() override { record("gameRelease"); }
};

// Only the shutdown steps record anything. The calls made during frames stay empty, so they cannot
// add lines to order.txt.
struct RecordingServices : IFrameServices {
    void updateObjects(float) override {}
    void updateFileManager() override {}
    void updateFileChangeManager() override {}
    void sleep(int32_t) override {}
    void postStartObjects() override {}
    void setAISystemQuotient(double) override {}
    void destroyAllObjects() override { record("destroyAllObjects"); }
    void releaseAllGeometries() override { record("releaseAllGeometries"); }
    void removeAllTemplates() override { record("removeAllTemplates"); }
};

// The set-up runs its game and the other subsystems' steps through these recorders.
void installRecorders(Setup& s) {
    // The relative name lands in the test's folder because runInChild has already changed into it.
    // The recorders write through g_order, so it is opened before they are handed to the set-up.
    g_order = std::fopen("order.txt", "w");
    // Static, so that it outlives this function: the caller goes on using a set-up that was given
    // its address.
    static RecordingServices services;
    s.setGame(orn2::RefPtr<GameServer>::adopt(new RecordingGame()));
    s.setFrameServices(&services);
}

TEST_F(RestartTest, ExecutesTheServerFileWithTheOptionsAndNoOpenFiles) {
    installRecordingServer(dir());
    // The child makes no gtest checks, since their results would be lost with the process. What
    // matters is left in files for the parent.
    const int status = runInChild(dir(), [] {
        SetupObject s;
        installRecorders(s);
        s.applyCommandLineOptions("+overlayPath \"/tmp/with blank\" +statusMonitor 1");
        // stopGame leaves a game alone until this flag is set, as
        // StopGameRunsOnceAndOnlyAfterTheGameStarted shows.
        s.setGameInitDone(true);
        // A descriptor of the file layer that is not close-on-exec: the restart itself must close it.
        const int marker = ::open("marker.txt", O_WRONLY | O_CREAT, 0600);
        orn2::io::openFileDescriptors().insert(marker);
        // mod is empty, yet the new process is expected to get VD2740 after +game.
        std::string mod;
        s.restartExecutable(" +reconnectPassword 1234 +reconnectSlots 3", mod);
    });
    // Only the script's last line gives 7. A failed execution would give 1, and a restart that
    // returned would give 99.
    ASSERT_EQ(status, 7) << "the recording server ran: " << contents(dir() / "err.txt");
    const std::vector<std::string> expected = {"+game", "VD2740", "+restart 1", "+dedicated 1",
                                               " +reconnectPassword 1234 +reconnectSlots 3", "+config",
                                               "ServerSettings.con", "+statusMonitor", "1", "+overlayPath",
                                               "\"/tmp/with blank/\"", "+priorityDaemon", "0"};
    EXPECT_EQ(lines(dir() / "args.txt"), expected);
    // The script resolves each inherited descriptor to its path, so a marker still open across the
    // exec would appear here by name.
    for (const std::string& file : lines(dir() / "fds.txt"))
        EXPECT_EQ(file.find("marker.txt"), std::string::npos) << "inherited " << file;
    // Players are detached while the objects still exist, the objects go before the game, and
    // geometries and templates are released after it.
    const std::vector<std::string> order = {"detachPlayers", "destroyAllObjects", "gameShutdown", "gameRelease",
                                            "releaseAllGeometries", "removeAllTemplates"};
    EXPECT_EQ(lines(dir() / "order.txt"), order);
}

// A string with one bad part is dropped whole, good parts included, and the restart goes on
// without it: the script still runs and ends with 7.
TEST_F(RestartTest, ExtraOptionsOtherThanReconnectOptionsAreRefused) {
    installRecordingServer(dir());
    struct Case {
        std::string extra;
        bool kept;
    };
    const Case cases[] = {
        {"+hostServer 1 +reconnectPassword 1234 +reconnectSlots 3", true},
        {" +reconnectPassword aB9z +reconnectSlots 0", true},
        {"+reconnectPassword 12345 +reconnectSlots 3", false},   // longer than the game server makes
        {"+reconnectPassword 12\"3 +reconnectSlots 3", false},   // a quote would reopen the parse
        {"+reconnectPassword 1234 +reconnectSlots 3 +game other", false},
        {"+reconnectPassword 1234 +config evil.con", false},
        {"+reconnectPassword +reconnectSlots 3", false},
        {"+reconnectSlots 3x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        // The rounds share one folder. Without this, a child that never reached the script could
        // be judged by the arguments of the round before.
        fs::remove(dir() / "args.txt");
        const std::string extra = c.extra;
        ASSERT_EQ(runInChild(dir(),
                             [&extra] {
                                 SetupObject s;
                                 std::string mod;
                                 s.restartExecutable(extra, mod);
                             }),
                  7);
        const std::vector<std::string> args = lines(dir() / "args.txt");
        ASSERT_GE(args.size(), 5u);
        // Four head arguments come first, so index 4 holds the extra string when it is kept,
        // making 4 + 1 + 8 = 13 arguments. When it is refused, +config moves up to that place and
        // 4 + 8 = 12 remain.
        EXPECT_EQ(args[4] == extra, c.kept);
        EXPECT_EQ(args.size(), c.kept ? 13u : 12u);
        EXPECT_EQ(contents(dir() / "out.txt").find("1234"), std::string::npos) << "the password is never printed";
    }
}

TEST_F(RestartTest, ExitAtRestartEndsWithStatusZeroAfterShuttingDown) {
    installRecordingServer(dir());
    const int status = runInChild(dir(), [] {
        SetupObject s;
        installRecorders(s);
        s.setGameInitDone(true);
        // With this flag the restart still does its whole shutdown, but then ends the process
        // instead of executing the server file.
        s.setExitAtRestart(true);
        std::string mod;
        s.restartExecutable(std::string(), mod);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(dir() / "args.txt")) << "the server file is not executed";
    const std::vector<std::string> order = lines(dir() / "order.txt");
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "detachPlayers");
    EXPECT_EQ(order.back(), "removeAllTemplates") << "everything is shut down first";
}

TEST_F(RestartTest, TheConsoleCommandRestartsFromScriptLinesOnly) {
    installRecordingServer(dir());
    const int status = runInChild(dir(), [] {
        registerSetupFrameCommands();
        SetupObject s;
        std::string result;
        // Run with the default flags, the command is refused and the child goes on. The second
        // call sets the last flag, which marks a script line, and does not come back.
        orn2::io::mainConsole.executeString("game.restartVd2740exe\n", result);
        // This text may still sit in the stdout buffer when the second call replaces the process.
        // The check of out.txt below counts on it being written out by then.
        std::printf("typed: %s\n", result.c_str());
        orn2::io::mainConsole.executeString("game.restartVd2740exe\n", result, false, false, false, false, true);
    });
    EXPECT_EQ(status, 7);
    EXPECT_NE(contents(dir() / "out.txt").find("typed: Unauthorised method!"), std::string::npos);
    EXPECT_EQ(lines(dir() / "args.txt"), withHead({"+game", "VD2740", "+restart 1", "+dedicated 1"}, c_defaultTail));
}

TEST_F(RestartTest, AFailedExecutionIsReportedWithStatusOne) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        const char* error;
    };
    const Case cases[] = {
        {"no server file", [](const fs::path&) {}, "No such file or directory"},
        {"not executable",
         [](const fs::path& d) {
             // The file exists but has no execute bit, so the error changes from a missing file to
             // a denied one, even for root.
             std::ofstream(d / "vd2740_lnxded") << "#!/bin/sh\n";
             fs::permissions(d / "vd2740_lnxded", fs::perms::owner_read | fs::perms::owner_write);
         },
         "Permission denied"},
    };
    for (const Case& c : cases) {
        vdtest::TempDir folder;
        c.prepare(folder.path());
        const int status = runInChild(folder.path(), [] {
            SetupObject s;
            std::string mod;
            s.restartExecutable(std::string(), mod);
        });
        EXPECT_EQ(status, 1) << c.name;
        // Comparing the whole file fixes the blank lines around the message and also demands that
        // nothing else reaches standard error.
        EXPECT_EQ(contents(folder.path() / "err.txt"),
                  std::string("\n\ncouldn't restart server: ") + c.error + "\n\n\n")
            << c.name;
    }
}

TEST(ShutdownTest, StopGameRunsOnceAndOnlyAfterTheGameStarted) {
    SetupObject s;
    // Static, because a local class cannot use the automatic variables of the function around it.
    static int shutdowns = 0, releases = 0;
    class CountingGame : public GameServer {
    public:
        bool shutdown() override { return ++shutdowns > 0; }

    protected:
        ~CountingGame() override { ++releases; }
    };
    s.setGame(orn2::RefPtr<GameServer>::adopt(new CountingGame()));
    EXPECT_EQ(game, static_cast<IGame*>(s.getGameServer())) << "the set-up publishes the game it owns";
    // The event lookup answers with the game's ghost refresh part, not with the game object, so
    // that part is what it is compared with.
    EXPECT_EQ(findGameServer(), static_cast<IGameServer*>(&s.getGameServer()->getGhostRefresh())) << "the events reach it too";
    EXPECT_FALSE(s.stopGame()) << "no game was started";
    EXPECT_EQ(shutdowns, 0);
    s.setGameInitDone(true);
    // The first stop shuts the game down, gives up the last reference and clears both published
    // pointers. The second finds no game, answers false and leaves both counters at 1.
    EXPECT_TRUE(s.stopGame());
    EXPECT_FALSE(s.stopGame()) << "safe to call twice";
    EXPECT_EQ(shutdowns, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(s.getGameServer(), nullptr);
    EXPECT_EQ(game, nullptr);
    EXPECT_EQ(findGameServer(), nullptr);
    setup = nullptr;
}

TEST(ShutdownTest, WhatInitPublishedGoesWithTheSetUpAndSomebodyElsesStays) {
    ::kesk::network::ISocketManager* const saved = ::kesk::network::socketManager;
    {
        SetupObject s;
        ASSERT_TRUE(s.createNetworkManagers());
        EXPECT_NE(::kesk::network::socketManager, nullptr);
        s.releaseInitObjects();
        EXPECT_EQ(::kesk::network::socketManager, nullptr) << "freed and no longer published";
        EXPECT_EQ(orn2::io::networkManager, nullptr);
        // A second creation must work after a release. This pair is left for the destructor at the
        // end of the block, where the first was released by hand.
        ASSERT_TRUE(s.createNetworkManagers());
    }
    EXPECT_EQ(::kesk::network::socketManager, nullptr) << "the set-up's destruction frees it too";
    EXPECT_EQ(orn2::io::networkManager, nullptr);

    // The test owns this manager and publishes it by hand. If the set-up freed it, the unique_ptr
    // would delete it a second time. The saved pointer goes back before other is destroyed, so the
    // global never names a dead object.
    std::unique_ptr<::kesk::network::ISocketManager> other(::kesk::network::createSocketManager());
    ::kesk::network::socketManager = other.get();
    {
        SetupObject s;
        s.releaseInitObjects();
    }
    EXPECT_EQ(::kesk::network::socketManager, other.get()) << "one the set-up did not make is not its to free";
    ::kesk::network::socketManager = saved;
    setup = nullptr;
}

}  // namespace
}  // namespace restarttest

}  // namespace kesk::vd
