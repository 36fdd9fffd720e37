#pragma once
#include <cstdint>
#include <string>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IPhysicsSystem = 50130;
constexpr uint32_t CID_BasicPhysicsSystem = 50131;

// The constants of the basic physics system that the console reads and sets.
class IPhysicsSystem : public IBase {
public:
    virtual float getGravity() = 0;
    virtual void setGravity(float gravity) = 0;
    virtual const Vec3& getWind() = 0;
    virtual void setWind(float x, float y, float z) = 0;
    virtual float getAirDensityZeroAtHeight() = 0;
    virtual void setAirDensityZeroAtHeight(float height) = 0;
    virtual std::string listProperties() = 0;

protected:
    ~IPhysicsSystem() override = default;
};

// The "BasicPhysicsSystem" singleton; null while none exists.
extern IPhysicsSystem* basicPhysicsSystem;

}  // namespace kesk::orn2::world
