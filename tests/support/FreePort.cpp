#include "support/FreePort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>

namespace vdtest {
namespace {

// The first port of the system's ephemeral range.
int ephemeralStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0, high = 0;
    if (range >> low >> high && low > 0) return low;
    return 32768;
}

bool bindable(int socketType, uint16_t port) {
    const int probe = ::socket(AF_INET, socketType | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool bound = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return bound;
}

// What the system hands a port-0 bind: the fallback when its ephemeral range leaves no room below it.
uint16_t systemPort(int socketType) {
    const int probe = ::socket(AF_INET, socketType | SOCK_CLOEXEC, 0);
    if (probe < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

}  // namespace

uint16_t freeLoopbackPort(int socketType) {
    constexpr int c_first = 10000;
    const int end = ephemeralStart();
    if (end - c_first < 1000) return systemPort(socketType);
    // Tests run as many processes at once: each draws its own sequence.
    thread_local std::mt19937 draw(static_cast<unsigned>(::getpid()) * 2654435761u ^
                                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(c_first, end - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = static_cast<uint16_t>(pick(draw));
        if (bindable(socketType, port)) return port;
    }
    return 0;
}

}  // namespace vdtest
