#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace kesk::vd {

// Reports the server to the server-list services. The backends themselves are not built yet: the reporter keeps
// the host's address and game port and which of the services "gamespy", "ase" and "lan" are started.
class ServerReporter {
public:
    explicit ServerReporter(void* owner);
    ~ServerReporter();
    ServerReporter(const ServerReporter&) = delete;
    ServerReporter& operator=(const ServerReporter&) = delete;

    // The one instance; null before start-up and after shutdown.
    static ServerReporter* instance();
    void* owner() const { return m_owner; }

    // Sets up the matchmaking host on the game's local address; every service starts stopped.
    void init(const std::string& localAddress);
    void setGamePort(int32_t port) { m_gamePort = port; }
    // False for a name that is not one of the three services.
    bool startService(const std::string& name);
    bool stopService(const std::string& name);

    bool isInitialized() const { return m_initialized; }
    const std::string& getLocalAddress() const { return m_localAddress; }
    int32_t getGamePort() const { return m_gamePort; }
    bool isServiceStarted(const std::string& name) const { return m_started.count(name) != 0; }

private:
    void* m_owner;
    bool m_initialized = false;
    std::string m_localAddress;
    int32_t m_gamePort = 0;
    std::set<std::string> m_started;
};

extern ServerReporter* serverReporter;

}  // namespace kesk::vd
