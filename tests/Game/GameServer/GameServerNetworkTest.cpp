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
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/SessionEvents.h"
#include "support/GameTestClient.h"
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

    // Connects the client and waits for the game server's connection of it.
    vd::ClientConnection* connect(vdtest::GameTestClient& client) {
        client.setPump([this] { m_game->updateNetwork(); });
        if (!client.open(m_port)) return nullptr;
        m_game->getNetServer()->setBuildNumber(1600);
        NetTestClient::ConnectRequest request;
        request.buildNumber = 1600;
        if (client.connect(request) != NetTestClient::ConnectOutcome::Accepted) return nullptr;
        vd::ClientConnection* remote = nullptr;
        client.waitUntil(
            [&] { return (remote = m_game->getPacketPump()->findConnectionByPlayerId(client.transport().connectionId())); },
            c_deadline);
        return remote;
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

// The view rules go to the clients that have their world, and to no other.
TEST_F(GameServerNetworkTest, ARulesChangeReachesTheAdmittedClientsOnly) {
    vdtest::GameTestClient admitted, waiting;
    vd::ClientConnection* atServer = connect(admitted);
    vd::ClientConnection* waitingAtServer = connect(waiting);
    ASSERT_NE(atServer, nullptr);
    ASSERT_NE(waitingAtServer, nullptr);
    atServer->setGameServerFlag(0, true);
    m_game->setRules(1200, 0, 2, 32);
    m_game->setAllowNoseCam(false);

    std::vector<std::unique_ptr<vd::GameEvent>> events;
    ASSERT_TRUE(admitted.runUntil(
        [&] {
            while (vd::GameEvent* e = admitted.connection().getGameEventManager().popReceivedEvent())
                events.emplace_back(e);
            return events.size() >= 2;
        },
        c_deadline));
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) ASSERT_EQ(e->getType(), vd::GEGameRules);
    const auto& last = static_cast<const vd::GameRulesEvent&>(*events.back());
    EXPECT_FALSE(last.m_allowNoseCam);
    EXPECT_TRUE(last.m_externalViews);
    EXPECT_TRUE(last.m_crossHairCenterPoint);
    EXPECT_EQ(last.m_timeLimit, 1200u);
    EXPECT_EQ(last.m_gameTime, 0u);
    EXPECT_FLOAT_EQ(last.m_soldierFFRatio, 0.3f);
    EXPECT_FLOAT_EQ(last.m_ticketRatio, 1.0f);
    EXPECT_EQ(waitingAtServer->getGameEventManager().getEventsSent(), 0u);
    EXPECT_EQ(waitingAtServer->getGameEventManager().getQueuedCount(), 0u);
}

// The choke shares its limit out among the connections: first smaller packets, then, below 261 bytes, slower
// updates that the client is told of.
TEST_F(GameServerNetworkTest, TheBandwidthChokeSharesItsLimitOut) {
    vdtest::GameTestClient first, second;
    vd::ClientConnection* a = connect(first);
    vd::ClientConnection* b = connect(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    struct Case {
        uint32_t limit;
        int32_t rateBefore, sizeBefore;
        int32_t rateAfter, sizeAfter;
        uint32_t rateEvents;
    };
    const Case cases[] = {
        {0, 20, 1400, 20, 1400, 0},        // no choke
        {56000, 20, 1400, 20, 1400, 0},    // the limit is not below the total
        {30000, 20, 1400, 20, 750, 0},     // share 15,000
        {5000, 20, 1400, 15, 1400, 1},     // share 2,500: 125-byte packets would be too small
        {5000, 10, 1400, 10, 1400, 0},     // already at the slowest rate it lowers to
        {5000, 12, 1400, 10, 1400, 1},
    };
    for (const Case& c : cases) {
        for (vd::ClientConnection* connection : {a, b}) {
            connection->getGameEventManager().reset();
            connection->setUpdateRate(c.rateBefore);
            connection->setPacketSizeLimit(c.sizeBefore);
        }
        m_game->setBandwidthChokeLimit(c.limit);
        EXPECT_EQ(m_game->getBandwidthChokeLimit(), c.limit);
        for (vd::ClientConnection* connection : {a, b}) {
            EXPECT_EQ(connection->getUpdateRate(), c.rateAfter) << c.limit << " from rate " << c.rateBefore;
            EXPECT_EQ(connection->getPacketSizeLimit(), c.sizeAfter) << c.limit << " from rate " << c.rateBefore;
            EXPECT_EQ(connection->getGameEventManager().getQueuedCount(), c.rateEvents) << c.limit;
        }
    }

    // The client reads its new rate.
    std::unique_ptr<vd::GameEvent> event;
    ASSERT_TRUE(first.runUntil(
        [&] {
            event.reset(first.connection().getGameEventManager().popReceivedEvent());
            return event != nullptr;
        },
        c_deadline));
    ASSERT_EQ(event->getType(), vd::GEUpdateRate);
    EXPECT_EQ(static_cast<const vd::UpdateRateEvent&>(*event).m_updateRate, 10);
}

// Lowering the allowed type slows every faster client down to it; a client asking for more gets the allowed type.
TEST_F(GameServerNetworkTest, TheAllowedConnectionTypeCapsEveryClient) {
    vdtest::GameTestClient lan, modem;
    vd::ClientConnection* fast = connect(lan);
    vd::ClientConnection* slow = connect(modem);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);
    const int32_t fastId = lan.transport().connectionId();
    const int32_t slowId = modem.transport().connectionId();
    ASSERT_TRUE(m_game->setClientConnectionType(fastId, vd::CTLanT1));
    ASSERT_TRUE(m_game->setClientConnectionType(slowId, vd::CTModem28Kbps));
    EXPECT_EQ(fast->getUpdateRate(), 20);
    EXPECT_EQ(fast->getPacketSizeLimit(), 640);

    m_game->setMaxAllowedConnectionType(vd::CTModem56Kbps);
    EXPECT_EQ(fast->getConnectionType(), vd::CTModem56Kbps);
    EXPECT_EQ(fast->getUpdateRate(), 10);
    EXPECT_EQ(fast->getPacketSizeLimit(), 350);
    EXPECT_EQ(slow->getConnectionType(), vd::CTModem28Kbps) << "a slower client stays as it is";
    EXPECT_EQ(slow->getUpdateRate(), 4);

    ASSERT_TRUE(m_game->setClientConnectionType(slowId, vd::CTCable256Kbps));
    EXPECT_EQ(slow->getConnectionType(), vd::CTModem56Kbps);
    for (vd::ConnectionType refused : {vd::CTNumTypes, vd::ConnectionType(-1), vd::ConnectionType(40)})
        EXPECT_FALSE(m_game->setClientConnectionType(slowId, refused)) << int(refused);
    EXPECT_EQ(slow->getConnectionType(), vd::CTModem56Kbps);
    EXPECT_FALSE(m_game->setClientConnectionType(200, vd::CTLanT1)) << "no such connection";
}

}  // namespace
