#pragma once
// A client's projectile: it keeps its flights as the server's does, so that the reads of its ghost start and end
// them, and shows the shooter the ghost names.
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/World/CompositeObject.h"
#include "Engine/World/IProjectileReplication.h"

namespace vdtest {

class ReplicaShell final : public kesk::orn2::world::PlayerObject, public kesk::orn2::world::IProjectileReplication {
public:
    ReplicaShell() : PlayerObject(nullptr) {}
    bool isEnded() const override { return ended; }
    bool isExploded() const override { return exploded; }
    kesk::orn2::Vec3 getLaunchPosition() const override { return launch; }
    void setLaunchPosition(const kesk::orn2::Vec3& p) override { launch = p; }
    int32_t getActivationCounter() const override { return flights; }
    int32_t getShooterId() const override { return shooterId; }
    int32_t getShooterTeam() const override { return shooterTeam; }
    void setShooter(int32_t id, int32_t team) override {
        shooterId = id;
        shooterTeam = team;
    }
    int32_t getDamageType() const override { return 0; }
    bool activate() override {
        if (active) return false;
        active = true;
        ended = exploded = false;
        ++flights;
        return true;
    }
    void detonate() override {
        if (active) ended = true;
        active = false;
    }
    void explode() override {
        if (ended) return;
        ended = exploded = true;
        active = false;
    }

    bool active = false, ended = true, exploded = false;
    kesk::orn2::Vec3 launch;
    int32_t flights = 0;
    int32_t shooterId = -1;
    int32_t shooterTeam = -1;
};

}  // namespace vdtest
