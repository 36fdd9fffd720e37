#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <list>
#include <string>

#include "VDMainNewRend/RemoteConsoleServer.h"
#include "VDMainNewRend/ServerServices.h"
#include "support/RemoteConsoleWire.h"

using namespace kesk::vd;

namespace {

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

// One logged-in request with a two-line "ConsoleMessage"-sized payload and its response per iteration, the
// server driven by update() as the frame loop does.
void BM_RemoteConsoleRoundTrip(benchmark::State& state) {
    EchoService echo;
    RemoteConsoleServer server("127.0.0.1", 0, "admin", "secret");
    server.addService(&echo);
    if (!server.update() || !server.isListening()) return state.SkipWithError("no listening socket");

    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.getListenPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        return state.SkipWithError("no connection");
    }
    setSocketBlocking(client, false);

    std::string inbox;
    if (!receive(server, client, 10, inbox)) return state.SkipWithError("no challenge");
    const std::string challenge = inbox.substr(0, 10);
    inbox.clear();
    const std::string login = vdtest::rcon::loginBytes("admin", "secret", challenge);
    ::send(client, login.data(), login.size(), MSG_NOSIGNAL);
    if (!receive(server, client, 1, inbox) || inbox[0] != '\1') return state.SkipWithError("login refused");
    inbox.clear();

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

}  // namespace
