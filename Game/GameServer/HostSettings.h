#pragma once
#include <cstdint>
#include <string>

namespace kesk::vd {

class GameServer;

// The network server's settings as the set-up and the console give them, and the address and port it hosts on.
// The password and the reserved slots reach the network server itself, so they take effect only once hosting has
// started and read empty without it. The reconnect slots are kept here for the next start: the players of an
// ending round that a restart lets back in.
class HostSettings {
public:
    static constexpr int32_t c_defaultPort = 14567;

    explicit HostSettings(const GameServer& server) : m_server(server) {}

    void setServerPassword(const std::string& password);
    std::string getServerPassword() const;
    void setReservedSlots(const std::string& password, int32_t count);
    // The address text of the network server, empty while there is none; the clients' queries read the same.
    std::string getLocalAddress() const;
    std::string getServerAddressText() const { return getLocalAddress(); }
    // A query the clients may make that always answers two zeros.
    void getZeroPair(int32_t& a, int32_t& b) const { a = b = 0; }
    // The port of the last start; the default until one succeeds.
    int32_t getPort() const { return m_port; }
    void setPort(int32_t port) { m_port = port; }
    void setReconnectSlots(int32_t slots) { m_reconnectSlots = slots; }
    int32_t getReconnectSlots() const { return m_reconnectSlots; }

private:
    const GameServer& m_server;
    int32_t m_port = c_defaultPort;
    int32_t m_reconnectSlots = 0;
};

}  // namespace kesk::vd
