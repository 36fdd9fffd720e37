/*
 * Gives replication tests a projectile whose flight flags follow activate, detonate and explode,
 * and which logs those calls in order. Activation succeeds only between flights, and either way of
 * ending one frees the object for the next.
 */
#pragma once
#include <cstdint>
#include <string>

#include "Engine/World/IProjectileReplication.h"
#include "ReplicationFakes.h"

namespace nettest {

// A projectile that keeps its flight as its class does: one flight at a time, each activation counted.
class FakeProjectile : public ReplicatedObject, public IProjectileReplication {
public:
    using ReplicatedObject::ReplicatedObject;
    bool isEnded() const override { return ended; }
    bool isExploded() const override { return exploded; }
    Vec3 getLaunchPosition() const override { return launch; }
    void setLaunchPosition(const Vec3& p) override { launch = p; }
    int32_t getActivationCounter() const override { return counter; }
    int32_t getShooterId() const override { return shooterId; }
    int32_t getShooterTeam() const override { return shooterTeam; }
    void setShooter(int32_t id, int32_t team) override { shooterId = id, shooterTeam = team; }
    int32_t getDamageType() const override { return damageType; }
    // A call during a flight is logged but changes nothing else, so the counter counts flights and
    // not calls. Success resets the shooter's id to -1 but not the team, so setShooter has to
    // follow.
    bool activate() override {
        calls += "activate ";
        if (active) return false;
        active = true;
        ended = exploded = false;
        shooterId = -1;
        ++counter;
        return true;
    }
    void detonate() override {
        calls += "detonate ";
        if (active) ended = true;
        active = false;
    }
    // After a detonate, or before the first flight, `ended` is already true and `exploded` stays
    // false.
    void explode() override {
        calls += "explode ";
        if (ended) return;
        ended = exploded = true;
        active = false;
    }

    bool active = false, ended = true, exploded = false;
    Vec3 launch;
    int32_t counter = 0, shooterId = -1, shooterTeam = -1, damageType = 1;
    std::string calls;
};

}  // namespace nettest
