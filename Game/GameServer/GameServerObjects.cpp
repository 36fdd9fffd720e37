// The game server's part of every replicated object's life: creation with its network ids and announcement, and
// removal; and the small client-facing queries other parts ask.
#include <cstdio>
#include <vector>

#include "Engine/Core/LogMessage.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/StringUtils.h"
#include "Engine/Io/Net/INetServer.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IObjectTemplateManager.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/IPlayerManager.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameEvents/SessionEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/GameServerAddress.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using orn2::Mat4;
using orn2::Vec3;
using orn2::world::IObject;
using orn2::world::IObjectTemplate;
using orn2::world::NetworkableBase;

namespace {

// Closer than 2 units to a soldier, a vehicle would be placed on top of it.
constexpr float c_minVehicleDistanceSquared = 4.0f;

using orn2::world::networkIdOf;
using orn2::world::networkableOf;
using orn2::world::placementOf;
using orn2::world::setObjectTransform;

// Gives 0 for a null object or one without a template, so a caller can compare the result with a
// class id without testing for null first.
uint32_t classOf(IObject* object) {
    return object && object->m_template ? object->m_template->getClassId() : 0;
}

// The cast holds because the object was asked for this very interface. An object that doesn't
// offer it, or a null one, gives null.
orn2::world::IPlayerControlObject* playerControlOf(IObject* object) {
    orn2::IBase* found = object ? object->queryInterface(orn2::world::IID_IPlayerControlObject) : nullptr;
    return found ? static_cast<orn2::world::IPlayerControlObject*>(found) : nullptr;
}

// Land vehicles, and aircraft but the one kind launched from a ramp, land where they are made.
bool placedOnTheGround(IObjectTemplate* objectTemplate) {
    // The template is asked, not an object, so the answer is known before anything is made.
    orn2::IBase* found = objectTemplate->queryInterface(orn2::world::IID_IPlayerControlObjectTemplate);
    if (!found) return false;
    auto* vehicle = static_cast<orn2::world::IPlayerControlObjectTemplate*>(found);
    const orn2::world::VehicleCategory category = vehicle->getVehicleCategory();
    if (category == orn2::world::VCLand) return true;
    return category == orn2::world::VCAir && vehicle->getToolTipType() != orn2::world::TTWasserfall;
}

// A living human on foot; bots and those in vehicles step aside by themselves.
bool blocksPlacement(orn2::world::IPlayer* player, const Vec3& position) {
    orn2::world::IPlayerGameState* state = player ? player->getGameState() : nullptr;
    if (!state || !state->isAlive() || player->isAi()) return false;
    IObject* vehicle = player->getVehicle();
    // A player on foot has the soldier itself as vehicle, so any other class means a seat
    // elsewhere. A null vehicle has class 0 and drops out here too, before its position is read
    // below.
    if (classOf(vehicle) != orn2::world::CID_VDSoldierTemplate) return false;
    // Squared distances save the root. A soldier 1 unit off on two axes gives 2 and blocks; one
    // exactly 2 units away gives 4 and doesn't, as the test is strict.
    return orn2::distanceSquared(vehicle->getPosition(), position) < c_minVehicleDistanceSquared;
}

SimulationEvent makeSimulationEvent(bool running, double gameTime) {
    SimulationEvent event;
    event.m_flag = running;
    event.m_gameTime = static_cast<float>(gameTime);
    return event;
}

}  // namespace

std::string reverseAddressText(const std::string& address) {
    int a = 0, b = 0, c = 0, d = 0, port = 0, used = 0;
    if (std::sscanf(address.c_str(), "%d.%d.%d.%d:%d%n", &a, &b, &c, &d, &port, &used) != 5 ||
        static_cast<size_t>(used) != address.size())
        return std::string();
    return orn2::formatString("%d.%d.%d.%d:%d", d, c, b, a, port);
}

// Makes one object, places it, registers it with the network manager and announces it, in that
// order, since the announcement needs the id that registering gives. Null means no template, a
// soldier in the way or a failed creation. An object that gets no id is still returned, but no
// client is told of it. With admittedOnly false the announcement goes to every connection.
IObject* GameServer::createNetworkedObject(IObjectTemplate* objectTemplate, float x, float y, float z, float yaw,
                                           float pitch, float roll, bool admittedOnly, uint32_t networkId) {
    if (!objectTemplate) return nullptr;
    const Vec3 position(x, y, z);
    // Tested before the object is made, so a refusal leaves nothing to undo.
    if (placedOnTheGround(objectTemplate) && orn2::world::playerManager)
        for (orn2::world::IPlayer* player : orn2::world::playerManager->getPlayers())
            if (blocksPlacement(player, position)) return nullptr;

    IObject* object = objectTemplate->createObject();
    if (!object) return nullptr;
    const Vec3 rotation(yaw, pitch, roll);
    // Six zeros mean that no placement was asked for: the object stays where its template made it,
    // and the clients are told so by the same flag. A yaw of 90 at the origin does count as a
    // placement.
    const bool hasTransform = x != 0.0f || y != 0.0f || z != 0.0f || yaw != 0.0f || pitch != 0.0f || roll != 0.0f;
    if (hasTransform) {
        // The position goes in before the placement is read back, so that the matrix can carry it
        // when the rotation is written in and the whole is set again.
        object->setPosition(position);
        Mat4 transform = placementOf(object);
        transform.setYawPitchRoll(rotation);
        setObjectTransform(object, transform);
    }
    object->setFlags(orn2::world::saveable, 0);
    // Runs after the placement, so whatever init does finds the object where it is to stand.
    object->init();

    NetworkableBase* networkable = networkableOf(object);
    if (networkable && orn2::io::networkManager) {
        networkable->setMadeAtRunTime(true);
        // Network ids have 16 bits, so the upper half of the argument is dropped: 65537 would ask
        // for id 1.
        orn2::io::networkManager->addObject(object, static_cast<uint16_t>(networkId & 0xFFFF));
        // The kit's weapons get network ids of their own.
        if (objectTemplate->getClassId() == orn2::world::CID_KitTemplate)
            if (auto* kit = dynamic_cast<orn2::world::Kit*>(object)) kit->registerWeaponNetworkIds();
        // An object the network manager refused has no id a client could name it by. The announcements are the
        // server's own burst: a script that makes thousands at once must not cost the clients their connections.
        const uint16_t id = networkable->getNetworkId();
        if (id != 0 && m_packetPump)
            for (const auto& [connectionId, connection] : m_packetPump->getConnections())
                if (!admittedOnly || connection->getGameServerFlag(c_admittedFlag))
                    connection->getGameEventManager().sendCreateObject(objectTemplate->getId(), id, hasTransform,
                                                                       position, rotation, true);
    }
    // Done for objects without a network part too: the latest one made becomes the active object.
    if (orn2::world::objectManager) orn2::world::objectManager->setActiveObject(object);
    return object;
}

// Tells one client, or with connectionId -1 the clients at large, which vehicle the player is in.
// True also covers having nothing to tell: the player is in the default vehicle, or the vehicle
// has no network part. False means no player or no such connection.
bool GameServer::sendSetVehicle(orn2::world::IPlayer* player, int32_t connectionId) {
    if (!player) return false;
    IObject* vehicle = player->getVehicle();
    if (vehicle == player->getDefaultVehicle()) return true;
    NetworkableBase* networkable = networkableOf(vehicle);
    if (!networkable) return true;
    SetVehicleEvent event;
    event.m_playerId = static_cast<uint8_t>(player->getId());
    event.m_networkId = networkable->getNetworkId();
    if (connectionId == -1) {
        sendEventToClients(event, true);
        return true;
    }
    ClientConnection* connection = m_packetPump ? m_packetPump->findConnectionByPlayerId(connectionId) : nullptr;
    if (!connection) return false;
    sendGameEvent(connection->getGameEventManager(), event);
    return true;
}

// The event carries the round time at the moment of the call, narrowed to float. With -1 the
// result is true whatever becomes of the sending; for a single client it is the outcome of that
// sending.
bool GameServer::sendSimulationEvent(int32_t connectionId, bool running) {
    const SimulationEvent event = makeSimulationEvent(running, m_roundFlow.getRoundTime());
    if (connectionId == -1) {
        sendEventToClients(event, false);
        return true;
    }
    ClientConnection* connection = m_packetPump ? m_packetPump->findConnectionByPlayerId(connectionId) : nullptr;
    return connection && sendGameEvent(connection->getGameEventManager(), event);
}

// An unknown player gives an empty string and a bot gives "bot". "localhost" is the fallback for
// the rest: a player who isn't a network one, no net server, a failed lookup, or an address that
// doesn't parse.
std::string GameServer::getPlayerAddressText(int32_t playerId) const {
    orn2::world::IPlayer* player = orn2::world::playerManager ? orn2::world::playerManager->getPlayer(playerId)
                                                              : nullptr;
    if (!player) return std::string();
    if (player->isAi()) return "bot";
    std::string address;
    if (player->isNetwork() && m_netServer && m_netServer->getAddressText(playerId, address)) {
        // The net server's text has its four numbers in the opposite order to the one returned
        // here.
        const std::string reversed = reverseAddressText(address);
        if (!reversed.empty()) return reversed;
    }
    return "localhost";
}

bool GameServer::isPlayerJoined(int32_t playerId) const {
    const ClientConnection* connection = m_packetPump ? m_packetPump->findConnectionByPlayerId(playerId) : nullptr;
    return connection && connection->getGameServerFlag(c_joinedFlag);
}

// The rotation's x, y and z are passed on as yaw, pitch and roll. False can mean an unknown
// template name as well as a spot refused because a soldier stands there.
bool GameServer::spawnObjectAt(const std::string& templateName, const Vec3& position, const Vec3& rotation) {
    IObjectTemplate* objectTemplate =
        orn2::world::objectTemplateManager ? orn2::world::objectTemplateManager->getTemplate(templateName) : nullptr;
    if (!objectTemplate) return false;
    return createObjectAt(objectTemplate, position.x, position.y, position.z, rotation.x, rotation.y, rotation.z) !=
           nullptr;
}

IObject* GameServer::createObjectAt(IObjectTemplate* objectTemplate, float x, float y, float z, float yaw,
                                    float pitch, float roll) {
    return createNetworkedObject(objectTemplate, x, y, z, yaw, pitch, roll, true, 0);
}

// Puts the object at the camera of the first player who isn't a network one, turned as the camera
// is. That player alone decides: without a camera the call fails and no later player is tried.
bool GameServer::spawnObject(const std::string& templateName) {
    if (!orn2::world::playerManager) return false;
    for (orn2::world::IPlayer* player : orn2::world::playerManager->getPlayers()) {
        if (!player || player->isNetwork()) continue;
        orn2::world::ICameraObject* camera = player->getCamera();
        if (!camera) return false;
        Mat4 view = Mat4::identity();
        camera->updateCamera(0.0f, view);
        // Row 3 of the camera's matrix is its position.
        return spawnObjectAt(templateName, view.row(3), orn2::getYawPitchRoll(view));
    }
    return false;
}

// Makes up to count objects without placing them or checking the ground for soldiers. The list
// returned is a member that the next call clears, so a caller who needs it longer must copy it. A
// count of 0 or less gives an empty list and no announcement.
std::vector<IObject*>& GameServer::createMultipleObjects(IObjectTemplate* objectTemplate, int32_t count) {
    m_multipleObjects.clear();
    if (!objectTemplate || !orn2::io::networkManager) return m_multipleObjects;
    for (int32_t i = 0; i < count; ++i) {
        IObject* object = objectTemplate->createObject();
        if (!object) continue;
        object->init();
        NetworkableBase* networkable = networkableOf(object);
        if (!networkable) {
            // The template comes from a script: a wrong one is refused, not the end of the server.
            VD_LOG(orn2::c_DTWarning) << "MultiSpawned object without network component";
            // The object has already been made and initialised but goes into no list, so it is
            // ended here.
            object->kill();
            continue;
        }
        networkable->setMultiSpawned(true);
        orn2::io::networkManager->addObject(object);
        if (objectTemplate->getClassId() == orn2::world::CID_KitTemplate) {
            // The kit's own set-up of its contents goes here, once kits exist.
        }
        m_multipleObjects.push_back(object);
    }
    if (!m_multipleObjects.empty() && m_packetPump) {
        // Clients get just the first id and a number, so the ids are expected to run on from it: a
        // first id of 200 with 3 made stands for 200 to 202.
        const uint16_t first = networkIdOf(m_multipleObjects.front()->m_networkable);
        // Counts what was really made, not what was asked for: 5 wanted with 2 skipped announces
        // 3.
        const auto made = static_cast<int32_t>(m_multipleObjects.size());
        for (const auto& [id, connection] : m_packetPump->getConnections())
            if (connection->getGameServerFlag(c_admittedFlag))
                connection->getGameEventManager().sendCreateMultipleObjects(objectTemplate->getId(), first, made);
    }
    return m_multipleObjects;
}

// Takes an object out of play in a fixed order: out of its vehicle, its occupants killed, its
// carried kit removed, the clients told, its id unregistered, and the object killed last. A null
// or already killed object gives false, so a second call does nothing.
bool GameServer::destroyObject(IObject* object) {
    if (!object || object->isKilled()) return false;
    // A soldier leaves what it drives before it goes.
    for (IObject* above = object->m_parent; above; above = above->m_parent) {
        // The search ends at the nearest control position above, whoever holds it. If its player
        // object is something else, nobody is made to leave.
        orn2::world::IPlayerControlObject* vehicle = playerControlOf(above);
        if (!vehicle) continue;
        if (vehicle->getPlayerObject() == object) vehicle->exit(false);
        break;
    }
    // The players seated in its positions die with it, but those who came in for a moment and go back.
    if (orn2::world::IPlayerControlObject* seats = orn2::world::findControlObjectAbove(object)) {
        // Collected first and killed afterwards, so that a death which empties a seat can't change
        // the positions while they are being walked.
        std::vector<VDPlayer*> seated;
        for (orn2::world::IPlayerControlObject* position : seats->getOccupiedPositions())
            if (VDPlayer* player = toVDPlayer(position->getPlayer()); player && player->getReEntryId() == -1)
                seated.push_back(player);
        for (VDPlayer* player : seated) m_combat.killPlayer(*player, false);
        // A death may finish the object itself.
        if (object->isKilled()) return true;
    }
    m_pickups.removeCarriedKit(object);
    NetworkableBase* networkable = networkableOf(object);
    // Read while the object is still registered, as both the message to the clients and the
    // unregistering need it. With id 0 both are skipped and the object is just killed.
    const uint16_t id = networkable ? networkable->getNetworkId() : 0;
    if (id != 0 && orn2::io::networkManager) {
        if (m_packetPump)
            for (const auto& [connectionId, connection] : m_packetPump->getConnections())
                if (connection->getGameServerFlag(c_admittedFlag))
                    connection->getGameEventManager().sendDestroyObject(id);
        // Unregistering takes the ghosts of the object's whole tree from every client.
        orn2::io::networkManager->unregister(id);
    }
    object->kill();
    return true;
}

// False for an id that names no object, and for an object already killed.
bool GameServer::destroyObjectByNetworkId(uint16_t networkId) {
    IObject* object = orn2::io::networkManager ? orn2::io::networkManager->getObject(networkId) : nullptr;
    return object && destroyObject(object);
}

}  // namespace kesk::vd
