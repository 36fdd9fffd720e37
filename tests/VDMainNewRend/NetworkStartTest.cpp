#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Game/GameServer/GameServer.h"
#include "GameSettingsFixture.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Module.h"
#include "VDMainNewRend/SetupHooks.h"
#include "support/NetTestClient.h"

namespace kesk::vd::testing {
namespace {

// The network start on a class manager of the test's own that offers the game server and the network server,
// hosting on a free loopback port.
class NetworkStartTest : public GameSettingsTest {
protected:
    void SetUp() override {
        GameSettingsTest::SetUp();
        m_savedClassManager = orn2::classManager;
        orn2::classManager = static_cast<orn2::IClassManager*>(new orn2::ClassManager());
        for (orn2::IModule* module : {static_cast<orn2::IModule*>(new vd::Module()),
                                      static_cast<orn2::IModule*>(new orn2::io::ProtocolModule())}) {
            orn2::classManager->registerModule(module);
            module->release();
        }
        if (!::kesk::network::socketManager) ::kesk::network::socketManager = ::kesk::network::createSocketManager();
        m_reporter = new ServerReporter(nullptr);
        serverReporter = m_reporter;
        ServerSettings& settings = s().serverSettings();
        settings.serverIP = "127.0.0.1";
        settings.serverPort = vdtest::freeLoopbackUdpPort();
    }
    void TearDown() override {
        if (ISetupGame* hosted = setupHooks().game) {
            setupHooks().game = nullptr;
            hosted->shutdown();
            hosted->release();
        }
        serverReporter = nullptr;
        delete m_reporter;
        orn2::classManager->release();
        orn2::classManager = m_savedClassManager;
        GameSettingsTest::TearDown();
    }
    GameServer* server() const { return game ? static_cast<GameServer*>(game->queryInterface(IID_IGameNetworked)) : nullptr; }

    orn2::IClassManager* m_savedClassManager = nullptr;
    ServerReporter* m_reporter = nullptr;
};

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
    EXPECT_EQ(g->getMaxPlayers(), 20);
    EXPECT_FLOAT_EQ(g->getSoldierFFRatio(), 1.0f);
    EXPECT_FLOAT_EQ(g->getVehicleFFRatio(), 0.4f);
    EXPECT_FLOAT_EQ(g->getTicketRatio(), 0.5f);
    EXPECT_FLOAT_EQ(g->getObjectiveAttackerTicketsMod(), 2.5f);
    EXPECT_FLOAT_EQ(g->getSoldierFFRatioOnSplash(), 0.1f);
    EXPECT_FLOAT_EQ(g->getVehicleFFRatioOnSplash(), 0.0f);
    // Team 1 is the axis.
    EXPECT_FLOAT_EQ(g->getTeamRatio1(), 2.0f);
    EXPECT_FLOAT_EQ(g->getTeamRatio2(), 3.0f);
    // The settings' pair replaces the one pushed before hosting.
    EXPECT_FLOAT_EQ(g->getMaxNameTagDistance(), 60.0f);
    EXPECT_FLOAT_EQ(g->getMaxNameTagDistanceScope(), 250.0f);
    EXPECT_FLOAT_EQ(g->getKickBack(), 0.25f);
    EXPECT_EQ(g->getGameModeScript(), "tdm.con");
    EXPECT_EQ(g->getGamePlayMode(), GPM_TDM);
    EXPECT_TRUE(g->isHosting());
    EXPECT_EQ(g->getLocalAddress(), "127.0.0.1");

    EXPECT_TRUE(m_reporter->isInitialized());
    EXPECT_EQ(m_reporter->getLocalAddress(), g->getLocalAddress());
    EXPECT_EQ(m_reporter->getGamePort(), settings.serverPort);
    EXPECT_TRUE(m_reporter->isServiceStarted("lan"));
    EXPECT_FALSE(m_reporter->isServiceStarted("gamespy"));
    EXPECT_FALSE(m_reporter->isServiceStarted("ase"));

    // A second start keeps the running game.
    orn2::IBase* first = game;
    EXPECT_FALSE(s().startNetwork());
    EXPECT_EQ(game, first);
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
    std::vector<std::string> expected = {"Vd2740/Game/Init.con"};
    if (c.aiScripts) {
        expected.push_back("Vd2740/Game/AIDefault.con");
        expected.push_back("Vd2740/Game/AIBehaviours.con");
    }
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
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kesk::vd::testing
