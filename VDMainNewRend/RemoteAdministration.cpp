#include "VDMainNewRend/RemoteAdministration.h"

#include "Engine/Core/LogMessage.h"
#include "Engine/Io/Console/OldConsole.h"
#include "VDMainNewRend/GameSettings.h"
#include "VDMainNewRend/RemoteConsoleServer.h"

namespace kesk::vd {

RemoteAdministration::RemoteAdministration()
    : m_consoleRunServer(&orn2::io::remoteConsole, "ConsoleRun"),
      m_consoleMessageServer(&orn2::io::remoteConsole, "ConsoleMessage"),
      m_consoleInfoServer(&orn2::io::remoteConsole, "ConsoleInfo") {}

RemoteAdministration::~RemoteAdministration() = default;

namespace {

// A login that can be matched: neither field empty, which would let anybody in, nor longer than the login reads
// of each field, which nobody could match. `what` begins the refusal's warning.
bool isUsableLogin(const std::string& user, const std::string& password, const char* what) {
    if (user.empty() || password.empty()) {
        VD_LOG_AT(orn2::c_DTWarning, "VDMainNewRend/Setup") << what << ": it needs a user name and a password";
        return false;
    }
    if (user.size() > c_remoteConsoleMaxLoginField || password.size() > c_remoteConsoleMaxLoginField) {
        VD_LOG_AT(orn2::c_DTWarning, "VDMainNewRend/Setup")
            << what << ": a user name or password longer than " << c_remoteConsoleMaxLoginField
            << " characters could never log in";
        return false;
    }
    return true;
}

}  // namespace

bool RemoteAdministration::storeLogin(const std::string& user, const std::string& password, int32_t port) {
    // Stored, a login nobody can use would be written to the admin settings and refused again at every start.
    if (!isUsableLogin(user, password, "Remote console not enabled")) return false;
    m_consoleSwitch = true;
    m_user = user;
    m_password = password;
    m_port = port;
    return true;
}

bool RemoteAdministration::start(const std::string& host, const std::string& user, const std::string& password,
                                 int32_t port) {
    if (!isUsableLogin(user, password, "Remote console not started")) return false;
    m_server = std::make_unique<RemoteConsoleServer>(host, static_cast<uint32_t>(port), user, password);
    m_server->addService(&m_consoleRunServer);
    m_server->addService(&m_consoleMessageServer);
    m_server->addService(&m_consoleInfoServer);
    m_server->addService(&logService());
    m_server->update();
    m_running = true;
    return true;
}

void RemoteAdministration::update() {
    if (!m_server) return;
    m_updatingServer = m_server.get();
    m_server->update();
    m_updatingServer = nullptr;
    m_retiredServer.reset();
}

bool RemoteAdministration::stop() {
    m_running = false;
    std::unique_ptr<RemoteConsoleServer> server = std::move(m_server);
    // A remote user may disable the console from inside the server's own update: that server lets its port go
    // at once and is deleted when its update has returned. Any other goes now.
    if (server && server.get() == m_updatingServer) {
        server->stopListening();
        m_retiredServer = std::move(server);
    }
    return true;
}

bool RemoteAdministration::appendSettingsLines(std::string& text) const {
    bool carried = true;
    if (m_adminEnabled) {
        text += "admin.enableRemoteAdmin ";
        carried = appendScriptText(text, m_adminPassword, false);
        text += '\n';
    }
    if (carried && m_consoleSwitch) {
        text += "admin.enableRemoteConsole ";
        carried = appendScriptText(text, m_user, false);
        text += ' ';
        carried = carried && appendScriptText(text, m_password, false);
        text += ' ' + std::to_string(m_port) + "\n";
    }
    return carried;
}

}  // namespace kesk::vd
