#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

// The vehicle, seat and object-spawner templates as a settings script, an administrator at the status screen and a
// remote administrator meet them.
namespace vehicletemplatestest {
namespace {

using namespace std::chrono_literals;

const std::string c_unknown = "Unknown object or method!";
const std::string c_unauthorised = "Unauthorised method!";

// What the properties read after the script set them lands in settings that the server writes back: a new vehicle
// has no id, its flags only gain bits, a seat adds its flags too, a spawner keeps a team's first template and
// takes the capitalised time-to-live line its writer saves.
TEST(VehicleTemplatesTest, AScriptReadsTheTemplatesSettingsBackIntoSavedSettings) {
    vdtest::Installation install;
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "ObjectTemplate.create PlayerControlObject jeep\n"
                                                          "ObjectTemplate.pcoId -> v_id\n"
                                                          "ObjectTemplate.pcoFlags 1\n"
                                                          "ObjectTemplate.pcoFlags 4\n"
                                                          "ObjectTemplate.pcoFlags 0\n"
                                                          "ObjectTemplate.pcoFlags -> v_flags\n"
                                                          "ObjectTemplate.setVehicleType Artillery\n"
                                                          "ObjectTemplate.setPcoId 7\n"
                                                          "ObjectTemplate.getPcoId -> v_set\n"
                                                          "ObjectTemplate.create SeatObject seat\n"
                                                          "ObjectTemplate.seatFlags c_SeatShowHalfBodySoldier\n"
                                                          "ObjectTemplate.seatFlags c_SeatIsOutside\n"
                                                          "ObjectTemplate.seatFlags -> v_seat\n"
                                                          "ObjectTemplate.create ObjectSpawner spawner\n"
                                                          "ObjectTemplate.setObjectTemplate 0 jeep\n"
                                                          "ObjectTemplate.setObjectTemplate 0 tank\n"
                                                          "ObjectTemplate.TimeToLive 45\n"
                                                          "ObjectTemplate.timeToLive -> v_life\n"
                                                          "game.setServerWelcomeMessage 0 v_id\n"
                                                          "game.setServerWelcomeMessage 1 v_flags\n"
                                                          "game.setServerWelcomeMessage 2 v_set\n"
                                                          "game.setServerWelcomeMessage 3 v_seat\n"
                                                          "game.setServerWelcomeMessage 4 v_life\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    EXPECT_NE(r.saved.find("game.setServerWelcomeMessage 0 \"-1\"\n"
                           "game.setServerWelcomeMessage 1 \"5\"\n"
                           "game.setServerWelcomeMessage 2 \"7\"\n"
                           "game.setServerWelcomeMessage 3 \"9\"\n"
                           "game.setServerWelcomeMessage 4 \"45\"\n"),
              std::string::npos)
        << r.saved;
}

// A submarine's data is seven numbers: six, in the screen's full-access start-up script, are refused with the
// count, and the line after it still runs.
TEST(VehicleTemplatesTest, SubmarineDataGivenSixValuesIsRefusedWithTheCount) {
    vdtest::Installation install;
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write("mods/vd2740/settings/serverautoexec.con",
                  "ObjectTemplate.create PlayerControlObject screen_sub\n"
                  "ObjectTemplate.submarineData 1 2 3 4 5 6\n"
                  "ObjectTemplate.pcoId 3 4\n");
    vdtest::ServerProcess server;
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 120, 40));
    ASSERT_TRUE(server.waitForOutput("[pregame]", 60s)) << server.out();
    // The screen breaks the long lines at its width.
    EXPECT_TRUE(server.waitForOutput("ServerAutoexec.con: Too few arguments, the min no o", 10s)) << server.out();
    EXPECT_TRUE(server.waitForOutput("f arguments is 7!", 10s)) << server.out();
    EXPECT_TRUE(server.waitForOutput("ServerAutoexec.con: Properties only takes one argum", 10s)) << server.out();
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
}

// A remote administrator reaches none of the commands of the template the start-up left active, and a name only
// another family has is unknown to it.
class VehicleTemplatesHostedTest : public vdtest::HostedServerTest {};

TEST_F(VehicleTemplatesHostedTest, TheRemoteConsoleReachesNoVehicleCommand) {
    install.write(c_autoexec, "ObjectTemplate.create PlayerControlObject remote_jeep\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("ObjectTemplate.submarineData 1 2 3 4 5 6 7"), c_unauthorised) << server.err();
    EXPECT_EQ(ask("ObjectTemplate.pcoId"), c_unauthorised);
    EXPECT_EQ(ask("ObjectTemplate.setPcoId 4"), c_unauthorised);
    EXPECT_EQ(ask("ObjectTemplate.seatFlags"), c_unknown);
    EXPECT_TRUE(server.running()) << server.err();
}

TEST_F(VehicleTemplatesHostedTest, TheRemoteConsoleReachesNoSeatCommand) {
    install.write(c_autoexec, "ObjectTemplate.create SeatObject remote_seat\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("ObjectTemplate.seatFlags"), c_unauthorised) << server.err();
    EXPECT_EQ(ask("ObjectTemplate.upAngleMultiplier"), c_unauthorised);
    EXPECT_EQ(ask("ObjectTemplate.pcoId"), c_unknown);
    EXPECT_TRUE(server.running()) << server.err();
}

TEST_F(VehicleTemplatesHostedTest, TheRemoteConsoleReachesNoSpawnerCommand) {
    install.write(c_autoexec, "ObjectTemplate.create ObjectSpawner remote_spawner\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("ObjectTemplate.maxNrOfObjectSpawned"), c_unauthorised) << server.err();
    EXPECT_EQ(ask("ObjectTemplate.timeToLive"), c_unauthorised);
    // A spawner template is no bundle template.
    EXPECT_EQ(ask("ObjectTemplate.addTemplate x"), c_unknown);
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace vehicletemplatestest
