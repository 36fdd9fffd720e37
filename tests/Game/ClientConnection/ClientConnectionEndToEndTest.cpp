// Client and server connections talking through the real network server, the game server's packet pump and the
// game test client, with packets lost on the way in both directions.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Game/Downloads/DownloadManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/PlayerActions/PlayerActionManager.h"
#include "Game/Downloads/DownloadFixture.h"
#include "Game/GameServer/PumpedServer.h"
#include "support/GameTestClient.h"

namespace clientconnectionendtoendtest {
namespace {

using namespace kesk::vd;

using std::chrono::milliseconds;

// The upper bound of each wait. The waits end as soon as their condition holds, so it costs time
// only when something fails.
constexpr milliseconds c_deadline{10000};

// Joins one client to one server for each test. The server advances through the client's pump, so
// waiting on the client also runs server frames. SetUp returns with the connection accepted, the
// server's side of it in m_remote and a player attached there.
class ClientConnectionEndToEndTest : public vdtest::DownloadFixture {
protected:
    void SetUp() override {
        vdtest::DownloadFixture::SetUp();
        ASSERT_NE(server.port(), 0);
        // Set before opening and connecting: the handshake needs the server to answer, and its
        // frames run from this callback.
        client.setPump([this] { server.frame(); });
        ASSERT_TRUE(client.open(server.port()));
        vdtest::NetTestClient::ConnectRequest request;
        request.buildNumber = 1600;
        ASSERT_EQ(client.connect(request), vdtest::NetTestClient::ConnectOutcome::Accepted);
        // The client's acceptance alone does not show that the server already lists the
        // connection, so wait until it can be found by id.
        ASSERT_TRUE(client.waitUntil([&] { return server.find(client.transport().connectionId()) != nullptr; },
                                     c_deadline));
        m_remote = server.find(client.transport().connectionId());
        // The player the game server would create for the client later.
        serverPlayer.setRemote(true);
        // The player was marked remote because a connection leaves the ping of a local player
        // alone, and the transfer test waits for that ping.
        m_remote->setPlayer(&serverPlayer);
    }

    // The server's connection of the client, as long as it was never dropped.
    bool connected() { return server.find(client.transport().connectionId()) == m_remote; }
    // The pointer is borrowed from the server and may be used only while connected() holds, which
    // is why the wait conditions test that first.
    ClientConnection& remote() { return *m_remote; }
    std::vector<uint16_t> destroyedAtServer() { return server.destroyedIds(client.transport().connectionId()); }

    static std::vector<uint16_t> destroyedIds(const std::vector<std::unique_ptr<GameEvent>>& events) {
        std::vector<uint16_t> ids;
        for (const auto& e : events) {
            // The type check is what makes the downcast valid; events of other types are skipped.
            if (e->getType() == GEDestroyObject) ids.push_back(static_cast<const DestroyObjectEvent&>(*e).m_networkId);
        }
        return ids;
    }

    // Outlives the server, whose connection points at it.
    vdtest::TestPlayer serverPlayer;
    vdtest::PumpedServer server;
    // Declared after the server and so destroyed before it, because the pump callback uses the
    // server.
    vdtest::GameTestClient client;
    ClientConnection* m_remote = nullptr;
};

TEST_F(ClientConnectionEndToEndTest, GameEventsArriveOnceAndInOrderBothWaysDespiteLoss) {
    // Outgoing packets 1, 4, 7 and so on are lost, a third of them; incoming ones lose 2, 6, 10, a
    // quarter. The rules depend on the sequence number alone, so the pattern is the same in each
    // run.
    client.setOutgoingLoss([](uint32_t sequence) { return sequence % 3 == 1; });
    client.setIncomingLoss([](uint32_t sequence) { return sequence % 4 == 2; });
    constexpr uint16_t c_count = 60;
    for (uint16_t i = 0; i < c_count; ++i) {
        // The whole load is queued before the wait begins. Ids 1000 to 1059 go to the client and
        // 2000 to 2059 to the server, so an event that turned up on the wrong side would be
        // noticed.
        ASSERT_TRUE(remote().getGameEventManager().sendDestroyObject(uint16_t(1000 + i)));
        ASSERT_TRUE(client.connection().getGameEventManager().sendDestroyObject(uint16_t(2000 + i)));
    }

    std::vector<std::unique_ptr<GameEvent>> atClient;
    const bool done = client.runUntil(
        [&] {
            while (GameEvent* e = client.connection().getGameEventManager().popReceivedEvent()) atClient.emplace_back(e);
            // A dropped connection also ends the wait, so the failure is reported by the
            // connected() check below instead of after the full deadline.
            return !connected() || (atClient.size() >= c_count && destroyedAtServer().size() >= c_count);
        },
        c_deadline);
    ASSERT_TRUE(connected());
    ASSERT_TRUE(done) << "client has " << atClient.size() << ", server has " << destroyedAtServer().size();

    std::vector<uint16_t> toClient, toServer;
    for (uint16_t i = 0; i < c_count; ++i) {
        toClient.push_back(uint16_t(1000 + i));
        toServer.push_back(uint16_t(2000 + i));
    }
    // Comparing the full lists catches a duplicate, a gap or a swapped pair, which the counts in
    // the wait would let through.
    EXPECT_EQ(destroyedIds(atClient), toClient);
    EXPECT_EQ(destroyedAtServer(), toServer);
    // Makes sure that the loss rule really took effect; without a dropped packet the test would
    // show nothing about resending.
    EXPECT_GT(client.packetsDropped(), 0u);
    EXPECT_GT(client.transport().countOfType(vdtest::NetTestClient::c_data), 0u);
    EXPECT_FALSE(client.readFailed());
    EXPECT_EQ(remote().getGameEventManager().getErrorState(), 0);

    // Once everything is acknowledged nothing stays held on either side.
    ASSERT_TRUE(client.runUntil(
        [&] {
            // The connection is tested first, because remote() must not be used once the server
            // has dropped it.
            return !connected() || (remote().getGameEventManager().getHeldEventCount() == 0 &&
                                    client.connection().getGameEventManager().getHeldEventCount() == 0);
        },
        c_deadline));
    EXPECT_TRUE(connected());
}

TEST_F(ClientConnectionEndToEndTest, EveryActionReachesThePlayerOnceThroughTheWindow) {
    // Never three client packets lost in a row, so the window of three carries every tick.
    client.setOutgoingLoss([](uint32_t sequence) { return sequence % 4 == 1 || sequence % 4 == 2; });
    PlayerActionManager& actions = client.connection().getPlayerActionManager();
    constexpr int32_t c_ticks = 80;
    // One action and one packet per tick. An action travels in three packets in a row: one sent in
    // packets 5, 6 and 7 loses the first two, as 5 % 4 is 1 and 6 % 4 is 2, and arrives with the
    // third.
    for (int32_t tick = 0; tick < c_ticks; ++tick) {
        PlayerInput input;
        input.setPresent(kesk::orn2::io::c_PIYaw, true);
        // The values change with the tick, so a mixed-up action shows: tick 17 carries yaw 1 and
        // fire 1, tick 18 yaw 2 and fire 0.
        input.m_values[0] = float(tick % 16);
        input.setPresent(kesk::orn2::io::c_PIFire, true);
        input.m_values[kesk::orn2::io::c_PIFire] = float(tick % 2);
        PlayerAction action;
        packPlayerInput(action.m_input, input);
        action.m_tick = tick;
        actions.pushAction(action);
        ASSERT_TRUE(client.sendPacket());
        client.poll();
    }
    ASSERT_TRUE(client.waitUntil([&] { return serverPlayer.m_actions.getCount() >= size_t(c_ticks); }, c_deadline))
        << serverPlayer.m_actions.getCount() << " actions arrived";
    PlayerAction got;
    for (int32_t tick = 0; tick < c_ticks; ++tick) {
        // Popping has to yield ticks 0 to 79 in order. The queue being empty afterwards shows that
        // the repeated copies were not queued twice.
        ASSERT_TRUE(serverPlayer.m_actions.pop(got));
        EXPECT_EQ(got.m_tick, tick);
        PlayerInput out;
        unpackPlayerInput(got.m_input, out);
        // The yaw may differ by a few units in the last place, while the fire value of 0 or 1 has
        // to come back exactly.
        EXPECT_FLOAT_EQ(out.m_values[0], float(tick % 16));
        EXPECT_EQ(out.m_values[kesk::orn2::io::c_PIFire], float(tick % 2));
    }
    EXPECT_TRUE(serverPlayer.m_actions.empty());
    EXPECT_GT(client.packetsDropped(), 0u);
    server.frame();
    EXPECT_TRUE(connected());
}

TEST_F(ClientConnectionEndToEndTest, TransfersTravelBothWaysOverLossAndThePingIsMeasured) {
    client.setOutgoingLoss([](uint32_t sequence) { return sequence % 5 == 3; });
    client.setIncomingLoss([](uint32_t sequence) { return sequence % 3 == 0; });
    // Both transfers, 5000 and 3000 bytes, are larger than the 1400-byte packet limit a connection
    // starts with, so they are spread over several packets and some pieces meet the loss.
    const std::string upload = pattern(5000, 9);
    m_dir.write("custom/logo.tga", upload);
    ASSERT_TRUE(client.connection().getDownloadManager().queueFile(1, "custom/logo.tga"));
    const std::string block = pattern(3000, 10);
    ASSERT_TRUE(remote().getDownloadManager().queueData(block.data(), uint32_t(block.size())));

    std::unique_ptr<DownloadManagerEvent> atServer, atClient;
    const bool done = client.runUntil(
        [&] {
            if (!connected()) return true;
            // The guard keeps a transfer once it has been popped; without it, the next pass would
            // overwrite the result with null.
            if (!atServer) atServer.reset(remote().getDownloadManager().popCompleted());
            if (!atClient) atClient.reset(client.connection().getDownloadManager().popCompleted());
            while (GameEvent* e = client.connection().getGameEventManager().popReceivedEvent()) delete e;
            // The ping needs 32 delivered server packets; a steady trickle of events provides them.
            if (serverPlayer.getPing() < 0) remote().getGameEventManager().sendDestroyObject(1);
            // A negative ping means that none has been measured yet.
            return atServer && atClient && serverPlayer.getPing() >= 0;
        },
        c_deadline);
    ASSERT_TRUE(connected());
    ASSERT_TRUE(done) << bool(atServer) << bool(atClient) << serverPlayer.getPing();
    EXPECT_STREQ(atServer->m_name, "downloads/custom/logo.tga");
    // The source and the received copy lie in the same test directory; the downloads prefix keeps
    // them apart, so this reads what was transferred and not the original.
    EXPECT_EQ(m_dir.read("downloads/custom/logo.tga"), upload);
    // The size is checked first because the next line reads that many bytes from the event's data.
    ASSERT_EQ(atClient->m_size, block.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(atClient->m_data), atClient->m_size), block);
    EXPECT_LE(serverPlayer.getPing(), ClientConnection::c_maxPing);
    EXPECT_FALSE(client.readFailed());
}

}  // namespace
}  // namespace clientconnectionendtoendtest
