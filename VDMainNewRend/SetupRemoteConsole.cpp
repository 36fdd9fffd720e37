#include "Engine/Core/LogMessage.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/RemoteConsoleServer.h"
#include "VDMainNewRend/Setup.h"

namespace kesk::vd {

bool Setup::enableRemoteConsole(const std::string& user, const std::string& password, int32_t port) {
    // Stored, an empty login would be written to the admin settings and refused again at every start.
    if (user.empty() || password.empty()) {
        VD_LOG_AT(orn2::c_DTWarning, "VDMainNewRend/Setup")
            << "Remote console not enabled: it needs a user name and a password";
        return false;
    }
    m_remoteConsoleSwitch = true;
    m_remoteConsoleUser = user;
    m_remoteConsolePassword = password;
    m_remoteConsolePort = port;
    return startRemoteConsole(user, password, port);
}

bool Setup::startRemoteConsole(const std::string& user, const std::string& password, int32_t port) {
    if (!m_networkStarted) return false;
    if (m_remoteConsoleEnabled) return true;
    GameServer* server = m_game.get();
    if (!server) return false;
    if (user.empty() || password.empty()) {
        VD_LOG_AT(orn2::c_DTWarning, "VDMainNewRend/Setup")
            << "Remote console not started: it needs a user name and a password";
        return false;
    }
    m_remoteConsoleServer =
        std::make_unique<RemoteConsoleServer>(server->getLocalAddress(), static_cast<uint32_t>(port), user, password);
    m_remoteConsoleServer->addService(&m_consoleRunServer);
    m_remoteConsoleServer->addService(&m_consoleMessageServer);
    m_remoteConsoleServer->addService(&m_consoleInfoServer);
    m_remoteConsoleServer->addService(&logService());
    m_remoteConsoleServer->update();
    m_remoteConsoleEnabled = true;
    return true;
}

void Setup::updateRemoteConsole() {
    if (!m_remoteConsoleServer) return;
    m_updatingRemoteConsoleServer = m_remoteConsoleServer.get();
    m_remoteConsoleServer->update();
    m_updatingRemoteConsoleServer = nullptr;
    m_retiredRemoteConsoleServer.reset();
}

bool Setup::stopRemoteConsole() {
    m_remoteConsoleEnabled = false;
    std::unique_ptr<RemoteConsoleServer> server = std::move(m_remoteConsoleServer);
    // A remote user may disable the console from inside the server's own update: that server lets its port go
    // at once and is deleted when its update has returned. Any other goes now.
    if (server && server.get() == m_updatingRemoteConsoleServer) {
        server->stopListening();
        m_retiredRemoteConsoleServer = std::move(server);
    }
    return true;
}

}  // namespace kesk::vd
