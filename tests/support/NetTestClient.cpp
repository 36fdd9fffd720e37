/*
 * Plays one UDP peer of a game server, building datagrams byte by byte and reading the answers
 * back. Waiting calls go through waitUntil, which runs the pump, drains the socket and tests a
 * condition until a deadline. Draining passes each datagram through handle, which updates the
 * acknowledgement state and payload queue, and then appends it to a log that the waiting calls
 * search. Builders stamp that same state into outgoing headers, so what has been polled decides
 * what the next datagram acknowledges. Call open before connect, and connect before sending data,
 * since connect sets the connection id and restarts the sequences.
 */
#include "support/NetTestClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Engine/Core/LittleEndian.h"
#include "support/FreePort.h"

namespace vdtest {

namespace {

using Clock = std::chrono::steady_clock;

void put32(std::vector<uint8_t>& d, size_t offset, uint32_t v) {
    kesk::orn2::storeLE32(d.data() + offset, v);
}

// Takes port and host in host byte order and converts both, so callers pass 0x7F000001 for
// 127.0.0.1.
sockaddr_in loopback(uint16_t port, uint32_t host = INADDR_LOOPBACK) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(host);
    return a;
}

}  // namespace

uint16_t freeLoopbackUdpPort() { return freeLoopbackPort(SOCK_DGRAM); }

// Reads four little-endian bytes, or gives 0 when they don't all fit, so a short datagram can't be
// told from a real zero here; check bytes.size() where that matters.
uint32_t NetDatagram::u32(size_t offset) const {
    if (offset + 4 > bytes.size()) return 0;
    return kesk::orn2::loadLE32(bytes.data() + offset);
}

uint32_t NetDatagram::u16(size_t offset) const {
    if (offset + 2 > bytes.size()) return 0;
    return kesk::orn2::loadLE16(bytes.data() + offset);
}

NetTestClient::NetTestClient() = default;

NetTestClient::~NetTestClient() { close(); }

// Closes any earlier socket first, so a client can be reopened. The log, the sequences and the
// connection id survive a reopen; connect restarts the last two. The non-blocking mode set here is
// what lets poll() stop once the socket is empty.
bool NetTestClient::open(uint16_t serverPort, uint16_t localPort, uint32_t localHost) {
    close();
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (m_fd < 0) return false;
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL, 0) | O_NONBLOCK);
    // Only a chosen port may be shared: with the option set, the system may hand two ephemeral binds the same
    // port, and two clients would look like one peer.
    if (localPort != 0) {
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    sockaddr_in local = loopback(localPort, localHost);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        close();
        return false;
    }
    m_localHost = localHost;
    m_server = loopback(serverPort);
    return true;
}

void NetTestClient::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// Asks the system for the bound port, which is the only way to learn an ephemeral one. Gives 0
// while the socket is closed.
uint16_t NetTestClient::localPort() const {
    sockaddr_in a{};
    socklen_t length = sizeof(a);
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

// Prints the host's lowest byte first: 0x7F000001 becomes 1.0.0.127. The longest possible text, 21
// characters and the terminator, fits the buffer.
std::string NetTestClient::serverSideAddressText() const {
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", unsigned(m_localHost & 0xFF), unsigned((m_localHost >> 8) & 0xFF),
                  unsigned((m_localHost >> 16) & 0xFF), unsigned(m_localHost >> 24), unsigned(localPort()));
    return text;
}

// Sending starts at 1 because the last received sequence starts at 0, and a first datagram
// numbered 0 would look like a duplicate. A last sent value of -1 means no data was framed yet.
// Queued payloads are dropped, but the log is kept.
void NetTestClient::resetSequences() {
    m_nextSequence = 1;
    m_lastSent = -1;
    m_lastReceived = 0;
    m_ackBits = 0;
    m_serverAcknowledged = 0;
    m_serverAckBits = 0;
    m_payloads.clear();
}

// Needs at least 7 bytes in d. The six-bit acknowledgement is split over two bytes: its low two
// bits top byte 1 above the sequence, and its high four fill the low half of byte 2 under the
// type. With sequence 5, last received 37 and type 0xF, byte 1 is 0x45 and byte 2 is 0xF9.
// handle() undoes the same split, so change both together.
void NetTestClient::stampHeader(Bytes& d, uint32_t sequence, uint32_t type) const {
    d[0] = uint8_t(m_connectionId < 0 ? 0 : m_connectionId);
    d[1] = uint8_t((sequence & 63) | (m_lastReceived & 3) << 6);
    d[2] = uint8_t(((m_lastReceived >> 2) & 0x0F) | type << 4);
    put32(d, 3, m_ackBits);
}

// The password field takes bytes 16 to 79 and the key follows at 80. A shorter password is padded
// with zeros, a longer one is cut, and one of exactly 64 bytes has no terminator.
NetTestClient::Bytes NetTestClient::connectRequest(const ConnectRequest& request) {
    Bytes d(84, 0);
    d[2] = uint8_t(c_connectRequest << 4);
    put32(d, 8, request.protocolVersion);
    put32(d, 12, request.buildNumber);
    std::memcpy(d.data() + 16, request.password.data(), std::min<size_t>(request.password.size(), 64));
    std::memcpy(d.data() + 80, request.key.data(), 4);
    return d;
}

NetTestClient::Bytes NetTestClient::acceptAck() const {
    Bytes d(8, 0);
    d[0] = uint8_t(m_connectionId);
    d[2] = uint8_t(c_acceptAck << 4);
    return d;
}

NetTestClient::Bytes NetTestClient::probe() {
    Bytes d(7, 0);
    d[2] = uint8_t(c_probe << 4);
    return d;
}

// Layout is a 7-byte header, a 16-bit payload length, then the payload at byte 9. The counter
// itself keeps growing and only its low six bits go on the wire, so 64 is sent as 0.
NetTestClient::Bytes NetTestClient::frameData(const Bytes& payload) {
    Bytes d(9 + payload.size(), 0);
    const uint32_t sequence = m_nextSequence & 63;
    stampHeader(d, sequence, c_data);
    kesk::orn2::storeLE16(d.data() + 7, uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), d.begin() + 9);
    m_lastSent = int32_t(sequence);
    ++m_nextSequence;
    return d;
}

// Repeats the last data sequence instead of using up a new one. Before any data that field holds
// 63, from -1 masked to six bits, and the 0 in byte 12 marks that nothing was sent.
NetTestClient::Bytes NetTestClient::ping(uint32_t clock) const {
    Bytes d(13, 0);
    stampHeader(d, uint32_t(m_lastSent) & 63, c_ping);
    put32(d, 8, clock);
    d[12] = m_lastSent != -1 ? 1 : 0;
    return d;
}

NetTestClient::Bytes NetTestClient::pingReply(uint32_t echoed, uint32_t clock) const {
    Bytes d(17, 0);
    stampHeader(d, uint32_t(m_lastSent) & 63, c_pingReply);
    put32(d, 8, echoed);
    put32(d, 12, clock);
    d[16] = m_lastSent != -1 ? 1 : 0;
    return d;
}

// Fixed size: a 12-byte head and 512 bytes of text, zero-padded or cut to fit.
NetTestClient::Bytes NetTestClient::disconnectDatagram(uint32_t reason, const std::string& text) const {
    Bytes d(524, 0);
    d[0] = uint8_t(m_connectionId < 0 ? 0 : m_connectionId);
    d[2] = uint8_t(c_disconnect << 4);
    put32(d, 8, reason);
    std::memcpy(d.data() + 12, text.data(), std::min<size_t>(text.size(), 512));
    return d;
}

// Does nothing while closed. The send result is ignored, so a failed send looks to the test like a
// lost datagram.
void NetTestClient::sendRaw(const Bytes& datagram) {
    if (m_fd < 0) return;
    ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&m_server),
             sizeof(m_server));
}

NetTestClient::ConnectOutcome NetTestClient::connect(const ConnectRequest& request, Duration timeout) {
    m_connectionId = -1;
    m_refusalReason = 0;
    // As a game client does, the request is sent again while unanswered: one that reached the port before the
    // server read it, or was lost, does not cost the whole wait.
    constexpr Duration c_resendEvery(250);
    const Bytes requestBytes = connectRequest(request);
    sendRaw(requestBytes);
    Clock::time_point lastSent = Clock::now();
    std::optional<NetDatagram> answer;
    const bool answered = waitUntil(
        [&] {
            // waitUntil runs this condition on each round, which makes it the resend timer as
            // well.
            if (Clock::now() - lastSent >= c_resendEvery) {
                sendRaw(requestBytes);
                lastSent = Clock::now();
            }
            for (auto it = m_log.begin(); it != m_log.end(); ++it) {
                if (it->type() == c_accept || it->type() == c_refusal) {
                    answer = *it;
                    // Erasing invalidates the iterator, so the lambda must return at once.
                    m_log.erase(it);
                    return true;
                }
            }
            return false;
        },
        timeout);
    if (!answered) return ConnectOutcome::NoAnswer;
    if (answer->type() == c_refusal) {
        m_refusalReason = answer->u32(8);
        return ConnectOutcome::Refused;
    }
    // The id must be set before acceptAck() is built, since that datagram carries it in byte 0. An
    // accept too short to hold an id leaves -1.
    m_connectionId = answer->bytes.size() > 8 ? answer->bytes[8] : -1;
    m_serverClockAtAccept = answer->u32(9);
    resetSequences();
    sendRaw(acceptAck());
    return ConnectOutcome::Accepted;
}

void NetTestClient::poll() {
    if (m_fd < 0) return;
    uint8_t buffer[2048];
    // Reads until recv reports an error, which is how an empty non-blocking socket ends the loop.
    // Datagrams longer than the buffer are cut to 2048 bytes.
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof(buffer), 0);
        if (got < 0) return;
        NetDatagram datagram;
        datagram.bytes.assign(buffer, buffer + got);
        // State is updated before the datagram is moved into the log, so a condition that finds it
        // there also sees its effects.
        handle(datagram);
        m_log.push_back(std::move(datagram));
    }
}

void NetTestClient::handle(NetDatagram& datagram) {
    const Bytes& d = datagram.bytes;
    if (d.size() < 7) return;
    const uint32_t type = datagram.type();
    const bool carriesAck = type == c_data || type == c_ping || type == c_pingReply;
    if (carriesAck) {
        const uint32_t acknowledged = uint32_t(d[1] >> 6) | uint32_t(d[2] & 0x0F) << 2;
        // Compares on the six-bit circle, taking values equal or up to 31 ahead. With 62 stored, 1
        // is 3 ahead and is taken; with 1 stored, 62 is 61 ahead and is ignored as old. This runs
        // before the loss filter, so a data datagram dropped below still updates these fields.
        if (((acknowledged - m_serverAcknowledged) & 63) < 32) {
            m_serverAcknowledged = acknowledged;
            m_serverAckBits = datagram.u32(3);
        }
    }
    if (type == c_data && d.size() >= 9) {
        const uint32_t s = d[1] & 63;
        if (m_lossFilter && m_lossFilter(s)) return;
        const uint32_t g = (s - m_lastReceived) & 63;
        // A distance of 0 is a duplicate and 32 or more is an older sequence. Skipping both also
        // keeps the shift below narrower than the 32-bit mask.
        if (g == 0 || g >= 32) return;
        // Bit 0 stands for the newest sequence and bit n for the one n earlier. After 3 with bits
        // 111, receiving 5 shifts by 2 and gives 11101, where the clear bit 1 says 4 is missing.
        m_ackBits = (m_ackBits << g) | 1;
        m_lastReceived = s;
        // The declared length is capped by the bytes present, so the copy stays inside the
        // datagram.
        const size_t n = std::min<size_t>(datagram.u16(7), d.size() - 9);
        m_payloads.emplace_back(d.begin() + 9, d.begin() + 9 + n);
    } else if (type == c_ping && d.size() == 13 && m_autoReplyPings) {
        const auto now = std::chrono::duration_cast<Duration>(Clock::now().time_since_epoch()).count();
        sendRaw(pingReply(datagram.u32(8), uint32_t(now)));
    }
}

// The pump runs before the poll, so a pumped server's answers can be seen in the same round. The
// condition is tested before the deadline, so even a zero timeout gets one full round.
bool NetTestClient::waitUntil(const std::function<bool()>& condition, Duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (m_pump) m_pump();
        poll();
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        pollfd p{m_fd, POLLIN, 0};
        // Short waits, so a pumped server gets its turn often.
        ::poll(&p, 1, m_pump ? 1 : 20);
    }
}

// Removes the match from the log, so a second call waits for another one; datagrams of other types
// stay.
std::optional<NetDatagram> NetTestClient::waitForType(uint32_t type, Duration timeout) {
    std::optional<NetDatagram> found;
    waitUntil(
        [&] {
            for (auto it = m_log.begin(); it != m_log.end(); ++it) {
                if (it->type() == type) {
                    found = std::move(*it);
                    m_log.erase(it);
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

bool NetTestClient::sync(Duration timeout) {
    // Replies already in the log from earlier probes must not end this wait early.
    const size_t before = countOfType(c_probeReply);
    sendRaw(probe());
    const bool arrived = waitUntil([&] { return countOfType(c_probeReply) > before; }, timeout);
    if (arrived) {
        // The newest probe reply is ours.
        for (auto it = m_log.rbegin(); it != m_log.rend(); ++it) {
            if (it->type() == c_probeReply) {
                // A reverse iterator's base() points one past its element, so the step forward
                // first yields the ordinary iterator to that same reply.
                m_log.erase(std::next(it).base());
                break;
            }
        }
    }
    return arrived;
}

size_t NetTestClient::countOfType(uint32_t type) const {
    if (type == 0xFFFFFFFFu) return m_log.size();
    return size_t(std::count_if(m_log.begin(), m_log.end(), [&](const NetDatagram& d) { return d.type() == type; }));
}

}  // namespace vdtest
