/*
 * Checks the text a game server reports about itself, by feeding ServerReporter from a fake source
 * and comparing what lands in its host's report table. A test sets fields on the source, asks the
 * host for one category, and the host calls back into the reporter, which reads the source and the
 * global game pointer and writes key and value pairs. Other tests run the services themselves:
 * source first, then init, then startService and think. The game pointer, the reporter instance
 * and the master server settings are process-wide, so tests that change the pointer or the
 * settings put them back.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Game/GameServer/GameServer.h"
#include "Matchmaking/ASEProtocol.h"
#include "Matchmaking/GameSpyHost.h"
#include "Matchmaking/KeyHash.h"
#include "Matchmaking/QueryReport.h"
#include "Matchmaking/ServerReporter.h"
#include "support/LogCapture.h"
#include "support/NetTestClient.h"

namespace kesk::vd {
namespace serverreportertest {
namespace {

using matchmaking::RCBasic;
using matchmaking::RCInfo;
using matchmaking::RCPlayers;
using matchmaking::RCRules;
using matchmaking::RCTeams;
using matchmaking::ReportCategory;

// Every value a test chooses, answered as it stands.
class FakeSource : public ServerReportSource {
public:
    // Hands out a copy, so a field changed on settings is seen at the reporter's next call and not
    // in a copy it already took.
    ServerReportSettings getSettings() const override { return settings; }
    std::string getCurrentLevelName() const override { return level; }
    GamePlayMode getGamePlayMode() const override { return mode; }
    std::string getCurrentModName() const override { return modName; }
    std::string getMapId() const override { return mapId; }
    float getAverageFps() const override { return fps; }
    int32_t getContentCheck() const override { return contentCheck; }
    std::string getUnpureMods() const override { return unpureMods; }
    std::vector<std::string> getActiveMods() const override { return activeMods; }
    int32_t getGameStatus() const override { return status; }
    int32_t getTimeLimit() const override { return timeLimit; }
    double getElapsedTime() const override { return elapsed; }
    float getSpawnDelay() const override { return spawnDelay; }
    bool hasJoinPassword() const override { return password; }
    std::vector<ServerReportPlayer> getPlayers() const override { return players; }
    // Teams are numbered 1 and 2 here, as in the player entries; another number gets a
    // default-built team instead of failing.
    ServerReportTeam getTeam(int32_t team) const override { return team == 1 ? team1 : team == 2 ? team2 : ServerReportTeam(); }
    // Counts its calls so that tests can pin how often the reporter asks: once for each rules
    // refresh, and not at all when the rules are not written.
    uint32_t getProcessorMhz() const override {
        ++mhzReads;
        return mhz;
    }

    ServerReportSettings settings;
    // The underscores matter: the info table shows this level as "Wake Island 2".
    std::string level = "Wake_Island_2";
    GamePlayMode mode = GPM_CQ;
    std::string modName = "vd2740";
    std::string mapId = "m42";
    // The fraction is cut, not rounded, so this reads "33" as averageFPS and falls in band 3,
    // which runs from 30 up to 50.
    float fps = 33.7f;
    int32_t contentCheck = 2;
    std::string unpureMods = "alpha, beta";
    // A single active mod keeps the active_mods key out of the info table; tests that want the key
    // put in a second mod.
    std::vector<std::string> activeMods = {"vd2740"};
    int32_t status = 1;
    int32_t timeLimit = 1200;
    // With the limit of 1200 this leaves 1099.4 seconds, reported as "1099".
    double elapsed = 100.6;
    float spawnDelay = 2.9f;
    bool password = false;
    std::vector<ServerReportPlayer> players;
    // Captures, score and tickets differ within a team and between the teams, so the number in
    // tickets1 or tickets2 shows which of the three the game mode picked.
    ServerReportTeam team1{7, 40, 150};
    ServerReportTeam team2{3, 25, 90};
    uint32_t mhz = 2400;
    // Mutable because the getter that counts is const, as the source interface demands.
    mutable int mhzReads = 0;
};

// The global game: answers the networked-game interface only when asked to.
class FakeGame : public orn2::IBase {
    VD_IMPLEMENT_REFCOUNT

public:
    explicit FakeGame(bool networked) : m_networked(networked) {}
    ~FakeGame() override = default;
    // Answers the plain game interface in both forms, so a test can tell "no game" from "a game
    // that is not networked". The object is returned without a reference being added here.
    orn2::IBase* queryInterface(uint32_t id) override {
        if (id == orn2::IID_IBase || id == IID_IGame || (m_networked && id == IID_IGameNetworked)) return this;
        return nullptr;
    }

private:
    bool m_networked;
};

using Entries = std::map<std::pair<int32_t, std::string>, std::string>;

// The second field of the aggregate is the bot flag, false here. The order of the arguments
// follows the fields of ServerReportPlayer, so a change there must be followed in both helpers.
ServerReportPlayer human(const std::string& name, int32_t kills, int32_t deaths, int32_t score, int32_t ping,
                         int32_t team, const std::string& key) {
    return ServerReportPlayer{name, false, kills, deaths, score, ping, team, key};
}
// Carries nines and a key of its own, so a bot that slipped into the player list would show up in
// the exact comparisons.
ServerReportPlayer bot(const std::string& name) { return ServerReportPlayer{name, true, 9, 9, 9, 9, 1, "botkey"}; }

// A reporter with its host, fed by a fake source, with a networked game in the global pointer. Error-level
// messages are recorded rather than ending anything.
class ServerReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer outlives the fixture while the fake game does not, so the old value is kept
        // and put back in TearDown. A test may point it elsewhere in between without cleaning up.
        m_savedGame = game;
        game = &m_networkedGame;
        // Starts the capture empty, so that a test's expectations cover what is logged from here
        // on.
        m_log.clear();
        m_source.settings.serverName = "Our Server";
        m_source.settings.serverPort = 14600;
        m_source.settings.maxPlayers = 24;
        m_source.settings.dedicated = true;
        m_source.settings.numReservedSlots = 2;
        m_reporter.setSource(&m_source);
        m_reporter.init("127.0.0.1");
        // A fatal failure in SetUp keeps the test body from running, which matters because refresh
        // and info use the host without checking it.
        ASSERT_NE(m_reporter.getHost(), nullptr);
    }
    void TearDown() override {
        game = m_savedGame;
    }

    std::vector<std::string> loggedErrors() const { return m_log.texts(orn2::c_DTError); }
    std::vector<std::string> loggedWarnings() const { return m_log.texts(orn2::c_DTWarning); }

    // The host refills the category through the reporter's callback, as a service asks it to.
    Entries refresh(ReportCategory category) { return refresh(m_reporter, category); }
    // Static and given the reporter, so it also serves tests that build a second one. The result
    // is a copy of the whole category, including keys left from earlier refreshes; two results can
    // therefore be held and compared, but a key missing from the latest write may still be
    // present.
    static Entries refresh(ServerReporter& reporter, ReportCategory category) {
        matchmaking::HostMatchmaking& host = *reporter.getHost();
        switch (category) {
            case RCBasic: host.reportBasic(0); break;
            case RCInfo: host.reportInfo(0); break;
            case RCPlayers: host.reportPlayers(0); break;
            case RCTeams: host.reportTeams(0); break;
            case RCRules: host.reportRules(0); break;
        }
        const auto& map = host.getReportTable().entries(category);
        return Entries(map.begin(), map.end());
    }
    // Reads the table as it stands and refreshes nothing, so a test must call refresh(RCInfo)
    // after changing the source.
    std::string info(const std::string& key) {
        return m_reporter.getHost()->getReportTable().get(RCInfo, key);
    }

    vdtest::LogCapture m_log{orn2::c_DTError, orn2::c_DTWarning};
    FakeGame m_networkedGame{true};
    orn2::IBase* m_savedGame = nullptr;
    FakeSource m_source;
    // Declared after the source and the fake game, so it is destroyed before them and its pointer
    // to the source stays valid for its whole life.
    ServerReporter m_reporter;
};

TEST_F(ServerReporterTest, BasicAndTeamsAreFixedTexts) {
    // Entries are keyed by an index and a name. Single values use index 0, while the team names
    // below use 0 for axis and 1 for allied, one less than the team numbers of the players.
    EXPECT_EQ(refresh(RCBasic), (Entries{{{0, "gamename"}, "valdrun2740"}, {{0, "gamever"}, "v1.6"}}));
    EXPECT_EQ(refresh(RCTeams), (Entries{{{0, "teamname"}, "axis"}, {{1, "teamname"}, "allied"}}));
    EXPECT_EQ(m_reporter.getHost()->getProductName(), "valdrun2740");
    EXPECT_EQ(m_reporter.getHost()->getGameName(), "valdrun2740");
}

TEST_F(ServerReporterTest, InfoCarriesEveryKeyInItsForm) {
    // One bot and two humans give numplayers "2", and two humans against 24 places keep the game
    // mode in its open form.
    m_source.players = {bot("b1"), human("ann", 1, 2, 3, 4, 1, "k1"), human("bo", 0, 0, 0, 0, 2, "k2")};
    m_source.password = true;
    // A second mod brings the info key in, but its value is just a comma; the names themselves are
    // in the rules table.
    m_source.activeMods = {"vd2740", "extra"};
    // The whole table is compared, so a key added to or dropped from the info report fails here.
    // The forms differ by key: dedicated is "2" when set, password is "1", and the times and the
    // frame rate lose their fractions.
    EXPECT_EQ(refresh(RCInfo), (Entries{
                                   {{0, "active_mods"}, ","},
                                   {{0, "averageFPS"}, "33"},
                                   {{0, "content_check"}, "2"},
                                   {{0, "dedicated"}, "2"},
                                   {{0, "gameId"}, "vd2740"},
                                   {{0, "gamemode"}, "openplaying"},
                                   {{0, "gametype"}, "conquest"},
                                   {{0, "hostname"}, "Our Server"},
                                   {{0, "hostport"}, "14600"},
                                   {{0, "mapId"}, "m42"},
                                   {{0, "mapname"}, "Wake Island 2"},
                                   {{0, "maxplayers"}, "24"},
                                   {{0, "numplayers"}, "2"},
                                   {{0, "password"}, "1"},
                                   {{0, "reservedslots"}, "2"},
                                   {{0, "roundTime"}, "1200"},
                                   {{0, "roundTimeRemain"}, "1099"},
                                   {{0, "status"}, "3"},
                                   {{0, "tickets1"}, "150"},
                                   {{0, "tickets2"}, "90"},
                                   {{0, "unpure_mods"}, "alpha, beta"},
                                   {{0, "version"}, "v1.6"},
                               }));
    EXPECT_TRUE(loggedErrors().empty());
}

// The first four fields are the name and the inputs, the rest the expected texts. Note the
// crossing of names: the input status comes out under the key "gamemode", while the key "status"
// holds the frame rate band.
struct InfoCase {
    const char* name;
    GamePlayMode mode;
    int32_t status;
    float fps;
    const char* gametype;
    const char* tickets1;
    const char* tickets2;
    const char* gamemode;
    const char* band;
    const char* averageFps;
};

// Lets the test framework print a failing case by its name rather than as raw bytes.
void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.name; }

class ServerReporterInfoTest : public ServerReporterTest, public ::testing::WithParamInterface<InfoCase> {};

// The mode picks the game type and what the tickets count; the status names the game mode; the frame rate falls
// into its band at each boundary.
TEST_P(ServerReporterInfoTest, ModeStatusAndFrameRate) {
    const InfoCase& c = GetParam();
    m_source.mode = c.mode;
    m_source.status = c.status;
    m_source.fps = c.fps;
    refresh(RCInfo);
    EXPECT_EQ(info("gametype"), c.gametype);
    EXPECT_EQ(info("tickets1"), c.tickets1);
    EXPECT_EQ(info("tickets2"), c.tickets2);
    EXPECT_EQ(info("gamemode"), c.gamemode);
    EXPECT_EQ(info("status"), c.band);
    EXPECT_EQ(info("averageFPS"), c.averageFps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerReporterInfoTest,
    ::testing::Values(InfoCase{"CtfCapturesRoundOver", GPM_CTF, 2, 14.99f, "ctf", "7", "3", "end", "1", "14"},
                      InfoCase{"TdmScoreWaiting", GPM_TDM, 3, 15.0f, "tdm", "40", "25", "pre", "2", "15"},
                      InfoCase{"ConquestTicketsPaused", GPM_CQ, 4, 29.99f, "conquest", "150", "90", "pause", "2", "29"},
                      InfoCase{"CoopTicketsRestarting", GPM_COOP, 5, 30.0f, "coop", "150", "90", "(unknown)", "3",
                               "30"},
                      InfoCase{"ObjectiveTicketsBeforeInit", GPM_OBJECTIVEMODE, 0, 49.99f, "objectivemode", "150",
                               "90", "(unknown)", "3", "49"},
                      InfoCase{"PlayingFastFrames", GPM_CQ, 1, 50.0f, "conquest", "150", "90", "openplaying", "4",
                               "50"}),
    [](const ::testing::TestParamInfo<InfoCase>& item) { return std::string(item.param.name); });

// Any query refreshes the info: an error here would end the server, so it is a warning, and only the first time.
TEST_F(ServerReporterTest, AnUndefinedModeWarnsOnceAndLeavesTypeAndTicketsEmpty) {
    m_source.mode = GPM_UNDEFINED;
    refresh(RCInfo);
    // The second refresh is what proves the warning is not repeated; with one call the comparison
    // below could not tell.
    refresh(RCInfo);
    EXPECT_TRUE(loggedErrors().empty());
    // Compared letter for letter, so a change to the wording in the reporter has to be made here
    // too.
    EXPECT_EQ(loggedWarnings(), std::vector<std::string>{"The game type is not defined and is not defult(=GPM_CQ)."});
    EXPECT_EQ(info("gametype"), "");
    EXPECT_EQ(info("tickets1"), "");
    EXPECT_EQ(info("tickets2"), "");
    // The rest is still written.
    EXPECT_EQ(info("hostname"), "Our Server");
}

// Bots are not counted, so a server full of humans is closed while one with bots filling it stays open.
TEST_F(ServerReporterTest, AFullServerIsClosedAndBotsDoNotCount) {
    m_source.settings.maxPlayers = 2;
    // Two humans against a limit of 2 make the server full. Counting all four entries would still
    // give "closedplaying", so numplayers is checked as well.
    m_source.players = {bot("b1"), human("ann", 0, 0, 0, 0, 1, ""), bot("b2"), human("bo", 0, 0, 0, 0, 2, "")};
    refresh(RCInfo);
    EXPECT_EQ(info("numplayers"), "2");
    EXPECT_EQ(info("gamemode"), "closedplaying");

    // Now the four entries, bots included, equal the limit but the two humans do not, so the
    // server must read as open.
    m_source.settings.maxPlayers = 4;
    refresh(RCInfo);
    EXPECT_EQ(info("gamemode"), "openplaying");

    // Round over: no longer a playing form even when full.
    m_source.settings.maxPlayers = 2;
    m_source.status = 2;
    refresh(RCInfo);
    EXPECT_EQ(info("gamemode"), "end");
}

TEST_F(ServerReporterTest, NoTimeLimitReportsMinusOneAndTheRemainderTruncates) {
    // Zero stands for no limit. The elapsed 100.6 seconds is still set, and subtracting it from
    // zero would give -100, so both keys need the special -1.
    m_source.timeLimit = 0;
    refresh(RCInfo);
    EXPECT_EQ(info("roundTime"), "-1");
    EXPECT_EQ(info("roundTimeRemain"), "-1");

    m_source.timeLimit = 300;
    // 300 - 299.2 leaves 0.8, cut to "0" although the round is still running.
    m_source.elapsed = 299.2;
    refresh(RCInfo);
    EXPECT_EQ(info("roundTime"), "300");
    EXPECT_EQ(info("roundTimeRemain"), "0");
    // Past the limit: toward zero, not down.
    m_source.elapsed = 301.5;
    // 300 - 301.5 is -1.5, which becomes "-1"; rounding down would give "-2". The text is the same
    // as for no time limit, so roundTime is what tells the two apart.
    refresh(RCInfo);
    EXPECT_EQ(info("roundTimeRemain"), "-1");
    // -2.5 becomes "-2", showing that a negative remainder is passed on and not held at -1.
    m_source.elapsed = 302.5;
    refresh(RCInfo);
    EXPECT_EQ(info("roundTimeRemain"), "-2");
}

// The opposite states of the flags set in the full info test: both are written as "0" when off, an
// empty map id is passed through, and a level name without underscores is left alone.
TEST_F(ServerReporterTest, InfoFlagsInTheirOwnForms) {
    m_source.settings.dedicated = false;
    m_source.password = false;
    m_source.mapId = "";
    m_source.level = "plain";
    refresh(RCInfo);
    EXPECT_EQ(info("dedicated"), "0");
    EXPECT_EQ(info("password"), "0");
    EXPECT_EQ(info("mapId"), "");
    EXPECT_EQ(info("mapname"), "plain");
}

TEST_F(ServerReporterTest, ActiveModsShowInInfoOnlyWithMoreThanOne) {
    // This case has to come first: a refresh does not remove keys, so after a run with several
    // mods the count could no longer be 0.
    m_source.activeMods = {"vd2740"};
    EXPECT_EQ(refresh(RCInfo).count({0, "active_mods"}), 0u);
    EXPECT_EQ(refresh(RCRules).at({0, "active_mods"}), "vd2740");

    // Three mods still give the lone comma in the info table, so its value says nothing about how
    // many there are. The rules join the names with a comma and a space, in the source's order.
    m_source.activeMods = {"extra", "vd2740", "zed"};
    refresh(RCInfo);
    EXPECT_EQ(info("active_mods"), ",");
    EXPECT_EQ(refresh(RCRules).at({0, "active_mods"}), "extra, vd2740, zed");

    m_source.activeMods = {};
    // Reading with at() also requires the key to be there: with no mods the rule is written with
    // an empty value, not left out.
    EXPECT_EQ(refresh(RCRules).at({0, "active_mods"}), "");
}

TEST_F(ServerReporterTest, PlayersSkipBotsAndNumberHumansFromZero) {
    // The humans stand at positions 1 and 3 of the source but are listed as 0 and 1, so the index
    // counts the players written, not those read.
    m_source.players = {bot("b1"), human("ann", 5, 2, 14, 48, 1, "key-ann"), bot("b2"),
                        human("bo", 0, 7, -3, 120, 2, "key-bo")};
    m_source.settings.internet = false;
    // The LAN form is taken before the internet one, because a keyhash written once would stay in
    // the table and spoil this exact comparison.
    const Entries lan = refresh(RCPlayers);
    EXPECT_EQ(lan, (Entries{
                       {{0, "deaths"}, "2"},
                       {{0, "kills"}, "5"},
                       {{0, "ping"}, "48"},
                       {{0, "playername"}, "ann"},
                       {{0, "score"}, "14"},
                       {{0, "team"}, "1"},
                       {{1, "deaths"}, "7"},
                       {{1, "kills"}, "0"},
                       {{1, "ping"}, "120"},
                       {{1, "playername"}, "bo"},
                       {{1, "score"}, "-3"},
                       {{1, "team"}, "2"},
                   }));

    // A digest of the identity text is listed on internet games only; the text itself never leaves the server.
    m_source.settings.internet = true;
    const Entries internet = refresh(RCPlayers);
    EXPECT_EQ(internet.at({0, "keyhash"}), matchmaking::keyHashDigest("key-ann"));
    EXPECT_EQ(internet.at({1, "keyhash"}), matchmaking::keyHashDigest("key-bo"));
    EXPECT_NE(internet.at({0, "keyhash"}), internet.at({1, "keyhash"}));
    // Both test keys begin with the text searched for, so a raw key written under whichever name
    // would be found.
    for (const auto& [key, value] : internet) EXPECT_EQ(value.find("key-"), std::string::npos) << key.second;
    // One extra entry for each of the two humans and nothing else, so the internet form is the LAN
    // list plus the digests.
    EXPECT_EQ(internet.size(), lan.size() + 2);
}

TEST_F(ServerReporterTest, RulesCarryEveryKeyInItsForm) {
    // A reference, so the assignments reach the source that the reporter will read.
    ServerReportSettings& s = m_source.settings;
    // Zero game time and -1 rounds are both reported as "unlimited".
    s.gameTime = 0;
    s.scoreLimit = 0;
    s.numberOfRounds = -1;
    // Two different delays are reported: this setting becomes spawn_wave_time, "15s", while
    // spawn_delay comes from the source's own 2.9 seconds, cut to "2s".
    s.spawnTime = 15;
    s.gameStartDelay = 20;
    s.soldierFriendlyFire = 100;
    s.vehicleFriendlyFire = 40;
    s.soldierFriendlyFireOnSplash = 30;
    s.vehicleFriendlyFireOnSplash = 0;
    s.ticketRatio = 75;
    s.allowNoseCam = true;
    s.externalViews = false;
    s.alliedTeamRatio = 3;
    s.axisTeamRatio = 2;
    s.bandwidthChokeLimit = 12;
    s.freeCamera = true;
    s.autoBalanceTeams = false;
    s.nameTagDistance = 50;
    s.nameTagDistanceScope = 300;
    // Fractions are reported as percentages with the rest cut off: 0.25 gives "25%", and 0.999
    // below gives "99%", not "100%".
    s.kickBack = 0.25f;
    s.kickBackOnSplash = 0.999f;
    // Go by the value, not the name: true is reported as "forgive" and false as "punish".
    s.tkPunishMode = true;
    s.hitIndication = true;
    s.coopAiSkill = 65;
    s.coopCpu = 20;
    // Co-op adds ticket_ratio and the two keys about bots, and leaves score_limit out even though
    // a value is set, which makes 29 keys in all.
    m_source.mode = GPM_COOP;
    m_source.activeMods = {"a", "b"};
    EXPECT_EQ(refresh(RCRules), (Entries{
                                    {{0, "active_mods"}, "a, b"},
                                    {{0, "allied_team_ratio"}, "3"},
                                    {{0, "allow_nose_cam"}, "yes"},
                                    {{0, "auto_balance_teams"}, "off"},
                                    {{0, "axis_team_ratio"}, "2"},
                                    {{0, "bandwidth_choke_limit"}, "12"},
                                    {{0, "bot_skill"}, "65%"},
                                    {{0, "content_check"}, "2"},
                                    {{0, "cpu"}, "2400"},
                                    {{0, "cpu_given_to_ai"}, "20%"},
                                    {{0, "external_view"}, "off"},
                                    {{0, "free_camera"}, "on"},
                                    {{0, "game_start_delay"}, "20s"},
                                    {{0, "hit_indicator"}, "on"},
                                    {{0, "kickback"}, "25%"},
                                    {{0, "kickback_on_splash"}, "99%"},
                                    {{0, "name_tag_distance"}, "50"},
                                    {{0, "name_tag_distance_scope"}, "300"},
                                    {{0, "number_of_rounds"}, "unlimited"},
                                    {{0, "soldier_friendly_fire"}, "100%"},
                                    {{0, "soldier_friendly_fire_on_splash"}, "30%"},
                                    {{0, "spawn_delay"}, "2s"},
                                    {{0, "spawn_wave_time"}, "15s"},
                                    {{0, "ticket_ratio"}, "75%"},
                                    {{0, "time_limit"}, "unlimited"},
                                    {{0, "tk_mode"}, "forgive"},
                                    {{0, "unpure_mods"}, "alpha, beta"},
                                    {{0, "vehicle_friendly_fire"}, "40%"},
                                    {{0, "vehicle_friendly_fire_on_splash"}, "0%"},
                                }));
    // Asking for the processor speed belongs to writing the rules, and happens once in each
    // refresh.
    EXPECT_EQ(m_source.mhzReads, 1);
}

// The counterpart of the full rules test: every switch set here takes its other value, and limits
// above zero are written as bare numbers.
TEST_F(ServerReporterTest, RuleLimitsAndSwitchesTheOtherWay) {
    ServerReportSettings& s = m_source.settings;
    s.gameTime = 25;
    s.scoreLimit = 30;
    // Zero rounds is reported as "0"; unlike the game time and the score limit, it does not mean
    // unlimited.
    s.numberOfRounds = 0;
    s.tkPunishMode = false;
    s.allowNoseCam = false;
    s.externalViews = true;
    s.hitIndication = false;
    s.kickBack = 0.0f;
    // The score limit is written in this mode and not in co-op, so at() below would throw if the
    // mode were left as conquest.
    m_source.mode = GPM_TDM;
    const Entries rules = refresh(RCRules);
    EXPECT_EQ(rules.at({0, "time_limit"}), "25");
    EXPECT_EQ(rules.at({0, "score_limit"}), "30");
    EXPECT_EQ(rules.at({0, "number_of_rounds"}), "0");
    EXPECT_EQ(rules.at({0, "tk_mode"}), "punish");
    EXPECT_EQ(rules.at({0, "allow_nose_cam"}), "no");
    EXPECT_EQ(rules.at({0, "external_view"}), "on");
    EXPECT_EQ(rules.at({0, "hit_indicator"}), "off");
    EXPECT_EQ(rules.at({0, "kickback"}), "0%");

    s.scoreLimit = 0;
    EXPECT_EQ(refresh(RCRules).at({0, "score_limit"}), "unlimited");
    // The processor is asked again at each refresh.
    m_source.mhz = 1800;
    EXPECT_EQ(refresh(RCRules).at({0, "cpu"}), "1800");
    // One read for each of the three rules refreshes above, which shows the speed is not
    // remembered between them.
    EXPECT_EQ(m_source.mhzReads, 3);
}

// The flags say whether the mode's rules table must hold score_limit, ticket_ratio, and the pair
// bot_skill and cpu_given_to_ai.
struct ModeKeysCase {
    const char* name;
    GamePlayMode mode;
    bool scoreLimit;
    bool ticketRatio;
    bool coopKeys;
};

void PrintTo(const ModeKeysCase& c, std::ostream* out) { *out << c.name; }

class ServerReporterModeKeysTest : public ServerReporterTest, public ::testing::WithParamInterface<ModeKeysCase> {};

// Each case starts from an empty table, since a refresh never removes what an earlier mode wrote.
TEST_P(ServerReporterModeKeysTest, SomeRulesBelongToSomeModes) {
    const ModeKeysCase& c = GetParam();
    m_source.mode = c.mode;
    const Entries rules = refresh(RCRules);
    EXPECT_EQ(rules.count({0, "score_limit"}), c.scoreLimit ? 1u : 0u);
    EXPECT_EQ(rules.count({0, "ticket_ratio"}), c.ticketRatio ? 1u : 0u);
    EXPECT_EQ(rules.count({0, "bot_skill"}), c.coopKeys ? 1u : 0u);
    EXPECT_EQ(rules.count({0, "cpu_given_to_ai"}), c.coopKeys ? 1u : 0u);
    // 26 keys are written whatever the mode, and the flags add to them as 0 or 1: conquest has 26
    // + 1 = 27, co-op 26 + 1 + 2 = 29. A new rule for all modes means raising the 26.
    EXPECT_EQ(rules.size(), 26u + c.scoreLimit + c.ticketRatio + 2u * c.coopKeys);
}

// Objective mode has no ticket_ratio rule although its info reports tickets. An undefined mode
// still gets the common 26 keys.
INSTANTIATE_TEST_SUITE_P(Modes, ServerReporterModeKeysTest,
                         ::testing::Values(ModeKeysCase{"Ctf", GPM_CTF, true, false, false},
                                           ModeKeysCase{"Conquest", GPM_CQ, false, true, false},
                                           ModeKeysCase{"Tdm", GPM_TDM, true, false, false},
                                           ModeKeysCase{"Coop", GPM_COOP, false, true, true},
                                           ModeKeysCase{"Objective", GPM_OBJECTIVEMODE, false, false, false},
                                           ModeKeysCase{"Undefined", GPM_UNDEFINED, false, false, false}),
                         [](const ::testing::TestParamInfo<ModeKeysCase>& item) {
                             return std::string(item.param.name);
                         });

// Script values far outside the int range are pinned, not converted into nonsense.
TEST_F(ServerReporterTest, HugeFractionsAndDelaysArePinned) {
    // Converting a float outside the int range is undefined in C++, so the value has to be limited
    // first. Times 100 this is far above the top of the range, and the delay below is far under
    // the bottom.
    m_source.settings.kickBack = 1e30f;
    m_source.spawnDelay = -1e30f;
    const Entries rules = refresh(RCRules);
    EXPECT_EQ(rules.at({0, "kickback"}), "2147483647%");
    EXPECT_EQ(rules.at({0, "spawn_delay"}), "-2147483648s");
}

TEST_F(ServerReporterTest, NothingIsWrittenWithoutAGame) {
    game = nullptr;
    // With a player in the source, an empty player list can be put down to the missing game. The
    // fixed texts for the basic and team categories are withheld too.
    m_source.players = {human("ann", 0, 0, 0, 0, 1, "")};
    for (ReportCategory category : {RCBasic, RCInfo, RCPlayers, RCTeams, RCRules})
        EXPECT_TRUE(refresh(category).empty()) << category;
}

TEST_F(ServerReporterTest, InfoAndRulesNeedTheNetworkedGame) {
    // Answers as a game but not as a networked one, which is enough for three of the five
    // categories.
    FakeGame local(false);
    game = &local;
    m_source.players = {human("ann", 0, 0, 0, 0, 1, "")};
    EXPECT_TRUE(refresh(RCInfo).empty());
    EXPECT_TRUE(refresh(RCRules).empty());
    EXPECT_EQ(refresh(RCBasic).size(), 2u);
    // Six entries for the one human: deaths, kills, ping, playername, score and team, with no
    // keyhash.
    EXPECT_EQ(refresh(RCPlayers).size(), 6u);
    EXPECT_EQ(refresh(RCTeams).size(), 2u);
    // The missing interface is noticed before the source is asked for the processor speed.
    EXPECT_EQ(m_source.mhzReads, 0);
}

TEST_F(ServerReporterTest, WithoutASourceOnlyTheFixedCategoriesAreWritten) {
    // The global game is still the networked one from SetUp, so the missing source is the sole
    // reason for the empty categories below.
    ServerReporter bare;
    bare.init("127.0.0.1");
    EXPECT_EQ(refresh(bare, RCBasic).size(), 2u);
    EXPECT_EQ(refresh(bare, RCTeams).size(), 2u);
    EXPECT_TRUE(refresh(bare, RCInfo).empty());
    EXPECT_TRUE(refresh(bare, RCPlayers).empty());
    EXPECT_TRUE(refresh(bare, RCRules).empty());
}

// Three port settings go in and three chosen ports come out; zero as a setting stands for "not
// set".
struct PortsCase {
    const char* name;
    int32_t lanSetting;
    int32_t gameSpySetting;
    int32_t aseSetting;
    uint32_t gameSpy;
    uint32_t lan;
    uint32_t ase;
};

void PrintTo(const PortsCase& c, std::ostream* out) { *out << c.name; }

class ServerReporterPortsTest : public ::testing::TestWithParam<PortsCase> {};

// The choice depends on the settings alone and is a static call, so no reporter, host or global
// game is needed.
TEST_P(ServerReporterPortsTest, ChoosesTheServicePorts) {
    const PortsCase& c = GetParam();
    ServerReportSettings settings;
    settings.gameSpyLANPort = c.lanSetting;
    settings.gameSpyPort = c.gameSpySetting;
    settings.ASEPort = c.aseSetting;
    const ServerReportPorts ports = ServerReporter::choosePorts(settings);
    EXPECT_EQ(ports.gameSpy, c.gameSpy);
    EXPECT_EQ(ports.lan, c.lan);
    EXPECT_EQ(ports.ase, c.ase);
}

// With nothing set the ports are 23000, 22000 and 23000. The LAN port follows its own setting
// only. The other two hang together: 25000 for ASE is dropped while the GameSpy setting is 0, yet
// once that is 24000 the ASE setting is taken as it is, even a 0.
INSTANTIATE_TEST_SUITE_P(
    Settings, ServerReporterPortsTest,
    ::testing::Values(PortsCase{"Defaults", 0, 0, 0, 23000, 22000, 23000},
                      PortsCase{"LanSet", 22100, 0, 0, 23000, 22100, 23000},
                      // The second service's own setting counts only together with the first one's.
                      PortsCase{"AseAloneIgnored", 0, 0, 25000, 23000, 22000, 23000},
                      PortsCase{"BothSet", 0, 24000, 24100, 24000, 22000, 24100},
                      PortsCase{"GameSpySetAseTakesItsZero", 0, 24000, 0, 24000, 22000, 0}),
    [](const ::testing::TestParamInfo<PortsCase>& item) { return std::string(item.param.name); });

TEST(ServerReporterLifeTest, InitAddsTheThreeServicesStoppedAndOnlyOnce) {
    ServerReporter reporter;
    // Constructing a reporter is enough to register it; init is not needed for that.
    EXPECT_EQ(ServerReporter::instance(), &reporter);
    EXPECT_FALSE(reporter.isInitialized());
    EXPECT_EQ(reporter.getHost(), nullptr);
    // Before the host exists these do nothing.
    reporter.think();
    reporter.setGamePort(14567);
    reporter.startService("lan");
    // The port given before init is dropped rather than kept for later, so setGamePort has to be
    // called again once the host exists.
    EXPECT_EQ(reporter.getGamePort(), 0);
    EXPECT_FALSE(reporter.isServiceStarted("lan"));

    FakeSource source;
    source.settings.gameSpyLANPort = vdtest::freeLoopbackUdpPort();
    // A zero would count as unset and send the LAN service to its default port 22000, where it
    // could clash with another program.
    ASSERT_NE(source.settings.gameSpyLANPort, 0);
    reporter.setSource(&source);
    reporter.init("127.0.0.1");
    ASSERT_TRUE(reporter.isInitialized());
    matchmaking::HostMatchmaking* host = reporter.getHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isHost());
    EXPECT_EQ(reporter.getLocalAddress(), "127.0.0.1");
    std::vector<std::string> names;
    for (const matchmaking::ServiceEntry& entry : host->getServices()) {
        names.push_back(entry.name);
        ASSERT_NE(entry.service, nullptr);
        // init creates the services but starts none of them; each needs its own startService.
        EXPECT_FALSE(entry.service->isRunning()) << entry.name;
    }
    // The order of the list is compared too, not just the names.
    EXPECT_EQ(names, (std::vector<std::string>{"gamespy", "lan", "ase"}));

    reporter.setGamePort(14600);
    EXPECT_EQ(host->getGamePort(), 14600u);
    EXPECT_EQ(reporter.getGamePort(), 14600);

    // A second init keeps the host, its services and the first address.
    reporter.init("10.0.0.1");
    EXPECT_EQ(reporter.getHost(), host);
    EXPECT_EQ(host->getServices().size(), 3u);
    EXPECT_EQ(reporter.getLocalAddress(), "127.0.0.1");

    // Started and stopped by exact name, answered by the services themselves.
    reporter.startService("LAN");
    EXPECT_FALSE(reporter.isServiceStarted("lan"));
    reporter.startService("lan");
    EXPECT_TRUE(reporter.isServiceStarted("lan"));
    EXPECT_FALSE(reporter.isServiceStarted("gamespy"));
    EXPECT_FALSE(reporter.isServiceStarted("ase"));
    EXPECT_FALSE(reporter.isServiceStarted("other"));
    reporter.think();
    reporter.stopService("lan");
    EXPECT_FALSE(reporter.isServiceStarted("lan"));
}

// A query on the LAN service's port is answered from what the callbacks write into the table.
TEST_F(ServerReporterTest, ALanQueryIsAnsweredFromTheReport) {
    // A copy of the fixture's source with a port of its own, declared before the reporter so that
    // it outlives it.
    FakeSource source = m_source;
    source.settings.gameSpyLANPort = vdtest::freeLoopbackUdpPort();
    ASSERT_NE(source.settings.gameSpyLANPort, 0);
    ServerReporter reporter;
    reporter.setSource(&source);
    reporter.init("127.0.0.1");
    reporter.startService("lan");
    ASSERT_TRUE(reporter.isServiceStarted("lan"));

    // Left unbound: the first send gives it a port, and the answer comes back to that port.
    const int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(source.settings.gameSpyLANPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Unescaped this is \basic\\info\, asking for two categories in one datagram.
    const std::string query = "\\basic\\\\info\\";
    ASSERT_EQ(::sendto(sock, query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(query.size()));
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (answer.find("\\final\\") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        reporter.think();
        char buffer[2048];
        // Must not block, since a wait here would keep think from being called and the answer from
        // being sent. With nothing there yet the result is -1 and the loop goes round again.
        const ssize_t n = ::recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(sock);
    // Searching backwards from position 0 can match only at the very start, so the basic keys must
    // come first. A timeout shows up here as a failure, with the text received so far.
    EXPECT_EQ(answer.rfind("\\gamename\\valdrun2740\\gamever\\v1.6\\", 0), 0u) << answer;
    EXPECT_NE(answer.find("\\hostname\\Our Server\\"), std::string::npos) << answer;
    EXPECT_NE(answer.find("\\mapname\\Wake Island 2\\"), std::string::npos) << answer;
}

TEST(ServerReporterLifeTest, TheInstanceGoesWithTheReporter) {
    // On the heap so that it can be destroyed before the last check, which expects the global
    // instance to be empty again and not to point at a deleted reporter.
    auto* reporter = new ServerReporter(nullptr);
    EXPECT_EQ(ServerReporter::instance(), reporter);
    reporter->init("127.0.0.1");
    delete reporter;
    EXPECT_EQ(ServerReporter::instance(), nullptr);
}

TEST(ServerReporterMasters, MasterTextsAreAHostWithAnOptionalPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // Without a colon the port is 27900, and an empty text is accepted as an empty host. With a
    // colon the port must be a whole number from 1 to 65535, so 0, 65536, nothing, "12x" and "-5"
    // are refused, as are an empty host before the colon and a second colon.
    const Case cases[] = {
        {"", true, "", 27900},
        {"master.example.invalid", true, "master.example.invalid", 27900},
        {"127.0.0.1:28000", true, "127.0.0.1", 28000},
        {"10.1.2.3:65535", true, "10.1.2.3", 65535},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:", false, "", 0},
        {"host:12x", false, "", 0},
        {"host:-5", false, "", 0},
        {":27900", false, "", 0},
        {"host:1:2", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled with values that no case expects, so a success that left either output untouched
        // would be noticed. After a refusal the outputs are not checked.
        std::string host = "stale";
        uint16_t port = 1;
        EXPECT_EQ(ServerReporter::parseMasterServer(c.text, host, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

// The services take the masters and the key when they start; a value that cannot be used is a warning.
TEST(ServerReporterMasters, SettingsReachTheServicesAndBadOnesAreRefused) {
    vdtest::LogCapture log{orn2::c_DTError, orn2::c_DTWarning};
    ServerReportSettings settings;
    settings.gameSpyMasterServer = "127.0.0.1:28001";
    settings.ASEMasterServer = "127.0.0.2";
    settings.ASESecondaryMasterServer = "127.0.0.3:28003";
    settings.ASEFallbackMasterAddress = "127.0.0.4";
    settings.gameSpySecretKey = "Tq8dLx";
    // A static call that needs no reporter: the values go into process-wide settings, which the
    // query functions below read back.
    ServerReporter::applyListingSettings(settings);
    EXPECT_EQ(matchmaking::gamespy::getQueryReportMasterHost(), "127.0.0.1");
    EXPECT_EQ(matchmaking::gamespy::getQueryReportMasterPort(), 28001);
    const matchmaking::ase::AseMasterServers& ase = matchmaking::ase::getAseMasterServers();
    EXPECT_EQ(ase.primary.host, "127.0.0.2");
    // The text had no port, so the default applies.
    EXPECT_EQ(ase.primary.port, 27900);
    EXPECT_EQ(ase.secondary.host, "127.0.0.3");
    EXPECT_EQ(ase.secondary.port, 28003);
    EXPECT_EQ(ase.primaryFallback, "127.0.0.4");
    EXPECT_EQ(matchmaking::gamespy::getGameSpySecretKey(), "Tq8dLx");
    EXPECT_TRUE(log.empty());

    // 99999 is above 65535. The refused value clears the master taken earlier instead of leaving
    // it in force, as the empty host below shows.
    settings.gameSpyMasterServer = "127.0.0.1:99999";
    settings.ASEMasterServer = "";
    // A host name is refused for the fallback, although the other masters accept one.
    settings.ASEFallbackMasterAddress = "fallback.example.invalid";
    settings.gameSpySecretKey = "";
    ServerReporter::applyListingSettings(settings);
    EXPECT_EQ(matchmaking::gamespy::getQueryReportMasterHost(), "");
    EXPECT_EQ(matchmaking::ase::getAseMasterServers().primary.host, "");
    EXPECT_EQ(matchmaking::ase::getAseMasterServers().primaryFallback, "");
    EXPECT_EQ(matchmaking::gamespy::getGameSpySecretKey(), "");
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
    // One warning each for the bad port and the fallback name. An empty master and an empty key
    // are plain "not set" and warn about nothing.
    EXPECT_EQ(log.count(orn2::c_DTWarning), 2u);
    // The key must stay out of the log whatever happens to the other settings.
    EXPECT_FALSE(log.contains("Tq8dLx"));

    // Puts the process-wide settings back to their defaults, so later tests do not start with
    // these masters.
    ServerReporter::applyListingSettings(ServerReportSettings());
}

// The internet services start one after the other: a refused master is warned about once, and a changed one
// is taken at the next start.
TEST(ServerReporterMasters, AStartTakesTheSourcesMastersAndWarnsOncePerValue) {
    vdtest::LogCapture log{orn2::c_DTWarning};
    ServerReporter reporter;
    FakeSource source;
    source.settings.gameSpyLANPort = vdtest::freeLoopbackUdpPort();
    ASSERT_NE(source.settings.gameSpyLANPort, 0);
    // Port 0 is refused, so this start leaves the master host empty and logs a warning.
    source.settings.gameSpyMasterServer = "127.0.0.1:0";
    reporter.setSource(&source);
    reporter.init("127.0.0.1");
    reporter.startService("lan");
    reporter.stopService("lan");
    // A second start with the same refused value; together with the first it must leave a single
    // warning in the log.
    reporter.startService("lan");
    EXPECT_EQ(log.count(orn2::c_DTWarning), 1u);
    EXPECT_EQ(matchmaking::gamespy::getQueryReportMasterHost(), "");
    reporter.stopService("lan");
    // Changed on the source alone, with no new setSource or init: the reporter reads the settings
    // again at the next start.
    source.settings.gameSpyMasterServer = "127.0.0.1:28005";
    reporter.startService("lan");
    EXPECT_EQ(matchmaking::gamespy::getQueryReportMasterHost(), "127.0.0.1");
    EXPECT_EQ(matchmaking::gamespy::getQueryReportMasterPort(), 28005);
    reporter.stopService("lan");
    ServerReporter::applyListingSettings(ServerReportSettings());
}

}  // namespace
}  // namespace serverreportertest
}  // namespace kesk::vd
