#pragma once
#include <array>
#include <cstdint>

namespace kesk::orn2::world {

// The values every soldier shares: the lag allowance of the hit test, the walking speeds by stance (0 standing,
// 1 crouching, 2 lying), the walk factor and the share of the lower body's camera shake. Readers take the current
// value each time; the "Admin.collisionLatency" and "Soldier.*" commands set them.
struct SoldierSettings {
    // Seconds added to a shooter's ping.
    float collisionLatency = 0.1f;
    // Forward, then backward, for each stance.
    std::array<std::array<float, 2>, 3> forwardSpeed{{{6.0f, 4.0f}, {2.0f, 2.0f}, {1.0f, 1.0f}}};
    std::array<float, 3> strafeSpeed{4.0f, 2.0f, 1.0f};
    float walkSpeedFactor = 0.33333334f;
    // Always within -1 .. 1.
    float cameraShakeFactor = 0.0f;

    // A stance outside 0..2 changes nothing.
    void setForwardSpeed(int32_t stance, float forward, float backward) {
        if (stance < 0 || stance > 2) return;
        forwardSpeed[static_cast<size_t>(stance)] = {forward, backward};
    }
    void setStrafeSpeed(int32_t stance, float speed) {
        if (stance < 0 || stance > 2) return;
        strafeSpeed[static_cast<size_t>(stance)] = speed;
    }
    // Held to -1 .. 1.
    void setCameraShakeFactor(float factor) {
        cameraShakeFactor = factor;
        if (cameraShakeFactor > 1.0f) cameraShakeFactor = 1.0f;
        if (cameraShakeFactor < -1.0f) cameraShakeFactor = -1.0f;
    }
};

inline SoldierSettings soldierSettings;

}  // namespace kesk::orn2::world
