// A server's rounds on the sample level, end to end: a round run out by its time limit, its entries in the event
// log, and the map change that ends the process when the server exits at restart.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

namespace roundtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string c_settings = "mods/vd2740/settings/";

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The time stamp that follows the first element opening, -1 without one.
double timeStamp(const std::string& log, const std::string& opening) {
    const size_t at = log.find(opening);
    return at == std::string::npos ? -1.0 : std::strtod(log.c_str() + at + opening.size(), nullptr);
}

std::vector<fs::path> eventLogs(const vdtest::Installation& install) {
    std::vector<fs::path> logs;
    const fs::path folder = install.root() / "mods/vd2740/logs";
    if (!fs::exists(folder)) return logs;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("ev_", 0) == 0) logs.push_back(entry.path());
    return logs;
}

// A one-minute team deathmatch round with nobody playing ends at its time limit in a draw; after the countdown
// the last round changes the map, and with "game.exitAtRestart 1" the process ends there with status 0.
TEST(RoundTest, ARoundRunsToItsTimeLimitAndTheLastOneEndsTheProcess) {
    vdtest::Installation install;
    const uint16_t port = vdtest::freeLoopbackUdpPort();
    ASSERT_NE(port, 0);
    install.write(c_settings + "serversettings.con",
                  install.read(c_settings + "serversettings.con") + "game.serverIP 127.0.0.1\ngame.serverPort " +
                      std::to_string(port) +
                      "\ngame.serverInternet 0\ngame.serverEventLogging 1\ngame.serverGameTime 1\n"
                      "game.serverGameStartDelay 0\ngame.serverNumberOfRounds 1\n");
    install.write(c_settings + "maplist.con",
                  "game.addLevel sample GPM_TDM vd2740\ngame.setCurrentLevel sample GPM_TDM vd2740\n");
    install.write(c_settings + "serverautoexec.con", "game.exitAtRestart 1\n");

    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 150s);
    ASSERT_TRUE(r.finished) << "the server did not end: " << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("couldn't restart"), std::string::npos) << r.err;

    const std::vector<fs::path> logs = eventLogs(install);
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = contents(logs[0]);
    const std::vector<std::string> inOrder = {
        "<vd:round timestamp=",     "<vd:setting name=\"norounds\">1</vd:setting>",
        "<vd:event name=\"roundInit\"", "<vd:roundstats timestamp=",
        "<vd:winningteam>0</vd:winningteam>", "<vd:victorytype>0</vd:victorytype>",
        "</vd:roundstats>",         "</vd:round>",
        "</vd:log>"};
    size_t at = 0;
    for (const std::string& piece : inOrder) {
        const size_t found = log.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << piece << "\n" << log;
        at = found + piece.size();
    }
    // By the server's own clock the round was played for its minute. A frame that comes late runs up to nine due
    // ticks at once, and the first of them may be the one that logs the round's start, up to 0.3 s after its time.
    EXPECT_GE(timeStamp(log, "<vd:roundstats timestamp=\"") - timeStamp(log, "<vd:event name=\"roundInit\" timestamp=\""),
              59.65);
    EXPECT_EQ(log.find("<vd:round timestamp=", log.find("<vd:round timestamp=") + 1), std::string::npos)
        << "one round only";
    EXPECT_EQ(log.find("restartMap"), std::string::npos) << "the last round changes the map";
}

// A second process of the same minute keeps the first one's event log and writes its own beside it.
TEST(RoundTest, AnEarlierEventLogOfTheSameMinuteIsKept) {
    vdtest::Installation install;
    const std::string port = std::to_string(vdtest::freeLoopbackUdpPort());
    install.write(c_settings + "serversettings.con", "game.serverPort " + port + "\ngame.serverEventLogging 1\n");
    install.write(c_settings + "maplist.con",
                  "game.addLevel sample GPM_CQ vd2740\ngame.setCurrentLevel sample GPM_CQ vd2740\nquit\n");
    // This minute's and the next one's: the server may start across the turn of the minute.
    std::vector<std::string> earlier;
    for (std::time_t t : {std::time(nullptr), std::time(nullptr) + 60}) {
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M", &local);
        earlier.push_back("ev_" + port + "-" + stamp);
        install.write("mods/vd2740/logs/" + earlier.back() + ".xml", "earlier process\n");
    }
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.err;
    for (const std::string& name : earlier)
        EXPECT_EQ(install.read("mods/vd2740/logs/" + name + ".xml"), "earlier process\n") << name;
    int32_t second = 0;
    for (const fs::path& log : eventLogs(install)) {
        const std::string name = log.filename().string();
        if (name.size() > 7 && name.compare(name.size() - 6, 6, "_2.xml") == 0) {
            ++second;
            EXPECT_NE(contents(log).find("<vd:log "), std::string::npos) << name;
        }
    }
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace roundtest
