#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/ServerProcess.h"

namespace playerstest {
namespace {

using vdtest::Installation;
using vdtest::RunResult;
using vdtest::runServer;

const std::string c_settings = "mods/vd2740/settings/";

// A settings script sets a point value, creates players (one named after that value) and saves them; the saved
// file is a script that creates them again.
TEST(PlayersTest, SettingsScriptCreatesAndSavesPlayers) {
    Installation install;
    install.write(c_settings + "serversettings.con",
                  "ScoreManager.kill 7\n"
                  "ScoreManager.kill -> v_kill\n"
                  "Player.create Player alice\n"
                  "Player.create pl \"bob smith\"\n"
                  "Player.create PLAYER v_kill\n"
                  "Player.create Player ALICE\n"
                  "Player.create nothing carol\n"
                  "Player.saveAll\n"
                  "Player.saveAll ../outside.con\n");
    install.write(c_settings + "maplist.con", "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\nquit\n");

    const RunResult r = runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(install.read("level/players.con"),
              "Player.create Player alice\n"
              "Player.create Player \"bob smith\"\n"
              "Player.create Player 7\n");
    EXPECT_FALSE(std::filesystem::exists(install.root().parent_path() / "outside.con"));
}

}  // namespace
}  // namespace playerstest
