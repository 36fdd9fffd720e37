#include "Game/GameServer/GameServer.h"

#include <vector>

#include "Engine/Core/IClassManager.h"
#include "Engine/Core/LogMessage.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/Io/Net/NetServer.h"
#include "Game/GameEvents/GameEventRegistry.h"

namespace kesk::vd {

using namespace kesk::orn2;

IBase* game = nullptr;

std::string getVersionText() { return formatString("v%d.%d", 1, 6); }

// The events a client sends are made in the game event pool, so it exists before any client can connect.
GameServer::GameServer() { initGameEventSystem(); }

GameServer::~GameServer() { shutdown(); }

IBase* GameServer::queryInterface(uint32_t interfaceId) {
    if (interfaceId == IID_IBase || interfaceId == IID_IGame || interfaceId == IID_IGameNetworked)
        return interfaceOf<IBase>(this);
    if (interfaceId == IID_IGameServer) return interfaceOf<IGameServer>(this);
    return nullptr;
}

void GameServer::update(int32_t, float) { updateNetwork(); }

void GameServer::sayAll(int32_t, const std::string& text, int32_t, int32_t) {
    if (m_owner) m_owner->onMessageToAll(text);
}

void GameServer::onObjectCreated(int, int) {}

void GameServer::onResetMapDelivered(int) {}

bool GameServer::init() {
    m_gameStatus = 3;
    if (m_owner) m_owner->onGameInitialised();
    return true;
}

bool GameServer::startServer(const std::string& address, int32_t port, const std::string&, int32_t) {
    if (m_netServer) return false;
    // A negative port would turn into a large one; the network server refuses anything past 16 bits.
    if (port < 0) return false;
    if (!classManager) return false;
    IBase* created = classManager->createInstance(io::CID_NetServer, io::IID_INetServer, 0);
    if (!created) return false;
    auto* server = static_cast<io::INetServer*>(created);
    if (server->start(address, static_cast<uint32_t>(port), true) != io::PROk) {
        server->release();
        return false;
    }
    m_netServer = server;
    m_packetPump = std::make_unique<PacketPump>(*server);
    return true;
}

void GameServer::updateNetwork() {
    if (!m_packetPump) return;
    m_packetPump->receiveNetwork();
    m_packetPump->syncTimeAndAcks();
    m_packetPump->sendToClients();
}

void GameServer::shutdown() {
    if (!m_netServer) return;
    m_packetPump.reset();
    m_netServer->stop();
    m_netServer->release();
    m_netServer = nullptr;
}

std::string GameServer::getLocalAddress() const { return m_netServer ? m_netServer->getLocalAddressText() : ""; }

void GameServer::setRules(int32_t timeLimitSeconds, int32_t scoreLimit, int32_t, int32_t maxPlayers) {
    m_timeLimit = timeLimitSeconds;
    m_scoreLimit = scoreLimit;
    m_maxPlayers = maxPlayers;
}

void GameServer::setMaxNameTagDistance(float distance, float scope) {
    m_maxNameTagDistance = distance;
    m_maxNameTagDistanceScope = scope;
    if (m_owner) m_owner->onMaxNameTagDistanceChanged();
}

bool GameServer::enableRemoteAdmin(const std::string& password) {
    if (password.size() > 8) return false;
    m_remoteAdminPassword = password;
    m_remoteAdminEnabled = true;
    if (m_owner) m_owner->onRemoteAdminChanged(true, password);
    return true;
}

void GameServer::disableRemoteAdmin() {
    m_remoteAdminEnabled = false;
    if (m_owner) m_owner->onRemoteAdminChanged(false, m_remoteAdminPassword);
}

namespace {

// The display lines of the ban lists: the key lines or every other line.
std::string bannedLines(io::INetServer* server, bool keys) {
    std::vector<std::string> lines;
    if (!server || !server->getBanList(lines, true)) return std::string();
    std::string text;
    for (const std::string& line : lines) {
        if (keys ? line.compare(0, 5, "Key: ") != 0 : line.compare(0, 4, "Key:") == 0) continue;
        text += line + "\n";
    }
    return text;
}

}  // namespace

template <typename Change>
void GameServer::changeBanList(Change change) {
    if (!m_netServer) return;
    change(*m_netServer);
    if (m_owner) m_owner->onBanListChanged(m_netServer);
}

void GameServer::addAddressToBanList(const std::string& address, const std::string& time) {
    changeBanList([&](io::INetServer& server) { server.addAddressToBanList(address, time); });
}

void GameServer::addKeyToBanList(const std::string& key, const std::string& time) {
    changeBanList([&](io::INetServer& server) { server.addKeyToBanList(key, time); });
}

void GameServer::removeAddressFromBanList(const std::string& address) {
    changeBanList([&](io::INetServer& server) { server.removeAddressFromBanList(address); });
}

void GameServer::removeKeyFromBanList(const std::string& key) {
    changeBanList([&](io::INetServer& server) { server.removeKeyFromBanList(key); });
}

void GameServer::clearBanList() {
    changeBanList([&](io::INetServer& server) { server.clearBanList(); });
}

std::string GameServer::listBannedAddresses() const { return bannedLines(m_netServer, false); }

std::string GameServer::listBannedKeys() const { return bannedLines(m_netServer, true); }

void GameServer::setServerPassword(const std::string& password) {
    if (m_netServer) m_netServer->setPassword(password);
}

void GameServer::setReservedSlots(const std::string& password, int32_t count) {
    if (m_netServer) m_netServer->setReservedSlots(password, count);
}

}  // namespace kesk::vd
