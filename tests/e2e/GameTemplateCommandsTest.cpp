#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

// The game template commands on the sample level, as its scripts and an administrator at the status screen use them.
namespace gametemplatecommandse2etest {
namespace {

using namespace std::chrono_literals;

const std::string c_settings = "mods/vd2740/settings/serversettings.con";
const std::string c_autoexec = "mods/vd2740/settings/serverautoexec.con";
const std::string c_unknown = "Unknown object or method!";

size_t count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

// The level load ends by clearing the console, so the autoexec, which runs after it, speaks for the level: it
// makes the level's submarine active again and hands it its data, which only a vehicle template takes, and then
// asks it for a radius, which no family of a vehicle template has. That line is the screen's one unknown command.
// Lines typed at the screen run at the end-user level, below the template commands' access.
TEST(GameTemplateCommandsE2ETest, TheSampleLevelsSubmarineTakesItsFamilysCommandAndNoSharedName) {
    vdtest::Installation install;
    install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                  std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write(c_autoexec,
                  "ObjectTemplate.active sample_submarine\n"
                  "ObjectTemplate.submarineData 0.1 0.3 6 2 5 50 12\n"
                  "objectTemplate.radius 3\n");
    vdtest::ServerProcess server;
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 120, 40));
    ASSERT_TRUE(server.waitForOutput("[pregame]", 60s)) << server.out();
    ASSERT_TRUE(server.waitForOutput(c_unknown, 10s)) << server.out();
    // A few more frames: nothing else of the autoexec is refused.
    EXPECT_FALSE(server.waitForOutput("Unauthorised method!", 1s)) << server.out();
    std::string screen = server.out();
    EXPECT_EQ(count(screen, c_unknown), 1u) << screen;
    const size_t line = screen.find("objectTemplate.radius 3");
    ASSERT_NE(line, std::string::npos) << screen;
    EXPECT_NE(screen.find(c_unknown, line), std::string::npos) << "the unknown line is the radius one\n" << screen;

    server.writeStdin("ObjectTemplate.submarineData 1 2 3 4 5 6 7\r");
    EXPECT_TRUE(server.waitForOutput("Unauthorised method!", 30s)) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
}

// The shared name "radius" on the running level, as the administrator's autoexec reads it: on the sample level's
// neutral control point it is the control-point family's, which starts at 10; on a flag template the flag family's,
// which starts at 0 and keeps what it is given. The values go into the server's name, which the status screen
// shows. (Typed at the screen, the command answers "Unauthorised method!": the screen runs at end-user level.)
TEST(GameTemplateCommandsE2ETest, TheSharedRadiusIsTheControlPointsOnAPointAndTheFlagsOnAFlag) {
    vdtest::Installation install;
    install.write(c_settings, install.read(c_settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                  std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write(c_autoexec,
                  "ObjectTemplate.active middle_point\n"
                  "ObjectTemplate.radius -> v_point\n"
                  "ObjectTemplate.create Flag probe_flag\n"
                  "ObjectTemplate.radius -> v_unset\n"
                  "ObjectTemplate.radius 4.5\n"
                  "ObjectTemplate.radius -> v_flag\n"
                  "echo v_point / v_unset / v_flag -> v_radii\n"
                  "game.serverName v_radii\n");
    vdtest::ServerProcess server;
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 120, 40));
    ASSERT_TRUE(server.waitForOutput("[pregame]", 60s)) << server.out();
    EXPECT_TRUE(server.waitForOutput("\"10/0/4.5\"", 10s)) << "the server name\n" << server.out();
    EXPECT_EQ(count(server.out(), c_unknown), 0u) << server.out();
    server.writeStdin("ObjectTemplate.radius\r");
    EXPECT_TRUE(server.waitForOutput("Unauthorised method!", 30s)) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
}

class GameObjectConsoleTest : public vdtest::HostedServerTest {};

// The remote console runs at the end-user level. With a sonar template left active by the autoexec, the sonar's
// setting is found but not run, and the obstacle's of the same family group is not there; with no active object
// the object spawner's commands are not there either.
TEST_F(GameObjectConsoleTest, TheRemoteConsoleFindsTheSonarsSettingButNoSpawnerCommandWithoutASpawner) {
    install.write(c_autoexec, "ObjectTemplate.create SonarObject listening_sonar\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("ObjectTemplate.detectionRadius"), "Unauthorised method!") << server.err();
    EXPECT_EQ(ask("ObjectTemplate.damage"), c_unknown) << server.err();
    for (const char* line : {"Object.setOSId 3", "Object.getOSId", "Object.spawnOffset"})
        EXPECT_EQ(ask(line), c_unknown) << line << server.err();
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace gametemplatecommandse2etest
