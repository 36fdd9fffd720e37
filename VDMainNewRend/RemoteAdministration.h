#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "VDMainNewRend/ServerServices.h"

namespace kesk::vd {

class RemoteConsoleServer;

// The remote console's switch and login, the remote admin switch and password, and the running remote console
// server with the services it offers.
class RemoteAdministration {
public:
    RemoteAdministration();
    ~RemoteAdministration();
    RemoteAdministration(const RemoteAdministration&) = delete;
    RemoteAdministration& operator=(const RemoteAdministration&) = delete;

    // Stores the switch and the login; false, and nothing stored, when the user name or password is empty.
    bool storeLogin(const std::string& user, const std::string& password, int32_t port);
    // Starts the server on `host` with its four services; true when it runs. An empty user name or password is
    // refused: such a console would let anybody in.
    bool start(const std::string& host, const std::string& user, const std::string& password, int32_t port);
    bool stop();
    // The server's frame; a server stopped from inside its own update goes once it has returned.
    void update();
    void switchConsoleOff() { m_consoleSwitch = false; }
    // Before the admin settings script runs, both switches are off.
    void clearSwitches() {
        m_consoleSwitch = false;
        m_adminEnabled = false;
    }
    // Never switched on without a password: the file would read back as remote admin open to every client.
    void setRemoteAdmin(bool enabled, const std::string& password) {
        m_adminEnabled = enabled && !password.empty();
        if (m_adminEnabled) m_adminPassword = password;
    }
    // The admin settings lines of both switches; false when a password or login cannot be carried by the script.
    bool appendSettingsLines(std::string& text) const;

    bool isConsoleSwitchedOn() const { return m_consoleSwitch; }
    bool isRemoteAdminEnabled() const { return m_adminEnabled; }
    bool isConsoleRunning() const { return m_running; }
    void setConsoleRunning(bool on) { m_running = on; }
    const std::string& getUser() const { return m_user; }
    const std::string& getPassword() const { return m_password; }
    int32_t getPort() const { return m_port; }
    RemoteConsoleServer* getServer() const { return m_server.get(); }
    ConsoleInfoServer& getConsoleInfoServer() { return m_consoleInfoServer; }

private:
    bool m_running = false;
    bool m_consoleSwitch = false;
    std::string m_user;
    std::string m_password;
    int32_t m_port = 0;
    bool m_adminEnabled = false;
    std::string m_adminPassword;
    // The services are declared first: the remote console server points at them, so it goes before them.
    ConsoleRunServer m_consoleRunServer;
    ConsoleMessageServer m_consoleMessageServer;
    ConsoleInfoServer m_consoleInfoServer;
    // Null while the remote console does not run.
    std::unique_ptr<RemoteConsoleServer> m_server;
    // Not owned: the server whose update is running. Stopped from inside it, it is kept in `m_retiredServer` until
    // the update has returned.
    RemoteConsoleServer* m_updatingServer = nullptr;
    std::unique_ptr<RemoteConsoleServer> m_retiredServer;
};

}  // namespace kesk::vd
