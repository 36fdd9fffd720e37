#pragma once
#include "Engine/World/Physics/PhysicsNode.h"

namespace kesk::orn2::world {

class SpringTemplate;

// The node of a wheel on its suspension. Each tick it measures how far the collision response pushed the wheel
// from its rest place, hands the spring and damper force to the vehicle's root at the wheel's anchor and puts the
// wheel back. What the collision response gives the wheel stays on this node: it forwards nothing.
class PhysicsSpring : public PhysicsNode {
public:
    // Takes the template's damping and strength.
    explicit PhysicsSpring(SpringTemplate* springTemplate);

    void update(float dt) override;

    void setRestOffset(const Vec3& offset) { m_restOffset = offset; }
    const Vec3& getRestOffset() const { return m_restOffset; }
    // The displacement the last update measured; a received one replaces it until the next.
    const Vec3& getPreviousDisplacement() const { return m_previousDisplacement; }
    void setPreviousDisplacement(const Vec3& displacement) { m_previousDisplacement = displacement; }

    float m_damping;
    float m_strength;
    // The wheel's share of its engine's load, written by the wheel's friction step.
    float m_wheelFeedback = 0.0f;

protected:
    ~PhysicsSpring() override = default;

private:
    // The wheel's place on its parent.
    Vec3 m_restOffset;
    Vec3 m_previousDisplacement;
};

static_assert(sizeof(PhysicsSpring) <= c_physicsNodeElementSize);

}  // namespace kesk::orn2::world
