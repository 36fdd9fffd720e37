// Level changes asked for while a round runs, end to end: the round ends at once, and after the restart countdown
// the process ends (with "game.exitAtRestart 1") leaving the map list to name the chosen level.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"

namespace levelchangetest {
namespace {

using namespace std::chrono_literals;

const std::string c_mapList = "mods/vd2740/settings/maplist.con";
const std::string c_deathmatchOnly =
    "game.addLevel sample GPM_TDM vd2740\ngame.setCurrentLevel sample GPM_TDM vd2740\n";

class LevelChangeTest : public vdtest::HostedServerTest {
protected:
    // A half-hour deathmatch round with nobody playing: only a level change ends the process in time.
    void SetUp() override {
        HostedServerTest::SetUp();
        install.write(c_settings, install.read(c_settings) + "game.serverGameTime 30\n");
        install.write(c_mapList, c_deathmatchOnly);
    }
    std::string mapList() const { return install.read(c_mapList); }
};

// A script chooses the conquest of the sample level and moves on to it; the start had written the deathmatch
// entry back as the next level.
TEST_F(LevelChangeTest, RunNextLevelFromAScriptChangesToTheChosenLevel) {
    install.write(c_autoexec, "game.exitAtRestart 1\ngame.setNextLevel sample GPM_CQ vd2740\ngame.runNextLevel\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 45s);
    ASSERT_TRUE(r.finished) << "the level did not change: " << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(mapList(), "game.addLevel sample GPM_TDM vd2740\ngame.setCurrentLevel sample GPM_CQ vd2740\n");
}

// The administrator's twin of the script's command, over the remote console, moves on to the level chosen there.
TEST_F(LevelChangeTest, TheAdministratorsRunNextLevelChangesToTheChosenLevel) {
    install.write(c_autoexec, "game.exitAtRestart 1\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.setNextLevel sample GPM_CQ vd2740"), "no login") << server.err();
    EXPECT_TRUE(server.running());
    ask("admin.runNextLevel");
    ASSERT_TRUE(server.waitExit(40s)) << "the level did not change: " << server.err();
    EXPECT_EQ(server.exitCode(), 0) << server.err();
    EXPECT_EQ(mapList(), "game.addLevel sample GPM_TDM vd2740\ngame.setCurrentLevel sample GPM_CQ vd2740\n");
}

// Over the remote console, at the administrator's level: a mod or level name that leaves its folder is refused
// and the round goes on; a plain one changes the level.
TEST_F(LevelChangeTest, TheAdministratorChangesTheMapOnlyToPlainNames) {
    install.write(c_autoexec, "game.exitAtRestart 1\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    ASSERT_NE(ask("admin.votingTime"), "no login") << server.err();
    const std::string written = mapList();
    ASSERT_EQ(written, c_deathmatchOnly);

    for (const char* refused : {"admin.changeMap sample GPM_CQ ..", "admin.changeMap ../levels/sample GPM_CQ vd2740",
                                "admin.setNextLevel sample GPM_CQ ../vd2740"})
        ask(refused);
    // A line after them is answered: the server is still in its round.
    EXPECT_EQ(ask("admin.votingTime"), "60") << server.err();
    EXPECT_TRUE(server.running());
    EXPECT_EQ(mapList(), written);

    ask("admin.changeMap sample GPM_CQ vd2740");
    ASSERT_TRUE(server.waitExit(40s)) << "the level did not change: " << server.err();
    EXPECT_EQ(server.exitCode(), 0) << server.err();
    EXPECT_EQ(mapList(), "game.addLevel sample GPM_TDM vd2740\ngame.setCurrentLevel sample GPM_CQ vd2740\n");
}

}  // namespace
}  // namespace levelchangetest
