/*
 * Starts the server on a sample installation whose settings scripts a test has just written, then
 * checks what the run leaves behind: the map list moved on to its next level, the saved settings,
 * the file modes and the event log's name. Most tests put quit in the map list, so the process
 * ends by itself and the files are read once it is gone. Expected settings are built by patching
 * the default lines, so a line that is missing, extra or out of order fails the comparison. The
 * last tests use the hosted-server fixture instead, where the server stays up or ends at a level
 * change.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/HostedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"

namespace gamestarttest {
namespace {

namespace fs = std::filesystem;

using vdtest::Installation;
using vdtest::RunResult;
using vdtest::runServer;

// Where the sample installation keeps its settings (the file layer writes names in lower case).
const std::string c_settings = "mods/vd2740/settings/";

// The saved server settings script of the defaults, line by line.
const std::vector<std::string> c_defaultLines = {
    "game.serverName \"Valdrun Server\"",
    "game.serverDedicated 1",
    "game.serverGameTime 0",
    "game.serverMaxPlayers 32",
    "game.serverScoreLimit 0",
    "game.serverInternet 1",
    "game.serverNumberOfRounds 5",
    "game.serverSpawnTime 20",
    "game.serverSpawnDelay 3",
    "game.serverGameStartDelay 20",
    "game.serverGameRoundStartDelay 10",
    "game.serverSoldierFriendlyFire 100",
    "game.serverVehicleFriendlyFire 100",
    "game.serverTicketRatio 100",
    "game.serverAlliedTeamRatio 1",
    "game.serverAxisTeamRatio 1",
    "game.serverCoopAiSkill 75",
    "game.serverCoopCpu 20",
    "game.serverPassword \"\"",
    "game.serverReservedPassword \"\"",
    "game.serverNumReservedSlots 0",
    "game.serverBandwidthChokeLimit 0",
    "game.serverMaxAllowedConnectionType CTLanT1",
    "game.serverAllowNoseCam 1",
    "game.serverFreeCamera 0",
    "game.serverExternalViews 1",
    "game.serverAutoBalanceTeams 0",
    "game.serverNameTagDistance 50",
    "game.serverNameTagDistanceScope 300",
    "game.serverKickBack 0.000000",
    "game.serverKickBackOnSplash 0.000000",
    "game.serverSoldierFriendlyFireOnSplash 100",
    "game.serverVehicleFriendlyFireOnSplash 100",
    "game.serverIP ",
    "game.serverPort 14567",
    "game.gameSpyLANPort 0",
    "game.gameSpyPort 0",
    "game.ASEPort 0",
    "game.serverHitIndication 1",
    "game.serverTKPunishMode 0",
    "game.serverCrossHairCenterPoint 1",
    "game.serverDeathCameraType 1",
    "game.serverContentCheck 0",
    "game.serverEventLogging 0",
    "game.serverEventLogCompression 0",
    "game.objectiveAttackerTicketsMod 100",
    "game.serverUnpureMods \"\"",
};

// Splits on newlines and drops them, so text with and without a final newline gives the same list,
// and empty text gives an empty one.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The defaults with the lines of the same commands replaced, and the extra lines put after the one named.
std::vector<std::string> savedLines(const std::vector<std::string>& changed,
                                    const std::vector<std::string>& afterReservedSlots = {}) {
    std::vector<std::string> lines;
    for (const std::string& line : c_defaultLines) {
        std::string out = line;
        // The command keeps its trailing space, so "game.serverKickBack " does not match a change
        // for game.serverKickBackOnSplash. A default line needs a space in it: without one the
        // command would be empty and match every change.
        const std::string command = line.substr(0, line.find(' ') + 1);
        // The loop does not stop at a match, so the last of several changes to one command wins. A
        // change whose command is not among the defaults is dropped silently; that is why the
        // welcome messages come in through the second argument.
        for (const std::string& change : changed)
            if (change.compare(0, command.size(), command) == 0) out = change;
        lines.push_back(out);
        if (command == "game.serverNumReservedSlots ")
            lines.insert(lines.end(), afterReservedSlots.begin(), afterReservedSlots.end());
    }
    return lines;
}

// Gives the permission bits together with the set-id and sticky bits, so 0600 means nothing else
// is set. A file that can't be read by stat gives 0, which fails the comparison with 0600 as well.
unsigned modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The map list ends the run once the game start has read it; the frame loop stops after its first frame.
RunResult runToQuit(const Installation& install, const std::vector<std::string>& args = {}) {
    // A run that has not ended after 20 seconds comes back with finished false, so the tests
    // assert on that before they trust the files.
    return runServer(install.root(), args, std::chrono::seconds(20));
}

const std::string c_threeLevels =
    "game.addLevel A GPM_CQ vd2740\ngame.addLevel B GPM_TDM vd2740\ngame.addLevel C GPM_CTF vd2740\n";

// One position in the map list: current is the script line without its newline, which the test
// adds, and rewritten is the line expected afterwards, with its newline.
struct RotationCase {
    const char* name;
    std::string current;
    std::string rewritten;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const RotationCase& c, std::ostream* out) { *out << c.name; }

class GameStartRotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(GameStartRotationTest, MapListNamesTheNextLevel) {
    Installation install;
    install.write(c_settings + "maplist.con", c_threeLevels + GetParam().current + "\nquit\n");
    const RunResult r = runToQuit(install);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    // The whole file is compared, so the addLevel lines must survive in order and the quit line
    // must be gone from the rewritten list.
    EXPECT_EQ(linesOf(install.read(c_settings + "maplist.con")), linesOf(c_threeLevels + GetParam().rewritten));
    EXPECT_EQ(modeOf(install.root() / (c_settings + "maplist.con")), 0600u);
}

// With A, B and C listed, B moves on to C and C wraps to A. Z is not in the list, and the rotation
// then starts from A.
INSTANTIATE_TEST_SUITE_P(
    Rotation, GameStartRotationTest,
    ::testing::Values(RotationCase{"Middle", "game.setCurrentLevel B GPM_TDM vd2740",
                                   "game.setCurrentLevel C GPM_CTF vd2740\n"},
                      RotationCase{"LastWraps", "game.setCurrentLevel C GPM_CTF vd2740",
                                   "game.setCurrentLevel A GPM_CQ vd2740\n"},
                      RotationCase{"UnknownCurrentWraps", "game.setCurrentLevel Z GPM_CQ vd2740",
                                   "game.setCurrentLevel A GPM_CQ vd2740\n"}));

TEST(GameStartTest, SavedSettingsScriptHoldsWhatTheScriptSet) {
    Installation install;
    install.write(c_settings + "serversettings.con",
                  "game.serverName My_Test_Server\n"
                  "game.serverPort 15555\n"
                  "game.serverMaxPlayers 100\n"
                  "game.serverPassword " + std::string(35, 'p') + "\n"
                  "game.serverKickBack 0.5\n"
                  "game.serverMaxAllowedConnectionType CTModem56Kbps\n"
                  "game.setServerWelcomeMessage 0 Hello_there\n"
                  "game.setServerWelcomeMessage 1 \"second line\"\n"
                  "game.serverUnpureMods \"ModA, mod_B\"\n"
                  "game.serverDedicated 0\n"
                  "game.serverOfficialStatsReporting 1\n"
                  "game.saveServerSettings\n");
    // Saved once the settings are loaded; the run ends when the map list is done, on a port of its own.
    install.write(c_settings + "maplist.con", c_threeLevels + "game.setCurrentLevel A GPM_CQ vd2740\ngame.saveServerSettings\n" +
                                                  vdtest::freeServerPortLine() + "quit\n");
    const RunResult r = runToQuit(install);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    // Values are saved as the server holds them: 100 players become 64, a password of 35
    // characters is cut to 30, underscores in the name become spaces, and mod_B becomes modb. The
    // line game.serverDedicated 0 leaves the default 1, and the stats reporting line is not saved
    // at all. The port stays 15555 because the map list saves before it switches to the free port.
    EXPECT_EQ(linesOf(install.read(c_settings + "serversettings.con")),
              savedLines({"game.serverName \"My Test Server\"", "game.serverPort 15555", "game.serverMaxPlayers 64",
                          "game.serverPassword \"" + std::string(30, 'p') + "\"", "game.serverKickBack 0.500000",
                          "game.serverMaxAllowedConnectionType CTModem56Kbps",
                          "game.serverUnpureMods \"moda, modb\""},
                         {"game.setServerWelcomeMessage 0 \"Hello there\"",
                          "game.setServerWelcomeMessage 1 \"second line\""}));
    EXPECT_EQ(modeOf(install.root() / (c_settings + "serversettings.con")), 0600u);
    EXPECT_FALSE(fs::exists(install.root() / (c_settings + "serversettings.con.tmp")));
    // The password is in the file only, never in what the server printed or logged.
    const std::string log = install.read("mods/vd2740/logs/vdlog_local.log");
    // Searching for 30 characters finds the shortened password and also the full 35 typed in the
    // script, since the longer run contains the shorter.
    EXPECT_EQ((r.out + r.err + log).find(std::string(30, 'p')), std::string::npos);
    // The save, port and quit lines are not carried over; only the levels and the new current
    // level remain.
    EXPECT_EQ(linesOf(install.read(c_settings + "maplist.con")),
              linesOf(c_threeLevels + "game.setCurrentLevel B GPM_TDM vd2740\n"));
}

TEST(GameStartTest, ConfigOptionReplacesTheSettingsScript) {
    Installation install;
    install.write(c_settings + "serversettings.con", "game.serverPort 17000\n");
    install.write(c_settings + "other.con", "game.serverPort 16000\n");
    install.write(c_settings + "maplist.con", c_threeLevels + "game.setCurrentLevel A GPM_CQ vd2740\ngame.saveServerSettings\n" +
                                                  vdtest::freeServerPortLine() + "quit\n");
    // The option takes a bare file name, which is looked up in the settings folder. The save must
    // go back to that same file, and the usual script must keep its exact text.
    const RunResult r = runToQuit(install, {"+config", "other.con"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(linesOf(install.read(c_settings + "other.con")), savedLines({"game.serverPort 16000"}));
    EXPECT_EQ(install.read(c_settings + "serversettings.con"), "game.serverPort 17000\n");
}

// The settings are appended after the port line, so each entry needs its own newline, and an empty
// string leaves logging at its default.
struct EventLogCase {
    const char* name;
    std::string settings;
    std::string extension;  // empty: no event log
};

void PrintTo(const EventLogCase& c, std::ostream* out) { *out << c.name; }

class GameStartEventLogTest : public ::testing::TestWithParam<EventLogCase> {};

TEST_P(GameStartEventLogTest, OpensTheLogUnderPortAndTime) {
    Installation install;
    // The port is part of the log's file name, so the test picks it here and looks for it again
    // below.
    const std::string port = std::to_string(vdtest::freeLoopbackUdpPort());
    install.write(c_settings + "serversettings.con", "game.serverPort " + port + "\n" + GetParam().settings);
    install.write(c_settings + "maplist.con", c_threeLevels + "game.setCurrentLevel A GPM_CQ vd2740\nquit\n");
    const RunResult r = runToQuit(install);
    ASSERT_TRUE(r.finished);
    std::vector<std::string> logs;
    const fs::path folder = install.root() / "mods/vd2740/logs";
    // Iterating a folder that does not exist throws, and a run without logs may have none.
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // Other logs share this folder, so only names that begin with ev_ count.
            if (name.rfind("ev_", 0) == 0) logs.push_back(name);
        }
    }
    if (GetParam().extension.empty()) {
        EXPECT_TRUE(logs.empty());
        return;
    }
    ASSERT_EQ(logs.size(), 1u);
    const std::string& name = logs[0];
    const std::string prefix = "ev_" + port + "-";
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    // This has to be an assertion, because the lines below index into the name. The pattern serves
    // only for its length of 13: with port 15000 the prefix has 9 characters, so a .xml name has
    // 26 and a .zxml name 27.
    ASSERT_EQ(name.size(), prefix.size() + std::string("YYYYmmdd_HHMM").size() + GetParam().extension.size()) << name;
    EXPECT_EQ(name.substr(name.size() - GetParam().extension.size()), GetParam().extension);
    // Eight date characters follow the prefix, so the underscore before the time sits at offset 8.
    // The digits themselves are not checked.
    EXPECT_EQ(name[prefix.size() + 8], '_') << name;
}

INSTANTIATE_TEST_SUITE_P(
    EventLog, GameStartEventLogTest,
    ::testing::Values(EventLogCase{"Off", "", ""}, EventLogCase{"Plain", "game.serverEventLogging 1\n", ".xml"},
                      EventLogCase{"Compressed", "game.serverEventLogging 1\ngame.serverEventLogCompression 1\n",
                                   ".zxml"}));

// With an overlay the settings folder sits directly under it, without the mod's path. The map list
// must be read from there and its rewritten form, B moved on to C, must land there too.
TEST(GameStartTest, OverlayPathHoldsTheSettingsFiles) {
    Installation install;
    install.write("overlay/settings/maplist.con", c_threeLevels + "game.setCurrentLevel B GPM_TDM vd2740\nquit\n");
    install.write("overlay/settings/serversettings.con", "game.serverName Overlay\n" + vdtest::freeServerPortLine());
    const RunResult r = runToQuit(install, {"+overlayPath", "overlay"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(linesOf(install.read("overlay/settings/maplist.con")),
              linesOf(c_threeLevels + "game.setCurrentLevel C GPM_CTF vd2740\n"));
}

// The administrator's settings survive every save of a process: each save reads back the file it has just
// written, so the next one writes the same again, and the server hosts on its own port.
class SettingsSaveTest : public vdtest::HostedServerTest {
protected:
    // The base set-up runs first, because the lines are appended to the settings file as it stands
    // at that moment. A member function searches its base fixture before the namespace, so a
    // c_settings found there hides the folder constant above.
    void SetUp() override {
        HostedServerTest::SetUp();
        install.write(c_settings, install.read(c_settings) +
                                      "game.setServerWelcomeMessage 0 hello\ngame.serverMaxPlayers 20\n");
    }
    // The administrator's lines are all in the saved file.
    void expectSavedSettings() {
        // Whole lines are compared, so 20 players can't be mistaken for 200; their order and any
        // further lines don't matter.
        const std::vector<std::string> saved = linesOf(install.read(c_settings));
        for (const std::string& line :
             {std::string("game.setServerWelcomeMessage 0 \"hello\""), std::string("game.serverMaxPlayers 20"),
              std::string("game.serverInternet 0"), std::string("game.serverIP 127.0.0.1"),
              "game.serverPort " + std::to_string(gamePort)})
            EXPECT_NE(std::find(saved.begin(), saved.end(), line), saved.end())
                << line << "\n" << install.read(c_settings);
    }
    inline static const std::string c_mapList = "mods/vd2740/settings/maplist.con";
    // A single level follows itself in the rotation, so the list still has a next level to change
    // to.
    inline static const std::string c_sample =
        "game.addLevel sample GPM_CQ vd2740\ngame.setCurrentLevel sample GPM_CQ vd2740\n";
};

TEST_F(SettingsSaveTest, AMapListThatSavesThreeTimesKeepsTheSettingsAndTheServerHostsOnItsPort) {
    install.write(c_mapList, c_sample + "game.saveServerSettings\ngame.saveServerSettings\ngame.saveServerSettings\n");
    ASSERT_TRUE(server.start(install.root(), {}));
    // The answer shows that the server is up and serving its console, so the saved file is read
    // only after that.
    EXPECT_EQ(ask("admin.votingTime"), "60") << server.err();
    expectSavedSettings();
    vdtest::NetTestClient client;
    ASSERT_TRUE(client.open(gamePort));
    // A client accepted on gamePort shows that the port survived the saves in the running server,
    // not just in the file.
    EXPECT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted) << server.err();
}

// A level change saves the settings again, after the map list's save.
TEST_F(SettingsSaveTest, ALevelChangeAfterASaveKeepsTheSettings) {
    install.write(c_mapList, c_sample + "game.saveServerSettings\n");
    // The exit flag is set before the level change is requested, so the change itself ends the
    // process.
    install.write(c_autoexec, "game.exitAtRestart 1\ngame.runNextLevel\n");
    // There is no quit line here: if the level never changes, the run hits the 45 seconds and
    // finished is false.
    const RunResult r = runServer(install.root(), {}, std::chrono::seconds(45));
    ASSERT_TRUE(r.finished) << "the level did not change: " << r.err;
    // Leaving at a level change gives exit code 0, unlike the 1 that the runs ended by quit
    // return.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    expectSavedSettings();
}

}  // namespace
}  // namespace gamestarttest
