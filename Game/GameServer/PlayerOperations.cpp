// What the server does to single players on request: kits, the team-kill verdicts of the victims, and the small
// signals that go to one client, and the tagged player.
#include <algorithm>

#include "Engine/Core/LogMessage.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayerManager.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/GamePlayEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Ghosts/GhostManager.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

void GameServer::changePlayerKit(world::IPlayer* player, uint8_t kitType) {
    VDPlayer* own = toVDPlayer(player);
    world::IObject* soldier = own && own->isAlive() ? own->getVehicle() : nullptr;
    if (!Combat::isSoldier(soldier)) return;
    world::IObjectTemplate* kit = m_pickups.findKitTemplate(own->getTeam(), kitType);
    if (!kit) return;
    m_pickups.changeKit(*own, soldier, kit, kitType);
}

void GameServer::handlePickup(world::IObject* item, world::IPlayer* player, world::IObject* carrier) {
    m_pickups.handlePickup(item, player, carrier);
}

void GameServer::handleDrop(world::IObject* item, world::IPlayer* player, world::IObject* carrier) {
    m_pickups.handleDrop(item, player, carrier);
}

bool GameServer::setTeam(int32_t team) {
    world::IPlayer* local = findLocalPlayer();
    if (!local) return false;
    setPlayerTeam(local, team);
    return true;
}

void GameServer::sendSpecialGameEvent(int32_t kind, world::IPlayer* player) {
    if (!player || (kind != 0 && kind != 1)) return;
    if (player == findLocalPlayer()) {
        // The own soldier's signal of kind 0 comes with the soldiers.
        if (VDPlayer* own = toVDPlayer(player); own && kind == 1) own->setHitIndicationTime(1.0f);
        return;
    }
    ClientConnection* connection = m_packetPump ? m_packetPump->findConnectionByPlayerId(player->getId()) : nullptr;
    if (!connection) return;
    if (kind == 0) {
        if (connection->getGameServerFlag(c_admittedFlag))
            sendGameEvent(connection->getGameEventManager(), SpecialGameEvent(0));
    } else if (auto* ghosts = dynamic_cast<GhostManager*>(&connection->getGhostManager())) {
        // Sent with the client's next update.
        ghosts->setHitIndication(true);
    }
}

void GameServer::triggerObjectSpawner(uint32_t index) {
    // The clients know a spawner by one byte; a wider index would trigger some other spawner of theirs.
    if (index > 0xFF) {
        VD_LOG(c_DTWarning) << "Object spawner " << index << " cannot be triggered on the clients";
        return;
    }
    TriggerObjectSpawnerEvent event;
    event.m_spawnerIndex = index;
    sendEventToClients(event, true);
    // A machine with a player of its own triggers its spawner too; the object spawners come with the vehicles.
}

void GameServer::setTagPlayerId(int32_t id) {
    if (m_tagPlayerId != -1)
        if (VDPlayer* tagged = playerOfConnection(m_tagPlayerId)) tagged->setFlagCarrier(false);
    if (id != -1)
        if (VDPlayer* tagged = playerOfConnection(id)) tagged->setFlagCarrier(true);
    m_tagPlayerId = id;
}

}  // namespace kesk::vd
