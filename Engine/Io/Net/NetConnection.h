#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "Engine/Io/Net/ISocket.h"
#include "Engine/Io/Net/NetTime.h"
#include "Engine/Io/Net/PacketBuffer.h"
#include "Engine/Io/Net/PacketResult.h"

namespace kesk::orn2::io {

// Per-second rates of one statistics interval and the round trip at its end.
struct StatisticsSample {
    float bytesSentPerSecond = 0.0f;
    float bytesReceivedPerSecond = 0.0f;
    float datagramsSentPerSecond = 0.0f;
    float datagramsReceivedPerSecond = 0.0f;
    float incomingLostPerSecond = 0.0f;
    float outgoingLostPerSecond = 0.0f;
    uint32_t roundTripTime = 0;
};

// The server's record of one peer: sequence and acknowledgement bookkeeping, the send buffer with its window,
// the receive queue through which payloads and events reach the main thread, the delivery history and the
// throughput statistics. All storage is allocated at construction. Every use holds the server's run lock.
class NetConnection {
public:
    // Closed: the peer started a new connection from the same address; the record only waits for the game to
    // take its last events and drop it.
    enum State : uint32_t { StateClosed = 0, StateConnecting = 1, StateConnected = 2 };

    static constexpr uint32_t c_receiveQueueCapacity = 256;
    static constexpr uint32_t c_sendBufferCapacity = 32;
    // Data datagrams allowed on the wire beyond the last one the peer acknowledged.
    static constexpr uint32_t c_sendWindow = 30;
    static constexpr int32_t c_historyLength = 10;
    static constexpr uint32_t c_sampleIntervalMs = 500;

    NetConnection();
    NetConnection(const NetConnection&) = delete;
    NetConnection& operator=(const NetConnection&) = delete;

    void reset();
    void setAddress(const network::SocketAddress& address);
    const network::SocketAddress& getAddress() const { return m_address; }
    void setId(int32_t id) { m_connectionId = id; }
    int32_t getId() const { return m_connectionId; }

    // Frames one payload (1 to 1,463 bytes) into a data datagram in the send buffer.
    PacketResult send(const void* payload, uint32_t n);
    // Puts buffered datagrams on the wire while they fall inside the window.
    PacketResult flush(network::ISocket* socket);
    // Stamps a ping (13 bytes) or ping reply (17 bytes) with this side's sequences and sends it at once.
    PacketResult sendControl(uint8_t* datagram, uint32_t size, network::ISocket* socket);
    // Settles our sequences up to `acknowledged`; false when the peer acknowledged more than was sent.
    bool processAck(uint32_t acknowledged, uint32_t bits);
    bool popDeliveryResult(bool& delivered);
    bool queueReceived(const PacketEntry& entry);
    // The oldest queued payload (copied into `buffer`, which holds at least 1,472 bytes) or event.
    PacketResult takeReceived(uint8_t* buffer, uint32_t& n);

    // A data datagram from the peer: answers PROk when queued, PRIgnored for a duplicate or old one and
    // PRRecvBufferOverflow when the queue was full. An impossible acknowledgement posts PRDisconnect.
    PacketResult receiveData(uint8_t* datagram, uint32_t length, uint32_t now);
    // The peer's last sent sequence from a ping or ping reply: everything up to it that did not arrive is lost.
    void noteSequence(uint32_t sequence);
    // Queues an event; a full queue loses it.
    bool postEvent(uint32_t code, uint32_t now);

    void sampleStatistics();
    bool getAverageStatistics(StatisticsSample& sample) const;
    void setStatsEnabled(bool on) { m_statsEnabled = on; }
    bool getStatsEnabled() const { return m_statsEnabled; }

    // State the server keeps in the record.
    uint32_t m_state = StateConnecting;
    bool m_usesReservedSlot = false;
    uint32_t m_lastReceiveTime = 0;
    // When the connect request that made the record came; a repeated request does not move it.
    uint32_t m_requestTime = 0;
    uint32_t m_lastPingTime = 0;
    uint32_t m_roundTripTime = 0;

    // Bookkeeping, read by the server and the tests.
    uint32_t nextSequence() const { return m_nextSequence; }
    uint32_t lastReceivedSequence() const { return m_lastReceivedSequence; }
    uint32_t lastAckedSequence() const { return m_lastAckedSequence; }
    int32_t lastSentSequence() const { return m_lastSentSequence; }
    uint32_t ackBits() const { return m_ackBits; }
    uint32_t datagramsSent() const { return m_datagramsSent; }
    uint32_t sequencesResolved() const { return m_sequencesResolved; }
    uint32_t datagramsReceived() const { return m_datagramsReceived; }
    uint32_t datagramsAccepted() const { return m_datagramsAccepted; }
    uint32_t bytesSent() const { return m_bytesSent; }
    uint32_t bytesReceived() const { return m_bytesReceived; }
    uint32_t lostIncoming() const { return m_lostIncoming; }
    uint32_t lostOutgoing() const { return m_lostOutgoing; }
    uint32_t windowStalls() const { return m_windowStalls; }
    int32_t receiveQueueCount() const { return m_receiveQueue.count(); }
    int32_t sendBufferCount() const { return m_sendBuffer.count(); }
    size_t deliveryHistorySize() const { return m_deliveryHistory.size(); }
    // Milliseconds since the last reset.
    uint32_t connectionClock() const { return millisecondsSince(m_clockBase); }

private:
    std::unique_ptr<StatisticsSample[]> m_history;
    float m_previousCounters[6] = {};
    uint32_t m_lastSampleTime = 0;
    bool m_statsEnabled = true;
    bool m_sampled = false;
    int32_t m_historyIndex = 0;
    PacketQueue m_receiveQueue;
    PacketBuffer m_sendBuffer;
    PacketEntry m_pending;
    std::unique_ptr<uint8_t[]> m_datagram;
    uint32_t m_nextSequence = 1;
    uint32_t m_lastReceivedSequence = 0;
    uint32_t m_lastAckedSequence = 0;
    int32_t m_lastSentSequence = -1;
    uint32_t m_datagramsSent = 0;
    uint32_t m_sequencesResolved = 0;
    uint32_t m_datagramsReceived = 0;
    uint32_t m_datagramsAccepted = 0;
    uint32_t m_bytesSent = 0;
    uint32_t m_bytesReceived = 0;
    uint32_t m_lostIncoming = 0;
    uint32_t m_lostOutgoing = 0;
    uint32_t m_windowStalls = 0;
    int32_t m_connectionId = -1;
    network::SocketAddress m_address;
    TimeOfDay m_clockBase;
    uint32_t m_ackBits = 0;
    std::deque<bool> m_deliveryHistory;
};

}  // namespace kesk::orn2::io
