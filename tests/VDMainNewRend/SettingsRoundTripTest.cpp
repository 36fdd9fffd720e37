#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Game/GameServer/GameServer.h"
#include "GameSettingsFixture.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/SetupOperations.h"
#include "support/LogCapture.h"

namespace kesk::vd::testing {
namespace settingsroundtriptest {
namespace {

// ---- what one script argument can carry ----

struct FormCase {
    const char* name;
    std::string text;
    ScriptTextForm form;
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class ScriptTextFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(ScriptTextFormTest, MatchesWhatTheConsoleReadsBack) {
    EXPECT_EQ(getScriptTextForm(GetParam().text), GetParam().form);
    std::string line = "x ";
    const bool carried = appendScriptText(line, GetParam().text, false);
    EXPECT_EQ(carried, GetParam().form != ScriptTextForm::Refused);
    if (!carried) {
        EXPECT_EQ(line, "x ");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ScriptTextFormTest,
    ::testing::Values(FormCase{"Word", "secret", ScriptTextForm::Word},
                      FormCase{"Punctuation", "a,b;c=d'e", ScriptTextForm::Word},
                      FormCase{"Utf8", "p\xC3\xA4ss", ScriptTextForm::Word},
                      FormCase{"PrefixInside", "xv_y", ScriptTextForm::Word},
                      FormCase{"ArrowInside", "a->", ScriptTextForm::Word},
                      FormCase{"Blank", "two words", ScriptTextForm::Quoted},
                      FormCase{"OuterBlanks", " padded ", ScriptTextForm::Quoted},
                      FormCase{"Empty", "", ScriptTextForm::Quoted},
                      FormCase{"Quote", "a\"b", ScriptTextForm::Refused},
                      FormCase{"LineBreak", "a\nb", ScriptTextForm::Refused},
                      FormCase{"CarriageReturn", "a\r", ScriptTextForm::Refused},
                      FormCase{"Tab", "a\tb", ScriptTextForm::Refused},
                      FormCase{"Delete", "a\x7F", ScriptTextForm::Refused},
                      FormCase{"VariableName", "v_pass", ScriptTextForm::Refused},
                      FormCase{"ConstantNameAnyCase", "C_pass", ScriptTextForm::Refused},
                      FormCase{"Arrow", "->", ScriptTextForm::Refused}));

TEST(ScriptLineLengthTest, LinesLongerThanTheConsoleReadsAreFound) {
    const size_t limit = orn2::io::c_consoleMaxLineLength;
    EXPECT_TRUE(fitsConsoleLines(""));
    EXPECT_TRUE(fitsConsoleLines(std::string(limit, 'a') + "\nb\n"));
    EXPECT_TRUE(fitsConsoleLines("a\n" + std::string(limit, 'b')));
    EXPECT_FALSE(fitsConsoleLines("a\n" + std::string(limit + 1, 'b') + "\nc\n"));
    EXPECT_FALSE(fitsConsoleLines(std::string(limit + 1, 'a')));
}

// ---- admin settings: written, then run through the console ----

class AdminSettingsRoundTripTest : public GameSettingsTest {
protected:
    static void SetUpTestSuite() {
        GameSettingsTest::SetUpTestSuite();
        static const bool registered = registerSetupOperationCommands();
        (void)registered;
    }
    std::string writeLogin(const std::string& user, const std::string& password) {
        s().enableRemoteConsole(user, password, 4712);
        s().writeAdminSettings(&m_votes);
        return read(c_adminSettingsFile);
    }
    AdminVoteSettings m_votes;
};

struct LoginCase {
    const char* name;
    std::string user;
    std::string password;
    std::string line;  // the remote console line as saved
};

void PrintTo(const LoginCase& c, std::ostream* out) { *out << c.name; }

class AdminLoginRoundTripTest : public AdminSettingsRoundTripTest, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(AdminLoginRoundTripTest, ReadsBackTheSameLogin) {
    const std::string saved = writeLogin(GetParam().user, GetParam().password);
    EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), GetParam().line);

    // Another login in memory, so only the file can bring the saved one back.
    s().enableRemoteConsole("other", "other", 1);
    s().loadAdminSettings();
    EXPECT_TRUE(s().isRemoteConsoleSwitchedOn());
    EXPECT_EQ(s().getRemoteConsoleUser(), GetParam().user);
    EXPECT_EQ(s().getRemoteConsolePort(), 4712);
    // Written again from what was read, the password comes out as it went in.
    s().writeAdminSettings(&m_votes);
    EXPECT_EQ(read(c_adminSettingsFile), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Logins, AdminLoginRoundTripTest,
    ::testing::Values(
        LoginCase{"Ordinary", "bob", "secret", "admin.enableRemoteConsole bob secret 4712\n"},
        LoginCase{"BlankInPassword", "bob", "my secret", "admin.enableRemoteConsole bob \"my secret\" 4712\n"},
        LoginCase{"BlankInUser", "big bob", "secret", "admin.enableRemoteConsole \"big bob\" secret 4712\n"},
        LoginCase{"OuterBlanks", " bob", "secret ", "admin.enableRemoteConsole \" bob\" \"secret \" 4712\n"},
        LoginCase{"Punctuation", "bob;x", "a,b=c'd", "admin.enableRemoteConsole bob;x a,b=c'd 4712\n"},
        LoginCase{"Utf8", "b\xC3\xB6" "b", "p\xC3\xA4ss",
                  "admin.enableRemoteConsole b\xC3\xB6" "b p\xC3\xA4ss 4712\n"}));

struct RefusedLoginCase {
    const char* name;
    std::string user;
    std::string password;
};

void PrintTo(const RefusedLoginCase& c, std::ostream* out) { *out << c.name; }

class AdminLoginRefusedTest : public AdminSettingsRoundTripTest,
                              public ::testing::WithParamInterface<RefusedLoginCase> {};

TEST_P(AdminLoginRefusedTest, KeepsTheFileThereNow) {
    write(c_adminSettingsFile, "admin.enableRemoteConsole bob secret 4711\n");
    writeLogin(GetParam().user, GetParam().password);
    EXPECT_EQ(read(c_adminSettingsFile), "admin.enableRemoteConsole bob secret 4711\n");
    EXPECT_EQ(s().buildAdminSettingsText(m_votes), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refused, AdminLoginRefusedTest,
    ::testing::Values(RefusedLoginCase{"QuoteInPassword", "bob", "se\"cret"},
                      RefusedLoginCase{"LineBreakInPassword", "bob", "secret\nquit"},
                      RefusedLoginCase{"VariableNameAsUser", "v_bob", "secret"},
                      RefusedLoginCase{"ConstantNameAsPassword", "bob", "c_secret"},
                      RefusedLoginCase{"ArrowAsPassword", "bob", "->"}));

// A login longer than the remote login's fields could never be matched: it is refused before it is stored, so
// the login in use is the one saved.
TEST_F(AdminSettingsRoundTripTest, ALoginTooLongForTheLoginFieldsLeavesTheStoredOne) {
    s().enableRemoteConsole("bob", "secret", 4711);
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"bob", std::string(33, 'p')},
                                         {std::string(33, 'u'), "secret"},
                                         {"bob", std::string(orn2::io::c_consoleMaxLineLength, 'p')}}) {
        const std::string saved = writeLogin(user, password);
        EXPECT_EQ(saved.substr(0, saved.find('\n') + 1), "admin.enableRemoteConsole bob secret 4711\n")
            << user.size() << " " << password.size();
    }
}

TEST_F(AdminSettingsRoundTripTest, RemoteAdminPasswordIsQuotedWhenItNeedsIt) {
    const struct {
        std::string password;
        std::string line;
    } cases[] = {
        {"pw", "admin.enableRemoteAdmin pw\n"},
        {"p w", "admin.enableRemoteAdmin \"p w\"\n"},
        // Never saved as switched on: the file would read back as remote admin open to every client.
        {"", "admin.enableMapVote 1\n"},
    };
    for (const auto& c : cases) {
        s().setRemoteAdmin(true, c.password);
        const std::string text = s().buildAdminSettingsText(m_votes);
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.line) << '"' << c.password << '"';
    }
    s().setRemoteAdmin(true, "p\"w");
    EXPECT_EQ(s().buildAdminSettingsText(m_votes), "");
}

// ---- server settings: every text setting saved, then read back by the load ----

// Gives a setting its value straight through its command object: texts that no script token can hold (quotes)
// still reach a setter this way. The welcome message takes its index first.
void setThroughCommand(const std::string& property, const std::string& value) {
    orn2::ConsoleObject* command = orn2::consoleRegistry.findConsoleObject("game", property);
    ASSERT_NE(command, nullptr) << property;
    const std::string arguments[2] = {"0", value};
    if (property == "setServerWelcomeMessage")
        command->invoke(arguments, 2);
    else
        command->invoke(&value, 1);
}

struct TextCase {
    const char* name;
    std::string property;
    std::string value;
    std::string (*field)(const ServerSettings&);  // the value in the record
    std::string expected;                         // after the save and the load that follows it
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

std::string nameOf(const ServerSettings& s) { return s.serverName; }
std::string passwordOf(const ServerSettings& s) { return s.password; }
std::string reservedOf(const ServerSettings& s) { return s.reservedPassword; }
std::string welcomeOf(const ServerSettings& s) { return s.welcomeLineCount > 0 ? s.welcomeLines[0] : "<none>"; }

class ServerSettingsTextRoundTripTest : public GameSettingsTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ServerSettingsTextRoundTripTest, ReadsBackWhatWasSaved) {
    setThroughCommand(GetParam().property, GetParam().value);
    s().saveServerSettings();
    const std::string saved = read(c_serverSettingsFile);
    ASSERT_FALSE(saved.empty());

    // The load keeps names, passwords and welcome texts over its reset: other values in memory make sure
    // that what is found afterwards came from the file.
    ServerSettings& settings = s().serverSettings();
    settings.serverName = settings.password = settings.reservedPassword = "stale";
    settings.welcomeLines[0] = "stale";
    s().loadServerSettings();
    EXPECT_EQ(GetParam().field(s().getServerSettings()), GetParam().expected) << saved;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ServerSettingsTextRoundTripTest,
    ::testing::Values(
        TextCase{"NameWithBlank", "serverName", "My Server", &nameOf, "My Server"},
        TextCase{"NameWithQuote", "serverName", "My\"Server", &nameOf, "MyServer"},
        TextCase{"NameEmpty", "serverName", "", &nameOf, "Valdrun Server"},
        TextCase{"PasswordWithBlank", "serverPassword", "pass word", &passwordOf, "pass word"},
        TextCase{"PasswordWithQuote", "serverPassword", "pa\"ss", &passwordOf, "pass"},
        TextCase{"PasswordEmpty", "serverPassword", "", &passwordOf, ""},
        TextCase{"ReservedWithBlank", "serverReservedPassword", " vip ", &reservedOf, " vip "},
        TextCase{"ReservedWithQuote", "serverReservedPassword", "v\"ip", &reservedOf, "vip"},
        TextCase{"ReservedEmpty", "serverReservedPassword", "", &reservedOf, ""},
        TextCase{"WelcomeWithBlank", "setServerWelcomeMessage", "be nice", &welcomeOf, "be nice"},
        TextCase{"WelcomeWithQuote", "setServerWelcomeMessage", "say \"hi\"", &welcomeOf, "say hi"},
        TextCase{"WelcomeEmpty", "setServerWelcomeMessage", "", &welcomeOf, ""}));

struct RefusedTextCase {
    const char* name;
    std::string property;  // given the value straight through its command object
    std::string value;
};

void PrintTo(const RefusedTextCase& c, std::ostream* out) { *out << c.name; }

class ServerSettingsRefusedTextTest : public GameSettingsTest,
                                      public ::testing::WithParamInterface<RefusedTextCase> {};

TEST_P(ServerSettingsRefusedTextTest, KeepsTheFileThereNow) {
    write(c_serverSettingsFile, "game.serverName old\n");
    setThroughCommand(GetParam().property, GetParam().value);
    s().saveServerSettings();
    EXPECT_EQ(read(c_serverSettingsFile), "game.serverName old\n");
    EXPECT_EQ(buildServerSettingsScript(s().getServerSettings()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Refused, ServerSettingsRefusedTextTest,
    ::testing::Values(RefusedTextCase{"NameAsVariable", "serverName", "v_name"},
                      RefusedTextCase{"PasswordAsConstant", "serverPassword", "c_pass"},
                      RefusedTextCase{"ReservedAsArrow", "serverReservedPassword", "->"},
                      RefusedTextCase{"AddressAsVariable", "serverIP", "v_address"},
                      RefusedTextCase{"WelcomeAsArrow", "setServerWelcomeMessage", "->"}));

// ---- values too long for their line ----

struct LongTextCase {
    const char* name;
    std::string property;
    size_t longest;  // the longest value whose line the console still reads
    std::string (*field)(const ServerSettings&);
};

void PrintTo(const LongTextCase& c, std::ostream* out) { *out << c.name; }

std::string ipOf(const ServerSettings& s) { return s.serverIP; }
std::string unpureOf(const ServerSettings& s) { return s.unpureMods.empty() ? "" : *s.unpureMods.begin(); }

class ServerSettingsLongTextTest : public GameSettingsTest, public ::testing::WithParamInterface<LongTextCase> {};

// A value whose line would pass the console's 1,022 characters is refused when it is set, with a warning; the
// setting keeps what it had and the rest of the file still saves.
TEST_P(ServerSettingsLongTextTest, IsRefusedWhenSetAndTheFileStillSaves) {
    const LongTextCase& c = GetParam();
    write(c_serverSettingsFile, "game.serverName old\n");
    run("game.serverMaxPlayers 20");
    const std::string longest(c.longest, 'a');
    setThroughCommand(c.property, longest);
    EXPECT_EQ(c.field(s().getServerSettings()), longest);

    vdtest::LogCapture log({orn2::c_DTWarning});
    setThroughCommand(c.property, std::string(c.longest + 1, 'b'));
    EXPECT_EQ(c.field(s().getServerSettings()), longest);
    EXPECT_TRUE(log.contains({"game." + c.property, "1023 characters"})) << ::testing::PrintToString(log.texts());

    s().saveServerSettings();
    const std::string saved = read(c_serverSettingsFile);
    EXPECT_NE(saved.find("game.serverMaxPlayers 20\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find(longest), std::string::npos);
}

// "game." and the name, a blank, and the value (between two quotes but for the address).
INSTANTIATE_TEST_SUITE_P(
    Long, ServerSettingsLongTextTest,
    ::testing::Values(LongTextCase{"Name", "serverName", 1004, &nameOf},
                      LongTextCase{"Password", "serverPassword", 1000, &passwordOf},
                      LongTextCase{"ReservedPassword", "serverReservedPassword", 992, &reservedOf},
                      LongTextCase{"Address", "serverIP", 1008, &ipOf},
                      LongTextCase{"WelcomeLine", "setServerWelcomeMessage", 989, &welcomeOf},
                      LongTextCase{"UnpureMods", "serverUnpureMods", 998, &unpureOf}));

using ServerSettingsLongLineTest = GameSettingsTest;

// Typed in a script, a refused value answers as any value of the wrong kind does.
TEST_F(ServerSettingsLongLineTest, ALongValueInAScriptLineIsAnArgumentOfTheWrongKind) {
    EXPECT_EQ(ask("game.setServerWelcomeMessage 0 " + std::string(990, 'w')),
              "Argument 2 is not a valid std::string!");
    EXPECT_EQ(s().getServerSettings().welcomeLineCount, 0);
    EXPECT_EQ(ask("game.serverName " + std::string(1005, 'n')), "Argument 1 is not a valid std::string!");
}

// ---- the reset of a load ----

class SettingsResetTest : public GameSettingsTest {};

TEST_F(SettingsResetTest, KeepsNamePasswordWelcomeTextsAndUnpureModsOnly) {
    for (const char* line : {"game.serverName Kept", "game.serverPassword kept", "game.serverReservedPassword vip",
                             "game.serverMaxPlayers 10", "game.serverIP 10.0.0.1", "game.serverUnpureMods moda",
                             "game.setServerWelcomeMessage 0 hi", "game.serverOfficialStatsReporting 1",
                             "game.serverMaxAllowedConnectionType CTModem28Kbps", "game.serverKickBack 0.5"})
        run(line);
    s().resetServerSettings();

    const ServerSettings& reset = s().getServerSettings();
    EXPECT_EQ(reset.serverName, "Kept");
    EXPECT_EQ(reset.password, "kept");
    EXPECT_EQ(reset.unpureMods, std::set<std::string>{"moda"});
    EXPECT_EQ(reset.welcomeLines[0], "hi");
    EXPECT_EQ(reset.welcomeLineCount, 0);
    EXPECT_FALSE(reset.officialStatsReporting);
    // Everything else is back to its default.
    ServerSettings expected;
    expected.serverName = "Kept";
    expected.password = "kept";
    expected.unpureMods = {"moda"};
    EXPECT_EQ(buildServerSettingsScript(reset), buildServerSettingsScript(expected));
    EXPECT_EQ(expected.maxPlayers, 32);
    EXPECT_EQ(expected.maxAllowedConnectionType, CTLanT1);
}

// ---- the list services' masters and key ----

// Set by a start-up script before the settings script runs: not saved, kept over the load's reset, reported to the
// listing, and the key is never shown.
TEST_F(SettingsResetTest, ListingMastersAndKeyAreKeptReportedButNeverSaved) {
    const std::string lines[] = {"game.gameSpyMasterServer master.example.invalid:28900",
                                 "game.ASEMasterServer 127.0.0.1", "game.ASESecondaryMasterServer \"second host\"",
                                 "game.ASEFallbackMasterAddress 10.0.0.9", "game.gameSpySecretKey Tq8dLx"};
    const std::string before = buildServerSettingsScript(s().getServerSettings());
    for (const std::string& line : lines) run(line);
    EXPECT_EQ(buildServerSettingsScript(s().getServerSettings()), before);
    EXPECT_EQ(ask("game.gameSpySecretKey"), "****");
    EXPECT_EQ(ask("game.gameSpyMasterServer"), "master.example.invalid:28900");
    // A blank cannot be part of a host name.
    EXPECT_EQ(ask("game.ASESecondaryMasterServer"), "secondhost");

    s().resetServerSettings();
    const ServerReportSettings report = s().getSettingsStore().getReportSettings();
    EXPECT_EQ(report.gameSpyMasterServer, "master.example.invalid:28900");
    EXPECT_EQ(report.ASEMasterServer, "127.0.0.1");
    EXPECT_EQ(report.ASESecondaryMasterServer, "secondhost");
    EXPECT_EQ(report.ASEFallbackMasterAddress, "10.0.0.9");
    EXPECT_EQ(report.gameSpySecretKey, "Tq8dLx");

    run("game.gameSpySecretKey \"\"");
    EXPECT_EQ(ask("game.gameSpySecretKey"), "");
}

// ---- what each client may ask ----

// The limits read back as set, are never saved, are kept over the load's reset, and are what the owner gives the
// game server; a count or quota below 0 is held at 0.
TEST_F(SettingsResetTest, ClientLimitsAreKeptAndGivenToTheGameServerButNeverSaved) {
    const std::optional<ClientLimits> defaults = s().getClientLimits();
    ASSERT_TRUE(defaults.has_value());
    EXPECT_FLOAT_EQ(defaults->renameRate, 4.0f);
    EXPECT_FLOAT_EQ(defaults->teamChangeRate, 4.0f);
    EXPECT_FLOAT_EQ(defaults->voteRate, 1.0f);
    EXPECT_FLOAT_EQ(defaults->chatRate, 10.0f);
    EXPECT_FLOAT_EQ(defaults->radioRate, 4.0f);
    EXPECT_FLOAT_EQ(defaults->kitChangeRate, 2.0f);
    EXPECT_FLOAT_EQ(defaults->spawnRequestRate, 4.0f);
    EXPECT_FLOAT_EQ(defaults->suicideRate, 1.0f);
    EXPECT_FLOAT_EQ(defaults->useRate, 2.0f);
    EXPECT_FLOAT_EQ(defaults->seatChangeRate, 4.0f);
    EXPECT_FLOAT_EQ(defaults->kitPickupRate, 1.0f);
    EXPECT_FLOAT_EQ(defaults->joinTimeOut, 10.0f);
    EXPECT_EQ(defaults->maxJoiningPerAddress, 8);
    EXPECT_EQ(defaults->uploadQuota, 1048576);
    EXPECT_EQ(defaults->totalUploadQuota, 16777216);

    const std::string before = buildServerSettingsScript(s().getServerSettings());
    for (const char* line : {"game.clientRenameRate 2.5", "game.clientTeamChangeRate 0", "game.clientVoteRate 0.5",
                             "game.clientChatRate 20", "game.clientRadioRate 3", "game.clientJoinTimeOut 30",
                             "game.clientMaxJoiningPerAddress -3", "game.clientUploadQuota 4096",
                             "game.clientTotalUploadQuota 65536", "game.clientKitChangeRate 0.25",
                             "game.clientSpawnRequestRate 5", "game.clientSuicideRate 6", "game.clientUseRate 7",
                             "game.clientSeatChangeRate 8", "game.clientKitPickupRate 9"})
        run(line);
    EXPECT_EQ(buildServerSettingsScript(s().getServerSettings()), before);
    EXPECT_EQ(ask("game.clientRenameRate"), "2.5");
    EXPECT_EQ(ask("game.clientMaxJoiningPerAddress"), "0");
    s().resetServerSettings();
    const ClientLimits set = *s().getClientLimits();
    EXPECT_FLOAT_EQ(set.renameRate, 2.5f);
    EXPECT_FLOAT_EQ(set.teamChangeRate, 0.0f);
    EXPECT_FLOAT_EQ(set.voteRate, 0.5f);
    EXPECT_FLOAT_EQ(set.chatRate, 20.0f);
    EXPECT_FLOAT_EQ(set.radioRate, 3.0f);
    EXPECT_FLOAT_EQ(set.kitChangeRate, 0.25f);
    EXPECT_FLOAT_EQ(set.spawnRequestRate, 5.0f);
    EXPECT_FLOAT_EQ(set.suicideRate, 6.0f);
    EXPECT_FLOAT_EQ(set.useRate, 7.0f);
    EXPECT_FLOAT_EQ(set.seatChangeRate, 8.0f);
    EXPECT_FLOAT_EQ(set.kitPickupRate, 9.0f);
    EXPECT_FLOAT_EQ(set.joinTimeOut, 30.0f);
    EXPECT_EQ(set.maxJoiningPerAddress, 0);
    EXPECT_EQ(set.uploadQuota, 4096);
    EXPECT_EQ(set.totalUploadQuota, 65536);
}

// ---- what the game server is handed ----

struct PushCase {
    const char* name;
    std::string line;
    double (*read)(const GameServer&);
    double expected;  // the game server's value, in its own unit
};

void PrintTo(const PushCase& c, std::ostream* out) { *out << c.name; }

class SettingsPushTest : public GameSettingsTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(SettingsPushTest, TheGameServerGetsTheValueInItsUnit) {
    run(GetParam().line);
    GameServer* server = new GameServer();
    s().getSettingsStore().pushTo(*server);
    EXPECT_DOUBLE_EQ(GetParam().read(*server), GetParam().expected);
    server->release();
}

INSTANTIATE_TEST_SUITE_P(
    Pushes, SettingsPushTest,
    ::testing::Values(PushCase{"Rounds", "game.serverNumberOfRounds 7",
                               [](const GameServer& g) -> double { return g.getRoundFlow().getRoundsLeft(); }, 7},
                      PushCase{"SpawnTime", "game.serverSpawnTime 12",
                               [](const GameServer& g) -> double { return g.getRules().timeToNextWave; }, 12},
                      PushCase{"SpawnDelay", "game.serverSpawnDelay 6",
                               [](const GameServer& g) -> double { return g.getRules().spawnDelay; }, 6},
                      PushCase{"StartDelay", "game.serverGameStartDelay 9",
                               [](const GameServer& g) -> double { return g.getRules().delayBeforeStartingGame; }, 9},
                      PushCase{"SoldierFire", "game.serverSoldierFriendlyFire 25",
                               [](const GameServer& g) -> double { return g.getRules().soldierFFRatio; }, 0.25f},
                      PushCase{"VehicleFire", "game.serverVehicleFriendlyFire 75",
                               [](const GameServer& g) -> double { return g.getRules().vehicleFFRatio; }, 0.75f},
                      PushCase{"Tickets", "game.serverTicketRatio 150",
                               [](const GameServer& g) -> double { return g.getRules().ticketRatio; }, 1.5f},
                      PushCase{"AttackerTickets", "game.objectiveAttackerTicketsMod 50",
                               [](const GameServer& g) -> double { return g.getRules().objectiveTicketFactor; }, 0.5f},
                      PushCase{"Choke", "game.serverBandwidthChokeLimit 11",
                               [](const GameServer& g) -> double { return g.getRules().bandwidthChokeLimit; }, 11},
                      PushCase{"ConnectionType", "game.serverMaxAllowedConnectionType CTModem56Kbps",
                               [](const GameServer& g) -> double { return g.getRules().maxAllowedConnectionType; },
                               CTModem56Kbps},
                      PushCase{"NoseCam", "game.serverAllowNoseCam 0",
                               [](const GameServer& g) -> double { return g.getRules().allowNoseCam ? 1 : 2; }, 2},
                      PushCase{"ExternalViews", "game.serverExternalViews 0",
                               [](const GameServer& g) -> double { return g.getRules().externalViews ? 1 : 2; }, 2},
                      PushCase{"AutoBalance", "game.serverAutoBalanceTeams 1",
                               [](const GameServer& g) -> double { return g.getRules().autoBalanceTeam ? 1 : 2; }, 1},
                      PushCase{"KickBack", "game.serverKickBack 0.5",
                               [](const GameServer& g) -> double { return g.getRules().kickBack; }, 0.5},
                      PushCase{"KickBackOnSplash", "game.serverKickBackOnSplash 0.75",
                               [](const GameServer& g) -> double { return g.getRules().kickBackOnSplash; }, 0.75},
                      PushCase{"SoldierSplash", "game.serverSoldierFriendlyFireOnSplash 40",
                               [](const GameServer& g) -> double { return g.getRules().soldierFFRatioOnSplash; }, 0.4f},
                      PushCase{"VehicleSplash", "game.serverVehicleFriendlyFireOnSplash 60",
                               [](const GameServer& g) -> double { return g.getRules().vehicleFFRatioOnSplash; }, 0.6f},
                      PushCase{"TeamKillPunish", "game.serverTKPunishMode 1",
                               [](const GameServer& g) -> double { return g.getRules().tkPunishMode ? 1 : 2; }, 1},
                      PushCase{"CrossHair", "game.serverCrossHairCenterPoint 0",
                               [](const GameServer& g) -> double { return g.getRules().crossHairCenterPoint ? 1 : 2; },
                               2}));

}  // namespace
}  // namespace settingsroundtriptest
}  // namespace kesk::vd::testing
