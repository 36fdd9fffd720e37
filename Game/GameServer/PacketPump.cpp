#include "Game/GameServer/PacketPump.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Net/INetServer.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/ClientConnection/IClientEventHandler.h"
#include "Game/Connection/GameEventManager.h"

namespace kesk::vd {

using namespace kesk::orn2::io;

PacketPump::PacketPump(INetServer& server)
    : m_server(server), m_receiveBuffer(std::max<uint32_t>(server.getMaxPacketSize(), 1)) {}

PacketPump::~PacketPump() = default;

ClientConnection* PacketPump::findConnectionByPlayerId(int32_t connectionId) const {
    const auto it = m_connections.find(connectionId);
    return it == m_connections.end() ? nullptr : it->second.get();
}

PacketResult PacketPump::pollNetwork(int32_t& connectionId) {
    uint32_t n = 0;
    const PacketResult result = m_server.takeReceived(connectionId, m_receiveBuffer.data(), n);
    if (result != PROk) return result;
    ClientConnection* connection = findConnectionByPlayerId(connectionId);
    if (!connection) return result;
    if (n > m_receiveBuffer.size() || !connection->loadReceivedPayload(m_receiveBuffer.data(), n)) {
        VD_LOG(orn2::c_DTWarning) << "Client " << connectionId << ": packet of " << n << " bytes ignored, too long";
        return PRFailed;
    }
    return result;
}

void PacketPump::receiveNetwork() {
    int32_t connectionId = -1;
    m_server.receive(connectionId);
    for (;;) {
        const PacketResult result = pollNetwork(connectionId);
        if (result == PRNoPacket) break;
        switch (result) {
            case PRNewConnection: createConnection(connectionId); break;
            case PROk: readPacket(connectionId); break;
            case PRTimeOut:
            case PRDisconnect: queueDrop(connectionId, result); break;
            default: break;
        }
    }
    processDrops();
}

void PacketPump::createConnection(int32_t connectionId) {
    auto* connection = new (std::nothrow) ClientConnection;
    if (!connection) {
        VD_LOG_FATAL << "Failed to create client connection";
        return;
    }
    connection->setConnectionId(connectionId);
    connection->setChallenge(nullptr);
    // An id comes back only after its old connection was dropped, so an entry still here is stale.
    m_connections[connectionId].reset(connection);
    if (m_eventHandler) m_eventHandler->onConnectionCreated(*connection);
}

void PacketPump::readPacket(int32_t connectionId) {
    ClientConnection* connection = findConnectionByPlayerId(connectionId);
    if (!connection) return;
    if (!connection->readPacket(m_eventHandler)) {
        VD_LOG(orn2::c_DTWarning) << "Client " << connectionId << ": malformed packet, the client is dropped";
        queueDrop(connectionId, c_dropReadFailed);
    }
}

void PacketPump::syncTimeAndAcks(float frameTime) {
    for (auto& [id, connection] : m_connections) {
        connection->sendCountdown() -= frameTime;
        connection->serviceTimer() -= frameTime;
        uint32_t roundTrip = 0;
        // The transport measures against the clock the peer echoes, so a lying peer can make it any word.
        if (m_server.getRoundTripTime(id, roundTrip))
            connection->setTransportRoundTripTime(int32_t(std::min<uint32_t>(roundTrip, INT32_MAX)));
        bool delivered = false;
        while (m_server.popDeliveryResult(id, delivered)) {
            if (!connection->processAck(delivered)) queueDrop(id, c_dropSendFailed);
        }
    }
}

void PacketPump::sendToClients(bool dueOnly) {
    for (auto& [id, connection] : m_connections) {
        // Events pile up past the limit: the client whose requests filled the queue goes, and with it what it
        // had queued everywhere, so the others take their packets again. A client that stops reading what is its
        // own or the server's takes nothing more and goes.
        GameEventManager& events = connection->getGameEventManager();
        if (events.isQueueFull()) {
            const int32_t filler = events.findQueueFiller();
            if (filler == id || !findConnectionByPlayerId(filler)) {
                VD_LOG(orn2::c_DTWarning) << "Client " << id << ": too many game events waiting, the client is dropped";
                queueDrop(id, c_dropSendFailed);
                continue;
            }
            VD_LOG(orn2::c_DTWarning) << "Client " << filler << ": its requests fill the game events of client " << id
                                      << ", the client is dropped";
            queueDrop(filler, c_dropFloodedQueue);
            for (auto& [otherId, other] : m_connections) other->getGameEventManager().dropQueuedFrom(filler);
        }
        float& countdown = connection->sendCountdown();
        if (dueOnly && countdown > 0.0f) continue;
        // Keeps the phase of the sending and drops the whole periods missed: never two packets in one frame.
        const float period = 1.0f / static_cast<float>(connection->getUpdateRate());
        const float periods = std::fabs(countdown) / period;
        countdown = period - (periods - std::trunc(periods)) * period;
        if (m_eventHandler) m_eventHandler->onPacketDue(*connection);
        if (!connection->sendPacket()) queueDrop(id, c_dropSendFailed);
        const BitStream& stream = connection->getSendStream();
        if (stream.getSizeInBytes() == 0) continue;
        const PacketResult sent = m_server.sendBitStream(id, stream, 0);
        if (sent == PROk)
            connection->setSendBlocked(false);
        else if (sent == PRSendBufferOverflow)
            connection->setSendBlocked(true);
        else {
            // The transport refused the client's traffic for good; the server goes on without that client.
            VD_LOG(orn2::c_DTWarning) << "Error buffering packet. Reason " << sent;
            queueDrop(id, c_dropSendFailed);
        }
        m_server.flush(id);
    }
}

void PacketPump::queueDrop(int32_t connectionId, uint32_t reason) { m_drops.emplace_back(connectionId, reason); }

bool PacketPump::isDropQueued(int32_t connectionId) const {
    return std::any_of(m_drops.begin(), m_drops.end(), [&](const auto& drop) { return drop.first == connectionId; });
}

void PacketPump::processDrops() {
    std::vector<std::pair<int32_t, uint32_t>> drops;
    drops.swap(m_drops);
    for (const auto& [id, reason] : drops) {
        // A connection queued twice goes once.
        if (!findConnectionByPlayerId(id)) continue;
        const std::string text = m_eventHandler ? m_eventHandler->onConnectionDropping(id) : std::string();
        dropConnection(id, reason, text);
    }
}

void PacketPump::dropConnection(int32_t connectionId, uint32_t reason, const std::string& text) {
    const auto it = m_connections.find(connectionId);
    if (it == m_connections.end()) return;
    m_connections.erase(it);
    m_server.disconnect(connectionId, reason, text);
}

}  // namespace kesk::vd
