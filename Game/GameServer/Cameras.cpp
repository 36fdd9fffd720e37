/*
 * Steers players' cameras in two cases: a timed look at a destroyed vehicle, and the follow of an
 * object. The first takes the player out of the wreck and, if that puts it back in its earlier
 * vehicle, starts a trace there and tells the client. Both follow requests go through
 * followWithCamera; an object that is not found leads to endCameraFollow instead, which acts only
 * while m_follow, shared by them, holds a followed id.
 */
#include "Game/GameServer/Cameras.h"

#include <cstdint>
#include <vector>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Mat4.h"
#include "Engine/Core/Vec3.h"
#include "Engine/World/ICameraObject.h"
#include "Engine/Object/IObject.h"
#include "Engine/Object/IObjectManager.h"
#include "Engine/Object/IObjectTemplate.h"
#include "Engine/World/IPlayerControlObject.h"
#include "Engine/World/IPlayerControlObjectTemplate.h"
#include "Engine/World/Networkable/NetworkManager.h"
#include "Engine/World/Networkable/NetworkableBase.h"
#include "Game/ClientConnection/ClientConnection.h"
#include "Game/Connection/GameEventManager.h"
#include "Game/GameEvents/ObjectEvents.h"
#include "Game/GameServer/GameServer.h"
#include "Game/GameServer/PacketPump.h"
#include "Game/Players/VDPlayer.h"

namespace kesk::vd {

using namespace kesk::orn2;

namespace {

// Goes from the control to its object and on to that object's template; a null or a template of
// another kind on the way gives null.
world::IPlayerControlObjectTemplate* controlTemplateOf(world::IPlayerControlObject* control) {
    auto* object = control ? queryAs<world::IObject>(control, world::IID_IObject) : nullptr;
    return object && object->m_template ? queryAs<world::IPlayerControlObjectTemplate>(
                                              object->m_template, world::IID_IPlayerControlObjectTemplate)
                                        : nullptr;
}

world::IObject* objectOfId(int32_t objectId) {
    if (objectId < 0 || !world::objectManager) return nullptr;
    const auto id = static_cast<world::ObjectId>(objectId);
    world::IObject* object = world::objectManager->getCollidingObjectById(id);
    return object ? object : world::objectManager->getNonCollidingObjectById(id);
}

}  // namespace

void Cameras::sendVehicleDeathCamera(world::IObject* destroyed, VDPlayer* player,
                                     world::IPlayerControlObject* destroyedControl) {
    if (!destroyed || !player) return;
    // Read before the exit, so that the check below compares the new vehicle with the id as it
    // stood beforehand.
    const int32_t returnTo = player->getReEntryId();
    // A player that came back to this vehicle lands in the one it came from.
    m_server.getSeats().exitVehicle(player, false);
    world::IPlayerControlObjectTemplate* settings = controlTemplateOf(destroyedControl);
    const float delay = settings ? settings->getCameraDelayTime() : 0.0f;
    // Without settings the delay is 0 and the call ends here, which is why settings can be used
    // unchecked further down.
    if (!(delay > 0.0f)) return;
    world::IObject* back = player->getVehicle();
    if (!back || returnTo == -1 || back->m_id != static_cast<world::ObjectId>(returnTo)) return;
    world::IPlayerControlObject* position = world::findControlObjectAbove(back);
    if (!position || position->getCameras().empty() || !position->getCameras().front()) return;
    Mat4 view = destroyed->getTransform();
    // Row 3 is the position, moved back along row 2: from (5, 0, 20) with row 2 (0, 0, 1) and
    // distance 10 the view starts at (5, 0, 10).
    view.setRow(3, sub(view.row(3), scale(view.row(2), settings->getCameraDelayDistance())));
    position->getCameras().front()->startTrace(view, delay);
    PacketPump* pump = m_server.getPacketPump();
    ClientConnection* connection = pump ? pump->findConnectionByPlayerId(player->getId()) : nullptr;
    // The trace has started by now; a player without an admitted connection just gets no event.
    if (!connection || !GameServer::isAdmitted(*connection)) return;
    SetTempCameraEvent event;
    event.m_networkId = world::networkIdOf(back);
    sendGameEvent(connection->getGameEventManager(), event);
}

void Cameras::followObjectWithCamera(int32_t objectId) {
    VDPlayer* local = toVDPlayer(findLocalPlayer());
    if (!local) return;
    if (world::IObject* object = objectOfId(objectId))
        followWithCamera(*local, object, false);
    else
        endCameraFollow();
}

void Cameras::requestScoutCamera(uint16_t networkId, uint8_t playerId) {
    world::IObject* object = networkId != 0 && io::networkManager ? io::networkManager->getObject(networkId) : nullptr;
    if (!object) {
        endCameraFollow();
        return;
    }
    if (VDPlayer* player = findVDPlayer(playerId)) followWithCamera(*player, object, true);
}

void Cameras::followWithCamera(VDPlayer& player, world::IObject* object, bool scout) {
    world::IPlayerControlObject* position = world::findControlObjectAbove(player.getVehicle());
    world::ICameraObject* camera = player.getCamera();
    if (!position || !position->isArtPos() || !camera) return;
    // Must come before the view mode is set: follow reads the current mode to keep it, and after
    // the switch it would find a follow already running and keep nothing.
    const bool saved = m_follow.follow(*camera, object->getTransform(), player.getRenderView());
    if (scout) {
        if (saved) camera->setViewMode(CameraFollow::c_followViewMode, 0, false);
        return;
    }
    // The id is recorded only when the camera accepts the mode.
    if (camera->setViewMode(CameraFollow::c_followViewMode, 0, false))
        m_follow.setFollowedId(static_cast<int32_t>(object->m_id));
}

void Cameras::endCameraFollow() {
    if (m_follow.getFollowedId() == CameraFollow::c_nothingFollowed) return;
    VDPlayer* local = toVDPlayer(findLocalPlayer());
    if (!local) return;
    world::IPlayerControlObject* position = world::findControlObjectAbove(local->getVehicle());
    world::ICameraObject* camera = local->getCamera();
    // Leaving early keeps the followed id, so a later call can still restore the camera.
    if (!position || !position->isArtPos() || !camera) return;
    m_follow.restore(*camera, local->getRenderView());
}

}  // namespace kesk::vd
