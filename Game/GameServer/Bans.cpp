// Bans of connected players, the ban listings, and the map changes of administrators and votes.
#include <cctype>
#include <iterator>

#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/GamePlayMode.h"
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
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - first < 3)
            value = value * 10 + (text[at++] - '0');
        if (at == first || value > 255) return std::string();
        octets[i] = value;
    }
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
        if (keys ? line.compare(0, 5, "Key: ") != 0 : line.compare(0, 4, "Key:") == 0) continue;
        if (!keys && line.compare(0, addressPrefix.size(), addressPrefix) == 0) {
            // Ban texts hold no blanks, so the address ends at the first one.
            const size_t end = line.find(' ', addressPrefix.size());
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

std::string GameServer::listBannedAddresses() const { return bannedLines(m_netServer, false); }

std::string GameServer::listBannedKeys() const { return bannedLines(m_netServer, true); }

bool GameServer::isKeyBanned(const std::string& key) const { return m_netServer && m_netServer->isKeyBanned(key); }

void GameServer::banPlayer(int32_t playerId, const std::string& time) {
    if (!m_netServer || !m_packetPump || !m_packetPump->findConnectionByPlayerId(playerId)) return;
    std::string address;
    if (m_netServer->getAddressText(playerId, address)) addAddressToBanList(address, time);
    kickPlayer(playerId);
}

void GameServer::banPlayerByName(const std::string& name, const std::string& time) {
    world::IPlayer* player = world::playerManager ? world::playerManager->findPlayerByName(name) : nullptr;
    if (player) banPlayer(player->getId(), time);
}

void GameServer::banPlayerKey(int32_t playerId, const std::string& time) {
    if (!m_netServer || !m_owner || !m_owner->isInternetServer()) return;
    if (!m_packetPump || !m_packetPump->findConnectionByPlayerId(playerId)) return;
    // An empty key is refused by the list; the player is kicked all the same.
    if (VDPlayer* player = playerOfConnection(playerId)) addKeyToBanList(player->getIdentity(), time);
    kickPlayer(playerId);
}

void GameServer::changeMapToIndex(int32_t index) {
    if (!m_owner || index < 0) return;
    const std::list<MapListEntry>& maps = m_owner->getMapEntries();
    if (static_cast<size_t>(index) >= maps.size()) return;
    m_owner->moveToLevel(*std::next(maps.begin(), index));
}

void GameServer::changeMap(const std::string& level, const std::string& gameMode, const std::string& mod) {
    if (m_owner) m_owner->moveToLevel(MapListEntry{level, parseGamePlayMode(gameMode), mod});
}

}  // namespace kesk::vd
