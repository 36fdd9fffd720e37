/*
 * Checks the report that a server gives about itself, from the set-up's state down to the keys and
 * texts in the reporter's table. The set-up acts as the reporter's source, and its values come
 * from the settings, the level list, the game server, the score manager and the network server. A
 * test changes one of these, calls refresh() for a category and compares the copied entries.
 * Without a refresh the table keeps its earlier values. The fixture replaces global objects, so
 * the order of building up and tearing down matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/RefPtr.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/World/ScoreManager.h"
#include "Engine/World/ScoreSystemModule.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Game/GameServer/GameServer.h"
#include "Matchmaking/ServerReporter.h"
#include "SetupFilesFixture.h"
#include "VDMainNewRend/SetupServerReport.h"
#include "support/NetTestClient.h"

namespace kesk::vd::testing {
namespace setupserverreporttest {
namespace {

using matchmaking::RCInfo;
using matchmaking::RCPlayers;
using matchmaking::RCRules;
using matchmaking::ReportCategory;
using Entries = std::map<std::pair<int32_t, std::string>, std::string>;

// The set-up's source behind a reporter, with a game server of the test's own handed to the set-up and a
// class manager that can make it a network server.
class SetupServerReportTest : public SetupFilesTest {
protected:
    void SetUp() override {
        SetupFilesTest::SetUp();
        // The class manager is a global shared with other tests. The old one is put back in
        // TearDown.
        m_savedClassManager = orn2::classManager;
        orn2::classManager = static_cast<orn2::IClassManager*>(new orn2::ClassManager());
        orn2::IModule* protocol = new orn2::io::ProtocolModule();
        orn2::classManager->registerModule(protocol);
        // Drops the reference from creation once the class manager has the module, so the module's
        // lifetime is tied to the manager.
        protocol->release();
        // Created only when there is none yet. TearDown does not remove it, so later tests in the
        // process use the same one.
        if (!::kesk::network::socketManager) ::kesk::network::socketManager = ::kesk::network::createSocketManager();
        // The raw pointer is kept for convenience only. The set-up holds the reference, so the
        // pointer is valid until setGame(nullptr).
        m_server = new GameServer();
        s().setGame(orn2::RefPtr<GameServer>::adopt(m_server));
        // The source is set before init, so it is already in place when the reporter starts.
        m_reporter.setSource(&setupServerReportSource());
        m_reporter.init("127.0.0.1");
    }
    void TearDown() override {
        // The server is shut down while the test's class manager is still in place. Only then is
        // the game dropped, the manager released and the old one put back.
        m_server->shutdown();
        s().setGame(nullptr);
        orn2::classManager->release();
        orn2::classManager = m_savedClassManager;
        SetupFilesTest::TearDown();
    }
    // Rebuilds one category and returns a copy, so a later refresh does not change a result
    // already taken. Other categories keep the values of their own last refresh.
    Entries refresh(ReportCategory category) {
        matchmaking::HostMatchmaking& host = *m_reporter.getHost();
        if (category == RCInfo) host.reportInfo(0);
        if (category == RCPlayers) host.reportPlayers(0);
        if (category == RCRules) host.reportRules(0);
        const auto& map = host.getReportTable().entries(category);
        return Entries(map.begin(), map.end());
    }

    orn2::IClassManager* m_savedClassManager = nullptr;
    // Owned by the set-up.
    GameServer* m_server = nullptr;
    ServerReporter m_reporter;
};

// Every setting gets a value of its own, so a field read for another shows in the report.
TEST_F(SetupServerReportTest, TheSettingsTheSetUpAndTheGameServerFillTheReport) {
    // A reference to the live settings, not a copy. The port values written near the end of the
    // test reach the source through it.
    ServerSettings& settings = s().serverSettings();
    settings.serverName = "Set Up Server";
    settings.serverPort = 14601;
    settings.maxPlayers = 31;
    settings.dedicated = false;
    settings.numReservedSlots = 4;
    settings.gameTime = 45;
    settings.scoreLimit = 77;
    settings.numberOfRounds = 6;
    settings.spawnTime = 17;
    settings.gameStartDelay = 23;
    settings.soldierFriendlyFire = 91;
    settings.vehicleFriendlyFire = 82;
    settings.soldierFriendlyFireOnSplash = 73;
    settings.vehicleFriendlyFireOnSplash = 64;
    settings.ticketRatio = 55;
    settings.allowNoseCam = false;
    settings.externalViews = true;
    settings.alliedTeamRatio = 5;
    settings.axisTeamRatio = 7;
    settings.bandwidthChokeLimit = 8;
    settings.freeCamera = true;
    settings.autoBalanceTeams = true;
    settings.nameTagDistance = 41;
    settings.nameTagDistanceScope = 212;
    // Fractions are reported as whole percentages: 0.5 becomes "50%", and 0.125, which is 12.5
    // percent, becomes "12%".
    settings.kickBack = 0.5f;
    settings.kickBackOnSplash = 0.125f;
    settings.tkPunishMode = true;
    settings.hitIndication = false;
    settings.coopAiSkill = 66;
    settings.coopCpu = 33;
    s().setServerContentCheck(2);
    // The names are reported in small letters, as "other, third", in both the info and the rules.
    s().setServerUnpureMods("Other, Third");
    s().setGamePlayMode(GPM_COOP);
    // The underscore in the level name is reported as a blank, so the map name becomes "Big
    // Sample".
    s().setCurrentLevelEntry(MapListEntry{"Big_Sample", GPM_COOP, "vd2740"});
    s().getActiveMods() = {"vd2740", "addon"};
    // The map id does not come from the level entry above but from the level selected in this
    // list, so the list must stay alive while the report is made.
    menu::LevelListScanner levels;
    levels.addLevel({"vd2740/levels/big_sample/", "Big_Sample", "mapBig"});
    levels.selectLevel("Big_Sample");
    ASSERT_EQ(s().getMapId(), "mapBig");
    m_server->init();
    // The 900 seconds appear both as the round time and as the time remaining, because no round
    // time has been used up yet.
    m_server->setRules(900, 0, 0, 31);
    // Reported as "4s": the half second does not appear.
    m_server->setRule<&GameRules::spawnDelay>(4.5f);

    // The whole map is compared, so an additional or missing key fails the test just as a wrong
    // value does. A new key in the report has to be added here.
    EXPECT_EQ(refresh(RCInfo), (Entries{
                                   {{0, "active_mods"}, ","},
                                   {{0, "averageFPS"}, "0"},
                                   {{0, "content_check"}, "2"},
                                   {{0, "dedicated"}, "0"},
                                   {{0, "gameId"}, s().getCurrentModName()},
                                   {{0, "gamemode"}, "pre"},
                                   {{0, "gametype"}, "coop"},
                                   {{0, "hostname"}, "Set Up Server"},
                                   {{0, "hostport"}, "14601"},
                                   {{0, "mapId"}, "mapBig"},
                                   {{0, "mapname"}, "Big Sample"},
                                   {{0, "maxplayers"}, "31"},
                                   {{0, "numplayers"}, "0"},
                                   {{0, "password"}, "0"},
                                   {{0, "reservedslots"}, "4"},
                                   {{0, "roundTime"}, "900"},
                                   {{0, "roundTimeRemain"}, "900"},
                                   {{0, "status"}, "1"},
                                   {{0, "tickets1"}, "0"},
                                   {{0, "tickets2"}, "0"},
                                   {{0, "unpure_mods"}, "other, third"},
                                   {{0, "version"}, "v1.6"},
                               }));
    // The processor speed depends on the machine, so the expected text is read at run time and not
    // written as a constant.
    const std::string mhz = std::to_string(orn2::io::readCpuMhz(orn2::io::defaultCpuSources().cpuInfoPath));
    // Units are part of the text: shares end in "%" and delays in "s", while the time limit, the
    // team ratios and the distances are plain numbers.
    EXPECT_EQ(refresh(RCRules), (Entries{
                                    {{0, "active_mods"}, "addon, vd2740"},
                                    {{0, "allied_team_ratio"}, "5"},
                                    {{0, "allow_nose_cam"}, "no"},
                                    {{0, "auto_balance_teams"}, "on"},
                                    {{0, "axis_team_ratio"}, "7"},
                                    {{0, "bandwidth_choke_limit"}, "8"},
                                    {{0, "bot_skill"}, "66%"},
                                    {{0, "content_check"}, "2"},
                                    {{0, "cpu"}, mhz},
                                    {{0, "cpu_given_to_ai"}, "33%"},
                                    {{0, "external_view"}, "on"},
                                    {{0, "free_camera"}, "on"},
                                    {{0, "game_start_delay"}, "23s"},
                                    {{0, "hit_indicator"}, "off"},
                                    {{0, "kickback"}, "50%"},
                                    {{0, "kickback_on_splash"}, "12%"},
                                    {{0, "name_tag_distance"}, "41"},
                                    {{0, "name_tag_distance_scope"}, "212"},
                                    {{0, "number_of_rounds"}, "6"},
                                    {{0, "soldier_friendly_fire"}, "91%"},
                                    {{0, "soldier_friendly_fire_on_splash"}, "73%"},
                                    {{0, "spawn_delay"}, "4s"},
                                    {{0, "spawn_wave_time"}, "17s"},
                                    {{0, "ticket_ratio"}, "55%"},
                                    {{0, "time_limit"}, "45"},
                                    {{0, "tk_mode"}, "forgive"},
                                    {{0, "unpure_mods"}, "other, third"},
                                    {{0, "vehicle_friendly_fire"}, "82%"},
                                    {{0, "vehicle_friendly_fire_on_splash"}, "64%"},
                                }));
    // Nobody is admitted yet.
    EXPECT_TRUE(refresh(RCPlayers).empty());

    // The list-service ports come from the same settings.
    settings.gameSpyLANPort = 22222;
    settings.gameSpyPort = 23333;
    settings.ASEPort = 23444;
    // The ports are taken from the settings the source hands out. Three different numbers make a
    // mix-up between the list services visible.
    const ServerReportPorts ports = ServerReporter::choosePorts(setupServerReportSource().getSettings());
    EXPECT_EQ(ports.lan, 22222u);
    EXPECT_EQ(ports.gameSpy, 23333u);
    EXPECT_EQ(ports.ase, 23444u);
}

// The teams' values come from the score manager by mode, and the time left from the round's simulation clock.
TEST_F(SetupServerReportTest, TeamsAndTimeLeftFollowTheRound) {
    // The score manager is global, so the old one is kept and put back at the end.
    orn2::world::IScoreManager* saved = orn2::world::scoreManager;
    auto* scores = static_cast<orn2::world::IScoreManager*>(
        orn2::createObject<orn2::world::ScoreManager>(orn2::world::IID_IScoreManager, 0));
    orn2::world::scoreManager = scores;
    const struct {
        // No two numbers in the table are equal, so each text in the report can be traced to one
        // team and one kind of count.
        int32_t team, captures, score, tickets;
    } teams[] = {{1, 2, 31, 100}, {2, 5, 17, 80}};
    for (const auto& t : teams) {
        // A reference into the manager's own record: the writes below are what the report later
        // reads.
        orn2::world::TeamScore& record = scores->getTeamScore(t.team);
        record.counters[orn2::world::SCCaptures] = t.captures;
        record.counters[orn2::world::SCScore] = t.score;
        record.setTickets(t.tickets);
    }
    m_server->init();
    const struct {
        // Capture the flag reports captures, team deathmatch the score, and the next three modes
        // the tickets. An undefined mode reports empty text.
        GamePlayMode mode;
        const char* tickets1;
        const char* tickets2;
    } modes[] = {{GPM_CTF, "2", "5"},     {GPM_TDM, "31", "17"},          {GPM_CQ, "100", "80"},
                 {GPM_COOP, "100", "80"}, {GPM_OBJECTIVEMODE, "100", "80"}, {GPM_UNDEFINED, "", ""}};
    for (const auto& m : modes) {
        s().setGamePlayMode(m.mode);
        const Entries info = refresh(RCInfo);
        // at() throws when the key is missing, so the entry has to exist even for the undefined
        // mode, where its text is empty.
        EXPECT_EQ(info.at({0, "tickets1"}), m.tickets1) << m.mode;
        EXPECT_EQ(info.at({0, "tickets2"}), m.tickets2) << m.mode;
    }

    s().setGamePlayMode(GPM_CQ);
    m_server->setRules(900, 0, 0, 31);
    m_server->setGameStatus(1);
    // 2.5 seconds are about 75 steps of 1/30 second. The limit of 1000 steps lets the test fail
    // instead of running forever if the round clock stands still.
    for (int i = 0; i < 1000 && m_server->getRoundFlow().getRoundTime() < 2.5; ++i)
        m_server->simulateFrame(1.0f / 30.0f);
    ASSERT_EQ(m_server->getGameStatus(), 1);
    // Keeps the expected number certain: with 2.5 to 2.6 seconds gone, between 897.4 and 897.5
    // remain, which gives 897 whole seconds.
    ASSERT_LT(m_server->getRoundFlow().getRoundTime(), 2.6);
    // 900 s less 2.5 and a little: the whole seconds left.
    EXPECT_EQ(refresh(RCInfo).at({0, "roundTimeRemain"}), "897");

    // The global is put back before the release, so it does not point to a released object.
    orn2::world::scoreManager = saved;
    scores->release();
}

TEST_F(SetupServerReportTest, TheJoinPasswordIsTheNetworkServers) {
    s().setGamePlayMode(GPM_CQ);
    // A port found free at run time avoids a clash with other programs on the machine. 0 means
    // that none was found.
    const uint16_t port = vdtest::freeLoopbackUdpPort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(m_server->startServer("127.0.0.1", port, "", 0));
    // The returned copy is not needed here. The call is made to rebuild the table that the next
    // line reads.
    refresh(RCInfo);
    EXPECT_EQ(m_reporter.getHost()->getReportTable().get(RCInfo, "password"), "0");
    // Changed on the running network server and not in the set-up's settings. The next refresh
    // must pick it up, and the report tells only whether there is a password, as "0" or "1", not
    // its text.
    m_server->getHostSettings().setServerPassword("letmein");
    refresh(RCInfo);
    EXPECT_EQ(m_reporter.getHost()->getReportTable().get(RCInfo, "password"), "1");
}

}  // namespace
}  // namespace setupserverreporttest
}  // namespace kesk::vd::testing
