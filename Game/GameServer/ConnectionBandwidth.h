#pragma once
#include <cstdint>

#include "Game/ClientConnection/ConnectionType.h"

namespace kesk::vd {

class GameServer;

// What each client may send and be sent: its connection type, never above the type the rules allow, gives its
// update rate and packet size, and the choke shares the rules' bandwidth limit out among the connections. The
// server's own connection type is a console property a dedicated server has no use for: it reads LAN and a set
// changes nothing.
class ConnectionBandwidth {
public:
    explicit ConnectionBandwidth(const GameServer& server) : m_server(server) {}

    // The connection's type, and with it its update rate and packet size, never above the allowed type. False
    // for an unknown connection or `CTNumTypes`.
    bool setClientConnectionType(int32_t connectionId, ConnectionType type);
    // Shares the choke limit out among the connections; nothing while it is 0.
    void applyBandwidthChoke();
    // Every connection faster than the allowed type is lowered to it.
    void lowerToAllowedType();

    void setConnectionType(ConnectionType) {}
    ConnectionType getConnectionType() const { return CTLanT1; }

private:
    const GameServer& m_server;
};

}  // namespace kesk::vd
