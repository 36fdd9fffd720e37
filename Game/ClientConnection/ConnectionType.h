#pragma once
#include <cstdint>

namespace kesk::vd {

enum ConnectionType : int32_t {
    CTConnecting = 0,
    CTModem28Kbps = 1,
    CTModem56Kbps = 2,
    CTCable128Kbps = 3,
    CTCable256Kbps = 4,
    CTLanT1 = 5,
    CTNumTypes = 6,
};

// Whether the value names a type of the table (`CTNumTypes` is the count, not a type).
constexpr bool isConnectionType(ConnectionType type) { return type >= CTConnecting && type < CTNumTypes; }

// One row of the game server's connection-type table. The connection reads only the update rate and the packet
// size limit; the other words are the game server's.
struct ConnectionTypeSettings {
    uint32_t m_words[6] = {};

    uint32_t updateRate() const { return m_words[1]; }
    uint32_t packetSizeLimit() const { return m_words[3]; }
};

// The game server's connection-type table, one row per type. The rows whose first word is the simulation tick
// rate start with the rate of 30 and are refreshed by the game server when that setting changes.
extern ConnectionTypeSettings connectionTypeTable[CTNumTypes];

}  // namespace kesk::vd
