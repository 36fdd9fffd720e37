#pragma once
// A game server hosting on a free loopback port, with the network server its class manager makes (and that
// server's own thread), an owner of the test's, and a fake clock the test moves frame by frame.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "Engine/Core/ClassManager.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameEvents/EventTestSupport.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/GameServer/PlayerWorld.h"
#include "support/FakeClock.h"
#include "support/GameTestClient.h"
#include "support/LoopbackHost.h"
#include "support/NetTestClient.h"

namespace vdtest {

class HostedGameServerTest : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds c_deadline{5000};

    void SetUp() override {
        ensureGameEventSystem();
        m_savedClassManager = kesk::orn2::classManager;
        kesk::orn2::classManager = static_cast<kesk::orn2::IClassManager*>(new kesk::orn2::ClassManager());
        kesk::orn2::IModule* module = new kesk::orn2::io::ProtocolModule();
        kesk::orn2::classManager->registerModule(module);
        module->release();
        m_world = std::make_unique<PlayerWorld>();
        if (!kesk::network::socketManager) kesk::network::socketManager = kesk::network::createSocketManager();
        fakeclock::install();
        kesk::vd::GameServer::frameTiming() = {};
        m_game = new kesk::vd::GameServer();
        m_game->setOwner(&m_owner);
        m_game->init();
        m_port = hostOnLoopback(*m_game);
        ASSERT_NE(m_port, 0);
    }
    void TearDown() override {
        m_game->release();
        m_world.reset();
        fakeclock::uninstall();
        kesk::orn2::classManager->release();
        kesk::orn2::classManager = m_savedClassManager;
    }

    // One frame of the game server, by default a twentieth of a second after the last: a LAN client's update
    // rate, so each frame sends such a client a packet.
    void frame(int32_t ticks = 0, double seconds = 0.05) {
        m_clock += seconds;
        fakeclock::set(m_clock);
        m_game->update(ticks, 1.0f / 30.0f);
    }

    // Connects the client and waits for the game server's connection of it.
    kesk::vd::ClientConnection* connect(GameTestClient& client) {
        client.setPump([this] { frame(); });
        if (!client.open(m_port)) return nullptr;
        if (client.connect({}) != NetTestClient::ConnectOutcome::Accepted) return nullptr;
        kesk::vd::ClientConnection* remote = nullptr;
        client.waitUntil([&] { return (remote = find(client.transport().connectionId())) != nullptr; }, c_deadline);
        return remote;
    }
    kesk::vd::ClientConnection* find(int32_t id) { return m_game->getPacketPump()->findConnectionByPlayerId(id); }

    FakeGameServerOwner m_owner;
    kesk::orn2::IClassManager* m_savedClassManager = nullptr;
    // Clients that join get a player.
    std::unique_ptr<PlayerWorld> m_world;
    kesk::vd::GameServer* m_game = nullptr;
    uint16_t m_port = 0;
    double m_clock = 0.0;
};

}  // namespace vdtest
