#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace {

const std::string c_settings = "mods/vd2740/settings/";

// The physics comes up with the server: a script changes the gravity, reads it back and hands a grip constant to
// a command, and the server carries on to save its settings and end normally.
TEST(PhysicsTest, ScriptsSetTheGravityAndUseTheGripConstants) {
    vdtest::Installation install;
    install.write(c_settings + "serversettings.con",
                  "Physics.gravity -9.81\n"
                  "Physics.gravity -> v_gravity\n"
                  "game.serverName v_gravity\n"
                  "game.serverSpawnTime c_PGFEngineDummyGrip\n"
                  "Physics.listProperties\n");
    install.write(c_settings + "maplist.con",
                  "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\n"
                  "game.saveServerSettings\nquit\n");

    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string saved = install.read(c_settings + "serversettings.con");
    EXPECT_NE(saved.find("game.serverName \"-9.81\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverSpawnTime 36\n"), std::string::npos) << saved;
}

}  // namespace
