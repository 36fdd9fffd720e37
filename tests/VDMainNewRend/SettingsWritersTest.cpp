/*
 * Checks how the server settings, the admin vote settings and the ban list become console scripts,
 * and how the first two are run again. Console commands or direct setter calls change one settings
 * record; a save writes that record as script lines and then reads the file back into it. Most
 * tests therefore compare two things after a save, the text on disk and the record. The loads go
 * the other way, from a script the test writes to a cleaned record. Parameterized cases cover what
 * a setter keeps and what a load corrects, and the ban list tests feed the writer from a server
 * object.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Engine/Io/Net/NetServer.h"
#include "GameSettingsFixture.h"
#include "support/LogCapture.h"

namespace kesk::vd::testing {
namespace settingswriterstest {
namespace {

// The server settings script of the defaults, after a load gave the server its default name.
const std::string c_defaultScript =
    "game.serverName \"Valdrun Server\"\n"
    "game.serverDedicated 1\n"
    "game.serverGameTime 0\n"
    "game.serverMaxPlayers 32\n"
    "game.serverScoreLimit 0\n"
    "game.serverInternet 1\n"
    "game.serverNumberOfRounds 5\n"
    "game.serverSpawnTime 20\n"
    "game.serverSpawnDelay 3\n"
    "game.serverGameStartDelay 20\n"
    "game.serverGameRoundStartDelay 10\n"
    "game.serverSoldierFriendlyFire 100\n"
    "game.serverVehicleFriendlyFire 100\n"
    "game.serverTicketRatio 100\n"
    "game.serverAlliedTeamRatio 1\n"
    "game.serverAxisTeamRatio 1\n"
    "game.serverCoopAiSkill 75\n"
    "game.serverCoopCpu 20\n"
    "game.serverPassword \"\"\n"
    "game.serverReservedPassword \"\"\n"
    "game.serverNumReservedSlots 0\n"
    "game.serverBandwidthChokeLimit 0\n"
    "game.serverMaxAllowedConnectionType CTLanT1\n"
    "game.serverAllowNoseCam 1\n"
    "game.serverFreeCamera 0\n"
    "game.serverExternalViews 1\n"
    "game.serverAutoBalanceTeams 0\n"
    "game.serverNameTagDistance 50\n"
    "game.serverNameTagDistanceScope 300\n"
    "game.serverKickBack 0.000000\n"
    "game.serverKickBackOnSplash 0.000000\n"
    "game.serverSoldierFriendlyFireOnSplash 100\n"
    "game.serverVehicleFriendlyFireOnSplash 100\n"
    "game.serverIP \n"
    "game.serverPort 14567\n"
    "game.gameSpyLANPort 0\n"
    "game.gameSpyPort 0\n"
    "game.ASEPort 0\n"
    "game.serverHitIndication 1\n"
    "game.serverTKPunishMode 0\n"
    "game.serverCrossHairCenterPoint 1\n"
    "game.serverDeathCameraType 1\n"
    "game.serverContentCheck 0\n"
    "game.serverEventLogging 0\n"
    "game.serverEventLogCompression 0\n"
    "game.objectiveAttackerTicketsMod 100\n"
    "game.serverUnpureMods \"\"\n";

// Adds nothing to the shared fixture; the separate name gives these tests their own suite.
class SettingsWritersTest : public GameSettingsTest {};

TEST_F(SettingsWritersTest, SavingTheDefaultsWritesEveryLineInOrder) {
    // The load has to come first: it fills in the default server name that the first expected line
    // carries.
    s().loadServerSettings();
    s().saveServerSettings();
    EXPECT_EQ(read(c_serverSettingsFile), c_defaultScript);
    // The script carries both passwords, and 0600 leaves reading and writing to its owner alone.
    EXPECT_EQ(mode(c_serverSettingsFile), 0600u);
    EXPECT_FALSE(exists(std::string(c_serverSettingsFile) + ".tmp"));
}

TEST_F(SettingsWritersTest, WelcomeLinesFollowTheReservedSlotsInOrder) {
    run("game.setServerWelcomeMessage 0 \"Welcome_to the server\"");
    run("game.setServerWelcomeMessage 1 second");
    run("game.setServerWelcomeMessage 2 \"third line\"");
    s().saveServerSettings();
    const std::string text = read(c_serverSettingsFile);
    // The lines before and after the welcome lines are part of the searched text. One unbroken
    // match thus proves their place in the script as well as their order, with nothing written in
    // between.
    const std::string expected =
        "game.serverNumReservedSlots 0\n"
        "game.setServerWelcomeMessage 0 \"Welcome to the server\"\n"
        "game.setServerWelcomeMessage 1 \"second\"\n"
        "game.setServerWelcomeMessage 2 \"third line\"\n"
        "game.serverBandwidthChokeLimit 0\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    // Read back at once: the count is rebuilt from the saved lines.
    EXPECT_EQ(s().getServerSettings().welcomeLineCount, 3);
    EXPECT_EQ(s().getServerSettings().welcomeLines[2], "third line");
}

TEST_F(SettingsWritersTest, EveryChangedSettingReadsBackFromTheSavedScript) {
    // Each value differs from its default, so a setting lost in writing or reading would fall back
    // and show up. serverDedicated is left out because a load sets it to 1 even when the script
    // says 0.
    const char* const lines[] = {
        "game.serverName \"Round Trip\"", "game.serverGameTime 30", "game.serverMaxPlayers 48",
        "game.serverScoreLimit 250", "game.serverInternet 0", "game.serverNumberOfRounds 3",
        "game.serverSpawnTime 15", "game.serverSpawnDelay 4", "game.serverGameStartDelay 25",
        "game.serverGameRoundStartDelay 12", "game.serverSoldierFriendlyFire 50",
        "game.serverVehicleFriendlyFire 60", "game.serverTicketRatio 120", "game.serverAlliedTeamRatio 2",
        "game.serverAxisTeamRatio 3", "game.serverCoopAiSkill 40", "game.serverCoopCpu 35",
        "game.serverPassword secret", "game.serverReservedPassword \"vip pass\"", "game.serverNumReservedSlots 2",
        "game.setServerWelcomeMessage 0 hello", "game.serverBandwidthChokeLimit 7",
        "game.serverMaxAllowedConnectionType CTCable256Kbps", "game.serverAllowNoseCam 0",
        "game.serverFreeCamera 1", "game.serverExternalViews 0", "game.serverAutoBalanceTeams 1",
        "game.serverNameTagDistance 70", "game.serverNameTagDistanceScope 400", "game.serverKickBack 0.5",
        "game.serverKickBackOnSplash 0.25", "game.serverSoldierFriendlyFireOnSplash 80",
        "game.serverVehicleFriendlyFireOnSplash 90", "game.serverIP 10.0.0.5", "game.serverPort 15000",
        "game.gameSpyLANPort 22001", "game.gameSpyPort 23001", "game.ASEPort 23002", "game.serverHitIndication 0",
        "game.serverTKPunishMode 1", "game.serverCrossHairCenterPoint 0", "game.serverDeathCameraType 2",
        "game.serverContentCheck 2", "game.serverEventLogging 1", "game.serverEventLogCompression 1",
        "game.objectiveAttackerTicketsMod 75", "game.serverUnpureMods \"zeta alpha\"",
    };
    for (const char* line : lines) run(line);
    // Taken by value on purpose: the save reads the file back into the record, and a reference
    // would change along with it.
    const ServerSettings before = s().getServerSettings();
    const std::string savedBefore = buildServerSettingsScript(before);
    s().saveServerSettings();

    // A reference this time, to look at the record as the read-back left it.
    const ServerSettings& after = s().getServerSettings();
    EXPECT_EQ(read(c_serverSettingsFile), savedBefore);
    EXPECT_EQ(buildServerSettingsScript(after), savedBefore);
    EXPECT_EQ(after.serverName, "Round Trip");
    EXPECT_EQ(after.password, "secret");
    EXPECT_EQ(after.reservedPassword, "vip pass");
    EXPECT_EQ(after.maxAllowedConnectionType, CTCable256Kbps);
    // 0.5 and 0.25 have exact binary forms and fit the six decimals the script writes, so the
    // round trip loses nothing.
    EXPECT_FLOAT_EQ(after.kickBack, 0.5f);
    EXPECT_FLOAT_EQ(after.kickBackOnSplash, 0.25f);
    EXPECT_EQ(after.serverIP, "10.0.0.5");
    EXPECT_EQ(after.contentCheck, 2);
    // The setting was given as "zeta alpha"; the set keeps its names sorted, so the order of
    // typing is not preserved.
    EXPECT_EQ(after.unpureMods, (std::set<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(after.welcomeLineCount, 1);
    EXPECT_EQ(after.welcomeLines[0], "hello");
    EXPECT_EQ(after.serverPort, 15000);
    EXPECT_FALSE(after.internet);
    EXPECT_TRUE(after.freeCamera);
    EXPECT_EQ(after.objectiveAttackerTicketsMod, 75);
}

// A read-back that fails keeps what was just written: the defaults a reset put in the record would otherwise be
// what the next save writes over the file.
TEST_F(SettingsWritersTest, AFailedReadBackKeepsTheSettingsJustWritten) {
    run("game.serverMaxPlayers 20");
    run("game.serverInternet 0");
    run("game.serverPort 15123");
    run("game.setServerWelcomeMessage 0 hello");
    // The runner compares names exactly as they are asked for, capitals included, so this spelling
    // has to match the one the save requests. Only the script run fails; read() below still gets
    // at the file on disk.
    m_runner.unreadable.insert("mods/VD2740/Settings/ServerSettings.con");
    vdtest::LogCapture log({orn2::c_DTWarning});
    s().saveServerSettings();
    const std::string first = read(c_serverSettingsFile);
    for (const char* line : {"game.serverMaxPlayers 20\n", "game.serverInternet 0\n", "game.serverPort 15123\n",
                             "game.setServerWelcomeMessage 0 \"hello\"\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line << first;
    // Exactly one warning is expected. The part after the first colon is the error text the script
    // runner put in its result.
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{
                  "Server settings not read: Could not open file: mods/VD2740/Settings/ServerSettings.con!"}));

    const ServerSettings& kept = s().getServerSettings();
    EXPECT_EQ(kept.maxPlayers, 20);
    EXPECT_FALSE(kept.internet);
    EXPECT_EQ(kept.serverPort, 15123);
    EXPECT_EQ(kept.welcomeLineCount, 1);
    // Saving again shows what the record holds: after a reset left in place, this would write 32
    // players and port 14567 instead of 20 and 15123.
    s().saveServerSettings();
    EXPECT_EQ(read(c_serverSettingsFile), first);
}

TEST_F(SettingsWritersTest, SaveInsideTheSettingsScriptWritesNothing) {
    // The save command runs while the load is still executing this script. If it wrote then, these
    // two lines would give way to the full list of settings. The 10 set before it must still take
    // effect.
    write(c_serverSettingsFile, "game.serverMaxPlayers 10\ngame.saveServerSettings\n");
    s().loadServerSettings();
    EXPECT_EQ(s().getServerSettings().maxPlayers, 10);
    EXPECT_EQ(read(c_serverSettingsFile), "game.serverMaxPlayers 10\ngame.saveServerSettings\n");
}

TEST_F(SettingsWritersTest, ConfigOptionNamesTheScriptThatIsReadAndWritten) {
    // An assertion, since without the accepted option the rest would exercise the default script.
    ASSERT_TRUE(s().applyCommandLineOptions("+config Other.con"));
    // The two files differ in their port, so 16000 in the record tells that the named script was
    // read, and 17000 left in the default file tells that the save did not touch it.
    write("mods/vd2740/settings/other.con", "game.serverPort 16000\n");
    write(c_serverSettingsFile, "game.serverPort 17000\n");
    s().loadServerSettings();
    EXPECT_EQ(s().getServerSettings().serverPort, 16000);
    s().saveServerSettings();
    EXPECT_NE(read("mods/vd2740/settings/other.con").find("game.serverPort 16000\n"), std::string::npos);
    EXPECT_EQ(read(c_serverSettingsFile), "game.serverPort 17000\n");
}

TEST_F(SettingsWritersTest, ARewriteReplacesTheFileAndTightensItsMode) {
    write(c_serverSettingsFile, "rem old\n");
    ::chmod((m_dir.path() / c_serverSettingsFile).c_str(), 0644);
    // Opening an existing file keeps its mode, so a save that merely reopened this leftover would
    // pass 0644 on to the finished script. Both the old file and the leftover start out readable
    // by others for that reason.
    write(std::string(c_serverSettingsFile) + ".tmp", "rem left by a crash\n");
    ::chmod((m_dir.path() / (std::string(c_serverSettingsFile) + ".tmp")).c_str(), 0644);
    s().saveServerSettings();
    // The first 16 characters are the whole of "game.serverName " with its blank, enough to show
    // that the old remark is gone and the script starts from its first line.
    EXPECT_EQ(read(c_serverSettingsFile).substr(0, 16), "game.serverName ");
    EXPECT_EQ(mode(c_serverSettingsFile), 0600u);
    EXPECT_FALSE(exists(std::string(c_serverSettingsFile) + ".tmp"));
}

// ---- the setters keep every value the script can carry back ----

struct SetterCase {
    // Shown as the parameter's value in the test output; the tests themselves are numbered, as no
    // name generator is passed.
    const char* name;
    // Property and the argument text it is given, straight through its command object: texts that no script
    // token can hold (quotes) still reach a setter this way.
    std::vector<std::pair<std::string, std::string>> sets;
    // Without the "game." prefix, which the test puts in front when it asks.
    std::string read;      // the property read afterwards
    std::string expected;  // its answer
};

// Found by gtest through argument-dependent lookup, so it has to stay in the namespace of
// SetterCase; otherwise failures print the raw bytes of the record.
void PrintTo(const SetterCase& c, std::ostream* out) { *out << c.name; }

// The parameter comes in through WithParamInterface because the fixture already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class SettingSetterTest : public GameSettingsTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SettingSetterTest, StoresWhatTheScriptCanCarry) {
    // The arguments are applied in order to one record, so a later one can be shown to leave an
    // earlier one alone. An empty list asks for the untouched default.
    for (const auto& [property, argument] : GetParam().sets) {
        orn2::ConsoleObject* command = orn2::consoleRegistry.findConsoleObject("game", property);
        // Stops the test before a null command is called, and names the property that is not
        // registered.
        ASSERT_NE(command, nullptr) << property;
        command->invoke(&argument, 1);
    }
    EXPECT_EQ(ask("game." + GetParam().read), GetParam().expected);
}

// Two limits differ: 100 players become 64 but -5 stays, while -3 reserved slots become 0. The
// unknown type "fast" leaves CTModem56Kbps from the set before it. "ModA, mod_B;x" is split at the
// comma, lower-cased and stripped of the underscore and semicolon, giving "moda, modbx". A set
// password answers four stars, which for the six letters of "secret" also hides the length; an
// unset one answers empty.
INSTANTIATE_TEST_SUITE_P(
    Setters, SettingSetterTest,
    ::testing::Values(
        SetterCase{"NameKeepsUnderscoresUntilLoaded", {{"serverName", "My_Server"}}, "serverName", "My_Server"},
        SetterCase{"NameLosesQuotes", {{"serverName", "a\"b\""}}, "serverName", "ab"},
        SetterCase{"NameLosesControlCharacters", {{"serverName", "a\tb\nc"}}, "serverName", "abc"},
        SetterCase{"AddressLosesBlanksAndQuotes", {{"serverIP", "10.0.0.1 \"x"}}, "serverIP", "10.0.0.1x"},
        SetterCase{"MaxPlayersHeldAt64", {{"serverMaxPlayers", "100"}}, "serverMaxPlayers", "64"},
        SetterCase{"MaxPlayersHasNoLowerBound", {{"serverMaxPlayers", "-5"}}, "serverMaxPlayers", "-5"},
        SetterCase{"ReservedSlotsNotNegative", {{"serverNumReservedSlots", "-3"}}, "serverNumReservedSlots", "0"},
        SetterCase{"UnknownConnectionTypeIgnored",
                   {{"serverMaxAllowedConnectionType", "CTModem56Kbps"}, {"serverMaxAllowedConnectionType", "fast"}},
                   "serverMaxAllowedConnectionType", "CTModem56Kbps"},
        SetterCase{"UnpureModsCleanedAndJoined", {{"serverUnpureMods", "ModA, mod_B;x"}}, "serverUnpureMods",
                   "moda, modbx"},
        SetterCase{"PasswordNeverShown", {{"serverPassword", "secret"}}, "serverPassword", "****"},
        SetterCase{"ReservedPasswordNeverShown", {{"serverReservedPassword", "secret"}}, "serverReservedPassword",
                   "****"},
        SetterCase{"NoPasswordReadsEmpty", {}, "serverPassword", ""}));

TEST_F(SettingsWritersTest, PasswordsKeepNoQuotesAndAreNeverPrinted) {
    const std::string argument = "pa\"ss";
    orn2::consoleRegistry.findConsoleObject("game", "serverPassword")->invoke(&argument, 1);
    EXPECT_EQ(s().getServerSettings().password, "pass");
    startCapture();
    std::string result;
    orn2::io::mainConsole.executeString("game.serverPassword\n", result, true, true, false, false, true);
    // The search is case-sensitive, so an echo of the command name, with its capital P in
    // serverPassword, cannot match by accident.
    EXPECT_EQ(captured().find("pass"), std::string::npos) << captured();
}

TEST_F(SettingsWritersTest, WelcomeLinesOnlyAppendAndLoseQuotes) {
    // A line is accepted only when its index equals the current count. Here 0 and 1 are appended,
    // 5 would leave a gap and is ignored, and the second 1 does not overwrite "one". The direct
    // call then fills index 2, losing its quotes and the control character.
    run("game.setServerWelcomeMessage 0 zero");
    run("game.setServerWelcomeMessage 1 one");
    run("game.setServerWelcomeMessage 5 five");
    run("game.setServerWelcomeMessage 1 again");
    s().setServerWelcomeMessage(2, "say \"hi\"\x01");
    const ServerSettings& settings = s().getServerSettings();
    EXPECT_EQ(settings.welcomeLineCount, 3);
    EXPECT_EQ(settings.welcomeLines[1], "one");
    EXPECT_EQ(settings.welcomeLines[2], "say hi");
    // Indexes 3 to 9 fill the list up to ten lines; 10 and 11 are dropped.
    for (int i = 3; i < 12; ++i) run("game.setServerWelcomeMessage " + std::to_string(i) + " more");
    EXPECT_EQ(s().getServerSettings().welcomeLineCount, 10);
}

TEST_F(SettingsWritersTest, ContentCheckReadsZeroForAnUnpureCurrentMod) {
    run("game.serverContentCheck 2");
    EXPECT_EQ(ask("game.serverContentCheck"), "2");
    // Naming the running mod as unpure changes only the answer to a query. The stored 2 remains,
    // as the saved line below shows, so the setting is not lost by saving in this state.
    run("game.serverUnpureMods vd2740");
    EXPECT_EQ(ask("game.serverContentCheck"), "0");
    s().saveServerSettings();
    EXPECT_NE(read(c_serverSettingsFile).find("game.serverContentCheck 2\n"), std::string::npos);
}

// ---- the load cleans what the script set ----

struct LoadCase {
    const char* name;
    std::string script;
    std::string serverName;
    std::string password;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

// Same pairing of fixture and parameter interface as SettingSetterTest.
class SettingsLoadTest : public GameSettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, CleansNameAndPassword) {
    write(c_serverSettingsFile, GetParam().script);
    // The returned settings and the record are checked separately, so a load that cleaned just one
    // of them would fail.
    const ServerSettings copy = s().loadServerSettings();
    EXPECT_EQ(copy.serverName, GetParam().serverName);
    EXPECT_EQ(copy.password, GetParam().password);
    EXPECT_EQ(s().getServerSettings().serverName, GetParam().serverName);
}

// A name of underscores alone turns into three blanks and stays, since only an empty or missing
// name gets the default. Names are cut to 31 characters and passwords to 30, here from 40 and 35.
INSTANTIATE_TEST_SUITE_P(
    Load, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"UnderscoresBecomeBlanks", "game.serverName My_Big_Server\n", "My Big Server", ""},
        LoadCase{"OnlyUnderscoresBecomeBlanks", "game.serverName ___\n", "   ", ""},
        LoadCase{"EmptyNameGetsTheDefault", "game.serverName \"\"\n", "Valdrun Server", ""},
        LoadCase{"NoNameGetsTheDefault", "game.serverPort 1\n", "Valdrun Server", ""},
        LoadCase{"LongNameCut", "game.serverName " + std::string(40, 'n') + "\n", std::string(31, 'n'), ""},
        LoadCase{"LongPasswordCut", "game.serverPassword " + std::string(35, 'p') + "\n", "Valdrun Server",
                 std::string(30, 'p')}));

TEST_F(SettingsWritersTest, LoadForcesDedicatedAndNoStatsAndKeepsTheMapListsMode) {
    // Set before the load, and not mentioned in the script: a load that reset the whole record
    // without carrying the mode over would lose it. The two script lines ask for the opposite of
    // what the load enforces.
    s().setGamePlayMode(GPM_TDM);
    write(c_serverSettingsFile, "game.serverDedicated 0\ngame.serverOfficialStatsReporting 1\n");
    s().loadServerSettings();
    EXPECT_TRUE(s().getServerSettings().dedicated);
    EXPECT_TRUE(s().isDedicated());
    EXPECT_FALSE(s().getServerSettings().officialStatsReporting);
    EXPECT_EQ(s().getServerSettings().gamePlayMode, GPM_TDM);
}

// ---- admin settings ----

TEST_F(SettingsWritersTest, AdminSettingsWithoutRemoteAccessStartWithTheVotes) {
    // Three votes settings are changed and the rest keep their defaults, such as the 0.6
    // majorities. As the whole file is compared, any line about remote access would fail the test
    // too.
    AdminVoteSettings votes;
    votes.enableKickPlayerVote = false;
    votes.voteMapMajority = 0.5f;
    votes.votingTime = 45.0f;
    s().writeAdminSettings(&votes);
    EXPECT_EQ(read(c_adminSettingsFile),
              "admin.enableMapVote 1\n"
              "admin.enableKickPlayerVote 0\n"
              "admin.enableKickTeamPlayerVote 1\n"
              "admin.voteMapMajority 0.500000\n"
              "admin.voteKickPlayerMajority 0.600000\n"
              "admin.voteKickTeamPlayerMajority 0.600000\n"
              "admin.votingTime 45.000000\n");
    EXPECT_EQ(mode(c_adminSettingsFile), 0600u);
}

TEST_F(SettingsWritersTest, LoadingAdminSettingsRunsTheirScript) {
    // The admin file runs as an ordinary console script, so a game setting in it serves as proof
    // that it was executed.
    write(c_adminSettingsFile, "game.serverCoopCpu 44\n");
    s().loadAdminSettings();
    EXPECT_EQ(m_runner.requested, std::vector<std::string>{"mods/VD2740/Settings/AdminSettings.con"});
    EXPECT_EQ(s().getServerSettings().coopCpu, 44);
    EXPECT_FALSE(s().isRemoteConsoleSwitchedOn());
    EXPECT_FALSE(s().isRemoteAdminEnabled());
}

TEST_F(SettingsWritersTest, WithoutAGameNeitherAdminSettingsNorBanListAreWritten) {
    // With a null pointer there is nothing to save, and no file may appear, not even an empty one.
    s().writeAdminSettings(nullptr);
    s().saveBanList(nullptr);
    EXPECT_FALSE(exists(c_adminSettingsFile));
    EXPECT_FALSE(exists(c_banListFile));
}

// ---- ban list ----

// A network server whose ban list answers fixed entries, as the saved form gives them.
class FixedBanServer : public orn2::io::NetServer {
public:
    explicit FixedBanServer(std::vector<std::string> entries) : m_entries(std::move(entries)) {}
    // Replaces what the caller's list held, and gives the same entries whatever the flag says.
    bool getBanList(std::vector<std::string>& lines, bool) override {
        lines = m_entries;
        return true;
    }

private:
    std::vector<std::string> m_entries;
};

TEST_F(SettingsWritersTest, BanListLinesByKindOfEntry) {
    // Only a leading "key:" makes a key entry, so "a.key:b" is saved as an address. Of the eight
    // entries five are written: the keys with a line break, a quote or a non-ASCII character are
    // skipped. The line break would end the script line early and leave "quit" as a command of its
    // own.
    FixedBanServer* server = new FixedBanServer({
        "1.2.3.4 Perm",
        "5.6.7.8 :1700000000",
        "a.key:b Perm",
        "key:ABC Perm",
        "key:DEF :1700000000",
        "key:x\nquit Perm",
        "key:y\" Perm",
        std::string("key:\xC3\xA9 Perm"),
    });
    s().saveBanList(server);
    EXPECT_EQ(read(c_banListFile),
              "admin.addAddressToBanList 1.2.3.4 Perm\n"
              "admin.addAddressToBanList 5.6.7.8 :1700000000\n"
              "admin.addAddressToBanList a.key:b Perm\n"
              "admin.addKeyToBanList ABC Perm\n"
              "admin.addKeyToBanList DEF :1700000000\n");
    server->release();
}

TEST_F(SettingsWritersTest, BanListOfTheNetworkServerIsSaved) {
    orn2::io::NetServer* server = new orn2::io::NetServer();
    // An empty duration and "perm" both end up as "Perm" in the file. Unlike the fixed entries
    // above, unusable keys are already refused here when they are added.
    EXPECT_TRUE(server->addAddressToBanList("1.2.3.4", ""));
    EXPECT_TRUE(server->addKeyToBanList("ABC", "perm"));
    EXPECT_FALSE(server->addKeyToBanList("x\nquit", ""));
    EXPECT_FALSE(server->addKeyToBanList("a\"b", ""));
    EXPECT_TRUE(server->addKeyToBanList("R", "round"));  // lasts the round only: not saved
    s().saveBanList(server);
    EXPECT_EQ(read(c_banListFile), "admin.addAddressToBanList 1.2.3.4 Perm\nadmin.addKeyToBanList ABC Perm\n");
    server->release();
}

}  // namespace
}  // namespace settingswriterstest
}  // namespace kesk::vd::testing
