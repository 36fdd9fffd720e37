/*
 * Captures a camera's transform, followed player and free-flight flag. applyRead sets only the
 * last two, while the position and rotation stay in the record, where beforePredict adds a
 * velocity. The free-flight flag is a static of FreeCamera, so one value serves all cameras.
 */
#include "Engine/World/Networkable/FreeCameraNetworkable.h"

#include "Engine/World/FreeCamera.h"

namespace kesk::orn2::world {

void FreeCameraNetworkableTraits::capture(IObject* object, Record& r) {
    captureTransform(object, r.rotation, r.position);
    if (auto* camera = dynamic_cast<FreeCamera*>(object)) r.followedPlayerId = camera->getFollowedPlayerId();
    r.freeFlight = FreeCamera::m_enableFreeCamera;
}

void FreeCameraNetworkableTraits::applyRead(IObject* object, const Record& r, uint32_t mask, bool, bool) {
    if (has(mask, c_followedPlayerBit))
        if (auto* camera = dynamic_cast<FreeCamera*>(object)) camera->setFollowedPlayerId(r.followedPlayerId);
    if (has(mask, c_freeFlightBit)) FreeCamera::m_enableFreeCamera = r.freeFlight;
}

bool FreeCameraNetworkableTraits::beforePredict(IObject*, PredictionMode, Record& newest, const Record* previous,
                                                bool) {
    newest.velocity = Vec3();
    // Without an earlier record, or when time has not moved on, the velocity stays zero and the
    // division below is never reached.
    if (!previous || !(newest.timeStamp > previous->timeStamp)) return true;
    // Time stamps are in milliseconds: records 50 apart give a factor of 20, so 2 units of travel
    // become 40 per second.
    const float perSecond = 1000.0f / (newest.timeStamp - previous->timeStamp);
    newest.velocity = Vec3((newest.position.x - previous->position.x) * perSecond,
                           (newest.position.y - previous->position.y) * perSecond,
                           (newest.position.z - previous->position.z) * perSecond);
    return true;
}

}  // namespace kesk::orn2::world
