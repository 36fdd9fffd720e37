#include "Engine/Core/LogMessage.h"
#include "Game/GameServer/GameServer.h"
#include "VDMainNewRend/RemoteConsoleServer.h"
#include "VDMainNewRend/Setup.h"
#include "VDMainNewRend/SetupHooks.h"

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
    GameServer* server = gameServer();
    if (!server) return false;
    if (user.empty() || password.empty()) {
        VD_LOG_AT(orn2::c_DTWarning, "VDMainNewRend/Setup")
            << "Remote console not started: it needs a user name and a password";
        return false;
    }
    m_remoteConsoleServer =
        new RemoteConsoleServer(server->getLocalAddress(), static_cast<uint32_t>(port), user, password);
    m_remoteConsoleServer->addService(&m_consoleRunServer);
    m_remoteConsoleServer->addService(&m_consoleMessageServer);
    m_remoteConsoleServer->addService(&m_consoleInfoServer);
    m_remoteConsoleServer->addService(&logService());
    m_remoteConsoleServer->update();

    SetupHooks& hooks = setupHooks();
    hooks.remoteConsoleServerFrame = [] {
        if (!setup || !setup->m_remoteConsoleServer) return;
        setup->m_remoteConsoleUpdating = true;
        setup->m_remoteConsoleServer->update();
        setup->m_remoteConsoleUpdating = false;
        delete setup->m_retiredRemoteConsoleServer;
        setup->m_retiredRemoteConsoleServer = nullptr;
    };
    hooks.destroyRemoteConsoleServer = [] {
        if (!setup) return;
        // A remote user may disable the console from inside the server's own update: it goes when that ends.
        if (setup->m_remoteConsoleUpdating) {
            setup->m_retiredRemoteConsoleServer = setup->m_remoteConsoleServer;
        } else {
            delete setup->m_remoteConsoleServer;
        }
        setup->m_remoteConsoleServer = nullptr;
    };
    m_remoteConsoleEnabled = true;
    return true;
}

}  // namespace kesk::vd
