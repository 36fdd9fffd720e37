#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/ListedServerTest.h"
#include "support/NetTestClient.h"
#include "support/ServerProcess.h"
#include "support/UdpPeer.h"

// Players on the running server on the sample level, as its clients and the server browsers see them.
namespace playerjointest {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<std::unique_ptr<kesk::vd::GameEvent>>;
using kesk::vd::CreatePlayerEvent;

// The CreatePlayerEvents among the events, by player name.
std::vector<const CreatePlayerEvent*> playersNamed(const Events& events, const std::string& name) {
    std::vector<const CreatePlayerEvent*> found;
    for (const auto& e : events)
        if (e->getType() == kesk::vd::GECreatePlayer) {
            const auto& created = static_cast<const CreatePlayerEvent&>(*e);
            if (created.getName() == name) found.push_back(&created);
        }
    return found;
}

size_t countOfType(const Events& events, kesk::vd::GameEventType type) {
    size_t n = 0;
    for (const auto& e : events) n += e->getType() == type;
    return n;
}

class PlayerJoinTest : public vdtest::ListedServerTest {
protected:
    void SetUp() override {
        ListedServerTest::SetUp();
        if (HasFatalFailure()) return;
        addSettings("game.serverMaxPlayers 32\n");
    }

    // Starts the server and waits until it answers the server browsers.
    void start() {
        ASSERT_TRUE(server.start(install.root(), {}));
        awaitListing();
    }
    // From 127.0.0.1, or another loopback host.
    bool connect(vdtest::GameTestClient& client, uint32_t localHost = INADDR_LOOPBACK) {
        return client.open(gamePort, localHost) &&
               client.connect({}) == vdtest::NetTestClient::ConnectOutcome::Accepted;
    }
};

// A joining client is given a player under its connection's id and its own name, and the server browsers list it.
TEST_F(PlayerJoinTest, AJoinedClientHasAPlayerTheListingShows) {
    ASSERT_NO_FATAL_FAILURE(start());
    vdtest::GameTestClient client;
    ASSERT_TRUE(connect(client));
    vdtest::GameTestClient::JoinRequest request;
    request.name = "Ranger";
    request.team = 2;
    Events received;
    ASSERT_TRUE(client.join(request, received)) << server.err();
    const auto own = playersNamed(received, "Ranger");
    ASSERT_EQ(own.size(), 1u);
    EXPECT_FALSE(own[0]->m_remote) << "a client's own player";
    EXPECT_EQ(own[0]->m_playerId, client.transport().connectionId());
    EXPECT_EQ(own[0]->m_team, 2);
    EXPECT_NE(own[0]->m_playerNetworkId, 0) << "the player's state replicates";
    EXPECT_NE(own[0]->m_vehicleNetworkId, 0) << "it sits in its spectator camera";

    const std::string players = vdtest::askUdp(lanPort, "\\players\\", 10s);
    EXPECT_NE(players.find("\\playername_0\\Ranger"), std::string::npos) << players << server.err();
    EXPECT_NE(players.find("\\team_0\\2"), std::string::npos) << players;
    client.runUntil([] { return false; }, 1000ms);
    EXPECT_EQ(client.transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << server.err();
}

// A bot made by the start-up script and a player that joins later are both in every client's world; a player that
// leaves is destroyed on the others' side.
TEST_F(PlayerJoinTest, ClientsSeeBotsAndEachOther) {
    // A bot player needs the AI main object to drive it.
    install.write(c_autoexec, "AI.init 0\ngame.createUnspawnedAIPlayer Bob 1\n");
    ASSERT_NO_FATAL_FAILURE(start());
    vdtest::GameTestClient first;
    ASSERT_TRUE(connect(first));
    vdtest::GameTestClient::JoinRequest request;
    request.name = "first";
    Events received;
    ASSERT_TRUE(first.join(request, received)) << server.err();
    const auto bots = playersNamed(received, "Bob");
    ASSERT_EQ(bots.size(), 1u) << server.err();
    EXPECT_TRUE(bots[0]->m_isAI);
    EXPECT_TRUE(bots[0]->m_remote);
    EXPECT_EQ(bots[0]->m_playerId, 255);
    EXPECT_EQ(countOfType(received, kesk::vd::GEScoreMsg), 1u);
    EXPECT_EQ(countOfType(received, kesk::vd::GESetTeam), 1u);

    {
        vdtest::GameTestClient second;
        ASSERT_TRUE(connect(second));
        request.name = "second";
        Events theirs;
        // Both clients keep talking to the server while the second joins.
        second.setPump([&] { first.sendPacket(), first.poll(); });
        ASSERT_TRUE(second.join(request, theirs)) << server.err();
        EXPECT_EQ(playersNamed(theirs, "first").size(), 1u);
        first.runUntil([&] { return first.takeEvents(received), !playersNamed(received, "second").empty(); }, 5s);
        const auto joined = playersNamed(received, "second");
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_TRUE(joined[0]->m_remote);
        second.transport().sendDisconnect(0);
    }
    first.runUntil([&] { return first.takeEvents(received), countOfType(received, kesk::vd::GEDestroyPlayer) > 0; },
                   10s);
    EXPECT_EQ(countOfType(received, kesk::vd::GEDestroyPlayer), 1u) << server.err();
}

// Thirty-two clients that join at once are all admitted and all stay. They come from as many hosts, since one
// address keeps only a few connections waiting for their challenge, and the last one waits for its turn longer
// than the join's time-out of the defaults.
TEST_F(PlayerJoinTest, ThirtyTwoClientsJoinAtOnce) {
    install.write(c_settings, install.read(c_settings) + "game.clientJoinTimeOut 120\n");
    ASSERT_NO_FATAL_FAILURE(start());
    std::vector<std::unique_ptr<vdtest::GameTestClient>> clients;
    for (uint32_t i = 0; i < 32; ++i) {
        clients.push_back(std::make_unique<vdtest::GameTestClient>());
        ASSERT_TRUE(connect(*clients.back(), 0x7F000010 + i)) << i << server.err();
    }
    // Everybody keeps sending while each one joins.
    const auto pumpAll = [&] {
        for (auto& c : clients) c->sendPacket(), c->poll();
    };
    std::vector<Events> received(clients.size());
    for (size_t i = 0; i < clients.size(); ++i) {
        clients[i]->setPump(pumpAll);
        vdtest::GameTestClient::JoinRequest request;
        request.name = "p" + std::to_string(i);
        ASSERT_TRUE(clients[i]->join(request, received[i])) << i << server.err();
    }
    clients[0]->runUntil([] { return false; }, 2000ms);
    for (size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(clients[i]->transport().countOfType(vdtest::NetTestClient::c_disconnect), 0u) << i;
    const std::string players = vdtest::askUdp(lanPort, "\\players\\", 10s);
    EXPECT_NE(players.find("\\playername_31\\"), std::string::npos) << players << server.err();
}

}  // namespace
}  // namespace playerjointest
