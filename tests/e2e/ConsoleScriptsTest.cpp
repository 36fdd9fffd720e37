#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"

namespace consolescriptstest {
namespace {

using vdtest::Installation;
using vdtest::RunResult;
using vdtest::runServer;

const std::string c_settings = "mods/vd2740/settings/";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The settings script decides its values with a loop, a script it runs, if blocks and aliases; the server's
// own saved copy of the settings shows what came of them.
TEST(ConsoleScriptsTest, SettingsScriptWithBlocksLoopsRunsAndAliases) {
    Installation install;
    install.write(c_settings + "serversettings.con",
                  "rem The name grows by one piece per pass.\n"
                  "alias sn game.serverName\n"
                  "alias save game.saveServerSettings\n"
                  "var v_name = Loop\n"
                  "var v_count = n\n"
                  "while v_count != nxx\n"
                  "  echo v_name _x -> v_name\n"
                  "  echo v_count x -> v_count\n"
                  "endWhile\n"
                  "sn v_name\n"
                  "run ports 15000 -> v_port\n"
                  "game.serverPort v_port\n"
                  "if v_port == 15001\n"
                  "  game.serverMaxPlayers 20\n"
                  "elseIf 1\n"
                  "  game.serverMaxPlayers 30\n"
                  "else\n"
                  "  game.serverMaxPlayers 40\n"
                  "endIf\n"
                  "if 0\n"
                  "  game.serverSpawnTime v_undefined\n"
                  "endIf\n"
                  "beginRem\n"
                  "  game.serverSpawnTime 99\n"
                  "endRem\n");
    // Found beside the script that runs it; answers through v_result.
    install.write(c_settings + "ports.con",
                  "if v_arg1 == 15000\n"
                  "  v_result = 15001\n"
                  "  return\n"
                  "endIf\n"
                  "v_result = 1\n");
    // The aliases outlive the script that defined them.
    install.write(c_settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\nsave\n" +
                      vdtest::freeServerPortLine() + "quit\n");

    const RunResult r = runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> saved = linesOf(install.read(c_settings + "serversettings.con"));
    EXPECT_TRUE(hasLine(saved, "game.serverName \"Loop x x\"")) << install.read(c_settings + "serversettings.con");
    EXPECT_TRUE(hasLine(saved, "game.serverPort 15001"));
    EXPECT_TRUE(hasLine(saved, "game.serverMaxPlayers 20"));
    EXPECT_TRUE(hasLine(saved, "game.serverSpawnTime 20"));
}

// A start-up script that would not end for hours is stopped once its run has carried out a million lines: the
// text log names it, nothing more of that run is carried out, and the server goes on to host.
struct EndlessCase {
    const char* name;
    std::string script;  // "spin.con", which the server's own start-up script runs
};

void PrintTo(const EndlessCase& c, std::ostream* out) { *out << c.name; }

// Runs itself twice after lines of its own: each run opens and reads the file, so lines in between keep the million
// lines from costing half a million file reads.
std::string runsItselfTwice() {
    std::string script;
    for (int i = 0; i < 98; ++i) script += "rem spin\n";
    return script + "run spin\nrun spin\n";
}

class EndlessScriptTest : public vdtest::HostedServerTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessScriptTest, IsStoppedAndTheServerHosts) {
    using namespace std::chrono_literals;
    install.write("mods/vd2740/settings/spin.con", GetParam().script);
    install.write(c_autoexec, "run spin\nadmin.voteMapMajority 0.55\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    // A million lines take a while in the instrumented build.
    vdtest::RemoteConsoleTestClient admin;
    ASSERT_EQ(admin.login(consolePort, "admin", "s3cret", 120s), vdtest::RemoteConsoleTestClient::Login::Accepted)
        << server.err();
    vdtest::rcon::Lines response;
    ASSERT_TRUE(admin.ask("ConsoleMessage", {"admin.voteMapMajority"}, response, 10s));
    EXPECT_EQ(response, (vdtest::rcon::Lines{"0.6"})) << "the default: the rest of the run was not carried out";
    const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
    EXPECT_NE(log.find("Script mods/VD2740/Settings/ServerAutoexec.con stopped: its run carried out 1000000 lines, "
                       "the most one run may\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(server.running()) << server.err();
}

INSTANTIATE_TEST_SUITE_P(Endless, EndlessScriptTest,
                         ::testing::Values(EndlessCase{"NestedLoops",
                                                       "while 1\n"
                                                       "  while 1\n"
                                                       "    while 1\n"
                                                       "      rem spin\n"
                                                       "    endWhile\n"
                                                       "  endWhile\n"
                                                       "endWhile\n"},
                                           EndlessCase{"RunsItselfTwice", runsItselfTwice()}),
                         [](const ::testing::TestParamInfo<EndlessCase>& item) {
                             return std::string(item.param.name);
                         });

}  // namespace
}  // namespace consolescriptstest
