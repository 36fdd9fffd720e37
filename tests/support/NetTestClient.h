#pragma once
#include <netinet/in.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vdtest {

// A UDP port on 127.0.0.1 that was free at the time of the call.
uint16_t freeLoopbackUdpPort();

// One datagram as it arrived.
struct NetDatagram {
    std::vector<uint8_t> bytes;

    uint32_t type() const { return bytes.size() > 2 ? bytes[2] >> 4 : 0xFFFFFFFFu; }
    uint32_t u32(size_t offset) const;
    uint32_t u16(size_t offset) const;
};

// A game client's side of the transport for tests, written straight from the wire format: the handshake, data
// datagrams with sequences and acknowledgements, pings, probes and disconnects, over a real UDP socket on the
// loopback. Every wait has a deadline; while waiting it calls the pump, from which a server without its own thread
// is driven.
class NetTestClient {
public:
    using Bytes = std::vector<uint8_t>;
    using Duration = std::chrono::milliseconds;

    // Datagram types.
    static constexpr uint32_t c_connectRequest = 0x1, c_accept = 0x2, c_refusal = 0x3, c_acceptAck = 0x4,
                              c_disconnect = 0x5, c_ping = 0x7, c_pingReply = 0x8, c_probe = 0x9,
                              c_probeReply = 0xA, c_data = 0xF;

    // What every client of this game presents; the game server requires exactly these.
    static constexpr uint32_t c_clientProtocolVersion = 0x1002;
    static constexpr uint32_t c_clientBuildNumber = 1600;

    struct ConnectRequest {
        uint32_t protocolVersion = c_clientProtocolVersion;
        uint32_t buildNumber = c_clientBuildNumber;
        std::string password;
        std::array<uint8_t, 4> key{};
    };
    enum class ConnectOutcome { Accepted, Refused, NoAnswer };

    NetTestClient();
    ~NetTestClient();
    NetTestClient(const NetTestClient&) = delete;
    NetTestClient& operator=(const NetTestClient&) = delete;

    // Binds a socket on 127.0.0.1, or another loopback host (host order: 0x7F000002 is 127.0.0.2), on an
    // ephemeral port unless one is given, and aims it at the server's port on 127.0.0.1.
    bool open(uint16_t serverPort, uint16_t localPort = 0, uint32_t localHost = INADDR_LOOPBACK);
    void close();
    uint16_t localPort() const;
    // The text the server uses for this client's address ("1.0.0.127:port").
    std::string serverSideAddressText() const;
    void setPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // Datagram builders. Data, pings and ping replies carry the current acknowledgement.
    static Bytes connectRequest(const ConnectRequest& request);
    Bytes acceptAck() const;
    static Bytes probe();
    // A data datagram with the next sequence; the sequence advances as if it had been sent.
    Bytes frameData(const Bytes& payload);
    Bytes ping(uint32_t clock) const;
    Bytes pingReply(uint32_t echoed, uint32_t clock) const;
    Bytes disconnectDatagram(uint32_t reason, const std::string& text) const;

    void sendRaw(const Bytes& datagram);
    void sendData(const Bytes& payload) { sendRaw(frameData(payload)); }
    void sendPing(uint32_t clock) { sendRaw(ping(clock)); }
    void sendDisconnect(uint32_t reason, const std::string& text = std::string()) {
        sendRaw(disconnectDatagram(reason, text));
    }

    // Request (sent again while unanswered), then accept or refusal; on an accept it sends the acknowledgement.
    // Sequences start afresh.
    ConnectOutcome connect(const ConnectRequest& request, Duration timeout = Duration(10000));

    // Takes every datagram waiting on the socket into the log. A data datagram that the loss filter drops is
    // logged but counts as never received; the others update the acknowledgement state and queue their payloads.
    // Pings are answered when auto-reply is on.
    void poll();
    bool waitUntil(const std::function<bool()>& condition, Duration timeout);
    // Takes the oldest logged datagram of the type, waiting for one until the deadline.
    std::optional<NetDatagram> waitForType(uint32_t type, Duration timeout);
    // A probe and its reply: the server answers in order, so once the reply is here every answer to what was sent
    // before it is in the log too. False when the reply did not come in time.
    bool sync(Duration timeout = Duration(3000));
    // Logged datagrams of the type (any type for 0xFFFFFFFF).
    size_t countOfType(uint32_t type) const;

    std::deque<NetDatagram>& log() { return m_log; }
    std::deque<Bytes>& payloads() { return m_payloads; }
    // Called with each arriving data datagram's sequence; true makes it lost.
    void setLossFilter(std::function<bool(uint32_t sequence)> drop) { m_lossFilter = std::move(drop); }
    void setAutoReplyPings(bool on) { m_autoReplyPings = on; }

    int32_t connectionId() const { return m_connectionId; }
    uint32_t refusalReason() const { return m_refusalReason; }
    uint32_t serverClockAtAccept() const { return m_serverClockAtAccept; }
    uint32_t nextSequence() const { return m_nextSequence; }
    uint32_t lastReceivedSequence() const { return m_lastReceived; }
    uint32_t ackBits() const { return m_ackBits; }
    // The server's acknowledgement of our data, from the last datagram that carried one.
    uint32_t serverAcknowledged() const { return m_serverAcknowledged; }
    uint32_t serverAckBits() const { return m_serverAckBits; }

private:
    void handle(NetDatagram& datagram);
    void stampHeader(Bytes& d, uint32_t sequence, uint32_t type) const;
    void resetSequences();

    int m_fd = -1;
    uint32_t m_localHost = INADDR_LOOPBACK;
    sockaddr_in m_server{};
    std::function<void()> m_pump;
    std::function<bool(uint32_t)> m_lossFilter;
    bool m_autoReplyPings = true;
    std::deque<NetDatagram> m_log;
    std::deque<Bytes> m_payloads;

    int32_t m_connectionId = -1;
    uint32_t m_refusalReason = 0;
    uint32_t m_serverClockAtAccept = 0;
    uint32_t m_nextSequence = 1;
    int32_t m_lastSent = -1;
    uint32_t m_lastReceived = 0;
    uint32_t m_ackBits = 0;
    uint32_t m_serverAcknowledged = 0;
    uint32_t m_serverAckBits = 0;
};

}  // namespace vdtest
