/*
 * Runs one server on a settings script that stores template names in variables, passes them and a
 * constant to three text settings, and reads the values back from the saved settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace gametemplatescriptstest {
namespace {

// The game's template types and constants are there for the first script; the saved settings show what the
// lines gave.
TEST(GameTemplateScriptsTest, ScriptsCreateGameTemplatesAndUseTheirConstants) {
    vdtest::Installation install;
    // The variables must be filled before the game.* lines use them, as those settings carry the
    // results out.
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "ObjectTemplate.create TimerObjectiveTemplate Countdown -> v_timer\n"
                  "ObjectTemplate.create Kit Rifleman\n"
                  "ObjectTemplate.active Rifleman\n"
                  "ObjectTemplate.name -> v_kit\n"
                  "game.serverName v_timer\n"
                  "game.serverPassword v_kit\n"
                  "game.serverReservedPassword c_SstKilled\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    // Exit code 1 is the run's normal end here, not a failure.
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"Countdown\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"Rifleman\"\n"), std::string::npos) << saved;
    // The constant's number is saved, not its name.
    EXPECT_NE(saved.find("game.serverReservedPassword \"21\"\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace gametemplatescriptstest
