#pragma once
#include "Engine/Io/Net/ISocket.h"

namespace kesk::network {

// Clears (blocking) or sets (non-blocking) the descriptor's O_NONBLOCK flag; true on success.
bool setSocketBlocking(int socket, bool blocking);

// `ISocket` over a POSIX datagram socket. Its address methods are the transport's free functions (SocketAddress.h).
class UDPSocket : public ISocket {
public:
    UDPSocket();
    ~UDPSocket() override;
    UDPSocket(const UDPSocket&) = delete;
    UDPSocket& operator=(const UDPSocket&) = delete;

    void close() override;
    bool send(const void* data, uint32_t n) override;
    int32_t receiveFrom(void* buffer, uint32_t capacity) override;
    int32_t receive(void* buffer, uint32_t capacity) override;
    bool setBroadcast(uint16_t port) override;
    void setDestination(const SocketAddress& address) override;
    SocketAddress getPeerAddress() const override { return m_peer; }
    uint32_t getAddressValue(const SocketAddress& address) const override;
    bool splitHostPort(const std::string& text, std::string& host, uint16_t& port) const override;
    int32_t resolve(const std::string& text, SocketAddress& address, void* extra) override;
    bool addressToText(const SocketAddress& address, std::string& text) const override;
    bool sameAddress(const SocketAddress& a, const SocketAddress& b) const override;
    bool sameAddressAndPort(const SocketAddress& a, const SocketAddress& b) const override;
    bool getLimits(uint32_t values[3]) const override;
    bool isBlocking() const override { return m_blocking; }
    bool setBlocking(bool blocking) override;

    // Binds to "host:port" (empty host: any address; port 0: an ephemeral one).
    bool open(const std::string& text, bool blocking);
    // An unbound-port socket whose destination is the given address.
    bool openTo(const SocketAddress& address);
    bool openAny(bool blocking);
    float getPacketLoss() const { return 1.0f - m_passPercent / 100.0f; }
    void setPacketLoss(float ratio);

    int32_t getDescriptor() const { return m_descriptor; }
    uint32_t getSentCount() const { return m_sentCount; }

private:
    bool bindAndConfigure(const SocketAddress& address, bool reuse, bool blocking);

    int32_t m_descriptor = -1;
    SocketAddress m_broadcastAddress;
    bool m_broadcast = false;
    SocketAddress m_peer;
    bool m_blocking = false;
    float m_passPercent = 100.0f;
    uint32_t m_sentCount = 0;
};

}  // namespace kesk::network
