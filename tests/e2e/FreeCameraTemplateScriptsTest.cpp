#include <gtest/gtest.h>

#include <string>

#include "support/ServerProcess.h"

namespace freecameratemplatescriptstest {
namespace {

// A script makes the spectator camera's template, fills in its settings and the free-camera ones, reads them back
// and places a camera; the answers go into settings that the server writes back, where the test reads them.
TEST(FreeCameraTemplateScriptsTest, AScriptMakesTheSpectatorCameraAndReadsItsSettingsBack) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "ObjectTemplate.create FreeCamera MultiPlayerFreeCamera\n"
                  "ObjectTemplate.networkableInfo FreeCameraInfo\n"
                  "ObjectTemplate.networkableInfo -> v_info\n"
                  "ObjectTemplate.mass 3.5\n"
                  "ObjectTemplate.mass -> v_mass\n"
                  "Game.EnableFreeCamera 1\n"
                  "Game.EnableFreeCamera -> v_flight\n"
                  "Game.freeCameraFastSpeed 25\n"
                  "Game.freeCameraFastSpeed -> v_fast\n"
                  "Object.create MultiPlayerFreeCamera\n"
                  "game.serverName v_info\n"
                  "game.serverPassword v_mass\n"
                  "game.serverReservedPassword v_flight\n"
                  "game.serverIP v_fast\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"FreeCameraInfo\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"3.5\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"1\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverIP 25\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace freecameratemplatescriptstest
