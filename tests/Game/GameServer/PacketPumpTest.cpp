// The game server's packet pump over a real network server, with game test clients on the loopback.
#include "Game/GameServer/PacketPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/EventTestSupport.h"
#include "Game/GameServer/PumpedServer.h"
#include "support/GameTestClient.h"

namespace packetpumptest {
namespace {

using namespace kesk::vd;

using vdtest::GameTestClient;
using vdtest::NetTestClient;
using std::chrono::milliseconds;

// pumpUntil and runAll return as soon as their condition holds, so these five seconds are used up
// only by a wait that fails.
constexpr milliseconds c_deadline{5000};

// Nothing runs the server in the background: its frames come from the helpers, on the test's own
// thread. A test therefore chooses who is active, since pumpUntil leaves the clients silent while
// runAll has them send and poll before each frame.
class PacketPumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        vdtest::ensureGameEventSystem();
        // A fatal failure in SetUp keeps gtest from running the test body, so no test tries to
        // join without a port.
        ASSERT_NE(server.port(), 0);
    }

    // A client whose transport handshake is done and whose connection the server has made.
    GameTestClient* join() {
        clients.push_back(std::make_unique<GameTestClient>());
        // The vector owns the client through a pointer, so this reference and the pointer returned
        // stay valid while more clients join, until clients is cleared. A client whose join fails
        // stays in the list too.
        GameTestClient& c = *clients.back();
        // Client and server share one thread, so the client's waits must run server frames
        // themselves; otherwise it would wait for answers that no one produces.
        c.setPump([this] { server.frame(); });
        NetTestClient::ConnectRequest request;
        request.buildNumber = 1600;
        if (!c.open(server.port()) || c.connect(request) != NetTestClient::ConnectOutcome::Accepted) return nullptr;
        const int32_t id = c.transport().connectionId();
        // Being accepted by the transport is not enough: the pump makes its own connection in a
        // later frame, and tests look that one up by the same id.
        if (!c.waitUntil([&] { return server.find(id) != nullptr; }, c_deadline)) return nullptr;
        return &c;
    }

    // Runs server frames, without any client sending, until the condition holds or the deadline passes.
    bool pumpUntil(const std::function<bool()>& condition, milliseconds timeout = c_deadline) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // The condition is tested before the deadline, so one that already holds succeeds without
        // running a frame.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            server.frame();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }

    // Every client sends and polls, and the server runs, until the condition holds or the deadline passes.
    bool runAll(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + c_deadline;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Clients go before the server, so a frame can handle what they just sent; what the
            // server answers is polled on the next pass.
            for (auto& c : clients) {
                c->sendPacket();
                c->poll();
            }
            server.frame();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return true;
    }

    // Every client says goodbye; the server and its transport forget them all.
    void leaveAll() {
        for (auto& c : clients) c->transport().sendDisconnect(0);
        // Both counts must reach zero, because the transport keeps a peer's record until the game
        // has dropped the connection.
        EXPECT_TRUE(pumpUntil([&] {
            return server.pump().getConnectionCount() == 0 && server.server().getConnectionCount() == 0;
        }));
        clients.clear();
    }

    // The reason of the disconnect the server sent the client, 0 when none came.
    static uint32_t disconnectReason(GameTestClient& c) {
        // The reason is the 32-bit value at offset 8 of the disconnect packet.
        const auto d = c.transport().waitForType(NetTestClient::c_disconnect, c_deadline);
        return d ? d->u32(8) : 0;
    }

    vdtest::PumpedServer server;
    std::vector<std::unique_ptr<GameTestClient>> clients;
};

TEST_F(PacketPumpTest, TheConnectionLastsFromTheConnectUntilTheTransportEndsIt) {
    struct Case {
        const char* name;
        std::function<void(GameTestClient&)> end;
        uint32_t reason;
    };
    const Case cases[] = {
        {"the client disconnects", [](GameTestClient& c) { c.transport().sendDisconnect(0); },
         kesk::orn2::io::PRDisconnect},
        // A silent client: nothing but the server runs until the transport gives up on it.
        {"the client times out", [this](GameTestClient&) { server.server().setTimeout(200); },
         kesk::orn2::io::PRTimeOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one server, so the short timeout set by one must not carry over into
        // another.
        server.server().setTimeout(kesk::orn2::io::NetServer::c_defaultTimeoutMs);
        GameTestClient* client = join();
        ASSERT_NE(client, nullptr);
        const int32_t id = client->transport().connectionId();
        // This pointer is used only before the connection is ended; afterwards the test looks the
        // connection up by id, as the pump may have let it go.
        const ClientConnection* connection = server.find(id);
        ASSERT_NE(connection, nullptr);
        EXPECT_EQ(connection->getConnectionId(), id);
        EXPECT_EQ(connection->getChallenge()[9], 0) << "a challenge is drawn for the greeting";
        EXPECT_EQ(server.pump().getConnectionCount(), 1u);

        c.end(*client);
        // This has to be pumpUntil: runAll would have the client send, and a client that sends is
        // not silent enough to time out.
        ASSERT_TRUE(pumpUntil([&] { return server.find(id) == nullptr; }));
        EXPECT_EQ(server.pump().getConnectionCount(), 0u);
        EXPECT_EQ(disconnectReason(*client), c.reason) << "the peer is told why";
        // The transport lets the peer's record go once the game has dropped it.
        EXPECT_TRUE(pumpUntil([&] { return server.server().getConnectionCount() == 0; }));
        // The next pass expects exactly one connection and starts with an empty list.
        clients.clear();
    }
}

TEST_F(PacketPumpTest, ABadPacketDropsThatClientAndNoOther) {
    // Dropped ends the connection with a warning, Ignored discards the packet with a warning but
    // keeps the connection, and Read takes it silently.
    enum Outcome { Dropped, Ignored, Read };
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        Outcome outcome;
    };
    // The first payload byte is the mask of the parts that follow. The oversized payload is all
    // zeros, so its mask would name no manager, as in the last case; only its length, one byte
    // over the buffer, gets it refused.
    const Case cases[] = {
        {"a mask naming a manager the server lacks", {0x10}, Dropped},
        {"a ghost part, which the server refuses", {0x04, 0x00, 0x00}, Dropped},
        {"a game event part cut short", {0x02, 0xFF}, Dropped},
        {"a payload too long for the receive stream", std::vector<uint8_t>(ClientConnection::c_streamBufferSize + 1),
         Ignored},
        {"a mask naming no manager", {0x00}, Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameTestClient* bad = join();
        GameTestClient* good = join();
        ASSERT_TRUE(bad && good);
        const int32_t badId = bad->transport().connectionId();
        const int32_t goodId = good->transport().connectionId();
        ASSERT_NE(badId, goodId);

        {
            // The capture covers just the bad packet: it starts after both joins and ends before
            // the goodbyes, so their log entries cannot affect the counts.
            vdtest::WarningAndErrorCapture log;
            bad->transport().sendData(c.payload);
            // The packet must be at the server before the single frame below, or the Read case
            // could pass without the packet having been looked at.
            ASSERT_TRUE(bad->transport().sync());
            if (c.outcome == Dropped) {
                ASSERT_TRUE(pumpUntil([&] { return server.find(badId) == nullptr; }));
                EXPECT_EQ(disconnectReason(*bad), 29u) << "a part that cannot be read";
            } else {
                server.frame();
                EXPECT_NE(server.find(badId), nullptr);
            }
            EXPECT_EQ(log.count(kesk::orn2::c_DTWarning) > 0, c.outcome != Read) << "a refusal is reported";
            EXPECT_EQ(log.count(kesk::orn2::c_DTError), 0u) << "an error would end the server";
        }

        // The other client goes on as before.
        ASSERT_TRUE(good->connection().getGameEventManager().sendDestroyObject(7));
        // The bad client is still in the list and keeps sending here, even after its drop, and the
        // good client's event must arrive all the same.
        ASSERT_TRUE(runAll([&] { return !server.destroyedIds(goodId).empty(); }));
        EXPECT_EQ(server.destroyedIds(goodId), std::vector<uint16_t>{7});
        EXPECT_NE(server.find(goodId), nullptr);

        leaveAll();
    }
}

TEST_F(PacketPumpTest, PacketsOfSeveralClientsReachTheirOwnConnections) {
    constexpr int c_clients = 3;
    constexpr uint16_t c_events = 5;
    std::vector<int32_t> ids;
    for (int k = 0; k < c_clients; ++k) {
        GameTestClient* c = join();
        ASSERT_NE(c, nullptr);
        ids.push_back(c->transport().connectionId());
    }
    // The ids show where an event came from: client 1 sends 200 to 204 and is sent 901, so an
    // event on the wrong connection is recognised by its number.
    for (int k = 0; k < c_clients; ++k) {
        for (uint16_t i = 0; i < c_events; ++i)
            ASSERT_TRUE(clients[k]->connection().getGameEventManager().sendDestroyObject(uint16_t(100 * (k + 1) + i)));
        ASSERT_TRUE(server.find(ids[k])->getGameEventManager().sendDestroyObject(uint16_t(900 + k)));
    }

    std::vector<std::vector<uint16_t>> atClients(c_clients);
    const bool done = runAll([&] {
        bool all = true;
        for (int k = 0; k < c_clients; ++k) {
            GameEventManager& events = clients[k]->connection().getGameEventManager();
            // Popping hands the event over to the caller, so each one is deleted here, whatever
            // its type.
            while (GameEvent* e = events.popReceivedEvent()) {
                if (e->getType() == GEDestroyObject)
                    atClients[k].push_back(static_cast<const DestroyObjectEvent&>(*e).m_networkId);
                delete e;
            }
            // The draining comes before this test, so every client is emptied on each pass even
            // when an earlier one is not done. Surplus events also end the wait, and the exact
            // comparisons below then catch them.
            all = all && !atClients[k].empty() && server.destroyedIds(ids[k]).size() >= c_events;
        }
        return all;
    });
    ASSERT_TRUE(done);
    for (int k = 0; k < c_clients; ++k) {
        SCOPED_TRACE(k);
        std::vector<uint16_t> sent;
        for (uint16_t i = 0; i < c_events; ++i) sent.push_back(uint16_t(100 * (k + 1) + i));
        EXPECT_EQ(server.destroyedIds(ids[k]), sent);
        EXPECT_EQ(atClients[k], std::vector<uint16_t>{uint16_t(900 + k)});
    }
    // The total of 15 shows that nothing arrived beyond the events compared per client.
    EXPECT_EQ(server.received().size(), size_t(c_clients * c_events));
}

TEST_F(PacketPumpTest, ARoundTripFromALyingEchoIsNeverNegative) {
    GameTestClient* c = join();
    ASSERT_NE(c, nullptr);
    const int32_t id = c->transport().connectionId();
    // The transport measures the round trip as its clock minus the echoed one; an echo from its future wraps.
    c->transport().sendRaw(c->transport().pingReply(0x7FFFFFFFu, 0));
    ASSERT_TRUE(c->transport().sync());
    server.frame();
    uint32_t measured = 0;
    ASSERT_TRUE(server.server().getRoundTripTime(id, measured));
    // With the transport's clock at 1000, for example, 1000 - 0x7FFFFFFF wraps to 2147484649,
    // which a plain cast to int32_t would turn into -2147482647.
    ASSERT_GT(measured, uint32_t(INT32_MAX)) << "the echo did reach the transport";
    ASSERT_NE(server.find(id), nullptr);
    // The connection caps the wrapped value at the largest signed one instead of letting it turn
    // negative.
    EXPECT_EQ(server.find(id)->getTransportRoundTripTime(), INT32_MAX);
}

}  // namespace
}  // namespace packetpumptest
