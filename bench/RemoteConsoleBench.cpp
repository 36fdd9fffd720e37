#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <list>
#include <string>
#include <vector>

#include "VDMainNewRend/RemoteConsoleServer.h"
#include "VDMainNewRend/ServerServices.h"
#include "support/RemoteConsoleWire.h"

namespace remoteconsolebench {
namespace {

using namespace kesk::vd;

// Answers each line with itself.
class EchoService : public ServerService {
public:
    EchoService() : ServerService("Echo") {}
    bool handleRequest(const std::list<std::string>& request, std::list<std::string>& response) override {
        response.insert(response.end(), request.begin(), request.end());
        return true;
    }
    bool handleOneWayRequest(const std::list<std::string>&) override { return true; }
    bool collectPending(std::list<std::string>&) override { return true; }
    bool clearPending() override { return true; }
};

// Serves the server until `size` bytes have come in; false when the peer closed or nothing came for long.
bool receive(RemoteConsoleServer& server, int socket, size_t size, std::string& inbox) {
    char buffer[4096];
    for (int idle = 0; inbox.size() < size && idle < 1000;) {
        server.update();
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n > 0) {
            inbox.append(buffer, static_cast<size_t>(n));
            idle = 0;
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        } else {
            ++idle;
            pollfd p{socket, POLLIN, 0};
            ::poll(&p, 1, 1);
        }
    }
    return inbox.size() >= size;
}

int connectTo(uint16_t port, bool blocking) {
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (!blocking) setSocketBlocking(client, false);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(client);
        return -1;
    }
    if (blocking) setSocketBlocking(client, false);
    return client;
}

bool encodable(const std::string& text, const std::string& challenge) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == challenge[i % 10]) return false;
    return true;
}

// A logged-in, non-blocking client socket; -1 when the login fails. A challenge that would cut the login short
// on the wire is not answered: the client connects again, as a real one does.
int loggedInClient(RemoteConsoleServer& server, const std::string& user, const std::string& password) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int client = connectTo(server.getListenPort(), true);
        if (client < 0) return -1;
        std::string inbox;
        if (!receive(server, client, 10, inbox)) {
            ::close(client);
            return -1;
        }
        const std::string challenge = inbox.substr(0, 10);
        if (!encodable(user, challenge) || !encodable(password, challenge)) {
            ::close(client);
            continue;
        }
        inbox.erase(0, 10);
        const std::string login = vdtest::rcon::loginBytes(user, password, challenge);
        ::send(client, login.data(), login.size(), MSG_NOSIGNAL);
        if (receive(server, client, 1, inbox) && inbox[0] == '\1') return client;
        ::close(client);
        return -1;
    }
    return -1;
}

// One logged-in request with a two-line "ConsoleMessage"-sized payload and its response per iteration, the
// server driven by update() as the frame loop does.
void BM_RemoteConsoleRoundTrip(benchmark::State& state) {
    EchoService echo;
    RemoteConsoleServer server("127.0.0.1", 0, "admin", "secret");
    server.addService(&echo);
    if (!server.update() || !server.isListening()) return state.SkipWithError("no listening socket");

    const int client = loggedInClient(server, "admin", "secret");
    if (client < 0) return state.SkipWithError("no login");
    std::string inbox;

    const std::list<std::string> lines = {"admin.listPlayers", "game.serverName"};
    const std::string request = vdtest::rcon::requestBytes("Echo 0", lines);
    size_t responseSize = 4;
    for (const std::string& line : lines) responseSize += 4 + line.size() + 1;

    for (auto _ : state) {
        ::send(client, request.data(), request.size(), MSG_NOSIGNAL);
        if (!receive(server, client, responseSize, inbox)) return state.SkipWithError("no response");
        inbox.erase(0, responseSize);
    }
    ::close(client);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RemoteConsoleRoundTrip);

// Counts what it is sent and answers every request with one short line.
class SinkService : public ServerService {
public:
    SinkService() : ServerService("Sink") {}
    bool handleRequest(const std::list<std::string>& request, std::list<std::string>& response) override {
        for (const std::string& line : request) bytes += line.size();
        response.push_back("ok");
        return true;
    }
    bool handleOneWayRequest(const std::list<std::string>&) override { return true; }
    bool collectPending(std::list<std::string>&) override { return true; }
    bool clearPending() override { return true; }

    size_t bytes = 0;
};

double secondsOfUpdate(RemoteConsoleServer& server) {
    const auto start = std::chrono::steady_clock::now();
    server.update();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The server's frame while 50 peers knock without logging in and one administrator streams 1 MiB requests as
// fast as the socket takes them, against its frame with the administrator idle. The peers the server closes (at
// its caps or at the login time-out) knock again, one per frame. Each iteration is one timed update; the counter
// "frameRatio" is the mean frame under that load over the idle one.
void BM_RemoteConsoleFrameUnderLoad(benchmark::State& state) {
    SinkService sink;
    RemoteConsoleServer server("127.0.0.1", 0, "admin", "secret");
    server.addService(&sink);
    if (!server.update() || !server.isListening()) return state.SkipWithError("no listening socket");
    const int streamer = loggedInClient(server, "admin", "secret");
    if (streamer < 0) return state.SkipWithError("no login");

    constexpr int c_idleFrames = 2000;
    double idle = 0.0;
    for (int i = 0; i < c_idleFrames; ++i) idle += secondsOfUpdate(server);
    idle /= c_idleFrames;

    constexpr int c_peers = 50;
    std::vector<int> peers;
    for (int i = 0; i < c_peers; ++i) {
        peers.push_back(connectTo(server.getListenPort(), true));
        server.update();
    }

    // 16 strings of the largest length a request string may have, its zero byte included: 1 MiB.
    const std::list<std::string> lines(16, std::string(c_remoteConsoleMaxStringLength - 1, 'm'));
    const std::string request = vdtest::rcon::requestBytes("Sink 0", lines);
    size_t offset = 0;
    std::string inbox;
    char buffer[4096];
    size_t nextPeer = 0;
    size_t answered = 0;
    double loaded = 0.0;
    for (auto _ : state) {
        // What the peers do is not timed, only the server's update.
        const ssize_t n = ::send(streamer, request.data() + offset, request.size() - offset, MSG_NOSIGNAL);
        if (n > 0) offset += static_cast<size_t>(n);
        if (offset == request.size()) offset = 0;
        for (ssize_t got; (got = ::recv(streamer, buffer, sizeof buffer, 0)) > 0;) inbox.append(buffer, size_t(got));
        std::list<std::string> response;
        while (vdtest::rcon::takeResponse(inbox, response)) ++answered;
        const int peer = peers[nextPeer];
        const ssize_t heard = peer < 0 ? 0 : ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
        const bool closed = heard == 0 || (heard < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
        if (closed) {
            if (peer >= 0) ::close(peer);
            peers[nextPeer] = connectTo(server.getListenPort(), false);
        }
        nextPeer = (nextPeer + 1) % peers.size();

        const double seconds = secondsOfUpdate(server);
        state.SetIterationTime(seconds);
        loaded += seconds;
    }
    for (int peer : peers)
        if (peer >= 0) ::close(peer);
    ::close(streamer);
    state.SetBytesProcessed(static_cast<int64_t>(sink.bytes));
    state.counters["frameRatio"] = state.iterations() > 0 && idle > 0.0 ? loaded / double(state.iterations()) / idle : 0.0;
    state.counters["idleFrameMicroseconds"] = idle * 1e6;
    state.counters["requests"] = double(answered);
}
BENCHMARK(BM_RemoteConsoleFrameUnderLoad)->UseManualTime();

}  // namespace
}  // namespace remoteconsolebench
