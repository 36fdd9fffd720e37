#include "Platform/VersionCheck.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace kesk::vd {

bool requestVersionCheck() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(c_versionCheckPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "versioncheck vd2740 v1.6\n";
    const ssize_t sent =
        ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);
    return sent == static_cast<ssize_t>(request.size());
}

}  // namespace kesk::vd
