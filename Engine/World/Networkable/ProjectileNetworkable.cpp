/*
 * Replicates a projectile's flight. The capture methods fill a record from the object, applyRead
 * turns a received record into activate, detonate and explode calls, and predict places or moves
 * the object from the ring of records while the flight lasts.
 */
#include "Engine/World/Networkable/ProjectileNetworkable.h"

#include "Engine/World/IProjectileReplication.h"
#include "Engine/World/Physics/IPhysicsNode.h"
#include "Engine/Object/SimpleObjectGame.h"

namespace kesk::orn2::world {

namespace {

// Flights further apart than this are no base to move between.
constexpr float c_projectileBracketGap = 500.0f;

// Clears velocities and accelerations together, so that no leftover motion carries the node away
// from where it was just placed.
void stopProjectileNode(IPhysicsNode* node) {
    if (!node) return;
    const Vec3 zero;
    node->setVelocity(zero);
    node->setAcceleration(zero);
    node->setAngularVelocity(zero);
    node->setAngularAcceleration(zero);
    node->setFrictionAcceleration(zero);
    node->setFrictionAngularAcceleration(zero);
}

// A counter of 17 gives 1. applyRead tests only for a difference, so the wrap from 15 to 0 still
// counts as a new flight.
uint32_t activationCountOf(int32_t counter) { return static_cast<uint32_t>(counter % 16); }

}  // namespace

IProjectileReplication* ProjectileNetworkableTraits::bind(IObject* object) { return projectileReplicationOf(object); }

bool ProjectileNetworkableTraits::marksEveryChange(const View& v) { return v.bound && (v->m_flags & disabled); }

void ProjectileNetworkableTraits::capture(const View& v, Record& r) {
    captureTransform(v, r.rotation, r.position);
    if (IProjectileReplication* projectile = v.bound) {
        r.ended = projectile->isEnded();
        r.exploded = projectile->isExploded();
    }
}

// Reads r.position, so capture must have filled the record first.
void ProjectileNetworkableTraits::captureInit(const View& v, Record& r) {
    r.launchPosition = r.position;
    r.shooterId = -1;
    r.activationCount = 0;
    r.shooterTeam = 0;
    IProjectileReplication* projectile = v.bound;
    const bool listed = projectile && projectile->getDamageType() == c_listedDamageType;
    r.enabledFields = listed ? 0xFFFFFFFFu : c_commonFields;
}

void ProjectileNetworkableTraits::captureSnapshot(const View& v, Record& r) {
    IProjectileReplication* projectile = v.bound;
    if (!projectile) return;
    r.activationCount = activationCountOf(projectile->getActivationCounter());
    r.launchPosition = projectile->getLaunchPosition();
    r.shooterId = projectile->getShooterId();
    r.shooterTeam = static_cast<uint8_t>(projectile->getShooterTeam());
}

bool ProjectileNetworkableTraits::beforeRead(const View& v, uint32_t, bool& reset) {
    // A reset ends a running flight before applyRead activates or detonates the projectile by the
    // new record.
    if (reset && v.bound && !v.bound->isEnded()) v.bound->detonate();
    return true;
}

void ProjectileNetworkableTraits::applyRead(const View& v, const Record& r, uint32_t mask, bool reset, bool) {
    IObject* object = v;
    IProjectileReplication* projectile = v.bound;
    if (!projectile) return;
    bool activated = false;
    if (reset) {
        // A reset places the object at once; otherwise only an explosion does so here, and
        // movement is left to predict.
        applyTransform(object, r.rotation, r.position);
        stopProjectileNode(objectPhysicsNode(object));
        if (!r.ended) activated = projectile->activate();
        else projectile->detonate();
    } else {
        // A reused projectile fired again: its old flight ends and the new one starts in the same read.
        if (r.activationCount != r.previousActivationCount) projectile->detonate();
        // Runs for each record that is not ended, so its result, not the call itself, decides
        // whether addProjectile follows.
        if (!r.ended) activated = projectile->activate();
    }
    projectile->setLaunchPosition(r.launchPosition);
    if (has(mask, c_explodedBit) && r.exploded) {
        // Makes the explosion happen at the received place, not where predict had moved the
        // object.
        applyTransform(object, r.rotation, r.position);
        projectile->explode();
    }
    projectile->setShooter(r.shooterId, static_cast<int32_t>(r.shooterTeam));
    if (activated && projectile->getDamageType() == c_listedDamageType && simpleObjectGame)
        simpleObjectGame->addProjectile(object);
}

void ProjectileNetworkableTraits::predict(Kind& kind, float now) {
    IObject* object = kind.m_object;
    if (kind.m_resetPending || !kind.m_ring || !object) return;
    Record& newest = kind.m_ring[kind.m_newest];
    IProjectileReplication* projectile = kind.m_binding;
    // Without a binding the newest record's own flag tells whether the flight is over.
    if (projectile ? projectile->isEnded() : newest.ended) return;
    const PredictionMode mode = kind.m_info ? kind.m_info->getPredictionMode() : io::PMNone;
    IPhysicsNode* node = objectPhysicsNode(object);
    if (mode == io::PMNone) {
        applyTransform(object, newest.rotation, newest.position);
        stopProjectileNode(node);
        return;
    }
    if (mode != io::PMLinear) return;
    // Runs behind `now` by the interpolation time, which gives a record newer than t time to
    // arrive.
    const float t = now - static_cast<float>(interpolationTime());
    // Stays 0 without a mobile node or a second record, which leads to predictLinear. With a gap
    // of 600 and a newest stamp of 2000, the object waits at the newest position while t is at
    // most 2000.
    float gap = 0.0f;
    if (node && node->isMobile()) {
        newest.velocity = Vec3();
        if (kind.m_ringCount >= 2) {
            // Adding the ring size first keeps the index from falling below 0: from slot 0 it
            // steps back to the last slot.
            const Record& before = kind.m_ring[(kind.m_newest + Kind::c_ringSize - 1) % Kind::c_ringSize];
            gap = newest.timeStamp - before.timeStamp;
            if (gap > 0.0f) {
                // Stamps count milliseconds: a gap of 50 gives a factor of 20, so a move of 2
                // units becomes a velocity of 40.
                const float perSecond = 1000.0f / gap;
                newest.velocity = Vec3((newest.position.x - before.position.x) * perSecond,
                                       (newest.position.y - before.position.y) * perSecond,
                                       (newest.position.z - before.position.z) * perSecond);
            }
        }
        // Must come before setVelocity, since it zeroes the velocity too.
        stopProjectileNode(node);
        node->setVelocity(newest.velocity);
    }
    // The last two records further apart than a bracket may span leave it at the newest until it is due.
    if (t <= newest.timeStamp && !(gap < c_projectileBracketGap))
        applyTransform(object, newest.rotation, newest.position);
    else
        kind.predictLinear(t);
}

}  // namespace kesk::orn2::world
