#pragma once
#include "Engine/World/Physics/PhysicsNode.h"

namespace kesk::orn2::world {

class FloatingBundleTemplate;

// The node of a float. It never moves itself: where the float is under water it pushes its parent body up by
// buoyancy and damps the parent's vertical motion, always straight up in the world; a growing sink offset makes
// a damaged vessel go down.
class PhysicsFloatingBundle : public PhysicsNode {
public:
    // Takes the template's lifts.
    explicit PhysicsFloatingBundle(FloatingBundleTemplate* floatTemplate);

    void update(float dt) override;

    // How deep the float's bottom is under the water, in hull heights: negative under water, 0 at the surface;
    // not limited. A hull without height never floats: it answers 0.
    static float submersion(float floatY, float waterY, float hullHeight, float sinkOffset);
    // The upward push, in accelerations, for a submersion s in [-1, 0) and the lift blend.
    static float buoyancy(float s, float blend, float maxLift, float minLift, float gravity);

    FloatingBundleTemplate* getTemplate() const { return m_template; }

    // Written by the float part each tick; a submarine dives by it.
    float m_dive = 0.0f;
    float m_maxLift;
    float m_minLift;
    float m_sinkOffset = 0.0f;
    // Set by the float part once the vessel is critically damaged.
    float m_sinkingRate = 0.0f;

protected:
    ~PhysicsFloatingBundle() override = default;

private:
    FloatingBundleTemplate* m_template;
};

static_assert(sizeof(PhysicsFloatingBundle) <= c_physicsNodeElementSize);

}  // namespace kesk::orn2::world
