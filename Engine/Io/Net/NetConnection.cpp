/*
 * Keeps the sequence, acknowledgement and queue state of one peer. `send` frames a payload under
 * the next sequence and buffers it, and `flush` puts buffered datagrams on the wire while the
 * window allows. Incoming data passes through `receiveData`, which settles acknowledgements and
 * queues the datagram for `takeReceived`. Sequences are 6 bits wide, so comparisons go through
 * `sequenceDistance`, where 0 or 32 and above means nothing new. Lost payloads are not sent again;
 * they are only counted and reported through the delivery history.
 */
#include "Engine/Io/Net/NetConnection.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::io {

NetConnection::NetConnection()
    : m_receiveQueue(c_receiveQueueCapacity),
      m_sendBuffer(c_sendBufferCapacity),
      m_datagram(new (std::nothrow) uint8_t[c_maxDatagramSize + 1]) {
    if (m_receiveQueue.capacity() == 0) VD_LOG_FATAL << "Failed to create recv queue";
    if (m_sendBuffer.capacity() == 0) VD_LOG_FATAL << "Failed to create send buffer";
    if (!m_datagram) VD_LOG_FATAL << "Failed to allocate memory";
    // `m_pending` points into `m_datagram` for the life of the object; a payload changes only its
    // length, offset and sequence.
    m_pending.data = m_datagram.get();
    reset();
}

// Starts the bookkeeping and the connection clock afresh. The id, the address and `m_state` stay
// as they are, so whoever reuses a record sets them.
void NetConnection::reset() {
    std::fill(std::begin(m_previousCounters), std::end(m_previousCounters), 0.0f);
    m_lastSampleTime = 0;
    m_datagramsSent = m_sequencesResolved = m_datagramsReceived = m_datagramsAccepted = 0;
    m_bytesSent = m_bytesReceived = m_lostIncoming = m_lostOutgoing = m_windowStalls = 0;
    m_lastReceiveTime = m_lastPingTime = m_roundTripTime = 0;
    m_receiveQueue.clear();
    m_sendBuffer.clear();
    m_pending.length = 0;
    // Numbering starts at 1 because 0 stands for nothing received or acknowledged yet; the first
    // datagram then lies at distance 1 and counts as new.
    m_nextSequence = 1;
    m_lastReceivedSequence = 0;
    m_lastAckedSequence = 0;
    m_lastSentSequence = -1;
    m_ackBits = 0;
    m_clockBase = getTimeOfDay();
    m_deliveryHistory.clear();
}

void NetConnection::setAddress(const network::SocketAddress& address) {
    m_address = network::SocketAddress();
    // The copy is cut at the size of the stored address, so a larger claimed length cannot write
    // past it.
    const uint8_t length = std::min<uint8_t>(address.m_length, sizeof(m_address.m_address));
    std::memcpy(&m_address.m_address, &address.m_address, length);
    m_address.m_length = length;
}

PacketResult NetConnection::send(const void* payload, uint32_t n) {
    // The id is -1 until the server calls `setId` on the peer's accept acknowledgement, so no
    // payload can be framed before the handshake is complete.
    if (m_connectionId == -1) {
        VD_LOG_FATAL << "connection ID must be set";
        return PRFailed;
    }
    if (n + c_dataHeaderSize > c_maxDatagramSize) {
        VD_LOG_FATAL << formatString("Packet to big %d, packet splitting is not supported.", int(n));
        return PRPacketTooBig;
    }
    // The length field carries 1 to 1,463; an empty payload would arrive as a malformed datagram.
    if (n == 0 || !payload || !m_datagram) return PRInvalidParam;

    uint8_t* d = m_datagram.get();
    // The acknowledgement fields stay zero here, because `flush` stamps them when the datagram
    // really leaves. A 5-byte payload makes a 14-byte datagram with 5 in the length field at bytes
    // 7 and 8.
    std::memset(d, 0, c_dataHeaderSize);
    d[0] = uint8_t(m_connectionId);
    d[1] = uint8_t(m_nextSequence & c_sequenceMask);
    d[2] = uint8_t(DatagramData << 4);
    storeLE16(d + c_dataLengthOffset, n);
    std::memcpy(d + c_dataHeaderSize, payload, n);
    m_pending.length = c_dataHeaderSize + n;
    m_pending.offset = c_dataLengthOffset;
    m_pending.sequence = m_nextSequence & c_sequenceMask;

    const bool pushed = m_sendBuffer.push(m_pending);
    m_pending.length = 0;
    if (!pushed) return PRSendBufferOverflow;
    // The sequence moves on only after a successful push. A full buffer thus leaves no gap, which
    // the peer would count as a lost datagram.
    ++m_nextSequence;
    return PROk;
}

PacketResult NetConnection::flush(network::ISocket* socket) {
    if (!socket) return PRInvalidParam;
    if (m_pending.length != 0) {
        const bool pushed = m_sendBuffer.push(m_pending);
        m_pending.length = 0;
        if (!pushed) return PRFailed;
    }
    socket->setDestination(m_address);
    while (PacketEntry* oldest = m_sendBuffer.front()) {
        // With 0 acknowledged, sequences 1 to 30 may leave and 31 waits for the next
        // acknowledgement. The window stays below 32, the distance from which a sequence counts as
        // old.
        if (sequenceDistance(oldest->sequence, m_lastAckedSequence) > c_sendWindow) {
            ++m_windowStalls;
            return PRSendBufferOverflow;
        }
        // Stamped as late as possible, so a datagram that waited in the buffer still carries the
        // newest acknowledgement.
        stampAcknowledgement(oldest->data, m_lastReceivedSequence, m_ackBits);
        // The datagram is popped only after it was sent, so a socket failure leaves it at the
        // front for the next flush.
        if (!socket->send(oldest->data, oldest->length)) return PRSocketFailed;
        m_lastSentSequence = int32_t(oldest->sequence);
        ++m_datagramsSent;
        m_bytesSent += oldest->length;
        m_sendBuffer.pop();
    }
    sampleStatistics();
    return PROk;
}

PacketResult NetConnection::sendControl(uint8_t* datagram, uint32_t size, network::ISocket* socket) {
    if (!socket || !datagram || (size != c_pingSize && size != c_pingReplySize)) return PRInvalidParam;
    // A control datagram uses up no sequence of its own; it repeats the last one sent. Before any
    // data was sent, -1 masks to 63, and the last byte, set to 0 below, tells the peer to ignore
    // that number.
    datagram[1] = uint8_t((m_lastReceivedSequence & 3) << 6 | (uint32_t(m_lastSentSequence) & c_sequenceMask));
    datagram[2] = uint8_t((datagram[2] & 0xF0) | ((m_lastReceivedSequence >> 2) & 0x0F));
    storeLE32(datagram + 3, m_ackBits);
    datagram[size - 1] = m_lastSentSequence != -1 ? 1 : 0;
    socket->setDestination(m_address);
    return socket->send(datagram, size) ? PROk : PRSocketFailed;
}

bool NetConnection::processAck(uint32_t acknowledged, uint32_t bits) {
    acknowledged &= c_sequenceMask;
    const uint32_t d = sequenceDistance(acknowledged, m_lastAckedSequence);
    // A distance of 32 or more is an acknowledgement overtaken by a newer one; its sequences are
    // settled already.
    if (d >= 32) return true;
    m_lastAckedSequence = acknowledged;
    // Settles the oldest sequence first, so the history keeps sending order. With 62 acknowledged
    // before and 1 now, the distance is 3: bit 2 tells of 63, bit 1 of 0 and bit 0 of 1.
    for (uint32_t i = d; i-- > 0;) {
        const bool delivered = (bits >> i) & 1;
        m_deliveryHistory.push_back(delivered);
        if (!delivered) ++m_lostOutgoing;
        ++m_sequencesResolved;
    }
    return m_datagramsSent >= m_sequencesResolved;
}

bool NetConnection::popDeliveryResult(bool& delivered) {
    if (m_deliveryHistory.empty()) return false;
    delivered = m_deliveryHistory.front();
    m_deliveryHistory.pop_front();
    return true;
}

bool NetConnection::queueReceived(const PacketEntry& entry) { return m_receiveQueue.push(entry); }

PacketResult NetConnection::takeReceived(uint8_t* buffer, uint32_t& n) {
    // An event returns its code and leaves `buffer` and `n` untouched; only code `PROk` stands for
    // a payload.
    PacketEntry* e = m_receiveQueue.front();
    if (!e) return PRNoPacket;
    const PacketResult code = PacketResult(e->code);
    if (code == PROk) {
        // The length field is read only when the datagram holds it; a short or lying one is dropped.
        const bool holdsField = e->offset + 2 <= e->length;
        const uint32_t p = holdsField ? loadLE16(e->data + e->offset) : 0;
        // A 12-byte datagram can hold 3 payload bytes: a field of 3 passes, 4 would read past the
        // end and is dropped. Bytes beyond the stated length are ignored.
        if (p == 0 || c_dataHeaderSize + p > e->length) {
            m_receiveQueue.pop();
            return PRFailed;
        }
        n = p;
        std::memcpy(buffer, e->data + c_dataHeaderSize, p);
    }
    m_receiveQueue.pop();
    return code;
}

PacketResult NetConnection::receiveData(uint8_t* datagram, uint32_t length, uint32_t now) {
    ++m_datagramsReceived;
    const uint32_t s = datagramSequence(datagram);
    const uint32_t g = sequenceDistance(s, m_lastReceivedSequence);
    if (g == 0 || g >= 32) return PRIgnored;

    if (!processAck(datagramAcknowledged(datagram), datagramAckBits(datagram))) postEvent(PRDisconnect, now);

    if (m_receiveQueue.full()) {
        // The datagram is dropped, so it counts among the lost and its bit stays 0. The peer then
        // learns that it was not delivered.
        m_lostIncoming += g;
        m_ackBits <<= g;
        m_lastReceivedSequence = s;
        postEvent(PRRecvBufferOverflow, now);
        return PRRecvBufferOverflow;
    }
    // From 62 to 1 the distance is 3: 63 and 0 are counted lost, the bits move up by three and bit
    // 0 marks 1 as received.
    m_lostIncoming += g - 1;
    m_ackBits = (m_ackBits << g) | 1;
    m_lastReceivedSequence = s;
    ++m_datagramsAccepted;
    m_bytesReceived += length;
    PacketEntry entry;
    entry.length = length;
    entry.offset = c_dataLengthOffset;
    entry.sequence = s;
    entry.code = 0;
    entry.time = now;
    entry.data = datagram;
    m_receiveQueue.push(entry);
    return PROk;
}

void NetConnection::noteSequence(uint32_t sequence) {
    const uint32_t s = sequence & c_sequenceMask;
    const uint32_t g = sequenceDistance(s, m_lastReceivedSequence);
    if (g == 0 || g >= 32) return;
    // The sequence itself counts as lost too, since its arrival would have made the distance 0. If
    // it was merely overtaken by the ping, `receiveData` later ignores it as old.
    m_lostIncoming += g;
    m_ackBits <<= g;
    m_lastReceivedSequence = s;
}

bool NetConnection::postEvent(uint32_t code, uint32_t now) {
    PacketEntry event;
    event.code = code;
    event.time = now;
    return m_receiveQueue.push(event);
}

void NetConnection::sampleStatistics() {
    if (!m_statsEnabled) return;
    if (!m_history) {
        m_history.reset(new (std::nothrow) StatisticsSample[c_historyLength]);
        if (!m_history) return;
    }
    const uint32_t t = connectionClock();
    const uint32_t elapsed = t - m_lastSampleTime;
    if (elapsed < c_sampleIntervalMs) return;
    // Scales the counter differences to one second: 3,000 bytes in 600 ms become 5,000 per second.
    const float factor = 1000.0f / float(elapsed);
    const float current[6] = {float(m_bytesSent),         float(m_bytesReceived), float(m_datagramsSent),
                              float(m_datagramsReceived), float(m_lostIncoming),  float(m_lostOutgoing)};
    StatisticsSample& s = m_history[m_historyIndex];
    s.bytesSentPerSecond = (current[0] - m_previousCounters[0]) * factor;
    s.bytesReceivedPerSecond = (current[1] - m_previousCounters[1]) * factor;
    s.datagramsSentPerSecond = (current[2] - m_previousCounters[2]) * factor;
    s.datagramsReceivedPerSecond = (current[3] - m_previousCounters[3]) * factor;
    s.incomingLostPerSecond = (current[4] - m_previousCounters[4]) * factor;
    s.outgoingLostPerSecond = (current[5] - m_previousCounters[5]) * factor;
    s.roundTripTime = m_roundTripTime;
    m_lastSampleTime = t;
    m_historyIndex = (m_historyIndex + 1) % c_historyLength;
    std::copy(std::begin(current), std::end(current), m_previousCounters);
    m_sampled = true;
}

bool NetConnection::getAverageStatistics(StatisticsSample& sample) const {
    if (!m_statsEnabled || !m_history || !m_sampled) return false;
    // Every slot counts, filled or not, so the average ramps up over the first samples.
    StatisticsSample sum;
    uint32_t roundTrips = 0;
    for (int32_t i = 0; i < c_historyLength; ++i) {
        const StatisticsSample& s = m_history[i];
        sum.bytesSentPerSecond += s.bytesSentPerSecond;
        sum.bytesReceivedPerSecond += s.bytesReceivedPerSecond;
        sum.datagramsSentPerSecond += s.datagramsSentPerSecond;
        sum.datagramsReceivedPerSecond += s.datagramsReceivedPerSecond;
        sum.incomingLostPerSecond += s.incomingLostPerSecond;
        sum.outgoingLostPerSecond += s.outgoingLostPerSecond;
        roundTrips += s.roundTripTime;
    }
    // After two samples of 1,000 bytes per second the average reads 200, as the other eight slots
    // are still zero.
    const float n = float(c_historyLength);
    sample.bytesSentPerSecond = sum.bytesSentPerSecond / n;
    sample.bytesReceivedPerSecond = sum.bytesReceivedPerSecond / n;
    sample.datagramsSentPerSecond = sum.datagramsSentPerSecond / n;
    sample.datagramsReceivedPerSecond = sum.datagramsReceivedPerSecond / n;
    sample.incomingLostPerSecond = sum.incomingLostPerSecond / n;
    sample.outgoingLostPerSecond = sum.outgoingLostPerSecond / n;
    sample.roundTripTime = roundTrips / uint32_t(c_historyLength);
    return true;
}

}  // namespace kesk::orn2::io
