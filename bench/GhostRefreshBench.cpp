#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/PlayerManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/GhostScopeFakes.h"
#include "Game/Ghosts/GhostFakes.h"
#include "Game/Ghosts/GhostManager.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/LoopbackHost.h"
#include "support/NetTestClient.h"

namespace ghostrefreshbench {
namespace {

using namespace kesk;

constexpr int c_clients = 64;
constexpr int c_objects = 2000;

// A hosting game server with 64 connected clients, each with a player whose camera looks over a field of 2,000
// scoped objects (a 1,000 m square), and half of the players on each team, each in a vehicle of its own.
class ScopedWorld {
public:
    ScopedWorld() {
        vdtest::bringUpGameEventSystem();
        m_savedClassManager = orn2::classManager;
        orn2::classManager = static_cast<orn2::IClassManager*>(new orn2::ClassManager());
        orn2::IModule* module = new orn2::io::ProtocolModule();
        orn2::classManager->registerModule(module);
        module->release();
        if (!network::socketManager) network::socketManager = network::createSocketManager();
        m_savedNetworkManager = orn2::io::networkManager;
        orn2::io::networkManager = &m_world.net;
        m_savedPlayers = orn2::world::playerManager;
        m_players = new orn2::world::PlayerManager();
        orn2::world::playerManager = m_players;

        for (int i = 0; i < c_objects; ++i) {
            const auto id = static_cast<uint16_t>(600 + i);
            m_world.add(id, 2, true);
            m_world.object(id)->setPosition({float(i % 45) * 22.0f, 0.0f, float(i / 45) * 22.0f});
        }

        m_owner.viewDistance = 300.0f;
        // Every client joins from the loopback address, which a default server holds to a few waiting joins.
        vd::ClientLimits limits;
        limits.maxJoiningPerAddress = 0;
        m_owner.clientLimits = limits;
        m_game = new vd::GameServer();
        m_game->setOwner(&m_owner);
        m_game->init();
        m_game->setMaxNrOfPlayers(64);
        m_port = vdtest::hostOnLoopback(*m_game);
        vdtest::connectClients(m_port, c_clients, m_clients);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_game->getPacketPump()->getConnectionCount() < m_clients.size() &&
               std::chrono::steady_clock::now() < deadline) {
            m_game->update(0, 1.0f / 30.0f);
            for (auto& client : m_clients) client->poll();
        }
        int n = 0;
        for (const auto& [id, connection] : m_game->getPacketPump()->getConnections()) {
            auto& player = *m_scoped.emplace_back(std::make_unique<scopetest::ScopedPlayer>(id, 1 + n % 2));
            // Spread over the field, each looking across it.
            player.camera.transform = scopetest::lookingAlongZ({float(n % 8) * 125.0f, 2.0f, float(n / 8) * 125.0f});
            player.vehicle = m_world.object(static_cast<uint16_t>(600 + n * 31));
            m_players->addPlayer(&player);
            ++n;
        }
    }
    ~ScopedWorld() {
        m_clients.clear();
        m_game->release();
        orn2::world::playerManager = m_savedPlayers;
        m_players->release();
        orn2::io::networkManager = m_savedNetworkManager;
        orn2::classManager->release();
        orn2::classManager = m_savedClassManager;
    }

    bool ready() const { return m_game->getPacketPump()->getConnectionCount() == size_t(c_clients); }

    // One frame's ghost work: a tenth of the objects changed, the refresh, and every client's scope.
    void frame() {
        for (int i = m_frame % 10; i < c_objects; i += 10) m_world.first(static_cast<uint16_t>(600 + i)).changes = 0x3;
        ++m_frame;
        m_game->getGhostRefresh().refresh();
        for (const auto& [id, connection] : m_game->getPacketPump()->getConnections())
            m_game->getGhostRefresh().scopeConnection(*connection);
    }

    double ghostsPerClient() const {
        size_t ghosts = 0;
        for (const auto& [id, connection] : m_game->getPacketPump()->getConnections())
            if (auto* manager = dynamic_cast<vd::GhostManager*>(&connection->getGhostManager()))
                ghosts += manager->getGhostCount();
        return double(ghosts) / c_clients;
    }
    vd::GameServer& game() { return *m_game; }

private:
    ghosttest::World m_world;
    vdtest::FakeGameServerOwner m_owner;
    orn2::IClassManager* m_savedClassManager = nullptr;
    orn2::io::NetworkManager* m_savedNetworkManager = nullptr;
    orn2::world::IPlayerManager* m_savedPlayers = nullptr;
    orn2::world::PlayerManager* m_players = nullptr;
    std::vector<std::unique_ptr<scopetest::ScopedPlayer>> m_scoped;
    vd::GameServer* m_game = nullptr;
    uint16_t m_port = 0;
    int m_frame = 0;
    std::vector<std::unique_ptr<vdtest::GameTestClient>> m_clients;
};

// The ghost refresh and the scoping of all 64 clients in one frame (the time per iteration), against the 16.7 ms
// a frame has at 60 frames a second. The server scopes a client only every 0.1 s, so a real frame scopes about
// a sixth of them.
void BM_GhostRefreshAndScope64Clients2000Objects(benchmark::State& state) {
    ScopedWorld scoped;
    if (!scoped.ready()) {
        state.SkipWithError("64 clients did not connect");
        return;
    }
    // The first scoping makes every ghost; the frames measured keep them.
    scoped.frame();
    for (auto _ : state) scoped.frame();
    state.counters["ghosts_per_client"] = scoped.ghostsPerClient();
    state.counters["candidates"] = double(scoped.game().getGhostRefresh().getScopeCandidates().size());
    state.counters["changes"] = double(scoped.game().getGhostRefresh().getChanges().size());
}
BENCHMARK(BM_GhostRefreshAndScope64Clients2000Objects)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ghostrefreshbench
