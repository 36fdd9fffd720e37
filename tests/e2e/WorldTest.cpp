#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace worldtest {
namespace {

// The world comes up with the server: the world size sets up the object grid, the grid commands answer on a
// level without objects (the automatic grid stays as it is instead of spanning the start values), a world
// command's result is stored and written back as a setting, and the server ends normally.
TEST(WorldTest, WorldCommandsRunAndTheServerEndsCleanly) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "console.worldsize 2048\n"
                  "ObjectGrid.autoInit\n"
                  "terrain.refreshTerrainSampling\n"
                  "ObjectGrid.getMinMaxTrack -> v_track\n"
                  "game.serverName v_track\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    // An error report would end the server before the map list saves the settings.
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"No Track\"\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace worldtest
