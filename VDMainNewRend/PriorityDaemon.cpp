/*
 * Tells an optional daemon on this machine, in one UDP datagram, which process the server is and
 * whether it is starting or asking for the priority change.
 */
#include "VDMainNewRend/PriorityDaemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kesk::vd {

// For process 1234 the text is "l1234" when `start` is set and "p1234" otherwise.
std::string buildPriorityDaemonDatagram(bool start, int64_t processId) {
    std::string text(1, start ? 'l' : 'p');
    // A process id is never negative; the sign is not part of the message.
    text += std::to_string(processId < 0 ? -processId : processId);
    return text;
}

void sendPriorityDaemonDatagram(bool start, uint16_t port) {
    const std::string text = buildPriorityDaemonDatagram(start, static_cast<int64_t>(::getpid()));
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    // Port and address both go into the structure in network byte order.
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (descriptor < 0) return;
    (void)::sendto(descriptor, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&destination),
                   sizeof(destination));
    ::close(descriptor);
}

}  // namespace kesk::vd
