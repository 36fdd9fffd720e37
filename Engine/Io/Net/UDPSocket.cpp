#include "Engine/Io/Net/UDPSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/Core/LittleEndian.h"

namespace kesk::network {

namespace {

void setIPv4(SocketAddress& address, const uint8_t bytes[4], uint16_t port) {
    address.m_address = sockaddr_in{};
    address.m_address.sin_family = AF_INET;
    address.m_address.sin_port = htons(port);
    std::memcpy(&address.m_address.sin_addr, bytes, 4);
    address.m_length = sizeof(sockaddr_in);
}

}  // namespace

UDPSocket::UDPSocket() = default;

UDPSocket::~UDPSocket() { close(); }

void UDPSocket::close() {
    if (m_descriptor >= 0) ::close(m_descriptor);
    m_descriptor = -1;
}

bool UDPSocket::send(const void* data, uint32_t n) {
    // Simulated loss: a dropped datagram still reports success, as a lost one would.
    if (m_passPercent < 99.9f) {
        const int q = std::rand() % 100;
        if (float(q) > m_passPercent) return true;
    }
    const SocketAddress& to = m_broadcast ? m_broadcastAddress : m_peer;
    ::sendto(m_descriptor, data, n, 0, reinterpret_cast<const sockaddr*>(&to.m_address), to.m_length);
    ++m_sentCount;
    return true;
}

int32_t UDPSocket::receiveFrom(void* buffer, uint32_t capacity) {
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const ssize_t got = ::recvfrom(m_descriptor, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) return 0;
    m_peer.m_address = from;
    m_peer.m_length = sizeof(sockaddr_in);
    return int32_t(got);
}

int32_t UDPSocket::receive(void* buffer, uint32_t capacity) {
    const ssize_t got = ::recv(m_descriptor, buffer, capacity, 0);
    return got < 0 ? 0 : int32_t(got);
}

bool UDPSocket::setBroadcast(uint16_t port) {
    m_broadcast = port != 0;
    const int value = m_broadcast ? 1 : 0;
    if (::setsockopt(m_descriptor, SOL_SOCKET, SO_BROADCAST, &value, sizeof(int)) != 0) {
        m_broadcast = false;
        return false;
    }
    if (m_broadcast) {
        const uint8_t all[4] = {255, 255, 255, 255};
        setIPv4(m_broadcastAddress, all, port);
    }
    return true;
}

void UDPSocket::setDestination(const SocketAddress& address) {
    m_peer = SocketAddress();
    const uint8_t length = std::min<uint8_t>(address.m_length, sizeof(sockaddr_in));
    std::memcpy(&m_peer.m_address, &address.m_address, length);
    m_peer.m_length = length;
    m_broadcast = false;
}

uint32_t UDPSocket::getAddressValue(const SocketAddress& address) const {
    uint8_t b[4];
    std::memcpy(b, &address.m_address.sin_addr, 4);
    return orn2::loadLE32(b);
}

bool UDPSocket::splitHostPort(const std::string& text, std::string& host, uint16_t& port) const {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        host = text;
        port = 0;
        return true;
    }
    host = text.substr(0, colon);
    port = uint16_t(std::strtol(text.c_str() + colon + 1, nullptr, 10));
    return true;
}

int32_t UDPSocket::resolve(const std::string& text, SocketAddress& address, void*) {
    std::string host;
    uint16_t port = 0;
    splitHostPort(text, host, port);
    in_addr_t word = INADDR_NONE;
    if (!host.empty()) word = ::inet_addr(host.c_str());
    if (host.empty() || word == INADDR_NONE) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        // An empty name is never found; asking the resolver for it would only cost a look-up.
        if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
            if (found) ::freeaddrinfo(found);
            std::memset(&address.m_address, 0, sizeof(sockaddr_in));
            return ResolveNotFound;
        }
        uint8_t bytes[4];
        std::memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
        ::freeaddrinfo(found);
        setIPv4(address, bytes, port);
        return ResolveOk;
    }
    if (host.size() >= 16) return ResolveTooLong;
    // Dotted text is read in the reversed convention of the address text, so a peer's text resolves to that peer.
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    std::reverse(bytes, bytes + 4);
    setIPv4(address, bytes, port);
    return ResolveOk;
}

bool UDPSocket::addressToText(const SocketAddress& address, std::string& text) const {
    const uint32_t word = getAddressValue(address);
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d.%d.%d.%d:%d", int(word >> 24), int((word >> 16) & 0xFF),
                  int((word >> 8) & 0xFF), int(word & 0xFF), int(ntohs(address.m_address.sin_port)));
    text = buffer;
    return true;
}

bool UDPSocket::sameAddress(const SocketAddress& a, const SocketAddress& b) const {
    return getAddressValue(a) == getAddressValue(b);
}

bool UDPSocket::sameAddressAndPort(const SocketAddress& a, const SocketAddress& b) const {
    return sameAddress(a, b) && a.m_address.sin_port == b.m_address.sin_port;
}

bool UDPSocket::getLimits(uint32_t values[3]) const {
    values[0] = 1;
    values[1] = 1448;
    values[2] = 1064;
    return true;
}

bool setSocketBlocking(int socket, bool blocking) {
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags < 0) return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(socket, F_SETFL, wanted) == 0;
}

bool UDPSocket::setBlocking(bool blocking) {
    if (!setSocketBlocking(m_descriptor, blocking)) return false;
    m_blocking = blocking;
    return true;
}

bool UDPSocket::makeAddress(const std::string& text, SocketAddress& address) const {
    std::string host;
    uint16_t port = 0;
    splitHostPort(text, host, port);
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (!host.empty() && ::inet_pton(AF_INET, host.c_str(), bytes) != 1) return false;
    setIPv4(address, bytes, port);
    return true;
}

bool UDPSocket::bindAndConfigure(const SocketAddress& address, bool reuse, bool blocking) {
    close();
    m_descriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_descriptor < 0) {
        m_descriptor = -1;
        return false;
    }
    const int one = 1;
    const bool ok =
        (!reuse || ::setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0) &&
        ::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&address.m_address), address.m_length) == 0 &&
        setBlocking(blocking);
    if (!ok) close();
    return ok;
}

bool UDPSocket::open(const std::string& text, bool blocking) {
    SocketAddress address;
    if (!makeAddress(text, address)) {
        close();
        return false;
    }
    return bindAndConfigure(address, address.m_address.sin_port != 0, blocking);
}

bool UDPSocket::openAny(bool blocking) {
    const uint8_t any[4] = {0, 0, 0, 0};
    setIPv4(m_peer, any, 0);
    SocketAddress address;
    setIPv4(address, any, 0);
    return bindAndConfigure(address, false, blocking);
}

bool UDPSocket::openTo(const SocketAddress& address) {
    if (!openAny(false)) return false;
    m_peer = address;
    return true;
}

void UDPSocket::setPacketLoss(float ratio) { m_passPercent = (1.0f - std::clamp(ratio, 0.0f, 1.0f)) * 100.0f; }

}  // namespace kesk::network
