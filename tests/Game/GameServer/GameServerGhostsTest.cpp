// The game server's side of the ghosts: every connection gets a server-side ghost manager, admitted clients get
// the permanent ghosts, removals reach every client, and a client that sends a ghost part is dropped.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/World/Networkable/NetworkManager.h"
#include "Game/GameServer/HostedGameServer.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/Ghosts/GhostFakes.h"

namespace gameserverghoststest {
namespace {

using namespace kesk;

using vdtest::GameTestClient;
using vdtest::NetTestClient;

class GameServerGhostsTest : public vdtest::HostedGameServerTest {
protected:
    void SetUp() override {
        HostedGameServerTest::SetUp();
        m_savedNetworkManager = orn2::io::networkManager;
        orn2::io::networkManager = &world.net;
        world.net.setGame(&m_game->getGhostRefresh());
    }
    void TearDown() override {
        world.net.setGame(nullptr);
        orn2::io::networkManager = m_savedNetworkManager;
        HostedGameServerTest::TearDown();
    }
    static vd::GhostManager* ghostsOf(vd::ClientConnection* connection) {
        return connection ? dynamic_cast<vd::GhostManager*>(&connection->getGhostManager()) : nullptr;
    }
    vd::ClientConnection* joined(GameTestClient& client) {
        vd::ClientConnection* remote = connect(client);
        std::vector<std::unique_ptr<vd::GameEvent>> received;
        if (!remote || !client.join({}, received)) return nullptr;
        return remote;
    }

    ghosttest::World world;
    orn2::io::NetworkManager* m_savedNetworkManager = nullptr;
};

TEST_F(GameServerGhostsTest, AdmittedClientsHoldEveryPermanentGhostAndLoseRemovedOnes) {
    // A manager without an object is replicated to everyone, whenever it comes.
    world.add(100);
    GameTestClient first;
    vd::GhostManager* firstGhosts = ghostsOf(joined(first));
    ASSERT_NE(firstGhosts, nullptr);
    EXPECT_FALSE(firstGhosts->isClientSide());
    ASSERT_NE(firstGhosts->findByNetworkId(100), nullptr);
    EXPECT_TRUE(firstGhosts->findByNetworkId(100)->m_permanent);

    world.add(101);
    ASSERT_NE(firstGhosts->findByNetworkId(101), nullptr);
    EXPECT_TRUE(firstGhosts->findByNetworkId(101)->m_permanent);

    GameTestClient second;
    vd::GhostManager* secondGhosts = ghostsOf(joined(second));
    ASSERT_NE(secondGhosts, nullptr);
    EXPECT_NE(secondGhosts->findByNetworkId(100), nullptr);
    EXPECT_NE(secondGhosts->findByNetworkId(101), nullptr);

    world.net.unregister(100);
    EXPECT_EQ(firstGhosts->findByNetworkId(100)->m_state, vd::c_ghostRemoved);
    EXPECT_EQ(secondGhosts->findByNetworkId(100)->m_state, vd::c_ghostRemoved);
    EXPECT_EQ(secondGhosts->findByNetworkId(101)->m_state, vd::c_ghostLive);

    // A map restart keeps only the permanent ghosts.
    firstGhosts->addGhost(world.add(700, 1, true), 3.0f, false);
    m_game->init();
    EXPECT_EQ(firstGhosts->findByNetworkId(700), nullptr);
    EXPECT_NE(firstGhosts->findByNetworkId(101), nullptr);
}

TEST_F(GameServerGhostsTest, AClientsConfirmationMakesItsGhostSendable) {
    GameTestClient client;
    vd::ClientConnection* remote = joined(client);
    vd::GhostManager* ghosts = ghostsOf(remote);
    ASSERT_NE(ghosts, nullptr);
    ghosts->addGhost(world.add(700, 1, true), 3.0f, false);
    // A part of the object with a networkable of its own under another id, in a descriptor of its own.
    nettest::ReplicatedObject part(&world.objectTemplate);
    ghosttest::FakeNetworkable partNetworkable(&part);
    partNetworkable.setNetworkId(701);
    part.m_networkable = static_cast<orn2::world::INetworkable*>(&partNetworkable);
    static_cast<nettest::ReplicatedObject*>(world.object(700))->addChild(&part);
    orn2::io::NetworkableDescriptor partDescriptor;
    partDescriptor.networkId = 701;
    partDescriptor.slots = {{&partNetworkable}};
    ghosts->addGhost(&partDescriptor, 3.0f, false);
    ASSERT_FALSE(ghosts->findByNetworkId(700)->m_sendable);
    ASSERT_FALSE(ghosts->findByNetworkId(701)->m_sendable);

    m_game->getGhostRefresh().onObjectCreated(remote->getConnectionId(), 700);
    EXPECT_TRUE(ghosts->findByNetworkId(700)->m_sendable);
    EXPECT_TRUE(ghosts->findByNetworkId(701)->m_sendable);
    ghosts->reset();
    part.m_networkable = nullptr;
    // Out of range or of another connection: nothing.
    m_game->getGhostRefresh().onObjectCreated(remote->getConnectionId() + 1, 701);
    m_game->getGhostRefresh().onObjectCreated(remote->getConnectionId(), 70000);
}

TEST_F(GameServerGhostsTest, AClientThatSendsAGhostPartIsDropped) {
    GameTestClient client;
    ASSERT_NE(joined(client), nullptr);
    // The client's own connection carries a ghost, so its next packet has a ghost part.
    vd::GhostManager* own = ghostsOf(&client.connection());
    ASSERT_NE(own, nullptr);
    own->addGhost(world.add(800), 1.0f, false);
    own->refresh(1);
    ASSERT_TRUE(client.sendPacket());
    client.runUntil([&] { return client.transport().countOfType(NetTestClient::c_disconnect) > 0; }, c_deadline);
    const auto disconnect = client.transport().waitForType(NetTestClient::c_disconnect, c_deadline);
    ASSERT_TRUE(disconnect.has_value());
    EXPECT_EQ(disconnect->u32(8), vd::PacketPump::c_dropReadFailed);
}

}  // namespace
}  // namespace gameserverghoststest

namespace gameserverghoststest {
namespace {

// A restart makes the next game server before the old one is released: its connections still get ghosts.
TEST(GameServerGhostMakerTest, TheLastGameServerToGoPutsThePlaceholderBack) {
    auto* first = new vd::GameServer();
    auto* second = new vd::GameServer();
    first->release();
    {
        vd::ClientConnection connection;
        EXPECT_NE(dynamic_cast<vd::GhostManager*>(&connection.getGhostManager()), nullptr);
    }
    second->release();
    vd::ClientConnection connection;
    EXPECT_NE(dynamic_cast<vd::NoGhostManager*>(&connection.getGhostManager()), nullptr);
}

}  // namespace
}  // namespace gameserverghoststest
