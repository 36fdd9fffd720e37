#include "Engine/World/Networkable/FreeCameraNetworkable.h"

#include "Engine/World/FreeCamera.h"

namespace kesk::orn2::world {

namespace {

using T = FreeCameraNetworkableTraits;

bool has(uint32_t mask, uint8_t bit) { return (mask & (1u << bit)) != 0; }

}  // namespace

void T::capture(IObject* object, Record& r) {
    captureTransform(object, r.rotation, r.position);
    if (auto* camera = dynamic_cast<FreeCamera*>(object)) r.followedPlayerId = camera->getFollowedPlayerId();
    r.freeFlight = FreeCamera::m_enableFreeCamera;
}

void T::applyRead(IObject* object, const Record& r, uint32_t mask, bool, bool) {
    if (has(mask, c_followedPlayerBit))
        if (auto* camera = dynamic_cast<FreeCamera*>(object)) camera->setFollowedPlayerId(r.followedPlayerId);
    if (has(mask, c_freeFlightBit)) FreeCamera::m_enableFreeCamera = r.freeFlight;
}

bool T::beforePredict(IObject*, PredictionMode, Record& newest, const Record* previous, bool) {
    newest.velocity = Vec3();
    if (!previous || !(newest.timeStamp > previous->timeStamp)) return true;
    const float perSecond = 1000.0f / (newest.timeStamp - previous->timeStamp);
    newest.velocity = Vec3((newest.position.x - previous->position.x) * perSecond,
                           (newest.position.y - previous->position.y) * perSecond,
                           (newest.position.z - previous->position.z) * perSecond);
    return true;
}

}  // namespace kesk::orn2::world
