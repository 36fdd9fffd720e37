/*
 * Tests weapon templates by running real server processes and checking what comes out of them.
 * Script tests store property values in variables, pass those to game settings, and look for them
 * in the settings text once the server has ended. The terminal test reads refusals off the status
 * screen, while the hosted tests write a start-up script that leaves one template active and then
 * question it over the remote console. Commands act on the active template, so a create or active
 * line has to come before the properties it concerns.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

// The fire-arms and projectile templates as a settings script, an administrator at the status screen and a remote
// administrator meet them.
namespace weapontemplatestest {
namespace {

using namespace std::chrono_literals;

// The two answers tell different stories: this one means the active template has no command of
// that name, while the other means the command was found but the caller may not use it. The hosted
// tests compare the whole reply, so extra text around it would fail them.
const std::string c_unknown = "Unknown object or method!";
const std::string c_unauthorised = "Unauthorised method!";

// What the properties read after the script set them lands in settings that the server writes back.
TEST(WeaponTemplatesTest, AScriptReadsTheTemplatesSettingsBackIntoSavedSettings) {
    vdtest::Installation install;
    // magSize and timeToLive are read without being set, so they show what a new template starts
    // with. The type is set through "type" and read through "magType", which shows that both names
    // reach the same value.
    const vdtest::ScriptRun r = vdtest::runSettingsScript(install,
                                                          "ObjectTemplate.create FireArms rifle\n"
                                                          "ObjectTemplate.magSize -> v_mag\n"
                                                          "ObjectTemplate.type 2\n"
                                                          "ObjectTemplate.magType -> v_type\n"
                                                          "ObjectTemplate.coolDownPerSec 15\n"
                                                          "ObjectTemplate.coolDownPerSec -> v_cool\n"
                                                          "ObjectTemplate.unZoomBetweenFireTime 0.25\n"
                                                          "ObjectTemplate.unZoomBetweenFireTime -> v_unzoom\n"
                                                          "ObjectTemplate.create Projectile bullet\n"
                                                          "ObjectTemplate.timeToLive -> v_life\n"
                                                          "ObjectTemplate.radius 7\n"
                                                          "ObjectTemplate.radius -> v_radius\n"
                                                          "game.setServerWelcomeMessage 0 v_mag\n"
                                                          "game.setServerWelcomeMessage 1 v_type\n"
                                                          "game.setServerWelcomeMessage 2 v_cool\n"
                                                          "game.setServerWelcomeMessage 3 v_unzoom\n"
                                                          "game.setServerWelcomeMessage 4 v_radius\n"
                                                          // The welcome lines show a '_' as a blank.
                                                          "game.serverIP v_life\n");
    ASSERT_TRUE(r.result.finished) << r.result.out << r.result.err;
    // A normal end of the server is exit code 1 in these tests, not 0.
    EXPECT_EQ(r.result.exitCode, 1) << r.result.out << r.result.err;
    // One search spans all five lines, so they must also be saved next to each other and in index
    // order. The 30 is the magazine size of a new template, and the 0.25 given to
    // unZoomBetweenFireTime reads back as 1, so that property does not keep the fraction.
    EXPECT_NE(r.saved.find("game.setServerWelcomeMessage 0 \"30\"\n"
                           "game.setServerWelcomeMessage 1 \"2\"\n"
                           "game.setServerWelcomeMessage 2 \"15\"\n"
                           "game.setServerWelcomeMessage 3 \"1\"\n"
                           "game.setServerWelcomeMessage 4 \"7\"\n"),
              std::string::npos)
        << r.saved;
    // The lifetime of a projectile that was never given one, read back in the form a script would
    // write it.
    EXPECT_NE(r.saved.find("game.serverIP CRD_UNIFORM/3/0/0\n"), std::string::npos) << r.saved;
}

#ifdef VD_OKRPACK
// A level's weapons script makes a shell, which the level load pre-caches, and a cannon that names it.
TEST(WeaponTemplatesTest, ALevelPreCachesItsShellAndItsCannonNamesIt) {
    vdtest::Installation install;
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    // The added lines follow the installation's own settings, which stay in place. Asking for a
    // free port at run time keeps the test off a port that is already taken.
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    install.write("stage/init.con", "rem A level of weapon templates alone.\n");
    install.write("stage/objects/weapons/weapons.con",
                  "ObjectTemplate.create Projectile armoury_shell\n"
                  "ObjectTemplate.timeToLive CRD_UNIFORM/4/0/0\n"
                  "ObjectTemplate.damageType 1\n"
                  "ObjectTemplate.radius 6\n"
                  "ObjectTemplate.hasCollisionEffect 1\n"
                  "ObjectTemplate.create FireArms armoury_cannon\n"
                  "ObjectTemplate.projectileTemplate armoury_shell\n"
                  "ObjectTemplate.projectilePosition 0/0/2.5\n"
                  "ObjectTemplate.magSize 1\n");
    // With nothing placed in the level, no placed object can account for the shell being marked as
    // used.
    install.write("stage/staticobjects.con", "rem Nothing is placed.\n");
    // Packs the stage directory into the level archive inside the mod's archives directory. The
    // single quotes keep paths with blanks whole, and only standard output is discarded, so the
    // tool's error messages still show.
    const std::string pack = std::string(VD_OKRPACK) + " -z '" + (install.root() / "mods/vd2740/archives").string() +
                             "' vd2740/levels/armoury.okr '" + (install.root() / "stage").string() + "' > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
    // The level name has to match the packed armoury.okr, and making it the current level has the
    // server load it at start.
    install.write("mods/vd2740/settings/maplist.con",
                  "game.addLevel armoury GPM_CQ vd2740\ngame.setCurrentLevel armoury GPM_CQ vd2740\n");
    // Neither template is created here: "active" picks the ones the level's script made, so this
    // script depends on the level having loaded first. The settings are saved explicitly before
    // quit, because the test reads its answers from that file.
    install.write("mods/vd2740/settings/serverautoexec.con",
                  "ObjectTemplate.active armoury_shell\nObjectTemplate.templateHasBeenUsed -> v_used\n"
                  "ObjectTemplate.active armoury_cannon\nObjectTemplate.projectileTemplate -> v_fires\n"
                  "game.serverName v_used\ngame.serverPassword v_fires\ngame.saveServerSettings\nquit\n");
    const vdtest::RunResult r = vdtest::runServer(install.root(), {}, 30s);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    const std::string saved = install.read(settings);
    // The 1 is the shell's used flag, which no line of either script sets.
    EXPECT_NE(saved.find("game.serverName \"1\"\n"), std::string::npos) << saved << r.out << r.err;
    EXPECT_NE(saved.find("game.serverPassword \"armoury_shell\"\n"), std::string::npos) << saved;
}
#endif

// A method given too few arguments at the screen's full-access start-up script is refused with its count, and the
// line after it still runs.
TEST(WeaponTemplatesTest, AMethodGivenTooFewArgumentsIsRefusedWithItsCount) {
    vdtest::Installation install;
    const std::string settings = "mods/vd2740/settings/serversettings.con";
    install.write(settings, install.read(settings) + "game.serverIP 127.0.0.1\ngame.serverPort " +
                                std::to_string(vdtest::freeLoopbackUdpPort()) + "\ngame.serverInternet 0\n");
    // setFireDev gets two values where it needs three, and numOfMag, a property, gets two where it
    // takes one. The second refusal doubles as proof that the script went on after the first.
    install.write("mods/vd2740/settings/serverautoexec.con",
                  "ObjectTemplate.create FireArms screen_gun\n"
                  "ObjectTemplate.setFireDev 1 2\n"
                  "ObjectTemplate.numOfMag 4 5\n");
    vdtest::ServerProcess server;
    ASSERT_TRUE(server.startOnTerminal(install.root(), {"+statusMonitor", "1"}, 120, 40));
    // The start-up can take a while, so the long wait is spent here and the refusals then get
    // short ones.
    ASSERT_TRUE(server.waitForOutput("[pregame]", 60s)) << server.out();
    // The screen breaks the long lines at its width.
    EXPECT_TRUE(server.waitForOutput("ServerAutoexec.con: Too few arguments, the min no o", 10s)) << server.out();
    EXPECT_TRUE(server.waitForOutput("f arguments is 3!", 10s)) << server.out();
    EXPECT_TRUE(server.waitForOutput("ServerAutoexec.con: Properties only takes one argum", 10s)) << server.out();
    // The terminal expects a carriage return for the Enter key, not a line feed.
    server.writeStdin("quit\r");
    ASSERT_TRUE(server.waitExit(20s)) << server.out();
    EXPECT_EQ(server.exitCode(), 1) << server.out();
}

// A remote administrator reaches none of the weapon commands of the template the start-up left active, and a name
// of another family is unknown to it.
class WeaponTemplatesHostedTest : public vdtest::HostedServerTest {};

TEST_F(WeaponTemplatesHostedTest, TheRemoteConsoleReachesNoFireArmsCommand) {
    // Written before the start, since the start-up script is what leaves this template active for
    // the remote console.
    install.write(c_autoexec, "ObjectTemplate.create FireArms remote_gun\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("ObjectTemplate.coolDownPerSec"), c_unauthorised) << server.err();
    // Reading and setting are refused alike, and the next call passes all three values setFireDev
    // needs, so its refusal cannot be about the argument count.
    EXPECT_EQ(ask("ObjectTemplate.coolDownPerSec 15"), c_unauthorised);
    EXPECT_EQ(ask("ObjectTemplate.setFireDev 1 2 3"), c_unauthorised);
    // A fire-arms template is an animated bundle too.
    EXPECT_EQ(ask("ObjectTemplate.useAsBone 0/0/0"), c_unauthorised);
    // These three names exist on other families: hand fire arms, fire-arms bundles and
    // projectiles. They are looked up on the active template alone, hence unknown and not
    // unauthorised.
    EXPECT_EQ(ask("ObjectTemplate.setTurnDev 1 2 3 4"), c_unknown);
    EXPECT_EQ(ask("ObjectTemplate.fireAllAtOnce"), c_unknown);
    EXPECT_EQ(ask("ObjectTemplate.timeToLive"), c_unknown);
    EXPECT_TRUE(server.running()) << server.err();
}

// A hand fire-arms template answers its own commands and the fire arms' alike; a bundle's are unknown to it.
TEST_F(WeaponTemplatesHostedTest, TheRemoteConsoleReachesNoHandFireArmsCommand) {
    install.write(c_autoexec, "ObjectTemplate.create HandFireArms remote_rifle\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("ObjectTemplate.setTurnDev 1 2 3 4"), c_unauthorised) << server.err();
    // magSize comes from the fire arms and setTurnDev from the hand fire arms, yet both are found
    // on this one template.
    EXPECT_EQ(ask("ObjectTemplate.magSize"), c_unauthorised);
    EXPECT_EQ(ask("ObjectTemplate.itemIndex"), c_unauthorised);
    EXPECT_EQ(ask("ObjectTemplate.fireAllAtOnce"), c_unknown);
    EXPECT_TRUE(server.running()) << server.err();
}

// A fire-arms bundle's own commands are refused, and a fire arms' name that no bundle has is unknown.
TEST_F(WeaponTemplatesHostedTest, TheRemoteConsoleReachesNoFireArmsBundleCommand) {
    install.write(c_autoexec, "ObjectTemplate.create FireArmsBundle remote_guns\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    EXPECT_EQ(ask("ObjectTemplate.fireAllAtOnce"), c_unauthorised) << server.err();
    EXPECT_EQ(ask("ObjectTemplate.numOfMag"), c_unauthorised);
    // The bundle knows numOfMag but not magSize, so sharing one magazine command does not bring
    // the others along.
    EXPECT_EQ(ask("ObjectTemplate.magSize"), c_unknown);
    EXPECT_TRUE(server.running()) << server.err();
}

TEST_F(WeaponTemplatesHostedTest, TheRemoteConsoleReachesNoProjectileCommand) {
    install.write(c_autoexec, "ObjectTemplate.create Projectile remote_shell\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    // Unauthorised here but unknown on a fire-arms template, the reverse of magSize below.
    EXPECT_EQ(ask("ObjectTemplate.timeToLive"), c_unauthorised) << server.err();
    EXPECT_EQ(ask("ObjectTemplate.ProximityFusePrimer"), c_unauthorised);
    EXPECT_EQ(ask("ObjectTemplate.radius 7"), c_unauthorised);
    EXPECT_EQ(ask("ObjectTemplate.magSize"), c_unknown);
    // A server that had died over a refused command would fail here even if the earlier replies
    // were right.
    EXPECT_TRUE(server.running()) << server.err();
}

}  // namespace
}  // namespace weapontemplatestest
