/*
 * Sends and receives datagrams over one POSIX socket. The open methods all go through
 * bindAndConfigure, which leaves either a bound, configured descriptor or -1. m_peer is both the
 * sender of the last datagram from receiveFrom and the destination of the next send, so a send
 * right after a receive answers that sender. While broadcast is on, it takes the place of the
 * peer.
 */
#include "Engine/Io/Net/UDPSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Engine/Core/CLibraryRandom.h"

namespace kesk::network {

UDPSocket::UDPSocket() = default;

UDPSocket::~UDPSocket() { close(); }

void UDPSocket::close() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    // The -1 makes a second close harmless; the system may have given the old number to another
    // file by then.
    m_descriptor = -1;
}

bool UDPSocket::send(const void* data, uint32_t n) {
    // Simulated loss: a dropped datagram still reports success, as a lost one would. Only draws below the pass
    // percentage pass: 75 % passes 75 of the 100 values, 0 % none.
    if (m_passPercent < 99.9f) {
        // Reached only while loss is simulated, so a socket without loss does not advance the
        // random sequence.
        const int q = orn2::drawCLibraryRandom() % 100;
        if (float(q) >= m_passPercent) return true;
    }
    const SocketAddress& to = m_broadcast ? m_broadcastAddress : m_peer;
    ::sendto(m_descriptor, data, n, 0, reinterpret_cast<const sockaddr*>(&to.m_address), to.m_length);
    // Datagrams dropped by the simulation returned earlier and are not counted.
    ++m_sentCount;
    return true;
}

int32_t UDPSocket::receiveFrom(void* buffer, uint32_t capacity) {
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const ssize_t got = ::recvfrom(m_descriptor, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // An error, which includes finding nothing to read on a non-blocking socket, gives 0 and keeps
    // the previous peer. An empty datagram also gives 0 but does update the peer.
    if (got < 0) return 0;
    m_peer.m_address = from;
    m_peer.m_length = sizeof(sockaddr_in);
    return int32_t(got);
}

// Unlike receiveFrom, this leaves m_peer alone, so the destination of later sends does not change.
int32_t UDPSocket::receive(void* buffer, uint32_t capacity) {
    const ssize_t got = ::recv(m_descriptor, buffer, capacity, 0);
    return got < 0 ? 0 : int32_t(got);
}

bool UDPSocket::setBroadcast(uint16_t port) {
    // Port 0 switches broadcasting off, and sends go to m_peer again.
    m_broadcast = port != 0;
    const int value = m_broadcast ? 1 : 0;
    // The system refuses sends to the broadcast address unless this option is set. If it cannot be
    // set, the socket stays with its peer.
    if (::setsockopt(m_descriptor, SOL_SOCKET, SO_BROADCAST, &value, sizeof(int)) != 0) {
        m_broadcast = false;
        return false;
    }
    if (m_broadcast) {
        const uint8_t all[4] = {255, 255, 255, 255};
        m_broadcastAddress = makeIPv4Address(all, port);
    }
    return true;
}

void UDPSocket::setDestination(const SocketAddress& address) {
    // Cleared first, so that an address with a shorter length leaves zeros behind it rather than
    // parts of the old peer.
    m_peer = SocketAddress();
    const uint8_t length = std::min<uint8_t>(address.m_length, sizeof(sockaddr_in));
    std::memcpy(&m_peer.m_address, &address.m_address, length);
    m_peer.m_length = length;
    // A chosen destination ends broadcasting; otherwise send would go on using the broadcast
    // address.
    m_broadcast = false;
}

uint32_t UDPSocket::getAddressValue(const SocketAddress& address) const { return addressValue(address); }

bool UDPSocket::splitHostPort(const std::string& text, std::string& host, uint16_t& port) const {
    // The namespace is needed: inside the class the bare name finds this method, not the free
    // function. The same holds for the other address methods below.
    network::splitHostPort(text, host, port);
    return true;
}

int32_t UDPSocket::resolve(const std::string& text, SocketAddress& address, void*) {
    return resolveAddress(text, address);
}

bool UDPSocket::addressToText(const SocketAddress& address, std::string& text) const {
    text = network::addressToText(address);
    return true;
}

bool UDPSocket::sameAddress(const SocketAddress& a, const SocketAddress& b) const {
    return network::sameAddress(a, b);
}

bool UDPSocket::sameAddressAndPort(const SocketAddress& a, const SocketAddress& b) const {
    return network::sameAddressAndPort(a, b);
}

bool UDPSocket::getLimits(uint32_t values[3]) const {
    values[0] = 1;
    values[1] = 1448;
    values[2] = 1064;
    return true;
}

bool setSocketBlocking(int socket, bool blocking) {
    // The current flags are read first so that only O_NONBLOCK changes and the others survive.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0) return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(socket, F_SETFL, wanted) == 0;
}

bool UDPSocket::setBlocking(bool blocking) {
    // m_blocking changes only after the system call succeeds, so isBlocking reports the mode
    // really in force.
    if (!setSocketBlocking(m_descriptor, blocking)) return false;
    m_blocking = blocking;
    return true;
}

bool UDPSocket::bindAndConfigure(const SocketAddress& address, bool reuse, bool blocking) {
    // Closing first lets an object be opened again without leaking its earlier descriptor.
    close();
    m_descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_descriptor < 0) {
        m_descriptor = -1;
        return false;
    }
    const int one = 1;
    // The order matters: address reuse has to be set before bind to affect it. The first step that
    // fails skips the rest, and the descriptor is closed.
    const bool ok =
        (!reuse || ::setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0) &&
        ::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&address.m_address), address.m_length) == 0 &&
        setBlocking(blocking);
    if (!ok) close();
    return ok;
}

bool UDPSocket::open(const std::string& text, bool blocking) {
    SocketAddress address;
    if (!parseBindAddress(text, address)) {
        close();
        return false;
    }
    // Address reuse is requested for a fixed port only; with port 0 the system picks a free one.
    return bindAndConfigure(address, address.m_address.sin_port != 0, blocking);
}

bool UDPSocket::openAny(bool blocking) {
    const uint8_t any[4] = {0, 0, 0, 0};
    // The peer is reset as well, so a destination must be set, or a datagram received with
    // receiveFrom, before a send has somewhere to go.
    m_peer = makeIPv4Address(any, 0);
    const SocketAddress address = makeIPv4Address(any, 0);
    return bindAndConfigure(address, false, blocking);
}

bool UDPSocket::openTo(const SocketAddress& address) {
    if (!openAny(false)) return false;
    // Set after openAny, which would otherwise clear it.
    m_peer = address;
    return true;
}

void UDPSocket::setPacketLoss(float ratio) {
    // A ratio that is not a number drops nothing, as a negative one does.
    const float held = ratio > 0.0f ? std::min(ratio, 1.0f) : 0.0f;
    // A ratio of 0.25 gives 75, and ratios of 1 and above give 0, so nothing passes.
    m_passPercent = (1.0f - held) * 100.0f;
}

}  // namespace kesk::network
