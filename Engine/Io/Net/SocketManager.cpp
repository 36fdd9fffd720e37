/*
 * Creates UDP sockets and waits for several of them to become readable. Each create method returns
 * an opened socket, or deletes it and returns null; the manager keeps no pointer to it.
 */
#include "Engine/Io/Net/SocketManager.h"

#include <sys/select.h>

#include <algorithm>
#include <cmath>

#include "Engine/Io/Net/UDPSocket.h"

namespace kesk::network {

ISocketManager* socketManager = nullptr;

ISocketManager* createSocketManager() { return new SocketManager(); }

ISocket* SocketManager::createSocketTo(const std::string& addressText, uint32_t) {
    if (addressText.empty()) return nullptr;
    UDPSocket* socket = new UDPSocket();
    SocketAddress address;
    // The address is resolved first, so a bad one never opens a descriptor.
    if (resolveAddress(addressText, address) != ISocket::ResolveOk || !socket->openTo(address)) {
        delete socket;
        return nullptr;
    }
    return socket;
}

// The text is the local address to bind to, not a destination.
ISocket* SocketManager::createSocket(const std::string& text, bool blocking) {
    UDPSocket* socket = new UDPSocket();
    if (!socket->open(text, blocking)) {
        delete socket;
        return nullptr;
    }
    return socket;
}

ISocket* SocketManager::createUnboundSocket() {
    UDPSocket* socket = new UDPSocket();
    if (!socket->openAny(false)) {
        delete socket;
        return nullptr;
    }
    return socket;
}

int32_t SocketManager::select(std::span<ISocket* const> sockets, int32_t wakeDescriptor, float seconds) {
    fd_set readable;
    FD_ZERO(&readable);
    // With nothing to wait on, this stays -1, select gets a count of 0 and the call only sleeps
    // for the timeout.
    int highest = -1;
    auto add = [&readable, &highest](int fd) {
        // A descriptor outside the set's range cannot be waited on without writing past the set.
        if (fd < 0 || fd >= FD_SETSIZE) return;
        FD_SET(fd, &readable);
        highest = std::max(highest, fd);
    };
    for (ISocket* socket : sockets) {
        // A null pointer or another kind of socket casts to null and is passed as -1, which add
        // skips.
        const UDPSocket* udp = dynamic_cast<const UDPSocket*>(socket);
        add(udp ? udp->getDescriptor() : -1);
    }
    add(wakeDescriptor);
    // Zero, negative and not-a-number times become 0, which polls without waiting. 2.25 splits
    // into 2 s and 250,000 µs, as the microseconds must stay below a million.
    const double wait = seconds > 0.0f ? double(seconds) : 0.0;
    const double whole = std::floor(wait);
    timeval timeout{};
    timeout.tv_sec = time_t(whole);
    timeout.tv_usec = suseconds_t((wait - whole) * 1000000.0);
    // Gives the number of ready descriptors, the wake descriptor included, 0 on timeout and -1 on
    // error. Which ones are ready is not passed on.
    return ::select(highest + 1, &readable, nullptr, nullptr, &timeout);
}

}  // namespace kesk::network
