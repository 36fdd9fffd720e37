#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {
class IObject;
}

namespace kesk::vd::ai {

// What a bot learns of the last projectile it fired, for the aimer, which reads it and keeps its correction in
// it. The collision handler follows one projectile per bot at a time.
struct ShotFeedback {
    uint32_t projectileId = 0;
    // The followed projectile struck the fire target's object.
    bool targetHit = true;
    // A newly fired projectile may be followed.
    bool readyForShot = true;
    bool following = false;
    orn2::Vec3 launchPoint;
    orn2::Vec3 impactPoint;
    orn2::Vec3 aimCorrection;
    // Handed to the collision handler, which measures a followed projectile's travel against the distance from
    // its start to this point: the aim point of the aim statement's last solution, without its correction. Each
    // solve overwrites it, so a result is measured against `trackedPoint`, the copy taken when the shot left.
    orn2::Vec3 trackingPoint;
    // -1.0 while there is none.
    float impactTime = -1.0f;
    // The world object of the current fire target; null for none.
    const orn2::world::IObject* targetObject = nullptr;
    // A result waits for the aimer, which clears it once used.
    bool resultPending = false;
    // The result came from the pass test: the projectile travelled farther than the tracking distance.
    bool passedTracking = false;
    // The followed projectile's last position, its position at the tracking distance, and the aim point it was
    // fired at.
    orn2::Vec3 lastTrackedPoint;
    orn2::Vec3 passPoint;
    orn2::Vec3 trackedPoint;
    float peakHeight = 0.0f;
};

}  // namespace kesk::vd::ai
