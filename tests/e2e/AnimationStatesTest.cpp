#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/BoneAnimationFileBytes.h"
#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

// The animation state machine the level load builds from "Animations/AnimationStates.con", as an administrator
// reaches it: the speed tweak scripts, the remote console's refusal, and a mod whose clip is of an old version.
namespace animationstatestest {
namespace {

using namespace std::chrono_literals;

const std::string c_settings = "mods/vd2740/settings/serversettings.con";
const std::string c_autoexec = "mods/vd2740/settings/serverautoexec.con";

void hostOnLoopback(vdtest::Installation& install) {
    install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                  std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
}

// The sample level's six states with their clips, the crouching one copied from the standing one: the scripts
// list every state that got its animations, with the speeds the autoexec left them at (4711 changes nothing).
TEST(AnimationStatesTest, TheSampleLevelsStatesWriteTheirTweakScripts) {
    vdtest::Installation install;
    hostOnLoopback(install);
    install.write(c_autoexec,
                  "AnimationStateMachine.set3pAnimationSpeed lb_crouch 0.6\n"
                  "AnimationStateMachine.set1pAnimationSpeed Ub_Fire 4711\n"
                  "AnimationStateMachine.writeAnimationSpeedChanges\n"
                  "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.err.find("Fatal error"), std::string::npos) << r.err;
    EXPECT_EQ(install.read("animations/1panimationstweaking.con"),
              "AnimationStateMachine.set1pAnimationSpeed Ub_Fire 2.25\n");
    EXPECT_EQ(install.read("animations/3panimationstweaking.con"),
              "AnimationStateMachine.set3pAnimationSpeed Lb_Stand 1.00\n"
              "AnimationStateMachine.set3pAnimationSpeed Lb_Crouch 0.60\n"
              "AnimationStateMachine.set3pAnimationSpeed Lb_StandToCrouch 3.00\n"
              "AnimationStateMachine.set3pAnimationSpeed Lb_CrouchToStand 3.00\n"
              "AnimationStateMachine.set3pAnimationSpeed Ub_Fire 1.50\n");
    EXPECT_EQ(install.read("animations/miscanimationstweaking.con"),
              "AnimationStateMachine.set3pAnimationSpeed Idle_Look 0.50\n");
    const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
    EXPECT_EQ(log.find("BoneAnimation file"), std::string::npos) << log;
}

// The state commands are for the server's own scripts: a remote administrator's line is refused.
class AnimationStatesRemoteTest : public vdtest::HostedServerTest {};

TEST_F(AnimationStatesRemoteTest, TheRemoteConsoleCannotBuildStates) {
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("AnimationStateMachine.createState Lb_Remote"), "Unauthorised method!") << server.err();
    EXPECT_EQ(ask("AnimationStateMachine.init"), "Unauthorised method!");
    EXPECT_TRUE(server.running()) << server.err();
}

#ifdef VD_OKRPACK
// A level whose state script names a clip of version 2 ends the server with the clip's report while the level
// loads: the mod's animation data is of another version than the server reads.
TEST(AnimationStatesTest, AnOldClipEndsTheServerWithItsReport) {
    vdtest::Installation install;
    hostOnLoopback(install);
    install.write("stage/init.con", "rem A level of nothing but its animation states.\n");
    install.write("stage/animations/animationstates.con",
                  "AnimationStateMachine.init\n"
                  "AnimationStateMachine.createState Lb_Old\n"
                  "AnimationStateMachine.addAnimation Animations/old.baf 1 c_AsmLooping\n");
    vdtest::BoneAnimationFileBytes old;
    old.u32(2).u16(1).name("bone").u32(1).u8(15).track(vdtest::stillTrack(1, 32767));
    install.write("stage/animations/old.baf", old.bytes());
    const std::string pack = std::string(VD_OKRPACK) + " -z '" + (install.root() / "mods/vd2740/archives").string() +
                             "' vd2740/levels/oldclip.okr '" + (install.root() / "stage").string() + "'";
    ASSERT_EQ(std::system((pack + " > /dev/null").c_str()), 0) << pack;
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel oldclip GPM_CQ vd2740\ngame.setCurrentLevel oldclip GPM_CQ vd2740\n");
    install.write(c_autoexec, "quit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_NE(r.err.find("Fatal error: BoneAnimation file Animations/old.baf wrong file version 2"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_NE(r.err.find("Current confile:Animations/AnimationStates.con"), std::string::npos) << r.err;
}
#endif

}  // namespace
}  // namespace animationstatestest
