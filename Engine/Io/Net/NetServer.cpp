/*
 * Runs a UDP server whose peers each have a `NetConnection`, kept in a map by id. One round,
 * `receive`, does the timed work in `update` and then drains the socket through `receiveLoop` and
 * `handleDatagram`. Payloads and events wait in the connection's queue until the game fetches them
 * with `takeReceived`. `m_runLock` guards this state, and private helpers such as
 * `disconnectLocked` expect it to be held. A disconnect only marks the id in `m_pendingRemovals`;
 * the next `update` erases the record and frees the id.
 */
#include "Engine/Io/Net/NetServer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Net/NetServerThread.h"
#include "Engine/Io/Net/SocketManager.h"
#include "Engine/Io/Net/UDPSocket.h"

namespace kesk::orn2::io {

using network::SocketAddress;

namespace {

// The request's password text: up to the first NUL of its 64-byte field.
std::string requestPassword(const uint8_t* d) {
    const char* field = reinterpret_cast<const char*>(d + c_requestPasswordOffset);
    // The search ends with the field, so a password that fills all 64 bytes without a NUL does not
    // run on into the key behind it.
    const void* nul = std::memchr(field, 0, c_requestPasswordSize);
    const size_t length = nul ? size_t(static_cast<const char*>(nul) - field) : c_requestPasswordSize;
    return std::string(field, length);
}

}  // namespace

NetServer::NetServer() { m_startTime = getTimeOfDay(); }

NetServer::~NetServer() {
    if (m_started || m_socket || m_thread) stop();
}

// Both known ids give the same `INetServer` pointer; any other id gives null.
IBase* NetServer::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_INetServer) return interfaceOf<INetServer>(this);
    return nullptr;
}

// ---- start and stop ----

PacketResult NetServer::start(const std::string& addressText, uint32_t port, bool withThread) {
    // Later failures are collected here and undone by `stop` after the lock is released, because
    // `stop` takes the lock itself. The early returns skip that clean-up, so a second `start`
    // leaves a running server as it is.
    PacketResult failure = PROk;
    {
        ScopedLock lock(m_runLock);
        if (m_socket || m_started) {
            VD_LOG(c_DTWarning) << "NetServer: already started";
            return PRFailed;
        }
        network::ISocketManager* manager = network::socketManager;
        if (!manager || !manager->init()) return PRSocketFailed;
        // A port past 16 bits would silently wrap to another one when the text is read back.
        if (port > 65535) {
            VD_LOG(c_DTWarning) << "NetServer: port " << port << " out of range";
            return PRSocketFailed;
        }
        m_socketManager = manager;
        m_startTime = getTimeOfDay();
        const std::string text = formatString("%s:%d", addressText.c_str(), int(port));
        // The socket must not block: `receiveLoop` reads until nothing is left, and a blocking
        // read would wait there with the run lock held.
        m_socket = manager->createSocket(text, false);
        if (!m_socket) failure = PRSocketFailed;
        if (m_socket) {
            m_addressText = text;
            m_port = port;
            m_receiveBuffer.reset(new (std::nothrow) uint8_t[c_maxDatagramSize + 1]);
        }
        if (m_socket && !m_receiveBuffer) failure = PRAllocFailed;
        if (failure == PROk) {
            m_connections.clear();
            m_pendingRemovals.clear();
            m_freeIds.clear();
            // Filled from the top down, because ids are taken from the back. With four connections
            // the list is 3, 2, 1, 0, and the first peer gets 0.
            for (uint32_t i = m_maxConnections; i-- > 0;) m_freeIds.push_back(int32_t(i));
            // Lies below every id, so the next `takeReceived` begins with the lowest one.
            m_takePosition = INT32_MIN;
            m_lastUpdateTime = 0;
            m_quit = false;

            // The thread starts under the run lock, so its first round waits until the server is ready.
            m_threadEnabled = withThread;
            if (withThread && !startThread())
                failure = PRFailed;
            else
                m_started = true;
        }
    }
    if (failure != PROk) stop();
    return failure;
}

// The order matters: peers are told while the socket still exists, then the thread ends, and only
// then are the buffer and socket it may be using freed. The records stay until the next `start`
// clears them, so their queued events can still be taken.
void NetServer::stop() {
    {
        ScopedLock lock(m_runLock);
        // `disconnectLocked` only marks ids and erases nothing, so the map may be walked while it
        // is called.
        for (auto& [id, c] : m_connections) {
            if ((c->m_state == NetConnection::StateConnecting || c->m_state == NetConnection::StateConnected) &&
                !isPendingRemoval(id))
                disconnectLocked(id, PRDisconnect, "");
        }
    }
    stopThread();
    ScopedLock lock(m_runLock);
    m_receiveBuffer.reset();
    delete m_socket;
    m_socket = nullptr;
    m_started = false;
}

bool NetServer::startThread() {
    m_wakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without one the thread still ends, only after its wait for traffic runs out.
    if (m_wakeDescriptor < 0) {
        VD_LOG(c_DTWarning) << "NetServer: no wake-up descriptor for the network thread";
        m_wakeDescriptor = -1;
    }
    m_thread = new NetServerThread(this);
    // A failed start is undone here, so that `stop` finds no thread to join.
    if (!m_thread->start()) {
        delete m_thread;
        m_thread = nullptr;
        closeWakeDescriptor();
        return false;
    }
    return true;
}

// Must be called without the run lock, since the thread being joined may need it to finish its
// round. Without a thread it does nothing.
void NetServer::stopThread() {
    if (!m_thread) return;
    {
        ScopedLock lock(m_runLock);
        // Set before the wake-up, so a thread that wakes finds the flag already in place.
        m_quit = true;
    }
    // An eventfd takes an 8-byte integer; adding 1 makes it readable, which ends a wait in
    // `select`.
    const uint64_t one = 1;
    if (m_wakeDescriptor >= 0 && ::write(m_wakeDescriptor, &one, sizeof(one)) != ssize_t(sizeof(one)))
        VD_LOG(c_DTWarning) << "NetServer: the network thread could not be woken; it ends after its wait";
    // The join comes before the deletion and the close, because until then the thread may still be
    // waiting on the descriptor.
    m_thread->join();
    delete m_thread;
    m_thread = nullptr;
    closeWakeDescriptor();
}

// The descriptor is set to -1 afterwards, so a repeated call closes nothing twice.
void NetServer::closeWakeDescriptor() {
    if (m_wakeDescriptor >= 0) ::close(m_wakeDescriptor);
    m_wakeDescriptor = -1;
}

// ---- sending ----

PacketResult NetServer::send(int32_t connectionId, const void* data, uint32_t n, uint32_t) {
    // Only buffers the payload; it reaches the wire with a later flush. The flags have no effect
    // here.
    ScopedLock lock(m_runLock);
    NetConnection* c = find(connectionId);
    return c ? c->send(data, n) : PRInvalidParam;
}

PacketResult NetServer::sendBitStream(int32_t connectionId, const BitStream& stream, uint32_t flags) {
    return send(connectionId, stream.getBuffer(), stream.getSizeInBytes(), flags);
}

PacketResult NetServer::flushAll() {
    ScopedLock lock(m_runLock);
    if (!m_started) return PRFailed;
    // Each connection is flushed whatever happened to the one before it. `PROk` therefore says
    // that the server runs, not that every buffer was emptied.
    for (auto& [id, c] : m_connections) {
        if (c->m_state != NetConnection::StateClosed && !isPendingRemoval(id)) c->flush(m_socket);
    }
    return PROk;
}

// `PRFailed` means an unknown id. A full window or a socket failure is not reported; the unsent
// datagrams stay buffered for the next flush.
PacketResult NetServer::flush(int32_t connectionId) {
    ScopedLock lock(m_runLock);
    NetConnection* c = find(connectionId);
    if (!c) return PRFailed;
    // A closed record's peer runs a new connection now; the old one's packets must not reach it.
    if (c->m_state != NetConnection::StateClosed) c->flush(m_socket);
    return PROk;
}

// ---- receiving ----

PacketResult NetServer::takeReceived(int32_t& connectionId, uint8_t* buffer, uint32_t& n) {
    ScopedLock lock(m_runLock);
    if (!buffer) return PRInvalidParam;
    // Stays with one connection until its queue is empty, then moves to higher ids. If ids 0 and 3
    // hold two entries each, the calls give 0, 0, 3, 3 and then `PRNoPacket`, after which the walk
    // restarts at the lowest id.
    for (auto it = m_connections.lower_bound(m_takePosition); it != m_connections.end(); ++it) {
        const PacketResult r = it->second->takeReceived(buffer, n);
        if (r != PRNoPacket) {
            connectionId = it->first;
            m_takePosition = it->first;
            return r;
        }
    }
    m_takePosition = INT32_MIN;
    return PRNoPacket;
}

// Runs one round and answers `PRNoPacket` in every case, leaving the id parameter alone. `update`
// goes first, so ids it frees can serve connect requests read in the same round.
PacketResult NetServer::receive(int32_t&) {
    ScopedLock lock(m_runLock);
    if (!m_started) return PRNoPacket;
    update();
    receiveLoop();
    return PRNoPacket;
}

void NetServer::update() {
    const uint32_t t = getTimeMs();
    for (auto& [id, c] : m_connections) {
        if (c->m_state != NetConnection::StateConnecting && c->m_state != NetConnection::StateConnected) continue;
        if (isPendingRemoval(id)) continue;
        // A new record has a last ping time of 0, so its first ping leaves as soon as the server
        // clock is past the interval. Peers still in the handshake are pinged as well.
        if (uint64_t(c->m_lastPingTime) + c_pingIntervalMs < t) {
            uint8_t ping[c_pingSize] = {};
            ping[0] = m_ownId;
            setDatagramType(ping, DatagramPing);
            // The ping carries this server's clock; the peer echoes it, and `handleConnected`
            // derives the round trip from the echo.
            storeLE32(ping + c_pingClockOffset, t);
            c->sendControl(ping, c_pingSize, m_socket);
            c->m_lastPingTime = t;
        }
        // However often a peer that never acknowledges repeats itself, its accept times out from the request.
        if (c->m_state == NetConnection::StateConnecting && uint32_t(t - c->m_requestTime) > c_connectingTimeoutMs)
            disconnectLocked(id, PRTimeOut, "");
        else if (uint64_t(c->m_lastReceiveTime) + m_timeout < t) {
            // The game has not heard of a connecting peer, so the server drops it by itself. For a
            // connected one it only posts the event, again in each round, until a datagram arrives
            // or the game calls `disconnect`.
            if (c->m_state == NetConnection::StateConnecting)
                disconnectLocked(id, PRTimeOut, "");
            else
                c->postEvent(PRTimeOut, t);
        }
    }

    // Counts down the time in which slots are held for peers with the connect key. Once it falls
    // below zero, the unused ones are open to everybody.
    m_reconnectWindow -= int64_t(uint32_t(t - m_lastUpdateTime));
    if (m_reconnectSlots > 0 && m_reconnectWindow < 0) m_reconnectSlots = 0;

    // Records are erased only here, after the walk over the map, so pointers used while handling a
    // datagram stay valid. Events still queued in a record go with it. An id returns to the free
    // list only if a record was erased, so it cannot be listed twice.
    for (int32_t id : m_pendingRemovals) {
        if (m_connections.erase(id) != 0) m_freeIds.push_back(id);
    }
    if (!m_pendingRemovals.empty()) m_takePosition = INT32_MIN;
    m_pendingRemovals.clear();
    m_lastUpdateTime = t;
}

// Reads until the socket has nothing more. Each datagram is handled before the next read, because
// all of them use the same receive buffer.
PacketResult NetServer::receiveLoop() {
    if (!m_socket || !m_receiveBuffer) return PRNoPacket;
    for (;;) {
        // One byte more than a datagram may have, so an overlong one shows as such instead of arriving cut.
        const int32_t n = m_socket->receiveFrom(m_receiveBuffer.get(), c_maxDatagramSize + 1);
        if (n <= 0) return PRNoPacket;
        handleDatagram(uint32_t(n), getTimeMs());
    }
}

// Sorts a datagram by type. Probes and connect requests come from senders that need no record, so
// they are answered before byte 0 is looked up as a connection id.
void NetServer::handleDatagram(uint32_t n, uint32_t t) {
    uint8_t* d = m_receiveBuffer.get();
    if (n < c_datagramHeaderSize || n > c_maxDatagramSize) return;
    const uint32_t type = datagramType(d);
    const SocketAddress source = m_socket->getPeerAddress();

    if (type == DatagramProbe) {
        sendProbeReply(source);
        return;
    }
    if (type == DatagramConnectRequest) {
        if (n == c_connectRequestSize) handleConnectRequest(d, source, t);
        return;
    }

    const int32_t id = d[0];
    NetConnection* c = find(id);
    // The id alone proves nothing: address and port must match the record too, or the datagram is
    // ignored.
    if (!c || !network::sameAddressAndPort(c->getAddress(), source)) return;
    // A peer that was told to go gets nothing more; its record only waits for removal.
    if (isPendingRemoval(id)) return;
    // Any datagram from the peer counts as a sign of life, even one whose type or size is rejected
    // below.
    c->m_lastReceiveTime = t;

    if (c->m_state == NetConnection::StateConnecting) {
        if (type == DatagramAcceptAck && n == c_acceptAckSize) {
            // Completes the handshake of request, accept and acknowledgement. `setId` lets
            // `NetConnection::send` work from now on, and the event is the first the game hears of
            // this peer.
            c->m_state = NetConnection::StateConnected;
            c->setId(id);
            c->m_lastReceiveTime = t;
            c->postEvent(PRNewConnection, t);
            return;
        }
        // The peer missed the accept: a well-formed datagram of the connection answers it again. Anything else
        // goes unanswered.
        const bool wellFormed = (type == DatagramPing && n == c_pingSize) ||
                                (type == DatagramPingReply && n == c_pingReplySize) ||
                                (type == DatagramDisconnect && n == c_disconnectSize) ||
                                (type == DatagramData && n >= c_dataHeaderSize);
        if (wellFormed) sendAccept(id, *c, t);
        return;
    }
    // A closed record falls through without an answer; its peer now speaks under the id of a newer
    // record.
    if (c->m_state == NetConnection::StateConnected) handleConnected(id, *c, d, n, t);
}

void NetServer::handleConnected(int32_t, NetConnection& c, uint8_t* d, uint32_t n, uint32_t t) {
    const uint32_t type = datagramType(d);
    if (type == DatagramPing && n == c_pingSize) {
        // The sequence counts only if the peer has sent data; otherwise the field holds a
        // meaningless 63. It is noted before the reply is built, so the reply already acknowledges
        // up to it.
        if (d[c_pingHasSentOffset] == 1) c.noteSequence(datagramSequence(d));
        const bool ackOk = c.processAck(datagramAcknowledged(d), datagramAckBits(d));
        uint8_t reply[c_pingReplySize] = {};
        reply[0] = m_ownId;
        setDatagramType(reply, DatagramPingReply);
        // The peer's clock goes back byte for byte and is not interpreted; only the peer compares
        // it with its own time.
        std::memcpy(reply + c_pingReplyEchoOffset, d + c_pingClockOffset, 4);
        storeLE32(reply + c_pingReplyClockOffset, t);
        // The reply leaves even if the acknowledgement was impossible, and at most one of the two
        // events is posted.
        if (c.sendControl(reply, c_pingReplySize, m_socket) != PROk)
            c.postEvent(PRSocketFailed, t);
        else if (!ackOk)
            c.postEvent(PRDisconnect, t);
    } else if (type == DatagramPingReply && n == c_pingReplySize) {
        if (d[c_pingReplyHasSentOffset] == 1) c.noteSequence(datagramSequence(d));
        const bool ackOk = c.processAck(datagramAcknowledged(d), datagramAckBits(d));
        // Both times come from this server's clock, so the clocks need not agree. An echo of
        // 10,000 handled at 10,045 gives 45 ms.
        c.m_roundTripTime = t - loadLE32(d + c_pingReplyEchoOffset);
        if (!ackOk) c.postEvent(PRDisconnect, t);
    } else if (type == DatagramDisconnect && n == c_disconnectSize) {
        // The reason is the peer's word: it may not pass for a payload (0), a handshake (1) or the end of the
        // take loop (8).
        const uint32_t reason = loadLE32(d + c_disconnectReasonOffset);
        // The game may get two events, first the reason and then `PRDisconnect`. The record stays
        // until the game calls `disconnect`.
        if (reason != PROk && reason != PRNewConnection && reason != PRNoPacket) c.postEvent(reason, t);
        c.postEvent(PRDisconnect, t);
    } else if (type == DatagramData && n >= c_dataHeaderSize) {
        // Only the header size is checked so far; the length field is checked when the payload is
        // taken.
        c.receiveData(d, n, t);
    }
}

// Checks a request in a fixed order: ban, password, version, existing record, then slots. The
// first check that fails decides the refusal reason. No slot or id is used up before the new
// record has been allocated.
void NetServer::handleConnectRequest(const uint8_t* d, const SocketAddress& source, uint32_t t) {
    if (m_addressBans.bansAddress(network::addressValue(source), getTimeOfDay().seconds)) {
        sendRefusal(source, RefusalAddressBanned);
        return;
    }
    int32_t existingId = -1;
    NetConnection* existing = findLiveByAddress(source, existingId);

    const std::string password = requestPassword(d);
    const bool passwordOk = m_password.empty() || m_password == password;
    const bool reservedOk = m_reservedPassword.empty() || m_reservedPassword == password;
    // With reserved slots configured, either password passes this gate, and which one it was
    // decides about the slot below. Without them the reserved password plays no part.
    if (m_reservedSlots > 0) {
        if (!passwordOk && !reservedOk) {
            sendRefusal(source, RefusalReservedSlots);
            return;
        }
    } else if (!passwordOk) {
        sendRefusal(source, RefusalWrongPassword);
        return;
    }

    const uint32_t version = loadLE32(d + c_requestVersionOffset);
    const uint32_t build = loadLE32(d + c_requestBuildOffset);
    if (version != c_protocolVersion || build != m_buildNumber) {
        // The build counts only when the protocol versions agree. An older protocol with a newer
        // build is lower; with equal protocols, build 5 against 7 is lower and 9 is higher.
        const bool lower = version < c_protocolVersion || (version == c_protocolVersion && build < m_buildNumber);
        sendRefusal(source, lower ? RefusalVersionLower : RefusalVersionHigher);
        return;
    }

    if (existing) {
        // A repeated request means that the accept may have been lost. It gets the same id again
        // instead of a second record, and `m_requestTime` stays, so the handshake can still time
        // out.
        if (existing->m_state == NetConnection::StateConnecting) {
            existing->m_lastReceiveTime = t;
            sendAccept(existingId, *existing, t);
            return;
        }
        // The old record is closed before the slots are counted, so a returning peer does not
        // compete with itself for a place.
        closeForReconnect(*existing, t);
    }

    // Slots are only counted here; they are taken below, once the connection really exists.
    const int64_t count = occupiedCount();
    bool takeReserved = false;
    int64_t freeReserved = m_freeReservedSlots;
    if (m_reservedSlots > 0) {
        // An ordinary request must leave the free reserved slots untouched. With a maximum of 16,
        // two of them free and no reconnect slots, it passes at 13 connections and is refused at
        // 14. A request with the reserved password uses one of them instead.
        if (reservedOk && m_freeReservedSlots > 0) {
            takeReserved = true;
            freeReserved -= 1;
        } else if (count + m_reconnectSlots + m_freeReservedSlots >= int64_t(m_maxConnections)) {
            sendRefusal(source, m_freeReservedSlots > 0 ? RefusalReservedSlots : RefusalServerFull);
            return;
        }
    }
    bool takeReconnect = false;
    if (m_reconnectSlots > 0) {
        uint8_t key[c_requestKeySize] = {};
        // A key shorter than four bytes is padded with zeros, so the request must carry the same
        // padding to match.
        std::memcpy(key, m_reconnectPassword.data(), std::min<size_t>(m_reconnectPassword.size(), c_requestKeySize));
        const bool keyMatches =
            m_reconnectPassword.empty() || std::memcmp(key, d + c_requestKeyOffset, c_requestKeySize) == 0;
        if (keyMatches) {
            // Without the key a request must leave the reconnect slots free. `freeReserved`
            // already lacks the slot this request takes: with a maximum of 16, 13 connections, one
            // reconnect slot and two reserved ones free, a reserved request counts 15 and passes.
            takeReconnect = true;
        } else if (m_reconnectSlots + count + freeReserved >= int64_t(m_maxConnections)) {
            sendRefusal(source, RefusalServerFull);
            return;
        }
    }
    if (count >= int64_t(m_maxConnections)) {
        sendRefusal(source, RefusalServerFull);
        return;
    }
    // Limits unfinished handshakes per address whatever the port, so one host cannot fill the
    // server with records it never acknowledges. The request gets no answer.
    if (connectingCount(source) >= c_maxConnectingPerAddress) return;

    if (m_freeIds.empty()) return;
    // The id is only read here and popped after the allocation, so a failed allocation does not
    // lose it.
    const int32_t id = m_freeIds.back();
    std::unique_ptr<NetConnection> connection(new (std::nothrow) NetConnection());
    if (!connection) return;
    m_freeIds.pop_back();
    connection->m_state = NetConnection::StateConnecting;
    connection->setAddress(source);
    connection->m_lastReceiveTime = t;
    connection->m_requestTime = t;
    connection->m_usesReservedSlot = takeReserved;
    // `connection` is empty after the move below, while the record stays where it is on the heap;
    // this reference keeps it reachable.
    NetConnection& created = *connection;
    m_connections[id] = std::move(connection);
    if (takeReserved) --m_freeReservedSlots;
    if (takeReconnect) --m_reconnectSlots;
    sendAccept(id, created, t);
}

// The record stays in the map so that the game can still take its last payloads and the
// `PRDisconnect`. Its id is freed only after the game has called `disconnect` for it.
void NetServer::closeForReconnect(NetConnection& c, uint32_t t) {
    c.m_state = NetConnection::StateClosed;
    if (c.m_usesReservedSlot) {
        // The cap matters when `setReservedSlots` has lowered the count meanwhile. Clearing the
        // flag keeps `disconnectLocked` from giving the same slot back again.
        m_freeReservedSlots = std::min(m_freeReservedSlots + 1, m_reservedSlots);
        c.m_usesReservedSlot = false;
    }
    c.postEvent(PRDisconnect, t);
}

// Byte 0 names the server, while the id at offset 8 is the one the peer must put into its own
// datagrams. A lost accept needs no timer: the peer's next request or well-formed datagram brings
// another.
void NetServer::sendAccept(int32_t id, NetConnection& c, uint32_t t) {
    uint8_t accept[c_acceptSize] = {};
    accept[0] = m_ownId;
    setDatagramType(accept, DatagramAccept);
    accept[c_acceptIdOffset] = uint8_t(id);
    storeLE32(accept + c_acceptClockOffset, t);
    m_socket->setDestination(c.getAddress());
    m_socket->send(accept, c_acceptSize);
}

// Leaves no record behind, so a refused peer starts over with its next request.
void NetServer::sendRefusal(const SocketAddress& to, uint32_t reason) {
    uint8_t refusal[c_refusalSize] = {};
    refusal[0] = m_ownId;
    setDatagramType(refusal, DatagramRefusal);
    storeLE32(refusal + c_refusalReasonOffset, reason);
    m_socket->setDestination(to);
    m_socket->send(refusal, c_refusalSize);
}

void NetServer::sendProbeReply(const SocketAddress& to) {
    uint8_t reply[c_probeReplySize] = {};
    reply[0] = 1;
    setDatagramType(reply, DatagramProbeReply);
    // The text is cut at 128 bytes and shorter ones are padded with zeros. A text of the full
    // length carries no terminating NUL.
    std::memcpy(reply + c_probeReplyTextOffset, m_infoText.data(),
                std::min<size_t>(m_infoText.size(), c_probeReplySize - c_probeReplyTextOffset));
    m_socket->setDestination(to);
    m_socket->send(reply, c_probeReplySize);
}

// ---- disconnecting ----

PacketResult NetServer::disconnect(int32_t connectionId, uint32_t reason, const std::string& text) {
    ScopedLock lock(m_runLock);
    return disconnectLocked(connectionId, reason, text);
}

PacketResult NetServer::disconnectLocked(int32_t connectionId, uint32_t reason, const std::string& text) {
    NetConnection* c = find(connectionId);
    // A second disconnect fails here, so the slot is given back and the peer told only once.
    if (!c || isPendingRemoval(connectionId)) return PRFailed;
    if (c->m_usesReservedSlot) {
        m_freeReservedSlots = std::min(m_freeReservedSlots + 1, m_reservedSlots);
        c->m_usesReservedSlot = false;
    }
    // A closed record's peer already runs a new connection from the same address; a disconnect would end that.
    if (c->m_state != NetConnection::StateClosed && m_socket) {
        uint8_t datagram[c_disconnectSize] = {};
        datagram[0] = m_ownId;
        setDatagramType(datagram, DatagramDisconnect);
        storeLE32(datagram + c_disconnectReasonOffset, reason);
        // Text beyond 512 bytes is cut; the zeroed array pads a shorter one.
        std::memcpy(datagram + c_disconnectTextOffset, text.data(), std::min<size_t>(text.size(), c_disconnectTextSize));
        m_socket->setDestination(c->getAddress());
        // Sent three times because nothing acknowledges it and UDP may drop any copy.
        for (int i = 0; i < 3; ++i) m_socket->send(datagram, c_disconnectSize);
    }
    // Until the next `update` the record still exists, but `handleDatagram` ignores its peer and
    // `flushAll` passes it over.
    m_pendingRemovals.push_back(connectionId);
    return PROk;
}

// ---- settings ----

void NetServer::setTimeout(uint32_t milliseconds) {
    ScopedLock lock(m_runLock);
    m_timeout = milliseconds;
}

uint32_t NetServer::getTimeout() {
    ScopedLock lock(m_runLock);
    return m_timeout;
}

void NetServer::setBuildNumber(uint32_t buildNumber) {
    ScopedLock lock(m_runLock);
    m_buildNumber = buildNumber;
}

uint32_t NetServer::getBuildNumber() {
    ScopedLock lock(m_runLock);
    return m_buildNumber;
}

bool NetServer::setPassword(const std::string& password) {
    // A password that is too long is refused and the old one stays. A change affects later connect
    // requests only; existing connections are kept.
    if (password.size() > c_passwordLimit) return false;
    ScopedLock lock(m_runLock);
    m_password = password;
    return true;
}

bool NetServer::setConnectKey(const std::string& key, int32_t slots) {
    if (key.size() > c_connectKeyLimit) return false;
    ScopedLock lock(m_runLock);
    m_reconnectPassword = key;
    // Each call restarts the window, even if an earlier one is still running; `update` drops the
    // slots left when it ends.
    m_reconnectSlots = slots;
    m_reconnectWindow = c_reconnectWindowMs;
    return true;
}

bool NetServer::setReservedSlots(const std::string& password, int32_t count) {
    if (password.size() > c_passwordLimit) return false;
    ScopedLock lock(m_runLock);
    m_reservedPassword = password;
    m_reservedSlots = count;
    // All slots count as free again. The cap applied when a connection gives its slot back keeps
    // this number from rising above `count`.
    m_freeReservedSlots = count;
    return true;
}

std::string NetServer::getPassword() {
    ScopedLock lock(m_runLock);
    return m_password;
}

void NetServer::setMaxConnections(uint32_t n) {
    // A number above the limit is ignored without a sign to the caller. `start` builds the list of
    // free ids from this value.
    if (n > c_connectionLimit) return;
    ScopedLock lock(m_runLock);
    m_maxConnections = n;
}

uint32_t NetServer::getMaxConnections() {
    ScopedLock lock(m_runLock);
    return m_maxConnections;
}

// ---- bans ----

bool NetServer::addAddressToBanList(const std::string& address, const std::string& duration) {
    // Text, duration and address are all checked before the list is touched, so a failed call
    // changes nothing.
    if (!isAcceptableBanText(address)) return false;
    BanEntry entry;
    if (!parseBanDuration(duration, getTimeOfDay().seconds, entry)) return false;
    // Resolved once here, outside the lock: a host name may cost a resolver call.
    SocketAddress resolved;
    if (network::resolveAddress(address, resolved) != network::ISocket::ResolveOk) return false;
    // Connect requests are compared with this word; the text remains the name under which the ban
    // is set and removed.
    entry.addressWord = network::addressValue(resolved);
    ScopedLock lock(m_runLock);
    m_addressBans.set(address, entry);
    return true;
}

bool NetServer::removeAddressFromBanList(const std::string& address) {
    ScopedLock lock(m_runLock);
    return m_addressBans.remove(address);
}

bool NetServer::addKeyToBanList(const std::string& key, const std::string& duration) {
    // Key bans do not affect connect requests; the game asks `isKeyBanned` once it knows the
    // player's identity.
    if (!isAcceptableBanText(key)) return false;
    BanEntry entry;
    if (!parseBanDuration(duration, getTimeOfDay().seconds, entry)) return false;
    ScopedLock lock(m_runLock);
    m_keyBans.set(key, entry);
    return true;
}

bool NetServer::removeKeyFromBanList(const std::string& key) {
    ScopedLock lock(m_runLock);
    return m_keyBans.remove(key);
}

bool NetServer::isKeyBanned(const std::string& key) {
    ScopedLock lock(m_runLock);
    return m_keyBans.bans(key, getTimeOfDay().seconds);
}

void NetServer::clearBanList() {
    ScopedLock lock(m_runLock);
    m_addressBans.clear();
    m_keyBans.clear();
}

bool NetServer::getBanList(std::vector<std::string>& lines, bool humanReadable) {
    ScopedLock lock(m_runLock);
    lines.clear();
    // One time serves both lists, so address and key bans are judged at the same moment.
    const int64_t now = getTimeOfDay().seconds;
    m_addressBans.appendLines(lines, humanReadable, "IP: ", "", now);
    m_keyBans.appendLines(lines, humanReadable, "Key: ", "key:", now);
    return true;
}

void NetServer::expireBans() {
    ScopedLock lock(m_runLock);
    const int64_t now = getTimeOfDay().seconds;
    // Each list has its own limit, which keeps the time under the run lock short even with many
    // bans.
    m_addressBans.expire(now, c_bansExpiredPerCall);
    m_keyBans.expire(now, c_bansExpiredPerCall);
}

// ---- queries ----

bool NetServer::popDeliveryResult(int32_t connectionId, bool& delivered) {
    // False means an unknown connection or nothing settled yet. Results come oldest first, one for
    // each settled sequence.
    ScopedLock lock(m_runLock);
    NetConnection* c = find(connectionId);
    return c && c->popDeliveryResult(delivered);
}

uint32_t NetServer::getConnectionCount() {
    ScopedLock lock(m_runLock);
    // Counts every record, also closed ones and those awaiting removal, unlike `occupiedCount`.
    return uint32_t(m_connections.size());
}

float NetServer::getPacketLoss() {
    ScopedLock lock(m_runLock);
    // `ISocket` knows no packet loss, so the concrete class is asked. Without a socket the cast
    // gives null and the loss reads 0.
    const network::UDPSocket* udp = dynamic_cast<const network::UDPSocket*>(m_socket);
    return udp ? udp->getPacketLoss() : 0.0f;
}

void NetServer::setPacketLoss(float ratio) {
    ScopedLock lock(m_runLock);
    if (network::UDPSocket* udp = dynamic_cast<network::UDPSocket*>(m_socket)) udp->setPacketLoss(ratio);
}

void NetServer::setStatsGathering(int32_t connectionId, bool on) {
    ScopedLock lock(m_runLock);
    if (NetConnection* c = find(connectionId)) c->setStatsEnabled(on);
}

bool NetServer::getStatsGathering(int32_t connectionId) {
    ScopedLock lock(m_runLock);
    NetConnection* c = find(connectionId);
    return c && c->getStatsEnabled();
}

bool NetServer::getStatistics(int32_t connectionId, float values[7]) {
    ScopedLock lock(m_runLock);
    NetConnection* c = find(connectionId);
    StatisticsSample s;
    if (!c || !c->getAverageStatistics(s)) return false;
    values[0] = s.bytesSentPerSecond;
    values[1] = s.bytesReceivedPerSecond;
    values[2] = s.datagramsSentPerSecond;
    values[3] = s.datagramsReceivedPerSecond;
    // Outgoing loss comes before incoming loss here, the reverse of their order in
    // `StatisticsSample`.
    values[4] = s.outgoingLostPerSecond;
    values[5] = s.incomingLostPerSecond;
    values[6] = float(s.roundTripTime);
    return true;
}

bool NetServer::getRoundTripTime(int32_t connectionId, uint32_t& milliseconds) {
    ScopedLock lock(m_runLock);
    NetConnection* c = find(connectionId);
    if (!c) return false;
    // The latest measurement, which is 0 until the first ping reply has arrived.
    milliseconds = c->m_roundTripTime;
    return true;
}

bool NetServer::getAddressText(int32_t connectionId, std::string& text) {
    ScopedLock lock(m_runLock);
    NetConnection* c = find(connectionId);
    if (!c) return false;
    text = network::addressToText(c->getAddress());
    return true;
}

uint32_t NetServer::getAddressValue(int32_t connectionId) {
    ScopedLock lock(m_runLock);
    // Here -1 asks for the server's own address. A failed lookup and an unknown id both give 0.
    if (connectionId == -1) {
        SocketAddress own;
        if (network::resolveAddress(m_addressText, own) != network::ISocket::ResolveOk) return 0;
        return network::addressValue(own);
    }
    NetConnection* c = find(connectionId);
    return c ? network::addressValue(c->getAddress()) : 0;
}

std::string NetServer::getLocalAddressText() {
    std::string addressText;
    {
        ScopedLock lock(m_runLock);
        // Only the copy needs the lock; resolving may take long and would hold up the network
        // rounds.
        addressText = m_addressText;
    }
    SocketAddress own;
    if (network::resolveAddress(addressText, own) != network::ISocket::ResolveOk) return std::string();
    const std::string text = network::addressToText(own);
    // Cuts at the last colon, so "host:5000" becomes "host"; a text without a colon is kept whole.
    return text.substr(0, text.rfind(':'));
}

// ---- records ----

NetConnection* NetServer::find(int32_t connectionId) {
    // The map keeps ownership. The pointer holds until the record is erased by `update` or cleared
    // by `start`, so it must not outlive the run lock.
    const auto it = m_connections.find(connectionId);
    return it == m_connections.end() ? nullptr : it->second.get();
}

bool NetServer::isPendingRemoval(int32_t connectionId) const {
    return std::find(m_pendingRemovals.begin(), m_pendingRemovals.end(), connectionId) != m_pendingRemovals.end();
}

NetConnection* NetServer::findLiveByAddress(const SocketAddress& address, int32_t& id) {
    for (auto& [cid, c] : m_connections) {
        // Closed and leaving records are passed over, so a peer that comes back gets a fresh
        // record. `id` is set only when one is found.
        if (c->m_state == NetConnection::StateClosed || isPendingRemoval(cid)) continue;
        if (network::sameAddressAndPort(c->getAddress(), address)) {
            id = cid;
            return c.get();
        }
    }
    return nullptr;
}

uint32_t NetServer::occupiedCount() const {
    uint32_t count = 0;
    for (const auto& [id, c] : m_connections) {
        // Records awaiting removal still count, because their ids are not free until the next
        // `update`.
        if (c->m_state != NetConnection::StateClosed) ++count;
    }
    return count;
}

uint32_t NetServer::connectingCount(const network::SocketAddress& address) const {
    uint32_t count = 0;
    for (const auto& [id, c] : m_connections) {
        if (c->m_state == NetConnection::StateConnecting && !isPendingRemoval(id) &&
            network::sameAddress(c->getAddress(), address))
            ++count;
    }
    return count;
}

}  // namespace kesk::orn2::io
