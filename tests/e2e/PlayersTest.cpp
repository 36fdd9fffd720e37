#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/HostedServerTest.h"
#include "support/ServerProcess.h"

namespace playerstest {
namespace {

using vdtest::Installation;
using vdtest::RunResult;
using vdtest::runServer;
using namespace std::chrono_literals;

const std::string c_settings = "mods/vd2740/settings/";

// A settings script sets a point value, creates players (one named after that value) and saves them; the saved
// file is a script that creates them again.
TEST(PlayersTest, SettingsScriptCreatesAndSavesPlayers) {
    Installation install;
    install.write(c_settings + "serversettings.con",
                  "ScoreManager.kill 7\n"
                  "ScoreManager.kill -> v_kill\n"
                  "Player.create Player alice\n"
                  "Player.create pl \"bob smith\"\n"
                  "Player.create PLAYER v_kill\n"
                  "Player.create Player ALICE\n"
                  "Player.create nothing carol\n"
                  "Player.saveAll\n"
                  "Player.saveAll ../outside.con\n" +
                      vdtest::freeServerPortLine());
    install.write(c_settings + "maplist.con", "game.addLevel A GPM_CQ vd2740\ngame.setCurrentLevel A GPM_CQ vd2740\nquit\n");

    const RunResult r = runServer(install.root(), {}, std::chrono::seconds(20));
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(install.read("level/players.con"),
              "Player.create Player alice\n"
              "Player.create Player \"bob smith\"\n"
              "Player.create Player 7\n");
    EXPECT_FALSE(std::filesystem::exists(install.root().parent_path() / "outside.con"));
}

// The administrator's start-up script places a vehicle on the sample level (a player-control object whose door, an
// entry point, keeps the input id -1 of a part the template gives none) and puts a scripted player into it by that
// id: the player's vehicle reads back as the vehicle's name. Another id finds no door and a name of no object is
// refused with a warning on the console; neither takes the player out.
class ScriptedPlayerTest : public vdtest::HostedServerTest {};

TEST_F(ScriptedPlayerTest, AScriptPutsAPlayerIntoAPlacedVehicle) {
    install.write(c_autoexec,
                  "ObjectTemplate.create EntryPoint scripted_door\n"
                  "ObjectTemplate.create PlayerControlObject scripted_car\n"
                  "ObjectTemplate.addTemplate scripted_door\n"
                  "Object.create scripted_car\nObject.absolutePosition 500/20/520\nObject.name placed_car\n"
                  "Player.create Player driver\n"
                  "Player.vehicle -> v_before\n"
                  "Player.setVehicleWithInputId placed_car -1 -> v_in\n"
                  "Player.setVehicleWithInputId placed_car 5 -> v_wrongSeat\n"
                  "Player.setVehicleWithInputId no_such_car 0 -> v_noCar\n"
                  "Player.vehicle -> v_after\n"
                  "echo v_before , v_in , v_wrongSeat , v_noCar , v_after -> v_all\n"
                  "game.serverName v_all\ngame.saveServerSettings\n");
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 160, 40));
    ASSERT_TRUE(server.waitForOutput("[pregame]", 60s)) << server.out();
    EXPECT_NE(install.read(c_settings).find("game.serverName \"NoObject,1,0,0,placed_car\"\n"), std::string::npos)
        << install.read(c_settings) << server.out();
    EXPECT_TRUE(server.waitForOutput("Player.setVehicleWithInputId: no such object", 10s)) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
}

}  // namespace
}  // namespace playerstest
