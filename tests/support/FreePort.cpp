#include "support/FreePort.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "Matchmaking/ASEProtocol.h"
#include "Matchmaking/QueryReport.h"
#include "Matchmaking/ServerReporter.h"

namespace vdtest {
namespace {

// The lowest port drawn: clear of the fixed ports of the machine's services.
constexpr int c_firstDrawn = 10000;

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

// Every test process of the machine shares the claims; none without a place to share them.
std::filesystem::path claimFolder() {
    std::error_code error;
    const char* temp = std::getenv("TMPDIR");
    const std::filesystem::path folder =
        std::filesystem::path(temp && *temp ? temp : "/tmp") / ("vdtest-ports-" + std::to_string(::getuid()));
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

std::string claimPath(const std::filesystem::path& folder, int socketType, int port) {
    return (folder / ((socketType == SOCK_STREAM ? "tcp-" : "udp-") + std::to_string(port))).string();
}

constexpr std::time_t c_claimSeconds = 300;

bool claimed(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && std::time(nullptr) - status.st_mtime < c_claimSeconds;
}

// A free port is only free until the server binds it, a second or more later: two test processes that drew the
// same port in that time would host side by side on it (the server binds with the address reused), and one's
// clients would meet the other's server. A draw therefore claims its port in a folder every test process of the
// machine shares; a claim lapses after a few minutes, long after its server bound the port or ended.
bool claim(int socketType, int port) {
    const std::filesystem::path folder = claimFolder();
    // Without a place to share, the draw alone has to do.
    if (folder.empty()) return true;
    const std::string path = claimPath(folder, socketType, port);
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (claimed(path)) return false;
    // A lapsed claim is taken afresh.
    ::unlink(path.c_str());
    const int renewed = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (renewed < 0) return false;
    ::close(renewed);
    return true;
}

void release(int socketType, int port) {
    const std::filesystem::path folder = claimFolder();
    if (!folder.empty()) ::unlink(claimPath(folder, socketType, port).c_str());
}

// The query sockets of the list services, which every test's server binds on the first free port of a range
// from the services' defaults without any claim: the LAN one while it hosts off the Internet, the first
// Internet one while on it. At the start of a test run all the first servers bind these at once, so a port drawn
// in them just before would be taken before its own server binds it.
bool takenByServersUnasked(int port) {
    namespace gs = kesk::matchmaking::gamespy;
    for (const uint32_t first : {kesk::vd::c_defaultLanPort, kesk::vd::c_defaultGameSpyPort})
        if (port >= static_cast<int>(first) && port < static_cast<int>(first) + gs::c_queryReportPortTries) return true;
    return false;
}

// A UDP port may be drawn for a server's game port, and on the Internet the second list service binds its query
// socket at the game port + 123 unasked: that one is drawn and claimed with it.
int companionPort(int socketType, int port) {
    return socketType == SOCK_DGRAM ? port + kesk::matchmaking::ase::c_aseQueryPortOffset : 0;
}

// In the range drawn from (up to `end`), none that servers take unasked, and free now.
bool available(int socketType, int port, int end) {
    return port >= c_firstDrawn && port < end && !takenByServersUnasked(port) &&
           bindable(socketType, static_cast<uint16_t>(port));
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
    const int end = ephemeralStart();
    if (end - c_firstDrawn < 1000) return systemPort(socketType);
    // Tests run as many processes at once: each draws its own sequence.
    thread_local std::mt19937 draw(static_cast<unsigned>(::getpid()) * 2654435761u ^
                                   static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(c_firstDrawn, end - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = pick(draw);
        if (!available(socketType, port, end) || !claim(socketType, port)) continue;
        const int companion = companionPort(socketType, port);
        if (companion == 0 || (available(socketType, companion, end) && claim(socketType, companion)))
            return static_cast<uint16_t>(port);
        release(socketType, port);
    }
    return 0;
}

bool drawable(int socketType, uint16_t port) {
    if (!available(socketType, port, ephemeralStart())) return false;
    const std::filesystem::path folder = claimFolder();
    return folder.empty() || !claimed(claimPath(folder, socketType, port));
}

}  // namespace vdtest
