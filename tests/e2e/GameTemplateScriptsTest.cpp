#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace {

const std::string c_settings = "mods/vd2740/settings/";

// The game's template types and constants are there for the first script; the saved settings show what the
// lines gave.
TEST(GameTemplateScriptsTest, ScriptsCreateGameTemplatesAndUseTheirConstants) {
    vdtest::Installation install;
    install.write(c_settings + "serversettings.con",
                  "ObjectTemplate.create TimerObjectiveTemplate Countdown -> v_timer\n"
                  "ObjectTemplate.create Kit Rifleman\n"
                  "ObjectTemplate.active Rifleman\n"
                  "ObjectTemplate.name -> v_kit\n"
                  "game.serverName v_timer\n"
                  "game.serverPassword v_kit\n"
                  "game.serverReservedPassword c_SstKilled\n");
    install.write(c_settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n"
                  "game.saveServerSettings\nquit\n");

    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string saved = install.read(c_settings + "serversettings.con");
    EXPECT_NE(saved.find("game.serverName \"Countdown\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"Rifleman\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"21\"\n"), std::string::npos) << saved;
}

}  // namespace
