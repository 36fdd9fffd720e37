#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace {

const std::string c_settings = "mods/vd2740/settings/";

// A settings script fills in a simple-object template and reads its settings back; the answers go into settings
// that the server writes back, where the test reads them.
TEST(SimpleObjectTemplatesTest, AScriptSetsAndReadsBackTemplateSettings) {
    vdtest::Installation install;
    install.write(c_settings + "serversettings.con",
                  "ObjectTemplate.create SimpleObject Crate\n"
                  "ObjectTemplate.hasArmor 1\n"
                  "ObjectTemplate.hitPoints 7.2\n"
                  "ObjectTemplate.hitPoints -> v_hp\n"
                  "ObjectTemplate.inertiaModifier 2/1/1\n"
                  "ObjectTemplate.inertiaModifier -> v_inertia\n"
                  "ObjectTemplate.mesh crate\n"
                  "ObjectTemplate.geometry -> v_geometry\n"
                  "ObjectTemplate.maxHitPoints -3\n"
                  "ObjectTemplate.maxHitPoints -> v_max\n"
                  "Object.create Crate\n"
                  "game.serverName v_hp\n"
                  "game.serverPassword v_geometry\n"
                  "game.serverReservedPassword v_max\n"
                  "game.serverIP v_inertia\n");
    install.write(c_settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n"
                  "game.saveServerSettings\nquit\n");

    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string saved = install.read(c_settings + "serversettings.con");
    EXPECT_NE(saved.find("game.serverName \"8\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"MRMMesh:crate\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"0\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverIP 2/1/1\n"), std::string::npos) << saved;
}

}  // namespace
