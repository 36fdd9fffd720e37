#include <string>

#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/PriorityDaemon.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

namespace {

size_t teamSlot(int32_t team) { return team <= 1 ? 0 : 1; }

}  // namespace

void Setup::notifyPriorityDaemon(bool start) { sendPriorityDaemonDatagram(start); }

void Setup::showPorts() {
    // The configured values, not the ports in use; the LAN query port is not reported.
    orn2::io::mainConsole.print("VD2740 port: " + std::to_string(m_serverSettings.serverPort) + "\n" +
                                "GameSpy query port: " + std::to_string(m_serverSettings.gameSpyPort) + "\n" +
                                "ASE query port: " + std::to_string(m_serverSettings.ASEPort) + "\n");
}

void Setup::setBeforeSpawnCameraPosition(int32_t team, const orn2::Vec3& position) {
    m_beforeSpawnCameraPositions[teamSlot(team)] = position;
}

orn2::Vec3 Setup::getBeforeSpawnCameraPosition(int32_t team) const {
    return m_beforeSpawnCameraPositions[teamSlot(team)];
}

void Setup::sayAll(const std::string& text) {
    if (m_game) m_game->sayAll(-1, text, 0, 0);
}

void Setup::setIntroMoviePath(const std::string& key, const std::string& path) {
    m_introMoviePaths.emplace(key, path);
}

std::string Setup::getIntroMoviePath(const std::string& key) const {
    const auto found = m_introMoviePaths.find(key);
    return found == m_introMoviePaths.end() ? std::string() : found->second;
}

void Setup::setServerMaxAllowedConnectionType(ConnectionType type) {
    if (type == CTNumTypes) return;
    m_serverSettings.maxAllowedConnectionType = type;
}

}  // namespace kesk::vd
