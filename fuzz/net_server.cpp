// Datagrams through the network server, without real sockets or the receive thread: the socket manager hands
// the server a socket whose receive calls return the fuzz input's datagrams, each from one of a few peers, and
// whose sends go nowhere. After each datagram the main thread's steps run: receive, then take everything.
//
// Input: records of a peer byte (low two bits), a 16-bit little-endian length and that many datagram bytes.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "Engine/Io/Net/BitStream.h"
#include "Engine/Io/Net/ConnectionPacket.h"
#include "Engine/Io/Net/NetServer.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/Io/Net/UDPSocket.h"
#include "fuzz/FuzzSupport.h"

namespace {

using kesk::network::SocketAddress;
using namespace kesk::orn2::io;

struct Datagram {
    SocketAddress from;
    std::string bytes;
};

// Received datagrams come from the queue; sends only count.
class QueueSocket final : public kesk::network::UDPSocket {
public:
    explicit QueueSocket(std::deque<Datagram>& queue) : m_queue(queue) {}
    void close() override {}
    bool send(const void*, uint32_t) override { return true; }
    int32_t receive(void* buffer, uint32_t capacity) override { return receiveFrom(buffer, capacity); }
    int32_t receiveFrom(void* buffer, uint32_t capacity) override {
        if (m_queue.empty()) return -1;
        const Datagram d = std::move(m_queue.front());
        m_queue.pop_front();
        m_from = d.from;
        const uint32_t n = std::min<uint32_t>(capacity, uint32_t(d.bytes.size()));
        std::memcpy(buffer, d.bytes.data(), n);
        return int32_t(n);
    }
    void setDestination(const SocketAddress&) override {}
    SocketAddress getPeerAddress() const override { return m_from; }
    bool setBlocking(bool) override { return true; }

private:
    std::deque<Datagram>& m_queue;
    SocketAddress m_from;
};

class QueueSocketManager final : public kesk::network::ISocketManager {
public:
    bool init() override { return true; }
    void shutdown() override {}
    std::string getLocalHostName() override { return "localhost"; }
    kesk::network::ISocket* createSocketTo(const std::string&, uint32_t) override { return new QueueSocket(queue); }
    kesk::network::ISocket* createSocket(const std::string&, bool) override { return new QueueSocket(queue); }
    kesk::network::ISocket* createUnboundSocket() override { return new QueueSocket(queue); }
    int32_t select(std::span<kesk::network::ISocket* const>, float) override { return 0; }
    int32_t select(std::span<kesk::network::ISocket* const>, int32_t, float) override { return 0; }

    std::deque<Datagram> queue;
};

QueueSocketManager* g_manager = nullptr;

SocketAddress peer(uint32_t index) {
    SocketAddress a;
    a.m_address.sin_family = AF_INET;
    a.m_address.sin_port = htons(uint16_t(20000 + index % 2));
    a.m_address.sin_addr.s_addr = htonl(0x7F000001u + index / 2);
    return a;
}

void takeAll(NetServer& server) {
    int32_t id = -1;
    server.receive(id);
    uint8_t buffer[c_maxDatagramSize];
    for (int taken = 0; taken < 256; ++taken) {
        uint32_t n = 0;
        const PacketResult r = server.takeReceived(id, buffer, n);
        if (r == PRNoPacket) break;
        if (r == PROk || r == PRNewConnection) {
            // A game answer, so that acknowledgements in later datagrams meet packets in flight.
            BitStream answer(64);
            answer.writeBits(0x5A5A, 16);
            server.sendBitStream(id, answer, 0);
            server.flush(id);
        }
        bool delivered = false;
        while (server.popDeliveryResult(id, delivered)) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vdfuzz::installLogSinks();
    g_manager = new QueueSocketManager();
    kesk::network::socketManager = g_manager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_manager->queue.clear();
    NetServer* server = new NetServer();
    server->setBuildNumber(1600);
    server->setMaxConnections(2);
    if (server->start("127.0.0.1", 14567, false) != PROk) __builtin_trap();
    vdfuzz::Reader input(data, size);
    for (int n = 0; n < 64 && !input.empty(); ++n) {
        const uint8_t from = input.byte();
        const uint16_t length = input.word16();
        g_manager->queue.push_back({peer(from & 3), input.bytes(length)});
        takeAll(*server);
    }
    server->release();
    g_manager->queue.clear();
    return 0;
}
