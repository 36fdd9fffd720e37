/*
 * Small Setup services that pass a request on to the priority daemon, the console, the game's chat
 * or the server settings.
 */
#include <string>

#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/PriorityDaemon.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

void Setup::notifyPriorityDaemon(bool start) { sendPriorityDaemonDatagram(start); }

void Setup::showPorts() {
    // The configured values, not the ports in use; the LAN query port is not reported.
    orn2::io::mainConsole.print("VD2740 port: " + std::to_string(getServerSettings().serverPort) + "\n" +
                                "GameSpy query port: " + std::to_string(getServerSettings().gameSpyPort) + "\n" +
                                "ASE query port: " + std::to_string(getServerSettings().ASEPort) + "\n");
}

void Setup::sayAll(const std::string& text) {
    // Without a game the text is dropped, not queued.
    if (m_game) m_game->getChat().sayAll(-1, text, 0, 0);
}

void Setup::setServerMaxAllowedConnectionType(ConnectionType type) {
    // CTNumTypes is refused and the old limit stays; other values are stored unchecked.
    if (type == CTNumTypes) return;
    serverSettings().maxAllowedConnectionType = type;
}

}  // namespace kesk::vd
