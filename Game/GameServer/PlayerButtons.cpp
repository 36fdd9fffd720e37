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
#include "Engine/Object/ObjectMessages.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/ObjTemplBaseModule.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/Seats.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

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

void GameServer::handlePlayerActions(VDPlayer* player, const PlayerInput& input) {
    if (!player) return;
    const auto argument = static_cast<uint32_t>(player->getId());

    m_seats.pressUse(*player, input);

    const bool fire = input.isPressed(io::c_PIFire);
    if (fire)
        if (world::IObject* vehicle = player->getVehicle()) vehicle->handleMessage(world::c_fireMessage, argument);
    player->setFireHeld(fire);
    const bool altFire = input.isPressed(io::c_PIAltFire);
    if (altFire)
        if (world::IObject* vehicle = player->getVehicle()) vehicle->handleMessage(world::c_altFireMessage, argument);
    player->setAltFireHeld(altFire);

    if (input.isPressed(io::c_PIDrop)) pickUpKit(*player);
    if (input.isPressed(io::c_PIReload))
        if (world::IObject* vehicle = player->getVehicle()) vehicle->handleMessage(world::c_reloadMessage, argument);
    player->setScoreboardShown(input.isPressed(io::c_PIShowScoreBoard));
    pressMenuKeys(*player, input);
    if (input.isPressed(io::c_PIToggleCamera))
        if (world::IPlayerControlObject* position = world::findControlObjectAbove(player->getVehicle()))
            position->nextCamera();
    if (!m_rules.externalViews) return;
    pressViewKeys(*player, input);
}

void GameServer::pickUpKit(VDPlayer& player) {
    world::IObject* soldier = player.getVehicle();
    if (!Combat::isSoldier(soldier)) return;
    if (world::IGameSoldier* ready = world::gameSoldierOf(soldier); ready && !ready->isReadyForAction()) return;
    // The pick-up time is kept in double seconds and compared as the round clock's float.
    if (!(static_cast<float>(m_roundFlow.getRoundTime() - player.getLastKitPickupTime()) >
          PickupRules::c_kitPickupPause))
        return;
    auto* container = queryAs<world::IItemContainerObject>(soldier, world::IID_IItemContainerObject);
    if (!container) return;
    world::IObject* kit = PickupRules::findNearestKit(soldier->getPosition(), PickupRules::c_kitPickupReach);
    auto* item = kit ? queryAs<world::IItemObject>(kit, world::IID_IItemObject) : nullptr;
    // The container's value is the item type it takes.
    if (!item || container->getContainerValue() != item->getItemType()) return;
    if (!m_eventBudget.admitPlayer(player.getId(), player.isNetwork(), ClientRequest::KitPickup)) return;
    handlePickup(kit, &player, soldier);
    player.setLastKitPickupTime(m_roundFlow.getRoundTime());
}

void GameServer::pressMenuKeys(VDPlayer& player, const PlayerInput& input) {
    if (m_seats.pressPositionKeys(player, input)) return;
    // On foot every key pressed counts: the soldier picks its item.
    world::IObject* soldier = player.getVehicle();
    for (uint32_t n = 1; n <= Seats::c_positionKeyCount; ++n)
        if (input.isPressed(io::c_PIMenuSelect1 + n - 1))
            soldier->handleMessage(world::c_itemKeyMessageBase + n, static_cast<uint32_t>(player.getId()));
}

void GameServer::pressViewKeys(VDPlayer& player, const PlayerInput& input) {
    world::ICameraObject* camera = player.getCamera();
    if (!camera) return;
    if (input.isPressed(io::c_PIToggleCameraMode)) {
        if (m_rules.allowNoseCam && camera->getViewMode() == c_insideViewMode && !camera->getUseHudOffset() &&
            hasNosePosition(*camera))
            camera->setViewMode(c_insideViewMode, 0, true);
        else
            cycleViewMode(*camera);
    }
    if (input.isPressed(io::c_PICameraMode1)) {
        const bool toggleNose = m_rules.allowNoseCam && camera->getViewMode() == c_insideViewMode;
        camera->setViewMode(c_insideViewMode, 0, toggleNose && !camera->getUseHudOffset());
    }
    for (uint32_t key = 1; key < 4; ++key)
        if (input.isPressed(io::c_PICameraMode1 + key)) camera->setViewMode(c_cameraModeKeyViews[key], 0, false);
}

void GameServer::cycleViewMode(world::ICameraObject& camera) {
    const int32_t current = ((camera.getViewMode() % c_viewModeCount) + c_viewModeCount) % c_viewModeCount;
    // The present mode comes last; a camera that takes none of them stays as it is.
    for (int32_t step = 1; step <= c_viewModeCount; ++step)
        if (camera.setViewMode((current + step) % c_viewModeCount, 0, false)) return;
}

}  // namespace kesk::vd
