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
        RemoteConsoleServer* console = setup->m_remoteConsoleServer;
        setup->m_updatingRemoteConsoleServer = console;
        console->update();
        setup->m_updatingRemoteConsoleServer = nullptr;
        if (console != setup->m_remoteConsoleServer) delete console;
    };
    hooks.destroyRemoteConsoleServer = [] {
        if (!setup) return;
        RemoteConsoleServer* console = setup->m_remoteConsoleServer;
        setup->m_remoteConsoleServer = nullptr;
        // A remote user may disable the console from inside the server's own update: that server lets its port
        // go at once and is deleted when its update has returned. Any other goes now.
        if (console && console == setup->m_updatingRemoteConsoleServer)
            console->stopListening();
        else
            delete console;
    };
    m_remoteConsoleEnabled = true;
    return true;
}

}  // namespace kesk::vd
