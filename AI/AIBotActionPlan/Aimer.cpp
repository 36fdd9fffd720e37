/*
 * Finds the launch direction that makes a ballistic shot meet a target moving at constant relative
 * velocity. A caller sets drag, gravity and projectileSpeed, passes a sample to update, then calls
 * computeAim, which walks the pitch and predicts the target anew for each trial flight time. The
 * stored sample also feeds predictRelativePosition and findClosestApproach, so it has to come
 * first. Positions are relative to the muzzle throughout.
 */
#include "AI/AIBotActionPlan/Aimer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "AI/AIBotActionPlan/BAPStatement.h"
#include "Engine/Geom/Math/Polynomial.h"

namespace kesk::vd::ai {

using orn2::Vec3;

namespace aimer {
namespace {

constexpr float c_pi = 3.1415927f;

// sin and cos of a runaway angle are worthless; the search keeps them bounded.
float boundedAngle(float angle) { return std::clamp(angle, -1000.0f, 1000.0f); }

float horizontalLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace
}  // namespace aimer

bool Aimer::update(const Vec3& relPos, const Vec3& relVel, float time) {
    writeBreadcrumb("AIBotActionPlan/Aimer", 75);
    // A refused sample leaves the older position, velocity and time together, so predictions go on
    // from a matching set. A clock that steps back is refused too.
    if (sampleCount != 0 && time <= lastSampleTime + 0.001f) return false;
    relativePosition = relPos;
    relativeVelocity = relVel;
    sampleTime = lastSampleTime = time;
    ++sampleCount;
    return true;
}

void Aimer::predictRelativePosition(float time, Vec3& out) const {
    writeBreadcrumb("AIBotActionPlan/Aimer", 261);
    out = orn2::add(relativePosition, orn2::scale(relativeVelocity, time - sampleTime));
}

Vec3 Aimer::acceleration(const Vec3& launch) const {
    // computeAim spells out the vertical part of this formula itself, so a change here must be
    // made there too.
    return orn2::scale(orn2::add(orn2::scale(launch, drag), Vec3(0.0f, gravity, 0.0f)), 1.0f / (1.0f - drag));
}

void Aimer::projectilePosition(Vec3& out, const Vec3& dir, float t) const {
    const Vec3 launch = orn2::scale(dir, projectileSpeed);
    out = orn2::add(orn2::scale(launch, t), orn2::scale(acceleration(launch), t * t * 0.5f));
}

bool Aimer::computeAim(float time, float precision, bool lob, Vec3& outDir, Vec3& outTarget, float* outHitTime) {
    writeBreadcrumb("AIBotActionPlan/Aimer", 111);
    lastIterations = 0;
    predictRelativePosition(time, outTarget);
    float d = aimer::horizontalLength(outTarget);
    float pitch = std::atan2(outTarget.y, d);
    if (lob) pitch = (pitch + c_lobStart) * 0.5f;
    // Precision 1 gives a first step of π / 65, about 0.048 rad, and 10 halvings, which end near
    // 0.00005 rad.
    float step = aimer::c_pi / (precision * 60.0f + 5.0f);
    const int32_t budget = static_cast<int32_t>(precision * 8.0f + 2.0f);
    int32_t firstDir = 0;
    bool bisecting = false;
    uint32_t iterations = 0;
    int32_t halvings = 0;
    float hitTime = time;
    writeBreadcrumb("AIBotActionPlan/Aimer", 131);
    while (budget > 0 && halvings < budget) {
        const float angle = aimer::boundedAngle(pitch);
        // The distance comes from the previous pass, so the lead settles along with the pitch: at
        // pitch 0, drag 0 and speed 100, a target 50 away gives 0.5 s, and if it recedes at 10 the
        // next pass uses 55.
        const float flight = (1.0f - drag) * d / (std::cos(angle) * projectileSpeed);
        halfFlightTime = 0.5f * flight;
        const float vy = std::sin(angle) * projectileSpeed;
        const float height = vy * flight + flight * flight * (drag * vy + gravity) * 0.5f / (1.0f - drag);
        hitTime = time + flight;
        predictRelativePosition(hitTime, outTarget);
        d = aimer::horizontalLength(outTarget);
        if (!std::isfinite(d) || !std::isfinite(outTarget.y)) return false;
        writeBreadcrumb("AIBotActionPlan/Aimer", 183);
        if (height - outTarget.y >= 0.0f) {
            if (double(pitch) <= -c_pitchLimit) return false;
            if (firstDir == 0)
                firstDir = -1;
            else if (firstDir > 0)
                bisecting = true;
            // From the first reversal on, each step is halved, whichever way it goes, so the pitch
            // closes in on the crossing.
            if (bisecting) step *= 0.5f;
            pitch -= step;
            if (double(pitch) < -c_pitchLimit) pitch = -c_pitchLimitFloat;
        } else {
            if (double(pitch) >= c_pitchLimit) return false;
            if (firstDir == 0)
                firstDir = 1;
            else if (firstDir < 0)
                bisecting = true;
            if (bisecting) step *= 0.5f;
            pitch += step;
            if (double(pitch) > c_pitchLimit) pitch = c_pitchLimitFloat;
        }
        ++iterations;
        lastIterations = iterations;
        // Halvings count only after a reversal, so this cap bounds the stepping before it.
        if (iterations > c_iterationCap) break;
        if (bisecting) ++halvings;
    }
    writeBreadcrumb("AIBotActionPlan/Aimer", 229);
    if (!bisecting) {
        writeBreadcrumb("AIBotActionPlan/Aimer", 239);
        return false;
    }
    // Straight above or below the muzzle the bearing is undefined.
    if (!(d > 0.0f)) return false;
    // Dividing by d gives the ground part the length cos(pitch): a target at x 30, z 40 with cos
    // 0.8 and sin 0.6 yields (0.48, 0.6, 0.64).
    const float c = std::cos(aimer::boundedAngle(pitch)) / d;
    outDir = Vec3(outTarget.x * c, std::sin(aimer::boundedAngle(pitch)), outTarget.z * c);
    if (orn2::lengthSquared(outDir) < 0.9f) return false;
    if (outHitTime) *outHitTime = hitTime;
    return true;
}

bool Aimer::findClosestApproach(const Vec3& dir, Vec3& outProjectile, float& outTime) const {
    const Vec3 launch = orn2::scale(dir, projectileSpeed);
    const Vec3 a = acceleration(launch);
    const Vec3 w = orn2::sub(launch, relativeVelocity);
    const Vec3& p = relativePosition;
    // The derivative of the squared distance, constant term first. For a still target 100 ahead,
    // speed 50 and no acceleration it is -10000 + 5000 t, zero at t = 2.
    const orn2::geom::Polynomial derivative{-2.0f * orn2::dot(p, w), 2.0f * (orn2::dot(w, w) - orn2::dot(p, a)),
                                            3.0f * orn2::dot(w, a), orn2::dot(a, a)};
    std::vector<float> roots;
    orn2::geom::solvePolynomial(derivative, roots);
    float best = 3.4028235e38f;
    bool found = false;
    for (float t : roots) {
        // A root may be a farthest point as well as a nearest one, so the distances are compared
        // below; negative and NaN times are dropped.
        if (!(t >= 0.0f)) continue;
        Vec3 projectile;
        projectilePosition(projectile, dir, t);
        const Vec3 target = orn2::add(relativePosition, orn2::scale(relativeVelocity, t));
        const float apart = orn2::distanceSquared(target, projectile);
        if (apart < best) {
            best = apart;
            outTime = t;
            outProjectile = projectile;
            found = true;
        }
    }
    return found;
}

}  // namespace kesk::vd::ai
