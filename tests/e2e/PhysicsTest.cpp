#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/ServerProcess.h"

namespace physicstest {
namespace {

// The physics comes up with the server: a script changes the gravity, reads it back and hands a grip constant to
// a command, and the server carries on to save its settings and end normally.
TEST(PhysicsTest, ScriptsSetTheGravityAndUseTheGripConstants) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                  "Physics.gravity -9.81\n"
                  "Physics.gravity -> v_gravity\n"
                  "game.serverName v_gravity\n"
                  "game.serverSpawnTime c_PGFEngineDummyGrip\n"
                  "Physics.listProperties\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    const std::string& saved = r.saved;
    EXPECT_NE(saved.find("game.serverName \"-9.81\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("game.serverSpawnTime 36\n"), std::string::npos) << saved;
}

}  // namespace
}  // namespace physicstest
