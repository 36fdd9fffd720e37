/*
 * Builds, parses, prints and compares IPv4 socket addresses. Two text orders meet here:
 * resolveAddress and addressToText use the reversed one for dotted hosts, while parseBindAddress
 * reads wire order, so their texts must not be mixed. The address builders all end in
 * makeIPv4Address, which takes the bytes in wire order.
 */
#include "Engine/Io/Net/SocketAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/Core/LittleEndian.h"
#include "Engine/Io/Net/ISocket.h"

namespace kesk::network {

SocketAddress makeIPv4Address(const uint8_t bytes[4], uint16_t port) {
    SocketAddress address;
    address.m_address.sin_family = AF_INET;
    address.m_address.sin_port = htons(port);
    std::memcpy(&address.m_address.sin_addr, bytes, 4);
    address.m_length = sizeof(sockaddr_in);
    return address;
}

uint32_t addressValue(const SocketAddress& address) {
    uint8_t b[4];
    std::memcpy(b, &address.m_address.sin_addr, 4);
    return orn2::loadLE32(b);
}

void splitHostPort(const std::string& text, std::string& host, uint16_t& port) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        host = text;
        port = 0;
        return;
    }
    host = text.substr(0, colon);
    // Text that does not start with a number gives port 0, and the cast keeps the low 16 bits, so
    // 65537 becomes 1.
    port = uint16_t(std::strtol(text.c_str() + colon + 1, nullptr, 10));
}

int32_t resolveAddress(const std::string& text, SocketAddress& address) {
    std::string host;
    uint16_t port = 0;
    splitHostPort(text, host, port);
    in_addr_t word = INADDR_NONE;
    if (!host.empty()) word = ::inet_addr(host.c_str());
    // INADDR_NONE is how inet_addr reports text that is not a dotted address, so such a host is
    // treated as a name.
    if (host.empty() || word == INADDR_NONE) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        // An empty name is never found; asking the resolver for it would only cost a look-up.
        if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
            if (found) ::freeaddrinfo(found);
            std::memset(&address.m_address, 0, sizeof(sockaddr_in));
            return ISocket::ResolveNotFound;
        }
        uint8_t bytes[4];
        // The resolver's bytes are already in wire order and are not reversed, unlike those of a
        // dotted host. The first result is used.
        std::memcpy(bytes, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, 4);
        ::freeaddrinfo(found);
        address = makeIPv4Address(bytes, port);
        return ISocket::ResolveOk;
    }
    if (host.size() >= 16) return ISocket::ResolveTooLong;
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    std::reverse(bytes, bytes + 4);
    address = makeIPv4Address(bytes, port);
    return ISocket::ResolveOk;
}

std::string addressToText(const SocketAddress& address) {
    // The last wire byte is the word's top byte and is printed first. The longest text has 21
    // characters and fits the buffer with its terminator.
    const uint32_t word = addressValue(address);
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d.%d.%d.%d:%d", int(word >> 24), int((word >> 16) & 0xFF),
                  int((word >> 8) & 0xFF), int(word & 0xFF), int(ntohs(address.m_address.sin_port)));
    return buffer;
}

bool sameAddress(const SocketAddress& a, const SocketAddress& b) { return addressValue(a) == addressValue(b); }

bool sameAddressAndPort(const SocketAddress& a, const SocketAddress& b) {
    // Both ports are in network order, so they compare without conversion.
    return sameAddress(a, b) && a.m_address.sin_port == b.m_address.sin_port;
}

bool parseBindAddress(const std::string& text, SocketAddress& address) {
    std::string host;
    uint16_t port = 0;
    splitHostPort(text, host, port);
    uint8_t bytes[4] = {0, 0, 0, 0};
    // inet_pton takes dotted text only, so a host name fails here without a look-up. An empty host
    // keeps the four zero bytes, which bind to any address.
    if (!host.empty() && ::inet_pton(AF_INET, host.c_str(), bytes) != 1) return false;
    address = makeIPv4Address(bytes, port);
    return true;
}

}  // namespace kesk::network
