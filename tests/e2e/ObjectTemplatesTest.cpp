#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace {

const std::string c_settings = "mods/vd2740/settings/";

// A settings script makes templates and objects through the console; what the commands print is stored in
// settings that the server writes back, so the saved file shows the results.
TEST(ObjectTemplatesTest, AScriptMakesTemplatesAndObjects) {
    vdtest::Installation install;
    install.write(c_settings + "serversettings.con",
                  "ObjectTemplate.create SimpleObject Tree -> v_tree\n"
                  "ObjectTemplate.create simpleobject TREE -> v_again\n"
                  "ObjectTemplate.create Simple Rock\n"
                  "ObjectTemplate.createInvisible 1\n"
                  "Object.create tree\n"
                  "Object.name oak\n"
                  "Object.absolutePosition 4/5/6\n"
                  "Object.create Rock\n"
                  "Object.active oak\n"
                  "Object.absolutePosition -> v_where\n"
                  "Object.template -> v_of\n"
                  "game.serverName v_tree\n"
                  "game.serverPassword v_again\n"
                  "game.serverReservedPassword v_of\n"
                  "game.serverIP v_where\n");
    install.write(c_settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n"
                  "game.saveServerSettings\nquit\n");

    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string saved = install.read(c_settings + "serversettings.con");
    EXPECT_NE(saved.find("game.serverName \"Tree\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverPassword \"NoObjectTemplate\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverReservedPassword \"Tree\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverIP 4/5/6\n"), std::string::npos) << saved;
}

}  // namespace
