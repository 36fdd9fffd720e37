#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace {

const std::string c_settings = "mods/vd2740/settings/";

// The world comes up with the server: the world size sets up the object grid, the grid commands answer on a
// level without objects (the automatic grid stays as it is instead of spanning the start values), a world
// command's result is stored and written back as a setting, and the server ends normally.
TEST(WorldTest, WorldCommandsRunAndTheServerEndsCleanly) {
    vdtest::Installation install;
    install.write(c_settings + "serversettings.con",
                  "console.worldsize 2048\n"
                  "ObjectGrid.autoInit\n"
                  "terrain.refreshTerrainSampling\n"
                  "ObjectGrid.getMinMaxTrack -> v_track\n"
                  "game.serverName v_track\n");
    install.write(c_settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n"
                  "game.saveServerSettings\nquit\n");

    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // An error report would end the server before the map list saves the settings.
    const std::string saved = install.read(c_settings + "serversettings.con");
    EXPECT_NE(saved.find("game.serverName \"No Track\"\n"), std::string::npos) << saved;
}

}  // namespace
