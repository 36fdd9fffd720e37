/*
 * Each figure is asked of the network server anew and nothing is cached here, so a loss ratio or a
 * statistics switch set while there is none is not applied once hosting starts.
 */
#include "Game/GameServer/NetworkFigures.h"

#include "Engine/Io/Net/INetServer.h"
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

float NetworkFigures::getPacketDropRatio() const {
    return m_server.getNetServer() ? m_server.getNetServer()->getPacketLoss() : 0.0f;
}

void NetworkFigures::setPacketDropRatio(float ratio) {
    if (m_server.getNetServer()) m_server.getNetServer()->setPacketLoss(ratio);
}

uint32_t NetworkFigures::getNetworkTimeMs() const {
    return m_server.getNetServer() ? m_server.getNetServer()->getTimeMs() : 0;
}

void NetworkFigures::setStatsGatheringEnabled(int32_t connectionId, bool on) {
    if (m_server.getNetServer()) m_server.getNetServer()->setStatsGathering(connectionId, on);
}

bool NetworkFigures::getStatsGatheringEnabled(int32_t connectionId) const {
    return m_server.getNetServer() && m_server.getNetServer()->getStatsGathering(connectionId);
}

bool NetworkFigures::getConnectionStatistics(int32_t connectionId, float values[7]) const {
    // Without a network server the array is left as the caller passed it, so its values count only
    // after true.
    return m_server.getNetServer() && m_server.getNetServer()->getStatistics(connectionId, values);
}

}  // namespace kesk::vd
