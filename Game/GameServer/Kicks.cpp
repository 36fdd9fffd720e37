// Kicks: queued by admins, votes and the team-kill rules, carried out once per simulation step.
#include <algorithm>

#include "Engine/Core/StringUtils.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

void GameServer::queueKick(int32_t connectionId) {
    // A second request before the step would only be passed over; the list stays as short as the connections.
    if (std::find(m_kickList.begin(), m_kickList.end(), connectionId) == m_kickList.end())
        m_kickList.push_back(connectionId);
}

void GameServer::kickPlayer(int32_t playerId) {
    if (playerOfConnection(playerId)) queueKick(playerId);
}

void GameServer::kickPlayerByName(const std::string& name) {
    world::IPlayer* player = world::playerManager ? world::playerManager->findPlayerByName(name) : nullptr;
    if (player) kickPlayer(player->getId());
}

// The reason is stored on the player now because the kick itself waits for processKicks. Unlike
// kickPlayer, this also queues a connection that has no player yet.
void GameServer::kickPlayerWithReason(int32_t playerId, const std::string& reason) {
    if (VDPlayer* player = playerOfConnection(playerId)) player->setKickReason(reason);
    if (m_packetPump && m_packetPump->findConnectionByPlayerId(playerId)) queueKick(playerId);
}

void GameServer::processKicks() {
    std::vector<int32_t> kicks;
    // Swapping empties the list before the work starts, so a kick queued during the loop waits for
    // the next call instead of changing the list being walked. Without a packet pump the queued
    // kicks are discarded.
    kicks.swap(m_kickList);
    if (!m_packetPump) return;
    for (int32_t id : kicks) {
        ClientConnection* connection = m_packetPump->findConnectionByPlayerId(id);
        // The connection may have gone since the kick was queued.
        if (!connection) continue;
        VDPlayer* player = playerOfConnection(id);
        const std::string& key = player ? player->getIdentity() : connection->getIdentity();
        // Settled while the player is still in the game, since removeConnectionPlayer below takes
        // it out; the message needs its name for the same reason.
        const bool keyBanned = !key.empty() && isKeyBanned(key);
        std::string reason;
        if (player) {
            serverMessage(formatString("Player %s was kicked from the server.\n", player->getName().c_str()));
            reason = removeConnectionPlayer(id, false);
        }
        m_packetPump->dropConnection(id, keyBanned ? c_dropKeyBanned : c_dropKicked, reason);
    }
}

// An id of -1 means nobody. The old carrier is cleared before the new one is set, so passing the
// same id again leaves the flag on.
void GameServer::setTagPlayerId(int32_t id) {
    if (m_tagPlayerId != -1)
        if (VDPlayer* tagged = playerOfConnection(m_tagPlayerId)) tagged->setFlagCarrier(false);
    if (id != -1)
        if (VDPlayer* tagged = playerOfConnection(id)) tagged->setFlagCarrier(true);
    m_tagPlayerId = id;
}

}  // namespace kesk::vd
