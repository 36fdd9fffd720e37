// Datagrams per second on the loopback from their arrival to the game's `takeReceived`, with 1 and 64 peers,
// against a bare socket that only receives them (recvfrom) and one that echoes each back (recvfrom + sendto).
// Every iteration the peers send 64 data datagrams of 100 payload bytes in all (64 from one peer, or one from each
// of 64) and the receiver takes them all. "Drain" variants pause the clock while the peers send, so they time only
// the receiving side, from datagrams waiting in the socket to payloads in the game's hands; "Live" variants time
// the peers' sends too, which the threaded server needs (its thread starts on the first arrival). Also the memory
// one connection costs.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Engine/Io/Net/NetServer.h"
#include "Engine/Io/Net/SocketManager.h"
#include "support/NetTestClient.h"

namespace netserverbench {
namespace {

using namespace kesk::orn2::io;

using vdtest::NetTestClient;

constexpr int c_datagramsPerIteration = 64;
constexpr size_t c_payloadBytes = 100;
using Clock = std::chrono::steady_clock;

// The process's socket manager for one rig: made when there is none, and taken away again with the rig.
class SocketManagerScope {
public:
    SocketManagerScope() {
        if (!kesk::network::socketManager) kesk::network::socketManager = m_made = kesk::network::createSocketManager();
    }
    ~SocketManagerScope() {
        if (m_made && kesk::network::socketManager == m_made) kesk::network::socketManager = nullptr;
        delete m_made;
    }
    SocketManagerScope(const SocketManagerScope&) = delete;
    SocketManagerScope& operator=(const SocketManagerScope&) = delete;

private:
    kesk::network::ISocketManager* m_made = nullptr;
};

// Peers that send their share of an iteration's datagrams, framed with their own sequences.
struct Peers {
    std::vector<std::unique_ptr<NetTestClient>> clients;
    NetTestClient::Bytes payload = NetTestClient::Bytes(c_payloadBytes, 0x5A);

    void open(int count, uint16_t port) {
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<NetTestClient>());
            clients.back()->open(port);
        }
    }
    void sendIteration() {
        const int each = c_datagramsPerIteration / int(clients.size());
        for (int k = 0; k < each; ++k)
            for (auto& c : clients) c->sendData(payload);
    }
};

// A bare non-blocking socket on a free loopback port.
struct BareSocket {
    int fd = -1;
    uint16_t port = 0;
    BareSocket() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t length = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~BareSocket() { ::close(fd); }
};

template <bool Live>
void sendIteration(benchmark::State& state, Peers& peers) {
    if (!Live) state.PauseTiming();
    peers.sendIteration();
    if (!Live) state.ResumeTiming();
}

void reportLoss(benchmark::State& state, int64_t expected, int64_t got) {
    state.SetItemsProcessed(got);
    state.counters["lost"] = double(expected - got);
}

template <bool Echo, bool Live>
void BM_Bare(benchmark::State& state) {
    BareSocket bare;
    Peers peers;
    peers.open(int(state.range(0)), bare.port);
    uint8_t buffer[2048];
    int64_t got = 0;
    for (auto _ : state) {
        sendIteration<Live>(state, peers);
        int n = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(200);
        while (n < c_datagramsPerIteration && Clock::now() < deadline) {
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const ssize_t r = ::recvfrom(bare.fd, buffer, sizeof(buffer), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &length);
            if (r < 0) continue;
            if (Echo) ::sendto(bare.fd, buffer, size_t(r), 0, reinterpret_cast<sockaddr*>(&from), length);
            ++n;
        }
        got += n;
        if (Echo) {
            // The echoes are drained so the peers' sockets never fill.
            state.PauseTiming();
            for (auto& c : peers.clients) {
                c->poll();
                c->log().clear();
                c->payloads().clear();
            }
            state.ResumeTiming();
        }
    }
    reportLoss(state, int64_t(state.iterations()) * c_datagramsPerIteration, got);
}

// A started server with its peers connected and their new-connection events taken.
struct ServerRig {
    SocketManagerScope sockets;
    NetServer* server = new NetServer();
    Peers peers;
    bool ok = false;
    // Heap bytes the admissions added, the server's records above all (large rings are mapped, so both the
    // allocator's arena and its mapped blocks count).
    double admissionBytes = 0;

    ServerRig(int peerCount, bool withThread) {
        server->setMaxConnections(256);
        // The game's build, which the peers present.
        server->setBuildNumber(NetTestClient::c_clientBuildNumber);
        uint16_t port = 0;
        for (int attempt = 0; attempt < 10 && port == 0; ++attempt) {
            const uint16_t candidate = vdtest::freeLoopbackUdpPort();
            if (server->start("127.0.0.1", candidate, withThread) == PROk) port = candidate;
        }
        if (port == 0) return;
        peers.open(peerCount, port);
        const struct mallinfo2 before = mallinfo2();
        int32_t id = -1;
        for (auto& c : peers.clients) {
            if (!withThread) c->setPump([this] {
                int32_t ignored = -1;
                server->receive(ignored);
            });
            NetTestClient::ConnectRequest request;
            if (c->connect(request) != NetTestClient::ConnectOutcome::Accepted) return;
        }
        uint8_t buffer[1472];
        uint32_t n = 0;
        int connected = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (connected < peerCount && Clock::now() < deadline) {
            server->receive(id);
            while (server->takeReceived(id, buffer, n) == PRNewConnection) ++connected;
        }
        ok = connected == peerCount;
        const struct mallinfo2 after = mallinfo2();
        admissionBytes = double(after.uordblks + after.hblkhd) - double(before.uordblks + before.hblkhd);
    }
    // The server goes first: its stop still needs the socket manager.
    ~ServerRig() { server->release(); }
};

template <bool WithThread, bool Live>
void BM_NetServerTake(benchmark::State& state) {
    ServerRig rig(int(state.range(0)), WithThread);
    if (!rig.ok) {
        state.SkipWithError("server or peers did not start");
        return;
    }
    uint8_t buffer[1472];
    int64_t got = 0;
    for (auto _ : state) {
        sendIteration<Live>(state, rig.peers);
        int n = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(200);
        while (n < c_datagramsPerIteration && Clock::now() < deadline) {
            int32_t id = -1;
            // Without the thread the main thread's own receive drains the socket; with it, the thread does.
            if (!WithThread) rig.server->receive(id);
            uint32_t length = 0;
            const int before = n;
            for (PacketResult r; (r = rig.server->takeReceived(id, buffer, length)) != PRNoPacket;)
                if (r == PROk) ++n;
            // A game polls once a frame; spinning on the run lock would only keep the network thread out.
            if (WithThread && n == before) std::this_thread::yield();
        }
        got += n;
    }
    reportLoss(state, int64_t(state.iterations()) * c_datagramsPerIteration, got);
}

// Heap bytes one admitted connection holds, from the allocator's own count, against the bytes of its rings.
void BM_NetServerMemoryPerConnection(benchmark::State& state) {
    constexpr int c_peers = 64;
    for (auto _ : state) {
        ServerRig rig(c_peers, false);
        if (!rig.ok) {
            state.SkipWithError("server or peers did not start");
            return;
        }
        state.counters["bytes_per_connection"] = rig.admissionBytes / c_peers;
    }
    state.counters["ring_bytes"] =
        double((NetConnection::c_receiveQueueCapacity + NetConnection::c_sendBufferCapacity) * c_maxDatagramSize +
               c_maxDatagramSize + 1);
}

BENCHMARK_TEMPLATE(BM_Bare, false, false)->Name("BM_NetDrain_BareRecv")->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Bare, true, false)->Name("BM_NetDrain_BareEcho")->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_NetServerTake, false, false)->Name("BM_NetDrain_NetServerTake")->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Bare, false, true)->Name("BM_NetLive_BareRecv")->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_Bare, true, true)->Name("BM_NetLive_BareEcho")->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_NetServerTake, false, true)->Name("BM_NetLive_NetServerTake")->Arg(1)->Arg(64)->UseRealTime();
BENCHMARK_TEMPLATE(BM_NetServerTake, true, true)
    ->Name("BM_NetLive_NetServerTakeThreaded")
    ->Arg(1)
    ->Arg(64)
    ->UseRealTime();
BENCHMARK(BM_NetServerMemoryPerConnection)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace netserverbench
