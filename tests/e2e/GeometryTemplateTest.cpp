#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/ServerProcess.h"

namespace {

const std::string c_settings = "mods/vd2740/settings/";

// A settings script saves the geometry templates while there are none, then names a template type that does not
// exist outside any folder's script: the file comes out empty, the save answers "1", and the server carries on to
// the normal end instead of stopping on an error report.
TEST(GeometryTemplateTest, SaveAllWithoutTemplatesAndAnUnknownTypeOutsideAFolder) {
    vdtest::Installation install;
    install.write(c_settings + "serversettings.con",
                  "GeometryTemplate.saveAll geometry.con -> v_saved\n"
                  "console.workingPath \"\"\n"
                  "GeometryTemplate.create NoSuchType x\n"
                  "game.serverName v_saved\n");
    install.write(c_settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n"
                  "game.saveServerSettings\nquit\n");

    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    // An error report would end the server before the map list saves the settings.
    EXPECT_NE(install.read(c_settings + "serversettings.con").find("game.serverName \"1\"\n"), std::string::npos)
        << install.read(c_settings + "serversettings.con");
    ASSERT_TRUE(std::filesystem::exists(install.root() / "geometry.con"));
    EXPECT_EQ(install.read("geometry.con"), "");
}

}  // namespace
