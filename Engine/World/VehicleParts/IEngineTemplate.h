#pragma once
#include <cstdint>

#include "Engine/Core/IBase.h"
#include "Engine/Core/Vec3.h"

namespace kesk::orn2::world {

constexpr uint32_t IID_IEngineTemplate = 574000;
constexpr uint32_t CID_EngineTemplate = 38006;
constexpr uint32_t CID_EngineNetworkable = 39011;

// The engine types are bit sets; these are the bits the engine and its node read.
enum EngineTypeBit : int32_t {
    c_engineThrust = 1,
    c_engineGroundDrive = 2,
    c_engineTracks = 4,
    c_engineWater = 8,
    c_engineSelfStarting = 16,
};

// The named types scripts pass ("ObjectTemplate.setEngineType c_ETCar").
constexpr int32_t c_ETPlane = 1;
constexpr int32_t c_ETCar = 2;
constexpr int32_t c_ETTank = 6;
constexpr int32_t c_ETShip = 9;
constexpr int32_t c_ETRocket = 17;
constexpr int32_t c_ETTorpedo = 25;
// Types above this are not kept.
constexpr int32_t c_largestEngineType = 26;

// What others ask of an engine template through the class registry's interface.
class IEngineTemplate : public IBase {
public:
    // Kept only within 0..26.
    virtual void setEngineType(int32_t type) = 0;
    virtual int32_t getEngineType() = 0;
    virtual const Vec3& getMaxRotation() const = 0;

protected:
    ~IEngineTemplate() override = default;
};

}  // namespace kesk::orn2::world
