#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AI/AIMain.h"
#include "Engine/Core/ClassManager.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/Tool/LevelListScanner.h"
#include "Game/GameServer/GameServer.h"
#include "GameSettingsFixture.h"
#include "HostingSettingsFixture.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Module.h"
#include "VDMainNewRend/FrameServices.h"
#include "VDMainNewRend/RemoteConsoleServer.h"
#include "VDMainNewRend/SetupOperations.h"
#include "support/NetTestClient.h"
#include "support/RemoteConsoleWire.h"

namespace kesk::vd::testing {
namespace networkstarttest {
namespace {

using NetworkStartTest = HostingSettingsTest;

TEST_F(NetworkStartTest, PushesTheSettingsAndHostsOnTheConfiguredPort) {
    ServerSettings& settings = s().serverSettings();
    settings.gameTime = 3;
    settings.maxPlayers = 20;
    settings.soldierFriendlyFire = 100;
    settings.vehicleFriendlyFire = 40;
    settings.ticketRatio = 50;
    settings.objectiveAttackerTicketsMod = 250;
    settings.soldierFriendlyFireOnSplash = 10;
    settings.vehicleFriendlyFireOnSplash = 0;
    settings.axisTeamRatio = 2;
    settings.alliedTeamRatio = 3;
    settings.nameTagDistance = 60;
    settings.nameTagDistanceScope = 250;
    settings.kickBack = 0.25f;
    settings.internet = false;
    s().setGamePlayMode(GPM_TDM);

    EXPECT_TRUE(s().startNetwork());
    GameServer* g = server();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getTimeLimit(), 180);
    EXPECT_EQ(g->getMaxNrOfPlayers(), 20);
    EXPECT_FLOAT_EQ(g->getRules().soldierFFRatio, 1.0f);
    EXPECT_FLOAT_EQ(g->getRules().vehicleFFRatio, 0.4f);
    EXPECT_FLOAT_EQ(g->getRules().ticketRatio, 0.5f);
    EXPECT_FLOAT_EQ(g->getRules().objectiveTicketFactor, 2.5f);
    EXPECT_FLOAT_EQ(g->getRules().soldierFFRatioOnSplash, 0.1f);
    EXPECT_FLOAT_EQ(g->getRules().vehicleFFRatioOnSplash, 0.0f);
    // Team 1 is the axis.
    EXPECT_FLOAT_EQ(g->getRules().teamRatio1, 2.0f);
    EXPECT_FLOAT_EQ(g->getRules().teamRatio2, 3.0f);
    // The settings' pair replaces the one pushed before hosting.
    EXPECT_FLOAT_EQ(g->getMaxNameTagDistance(), 60.0f);
    EXPECT_FLOAT_EQ(g->getMaxNameTagDistanceScope(), 250.0f);
    EXPECT_FLOAT_EQ(g->getRules().kickBack, 0.25f);
    EXPECT_EQ(g->getGameModeScript(), "tdm.con");
    EXPECT_EQ(g->getGamePlayMode(), GPM_TDM);
    EXPECT_TRUE(g->isHosting());
    EXPECT_EQ(g->getHostSettings().getLocalAddress(), "127.0.0.1");

    EXPECT_TRUE(m_reporter->isInitialized());
    EXPECT_EQ(m_reporter->getLocalAddress(), g->getHostSettings().getLocalAddress());
    EXPECT_EQ(m_reporter->getGamePort(), settings.serverPort);
    EXPECT_TRUE(m_reporter->isServiceStarted("lan"));
    EXPECT_FALSE(m_reporter->isServiceStarted("gamespy"));
    EXPECT_FALSE(m_reporter->isServiceStarted("ase"));

    // A second start keeps the running game.
    orn2::IBase* first = game;
    EXPECT_FALSE(s().startNetwork());
    EXPECT_EQ(game, first);
}

// The scripts a level load asks for, in order, on a level of only an init script.
std::vector<std::string> levelScripts(const std::string& level, const std::string& modeScript, GamePlayMode mode) {
    std::vector<std::string> scripts = {"vd2740/Game/GlobalSpawnGroups.con", level + "Init.con",
                                        "Animations/AnimationStates.con", level + modeScript,
                                        level + "StaticObjects.con", "Vd2740/Game/MaterialManagerSettings.con"};
    if (mode == GPM_CTF) scripts.push_back("Vd2740/Game/ScoreManagerSettingsCTF.con");
    if (mode == GPM_TDM) scripts.push_back("Vd2740/Game/ScoreManagerSettingsTDM.con");
    scripts.push_back("Vd2740/Game/ScoreManagerSettings.con");
    return scripts;
}

struct ModeCase {
    const char* name;
    GamePlayMode mode;
    const char* script;
    bool aiScripts;
};

void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class NetworkStartModeTest : public NetworkStartTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NetworkStartModeTest, RunsTheScriptsInOrderAndNamesTheModeScript) {
    const ModeCase& c = GetParam();
    s().setGamePlayMode(c.mode);
    m_runner.requested.clear();
    EXPECT_TRUE(s().startNetwork());
    ASSERT_NE(server(), nullptr);
    EXPECT_EQ(server()->getGameModeScript(), c.script);
    EXPECT_EQ(server()->getGamePlayMode(), c.mode);
    std::vector<std::string> expected = {"Vd2740/Game/Init.con", s().getSettingsPath("Settings/AdminSettings.con")};
    if (c.aiScripts) {
        expected.push_back("Vd2740/Game/AIDefault.con");
        expected.push_back("Vd2740/Game/AIBehaviours.con");
    }
    for (const std::string& script : levelScripts(s().getGameLevelPath(), c.script, c.mode))
        expected.push_back(script);
    // The server's own start-up script ends the start of hosting, before the ban list is read.
    expected.push_back(s().getSettingsPath("Settings/ServerAutoexec.con"));
    expected.push_back(s().getSettingsPath("Settings/banlist.con"));
    EXPECT_EQ(m_runner.requested, expected);
    EXPECT_TRUE(m_reporter->isServiceStarted("gamespy"));
    EXPECT_TRUE(m_reporter->isServiceStarted("ase"));
    EXPECT_FALSE(m_reporter->isServiceStarted("lan"));
}

INSTANTIATE_TEST_SUITE_P(Modes, NetworkStartModeTest,
                         ::testing::Values(ModeCase{"Ctf", GPM_CTF, "ctf.con", false},
                                           ModeCase{"Conquest", GPM_CQ, "conquest.con", false},
                                           ModeCase{"Coop", GPM_COOP, "coop.con", true},
                                           ModeCase{"Objective", GPM_OBJECTIVEMODE, "ObjectiveMode.con", false}),
                         [](const ::testing::TestParamInfo<ModeCase>& item) { return std::string(item.param.name); });

// What the network start's last steps called, in order.
std::vector<std::string> g_calls;

struct RecordingServices : IFrameServices {
    double share = 0.0;
    void updateObjects(float) override {}
    void updateFileManager() override {}
    void updateFileChangeManager() override {}
    void sleep(int32_t) override {}
    void postStartObjects() override { g_calls.push_back(setup->isNetworkStarted() ? "post-start" : "too early"); }
    void setAISystemQuotient(double value) override {
        share = value;
        g_calls.push_back("ai share");
    }
    void destroyAllObjects() override {}
    void releaseAllGeometries() override {}
    void removeAllTemplates() override {}
};

TEST_F(NetworkStartTest, PicksTheLevelRecordAndEndsWithThePostStartPass) {
    menu::LevelListScanner levels;
    levels.addLevel({"vd2740/levels/other/", "other", "mapOther"});
    levels.addLevel({"vd2740/levels/sample/", "Sample", "mapSample"});
    s().setCurrentLevelEntry(MapListEntry{"sample", GPM_CQ, "vd2740"});
    s().setGamePlayMode(GPM_CQ);
    g_calls.clear();
    RecordingServices services;
    s().setFrameServices(&services);

    EXPECT_TRUE(s().startNetwork());
    EXPECT_EQ(s().getMapId(), "mapSample");
    EXPECT_EQ(g_calls, std::vector<std::string>{"post-start"});
    // The game waits before its first round.
    EXPECT_EQ(server()->getGameStatus(), 3);
}

// A new network game starts from an empty world, before the network is up.
struct EmptyingServices : RecordingServices {
    void destroyAllObjects() override { g_calls.push_back(setup->isNetworkStarted() ? "too late" : "empty world"); }
};

TEST_F(NetworkStartTest, TheWorldIsEmptiedBeforeTheNetworkGameStarts) {
    s().setGamePlayMode(GPM_CQ);
    g_calls.clear();
    EmptyingServices services;
    s().setFrameServices(&services);
    EXPECT_TRUE(s().startNetwork());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"empty world", "post-start"}));
}

TEST_F(NetworkStartTest, ALevelMissingFromTheListLeavesNoCurrentRecord) {
    menu::LevelListScanner levels;
    levels.addLevel({"vd2740/levels/other/", "other", "mapOther"});
    levels.selectLevel("other");
    s().setCurrentLevelEntry(MapListEntry{"sample", GPM_CQ, "vd2740"});
    s().setGamePlayMode(GPM_CQ);
    EXPECT_TRUE(s().startNetwork());
    EXPECT_EQ(levels.getCurrentLevel(), nullptr);
    EXPECT_EQ(s().getMapId(), "");
}

TEST_F(NetworkStartTest, CooperativeGivesTheAiItsShare) {
    RecordingServices services;
    s().setFrameServices(&services);
    s().serverSettings().coopCpu = 35;
    s().setGamePlayMode(GPM_COOP);
    EXPECT_TRUE(s().startNetwork());
    EXPECT_DOUBLE_EQ(services.share, 0.35) << "the setting is a per cent, the share a fraction of the frame";
}

// The shipped 20 per cent reaches the running AI as a fifth of each frame, not twenty frames' time.
TEST_F(NetworkStartTest, ACooperativeRoundsAiGetsAFifthOfEachFrame) {
    ai::AIMain main;
    ASSERT_EQ(ai::AIMain::getInstance(), &main);
    SystemFrameServices services;
    s().setFrameServices(&services);
    ASSERT_EQ(s().serverSettings().coopCpu, 20);
    s().setGamePlayMode(GPM_COOP);
    EXPECT_TRUE(s().startNetwork());
    EXPECT_DOUBLE_EQ(main.getAISystemQuotient(), 0.2);
    // The bots' budget of a 30 Hz frame: 1/30 x 0.2 x 0.95 while no strategic AI runs.
    main.advanceTime(1.0f / 30.0f);
    EXPECT_TRUE(main.update());
    EXPECT_NEAR(main.getBotManagerTime(), 0.0063333, 1e-7);
}

TEST_F(NetworkStartTest, NameTagMaximaOfTheGameClampTheSetUpsDistances) {
    ServerSettings& settings = s().serverSettings();
    settings.nameTagDistance = 75;
    settings.nameTagDistanceScope = 300;
    s().setGamePlayMode(GPM_CQ);
    EXPECT_TRUE(s().startNetwork());
    s().setNameTagDistance(500.0f, 500.0f);
    EXPECT_FLOAT_EQ(s().getNameTagDistances()->nearDistance, 75.0f);
    EXPECT_FLOAT_EQ(s().getNameTagDistances()->farDistance, 300.0f);
    // Lowered maxima lower the stored pair at once.
    server()->setMaxNameTagDistance(40.0f, 100.0f);
    EXPECT_FLOAT_EQ(s().getNameTagDistances()->nearDistance, 40.0f);
    EXPECT_FLOAT_EQ(s().getNameTagDistances()->farDistance, 100.0f);
}

TEST_F(NetworkStartTest, TheAdminSettingsStartTheRemoteConsole) {
    const uint16_t port = vdtest::freeLoopbackTcpPort();
    ASSERT_NE(port, 0);
    // Switched on by a script that ran before the game existed: the game's initialisation clears it.
    run("admin.enableRemoteConsole early secret " + std::to_string(port));
    EXPECT_TRUE(s().isRemoteConsoleSwitchedOn());
    write(c_adminSettingsFile, "admin.enableRemoteConsole bob secret " + std::to_string(port) + "\n");
    s().setGamePlayMode(GPM_CQ);

    EXPECT_TRUE(s().startNetwork());
    EXPECT_EQ(s().getRemoteConsoleUser(), "bob");
    RemoteConsoleServer* console = s().getRemoteConsoleServer();
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(console->isListening());
    EXPECT_EQ(console->getListenPort(), port);
    EXPECT_EQ(ask("admin.getRemoteConsoleEnabled"), "1");
    std::vector<std::string> names;
    for (const auto& entry : console->getServices()) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"ConsoleInfo", "ConsoleMessage", "ConsoleRun", "LogService"}));
    // A second start while it runs keeps the running server.
    EXPECT_TRUE(s().startRemoteConsole("other", "login", port + 1));
    EXPECT_EQ(s().getRemoteConsoleServer(), console);

    // The game's message to all players becomes an info line while a connection is open and the feed is on.
    ConsoleInfoServer& info = s().getConsoleInfoServer();
    info.setClientCount(1);
    s().sayAll("hello");
    run("admin.enableConsoleInfoServer");
    s().sayAll("welcome");
    run("admin.serverMessage \"from the admin\"");
    vdtest::rcon::Lines pending;
    info.collectPending(pending);
    EXPECT_EQ(pending, (vdtest::rcon::Lines{"Msg : welcome", "Msg : from the admin"}));
    info.setClientCount(0);
    run("admin.disableConsoleInfoServer");
}

// Whether a UDP socket could bind the loopback port now, that is whether nothing hosts on it.
bool udpPortIsFree(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// "game.disconnect" closes the game port while the game goes on; "game.startServer" opens it again and runs the
// server's start-up script once more, and refuses while hosting.
TEST_F(NetworkStartTest, HostingStopsAndStartsAgainFromTheConsole) {
    const auto port = static_cast<uint16_t>(s().serverSettings().serverPort);
    s().setGamePlayMode(GPM_CQ);
    ASSERT_TRUE(s().startNetwork());
    EXPECT_FALSE(udpPortIsFree(port));
    const std::string start = "game.startServer 127.0.0.1 " + std::to_string(port);
    EXPECT_EQ(ask(start), "0") << "already hosting";

    EXPECT_EQ(ask("game.disconnect"), "");
    EXPECT_FALSE(server()->isHosting());
    EXPECT_TRUE(udpPortIsFree(port));
    server()->update(2, 1.0f / 30.0f);
    EXPECT_EQ(server()->getTickCounter(), 2) << "the game runs on without a network";

    m_runner.requested.clear();
    EXPECT_EQ(ask(start), "1");
    EXPECT_TRUE(server()->isHosting());
    EXPECT_FALSE(udpPortIsFree(port));
    // Hosting again loads the level again before the start-up script.
    std::vector<std::string> expected = levelScripts(s().getGameLevelPath(), "conquest.con", GPM_CQ);
    expected.push_back(s().getSettingsPath("Settings/ServerAutoexec.con"));
    EXPECT_EQ(m_runner.requested, expected);
    vdtest::NetTestClient client;
    client.setPump([this] { server()->update(0, 1.0f / 30.0f); });
    ASSERT_TRUE(client.open(port));
    EXPECT_EQ(client.connect({}), vdtest::NetTestClient::ConnectOutcome::Accepted)
        << "a client presenting what every client of this game presents";
}

// The game's initialisation reads the admin settings into the game, and a level change writes them back.
TEST_F(NetworkStartTest, AdminSettingsGoIntoTheGameAndAreSavedAtALevelChange) {
    EXPECT_EQ(ask("admin.votingTime"), "Unknown object or method!");
    // Port 0: the system chooses a free one.
    const std::string port = "0";
    write(c_adminSettingsFile, "admin.enableRemoteConsole bob secret " + port +
                                   "\nadmin.enableKickPlayerVote 0\nadmin.voteMapMajority 0.75\n"
                                   "admin.enableRemoteAdmin toolongpw\nadmin.enableRemoteAdmin pass8chr\n"
                                   "admin.enableRemoteAdmin \"\"\n");
    s().setGamePlayMode(GPM_CQ);
    ASSERT_TRUE(s().startNetwork());
    EXPECT_EQ(ask("admin.voteMapMajority"), "0.75");
    EXPECT_EQ(ask("admin.votingTime"), "60");
    // A remote admin password of more than 8 characters is refused, and so is an empty one.
    EXPECT_TRUE(server()->isRemoteAdminEnabled());
    EXPECT_EQ(server()->getRemoteAdminPassword(), "pass8chr");
    run("admin.votingTime 45");

    EXPECT_TRUE(s().saveAdminSettingsOfGame());
    EXPECT_EQ(read(c_adminSettingsFile), "admin.enableRemoteAdmin pass8chr\n"
                                         "admin.enableRemoteConsole bob secret " + port +
                                             "\n"
                                             "admin.enableMapVote 1\n"
                                             "admin.enableKickPlayerVote 0\n"
                                             "admin.enableKickTeamPlayerVote 1\n"
                                             "admin.voteMapMajority 0.750000\n"
                                             "admin.voteKickPlayerMajority 0.600000\n"
                                             "admin.voteKickTeamPlayerMajority 0.600000\n"
                                             "admin.votingTime 45.000000\n");

    run("admin.disableRemoteAdmin");
    EXPECT_FALSE(server()->isRemoteAdminEnabled());
    EXPECT_FALSE(s().isRemoteAdminEnabled());
}

TEST_F(NetworkStartTest, WithoutAdminSettingsTheRemoteConsoleStaysOff) {
    run("admin.enableRemoteConsole early secret 4711");
    s().setGamePlayMode(GPM_CQ);
    EXPECT_TRUE(s().startNetwork());
    EXPECT_EQ(s().getRemoteConsoleServer(), nullptr);
    EXPECT_EQ(ask("admin.getRemoteConsoleEnabled"), "0");
}

TEST_F(NetworkStartTest, TheBanListScriptFillsTheGameServersListsAndEveryChangeIsSaved) {
    EXPECT_EQ(ask("admin.addAddressToBanList 10.1.2.3"), "Unknown object or method!");
    const std::string expiry = std::to_string(std::time(nullptr) + 3600);
    // The file is not rewritten line by line while it runs, but once afterwards, in the list's own form: the first
    // line has no time and bans for good.
    write(c_banListFile, "admin.addAddressToBanList 10.1.2.3\nadmin.addKeyToBanList abcdef :" + expiry + "\n");
    const std::string saved =
        "admin.addAddressToBanList 10.1.2.3 Perm\nadmin.addKeyToBanList abcdef :" + expiry + "\n";
    s().setGamePlayMode(GPM_CQ);
    ASSERT_TRUE(s().startNetwork());

    EXPECT_EQ(ask("admin.listBannedAddresses"), "IP: 10.1.2.3 (host 3.2.1.10) Perm\n");
    EXPECT_EQ(ask("admin.listBannedKeys").compare(0, 23, "Key: abcdef Time Left: "), 0) << ask("admin.listBannedKeys");
    EXPECT_EQ(read(c_banListFile), saved);

    run("admin.removeAddressFromBanList 10.1.2.3");
    run("admin.addAddressToBanList 10.9.9.9");
    EXPECT_EQ(read(c_banListFile),
              "admin.addAddressToBanList 10.9.9.9 Perm\nadmin.addKeyToBanList abcdef :" + expiry + "\n");
    run("admin.removeKeyFromBanList abcdef");
    EXPECT_EQ(ask("admin.listBannedKeys"), "");
    run("admin.clearBanList");
    EXPECT_EQ(ask("admin.listBannedAddresses"), "");
    EXPECT_EQ(read(c_banListFile), "");
}

// A remote user may disable the remote console, and enable it again, from inside the server's own update: the
// answer goes out, then that server goes once its update is over, and a new one can take the same port.
class RemoteDisableTest : public NetworkStartTest {
protected:
    void SetUp() override {
        NetworkStartTest::SetUp();
        // Port 0: the system chooses a free one, which the server then reports.
        write(c_adminSettingsFile, "admin.enableRemoteConsole bob secret 0\n");
        s().setGamePlayMode(GPM_CQ);
        ASSERT_TRUE(s().startNetwork());
        ASSERT_NE(s().getRemoteConsoleServer(), nullptr);
        m_port = s().getRemoteConsoleServer()->getListenPort();
        ASSERT_NE(m_port, 0);
    }
    // Runs `work` on a client thread while this thread drives the remote console, as the frame loop does.
    void whileServing(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread client([&] {
            work();
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            s().updateRemoteConsole();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        client.join();
    }
    bool login(vdtest::RemoteConsoleTestClient& remote) {
        return remote.login(m_port, "bob", "secret", std::chrono::seconds(10)) ==
               vdtest::RemoteConsoleTestClient::Login::Accepted;
    }

    uint16_t m_port = 0;
};

TEST_F(RemoteDisableTest, TheServerGoesAfterItsUpdate) {
    bool loggedIn = false, answered = false, closed = false;
    vdtest::rcon::Lines response;
    whileServing([&] {
        vdtest::RemoteConsoleTestClient remote;
        loggedIn = login(remote);
        answered = loggedIn && remote.ask("ConsoleMessage", {"admin.disableRemoteConsole"}, response,
                                          std::chrono::seconds(10));
        closed = answered && remote.closedByPeer(std::chrono::seconds(10));
    });
    EXPECT_TRUE(loggedIn);
    EXPECT_TRUE(answered);
    EXPECT_EQ(response, vdtest::rcon::Lines{""});
    EXPECT_TRUE(closed);
    EXPECT_EQ(s().getRemoteConsoleServer(), nullptr);
    EXPECT_FALSE(s().isRemoteConsoleEnabled());
    EXPECT_FALSE(s().isRemoteConsoleSwitchedOn());
}

TEST_F(RemoteDisableTest, ARestartOnTheSamePortInOneRequestKeepsTheConsole) {
    const std::string port = std::to_string(m_port);
    bool answered = false, closed = false, loggedInAgain = false;
    vdtest::rcon::Lines response;
    whileServing([&] {
        vdtest::RemoteConsoleTestClient remote;
        // Off, on at the same port, off and on again: the middle server never served and goes at once.
        answered = login(remote) &&
                   remote.ask("ConsoleMessage",
                              {"admin.disableRemoteConsole", "admin.enableRemoteConsole bob secret " + port,
                               "admin.disableRemoteConsole", "admin.enableRemoteConsole bob secret " + port},
                              response, std::chrono::seconds(10));
        closed = answered && remote.closedByPeer(std::chrono::seconds(10));
        vdtest::RemoteConsoleTestClient again;
        loggedInAgain = closed && login(again);
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(response, (vdtest::rcon::Lines{"", "", "", ""}));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(loggedInAgain);
    ASSERT_NE(s().getRemoteConsoleServer(), nullptr);
    EXPECT_EQ(s().getRemoteConsoleServer()->getListenPort(), m_port);
    EXPECT_TRUE(s().isRemoteConsoleEnabled());
}

}  // namespace
}  // namespace networkstarttest
}  // namespace kesk::vd::testing
