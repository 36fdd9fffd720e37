#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"
#include "support/StagedLevel.h"

// The soldier template as the sample level, a broken mod, a remote administrator and a settings script meet it.
namespace soldiertemplatetest {
namespace {

using namespace std::chrono_literals;

class SoldierTemplateHostedTest : public vdtest::HostedServerTest {};

// The sample level's soldier, on the skeleton the build writes, is precached while the level loads and the server
// runs on. Its commands are for the server's own scripts: with the soldier left active, a remote administrator is
// refused them, and a command of another family is unknown to a soldier template.
TEST_F(SoldierTemplateHostedTest, TheSampleSoldierIsPrecachedAndItsCommandsAreTheServers) {
    install.write(c_autoexec, "ObjectTemplate.active USSoldier\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("ObjectTemplate.healFactor"), "Unauthorised method!") << server.err();
    EXPECT_EQ(ask("ObjectTemplate.createSkeleton x"), "Unauthorised method!");
    EXPECT_EQ(ask("ObjectTemplate.itemType"), "Unknown object or method!");
    EXPECT_TRUE(server.running()) << server.err();
    EXPECT_EQ(server.err().find("Fatal error"), std::string::npos) << server.err();
}

// A settings script makes a soldier template and reads its defaults back into settings the server writes.
TEST(SoldierTemplateTest, AScriptReadsASoldierTemplatesDefaults) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "ObjectTemplate.create VDSoldier Rifleman\n"
                                                          "ObjectTemplate.healFactor -> v_heal\n"
                                                          "ObjectTemplate.repairDistance -> v_reach\n"
                                                          "ObjectTemplate.slowDownMod -> v_slow\n"
                                                          "game.serverName v_heal\n"
                                                          "game.serverPassword v_reach\n"
                                                          "game.serverReservedPassword v_slow\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.serverName \"0.1\"\n"), std::string::npos) << r.saved;
    EXPECT_NE(r.saved.find("game.serverPassword \"3\"\n"), std::string::npos) << r.saved;
    EXPECT_NE(r.saved.find("game.serverReservedPassword \"0.4\"\n"), std::string::npos) << r.saved;
}

#ifdef VD_OKRPACK
// A level whose soldier template has no skeleton ends the server with the soldier's report when the template is
// precached: the mod's data is broken.
TEST(SoldierTemplateTest, ASoldierWithoutASkeletonEndsTheServer) {
    vdtest::Installation install;
    vdtest::hostOnLoopback(install);
    install.write("stage/init.con", "rem A level of nothing but a soldier template without a skeleton.\n");
    install.write("stage/objects/soldiers/soldiers.con",
                  "ObjectTemplate.create VDSoldier Boneless\nObjectTemplate.preCacheObject 1\n");
    ASSERT_TRUE(vdtest::hostStagedLevel(install, "boneless"));
    install.write("mods/vd2740/settings/serverautoexec.con", "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("Fatal error: no skeleton set"), std::string::npos) << r.out << r.err;
}
#endif

}  // namespace
}  // namespace soldiertemplatetest
