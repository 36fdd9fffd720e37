// The buttons of a player's action that the game server acts on itself: they change what the player controls,
// reach objects other than the one it controls, or move its view. The rest of the input steers the controlled
// object on its own.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"
#include "Engine/Io/Input/PlayerInputMap.h"
#include "Engine/World/BCompositeObject.h"
#include "Engine/World/Camera.h"
#include "Engine/World/IAIMain.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/World/IGameSoldier.h"
#include "Engine/World/IItemContainerObject.h"
#include "Engine/World/IItemObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Game/GameServer/GameServer.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// What the controlled object is told; their meaning is the soldier's or the vehicle's.
constexpr uint32_t c_fireMessage = 6;
constexpr uint32_t c_altFireMessage = 7;
constexpr uint32_t c_reloadMessage = 9;
// Item key n on foot is message 9 + n.
constexpr uint32_t c_itemKeyMessageBase = 9;
constexpr uint32_t c_menuKeyCount = 9;

// View modes 0 to 18; the nose view is the inside view with its offset.
constexpr int32_t c_viewModeCount = 19;
constexpr int32_t c_insideViewMode = world::CVMInside;
constexpr int32_t c_cameraModeKeyViews[4] = {world::CVMInside, world::CVMChase, world::CVMFrontChase,
                                             world::CVMFlyBy};

// Whether the camera's template places a nose view (an inside view offset from the eye).
bool hasNosePosition(world::ICameraObject& camera) {
    auto* object = queryAs<world::IObject>(&camera, world::IID_IObject);
    world::IObjectTemplate* objectTemplate =
        object && object->m_template ? object->m_template->queryClass(world::CID_CameraTemplate) : nullptr;
    const auto* cameraTemplate = dynamic_cast<const world::CameraTemplate*>(objectTemplate);
    return cameraTemplate && !(cameraTemplate->m_outsideHudOffset == Vec3());
}

}  // namespace

bool GameServer::isButtonPressed(const PlayerInput& input, uint32_t inputId) {
    return input.isInputSet(inputId) && input.m_values[inputId] > 0.5f;
}

void GameServer::handlePlayerActions(VDPlayer* player, const PlayerInput& input) {
    if (!player) return;
    const auto argument = static_cast<uint32_t>(player->getId());

    // A dead player looks through its free camera, from which there is nothing to use but in debugging.
    if (isButtonPressed(input, io::c_PIUse) &&
        (player->getVehicle() != player->getFreeCamera() || getDebugFreeCameraEnter()))
        useVehicle(player, false);

    const bool fire = isButtonPressed(input, io::c_PIFire);
    if (fire)
        if (world::IObject* vehicle = player->getVehicle()) vehicle->handleMessage(c_fireMessage, argument);
    player->setFireHeld(fire);
    const bool altFire = isButtonPressed(input, io::c_PIAltFire);
    if (altFire)
        if (world::IObject* vehicle = player->getVehicle()) vehicle->handleMessage(c_altFireMessage, argument);
    player->setAltFireHeld(altFire);

    if (isButtonPressed(input, io::c_PIDrop)) pickUpKit(*player);
    if (isButtonPressed(input, io::c_PIReload))
        if (world::IObject* vehicle = player->getVehicle()) vehicle->handleMessage(c_reloadMessage, argument);
    player->setScoreboardShown(isButtonPressed(input, io::c_PIShowScoreBoard));
    pressMenuKeys(*player, input);
    if (isButtonPressed(input, io::c_PIToggleCamera))
        if (world::IPlayerControlObject* position = world::findControlObjectAbove(player->getVehicle()))
            position->nextCamera();
    if (!m_externalViews) return;
    pressViewKeys(*player, input);
}

void GameServer::pickUpKit(VDPlayer& player) {
    world::IObject* soldier = player.getVehicle();
    if (!isSoldier(soldier)) return;
    if (world::IGameSoldier* ready = world::gameSoldierOf(soldier); ready && !ready->isReadyForAction()) return;
    // The pick-up time is kept in double seconds and compared as the round clock's float.
    if (!(static_cast<float>(m_roundTime - player.getLastKitPickupTime()) > PickupRules::c_kitPickupPause)) return;
    auto* container = queryAs<world::IItemContainerObject>(soldier, world::IID_IItemContainerObject);
    if (!container) return;
    world::IObject* kit = findNearestKit(soldier->getPosition(), PickupRules::c_kitPickupReach);
    auto* item = kit ? queryAs<world::IItemObject>(kit, world::IID_IItemObject) : nullptr;
    // The container's value is the item type it takes.
    if (!item || container->getContainerValue() != item->getItemType()) return;
    if (!m_eventBudget.admitPlayer(player.getId(), player.isNetwork(), ClientRequest::KitPickup)) return;
    handlePickup(kit, &player, soldier);
    player.setLastKitPickupTime(m_roundTime);
}

void GameServer::pressMenuKeys(VDPlayer& player, const PlayerInput& input) {
    world::IObject* vehicle = player.getVehicle();
    if (vehicle && vehicle == player.getDefaultVehicle()) {
        // On foot every key pressed counts: the soldier picks its item.
        for (uint32_t n = 1; n <= c_menuKeyCount; ++n)
            if (isButtonPressed(input, io::c_PIMenuSelect1 + n - 1))
                vehicle->handleMessage(c_itemKeyMessageBase + n, static_cast<uint32_t>(player.getId()));
        return;
    }
    for (uint32_t n = 1; n <= c_menuKeyCount; ++n)
        if (isButtonPressed(input, io::c_PIMenuSelect1 + n - 1)) {
            changePosition(player, static_cast<int32_t>(n) - 1);
            return;
        }
}

void GameServer::changePosition(VDPlayer& player, int32_t positionId) {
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
        if (!m_eventBudget.admitPlayer(player.getId(), player.isNetwork(), ClientRequest::SeatChange)) return;
        // A change of seats is no use of the vehicle: a use right after it is not held back.
        player.setLastVehicleUseTime(0.0f);
        exitVehicle(&player, false);
        player.setLastVehicleUseTime(0.0f);
        enterVehicle(&player, target, false, false);
        return;
    }
    // A bot in the seat a human wants is asked to make room.
    if (!m_aiLevel || player.isAi() || !world::aiMain) return;
    VDPlayer* occupant = toVDPlayer(target->getPlayer());
    if (occupant && occupant->isAi()) world::aiMain->requestPositionForPlayer(&player, occupant);
}

void GameServer::pressViewKeys(VDPlayer& player, const PlayerInput& input) {
    world::ICameraObject* camera = player.getCamera();
    if (!camera) return;
    if (isButtonPressed(input, io::c_PIToggleCameraMode)) {
        if (m_allowNoseCam && camera->getViewMode() == c_insideViewMode && !camera->getUseHudOffset() &&
            hasNosePosition(*camera))
            camera->setViewMode(c_insideViewMode, 0, true);
        else
            cycleViewMode(*camera);
    }
    if (isButtonPressed(input, io::c_PICameraMode1)) {
        const bool toggleNose = m_allowNoseCam && camera->getViewMode() == c_insideViewMode;
        camera->setViewMode(c_insideViewMode, 0, toggleNose && !camera->getUseHudOffset());
    }
    for (uint32_t key = 1; key < 4; ++key)
        if (isButtonPressed(input, io::c_PICameraMode1 + key)) camera->setViewMode(c_cameraModeKeyViews[key], 0, false);
}

void GameServer::cycleViewMode(world::ICameraObject& camera) {
    const int32_t current = ((camera.getViewMode() % c_viewModeCount) + c_viewModeCount) % c_viewModeCount;
    // The present mode comes last; a camera that takes none of them stays as it is.
    for (int32_t step = 1; step <= c_viewModeCount; ++step)
        if (camera.setViewMode((current + step) % c_viewModeCount, 0, false)) return;
}

}  // namespace kesk::vd
