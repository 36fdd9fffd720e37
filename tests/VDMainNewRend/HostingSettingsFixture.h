/*
 * Replaces the process-wide class manager and server reporter for each test, so that the network
 * start works on objects the test controls. SetUp() builds on the temporary installation of
 * GameSettingsTest, and TearDown() first ends the remote console and the game, and only then drops
 * the reporter and the class manager. The socket manager is the exception: it is made once and
 * kept.
 */
#pragma once
// The network start on a class manager of the test's own that offers the game server and the network server,
// hosting on a free loopback port; the level it loads has only its init script.
#include "Engine/Core/ClassManager.h"
#include "Engine/Core/IModule.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Game/GameServer/GameServer.h"
#include "GameSettingsFixture.h"
#include "Matchmaking/ServerReporter.h"
#include "VDMainNewRend/Module.h"
#include "VDMainNewRend/SetupOperations.h"
#include "support/NetTestClient.h"

namespace kesk::vd::testing {

class HostingSettingsTest : public GameSettingsTest {
protected:
    static void SetUpTestSuite() {
        GameSettingsTest::SetUpTestSuite();
        static const bool registered = registerSetupOperationCommands();
        (void)registered;
    }
    void SetUp() override {
        GameSettingsTest::SetUp();
        m_savedClassManager = orn2::classManager;
        orn2::classManager = static_cast<orn2::IClassManager*>(new orn2::ClassManager());
        // The class manager holds its own reference after registering, so the one from new is
        // released at once. The casts give the list a single element type.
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
        // The folder is written in lower case: a level path with guadalCanal in it becomes
        // guadalcanal on disk.
        write(orn2::toLowerCase(s().getGameLevelPath()) + "init.con", "rem\n");
    }
    void TearDown() override {
        s().stopRemoteConsole();
        // Shut down before setGame(nullptr) lets go of it.
        if (GameServer* hosted = s().getGameServer()) hosted->shutdown();
        s().setGame(nullptr);
        s().setFrameServices(nullptr);
        serverReporter = nullptr;
        delete m_reporter;
        orn2::classManager->release();
        orn2::classManager = m_savedClassManager;
        GameSettingsTest::TearDown();
    }
    // Null until a network start has made the game server.
    GameServer* server() { return s().getGameServer(); }

    orn2::IClassManager* m_savedClassManager = nullptr;
    ServerReporter* m_reporter = nullptr;
};

}  // namespace kesk::vd::testing
