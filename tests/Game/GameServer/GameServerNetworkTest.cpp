// The game server's own network step, over the network server its class manager makes, with its own thread.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>

#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/HostedGameServer.h"
#include "Game/Players/VDPlayer.h"
#include "support/LogCapture.h"

namespace gameservernetworktest {
namespace {

using namespace kesk;

using vdtest::NetTestClient;

class GameServerNetworkTest : public vdtest::HostedGameServerTest {
protected:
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

};

TEST_F(GameServerNetworkTest, EachUpdateReadsTheClientsPackets) {
    NetTestClient client;
    client.setPump([this] { frame(); });
    ASSERT_TRUE(client.open(m_port));
    ASSERT_EQ(client.connect({}), NetTestClient::ConnectOutcome::Accepted);

    // Only a connection the game server made reads the packet, and only its pump answers it with a drop.
    client.sendData({0x10});
    const auto disconnect = client.waitForType(NetTestClient::c_disconnect, c_deadline);
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(disconnect->u32(8), 29u) << "a part that cannot be read";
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
    m_game->setRule<&kesk::vd::GameRules::allowNoseCam>(false);

    // Each client reads its greeting (the server's identity and a challenge) first.
    const auto rulesOf = [](vdtest::GameTestClient& client, std::vector<std::unique_ptr<vd::GameEvent>>& rules,
                            size_t& other) {
        while (vd::GameEvent* e = client.connection().getGameEventManager().popReceivedEvent()) {
            if (e->getType() == vd::GEGameRules)
                rules.emplace_back(e);
            else
                (++other, delete e);
        }
    };
    std::vector<std::unique_ptr<vd::GameEvent>> events, waitingEvents;
    size_t greeting = 0, waitingGreeting = 0;
    ASSERT_TRUE(admitted.runUntil(
        [&] {
            rulesOf(admitted, events, greeting);
            rulesOf(waiting, waitingEvents, waitingGreeting);
            return events.size() >= 2 && waitingGreeting >= 3;
        },
        c_deadline));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(waitingEvents.empty()) << "a client without its world gets no rules";
    const auto& last = static_cast<const vd::GameRulesEvent&>(*events.back());
    EXPECT_FALSE(last.m_allowNoseCam);
    EXPECT_TRUE(last.m_externalViews);
    EXPECT_TRUE(last.m_crossHairCenterPoint);
    EXPECT_EQ(last.m_timeLimit, 1200u);
    EXPECT_EQ(last.m_gameTime, 0u);
    EXPECT_FLOAT_EQ(last.m_soldierFFRatio, 0.3f);
    EXPECT_FLOAT_EQ(last.m_ticketRatio, 1.0f);
}

// The frame turns each human player's raw input into one action per due tick, runs at most nine ticks, and
// keeps at most four actions waiting.
TEST_F(GameServerNetworkTest, TheFrameTurnsRawInputIntoActionsOnePerTick) {
    vdtest::GameTestClient client;
    vd::ClientConnection* remote = connect(client);
    ASSERT_NE(remote, nullptr);
    const int32_t id = client.transport().connectionId();
    // The client's player, as its create-player event would make it; it has not joined, so no tick takes its actions.
    vd::VDPlayer* player = m_game->createRemotePlayer("tester", 1, id, {}, {}, false);
    ASSERT_NE(player, nullptr);
    remote->setPlayer(player);
    vd::ActionBuffer& buffered = player->getActionBuffer();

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
    ASSERT_EQ(buffered.getCount(), 3u) << "two records and one neutral input";
    std::vector<vd::PlayerAction> actions;
    vd::PlayerAction a;
    while (buffered.pop(a)) actions.push_back(a);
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
        EXPECT_EQ(buffered.getCount(), size_t(std::min(c.run, 4))) << c.due << " due";
        while (buffered.pop(a)) {}
    }

    // Six waiting actions: the two oldest count as applied, the newer of them last.
    for (int32_t tick = 1; tick <= 6; ++tick) buffered.push(vd::PlayerAction{{}, tick});
    frame();
    EXPECT_EQ(buffered.getCount(), 4u);
    EXPECT_EQ(buffered.front()->m_tick, 3);
    EXPECT_EQ(buffered.getLastAppliedAction().m_tick, 2);
}

// A client gets a packet per period of its update rate, whatever the frame rate, and never two in one frame.
TEST_F(GameServerNetworkTest, EachClientIsSentAtItsUpdateRate) {
    vdtest::GameTestClient client;
    vd::ClientConnection* remote = connect(client);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->getUpdateRate(), 4) << "a connecting client's rate";
    ASSERT_TRUE(
        m_game->getConnectionBandwidth().setClientConnectionType(client.transport().connectionId(), vd::CTLanT1));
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
    // Admitted by hand, as if it had answered its challenge.
    remote->setChallengePassed(true);
    remote->setGameServerFlag(0, true);
    vd::GameServer::frameTiming() = {};
    // Events given to the connection, whether sent yet or still queued.
    const auto given = [&] {
        return remote->getGameEventManager().getEventsSent() + remote->getGameEventManager().getQueuedCount();
    };
    const uint32_t before = given();
    frame();
    EXPECT_EQ(given() - before, 1u);
    for (int i = 0; i < 190; ++i) frame();  // 9.5 s
    EXPECT_EQ(given() - before, 1u);
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(given() - before, 2u);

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
    m_game->getBans().addAddressToBanList("10.1.2.3", ":1");
    m_game->getBans().addAddressToBanList("10.1.2.4", "");
    ASSERT_NE(m_game->getBans().listBannedAddresses().find("10.1.2.3"), std::string::npos);
    frame();
    EXPECT_EQ(m_game->getBans().listBannedAddresses().find("10.1.2.3"), std::string::npos);
    EXPECT_NE(m_game->getBans().listBannedAddresses().find("10.1.2.4"), std::string::npos) << "a ban for good stays";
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
    frame(0, 1.0);  // the send fails: queued for dropping
    frame(0, 1.0);  // dropped at the receive
    EXPECT_EQ(m_game->getPacketPump()->findConnectionByPlayerId(goneId), nullptr);
    EXPECT_NE(m_game->getPacketPump()->findConnectionByPlayerId(staying.transport().connectionId()), nullptr);
    EXPECT_TRUE(log.contains("Error buffering packet. Reason"));
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
}

// A client whose events pile up to the limit is refused more and then dropped; the others are served on.
TEST_F(GameServerNetworkTest, AClientWhoseEventsPileUpIsDropped) {
    vdtest::GameTestClient stuck, fine;
    vd::ClientConnection* remote = connect(stuck);
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(connect(fine), nullptr);
    vd::GameEventManager& events = remote->getGameEventManager();
    while (!events.isQueueFull()) ASSERT_TRUE(events.sendDestroyObject(1));
    EXPECT_EQ(events.getQueuedCount(), vd::GameEventManager::c_maxQueuedEvents);
    EXPECT_FALSE(events.sendDestroyObject(1)) << "refused, not held";
    const int32_t id = stuck.transport().connectionId();
    frame();
    frame();
    EXPECT_EQ(find(id), nullptr);
    EXPECT_NE(find(fine.transport().connectionId()), nullptr);
    const auto disconnect = stuck.transport().waitForType(NetTestClient::c_disconnect, c_deadline);
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(disconnect->u32(8), 28u);
}

// A client whose requests fill another's queue is the one dropped, as for a refused event; what it had queued
// leaves every queue, and the client that only heard of it is served on.
TEST_F(GameServerNetworkTest, AClientWhoseRequestsFillAnotherQueueIsDroppedInsteadOfIt) {
    vdtest::GameTestClient flooder, listener, bystander;
    ASSERT_NE(connect(flooder), nullptr);
    vd::ClientConnection* heard = connect(listener);
    vd::ClientConnection* aside = connect(bystander);
    ASSERT_NE(heard, nullptr);
    ASSERT_NE(aside, nullptr);
    const int32_t flooderId = flooder.transport().connectionId();
    vd::GameEventManager& events = heard->getGameEventManager();
    events.sendDestroyObject(1);
    {
        const vd::EventOriginScope origin(flooderId);
        while (!events.isQueueFull()) ASSERT_TRUE(events.sendDestroyObject(2));
        aside->getGameEventManager().sendDestroyObject(3);
    }
    aside->getGameEventManager().sendDestroyObject(4);
    vdtest::LogCapture log({orn2::c_DTWarning, orn2::c_DTError});
    frame();
    EXPECT_EQ(events.getQueuedCount(), 1u) << "its own event waits, the flooder's are gone";
    EXPECT_EQ(aside->getGameEventManager().getQueuedCount(), 1u);
    frame();
    EXPECT_EQ(find(flooderId), nullptr);
    EXPECT_NE(find(listener.transport().connectionId()), nullptr);
    EXPECT_NE(find(bystander.transport().connectionId()), nullptr);
    const auto disconnect = flooder.transport().waitForType(NetTestClient::c_disconnect, c_deadline);
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(disconnect->u32(8), 13u);
    EXPECT_TRUE(log.contains("Client " + std::to_string(flooderId) + ": its requests fill the game events of client " +
                             std::to_string(listener.transport().connectionId())));
    EXPECT_EQ(log.count(orn2::c_DTError), 0u);
    // The bystander got the server's event, not the flooder's.
    std::vector<std::unique_ptr<vd::GameEvent>> received;
    std::vector<uint16_t> destroyed;
    bystander.runUntil(
        [&] {
            bystander.takeEvents(received);
            for (const auto& e : received)
                if (e->getType() == vd::GEDestroyObject)
                    destroyed.push_back(static_cast<const vd::DestroyObjectEvent&>(*e).m_networkId);
            received.clear();
            return !destroyed.empty();
        },
        c_deadline);
    EXPECT_EQ(destroyed, std::vector<uint16_t>{4});
}

// A priority daemon that answers at once, by lowering this process's priority (which any process may do).
void lowerPriority() { ::setpriority(PRIO_PROCESS, 0, ::getpriority(PRIO_PROCESS, 0) + 1); }

TEST_F(GameServerNetworkTest, HostingAsksTheDaemonForPriorityOnlyWhenOneIsConfigured) {
    // The wait for the daemon runs on the system timer, which this test binary never starts: a daemon that cannot
    // answer would keep it waiting for ever.
    if (::getpriority(PRIO_PROCESS, 0) >= 19) GTEST_SKIP() << "nothing can lower this process's priority further";
    m_owner.onPriorityRequest = &lowerPriority;
    for (bool enabled : {false, true}) {
        m_game->disconnect();
        m_owner.priorityDaemon = enabled;
        m_owner.heard.clear();
        EXPECT_TRUE(m_game->startServer("127.0.0.1", m_port, "", 0));
        EXPECT_FALSE(m_game->startServer("127.0.0.1", m_port, "", 0)) << "hosting already";
        // The start-up script runs once hosting has started, and only then.
        const std::vector<std::string> expected =
            enabled ? std::vector<std::string>{"priority", "started"} : std::vector<std::string>{"started"};
        EXPECT_EQ(m_owner.heard, expected);
    }
}

}  // namespace
}  // namespace gameservernetworktest
