/*
 * Declares the contract through which the server and its connections send and read datagrams
 * without knowing the concrete class. The destination is state of the socket, shared by its users,
 * so the callers set it before their sends. After a read, `getPeerAddress` tells the server where
 * the datagram came from.
 */
#pragma once
#include <cstdint>
#include <string>

#include "Engine/Io/Net/SocketAddress.h"

namespace kesk::network {

// A UDP endpoint with a current destination. `resolve` answers one of the results below.
class ISocket {
public:
    enum ResolveResult : int32_t { ResolveOk = 0, ResolveNotFound = 1, ResolveTooLong = 2 };

    virtual void close() = 0;
    virtual bool send(const void* data, uint32_t n) = 0;
    // `NetServer` passes room for one byte more than a legal datagram and ends its round on a
    // result of 0 or less.
    virtual int32_t receiveFrom(void* buffer, uint32_t capacity) = 0;
    virtual int32_t receive(void* buffer, uint32_t capacity) = 0;
    virtual bool setBroadcast(uint16_t port) = 0;
    virtual void setDestination(const SocketAddress& address) = 0;
    virtual SocketAddress getPeerAddress() const = 0;
    virtual uint32_t getAddressValue(const SocketAddress& address) const = 0;
    virtual bool splitHostPort(const std::string& text, std::string& host, uint16_t& port) const = 0;
    virtual int32_t resolve(const std::string& text, SocketAddress& address, void* extra) = 0;
    virtual bool addressToText(const SocketAddress& address, std::string& text) const = 0;
    virtual bool sameAddress(const SocketAddress& a, const SocketAddress& b) const = 0;
    virtual bool sameAddressAndPort(const SocketAddress& a, const SocketAddress& b) const = 0;
    virtual bool getLimits(uint32_t values[3]) const = 0;
    virtual bool isBlocking() const = 0;
    virtual bool setBlocking(bool blocking) = 0;
    virtual ~ISocket() = default;
};

}  // namespace kesk::network
