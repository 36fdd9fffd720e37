#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

// What a rotational-bundle template tells of how its parts turn. Parts of two such templates that turn alike
// share one replication slot; the network manager reaches these through this view so it needs no template class.
class IRotationalBundleSettings {
public:
    virtual bool getAutomaticReset() const = 0;
    virtual int32_t getInputToYaw() const = 0;
    virtual int32_t getInputToPitch() const = 0;
    virtual int32_t getInputToRoll() const = 0;
    virtual const Vec3& getMaxRotation() const = 0;
    virtual const Vec3& getMinRotation() const = 0;
    virtual const Vec3& getMaxSpeed() const = 0;
    virtual const Vec3& getAcceleration() const = 0;

protected:
    ~IRotationalBundleSettings() = default;
};

}  // namespace kesk::orn2::world
