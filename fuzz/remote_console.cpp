// One remote console connection over a socket pair: the server's side reads the challenge answer, the login and
// the requests from the fuzz bytes written to the client's side, and its answers are read and dropped. The first
// byte picks how the login is made:
//   bit 0 clear: every byte after it goes on the wire as it is;
//   bit 0 set:   a user and a password (each a length byte and its bytes) follow, which the harness encodes with
//                the challenge the server sent, as a client does; the rest goes on the wire as it is.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "VDMainNewRend/RemoteConsoleServer.h"
#include "VDMainNewRend/ServerServices.h"
#include "fuzz/FuzzSupport.h"
#include "support/RemoteConsoleWire.h"

namespace {

const std::string c_user = "admin";
const std::string c_password = "secret";

// Answers every request line with itself and holds one pending line, so each response has both parts.
class EchoService final : public kesk::vd::ServerService {
public:
    EchoService() : ServerService("echo") {}
    bool handleRequest(const std::list<std::string>& request, std::list<std::string>& response) override {
        response.insert(response.end(), request.begin(), request.end());
        return true;
    }
    bool handleOneWayRequest(const std::list<std::string>&) override { return true; }
    bool collectPending(std::list<std::string>& lines) override {
        lines.push_back("pending");
        return true;
    }
    bool clearPending() override { return true; }
};

EchoService* g_echo = nullptr;

void drain(int fd, std::string* into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) return;
        if (into) into->append(buffer, size_t(n));
    }
}

void sendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    g_echo = new EchoService();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) __builtin_trap();
    kesk::vd::setSocketBlocking(fds[0], false);
    kesk::vd::setSocketBlocking(fds[1], false);
    {
        // Never opened: the connection under test is made by hand, the server only holds the services. One per
        // input, so that the wait after an earlier input's refused login does not hold this one's answer.
        kesk::vd::RemoteConsoleServer server("127.0.0.1", 0, c_user, c_password);
        server.addService(g_echo);
        kesk::vd::RemoteConsoleConnection connection(&server, fds[0], c_user, c_password);
        connection.update();
        std::string challenge;
        drain(fds[1], &challenge);
        challenge.resize(kesk::vd::c_remoteConsoleChallengeSize, '\0');

        vdfuzz::Reader input(data + 1, size - 1);
        std::string wire;
        if (data[0] & 1) {
            const std::string user = input.bytes(input.byte());
            const std::string password = input.bytes(input.byte());
            wire = vdtest::rcon::loginBytes(user, password, challenge);
        }
        wire += input.rest();
        sendAll(fds[1], wire);
        ::shutdown(fds[1], SHUT_WR);
        for (int step = 0; step < 64 && !connection.isClosed(); ++step) {
            connection.update();
            drain(fds[1], nullptr);
        }
    }
    ::close(fds[1]);
    return 0;
}
