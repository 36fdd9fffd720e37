/*
 * Keeps each client's update rate and packet size within the server's rules. A type change loads
 * both values from the connection type's settings and then runs the choke over all connections,
 * which cuts those above an equal share of the limit. Lowering the allowed type goes through the
 * same type change for each faster connection. The values live in the connections, so each choke
 * pass starts from what the last one left.
 */
#include "Game/GameServer/ConnectionBandwidth.h"

#include <algorithm>
#include <vector>

#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"

namespace kesk::vd {

bool ConnectionBandwidth::setClientConnectionType(int32_t connectionId, ConnectionType type) {
    PacketPump* pump = m_server.getPacketPump();
    ClientConnection* connection = pump ? pump->findConnectionByPlayerId(connectionId) : nullptr;
    // A client names its own type, so anything outside the table is refused here.
    if (!connection || !isConnectionType(type)) return false;
    const ConnectionType allowed = m_server.getRules().maxAllowedConnectionType;
    if (type > allowed) type = allowed;
    connection->setConnectionType(type);
    // Read after the type is set, so the row is the new type's. It overwrites earlier choke cuts,
    // which is why the choke runs again afterwards.
    const ConnectionTypeSettings& row = connection->getConnectionTypeSettings();
    connection->setUpdateRate(static_cast<int32_t>(row.updateRate()));
    connection->setPacketSizeLimit(static_cast<int32_t>(row.packetSizeLimit()));
    applyBandwidthChoke();
    return true;
}

void ConnectionBandwidth::applyBandwidthChoke() {
    const uint32_t limit = m_server.getRules().bandwidthChokeLimit;
    PacketPump* pump = m_server.getPacketPump();
    if (limit == 0 || !pump) return;
    const auto& connections = pump->getConnections();
    if (connections.empty()) return;
    int64_t total = 0;
    for (const auto& [id, connection] : connections)
        total += static_cast<int64_t>(connection->getUpdateRate()) * connection->getPacketSizeLimit();
    // While the sum of rate times size fits the limit nothing is cut, and earlier cuts are not
    // undone.
    if (static_cast<int64_t>(limit) >= total) return;
    const float share = static_cast<float>(limit / static_cast<uint32_t>(connections.size()));
    for (const auto& [id, connection] : connections) {
        const int32_t rate = connection->getUpdateRate();
        // What a connection leaves unused of its share is not passed on to the others. Skipping a
        // rate of 0 also protects the division below.
        if (rate <= 0 || static_cast<float>(connection->getPacketSizeLimit()) * static_cast<float>(rate) <= share)
            continue;
        // With a share of 4000, a rate of 20 would need packets of 200, too small, so the rate
        // drops to 15 and the size stays; the next pass gets 266 and sets that.
        const auto newSize = static_cast<int32_t>(share / static_cast<float>(rate));
        if (newSize > 260) {
            connection->setPacketSizeLimit(newSize);
        } else if (rate > 10) {
            connection->setUpdateRate(std::max(rate - 5, 10));
            UpdateRateEvent event;
            event.m_updateRate = static_cast<uint8_t>(connection->getUpdateRate());
            sendGameEvent(connection->getGameEventManager(), event);
        }
    }
}

void ConnectionBandwidth::lowerToAllowedType() {
    PacketPump* pump = m_server.getPacketPump();
    if (!pump) return;
    const ConnectionType allowed = m_server.getRules().maxAllowedConnectionType;
    // Collected first: a type change runs the choke over the same connections.
    std::vector<int32_t> faster;
    for (const auto& [id, connection] : pump->getConnections())
        if (connection->getConnectionType() > allowed) faster.push_back(id);
    // Each change runs a full choke pass, so other connections' rates can step down more than once
    // here.
    for (int32_t id : faster) setClientConnectionType(id, allowed);
}

}  // namespace kesk::vd
