#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "Engine/Core/ClassManager.h"
#include "Engine/Io/File/System.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Io/Net/ProtocolModule.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/CommunicationEvents.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/ClientGate.h"
#include "Game/GameServer/ClientLimits.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/IdNetworkable.h"
#include "support/FakeClock.h"
#include "support/GameEventSystem.h"
#include "support/GameTestClient.h"
#include "support/LoopbackHost.h"
#include "support/NetTestClient.h"
#include "support/RestoreGlobal.h"

namespace gameserverbench {
namespace {

using namespace kesk;

constexpr double c_frameSeconds = 1.0 / 60.0;

// A hosting game server on a loopback port with its own class manager, and clients connected to it.
class HostedServer {
public:
    explicit HostedServer(int clients) {
        vdtest::bringUpGameEventSystem();
        m_savedClassManager = orn2::classManager;
        orn2::classManager = static_cast<orn2::IClassManager*>(new orn2::ClassManager());
        orn2::IModule* module = new orn2::io::ProtocolModule();
        orn2::classManager->registerModule(module);
        module->release();
        if (!network::socketManager) network::socketManager = network::createSocketManager();
        m_game = new vd::GameServer();
        m_game->init();
        m_game->setMaxNrOfPlayers(64);
        // Every client connects from the loopback address and none answers the join's challenge: a default server
        // holds one address to a few waiting joins and drops them after a while.
        vd::ClientLimits limits;
        limits.maxJoiningPerAddress = 0;
        limits.joinTimeOut = 0.0f;
        m_game->getClientGate().setLimits(limits);
        m_port = vdtest::hostOnLoopback(*m_game);
        vdtest::connectClients(m_port, clients, m_clients);
    }
    ~HostedServer() {
        m_clients.clear();
        m_game->release();
        orn2::classManager->release();
        orn2::classManager = m_savedClassManager;
    }

    // Frames until the game server has a connection for every client.
    bool waitForConnections(const std::function<void()>& frame) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_game->getPacketPump()->getConnectionCount() < m_clients.size()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
        }
        // LAN clients, as on a server of real players: 20 packets a second each.
        for (const auto& [id, connection] : m_game->getPacketPump()->getConnections())
            m_game->getConnectionBandwidth().setClientConnectionType(id, vd::CTLanT1);
        return true;
    }

    // One frame 1/60 s after the last on the fake clock: every connection has events waiting, the game server
    // updates (its time added to `updating`), and every client reads and answers, so its packets carry its
    // acknowledgements.
    void frame(double& updating) {
        m_clock += c_frameSeconds;
        vdtest::fakeclock::set(m_clock);
        for (const auto& [id, connection] : m_game->getPacketPump()->getConnections()) {
            vd::GameEventManager& events = connection->getGameEventManager();
            for (uint16_t n = 1; events.getQueuedCount() < 16; ++n) events.sendDestroyObject(n);
        }
        const auto start = std::chrono::steady_clock::now();
        m_game->update(1, 1.0f / 30.0f);
        updating += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The transport's thread takes the clients' datagrams meanwhile.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (auto& client : m_clients) {
            client->poll();
            vd::GameEventManager& events = client->connection().getGameEventManager();
            if (events.getQueuedCount() == 0) events.sendDestroyObject(1);
            client->sendPacket();
        }
    }

    vd::GameServer& game() { return *m_game; }
    std::vector<std::unique_ptr<vdtest::GameTestClient>>& clients() { return m_clients; }

private:
    orn2::IClassManager* m_savedClassManager = nullptr;
    vd::GameServer* m_game = nullptr;
    uint16_t m_port = 0;
    double m_clock = 0.0;
    std::vector<std::unique_ptr<vdtest::GameTestClient>> m_clients;
};

// One whole frame update of a game server with 64 connected clients and no world, against the 16.7 ms a frame
// has at 60 frames a second. At rate 20 each update sends to the third of the clients whose turn it is.
void BM_GameServerUpdate64Clients(benchmark::State& state) {
    vdtest::fakeclock::install();
    // The fake clock starts again at 0 for each run.
    vd::GameServer::frameTiming() = {};
    {
        HostedServer hosted(64);
        double updating = 0.0;
        if (!hosted.waitForConnections([&] { hosted.frame(updating); }) || hosted.clients().size() != 64) {
            state.SkipWithError("64 clients did not connect");
        } else {
            updating = 0.0;
            for (auto _ : state) hosted.frame(updating);
            const double perUpdate = updating / static_cast<double>(state.iterations());
            state.counters["update_us"] = perUpdate * 1e6;
            state.counters["share_of_frame_pct"] = 100.0 * perUpdate / c_frameSeconds;
        }
    }
    vdtest::fakeclock::uninstall();
}
BENCHMARK(BM_GameServerUpdate64Clients)->Iterations(600)->Unit(benchmark::kMillisecond);

// Bytes per second that reach the clients under a choke limit, over ten seconds of frames like the ones above.
void BM_ChokedBytesOnTheWire(benchmark::State& state) {
    constexpr uint32_t c_limit = 16000;
    constexpr int c_frames = 600;
    const int clients = static_cast<int>(state.range(0));
    vdtest::fakeclock::install();
    vd::GameServer::frameTiming() = {};
    {
        HostedServer hosted(clients);
        double updating = 0.0;
        if (!hosted.waitForConnections([&] { hosted.frame(updating); }) ||
            hosted.clients().size() != size_t(clients)) {
            state.SkipWithError("the clients did not connect");
        } else {
            hosted.game().setRule<&kesk::vd::GameRules::bandwidthChokeLimit>(c_limit);
            double bytesPerSecond = 0.0;
            for (auto _ : state) {
                for (auto& client : hosted.clients()) client->transport().log().clear();
                for (int i = 0; i < c_frames; ++i) hosted.frame(updating);
                size_t bytes = 0;
                for (auto& client : hosted.clients())
                    for (const vdtest::NetDatagram& d : client->transport().log()) bytes += d.bytes.size();
                bytesPerSecond = static_cast<double>(bytes) / (c_frames * c_frameSeconds);
            }
            state.counters["wire_bytes_per_s"] = bytesPerSecond;
            state.counters["limit_bytes_per_s"] = c_limit;
        }
    }
    vdtest::fakeclock::uninstall();
}
BENCHMARK(BM_ChokedBytesOnTheWire)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kMillisecond);

uint64_t packetsRead(vd::GameServer& game) {
    uint64_t n = 0;
    for (const auto& [id, connection] : game.getPacketPump()->getConnections()) n += connection->getReceivedPacketCount();
    return n;
}

// One frame that takes in about 1,000 datagrams waiting from 64 peers, each packet with a game event to dispatch.
void BM_DrainDatagramsFrom64Peers(benchmark::State& state) {
    vdtest::fakeclock::install();
    vd::GameServer::frameTiming() = {};
    {
        HostedServer hosted(64);
        double updating = 0.0;
        if (!hosted.waitForConnections([&] { hosted.frame(updating); }) || hosted.clients().size() != 64) {
            state.SkipWithError("64 clients did not connect");
        } else {
            double draining = 0.0;
            uint64_t datagrams = 0, read = 0;
            int32_t number = 0;
            for (auto _ : state) {
                // Between frames every client hears back from the server, so its earlier packets are settled, then
                // sends as many packets as its event channel lets out at once, each with a new event.
                for (int i = 0; i < 8; ++i) hosted.frame(updating);
                for (auto& client : hosted.clients()) {
                    const uint32_t before = client->packetsSent();
                    for (int i = 0; i < 16; ++i) {
                        vd::DebugEvent debug;
                        debug.m_number = ++number;
                        sendGameEvent(client->connection().getGameEventManager(), debug);
                        client->sendPacket();
                    }
                    datagrams += client->packetsSent() - before;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const uint64_t before = packetsRead(hosted.game());
                const auto start = std::chrono::steady_clock::now();
                hosted.game().update(1, 1.0f / 30.0f);
                draining += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                read += packetsRead(hosted.game()) - before;
            }
            state.counters["datagrams_per_frame"] = static_cast<double>(datagrams) / double(state.iterations());
            state.counters["read_per_frame"] = static_cast<double>(read) / double(state.iterations());
            state.counters["drain_us"] = draining / double(state.iterations()) * 1e6;
        }
    }
    vdtest::fakeclock::uninstall();
}
BENCHMARK(BM_DrainDatagramsFrom64Peers)->Iterations(50)->Unit(benchmark::kMillisecond);

// The dispatch of one client event that has a pace (a vote, of a connection without a player, the thinnest of
// such paths): with its pace checked, at a pace it never reaches, against the same path with the pace lifted.
void BM_PacedClientEventDispatch(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    vdtest::fakeclock::install();
    vd::GameServer::frameTiming() = {};
    {
        HostedServer hosted(1);
        double updating = 0.0;
        if (!hosted.waitForConnections([&] { hosted.frame(updating); }) || hosted.clients().size() != 1) {
            state.SkipWithError("the client did not connect");
        } else {
            vd::ClientLimits limits;
            limits.voteRate = paced ? 1e9f : 0.0f;
            hosted.game().getEventBudget().setLimits(limits);
            vd::ClientConnection& connection = *hosted.game().getPacketPump()->getConnections().begin()->second;
            // Past the challenge, so the event is acted on.
            connection.setChallengePassed(true);
            const int32_t id = connection.getConnectionId();
            vd::VoteEvent vote;
            vote.m_kind = 0;
            constexpr int c_batch = 1000;
            vdtest::fakeclock::uninstall();
            for (auto _ : state) {
                for (int i = 0; i < c_batch; ++i) benchmark::DoNotOptimize(hosted.game().handleClientEvent(id, &vote));
            }
            state.SetItemsProcessed(state.iterations() * c_batch);
            return;
        }
    }
    vdtest::fakeclock::uninstall();
}
BENCHMARK(BM_PacedClientEventDispatch)->Arg(0)->Arg(1)->ArgNames({"paced"});

// The dispatch of a kit change, the kind that also takes network ids, of a connection without a player (the
// thinnest path past the budget), with 3,000 objects' ids held: through the budget table at a pace it never
// reaches, so the row's pace and the ids left are weighed for every event, against the same dispatch with every
// pace of the table lifted, where the table answers from the row alone.
void BM_BudgetedClientEventDispatch(benchmark::State& state) {
    const bool budgeted = state.range(0) != 0;
    vdtest::fakeclock::install();
    vd::GameServer::frameTiming() = {};
    orn2::io::NetworkManager ids;
    vdtest::IdNetworkable held(0);
    for (uint16_t id = 512; id < 3512; ++id) {
        auto* descriptor = new orn2::io::NetworkableDescriptor();
        descriptor->slots.push_back({&held});
        ids.createDescriptor(descriptor, id);
    }
    const vdtest::RestoreGlobal<orn2::io::NetworkManager*> keepIds(orn2::io::networkManager, &ids);
    bool clockInstalled = true;
    {
        HostedServer hosted(1);
        double updating = 0.0;
        if (!hosted.waitForConnections([&] { hosted.frame(updating); }) || hosted.clients().size() != 1) {
            state.SkipWithError("the client did not connect");
        } else {
            vd::ClientLimits limits;
            limits.kitChangeRate = budgeted ? 1e9f : 0.0f;
            hosted.game().getEventBudget().setLimits(limits);
            hosted.game().getEventBudget().setFrame(0.0, &ids);
            vd::ClientConnection& connection = *hosted.game().getPacketPump()->getConnections().begin()->second;
            connection.setChallengePassed(true);
            const int32_t id = connection.getConnectionId();
            vd::ChangeKitEvent change;
            constexpr int c_batch = 1000;
            vdtest::fakeclock::uninstall();
            clockInstalled = false;
            for (auto _ : state) {
                for (int i = 0; i < c_batch; ++i)
                    benchmark::DoNotOptimize(hosted.game().handleClientEvent(id, &change));
            }
            state.SetItemsProcessed(state.iterations() * c_batch);
        }
    }
    if (clockInstalled) vdtest::fakeclock::uninstall();
}
BENCHMARK(BM_BudgetedClientEventDispatch)->Arg(0)->Arg(1)->ArgNames({"budgeted"});

// The whole way of such events from a client's packet: the packet read into the connection, its event part
// decoded, each event dispatched and freed, as the packet pump does; as many votes a packet as its event part
// holds, with the pace checked against the same with the pace lifted.
void BM_PacedClientEventsInPackets(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    constexpr int c_votesQueued = 32;
    vdtest::fakeclock::install();
    vd::GameServer::frameTiming() = {};
    {
        HostedServer hosted(1);
        double updating = 0.0;
        if (!hosted.waitForConnections([&] { hosted.frame(updating); }) || hosted.clients().size() != 1) {
            state.SkipWithError("the client did not connect");
        } else {
            vd::ClientLimits limits;
            limits.voteRate = paced ? 1e9f : 0.0f;
            hosted.game().getEventBudget().setLimits(limits);
            vd::ClientConnection& connection = *hosted.game().getPacketPump()->getConnections().begin()->second;
            connection.setChallengePassed(true);
            // A cycle of the 32 list sequences, which the connection takes in turn for ever.
            vd::ClientConnection sender;
            std::vector<std::vector<uint8_t>> packets;
            for (int p = 0; p < 32; ++p) {
                for (int i = 0; i < c_votesQueued; ++i) {
                    vd::VoteEvent vote;
                    vote.m_target = uint8_t(i);
                    sendGameEvent(sender.getGameEventManager(), vote);
                }
                sender.sendPacket();
                const orn2::io::BitStream& stream = sender.getSendStream();
                packets.emplace_back(stream.getBuffer(), stream.getBuffer() + stream.getSizeInBytes());
                sender.processAck(true);
            }
            vdtest::fakeclock::uninstall();
            const uint32_t before = connection.getGameEventManager().getEventsReceived();
            size_t next = 0;
            for (auto _ : state) {
                const std::vector<uint8_t>& packet = packets[next];
                next = (next + 1) % packets.size();
                connection.loadReceivedPayload(packet.data(), uint32_t(packet.size()));
                benchmark::DoNotOptimize(connection.readPacket(&hosted.game()));
            }
            state.SetItemsProcessed(int64_t(connection.getGameEventManager().getEventsReceived() - before));
            return;
        }
    }
    vdtest::fakeclock::uninstall();
}
BENCHMARK(BM_PacedClientEventsInPackets)->Arg(0)->Arg(1)->ArgNames({"paced"});

}  // namespace
}  // namespace gameserverbench
