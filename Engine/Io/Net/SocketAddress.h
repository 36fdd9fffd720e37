#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace kesk::network {

// An IPv4 socket address as the system takes it (family, port in network order, the four address bytes in wire
// order, zero padding) and its length.
struct SocketAddress {
    sockaddr_in m_address{};
    uint8_t m_length = sizeof(sockaddr_in);
};

// The transport's address conventions. Address texts list the address word from its most significant byte, so a
// received peer's octets appear reversed ("7.2.0.192:14567" for 192.0.2.7), and dotted text is read back the same
// way, so a peer's text resolves to that peer.

// An IPv4 address of the four bytes in wire order and the port.
SocketAddress makeIPv4Address(const uint8_t bytes[4], uint16_t port);
// The four address bytes in wire order read as one little-endian word.
uint32_t addressValue(const SocketAddress& address);
// "host:port" at the last colon; no colon: the whole text is the host and the port is 0.
void splitHostPort(const std::string& text, std::string& host, uint16_t& port);
// "host:port" with a dotted host (reversed, see above) or a name for the resolver: one of
// `ISocket::ResolveResult`. An address that is not found is zeroed; a dotted host of 16 characters or more is
// refused and the address left alone.
int32_t resolveAddress(const std::string& text, SocketAddress& address);
// "a.b.c.d:port" in the reversed convention.
std::string addressToText(const SocketAddress& address);
bool sameAddress(const SocketAddress& a, const SocketAddress& b);
bool sameAddressAndPort(const SocketAddress& a, const SocketAddress& b);
// "host:port" to bind to, in wire order (empty host: any address); false when the host is neither empty nor a
// dotted IPv4 address.
bool parseBindAddress(const std::string& text, SocketAddress& address);

}  // namespace kesk::network
