// Kicks and bans of connected players and the ban listings.
#include <algorithm>
#include <cctype>
#include <iterator>

#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/Bans.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// A dotted address text, with or without its port, names the host of its numbers in reverse: the transport's
// own address texts read that way, and saved ban lists depend on it. Empty for any other text.
std::string bannedHostOf(const std::string& text) {
    int octets[4] = {};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != '.') return std::string();
            ++at;
        }
        const size_t first = at;
        int value = 0;
        // At most three digits are taken, so value stays below 1000 and cannot overflow; the
        // fourth digit of "1234" is left over and fails the next separator check.
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - first < 3)
            value = value * 10 + (text[at++] - '0');
        if (at == first || value > 255) return std::string();
        octets[i] = value;
    }
    // After the fourth number the text must end or go on with a colon; what follows the colon is
    // not looked at.
    if (at < text.size() && text[at] != ':') return std::string();
    return formatString("%d.%d.%d.%d", octets[3], octets[2], octets[1], octets[0]);
}

// The display lines of the ban lists: the key lines, or every other line with the host each address bans.
std::string bannedLines(io::INetServer* server, bool keys) {
    std::vector<std::string> lines;
    if (!server || !server->getBanList(lines, true)) return std::string();
    static const std::string addressPrefix = "IP: ";
    std::string text;
    for (const std::string& line : lines) {
        // compare gives 0 on a match: the key listing passes over lines that do not start with
        // "Key: ", the address listing drops those that start with "Key:" and keeps the others,
        // address or not.
        if (keys ? line.compare(0, 5, "Key: ") != 0 : line.compare(0, 4, "Key:") == 0) continue;
        if (!keys && line.compare(0, addressPrefix.size(), addressPrefix) == 0) {
            // Ban texts hold no blanks, so the address ends at the first one.
            const size_t end = line.find(' ', addressPrefix.size());
            // Without a blank, end is npos and the count is still huge, so substr takes the rest
            // of the line; the npos test below then sends the line out unchanged.
            const std::string address = line.substr(addressPrefix.size(), end - addressPrefix.size());
            const std::string host = bannedHostOf(address);
            if (!host.empty() && end != std::string::npos) {
                text += line.substr(0, end) + " (host " + host + ")" + line.substr(end) + "\n";
                continue;
            }
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace
// The template can be defined in this source file because it is private and its callers are the
// members below. The change runs first, so the owner is told after the call on the server has
// returned; without a server neither happens.
template <typename Change>
void Bans::changeBanList(Change change) {
    io::INetServer* server = m_server.getNetServer();
    if (!server) return;
    change(*server);
    if (IGameServerOwner* owner = m_server.getOwner()) owner->onBanListChanged(server);
}

void Bans::addAddressToBanList(const std::string& address, const std::string& time) {
    changeBanList([&](io::INetServer& server) { server.addAddressToBanList(address, time); });
}

void Bans::addKeyToBanList(const std::string& key, const std::string& time) {
    changeBanList([&](io::INetServer& server) { server.addKeyToBanList(key, time); });
}

void Bans::removeAddressFromBanList(const std::string& address) {
    changeBanList([&](io::INetServer& server) { server.removeAddressFromBanList(address); });
}

void Bans::removeKeyFromBanList(const std::string& key) {
    changeBanList([&](io::INetServer& server) { server.removeKeyFromBanList(key); });
}

void Bans::clearBanList() {
    changeBanList([&](io::INetServer& server) { server.clearBanList(); });
}

std::string Bans::listBannedAddresses() const { return bannedLines(m_server.getNetServer(), false); }

std::string Bans::listBannedKeys() const { return bannedLines(m_server.getNetServer(), true); }

bool Bans::isKeyBanned(const std::string& key) const {
    io::INetServer* server = m_server.getNetServer();
    // Without a server no key counts as banned, so processKicks then drops with c_dropKicked.
    return server && server->isKeyBanned(key);
}

void Bans::banPlayer(int32_t playerId, const std::string& time) {
    io::INetServer* server = m_server.getNetServer();
    PacketPump* pump = m_server.getPacketPump();
    if (!server || !pump || !pump->findConnectionByPlayerId(playerId)) return;
    std::string address;
    if (server->getAddressText(playerId, address)) addAddressToBanList(address, time);
    kickPlayer(playerId);
}

void Bans::banPlayerByName(const std::string& name, const std::string& time) {
    world::IPlayer* player = world::playerManager ? world::playerManager->findPlayerByName(name) : nullptr;
    if (player) banPlayer(player->getId(), time);
}

void Bans::banPlayerKey(int32_t playerId, const std::string& time) {
    IGameServerOwner* owner = m_server.getOwner();
    // These checks come before the kick, so on a server that is not an internet server the player
    // is neither banned nor kicked.
    if (!m_server.getNetServer() || !owner || !owner->isInternetServer()) return;
    PacketPump* pump = m_server.getPacketPump();
    if (!pump || !pump->findConnectionByPlayerId(playerId)) return;
    // An empty key is refused by the list; the player is kicked all the same.
    if (VDPlayer* player = m_server.playerOfConnection(playerId)) addKeyToBanList(player->getIdentity(), time);
    kickPlayer(playerId);
}

void Bans::queueKick(int32_t connectionId) {
    // A second request before the step would only be passed over; the list stays as short as the connections.
    if (std::find(m_kickList.begin(), m_kickList.end(), connectionId) == m_kickList.end())
        m_kickList.push_back(connectionId);
}

void Bans::kickPlayer(int32_t playerId) {
    if (m_server.playerOfConnection(playerId)) queueKick(playerId);
}

void Bans::kickPlayerByName(const std::string& name) {
    world::IPlayer* player = world::playerManager ? world::playerManager->findPlayerByName(name) : nullptr;
    if (player) kickPlayer(player->getId());
}

void Bans::kickPlayerWithReason(int32_t playerId, const std::string& reason) {
    // Keeping the reason needs a player, queueing the kick only a connection; kickPlayer asks for
    // a player and so passes over peers that have none yet.
    if (VDPlayer* player = m_server.playerOfConnection(playerId)) player->setKickReason(reason);
    PacketPump* pump = m_server.getPacketPump();
    if (pump && pump->findConnectionByPlayerId(playerId)) queueKick(playerId);
}

void Bans::processKicks() {
    std::vector<int32_t> kicks;
    // Taking the list first leaves m_kickList empty: a kick queued while the loop runs waits for
    // the next call instead of changing the vector being walked. Without a packet pump the taken
    // kicks are discarded.
    kicks.swap(m_kickList);
    PacketPump* pump = m_server.getPacketPump();
    if (!pump) return;
    for (int32_t id : kicks) {
        ClientConnection* connection = pump->findConnectionByPlayerId(id);
        if (!connection) continue;
        VDPlayer* player = m_server.playerOfConnection(id);
        const std::string& key = player ? player->getIdentity() : connection->getIdentity();
        // Worked out before the player is removed, as key may refer to text the player holds. An
        // empty key is not looked up.
        const bool keyBanned = !key.empty() && isKeyBanned(key);
        std::string reason;
        if (player) {
            m_server.getChat().serverMessage(
                formatString("Player %s was kicked from the server.\n", player->getName().c_str()));
            // The announcement needs the player's name, so the removal follows it. It hands back
            // the reason that the drop carries, which stays empty for a connection without a
            // player.
            reason = m_server.removeConnectionPlayer(id, false);
        }
        pump->dropConnection(id, keyBanned ? c_dropKeyBanned : c_dropKicked, reason);
    }
}

}  // namespace kesk::vd
