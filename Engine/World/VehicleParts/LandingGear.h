#pragma once
#include <cstdint>

#include "Engine/Core/Vec3.h"
#include "Engine/World/ObjTemplVehicleModule.h"
#include "Engine/World/RotationalBundle.h"

namespace kesk::orn2::world {

// When a plane's undercarriage comes down and goes up: two heights and two throttles.
class LandingGearTemplate : public RotationalBundleTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);

    uint32_t getClassId() override { return CID_LandingGearTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Null, with the pool's own report, when the object pool is missing or full.
    IObject* createObject() override;
    bool saveAsScript(io::IStream* out) override;

    // Below it the gear may come down.
    float m_gearDownHeight = 30.0f;
    // Above it the gear may go up.
    float m_gearUpHeight = 20.0f;
    // At or below this throttle the gear may come down.
    float m_gearDownEngineInput = 0.65f;
    // At or above this throttle the gear may go up.
    float m_gearUpEngineInput = 0.85f;

protected:
    LandingGearTemplate() = default;
    ~LandingGearTemplate() override = default;
};

// A plane's retractable undercarriage: it comes down near the ground at low throttle and goes up high at high
// throttle, and in between keeps its state, so it does not flap. It turns toward its upper rotation limits while
// up and its lower ones while down.
class LandingGear : public RotationalBundle {
public:
    explicit LandingGear(LandingGearTemplate* objectTemplate);

    void update(float dt, uint32_t updateFlags) override;

    LandingGearTemplate* getGearTemplate() const;
    // The gear's height over the ground or the water, whichever is higher.
    float heightAboveSurface();
    // The throttle of the first engine from the part upward; without one, the template's gear-down throttle.
    float engineThrottle();
    // Whether the gear is up after a look at the height and the throttle: down is tested first, then up.
    static bool nextRetracted(bool retracted, float height, float throttle, const LandingGearTemplate& t);

    bool m_retracted = false;
    // The rotation at the previous update: the gear moves while it changes.
    Vec3 m_lastRotation;

protected:
    ~LandingGear() override = default;

private:
    // The raising and lowering sounds; the server has no sound, so this does nothing there.
    void updateGearSound();
};

static_assert(sizeof(LandingGear) <= c_objectPoolElementSize, "LandingGear does not fit objectPool");

}  // namespace kesk::orn2::world
