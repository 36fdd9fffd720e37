#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace networkableinfotest {
namespace {

using vdtest::Installation;
using vdtest::RunResult;
using vdtest::runServer;

const std::string c_settings = "mods/vd2740/settings/";

// A settings script reads the replication settings of a fresh server and defines infos; the values it read come
// back as the names of saved players.
TEST(NetworkableInfoTest, FreshServerSettingsAndInfoCommands) {
    Installation install;
    install.write(c_settings + "serversettings.con",
                  "Game.globalPredictionMode -> v_mode\n"
                  "NetworkableInfo.enableSpringFix -> v_fix\n"
                  "NetworkableInfo.createNewInfo Tank\n"
                  "NetworkableInfo.setPredictionMode PMLinear\n"
                  "NetworkableInfo.setBasePriority 300\n"
                  "Player.create Player v_mode\n"
                  "Player.create Player v_fix\n"
                  "Player.saveAll\n" +
                      vdtest::freeServerPortLine());
    install.write(c_settings + "maplist.con", "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\nquit\n");

    const RunResult r = runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(install.read("level/players.con"),
              "Player.create Player PMLinear\n"
              "Player.create Player 1\n");
}

}  // namespace
}  // namespace networkableinfotest
