#include <gtest/gtest.h>

#include <string>

#include "support/ServerProcess.h"

namespace rotationalbundletemplatestest {
namespace {

// A settings script fills in a rotational-bundle template, an input id given by its script constant, and reads
// the settings back; the answers go into settings that the server writes back, where the test reads them.
TEST(RotationalBundleTemplatesTest, AScriptSetsAndReadsBackTurningSettings) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "ObjectTemplate.create RotationalBundle Turret\n"
                  "ObjectTemplate.setInputToYaw c_PIMouseLookX\n"
                  "ObjectTemplate.inputToYaw -> v_yaw\n"
                  "ObjectTemplate.setInputToPitch -4\n"
                  "ObjectTemplate.inputToPitch -> v_pitch\n"
                  "ObjectTemplate.setMaxRotation 30/0/0\n"
                  "ObjectTemplate.maxRotation -> v_max\n"
                  "ObjectTemplate.setLesserYawAtSpeed -2\n"
                  "ObjectTemplate.lesserYawAtSpeed -> v_lesser\n"
                  "game.serverName v_yaw\n"
                  "game.serverPassword v_pitch\n"
                  "game.serverReservedPassword v_lesser\n"
                  "game.serverIP v_max\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"4\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"55\"\n"), std::string::npos) << "a bad id counts as none\n" << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"0\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverIP 30/0/0\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace rotationalbundletemplatestest
