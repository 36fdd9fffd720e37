// The game server's own network step, over the network server its class manager makes, with its own thread.
#include <gtest/gtest.h>

#include <chrono>

#include "Engine/Core/ClassManager.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Game/GameEvents/EventTestSupport.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "support/NetTestClient.h"

using namespace kesk;
using vdtest::NetTestClient;

namespace {

constexpr std::chrono::milliseconds c_deadline{5000};

class GameServerNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        vdtest::ensureGameEventSystem();
        m_savedClassManager = orn2::classManager;
        orn2::classManager = static_cast<orn2::IClassManager*>(new orn2::ClassManager());
        orn2::IModule* module = new orn2::io::ProtocolModule();
        orn2::classManager->registerModule(module);
        module->release();
        if (!network::socketManager) network::socketManager = network::createSocketManager();
        m_game = new vd::GameServer();
        for (int attempt = 0; attempt < 10 && m_port == 0; ++attempt) {
            const uint16_t candidate = vdtest::freeLoopbackUdpPort();
            if (m_game->startServer("127.0.0.1", candidate, "", 0)) m_port = candidate;
        }
        ASSERT_NE(m_port, 0);
    }
    void TearDown() override {
        m_game->release();
        orn2::classManager->release();
        orn2::classManager = m_savedClassManager;
    }

    orn2::IClassManager* m_savedClassManager = nullptr;
    vd::GameServer* m_game = nullptr;
    uint16_t m_port = 0;
};

TEST_F(GameServerNetworkTest, EachUpdateReadsTheClientsPackets) {
    NetTestClient client;
    client.setPump([this] { m_game->updateNetwork(); });
    ASSERT_TRUE(client.open(m_port));
    NetTestClient::ConnectRequest request;
    request.buildNumber = 1600;
    m_game->getNetServer()->setBuildNumber(1600);
    ASSERT_EQ(client.connect(request), NetTestClient::ConnectOutcome::Accepted);

    // Only a connection the game server made reads the packet, and only its pump answers it with a drop.
    client.sendData({0x10});
    const auto disconnect = client.waitForType(NetTestClient::c_disconnect, c_deadline);
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(disconnect->u32(8), vd::PacketPump::c_dropReadFailed);
}

}  // namespace
