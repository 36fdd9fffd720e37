// The game server's own network step, over the network server its class manager makes, with its own thread.
#include <gtest/gtest.h>

#include <sys/resource.h>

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
#include "support/FakeClock.h"
#include "support/LogCapture.h"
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
        vdtest::fakeclock::install();
        vd::GameServer::frameTiming() = {};
        m_game = new vd::GameServer();
        m_game->init();
        for (int attempt = 0; attempt < 10 && m_port == 0; ++attempt) {
            const uint16_t candidate = vdtest::freeLoopbackUdpPort();
            if (m_game->startServer("127.0.0.1", candidate, "", 0)) m_port = candidate;
        }
        ASSERT_NE(m_port, 0);
    }
    void TearDown() override {
        m_game->release();
        vdtest::fakeclock::uninstall();
        orn2::classManager->release();
        orn2::classManager = m_savedClassManager;
    }

    // One frame of the game server, by default a twentieth of a second after the last: a new client's update
    // rate, so each frame sends each client a packet.
    void frame(int32_t ticks = 0, double seconds = 0.05) {
        m_clock += seconds;
        vdtest::fakeclock::set(m_clock);
        m_game->update(ticks, 1.0f / 30.0f);
    }

    // Connects the client and waits for the game server's connection of it.
    vd::ClientConnection* connect(vdtest::GameTestClient& client) {
        client.setPump([this] { frame(); });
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

    // A part of no traffic that counts the packets built; it outlives the game server's connections.
    struct CountingManager final : vd::StreamManagerBase {
        bool readPacket(orn2::io::BitStream&) override { return true; }
        void packetNotify(const vd::PacketRecord&, bool) override {}
        int32_t writePacket(orn2::io::BitStream&, vd::PacketRecord&, uint32_t) override {
            ++writes;
            return 0;
        }
        size_t writes = 0;
    };
    CountingManager m_counter;

    orn2::IClassManager* m_savedClassManager = nullptr;
    vd::GameServer* m_game = nullptr;
    uint16_t m_port = 0;
    double m_clock = 0.0;
};

TEST_F(GameServerNetworkTest, EachUpdateReadsTheClientsPackets) {
    NetTestClient client;
    client.setPump([this] { frame(); });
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

// The frame turns each human player's raw input into one action per due tick, runs at most nine ticks, and
// keeps at most four actions waiting.
TEST_F(GameServerNetworkTest, TheFrameTurnsRawInputIntoActionsOnePerTick) {
    vdtest::GameTestClient client;
    vd::ClientConnection* remote = connect(client);
    ASSERT_NE(remote, nullptr);
    vdtest::TestPlayer player;
    remote->setPlayer(&player);
    const int32_t id = client.transport().connectionId();

    vd::PlayerInput left, right;
    for (auto [input, yaw] : {std::pair{&left, -0.5f}, std::pair{&right, 0.5f}}) {
        input->setPresent(0, true);
        input->m_values[0] = yaw;
    }
    m_game->addPlayerInputList(id);
    m_game->addPlayerInputList(id + 1);  // nobody's: dropped at the next frame
    m_game->addPlayerInput(id, left);
    m_game->addPlayerInput(id, right);
    const int32_t stamp = m_game->getTickCounter();
    frame(3);
    ASSERT_EQ(player.m_actions.getCount(), 3u) << "two records and one neutral input";
    std::vector<vd::PlayerAction> actions;
    vd::PlayerAction a;
    while (player.m_actions.pop(a)) actions.push_back(a);
    vd::PlayerAction expected[3];
    vd::packPlayerInput(expected[0].m_input, left);
    vd::packPlayerInput(expected[1].m_input, right);
    vd::packPlayerInput(expected[2].m_input, vd::PlayerInput());
    for (int i = 0; i < 3; ++i) {
        expected[i].m_tick = stamp;
        EXPECT_EQ(actions[i], expected[i]) << i;
    }
    EXPECT_TRUE(m_game->getPlayerInputs().at(id).empty()) << "raw input is not kept for the next frame";
    EXPECT_EQ(m_game->getPlayerInputs().count(id + 1), 0u);

    struct Case {
        int32_t due;
        int32_t run;
    };
    for (const Case& c : {Case{12, 1}, Case{9, 9}, Case{0, 0}, Case{10, 1}, Case{1, 1}}) {
        const int32_t before = m_game->getTickCounter();
        frame(c.due);
        EXPECT_EQ(m_game->getTickCounter() - before, c.run) << c.due << " due";
        EXPECT_EQ(player.m_actions.getCount(), size_t(std::min(c.run, 4))) << c.due << " due";
        while (player.m_actions.pop(a)) {}
    }

    // Six waiting actions: the two oldest count as applied, the newer of them last.
    for (int32_t tick = 1; tick <= 6; ++tick) player.m_actions.push(vd::PlayerAction{{}, tick});
    frame();
    EXPECT_EQ(player.m_actions.getCount(), 4u);
    EXPECT_EQ(player.m_actions.front()->m_tick, 3);
    EXPECT_EQ(player.m_actions.getLastAppliedAction().m_tick, 2);
    remote->setPlayer(nullptr);
}

// A client gets a packet per period of its update rate, whatever the frame rate, and never two in one frame.
TEST_F(GameServerNetworkTest, EachClientIsSentAtItsUpdateRate) {
    vdtest::GameTestClient client;
    vd::ClientConnection* remote = connect(client);
    ASSERT_NE(remote, nullptr);
    ASSERT_EQ(remote->getUpdateRate(), 20);
    struct Case {
        const char* name;
        double frameSeconds;
        int frames;
        size_t packets;
    };
    const Case cases[] = {
        {"frames of 10 ms for 0.5 s", 0.01, 50, 10},
        {"frames of 50 ms", 0.05, 10, 10},
        {"one long frame", 1.0, 1, 1},
    };
    // Every packet the connection builds asks each of its managers for a part; this one only counts.
    remote->addStreamManager(&m_counter);
    for (const Case& c : cases) {
        frame(0, 1.0);  // due again, whatever the phase the last case left
        const size_t before = m_counter.writes;
        for (int i = 0; i < c.frames; ++i) frame(0, c.frameSeconds);
        EXPECT_EQ(m_counter.writes - before, c.packets) << c.name;
    }

    // A late send keeps the phase: 60 ms late at rate 20 gives the next in 40 ms.
    remote->sendCountdown() = -0.06f;
    m_game->sendToClients();
    EXPECT_NEAR(remote->sendCountdown(), 0.04f, 1e-6f);
}

// The clients' round clock goes to the admitted clients at the first frame and then every ten seconds.
TEST_F(GameServerNetworkTest, TheRoundClockIsSentEveryTenSeconds) {
    vdtest::GameTestClient admitted;
    vd::ClientConnection* remote = connect(admitted);
    ASSERT_NE(remote, nullptr);
    m_game->setTimeLimit(900);
    remote->setGameServerFlag(0, true);
    vd::GameServer::frameTiming() = {};
    const uint32_t before = remote->getGameEventManager().getEventsSent();
    frame();
    EXPECT_EQ(remote->getGameEventManager().getEventsSent() - before, 1u);
    for (int i = 0; i < 190; ++i) frame();  // 9.5 s
    EXPECT_EQ(remote->getGameEventManager().getEventsSent() - before, 1u);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(remote->getGameEventManager().getEventsSent() - before, 2u);

    std::unique_ptr<vd::GameEvent> event;
    ASSERT_TRUE(admitted.runUntil(
        [&] {
            event.reset(admitted.connection().getGameEventManager().popReceivedEvent());
            return event && event->getType() == vd::GETimerSync;
        },
        c_deadline));
    EXPECT_EQ(static_cast<const vd::TimerSyncEvent&>(*event).m_timeLimit, 900u);
}

// Timed bans that have run out leave the list as the frames go by.
TEST_F(GameServerNetworkTest, TheFrameDropsBansThatHaveRunOut) {
    m_game->addAddressToBanList("10.1.2.3", ":1");
    m_game->addAddressToBanList("10.1.2.4", "");
    ASSERT_NE(m_game->listBannedAddresses().find("10.1.2.3"), std::string::npos);
    frame();
    EXPECT_EQ(m_game->listBannedAddresses().find("10.1.2.3"), std::string::npos);
    EXPECT_NE(m_game->listBannedAddresses().find("10.1.2.4"), std::string::npos) << "a ban for good stays";
}

// A client the transport no longer sends to is dropped with a warning; the server serves the others.
TEST_F(GameServerNetworkTest, AClientTheTransportRefusesIsDropped) {
    vdtest::GameTestClient gone, staying;
    ASSERT_NE(connect(gone), nullptr);
    ASSERT_NE(connect(staying), nullptr);
    const int32_t goneId = gone.transport().connectionId();
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    m_game->getNetServer()->disconnect(goneId, 13, "");
    // Something to send, so the transport is asked.
    m_game->getPacketPump()->findConnectionByPlayerId(goneId)->getGameEventManager().sendDestroyObject(1);
    frame();  // the send fails: queued for dropping
    frame();  // dropped at the receive
    EXPECT_EQ(m_game->getPacketPump()->findConnectionByPlayerId(goneId), nullptr);
    EXPECT_NE(m_game->getPacketPump()->findConnectionByPlayerId(staying.transport().connectionId()), nullptr);
    EXPECT_TRUE(log.contains("Error buffering packet. Reason"));
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
}

// An owner with a priority daemon that answers at once by lowering this process's priority (which any process
// may do), and an auto-exec script it counts.
struct DaemonOwner : vd::IGameServerOwner {
    bool enabled = true;
    int requests = 0;
    int started = 0;
    void onGameInitialised() override {}
    void onMaxNameTagDistanceChanged() override {}
    void onRemoteAdminChanged(bool, const std::string&) override {}
    void onBanListChanged(orn2::io::INetServer*) override {}
    void onMessageToAll(const std::string&) override {}
    const std::list<vd::MapListEntry>& getMapEntries() const override { return maps; }
    bool isPriorityDaemonEnabled() const override { return enabled; }
    void requestPriority() override {
        ++requests;
        ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + 1);
    }
    void onServerStarted() override { ++started; }
    std::string getModPath() const override { return "mods/vd2740"; }
    std::list<vd::MapListEntry> maps;
};

TEST_F(GameServerNetworkTest, HostingAsksTheDaemonForPriorityOnlyWhenOneIsConfigured) {
    for (bool enabled : {false, true}) {
        m_game->disconnect();
        DaemonOwner owner;
        owner.enabled = enabled;
        m_game->setOwner(&owner);
        EXPECT_TRUE(m_game->startServer("127.0.0.1", m_port, "", 0));
        EXPECT_EQ(owner.requests, enabled ? 1 : 0);
        EXPECT_EQ(owner.started, 1) << "the start-up script runs once hosting has started";
        EXPECT_FALSE(m_game->startServer("127.0.0.1", m_port, "", 0)) << "hosting already";
        EXPECT_EQ(owner.started, 1);
        m_game->setOwner(nullptr);
    }
}

}  // namespace
