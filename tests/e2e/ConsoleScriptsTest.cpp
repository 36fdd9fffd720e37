#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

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
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\nsave\nquit\n");

    const RunResult r = runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> saved = linesOf(install.read(c_settings + "serversettings.con"));
    EXPECT_TRUE(hasLine(saved, "game.serverName \"Loop x x\"")) << install.read(c_settings + "serversettings.con");
    EXPECT_TRUE(hasLine(saved, "game.serverPort 15001"));
    EXPECT_TRUE(hasLine(saved, "game.serverMaxPlayers 20"));
    EXPECT_TRUE(hasLine(saved, "game.serverSpawnTime 20"));
}

}  // namespace
}  // namespace consolescriptstest
