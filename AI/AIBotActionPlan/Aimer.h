#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::vd::ai {

// The bots' aim solver: from where the target is relative to the muzzle, how fast it moves relative to the shooter
// and the projectile's ballistics, the launch direction that meets it, with the lead for its motion and the drop of
// the shot. The target moves in a straight line at constant relative velocity from the stored sample; the
// projectile leaves at `projectileSpeed` and accelerates at (drag · L + (0, gravity, 0)) / (1 - drag), L its
// launch velocity (drag must stay below 1). A plain value, embedded by value; the callers write the three ballistic
// fields before each solve. Angles in radians, times in AI seconds.
class Aimer {
public:
    // The search's pitch limits (0.49 π) and its lob start (0.48 π), and the most iterations a solve takes.
    static constexpr double c_pitchLimit = 1.5393804430961608;
    static constexpr float c_pitchLimitFloat = 1.5393804f;
    static constexpr float c_lobStart = 1.5079645f;
    static constexpr uint32_t c_iterationCap = 1024;

    // Kept false: a sample less than a millisecond after the last accepted one (the first is always taken).
    bool update(const orn2::Vec3& relativePosition, const orn2::Vec3& relativeVelocity, float time);
    void predictRelativePosition(float time, orn2::Vec3& out) const;
    // The launch direction for a shot fired at `time`: the pitch stepped and then halved (budget precision · 8 + 2
    // halvings, first step π / (precision · 60 + 5)) until it brackets the target. On success `outDir` is the unit
    // direction, `outTarget` the predicted relative target at impact and *outHitTime the impact time. False when the
    // target is never bracketed, a prediction is not finite, the pitch must pass a limit it has reached, or the
    // target stands straight above or below the muzzle. `outTarget` is overwritten either way.
    bool computeAim(float time, float precision, bool lob, orn2::Vec3& outDir, orn2::Vec3& outTarget,
                    float* outHitTime);
    // Displacement from the muzzle after t seconds along the unit direction.
    void projectilePosition(orn2::Vec3& out, const orn2::Vec3& dir, float t) const;
    // The time after the sample at which a shot along `dir` passes closest to the target, and its displacement
    // then; false when no such time lies at or after the sample.
    bool findClosestApproach(const orn2::Vec3& dir, orn2::Vec3& outProjectile, float& outTime) const;
    float getHalfFlightTime() const { return halfFlightTime; }
    // The iterations the last `computeAim` ran.
    uint32_t getLastIterations() const { return lastIterations; }

    float drag = 0.0f;
    float gravity = 0.0f;
    float projectileSpeed = 1.0f;
    float sampleTime = 0.0f;
    float lastSampleTime = 0.0f;
    orn2::Vec3 relativePosition;
    orn2::Vec3 relativeVelocity;
    uint32_t sampleCount = 0;
    float halfFlightTime = 0.0f;
    uint32_t lastIterations = 0;

private:
    orn2::Vec3 acceleration(const orn2::Vec3& launch) const;
};

}  // namespace kesk::vd::ai
