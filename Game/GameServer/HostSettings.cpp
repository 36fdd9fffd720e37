/*
 * Each call goes straight to the network server the game server holds at that moment; with none, a
 * set is dropped here rather than kept for a later start, and a get gives an empty string.
 */
#include "Game/GameServer/HostSettings.h"

#include "Engine/Io/Net/INetServer.h"
#include "Game/GameServer/GameServer.h"

namespace kesk::vd {

void HostSettings::setServerPassword(const std::string& password) {
    if (m_server.getNetServer()) m_server.getNetServer()->setPassword(password);
}

std::string HostSettings::getServerPassword() const {
    return m_server.getNetServer() ? m_server.getNetServer()->getPassword() : std::string();
}

void HostSettings::setReservedSlots(const std::string& password, int32_t count) {
    if (m_server.getNetServer()) m_server.getNetServer()->setReservedSlots(password, count);
}

std::string HostSettings::getLocalAddress() const {
    return m_server.getNetServer() ? m_server.getNetServer()->getLocalAddressText() : std::string();
}

}  // namespace kesk::vd
