/*
 * Builds a server world with one loopback client, then times a frame's ghost refresh and culler
 * pass over crates that never move. StillWorld's constructor installs the engine's global
 * managers, pumps both ends until the client connects, registers the crates and runs one frame
 * untimed; the benchmark then repeats frame() alone. The destructor undoes this in a fixed order,
 * and the globals serve one world at a time.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Core/ModuleBase.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/World/BinTreeCuller.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/ReplicationFakes.h"
#include "Engine/World/Networkable/SimpleObjectNetworkable.h"
#include "Engine/World/ObjectManager.h"
#include "Engine/World/PlayerManager.h"
#include "Engine/World/QuadTreeCuller.h"
#include "Game/GameServer/FakeGameServerOwner.h"
#include "Game/GameServer/GameServer.h"
#include "support/LoopbackHost.h"
#include "support/RestoreGlobal.h"

// Networked objects that stand still, in the object manager's grid and registered with the network manager as the
// game server registers a crate, with one client connected: a frame's ghost refresh and culler update over them,
// against the same frame over none.
namespace stillobjectsbench {
namespace {

using namespace kesk;
using namespace kesk::orn2;
using namespace kesk::orn2::world;

struct WorldClasses : ModuleBase {
    void getClasses(std::vector<ClassInfo>& classes) override {
        classes.push_back({CID_QuadTreeCuller, "kesk.orn2.world.Culler.QuadTreeCuller", createQuadTreeCuller});
        classes.push_back({CID_BinTreeCuller, "kesk.orn2.world.Culler.BinTreeCuller", createBinTreeCuller});
    }
};

class StillWorld {
public:
    explicit StillWorld(int count) {
        classManager = static_cast<IClassManager*>(new ClassManager());
        for (IModule* module : {static_cast<IModule*>(new WorldClasses()), static_cast<IModule*>(new io::ProtocolModule())}) {
            classManager->registerModule(module);
            module->release();
        }
        // Made by the first world and kept for later ones: the destructor leaves it in place.
        if (!network::socketManager) network::socketManager = network::createSocketManager();
        io::networkManager = &m_net;
        m_objects = new ObjectManager();
        objectManager = m_objects;
        m_objects->initGrid(Vec2(0, 0), Vec2(2048, 2048), 7, Vec3());
        m_players = new PlayerManager();
        playerManager = m_players;

        m_game = new vd::GameServer();
        m_game->setOwner(&m_owner);
        m_game->init();
        m_net.setGame(&m_game->getGhostRefresh());
        const uint16_t port = vdtest::hostOnLoopback(*m_game);
        vdtest::connectClients(port, 1, m_clients);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Server and client share this thread, so both must be stepped in turn for the handshake
        // to advance. After ten seconds the loop gives up without an error, and ready() then tells
        // the caller.
        while (m_game->getPacketPump()->getConnectionCount() < m_clients.size() &&
               std::chrono::steady_clock::now() < deadline) {
            m_game->update(0, 1.0f / 30.0f);
            for (auto& client : m_clients) client->poll();
        }

        // Crates on a grid over the world, each with its networkable, placed in the static culler.
        for (int i = 0; i < count; ++i) {
            auto crate = std::make_unique<nettest::ReplicatedObject>(&m_template);
            // Sixty crates to a row, 33 units apart: crate 61 stands at x = 53, z = 53. With 3000
            // crates the furthest x is 1967 and the furthest z 1637, inside the 2048-unit grid;
            // past 3720 crates z would leave it.
            crate->setPosition(Vec3(20.0f + float(i % 60) * 33.0f, 10.0f, 20.0f + float(i / 60) * 33.0f));
            // The pointer is taken first as the interface that was asked for, then cast down to
            // the concrete class for init and setBasePriority.
            auto* networkable = static_cast<SimpleObjectNetworkable*>(
                static_cast<INetworkable*>(SimpleObjectNetworkable::create(IID_INetworkable, 0)));
            networkable->init(crate.get());
            networkable->setBasePriority(1.0f);
            crate->setComponent(IID_INetworkable, static_cast<INetworkable*>(networkable));
            networkable->release();
            crate->setFlags(hasCollision | visible, 0);
            crate->setFlags(inGrid, 0);
            // Only queued here; the frame() that ends the constructor runs updateCullers.
            m_objects->queueCullerUpdate(crate.get());
            m_net.addObject(crate.get());
            // Moving the unique_ptr leaves the crate at its address, so the raw pointers handed
            // out above stay valid as the vector grows.
            m_crates.push_back(std::move(crate));
        }
        // The first states are taken and the crates settle in the culler before the frames measured.
        frame();
    }
    // The network manager drops the game's ghost refresh before the game is released, and is
    // cleared, like the object manager released, while the crates still exist. The network
    // manager's global is reset only once the crates are gone.
    ~StillWorld() {
        m_net.setGame(nullptr);
        m_clients.clear();
        m_game->release();
        m_net.clear();
        m_objects->release();
        objectManager = nullptr;
        m_players->release();
        playerManager = nullptr;
        m_crates.clear();
        io::networkManager = nullptr;
        classManager->release();
        classManager = nullptr;
    }

    bool ready() const { return m_game->getPacketPump()->getConnectionCount() == 1; }
    // Neither the server's update nor the client's poll runs here, so their work stays out of the
    // measured time.
    void frame() {
        m_game->getGhostRefresh().refresh();
        m_objects->updateCullers();
    }
    size_t changes() const { return m_game->getGhostRefresh().getChanges().size(); }

private:
    // Declared first, these four are initialised before the constructor body replaces the globals
    // and destroyed after every other member.
    vdtest::RestoreGlobal<IClassManager*> m_keepClasses{classManager};
    vdtest::RestoreGlobal<IObjectManager*> m_keepObjects{objectManager};
    vdtest::RestoreGlobal<io::NetworkManager*> m_keepNet{io::networkManager};
    vdtest::RestoreGlobal<IPlayerManager*> m_keepPlayers{playerManager};
    vdtest::FakeGameServerOwner m_owner;
    // Each crate keeps to this template's address, so it is declared before m_crates and outlives
    // them.
    nettest::ReplicatedTemplate m_template{"crate", 1, 38014};
    io::NetworkManager m_net;
    ObjectManager* m_objects = nullptr;
    PlayerManager* m_players = nullptr;
    vd::GameServer* m_game = nullptr;
    std::vector<std::unique_ptr<vdtest::GameTestClient>> m_clients;
    std::vector<std::unique_ptr<nettest::ReplicatedObject>> m_crates;
};

// The argument is the number of crates; 0 is the frame to weigh the others against.
void BM_FrameRefreshOverStillNetworkedObjects(benchmark::State& state) {
    StillWorld world(static_cast<int>(state.range(0)));
    if (!world.ready()) {
        state.SkipWithError("the client did not connect");
        return;
    }
    for (auto _ : state) world.frame();
    // Read once after the loop: the list's size as the last frame left it, not an average.
    state.counters["changes_per_frame"] = double(world.changes());
}
// The difference between the two times, divided by 3000, gives the cost of one still crate per
// frame.
BENCHMARK(BM_FrameRefreshOverStillNetworkedObjects)->Arg(0)->Arg(3000)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace stillobjectsbench
