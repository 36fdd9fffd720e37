#pragma once
#include <cstdint>

#include "Engine/World/IEngineDrive.h"
#include "Engine/World/Physics/PhysicsNode.h"
#include "Engine/World/VehicleParts/IEngineTemplate.h"

namespace kesk::orn2::world {

class EngineTemplate;
class IObjectTemplate;

// The node of an engine part. It never moves itself: it keeps the vehicle awake while the throttle is open,
// pushes the root for thrust and water engines, gathers the load the driven wheels report and turns the
// propeller. The engine part writes the throttle, steering, brake and gear each tick; the wheels' friction reads
// them.
class PhysicsEngine : public PhysicsNode, public IEngineDrive {
public:
    PhysicsEngine() = default;

    void update(float dt) override;

    // Null when the template is no engine template.
    void setTemplate(IObjectTemplate* objectTemplate);
    EngineTemplate* getTemplate() const { return m_template; }
    // The engine part calls it when it starts running.
    void start() {}

    // 3.5 x differential over the gear curve at the gear's share of the top gear.
    float getGearFactor() const;
    // The torque curve at the throttle's percentage, times the torque.
    float getThrottleTorque() const;
    // The throttle of the wheel on that side (the x of its place on its parent): tracks steer by it.
    float getSideThrottle(float side) const;
    // The drive the parts on the engine follow (a track's texture scrolls with it): the throttle, times for a
    // part at that side the multiplier a tracked engine steers by (1 elsewhere and on the centre line).
    float getDriveSpeed() override { return m_throttle; }
    float getSideFactor(float side) override { return steeringFactor(side); }
    bool hasTracks() const { return hasType(c_engineTracks); }
    // The wheel's load along its drive, in throttle units; gathered into the wheel feedback, and answered.
    float addWheelFeedback(const Vec3& force, const Vec3& direction) {
        return addWheelFeedback(force, direction, getGearFactor());
    }
    // The same with the gear factor the caller has worked out already.
    float addWheelFeedback(const Vec3& force, const Vec3& direction, float gearFactor);

    float m_throttle = 0.0f;
    float m_wheelFeedback = 0.0f;
    float m_previousFeedback = 0.0f;
    float m_feedbackCount = 0.0f;
    float m_steer = 0.0f;
    bool m_brake = false;
    // The share of the gear change time still to run; it only delays the first upshift.
    float m_gearChangeTimer = 1.0f;
    int32_t m_gear = 1;

protected:
    ~PhysicsEngine() override = default;

private:
    bool hasType(int32_t bits) const;
    float steeringFactor(float side) const;
    // Thrust along the node's forward axis, unless the water says otherwise.
    void push();
    void turnPropeller();

    EngineTemplate* m_template = nullptr;
};

static_assert(sizeof(PhysicsEngine) <= c_physicsNodeElementSize);

}  // namespace kesk::orn2::world
