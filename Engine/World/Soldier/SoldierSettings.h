#pragma once
#include <array>

namespace kesk::orn2::world {

// The values every soldier shares: the walking speeds by stance (0 standing, 1 crouching, 2 lying), the walk factor
// and the share of the lower body's camera shake. Readers take the current value each time.
//
// Seam: the "Soldier.*" commands that set them (setForwardSpeed, setStrafeSpeed, setWalkSpeedFactor,
// cameraShakeFactor) come with the soldier's console commands; until then they keep their start-up values.
struct SoldierSettings {
    // Forward, then backward, for each stance.
    std::array<std::array<float, 2>, 3> forwardSpeed{{{6.0f, 4.0f}, {2.0f, 2.0f}, {1.0f, 1.0f}}};
    std::array<float, 3> strafeSpeed{4.0f, 2.0f, 1.0f};
    float walkSpeedFactor = 0.33333334f;
    // Always within -1 .. 1.
    float cameraShakeFactor = 0.0f;
};

inline SoldierSettings soldierSettings;

}  // namespace kesk::orn2::world
