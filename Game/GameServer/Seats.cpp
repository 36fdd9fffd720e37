// Entering and leaving: what a player controls changes only here, with the object trees taken in and out of the
// world's global passes, the event log, the clients and the bots told; the use of a vehicle, which leaves the one
// the player sits in or enters the nearest it may; and a change of seats.
#include "Game/GameServer/Seats.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Engine/World/ObjectTreeSearch.h"
#include "Engine/World/ObjectTreeWalkers.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/World/PlayerControlExit.h"
#include "Engine/World/VehicleFinder.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PlayEventLog.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// A human reaches a vehicle's entry point at arm's length; a bot walks up to one farther off.
constexpr float c_humanEntrySearch = 3.0f;
constexpr float c_botEntrySearch = 15.0f;
// Seconds between two uses of a vehicle that took effect.
constexpr float c_vehicleUsePause = 1.0f;

std::string vehicleTemplateName(world::IObject* object) {
    return object && object->m_template ? object->m_template->getName() : std::string();
}

bool isSpectatorCameraObject(world::IObject* object) {
    return object && object->m_template && object->m_template->getClassId() == world::CID_FreeCameraTemplate;
}

world::IPhysicsNode* vehiclePhysicsNode(world::IObject* object) {
    return object ? queryAs<world::IPhysicsNode>(object->m_physicsNode, world::IID_IPhysicsNode) : nullptr;
}

world::IObject* objectBehind(IBase* holder) {
    return holder ? queryAs<world::IObject>(holder, world::IID_IObject) : nullptr;
}

float exitSpeedModOf(world::IObject* vehicle) {
    auto* settings = vehicle->m_template ? queryAs<world::IPlayerControlObjectTemplate>(
                                               vehicle->m_template, world::IID_IPlayerControlObjectTemplate)
                                         : nullptr;
    return settings ? settings->getExitSpeedMod() : 1.0f;
}

}  // namespace

bool Seats::enterVehicle(VDPlayer* player, IBase* vehicle, bool isDefault, bool isFake) {
    if (!player) return false;
    world::IPlayerControlObject* position = world::findControlObjectAbove(objectBehind(vehicle));
    if (!position) return false;
    // A body its player left behind in the seat makes room.
    if (!position->getPlayer())
        if (world::IObject* body = position->getPlayerObject()) m_server.destroyObject(body);
    if (!position->enter(player, isFake)) return false;

    world::IObject* current = player->getVehicle();
    world::deactivateObjectTree(current, false);
    const int32_t id = player->getId();
    if (isDefault) {
        player->setDefaultVehicle(current);
        if (!player->isNetwork())
            if (world::IGameSoldier* soldier = world::gameSoldierOf(current)) soldier->setFirstPerson(true);
    }
    if (player->isAlive())
        PlayEventLog(m_server.getOwner())
            .enteredVehicle(*player, vehicleTemplateName(current), position->getPcoId(), isDefault, isFake);

    // The player sits in it even when no client can be told which object that is.
    world::NetworkableBase* networkable = world::networkableOf(current);
    if (!networkable) return false;
    if (isDefault) {
        SetDefaultVehicleEvent event;
        event.m_playerId = static_cast<uint8_t>(id);
        event.m_networkId = networkable->getNetworkId();
        m_server.sendEventToClients(event, true);
    } else {
        SetVehicleEvent event;
        event.m_playerId = static_cast<uint8_t>(id);
        event.m_networkId = networkable->getNetworkId();
        m_server.sendEventToClients(event, true);
    }
    if (m_server.isAiLevel() && player->isAi() && world::aiMain) world::aiMain->onBotVehicleChanged(id);
    return true;
}

bool Seats::exitVehicle(VDPlayer* player, bool isFake) {
    if (!player) return false;
    world::IObject* left = player->getVehicle();
    if (left) world::activateObjectTree(left, false);
    world::IPlayerControlObject* position = world::findControlObjectAbove(left);
    if (!position) return false;
    // Leaving an artillery position ends the machine's own player's camera follow; a dedicated server has none.
    if (position->isArtPos() && static_cast<world::IPlayer*>(player) == findLocalPlayer())
        m_server.getCameras().followObjectWithCamera(-1);
    const int32_t id = player->getId();

    // A dead player's body stays where it died: in its seat, or gone with the vehicle that hid it.
    const bool deadExit = !player->isAlive() && player->getDefaultVehicle() &&
                          !isSpectatorCameraObject(player->getDefaultVehicle()) && player->getReEntryId() == -1;
    world::IObject* bodyToRemove = nullptr;
    if (deadExit) {
        const bool seated = world::findDescendantByClassId(left->getFirstChild(), world::CID_SeatObjectTemplate,
                                                           world::CID_PlayerControlObjectTemplate) != nullptr;
        world::IObject* body = position->detachPlayer();
        if (!seated && body && (body->m_flags & world::disabled)) bodyToRemove = body;
    } else {
        PlayEventLog(m_server.getOwner()).exitedVehicle(*player, vehicleTemplateName(left), isFake);
        position->exit(isFake);
        // Back in its own object, which its input moves from rest.
        if (world::IObject* back = player->getVehicle()) {
            world::deactivateObjectTree(back, false);
            world::resetObjectTreePhysics(back, false);
        }
    }
    ExitVehicleEvent event;
    event.m_flag = deadExit;
    event.m_playerId = static_cast<uint8_t>(id);
    m_server.sendEventToClients(event, true);

    // Cleared first: the way back may itself end in a leave, which must not look for it again.
    if (const int32_t reEntryId = player->getReEntryId(); reEntryId != -1) {
        player->setReEntryId(-1);
        world::IObject* way =
            world::objectManager ? world::objectManager->getCollidingObjectById(static_cast<world::ObjectId>(reEntryId))
                                 : nullptr;
        if (way && enterVehicle(player, way, false, true) && !player->isAlive()) exitVehicle(player, false);
    }
    if (bodyToRemove) m_server.destroyObject(bodyToRemove);
    if (m_server.isAiLevel() && world::aiMain) {
        if (player->isAi())
            world::aiMain->onBotVehicleChanged(id);
        else
            world::aiMain->onExitVehicle(left->m_aiObject);
    }
    return true;
}

bool Seats::setPlayerDefaultVehicle(VDPlayer* player, world::IObject* object) {
    world::NetworkableBase* networkable = world::networkableOf(object);
    if (!player || !networkable) return false;
    player->setDefaultVehicle(object);
    SetDefaultVehicleEvent event;
    event.m_playerId = static_cast<uint8_t>(player->getId());
    event.m_networkId = networkable->getNetworkId();
    m_server.sendEventToClients(event, false);
    return true;
}

void Seats::useVehicle(VDPlayer* player, bool botSearch) { use(player, botSearch, true); }

void Seats::useVehicleOnSpawn(VDPlayer& player) { use(&player, true, false); }

void Seats::use(VDPlayer* player, bool botSearch, bool waitForReadiness) {
    if (!player) return;
    const auto now = static_cast<float>(m_server.getRoundFlow().getRoundTime());
    if (now - player->getLastVehicleUseTime() < c_vehicleUsePause) return;
    world::IObject* vehicle = player->getVehicle();
    if (vehicle != player->getDefaultVehicle())
        leaveVehicleForUse(*player, vehicle, now);
    else
        enterVehicleForUse(*player, botSearch, waitForReadiness, now);
}

void Seats::leaveVehicleForUse(VDPlayer& player, world::IObject* vehicle, float now) {
    if (!vehicle || !vehicle->m_template || !vehicle->m_template->queryClass(world::CID_PlayerControlObjectTemplate))
        return;
    if (!world::canExitPosition(world::findControlObjectAbove(vehicle))) return;
    if (!m_server.getEventBudget().admitPlayer(player.getId(), player.isNetwork(), ClientRequest::Use)) return;
    if (!exitVehicle(&player, false)) return;
    player.setLastVehicleUseTime(now);
    // Out on foot at the vehicle's speed, or the share of it the vehicle lets a soldier keep.
    world::IObject* soldier = player.getVehicle();
    if (!Combat::isSoldier(soldier)) return;
    world::IPhysicsNode* from = vehiclePhysicsNode(world::getRootObject(vehicle));
    world::IPhysicsNode* to = vehiclePhysicsNode(soldier);
    if (from && to) to->setVelocity(scale(from->getVelocity(), exitSpeedModOf(vehicle)));
}

void Seats::enterVehicleForUse(VDPlayer& player, bool botSearch, bool waitForReadiness, float now) {
    world::IObject* onFoot = player.getVehicle();
    if (!onFoot) return;
    if (world::IGameSoldier* soldier = world::gameSoldierOf(onFoot);
        waitForReadiness && soldier && !soldier->isReadyForAction())
        return;
    const Vec3 at = onFoot->getPosition();
    const int32_t team = player.getTeam();
    world::IPlayerControlObject* occupied = nullptr;
    IBase* target = nullptr;
    if (!player.isAi() || !m_server.isAiLevel()) {
        if (world::IPlayerControlObject* free =
                world::VehicleFinder::findNearest(at, c_humanEntrySearch, team, true, &occupied))
            target = free->getControlTarget();
    } else if (!botSearch) {
        world::IObject* chosen = world::aiMain ? world::aiMain->getChosenVehicle(&player) : nullptr;
        if (chosen && world::VehicleFinder::isEnterable(chosen, at, c_botEntrySearch, false)) target = chosen;
    } else if (world::IPlayerControlObject* free =
                   world::VehicleFinder::findNearest(at, c_botEntrySearch, team, false, nullptr)) {
        target = free->getControlTarget();
    }

    if (world::IObject* targetObject = objectBehind(target)) {
        world::IPlayerControlObject* whole = world::findControlObjectAbove(world::getRootObject(targetObject));
        const int32_t vehicleTeam = whole ? whole->getTeam() : 0;
        if (vehicleTeam != 0 && vehicleTeam != team) return;
        if (!m_server.getEventBudget().admitPlayer(player.getId(), player.isNetwork(), ClientRequest::Use)) return;
        if (enterVehicle(&player, target, false, false)) player.setLastVehicleUseTime(now);
        return;
    }
    // A bot sitting where the human wants to go is asked to make room.
    if (!m_server.isAiLevel() || !occupied || player.isAi() || !world::aiMain) return;
    VDPlayer* occupant = toVDPlayer(occupied->getPlayer());
    if (occupant && occupant->isAi()) world::aiMain->requestPositionForPlayer(&player, occupant);
}

void Seats::changePosition(VDPlayer& player, int32_t positionId) {
    world::IObject* vehicle = player.getVehicle();
    if (!vehicle) return;
    world::IPlayerControlObject* root = world::findControlObjectAbove(world::getRootObject(vehicle));
    world::IPlayerControlObject* current = world::findControlObjectAbove(vehicle);
    if (!root || !current || current->getPcoId() == positionId) return;
    const std::vector<int32_t>& allowed = current->getPcoPosIds();
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), positionId) == allowed.end()) return;
    const std::map<int32_t, world::IPlayerControlObject*>& positions = root->getControlParts();
    const auto wanted = positions.find(positionId);
    if (wanted == positions.end() || !wanted->second) return;
    world::IPlayerControlObject* target = wanted->second;
    if (!target->isOccupied()) {
        if (!m_server.getEventBudget().admitPlayer(player.getId(), player.isNetwork(), ClientRequest::SeatChange)) return;
        // A change of seats is no use of the vehicle: a use right after it is not held back.
        player.setLastVehicleUseTime(0.0f);
        exitVehicle(&player, false);
        player.setLastVehicleUseTime(0.0f);
        enterVehicle(&player, target, false, false);
        return;
    }
    // A bot in the seat a human wants is asked to make room.
    if (!m_server.isAiLevel() || player.isAi() || !world::aiMain) return;
    VDPlayer* occupant = toVDPlayer(target->getPlayer());
    if (occupant && occupant->isAi()) world::aiMain->requestPositionForPlayer(&player, occupant);
}

void Seats::pressUse(VDPlayer& player, const PlayerInput& input) {
    // A dead player looks through its free camera, from which there is nothing to use but in debugging.
    if (input.isPressed(io::c_PIUse) &&
        (player.getVehicle() != player.getFreeCamera() || m_server.getDebugFreeCameraEnter()))
        useVehicle(&player, false);
}

bool Seats::pressPositionKeys(VDPlayer& player, const PlayerInput& input) {
    world::IObject* vehicle = player.getVehicle();
    if (vehicle && vehicle == player.getDefaultVehicle()) return false;
    for (uint32_t n = 1; n <= c_positionKeyCount; ++n)
        if (input.isPressed(io::c_PIMenuSelect1 + n - 1)) {
            changePosition(player, static_cast<int32_t>(n) - 1);
            break;
        }
    return true;
}

}  // namespace kesk::vd
