#pragma once
#include <cstdint>

namespace kesk::vd {

class GameServer;

// The network server's figures as the console reads and sets them: the simulated packet loss, its clock, and each
// connection's statistics. Without a network server each reads 0 (or false) and a set does nothing, so the
// console's answers stay the same before hosting starts and after it stops.
class NetworkFigures {
public:
    explicit NetworkFigures(const GameServer& server) : m_server(server) {}

    float getPacketDropRatio() const;
    void setPacketDropRatio(float ratio);
    uint32_t getNetworkTimeMs() const;
    void setStatsGatheringEnabled(int32_t connectionId, bool on);
    bool getStatsGatheringEnabled(int32_t connectionId) const;
    // The connection's seven statistics; false for an unknown connection or without a network server.
    bool getConnectionStatistics(int32_t connectionId, float values[7]) const;

private:
    const GameServer& m_server;
};

}  // namespace kesk::vd
