#pragma once
#include "Engine/Core/Mat4.h"
#include "Engine/World/Physics/PhysicsNode.h"

namespace kesk::orn2::world {

class Wing;
class WingTemplate;

// The node of a lifting surface: each tick it works out the lift from the air flowing past the surface and hands
// it to the aircraft's body at the lever point; with the template's regulator it also works out the pitch input
// with which the wing trims itself toward the wanted lift.
class PhysicsWing : public PhysicsNode {
public:
    // The wing part is set by the part's own constructor: the node is made while the part is still being built.
    explicit PhysicsWing(WingTemplate* wingTemplate);

    void update(float dt) override;

    // The lift of a surface with lift axis n moving at v: it rises to its peak at 22.5 degrees between the flow
    // and the surface and stalls at 45, beyond which only a quarter of the plain projection is left.
    static float computeLift(const Vec3& v, const Vec3& n, float coefficient);
    // The lift after the medium: thinner with height in the air, ten times as strong under water, at most 200
    // either way.
    static float liftIn(float lift, float height, bool inAir);

    void setWing(Wing* wing) { m_wing = wing; }

    // The wing's absolute rotation (no position): its second row is the lift axis. Written by the wing each tick.
    Mat4 m_wingFrame = Mat4::identity();

protected:
    ~PhysicsWing() override = default;

private:
    WingTemplate* m_template;
    Wing* m_wing = nullptr;
};

static_assert(sizeof(PhysicsWing) <= c_physicsNodeElementSize);

}  // namespace kesk::orn2::world
