#pragma once

namespace kesk::orn2::world {

// How fast an engine's node drives the parts on it, which scrolls the texture of animated bundles on a track. The
// engine's physics node (Physics/PhysicsEngine.h) answers it.
class IEngineDrive {
public:
    virtual float getDriveSpeed() = 0;
    // The drive's multiplier for a part at that lateral offset, as the engine steers.
    virtual float getSideFactor(float side) = 0;

protected:
    ~IEngineDrive() = default;
};

}  // namespace kesk::orn2::world
