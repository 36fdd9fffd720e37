#pragma once
#include <cstdint>
#include <string>

#include "Engine/World/Physics/IPhysicsSystem.h"

namespace kesk::orn2::world {

// The constants of the simulated world every moving body reads. Nothing is checked or clamped on setting.
class BasicPhysicsSystem : public IPhysicsSystem {
    VD_IMPLEMENT_REFCOUNT

public:
    static constexpr float c_defaultGravity = -14.73f;
    static constexpr float c_defaultAirDensityZeroAtHeight = 1000.0f;

    IBase* queryInterface(uint32_t interfaceId) override;
    float getGravity() override { return m_gravity; }
    void setGravity(float gravity) override { m_gravity = gravity; }
    const Vec3& getWind() override { return m_wind; }
    void setWind(float x, float y, float z) override { m_wind = Vec3(x, y, z); }
    float getAirDensityZeroAtHeight() override { return m_airDensityZeroAtHeight; }
    void setAirDensityZeroAtHeight(float height) override { m_airDensityZeroAtHeight = height; }
    // The node manager's listing of the root bodies; empty without a manager.
    std::string listProperties() override;

protected:
    ~BasicPhysicsSystem() override = default;

private:
    float m_gravity = c_defaultGravity;
    Vec3 m_wind;
    float m_airDensityZeroAtHeight = c_defaultAirDensityZeroAtHeight;
};

}  // namespace kesk::orn2::world
